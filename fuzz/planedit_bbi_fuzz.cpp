// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's roadside-object reader: its last index stays within the
// table, and a file it took comes back from its writer and the reader as
// the same bytes.
#include <cstdint>

#include <manipulators/PlanRoadside.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.bbi", data, size,
      [](PlanTables& t) {
        t.l_bbi = -1;
        const int r = PLreadBBI(t);
        planfuzz::within(t.l_bbi, PlanTables::kBbiEntries);
        return r;
      },
      [](const PlanTables& t) { return makeBbiFile(t); });
  return 0;
}
