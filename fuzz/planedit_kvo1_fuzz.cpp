// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's street-network reader, and the topology on what it took.
#include <cstdint>

#include <manipulators/PlanNetwork.h>
#include "planedit_fuzz.h"

// Round-trips the input as a street network, then runs the split and plMakeUref on the tables the
// last read left, even after a refusal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.kvo1", data, size, [](PlanTables& t) {
        const int r = PLreadST(t, 1, "Scene000.kvo1");
        // The + 1 lets l_st equal kMaxSegments, since within aborts at last >= capacity.
        planfuzz::within(t.l_st, kMaxSegments + 1);
        planfuzz::within(t.l_stip, kCodeEntries);
        return r;
      },
      [](const PlanTables& t) { return makeStreetFile(t); });
  PlanTables& t = PlanTables::shared();
  // plMakeUref runs only after a successful split; with l_st at 65 neither step runs.
  if (t.l_st <= 64 && plSplitST(t)) plMakeUref(t);
  planfuzz::within(t.l_st, kMaxSegments + 1);
  if (t.l_uref > kMaxUref || t.l_uzel > kMaxUzel) std::abort();
  return 0;
}
