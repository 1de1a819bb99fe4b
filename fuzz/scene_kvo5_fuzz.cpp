// fuzz-libs: _kvo1make_internal
// The plates builder's reading of the street-name file: tables never sized
// past the bytes, records only where whole ones lie, and names looked up
// within their tables (an over-long name ends the process by design, so it
// is not asked for here).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plates/Plates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool inTemp = false;
  if (!inTemp) {
    // Messages are logged in the working folder.
    char tmpl[] = "/tmp/kvofuzz.XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    if (!d || ::chdir(d) != 0) std::abort();
    inTemp = true;
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kvo1make::SnameFile f;
  const kvo1make::SnameRead r = kvo1make::parseSnameFile(bytes, f);
  const std::size_t used = 20 + 2 * f.ends.size() + f.chars.size() +
                           32 * (f.gantries.size() + f.plates.size());
  if (!f.ends.empty() && used > size) std::abort();
  if (r == kvo1make::SnameRead::Whole &&
      (f.plates.size() != static_cast<std::size_t>(f.l4) + 1 ||
       f.gantries.size() != static_cast<std::size_t>(f.l3 < 0 ? 0 : f.l3 + 1)))
    std::abort();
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
