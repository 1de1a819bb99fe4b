// fuzz-libs: _kvo1make_internal
// The drawn-line file of lawns, fences and rows.
#include <cstdint>

#include "drawn_lines_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drawnlinesfuzz::check(data, size, true, 28);
  return 0;
}
