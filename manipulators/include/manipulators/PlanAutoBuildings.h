#pragma once
// Automatic buildings: both sides of the street segments lined with plots,
// each a new entry of the building table with its marker in the plan.
//
// A side is filled from its start: a first plot at position 0; when room
// remains for another lengthwise plot, one flush with the far end; then
// onwards from the end of the first until a plot would pass the far one,
// five attempts in a row fail or nothing fits. A plot stands lengthwise
// ('l') or, when that does not fit or is blocked, crosswise ('w'). Crossing
// streets and buildings already there (deleted ones included) push a
// candidate on or give it up; a plot whose centre is on a street is never
// placed. The kinds follow the building classes' runs (PlanTables).
#include <string>

#include <osg/Group>

#include <manipulators/PlanTables.h>

class Kvo1ParmClass;
class Kvo2ParmClass;

namespace planedit {

// One pass of a side as the obstacle test needs it: its number (1 the
// first plot, 2 the far-end plot, 3 and on the filling) and the shift the
// pass's attempts have gathered so far.
struct PeresPass {
  int iord = 1;
  double distot = 0;
};

// How a run finds the segments and buildings a candidate plot may meet:
// through cells of their boxes, built when the run starts and kept as
// plots are placed (the editor's), or by scanning every segment and entry
// for each candidate (the reference; the cells must give the same table).
enum class AutoBldSearch { Cells, Full };

// One run over the segments 1..l_st. parm must have had KVOflagParm (lane
// width, base half-width and the building-kind table come from it); the
// margins are t's sta_len and sta_wid. Refused with false and nothing
// changed: no class enabled (box 59), no segment (73), two or more
// segments while t.networkReady is false (60). Otherwise the zone file at
// zonePath, when present, limits the run to the segments with both ends in
// its first rectangle and is deleted (a short or damaged one is refused
// with message 7, deleted too, and the run covers every segment; one that
// cannot be read is reported with message 5 and kept); each
// processed segment gets its two kerb lines in planGroup; every placed
// entry gets its marker there. A full table shows box 28 and ends the run;
// the result is then true as well. A kind of no size, or one beyond the
// kind table (from the preferred list), is reported once per kind and run
// and skipped: its class's run ends and the next class takes over (with a
// single class nothing more is placed).
//
// After true the caller marks the buildings as made (unless the run kept
// to a zone), enables picking buildings by click and leaves street
// drawing; after false it changes nothing.
bool PLautoMakeBld(PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, osg::Group* planGroup,
                   const std::string& zonePath = "Scene000.x04", AutoBldSearch search = AutoBldSearch::Cells);

// The obstacle test of candidate plot corners c (plot corners as
// plGetBldCorns gives them) beside segment i: -1 it cannot stand here in
// this pass, 0 nothing is in the way, otherwise (above 1) the shift to try
// next, pass.distot + 1 after the farthest cut was added to pass.distot;
// (xp, yp) then receive the point that caused it.
double PLfindPeres(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, int i, const double c[8],
                   PeresPass& pass, double* xp, double* yp);

// How far an end of the obstacle line A-B reaches into the candidate c:
// the perpendicular distance to the candidate's start side (pass 2: its end
// side) of an end inside it, the greater of the two (0 when neither is
// inside); (xp, yp) receive A when its depth is greater, else B.
double plPeresInsideDist(double ax, double ay, double bx, double by, const double c[8], int iord, double* xp,
                         double* yp);

// True when the centre of the placement line lies on no street (each
// segment's carriageway without its extra lanes).
bool plChkBldCenter(const PlanTables& t, const Kvo1ParmClass& parm, Kvo2ParmClass& parm2, double xb, double yb,
                    double xe, double ye);

// The kind of the next building after a placement: the run counter goes
// on, or, at its limit, the next enabled class starts a run of a drawn
// length (its own range) with its kind (from a drawn triple when there is
// a preferred list). Nothing changes with fewer than two classes.
void plNextBuildingKind(PlanTables& t, Kvo2ParmClass& parm2);

}  // namespace planedit
