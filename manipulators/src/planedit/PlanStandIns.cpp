// Stand-ins for the building editor's services.
#include "planedit/PlanStandIns.h"

#include <iostream>

#include <manipulators/PlanRoadside.h>
#include <manipulators/PlanTrees.h>

namespace planedit {
namespace standin {

void plsetFTcur(int first) {
  PlanTables& t = PlanTables::shared();
  t.ftCur[0] = static_cast<std::int16_t>(first);
  planedit::plsetFTcur(t);
}

// An opened scene starts without objects; its file, when there is one,
// gives them.
void PLreadBBI(PlanTables& t) {
  t.l_bbi = -1;
  planedit::PLreadBBI(t);
}

bool PLwriteBBI(PlanTables& t) { return planedit::PLwriteBBI(t); }

int freeTreeLineCount() { return PlanTables::shared().l_ft; }

bool PLbldTrees(PlanTables&) {
  std::cout << "PLman: trees along buildings come with the building editor" << std::endl;
  return true;
}

}  // namespace standin
}  // namespace planedit
