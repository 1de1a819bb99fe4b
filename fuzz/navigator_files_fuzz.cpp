// fuzz-libs: kvoSimStart_internal
// The navigator's two files: the map area's height is always a usable size
// (within its limits, or the monitor's share), the map mode 0 or 1.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "navigator/Navigator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int monY = 1024;
  const double h = Navigator::parseWindowHeight(text, monY);
  const double share = monY * Navigator::kDefaultHeightShare;
  if (!std::isfinite(h) || (h != share && (h < Navigator::kMinHeight || h > Navigator::kMaxHeight))) std::abort();
  const int mode = Navigator::parseMapMode(text);
  if (mode != 0 && mode != 1) std::abort();
  return 0;
}
