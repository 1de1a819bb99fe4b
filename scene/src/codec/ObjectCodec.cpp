/*
 * Reads and writes the free objects as a tag, a last index and fixed-size records. The parser lets
 * an empty file under the older tag through, leaves the rest of the head to the shared check, and
 * reads as many records as that check counts. usableObject and objectRefusalBox are separate steps
 * for the caller: parseObjects keeps records with values out of range and reports a refusal, not a
 * box number.
 */
#include <scene/ObjectCodec.h>

#include <cmath>

#include "codec/RecordFiles.h"

namespace kvo1make {

namespace {
// The fields span 32 bytes: two single bytes, two of filler, six floats, two int16. encodeObjects
// writes the same layout with zeros as filler.
void readObject(kvo::ByteReader& in, ObjectRecord& r) {
  r.state = in.u8();
  r.folder = in.i8();
  in.skip(2);
  in.f32s(r.x, r.y, r.z, r.heading, r.scale, r.range);
  in.i16s(r.object, r.model);
}
}  // namespace

bool ObjectRecord::operator==(const ObjectRecord& o) const {
  return state == o.state && folder == o.folder && x == o.x && y == o.y && z == o.z && heading == o.heading &&
         scale == o.scale && range == o.range && object == o.object && model == o.model;
}

ParsedRecords<ObjectRecord> parseObjects(std::string_view bytes) {
  kvo::ByteReader head(bytes);
  // Read ahead of the shared check, which wants kObjectFileTag. An older tag with a last index of
  // 0 or more does not return early and goes on to that check.
  const std::int32_t tag = head.i32(), last = head.i32();
  // The older tag on a file of no objects: none.
  if (head.ok() && tag == kObjectOlderFileTag && last < 0) return {};
  ParsedRecords<ObjectRecord> p;
  std::size_t n = 0;
  p.refusal = codec::checkHead(bytes, kObjectFileTag, ObjectRecord::kSize, ObjectRecord::kMost, n);
  // A cut file goes on from here with n as the number of its whole records.
  if (!p.taken()) return p;
  kvo::ByteReader in(bytes);
  in.skip(8);
  p.records.resize(n);
  for (ObjectRecord& r : p.records) {
    kvo::ByteReader rec = in.sub(ObjectRecord::kSize);
    readObject(rec, r);
  }
  return p;
}

std::string encodeObjects(const std::vector<ObjectRecord>& records) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kObjectFileTag);
  w.i32(static_cast<std::int32_t>(records.size()) - 1);
  for (const ObjectRecord& r : records) {
    w.u8(r.state);
    w.i8(r.folder);
    w.zeros(2);
    for (float v : {r.x, r.y, r.z, r.heading, r.scale, r.range}) w.f32(v);
    w.i16(r.object);
    w.i16(r.model);
  }
  return out;
}

bool usableObject(const ObjectRecord& r) {
  // The finite test refuses NaN and infinity; the limit applies to both signs, so a negative scale
  // needs the extra test at the end, while a scale of 0 passes.
  const auto within = [](float v, float most) { return std::isfinite(v) && std::fabs(v) <= most; };
  return within(r.x, ObjectRecord::kMostValue) && within(r.y, ObjectRecord::kMostValue) &&
         within(r.z, ObjectRecord::kMostValue) && within(r.heading, ObjectRecord::kMostValue) &&
         within(r.range, ObjectRecord::kMostValue) && within(r.scale, ObjectRecord::kMostScale) &&
         r.scale >= 0;
}

int objectRefusalBox(RecordRefusal r) {
  switch (r) {
    case RecordRefusal::None: return 0;
    // A cut has its own box here, where the tagged files of the other codecs show 5.
    case RecordRefusal::Cut: return 96;
    case RecordRefusal::OtherKind: return 112;
    default: return 7;
  }
}

}  // namespace kvo1make
