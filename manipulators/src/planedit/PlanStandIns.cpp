// Stand-ins for the building editor's services.
#include "planedit/PlanStandIns.h"

#include <iostream>

namespace planedit {
namespace standin {

void plsetFTcur(int) {}

void PLreadBBI(PlanTables& t) { t.l_bbi = -1; }

bool PLwriteBBI(PlanTables&) { return true; }

int freeTreeLineCount() { return -1; }

bool PLbldTrees(PlanTables&) {
  std::cout << "PLman: trees along buildings come with the building editor" << std::endl;
  return true;
}

}  // namespace standin
}  // namespace planedit
