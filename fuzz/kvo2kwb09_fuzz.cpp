// fuzz-libs: _kvo2parm _kvo2parm_internal
// The traffic settings record: taken only with its tag.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::int32_t record[5] = {};
  if (kvo2parm::parseKwb09(bytes, record) && record[4] != 31248) std::abort();
  return 0;
}
