/*
 * Converts start records between bytes and a StartFile. The file has no head or count: its length
 * alone tells how many records it holds, each two floats and a double.
 */
#include <scene/StartCodec.h>

#include <cmath>

#include <kvo/bytes.h>

namespace kvo1make {

Parsed<StartFile> parseStartFile(std::string_view bytes) {
  Parsed<StartFile> out;
  const std::size_t n = bytes.size() / StartRecord::kSize;
  if (n > StartFile::kMaxRecords) {
    out.refusal = {7, " (count beyond its table)"};
    return out;
  }
  // A short last record is dropped without a message.
  if (bytes.size() % StartRecord::kSize != 0) out.refusal = {0, "", true};
  kvo::ByteReader in(bytes);
  out.file.records.resize(n);
  for (StartRecord& r : out.file.records) {
    r.x = in.f32();
    r.y = in.f32();
    r.heading = in.f64();
  }
  return out;
}

std::string encodeStartFile(const StartFile& file) {
  std::string out;
  kvo::ByteWriter w(out);
  for (const StartRecord& r : file.records) {
    w.f32(r.x);
    w.f32(r.y);
    w.f64(r.heading);
  }
  return out;
}

// parseStartFile does not call this, so records come back even with NaN or far-off coordinates;
// heading needs only to be finite.
bool usableStart(const StartRecord& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.heading) &&
         std::fabs(r.x) <= StartFile::kMaxCoordinate && std::fabs(r.y) <= StartFile::kMaxCoordinate;
}

}  // namespace kvo1make
