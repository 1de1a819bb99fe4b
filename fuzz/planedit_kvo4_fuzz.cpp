// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's sign reader.
#include <cstdint>

#include <manipulators/PlanSceneFiles.h>
#include "planedit_fuzz.h"

// Round-trips the input through PLreadZnaki and makeSignFile, on tables whose four prepared
// segments match the per-segment part of the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.kvo4", data, size, [](PlanTables& t) {
        const int r = PLreadZnaki(t, 1, "Scene000.kvo4");
        // All four indices are checked before r is returned, so a refusal with r of 1 is covered
        // as well.
        planfuzz::within(t.l_znak1, kSignEntries);
        planfuzz::within(t.l_zpodv, kSignEntries);
        planfuzz::within(t.l_tabs1, kTypePairs);
        planfuzz::within(t.l_zrefs, kZrefEntries);
        return r;
      },
      [](const PlanTables& t) { return makeSignFile(t); });
  return 0;
}
