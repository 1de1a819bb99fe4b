// fuzz-libs: _kvo2parm _kvo2parm_internal
// The training-area marker file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)kvo2parm::parseFigdrxy(bytes);
  return 0;
}
