#include <scene/LampRecord.h>

#include <kvo/bytes.h>

namespace kvo1make {

LampRecord readLampRecord(std::string_view bytes) {
  kvo::ByteReader r(bytes.substr(0, LampRecord::kSize));
  LampRecord l;
  l.x = r.f32At(0);
  l.y = r.f32At(4);
  l.angle = r.f32At(8);
  l.segment = r.i16At(12);
  l.kind = r.i8At(16);
  return l;
}

void appendLampRecord(std::string& out, const LampRecord& r) {
  kvo::ByteWriter w(out);
  w.f32(r.x);
  w.f32(r.y);
  w.f32(r.angle);
  w.i16(r.segment);
  w.i16(0);
  w.i8(r.kind);
  w.zeros(3);
}

}  // namespace kvo1make
