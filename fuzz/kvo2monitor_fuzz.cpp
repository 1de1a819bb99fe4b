// fuzz-libs: _kvo2parm _kvo2parm_internal
// The monitor file: sound, or message 5 or 55.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const kvo2parm::Verdict v = kvo2parm::checkMonitor(bytes);
  if (v.box != 0 && v.box != 5 && v.box != 55) std::abort();
  return 0;
}
