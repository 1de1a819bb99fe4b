#pragma once
// Direction plates and street-name plates of one stretch: where they stand,
// what the junction at each end puts on them (names, arrows, the line-950
// marks), the two plate tables they are written to and the plate models the
// editor shows.
//
// An inconsistency (a junction without its neighbours, a name met twice,
// contradictory 950 marks, a text that is not its name, a full table) shows
// its message and answers false; the caller stops the generation and gives
// the plate tables back (ZNputAllStab).
#include <string>

#include <manipulators/PlanTables.h>
#include <manipulators/SignStabs.h>
#include <manipulators/SignState.h>

class Kvo1MakeClass;

namespace signedit {

// Distances of the plate generation, taken from the editor's state.
struct PlateParams {
  double suspendedDist = 25.0;      // suspended direction plate from the junction end
  double stretchMargin = 10.0;      // plates from the stretch end
  double nameSuspendedDist = 25.0;  // suspended street-name plate from the end
  double jointMargin = 19.0;        // the street-name plate at a joint
  double postOffset = 1.5;          // beyond the outer lane
  double shortNameOffset = 0.85;    // wide streets at a joint, names up to 10 characters
  double longNameOffset = 1.25;     // the same, 11 characters or more
  double laneWidth = 3.5;
  static PlateParams from(const SignEditorState& st, double laneWidth);
};

// What one generation run writes to and builds with. The plate number
// counter is the stab state's placed-plate count. model builds the plate
// models (its plate parts loaded); null writes the tables only.
struct PlateRun {
  planedit::PlanTables& t;
  StabState& stab;
  PlateParams p;
  Kvo1MakeClass* model = nullptr;
};

// Name n (at most 71 characters) with a terminator into out (72 bytes);
// a number outside the name table gives an empty name. A longer name shows
// its message (the street-name dump written when asked for) and is false.
bool znGetSname(const planedit::PlanTables& t, int n, char* out);

// Appends one normal (on a post) or suspended plate after checking that each
// text is its name number's name (-1: empty). False after message 55 (a text
// that does not match) or 74 (the table full), the table unchanged.
bool znFillNormTS(planedit::PlanTables& t, int mod, int seg, double x, double y, double angle, int fl, int tl,
                  int tr, int ml, int mr, int bl, int br, int number, int nt1, int nt2, const std::string& text1,
                  const std::string& text2);
bool znFillPodvTS(planedit::PlanTables& t, int brev, int mod, int seg, double x, double y, double angle, int fl,
                  int tl, int tr, int ml, int mr, int bl, int br, int number, int nt1, int nt2, int nt3,
                  const std::string& text1, const std::string& text2, const std::string& text3);

// Facing angle in degrees of a plate at P beside the line A-B: variant 0
// faces the traffic towards the end nearer to P, variant 1 away from it,
// any other variant is the line's own angle.
float znTsAngle(int variant, double px, double py, double ax, double ay, double bx, double by);

// Sides of junction members m1, m2, m3 (m3 < 1: none) at seg's end (1 or
// 2), seen along seg towards the junction: +1 left, -1 right, 0 on the
// line. All 0 when the end has no junction. False after message 55 when a
// member is missing or not at the junction.
bool ZNanalizLR(const planedit::PlanTables& t, int end, int seg, int m1, int m2, int m3, int* s1, int* s2,
                int* s3);
// Side of the segment that continues seg at end (its link there negative):
// 0 when there is none, it runs on within 60 degrees of straight, or the
// angle is exactly 0.
int ZNanalizSmegLR(const planedit::PlanTables& t, int end, int seg);

// The plates of stretch (x1, y1)-(x2, y2) of seg. Mode 0: both ends. Mode
// 1: end `end` at a joint of the street-continuation list, with flag the
// street-name plate of the own street, without it the direction plate
// naming crossSeg's street (the own one when crossSeg < 1). Plates go into
// the tables and, as models, under the stab state's "t_all" with their
// marks under "m_all". False after the message of an inconsistency.
bool ZNputOneTS(PlateRun& run, int mode, int seg, int end, int crossSeg, bool flag, double x1, double y1, double x2,
                double y2);

}  // namespace signedit
