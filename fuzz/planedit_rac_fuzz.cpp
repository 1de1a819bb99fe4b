// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's road-arrow reader.
#include <cstdint>

#include <manipulators/PlanSceneFiles.h>
#include "planedit_fuzz.h"

// Hands roundTrip the bytes under the name Scene000.rac, with a reader that checks l_rac against
// kSignEntries before passing on PLreadRAC's result, and makeRacFile as the writer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.rac", data, size, [](PlanTables& t) {
        const int r = PLreadRAC(t);
        planfuzz::within(t.l_rac, kSignEntries);
        return r;
      },
      [](const PlanTables& t) { return makeRacFile(t); });
  return 0;
}
