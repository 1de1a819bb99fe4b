// fuzz-libs: _kvo1make_internal
// The stop file parser: refuses or answers records that lie in the file
// (those before the cut of one cut short, with message 5).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/SceneFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kvo1make::TasRecord> out;
  kvo1make::FileFault fault;
  if (kvo1make::parseTas(bytes, out, fault)) {
    if ((fault.box != 0 && fault.box != 5) || (!out.empty() && 8 + out.size() * 20 > size)) std::abort();
  } else if (fault.box != 5 && fault.box != 7) {
    std::abort();
  }
  return 0;
}
