#pragma once
// Giving a stretch of street between two picks its own centre line: the
// check and preview of the stretch, and the change, which cuts the end
// segments at the picks (new segments are appended, so no segment number
// changes), re-links the ends and node lists, and copies the codes and
// roadside objects onto the new pieces. A cut piece keeps its street's
// name; a name chain that ended at the end a piece takes now ends there.
//
// The change is checked whole before anything is touched: a refusal
// leaves the tables as they were.
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>

namespace signedit {

// The plan editor's shortest piece of a cut segment.
constexpr double kSegLenMin = 10.0;
// The change needs room for this many segments beyond the last.
constexpr int kCentreLineSegmentRoom = 5;
// Chain walks give up after this many steps.
constexpr int kCentreLineSteps = 100;

// Centre-line kinds: 0..3 go into t2st; kMark999 adds code 999 and keeps
// the kind; any other kind changes neither.
constexpr int kMark999 = 125;

// The two picks: segment A and its end (1 or 2) that faces the stretch,
// segment B and its facing end, and the picked points on them.
struct CentreStretch {
  int segA = 0, endA = 1;
  int segB = 0, endB = 1;
  float ax = 0, ay = 0, bx = 0, by = 0;
};

// Answers of the check and the change.
enum CentreLineResult : int {
  kCentreOk = 0,
  kCentreNoRoom = 1,     // segment table (or, with its box, code pool) full
  kCentreWrongEnds = 2,  // the facing ends are not the nearest pair
  kCentreBroken = 3,     // the segments between do not continue into each other
  kCentreTooShort = 4,   // the stretch, or a piece a cut leaves, is too short
};

// Checks the stretch; when it is valid its preview (colour kind 2 for
// kind 1, else 4), a transform "tmp_cenlin" under root, replaces the
// selection marks "st_select". Broken links and walks longer than
// kCentreLineSteps show box 55.
int ZNchkCenlin(const planedit::PlanTables& t, osg::Group* root, const CentreStretch& s, int kind);

// The change. Mode 2 only sets t2st of segA to kind. Modes 0, 1 and 3 on
// one segment (segA == segB): 0 cuts out the piece between the picks
// (three pieces in the order end 1, middle, end 2; the middle one gets the
// kind), 1 gives the kind to the piece from A towards B's side (the whole
// segment when A lies within 2 * kSegLenMin of the far end), 3 only cuts
// at A, the piece towards end endB becoming the new segment. On several
// segments every mode gives the kind to the segments between and to the
// pieces cut off segA and segB towards the stretch.
// Refused (tables unchanged): 1 with fewer than kCentreLineSegmentRoom
// free segments, or when the codes of a cut segment cannot be copied (more
// than 50, full pool: box 55) or 999 cannot go where it should (997 there:
// box 215); 3 on a broken chain; 4 when a piece would be shorter than
// kSegLenMin. Bad segment numbers, ends or modes: box 55 and 3.
int ZNmodCenlin(planedit::PlanTables& t, int mode, const CentreStretch& s, int kind);

// A transform "tmp_show_line" holding one line (colour kind and width as
// znMakeLineGeode takes them); added to root unless hold is non-zero.
osg::ref_ptr<osg::MatrixTransform> ZNshowLine(osg::Group* root, int hold, int colour, double width, double x1,
                                              double y1, double x2, double y2);

}  // namespace signedit
