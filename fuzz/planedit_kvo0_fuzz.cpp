// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's start-position reader: at most nine positions, taken whole.
#include <cstdint>

#include <manipulators/PlanCars.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.kvo0", data, size, [](PlanTables& t) {
        const int r = readCarPositions(t, "Scene000.kvo0");
        if (t.l_car == 0 || t.l_car > kMaxCars) std::abort();
        return r;
      },
      [](const PlanTables& t) { return packCarPositions(t); });
  return 0;
}
