/*
 * Keeps a crossing as a fixed block of kSize bytes whose fields are read and set by byte offset.
 * The two readers cut a byte view or a stream into such blocks, and write puts one back as it
 * stands.
 */
#include <scene/CrossingRecord.h>

#include <kvo/bytes.h>
#include <kvo/streams.h>

namespace kvo1make {

CrossingRecord::CrossingRecord(std::string_view data) {
  bytes.fill(0);
  // Shorter data leaves the rest of the record zero, and longer data is cut at kSize.
  kvo::ByteReader(data).read(bytes.data(), data.size() < kSize ? data.size() : kSize);
}

std::int32_t CrossingRecord::i32(std::size_t offset) const { return kvo::ByteReader(bytes.data(), kSize).i32At(offset); }

float CrossingRecord::f32(std::size_t offset) const { return kvo::ByteReader(bytes.data(), kSize).f32At(offset); }

void CrossingRecord::setI32(std::size_t offset, std::int32_t v) {
  kvo::ByteWriter w(bytes.data(), kSize);
  // An offset the writer cannot seek to leaves the record as it was.
  if (w.seek(offset)) w.i32(v);
}

void CrossingRecord::setF32(std::size_t offset, float v) {
  kvo::ByteWriter w(bytes.data(), kSize);
  if (w.seek(offset)) w.f32(v);
}

bool CrossingRecord::write(std::FILE* file) const {
  return file && std::fwrite(bytes.data(), kSize, 1, file) == 1;
}

std::vector<CrossingRecord> readCrossingRecords(std::string_view bytes) {
  std::vector<CrossingRecord> out;
  kvo::ByteReader in(bytes);
  // Rounds down, as the loop takes whole records only and drops a short tail.
  out.reserve(bytes.size() / CrossingRecord::kSize);
  while (in.has(CrossingRecord::kSize)) out.emplace_back(in.view(CrossingRecord::kSize));
  return out;
}

std::vector<CrossingRecord> readCrossingRecords(std::FILE* file) {
  std::vector<CrossingRecord> out;
  if (!file) return out;
  // Record by record: a stream has no size to bound a whole read by.
  std::string record;
  while (kvo::readStream(file, CrossingRecord::kSize, record)) out.emplace_back(record);
  return out;
}

}  // namespace kvo1make
