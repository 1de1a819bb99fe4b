#pragma once
// The topology operations with a choice of how segments near each other
// are found: through a grid of cells (the editor's), or by scanning every
// segment (the reference the grid must match).
#include <manipulators/PlanTables.h>

namespace planedit {

enum class Scan { Cells, Full };

bool splitSegments(PlanTables& t, Scan scan);
bool makeEndReferences(PlanTables& t, Scan scan);
bool prepareNetwork(PlanTables& t, Scan scan);

}  // namespace planedit
