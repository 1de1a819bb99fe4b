#pragma once
// Stand-ins for the building editor's services (trees and the roadside
// objects), which come with the building editor. Each does what leaves
// the plan editor consistent without them.
#include <manipulators/PlanTables.h>

namespace planedit {
namespace standin {

// The free tree lines' current settings: first as their first value, then
// the rest from the settings dialog's answer (planedit::plsetFTcur).
void plsetFTcur(int first);
// Roadside objects: forwarded to the table's reader (from an empty table)
// and writer.
void PLreadBBI(PlanTables& t);
bool PLwriteBBI(PlanTables& t);
// The last index of the free tree lines drawn since the last save.
int freeTreeLineCount();
// Trees along buildings: say they are not available and report
// success, so the key changes nothing.
bool PLbldTrees(PlanTables& t);

}  // namespace standin
}  // namespace planedit
