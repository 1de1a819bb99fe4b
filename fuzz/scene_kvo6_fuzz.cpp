// fuzz-libs: _kvo1make_internal kvoBytes
// The object-file codec: a file it takes holds every record its last index
// announces, whole; one cut short the whole records before the cut; one it
// refuses gives none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kvo/bytes.h>

#include "things/ThingFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto f = kvo1make::parseObjects(bytes);
  if (!f.taken() && !f.records.empty()) std::abort();
  if (!f.records.empty()) {
    const std::size_t announced = static_cast<std::size_t>(kvo::ByteReader(bytes).i32At(4)) + 1;
    if (8 + f.records.size() * 32 > size || f.records.size() > announced ||
        (f.ok() && f.records.size() != announced))
      std::abort();
  }
  if (f.ok() && size < 8) std::abort();
  for (const kvo1make::ObjectRecord& r : f.records) {
    // Any index and any listing give at most the entries listed.
    if (kvo1make::nobMatches(r.model, {"00001.ive", "00001.png", "12345x.ive"}).size() > 2) std::abort();
  }
  return 0;
}
