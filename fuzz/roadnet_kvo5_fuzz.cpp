// fuzz-libs: vornMake_internal
// The street-name file parser: refuses with its numbered message or fills
// tables that match the counts it read; names never run past the tables.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "streets/PlanFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int segments = static_cast<int>(size % 7);
  PlSnameTables& t = plSnameTables();
  int box = 0;
  const int r = plParseSname(bytes, segments, t, box);
  if (r == 0 && box != 0) std::abort();
  if (r == 1 && box != 7 && box != 112 && box != 41) std::abort();
  if (t.stid.size() != static_cast<std::size_t>(segments) + 1) std::abort();
  if (t.l_stn >= 0 && t.stn2.size() != static_cast<std::size_t>(t.l_stn) + 1) std::abort();
  if (t.stnm.size() > size) std::abort();
  for (int k = -1; k <= t.l_stn + 1; ++k)
    if (znGetSname(k).size() > 71) std::abort();
  for (int i = 0; i <= segments + 1; ++i) (void)znSegmentSname(i);
  return 0;
}
