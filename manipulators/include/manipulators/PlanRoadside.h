#pragma once
// Roadside objects between buildings: the table of straight pieces
// stretched from a model of length 20, 30 or 40, their file with the lawn
// strips and tree rows of the links across junctions, and the layout that
// links buildings by their back corners.
//
// Faults never end the editor: each shows its message (once per layout
// run, when a layout is running) and skips what it concerns; a full table
// stops the layout.
#include <cstdint>
#include <string>

#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanTables.h>

class Kvo1ParmClass;

namespace planedit {

// What a placing call did: placed what its lengths allow (pieces outside
// their bounds are dropped silently), refused the link with a message, or
// found the table full (the layout stops).
enum class BbiPut { Done, Refused, Full };

// One link from P1 to P2 with kind letter zmo and the class in t.abbid
// (class 0 for this call when reset): class 2 as one entry holding both
// ends; classes 0 and 1 as one piece below 45, two from 45 to 88, each
// given its group and a model drawn from its folder's count. A link longer
// than 88 is refused with a message. t.abbid is restored.
BbiPut plPutBbi(PlanTables& t, char zmo, bool reset, double x1, double y1, double x2, double y2);
// Appends one piece of group cg and model ct, silently not when it is
// shorter than 15 or longer than 45; refused with message 55 when
// t.abbid is not 0 or 1.
BbiPut plSetOneBbi(PlanTables& t, char zmo, std::int8_t cg, std::int16_t ct, double x1, double y1, double x2,
                   double y2);
// The ".ive" counts of "_kvo_data/bbi/d/<zmo>/{20,30,40}/" (the cached
// counts once all three are above 0). False after message 55 for a letter
// other than 'a', 't', 'g', or a folder missing or without a model.
bool plCountBbiOrigs(PlanTables& t, char zmo, int* num20, int* num30, int* num40);

// "Scene000.bbi" for the table: tag, last index, the entries of group
// above 0.
std::string makeBbiFile(const PlanTables& t);
// Writes "Scene000.bbi", and "Scene000.g02" and "Scene000.t02" with a
// lawn strip and its tree row per class 2 link (the tag alone without
// one), each whole; false after the message of a file that could not be
// written, the files written before it back as they were. The rows are
// drawn from a seed taken from the table: the same links give the same
// trees.
bool PLwriteBBI(PlanTables& t);
// "Scene000.bbi" into the table: 0 read, 1 missing or refused, the table
// unchanged: message 7 for a foreign tag or a last index beyond the table.
// A file cut short gives its whole records after message 5, and 1 (read in
// part).
int PLreadBBI(PlanTables& t);
// The dump after reading (type 0), the layout (1) or writing (2), only
// when its file exists; false after message 55 when it cannot be written.
bool plPrintBbi(PlanTables& t, int type);

// Rebuilds the table from the buildings (seeded from the clock) while the
// tree zones of the buildings are in t.arbld (PLbldTrees' atZones):
// neighbours by a line or corner link (class 0, from each building to
// its arbld1), single continuing segments (class 1) and junctions of two
// or three other segments (class 2); the zones' blk1/blk2 mark the sides
// linked. Then the dump of type 1. Nothing without zones or buildings;
// false when a full table stopped it. search: how the buildings beside a
// segment the links reach are found.
bool plFillBbi(PlanTables& t, const Kvo1ParmClass& parm, BldSearch search = BldSearch::BySegment);
// A class 1 or 2 link (t.abbid) from (x, y) to the far corner of side
// jkon of building jbld; refused with message 55 for class 0.
BbiPut plPutDopBbi(PlanTables& t, const Kvo1ParmClass& parm, int jbld, int jkon, double x, double y);
// Near and far corners of building i's cross sides: side 1 nearer to its
// segment's start. False after a message for an index out of range, an
// orientation other than 'l'/'w' or a body the rules cannot classify.
bool plNormBldCorns(PlanTables& t, const Kvo1ParmClass& parm, int i, double* xn1, double* yn1, double* xf1,
                    double* yf1, double* xn2, double* yn2, double* xf2, double* yf2);
// The segments leaving the junction at end kon of n_st closest to it, the
// right-hand one in a. False after a message when kon is not 1 or 2, the
// end has no junction, a listed segment does not end there (within the
// end tolerance) or two lie on n_st's line.
bool plFindUzelPair(PlanTables& t, int kon, int n_st, int* a, int* b);
// The first building on segment i_st without a neighbour towards end kon
// whose far corner of side kon the link from (px, py) reaches without
// crossing segment n_st, i_st or ndop (when above 0); -1 none.
int plFindSmegBld(PlanTables& t, const Kvo1ParmClass& parm, int i, int n_st, int i_st, int kon, int ndop, double px,
                  double py);
// Whether the segments cross, and where (*px, *py are 0 otherwise).
bool plSegmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     double* px, double* py);

}  // namespace planedit
