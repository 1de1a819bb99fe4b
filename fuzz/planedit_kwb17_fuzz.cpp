// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform
// The free tree lines' settings ("kwb17.out", the dialog's answer): any
// text gives 22 settings without a crash, and a line saved with them
// appends whole records to both tree files.
#include <cstdint>
#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <manipulators/PlanTrees.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  fuzzfolder::enter();
  PlanTables& t = planfuzz::tables();
  fuzzfolder::put("kwb17.out", std::string(reinterpret_cast<const char*>(data), size));
  std::remove("Scene000.g03");
  std::remove("Scene000.t03");
  t.ftCur[0] = 1;
  if (plsetFTcur(t) != 0) std::abort();
  t.l_ft = 0;
  PlanTables::FreeTreeLine& line = t.ftTable[0];
  for (int k = 0; k < PlanTables::kFtSettings; ++k) line.r[k] = t.ftCur[k];
  line.x1 = 0;
  line.y1 = 0;
  line.x2 = 60;
  line.y2 = 20;
  if (!PLwriteFT(t)) return 0;
  std::string lawns;
  if (!kvo::readFile("Scene000.g03", lawns) || lawns.size() != 48) std::abort();
  return 0;
}
