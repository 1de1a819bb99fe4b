// fuzz-libs: _kvo1make_internal
// The object-file parser: the records kept lie whole in the file and never
// outnumber the file's last index.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "things/ThingFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const kvo1make::ObjectFile f = kvo1make::parseObjectFile(bytes);
  if (f.hasTag != (size >= 4) || f.hasLast != (size >= 8)) std::abort();
  if (8 + f.records.size() * 32 > size && !f.records.empty()) std::abort();
  if (!f.records.empty() && (f.last < 0 || f.records.size() > static_cast<std::size_t>(f.last) + 1))
    std::abort();
  for (const kvo1make::ObjectRecord& r : f.records) {
    // Any index and any listing give at most the entries listed.
    if (kvo1make::nobMatches(r.model, {"00001.ive", "00001.png", "12345x.ive"}).size() > 2) std::abort();
  }
  return 0;
}
