#pragma once
// The crossing rectangle of the sign editor: every crossing record at a
// segment end strictly inside a plan rectangle gets its six edit flags
// (bytes 18 to 23) set, and the sign builder's crossing file is written
// back whole.
#include <vector>

#include <manipulators/PlanTables.h>
#include <scene/CrossingRecord.h>

namespace signedit {

// Sets the flags of the records at segment ends strictly inside
// (xmin, xmax) x (ymin, ymax): end 1 at a segment's start, end 2 at its
// end. Answers how many records changed.
int znFlagCrossingRecords(std::vector<kvo1make::CrossingRecord>& records, const planedit::PlanTables& t,
                          double xmin, double xmax, double ymin, double ymax);

// The rectangle with corners (xa, ya) and (xb, yb) in any order over the
// records of "Scene000.x02" (else "aux_file.x02"), written to
// "Scene000.x02". Neither file: message 1 with "aux_file.x02", nothing
// written, false. A write that fails shows message 4 and answers false.
bool znCrossingRectangle(const planedit::PlanTables& t, double xa, double ya, double xb, double yb);

}  // namespace signedit
