// fuzz-libs: _kvo2parm _kvo2parm_internal
// The conditions file: rain 0..1, road 0..2, lamps lit at night.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const kvo2parm::Conditions c = kvo2parm::parseConds(bytes);
  if (c.rain < 0 || c.rain > 1 || c.road < 0 || c.road > 2 || (c.night && !c.lamps)) std::abort();
  return 0;
}
