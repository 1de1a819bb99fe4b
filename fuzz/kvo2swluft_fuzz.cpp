// fuzz-libs: _kvo2parm _kvo2parm_internal
// The steering free-play file: 1..90 degrees whatever it holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const double v = kvo2parm::parseSwLuft(bytes);
  if (!(v >= 1.0 && v <= 90.0)) std::abort();
  return 0;
}
