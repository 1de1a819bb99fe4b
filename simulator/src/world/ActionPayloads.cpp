/*
 * Writes and reads these payloads field by field in one order, so the writer and the reader of a
 * payload must change together.
 */
#include "world/ActionPayloads.h"

#include <kvo/bytes.h>

namespace {
kvo::ByteReader payloadReader(const ClusterAction& a) {
  // A negative size counts as empty; the cast would otherwise turn it into a huge length.
  return kvo::ByteReader(a.data, a.size > 0 ? static_cast<std::size_t>(a.size) : 0);
}
}  // namespace

std::string intPayload(std::int32_t v) {
  std::string out;
  kvo::ByteWriter(out).i32(v);
  return out;
}

std::string sizePayload(float x, float y) {
  std::string out;
  kvo::ByteWriter w(out);
  w.f32(x);
  w.f32(y);
  return out;
}

std::int32_t payloadInt(const ClusterAction& a) { return payloadReader(a).i32(); }

bool payloadSizes(const ClusterAction& a, float size[2]) {
  kvo::ByteReader in = payloadReader(a);
  size[0] = in.f32();
  size[1] = in.f32();
  if (in.ok()) return true;
  size[0] = size[1] = 0;
  return false;
}
