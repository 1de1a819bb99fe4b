// fuzz-libs: _kvo1make_internal
// The drawn-line file of markings.
#include <cstdint>

#include "drawn_lines_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drawnlinesfuzz::check(data, size, false, 20);
  return 0;
}
