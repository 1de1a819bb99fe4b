#pragma once
// The drawing searches with a choice of how candidate segments are found:
// through the cells (the editor's), or by scanning every segment (the
// reference the cells must match).
#include <cstdio>

#include <manipulators/PlanDrawing.h>
#include "planedit/Topology.h"

namespace planedit {

bool fitPiece(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2, std::FILE* log,
              Scan scan);
bool checkSegmentEnd(const PlanTables& t, double x1, double y1, double x2, double y2, Scan scan);
bool pointOnSegment(const PlanTables& t, double x, double y, Scan scan);

}  // namespace planedit
