// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The editor's crossing-line reader.
#include <cstdint>

#include <manipulators/PlanSceneFiles.h>
#include "planedit_fuzz.h"

// Drives PLreadCMS and makeCmsFile through roundTrip, which compares two successive writes and not
// the input bytes themselves.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  planfuzz::roundTrip(
      "Scene000.cms", data, size, [](PlanTables& t) {
        const int r = PLreadCMS(t);
        // Runs before the result is returned, so a refused file must leave a valid index too.
        planfuzz::within(t.l_cms, kBumpEntries);
        return r;
      },
      [](const PlanTables& t) { return makeCmsFile(t); });
  return 0;
}
