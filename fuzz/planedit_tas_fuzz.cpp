// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's stop reader: known kinds on the network's segments only.
#include <cstdint>

#include <manipulators/PlanBuildings.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.tas", data, size, [](PlanTables& t) {
        znReadTAS(t);
        planfuzz::within(t.l_tas, kStopEntries);
        for (int k = 0; k <= t.l_tas; ++k)
          if (t.tas[k].nst < 1 || t.tas[k].nst > t.l_st) std::abort();
        return 0;
      },
      [](const PlanTables& t) { return makeTasFile(t); });
  return 0;
}
