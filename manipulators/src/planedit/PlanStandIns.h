#pragma once
// Stand-ins for the building editor's services (trees, roadside objects,
// automatic buildings, the building kinds), which come with the building
// editor. Each does what leaves the plan editor consistent without them.
#include <manipulators/PlanTables.h>

namespace planedit {
namespace standin {

// The tree kind of free tree lines: nothing to choose yet.
void plsetFTcur(int set);
// The building kinds the automatic buildings choose from: none yet.
void plInitBuildingKinds(PlanTables& t);
// Roadside objects: forwarded to the table's reader (from an empty table)
// and writer.
void PLreadBBI(PlanTables& t);
bool PLwriteBBI(PlanTables& t);
// Free tree lines: none drawn yet (their last index stays -1).
int freeTreeLineCount();
// Trees along buildings and automatic buildings: say they are not
// available and report failure, so the key changes nothing.
bool PLbldTrees(PlanTables& t);
bool PLautoMakeBld(PlanTables& t);

}  // namespace standin
}  // namespace planedit
