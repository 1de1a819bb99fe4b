// fuzz-libs: _kvo1make_internal
// The end-check file parser: refuses with message 5 or answers only records
// that lie in the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "roadbuild/RoadBuildState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kvo1make::X05Entry> out;
  int box = 0;
  std::string text;
  if (kvo1make::parseX05(bytes, out, box, text)) {
    if (box != 0 || 4 + out.size() * 12 > size) std::abort();
  } else if (box != 5 || !out.empty()) {
    std::abort();
  }
  return 0;
}
