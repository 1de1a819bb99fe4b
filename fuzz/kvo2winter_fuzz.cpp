// fuzz-libs: _kvo2parm _kvo2parm_internal
// The season file: winter, summer or not answered.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int v = kvo2parm::parseWinter(bytes);
  if (v < -1 || v > 1) std::abort();
  return 0;
}
