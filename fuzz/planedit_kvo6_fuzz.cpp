// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's object reader.
#include <cstdint>

#include <manipulators/PlanSceneFiles.h>
#include "planedit_fuzz.h"

// Round-trips the input through PLreadNB and makeNobFile; a result other than 0 or 1 aborts, and 1
// ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.kvo6", data, size, [](PlanTables& t) {
        const int r = PLreadNB(t, 1, "Scene000.kvo6");
        // Checked on both reads, so the file makeNobFile wrote must also stay within bounds.
        planfuzz::within(t.l_nob, kObjectEntries);
        return r;
      },
      [](const PlanTables& t) { return makeNobFile(t); });
  return 0;
}
