/*
 * Reads, writes and edits a lamp list held as bytes: a tag, a count, then lamp records of equal
 * size. Parsing checks the head before it takes memory for the lamps, and reports a refusal beside
 * whatever lamps it could read. Moving a lamp relies on that same parse, then overwrites two
 * floats in place.
 */
#include <scene/LampRecord.h>

#include <kvo/bytes.h>

namespace kvo1make {

bool LampRecord::operator==(const LampRecord& o) const {
  return x == o.x && y == o.y && angle == o.angle && segment == o.segment && kind == o.kind;
}

ParsedRecords<LampRecord> parseLamps(std::string_view bytes) {
  ParsedRecords<LampRecord> p;
  switch (checkFileTag(bytes, kSceneFileTag)) {
    case FileTag::Short: p.refusal = RecordRefusal::Cut; return p;
    case FileTag::NotFamily: p.refusal = RecordRefusal::NotFamily; return p;
    case FileTag::OtherKind: p.refusal = RecordRefusal::OtherKind; return p;
    case FileTag::Ok: break;
  }
  kvo::ByteReader in(bytes);
  in.skip(4);
  const std::int32_t count = in.i32();
  if (!in.ok()) {
    p.refusal = RecordRefusal::Cut;
  } else if (count <= 0) {
    p.refusal = RecordRefusal::Empty;
  } else if (static_cast<std::size_t>(count) > LampRecord::kMost) {
    p.refusal = RecordRefusal::TooMany;
  }
  // From here count lies between 1 and kMost, which bounds both the cast and the resize below.
  if (!p.ok()) return p;
  // A file cut short keeps the whole lamps before the cut.
  std::size_t n = static_cast<std::size_t>(count);
  if (in.remaining() / LampRecord::kSize < n) {
    n = in.remaining() / LampRecord::kSize;
    p.refusal = RecordRefusal::Cut;
  }
  p.records.resize(n);
  for (LampRecord& l : p.records) {
    kvo::ByteReader r = in.sub(LampRecord::kSize);
    r.f32s(l.x, l.y, l.angle);
    l.segment = r.i16();
    r.skip(2);
    l.kind = r.i8();
  }
  return p;
}

std::string encodeLamps(const std::vector<LampRecord>& lamps) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kSceneFileTag);
  w.i32(static_cast<std::int32_t>(lamps.size()));
  // Each lamp takes 12 + 2 + 2 + 1 + 3 = 20 bytes after 8 bytes of head, so lamp 2 starts at byte
  // 48.
  for (const LampRecord& r : lamps) {
    w.f32(r.x);
    w.f32(r.y);
    w.f32(r.angle);
    w.i16(r.segment);
    w.i16(0);
    w.i8(r.kind);
    w.zeros(3);
  }
  return out;
}

bool moveLamp(std::string& bytes, std::size_t lamp, float x, float y) {
  const ParsedRecords<LampRecord> p = parseLamps(bytes);
  if (!p.taken() || lamp >= p.records.size()) return false;
  kvo::ByteWriter w(&bytes[0], bytes.size());
  w.seek(LampRecord::kHead + lamp * LampRecord::kSize);
  w.f32(x);
  w.f32(y);
  return w.ok();
}

}  // namespace kvo1make
