// fuzz-libs: _kvo1make_internal kvoPlatform
// The street-name file's codec: a file taken is the whole file, written
// again byte for byte, and its names are looked up
// within their tables (an over-long name ends the process by design, so it
// is not asked for here).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <scene/StreetNameCodec.h>
#include "fuzz_folder.h"
#include "plates/Plates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzfolder::enter();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The network's count from the last byte, so that files of a few
  // segments are reached.
  const int segments = size > 0 ? data[size - 1] % 8 : 0;
  const auto parsed = kvo1make::parseStreetNameFile(bytes, segments);
  if (!parsed.ok()) return 0;
  const kvo1make::StreetNameFile& f = parsed.file;
  // A file taken is taken whole: written again, it is the same bytes.
  if (kvo1make::encodeStreetNameFile(f) != bytes) std::abort();
  if (f.ends.empty()) return 0;
  const kvo1make::StreetNameTable names(f.ends, f.chars);
  const int last = static_cast<int>(f.ends.size()) - 1;
  for (int k = -1; k <= last + 1; ++k) {
    if (k >= 0 && k <= last) {
      const int start = k == 0 ? 0 : f.ends[k - 1] + 1;
      if (f.ends[k] - start + 1 > 71 && start >= 0 &&
          f.ends[k] < static_cast<int>(f.chars.size()))
        continue;
    }
    char dest[80];
    names.m3GetSname(k, dest);
    if (std::strlen(dest) > 71) std::abort();
  }
  return 0;
}
