// fuzz-libs: _kvo01man _kvo1make kvoPlatform kvoBytes
// The sign editor's lamp reader and its move of one lamp: a file it takes
// holds the lamps it gives, and moving its first lamp changes that lamp's
// place and no other byte; a file it refuses leaves the lamps read before.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <manipulators/SignLamps.h>
#include <scene/LampRecord.h>
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace signedit;
  fuzzfolder::enter();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // A file cut short ends the process by design; that path has its own
  // test.
  if (kvo1make::parseLamps(bytes).cut()) return 0;
  fuzzfolder::put("Scene000.fnr", bytes);
  LampState s;
  s.xfnr = {1.0f};
  s.yfnr = {2.0f};
  s.nfnr = {3};
  s.l_fnr = 1;
  if (!readFinari(s)) {
    if (s.l_fnr != 1 || s.xfnr.size() != 1 || s.xfnr[0] != 1.0f || s.nfnr[0] != 3) std::abort();
    return 0;
  }
  if (s.l_fnr < 1 || s.l_fnr > kMaxLamps) std::abort();
  const std::size_t n = static_cast<std::size_t>(s.l_fnr);
  if (s.xfnr.size() != n || s.yfnr.size() != n || s.nfnr.size() != n) std::abort();
  if (size < 8 + n * kvo1make::LampRecord::kSize) std::abort();
  if (!reWriteFonari(s, 0, 7.5f, -1.5f)) std::abort();
  std::string after;
  if (!kvo::readFile("Scene000.fnr", after) || after.size() != size) std::abort();
  if (after.compare(0, 8, bytes, 0, 8) != 0 || after.compare(16, std::string::npos, bytes, 16, std::string::npos) != 0)
    std::abort();
  kvo::ByteReader r(after);
  if (r.f32At(8) != 7.5f || r.f32At(12) != -1.5f || s.xfnr[0] != 7.5f || s.yfnr[0] != -1.5f) std::abort();
  if (reWriteFonari(s, s.l_fnr, 0, 0)) std::abort();
  return 0;
}
