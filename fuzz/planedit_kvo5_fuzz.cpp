// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's street-name reader.
#include <cstdint>

#include <manipulators/PlanSceneFiles.h>
#include "planedit_fuzz.h"

// Round-trips the input through PLreadStnm and makeStnmFile; the tables are rebuilt before the
// second read, so nothing carries over from the first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.kvo5", data, size, [](PlanTables& t) {
        const int r = PLreadStnm(t, 1, "Scene000.kvo5");
        planfuzz::within(t.l_stn, kNameEntries);
        // max_stnm is held to the same rule as the indices: -1 up to kNameChars - 1.
        planfuzz::within(t.max_stnm, kNameChars);
        planfuzz::within(t.l_pts, kPlateEntries);
        planfuzz::within(t.l_nts, kPlateEntries);
        return r;
      },
      [](const PlanTables& t) { return makeStnmFile(t); });
  return 0;
}
