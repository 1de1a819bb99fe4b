// fuzz-libs: vornCluster kvo_osg
// "_camconfig.txt": a file that is taken gives a projection of finite
// values and a turn within -180..180 degrees.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <cluster/CameraConfig.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kCameraConfigLimit) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CameraConfig c;
  int line = 0;
  std::string why;
  if (!parseCameraConfig(text, c, line, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      if (!std::isfinite(c.projection(r, k))) std::abort();
  if (c.hasYaw && !(c.yaw >= -180 && c.yaw <= 180)) std::abort();
  return 0;
}
