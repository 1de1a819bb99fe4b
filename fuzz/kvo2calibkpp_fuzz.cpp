// fuzz-libs: _kvo2parm _kvo2parm_internal
// The gear-lever calibration: accepted thresholds keep the positions 10 apart on both sides.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kvo2parm::GearThresholds t;
  const kvo2parm::Verdict v = kvo2parm::checkCalibKpp(bytes, t);
  if (v.ok() && (t.xMin + 20 > t.xMax || t.yMin + 20 > t.yMax)) std::abort();
  if (!v.ok() && v.box != 55 && v.box != -1) std::abort();
  return 0;
}
