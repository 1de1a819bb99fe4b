// fuzz-libs: _kvo2parm _kvo2parm_internal
// The pedal and wheel calibration: sound or message 55.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kvo2ParmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const kvo2parm::Verdict v = kvo2parm::checkCalib5us(bytes);
  if (v.box != 0 && (v.box != 55 || v.text.empty())) std::abort();
  return 0;
}
