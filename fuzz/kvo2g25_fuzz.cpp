// fuzz-libs: _kvo2parm _kvo2parm_internal
// The consumer-wheel mode file: an answer of -1, 1 or 2..99, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int v = kvo2parm::parseG25(bytes);
  if (v != -1 && v != 1 && (v < 2 || v > 99)) std::abort();
  return 0;
}
