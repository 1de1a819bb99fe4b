#pragma once
// Stand-ins for the building editor's services (trees and the roadside
// objects), which come with the building editor. Each does what leaves
// the plan editor consistent without them.
#include <manipulators/PlanTables.h>

namespace planedit {
namespace standin {

// The tree kind of free tree lines: nothing to choose yet.
void plsetFTcur(int set);
// Roadside objects: no table yet, so no file is read and none written
// (the files on disk are left as they are).
void PLreadBBI(PlanTables& t);
bool PLwriteBBI(PlanTables& t);
// Free tree lines: none drawn yet (their last index stays -1).
int freeTreeLineCount();
// Trees along buildings: say they are not available and report
// success, so the key changes nothing.
bool PLbldTrees(PlanTables& t);

}  // namespace standin
}  // namespace planedit
