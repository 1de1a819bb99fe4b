// fuzz-libs: vornDevices
// A device file ("_devconfig.txt"): a file that is taken names axes the
// event record has, a controller index of 0 or 1 and a bounded mode.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <devices/ClusterDevices.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > cluster::DeviceManager::kConfigLimit) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  cluster::Device::Config c;
  int line = 0;
  std::string why;
  if (!cluster::DeviceManager::parseConfig(text, c, line, why)) {
    if (why.empty() || line < 1) std::abort();
    return 0;
  }
  if (c.index < 0 || c.index > 1 || c.mode < 0 || c.mode > 1000) std::abort();
  for (int a : c.axis)
    if (a < -1 || a >= cluster::DeviceEvent::kMaxAxes) std::abort();
  return 0;
}
