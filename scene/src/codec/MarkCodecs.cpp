// The record files of the sign editor's marks and of the stops.
#include <algorithm>

#include <scene/IdnCodec.h>
#include <scene/LawnCodec.h>
#include <scene/RacCodec.h>
#include <scene/StopCodec.h>
#include "codec/RecordFiles.h"

namespace kvo1make {

namespace {
// Compares with ==, so a NaN makes two copies of a record differ, while 0 and -0 count as equal.
template <std::size_t N>
bool same(const float (&a)[N], const float (&b)[N]) {
  return std::equal(a, a + N, b);
}
}  // namespace

bool RacRecord::operator==(const RacRecord& o) const {
  return seg == o.seg && dir == o.dir && nom == o.nom && x == o.x && y == o.y && heading == o.heading &&
         type == o.type && lane == o.lane;
}

ParsedRecords<RacRecord> parseRac(std::string_view bytes) {
  // The fields taken here span 22 bytes: 2 for seg, 1 for dir, 1 skipped, 2 for nom, 2 skipped, 12
  // for the three floats, 1 each for type and lane. encodeRac must keep the same offsets, so a
  // change to one needs the same change in the other.
  return codec::parseRecords<RacRecord>(bytes, RacRecord::kSize, RacRecord::kMost,
                                        [](kvo::ByteReader& in, RacRecord& r) {
                                          r.seg = in.i16();
                                          r.dir = in.i8();
                                          // Skipped bytes are not kept in the record; encodeRac
                                          // writes zeros in their place, so a file with other
                                          // values there does not come back byte for byte.
                                          in.skip(1);
                                          r.nom = in.i16();
                                          in.skip(2);
                                          in.f32s(r.x, r.y, r.heading);
                                          r.type = in.i8();
                                          r.lane = in.i8();
                                        });
}

std::string encodeRac(const std::vector<RacRecord>& records) {
  return codec::encodeRecords(records, RacRecord::kSize, [](kvo::ByteWriter& w, const RacRecord& r) {
    w.i16(r.seg);
    w.i8(r.dir);
    // Stands for the byte parseRac skips; without it nom and all after it would lie one byte too
    // early.
    w.u8(0);
    w.i16(r.nom);
    w.zeros(2);
    for (float v : {r.x, r.y, r.heading}) w.f32(v);
    w.i8(r.type);
    w.i8(r.lane);
  });
}

bool IdnRecord::operator==(const IdnRecord& o) const {
  return seg == o.seg && nom == o.nom && x == o.x && y == o.y && heading == o.heading && signX == o.signX &&
         signY == o.signY && signA == o.signA && noSign == o.noSign;
}

ParsedRecords<IdnRecord> parseIdn(std::string_view bytes) {
  return codec::parseRecords<IdnRecord>(bytes, IdnRecord::kSize, IdnRecord::kMost,
                                        [](kvo::ByteReader& in, IdnRecord& r) {
                                          // There is no filler between these fields: two int16,
                                          // six floats and one byte make 29 bytes, with the floats
                                          // from offset 4 and noSign at 28.
                                          in.i16s(r.seg, r.nom);
                                          in.f32s(r.x, r.y, r.heading, r.signX, r.signY, r.signA);
                                          r.noSign = in.u8();
                                        });
}

std::string encodeIdn(const std::vector<IdnRecord>& records) {
  return codec::encodeRecords(records, IdnRecord::kSize, [](kvo::ByteWriter& w, const IdnRecord& r) {
    w.i16(r.seg);
    w.i16(r.nom);
    for (float v : {r.x, r.y, r.heading, r.signX, r.signY, r.signA}) w.f32(v);
    w.u8(r.noSign);
  });
}

bool CmsRecord::operator==(const CmsRecord& o) const {
  return seg == o.seg && nom == o.nom && kind == o.kind && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 &&
         y2 == o.y2 && same(signX, o.signX) && same(signY, o.signY) && same(signA, o.signA) && flags == o.flags;
}

ParsedRecords<CmsRecord> parseCms(std::string_view bytes) {
  return codec::parseRecords<CmsRecord>(bytes, CmsRecord::kSize, CmsRecord::kMost,
                                        [](kvo::ByteReader& in, CmsRecord& c) {
                                          in.i16s(c.seg, c.nom);
                                          c.kind = in.i8();
                                          // Brings the floats to offset 8, after two int16 and the
                                          // one-byte kind.
                                          in.skip(3);
                                          in.f32s(c.x1, c.y1, c.x2, c.y2);
                                          // The file holds signX, signY and signA of entry 0, then
                                          // those of entry 1 and so on, while the record has an
                                          // array for each. Entry k starts at 24 + 12 * k, so
                                          // entry 2 is at 48, and flags follow at 72.
                                          for (int k = 0; k < 4; ++k) in.f32s(c.signX[k], c.signY[k], c.signA[k]);
                                          c.flags = in.u8();
                                        });
}

std::string encodeCms(const std::vector<CmsRecord>& records) {
  return codec::encodeRecords(records, CmsRecord::kSize, [](kvo::ByteWriter& w, const CmsRecord& c) {
    w.i16(c.seg);
    w.i16(c.nom);
    w.i8(c.kind);
    w.zeros(3);
    for (float v : {c.x1, c.y1, c.x2, c.y2}) w.f32(v);
    // Must go entry by entry as parseCms does. Writing signX whole and then signY would give the
    // same length, so no size check would notice the mixed-up values.
    for (int k = 0; k < 4; ++k)
      for (float v : {c.signX[k], c.signY[k], c.signA[k]}) w.f32(v);
    w.u8(c.flags);
  });
}

bool TasRecord::operator==(const TasRecord& o) const {
  return tip == o.tip && dbl == o.dbl && nst == o.nst && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
}

ParsedRecords<TasRecord> parseTas(std::string_view bytes) {
  return codec::parseRecords<TasRecord>(bytes, TasRecord::kSize, TasRecord::kMost,
                                        [](kvo::ByteReader& in, TasRecord& t) {
                                          // tip and dbl take one byte each and nst two, so the
                                          // floats start at offset 4 with no filler, and the
                                          // fields make 20 bytes.
                                          t.tip = in.u8();
                                          t.dbl = in.u8();
                                          t.nst = in.i16();
                                          in.f32s(t.x1, t.y1, t.x2, t.y2);
                                        });
}

std::string encodeTas(const std::vector<TasRecord>& records) {
  return codec::encodeRecords(records, TasRecord::kSize, [](kvo::ByteWriter& w, const TasRecord& t) {
    w.u8(t.tip);
    w.u8(t.dbl);
    w.i16(t.nst);
    for (float v : {t.x1, t.y1, t.x2, t.y2}) w.f32(v);
  });
}

}  // namespace kvo1make
