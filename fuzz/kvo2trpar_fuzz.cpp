// fuzz-libs: _kvo2parm _kvo2parm_internal
// The tree settings file: the tree distance and both size steps stay above 0.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kvo2parm::TreeFile t;
  kvo2parm::parseTreeFile(bytes, t);
  if (!(t.dist > 0.0f) || t.step1 <= 0 || t.step2 <= 0) std::abort();
  return 0;
}
