// fuzz-libs: _kvo1make kvoPlatform
// The sign-file head: counts that size the sign arrays must fit the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo1MakeClass.h"
#include "kvo/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kvofuzz.XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    if (!d || ::chdir(d) != 0) std::abort();
    dir = d;
  }
  if (!kvo::writeFileAtomic("Scene000.kvo4", std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  static Kvo1MakeClass model;
  int t1 = 0, zr = 0;
  const int z1 = model.KVOreadLenZ1(&t1, &zr);
  if (z1 == -1 && t1 == -1 && zr == -1) return 0;
  if (z1 < -1 || t1 < -1 || zr < -1) std::abort();
  const long long need = 16 + 2LL * (t1 + 1) + 2LL * (zr + 1) + 32LL * (z1 + 1);
  if (need > static_cast<long long>(size)) std::abort();
  return 0;
}
