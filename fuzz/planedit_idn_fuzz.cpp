// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's speed-bump reader.
#include <cstdint>

#include <manipulators/PlanSceneFiles.h>
#include "planedit_fuzz.h"

// Feeds the input to PLreadIDN and, when that returns 0, requires two successive makeIdnFile
// outputs to match.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.idn", data, size, [](PlanTables& t) {
        const int r = PLreadIDN(t);
        // The index may run from -1, an empty table, to kBumpEntries - 1.
        planfuzz::within(t.l_idn, kBumpEntries);
        return r;
      },
      [](const PlanTables& t) { return makeIdnFile(t); });
  return 0;
}
