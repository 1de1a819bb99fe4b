// fuzz-libs: _kvo1make_internal
// The stop file parser: answers every record the file announces, all of
// them in the file, or refuses it (message 5 cut short, 7) with none.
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
    if (fault.box != 0 || (!out.empty() && 8 + out.size() * 20 > size)) std::abort();
  } else if ((fault.box != 5 && fault.box != 7) || !out.empty()) {
    std::abort();
  }
  return 0;
}
