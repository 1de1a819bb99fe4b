// fuzz-libs: _kvo2parm _kvo2parm_internal
// The instructor mode file: special control 0..5.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int v = kvo2parm::parseTkrmode1(bytes);
  if (v < 0 || v > 5) std::abort();
  return 0;
}
