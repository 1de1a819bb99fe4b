// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's traffic-light reader.
#include <cstdint>

#include <manipulators/PlanSceneFiles.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.kvo3", data, size, [](PlanTables& t) {
        const int r = PLreadSvt(t, 1, "Scene000.kvo3");
        planfuzz::within(t.l_svt, kLightEntries);
        // A file of another version is kept, not rewritten.
        return t.lightsFromFile ? 1 : r;
      },
      [](const PlanTables& t) { return makeSvtFile(t); });
  return 0;
}
