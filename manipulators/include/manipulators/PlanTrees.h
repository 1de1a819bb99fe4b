#pragma once
// Trees the plan editor plants: rows of trees laid into a four-cornered
// zone (shared by the trees along buildings, the roadside-object zones and
// the free tree lines), the zone and tree-row records of the tree files,
// and the two tree commands.
//
// The tree files are made in memory and written whole by their owner, so
// a row is "written" by appending its record to a TreeFile's bytes. The
// records are those of scene/AttachmentCodec.h.
#include <cstdint>
#include <functional>
#include <string>

#include <osg/Geode>
#include <osg/Group>
#include <osg/ref_ptr>

#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanTables.h>
#include <scene/AttachmentCodec.h>
#include <scene/TaggedFile.h>

class Kvo1ParmClass;

namespace planedit {

// The format tag of the tree and lawn files of sets 1 and 2 (set 3 has none).
constexpr std::int32_t kTreeFileTag = kvo1make::kSceneFileTag;
// A row holds fewer trees than this.
constexpr int kMaxTreesLane = 300;

// A tree file being made: its name (for messages) and its bytes so far.
struct TreeFile {
  std::string name;
  std::string bytes;
  // The message on a row of kMaxTreesLane trees was shown in this run
  // (it is shown once per run, the row is left out).
  bool longRowShown = false;
};

// The row parameters of one zone, per side s = 0..3 (side s runs from
// corner s to corner s+1); the per-kind tables are [kind][side] and go
// into the header of every row laid along that side.
struct TreeRowParams {
  bool sideOn[4] = {};
  bool laneRnd[4] = {};    // the number of further rows drawn between k1 and k2
  bool stepRnd[4] = {};    // the spacing between rows drawn between lmin and lmax
  bool brat[4] = {};       // tree spacing drawn between btmi and btma
  bool laneShift[4] = {};  // every second further row starts later; no random start
  std::int16_t k1[4] = {}, k2[4] = {};
  double drt[4] = {};  // indent of each side before any row
  double lmin[4] = {}, lmax[4] = {};
  double btmi[4] = {}, btma[4] = {};
  bool kindOn[4][4] = {}, kindSw1[4][4] = {}, kindSw2[4][4] = {}, kindSw3[4][4] = {};
  float kindSize1[4][4] = {}, kindSize2[4][4] = {};
  std::int16_t kindPct1[4][4] = {}, kindPct2[4][4] = {}, kindPct3[4][4] = {};
  std::int16_t kindPct4[4][4] = {}, kindPct5[4][4] = {}, kindPct6[4][4] = {};
};

// Lays the rows of the zone with corners (xrt[k], yrt[k]) and appends one
// tree-row record per row with trees to out. Random draws come from the
// project's generator in a fixed order, so a seeded run repeats itself.
// A zone with a side of length 0 (or corners that are no numbers) gets no
// rows; so does a side whose tree spacings are not above 0. A row that
// would reach kMaxTreesLane trees is left out, with its message once per
// run (out.longRowShown). Answers the number of records appended.
int PLrectTrees(const double xrt[4], const double yrt[4], const TreeRowParams& p, TreeFile& out);

// The trees along the row from (x1, y1) to (x2, y2): the first at dbeg
// (later by a random part of btma - btmi with brat, unless noRandomStart),
// then every btmi..btma (btma below btmi counts as btmi). ltar gets their
// number (0 when the row is shorter than btmi or dbeg, or a spacing is not
// above 0). False, with ltar 0, when the row would reach kMaxTreesLane
// trees.
bool plTreeLane(double x1, double y1, double x2, double y2, bool brat, bool noRandomStart, double dbeg,
                double btmi, double btma, float xt[kMaxTreesLane], float yt[kMaxTreesLane], int& ltar);

// One zone record: lawn switch, three edge flags (across the end, along
// the outer edge, across the start), four corners.
void appendZoneRecord(std::string& out, std::int16_t glawn, std::int32_t flag1, std::int32_t flag2,
                      std::int32_t flag3, const double x[4], const double y[4]);

// A four-cornered zone, corners 0..3 in order around it.
struct TreeZone {
  double x[4] = {}, y[4] = {};
};

// ---- trees along buildings ---------------------------------------------

// F8: lays three tree zones around every building of the table that stands
// beside a segment (two side zones beside its street-facing corners, a
// front zone between it and the street), trims them at yard entrances and
// between neighbours, draws them into planGroup (when given) and writes
// "Scene000.g01" (a lawn record per zone) and "Scene000.t01" (the rows of
// trees) whole. The random generator is seeded with 0 before and after, so
// one plan always gives the same files. atZones, when given, runs while
// the zones are still in t.arbld (the roadside objects are placed there).
// A building whose zones cannot be laid (no kind sizes, no unique or no
// neighbouring nearest corners, an unknown orientation) is left out, with
// one message per fault and run. False when the table is empty (both
// files then hold their tag alone) or a file could not be written (its
// message shown, the old file kept). search: how each building's
// neighbours are found.
bool PLbldTrees(PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup,
                const std::function<void(PlanTables&)>& atZones = {}, BldSearch search = BldSearch::BySegment);

// Body corners X[1..4], Y[1..4] of building i and their squared distances
// to the ends of segment n (d1 to its start, d2 to its end). False (after
// plGetBldCorns' message) when the building's orientation or kind is wrong.
bool plDstBld(const PlanTables& t, const Kvo1ParmClass& parm, int i, int n, double X[5], double Y[5], double d1[5],
              double d2[5]);
// The three zones of a building from its corners (1-based) with n1, n2 the
// corners nearest to its segment's ends and g the depth corner beside n1.
// False (no zones) when the kind has no length or width.
bool plBldTreeZones(const PlanTables& t, const Kvo1ParmClass& parm, const double X[5], const double Y[5], int n1,
                    int n2, int g, std::uint16_t bldt, char bpov, TreeZone& za1, TreeZone& za2, TreeZone& za3);
// The depth corner of a building: the neighbour of n1 that is not n2; 0
// when n1 and n2 are not neighbouring corners.
int plDepthCorner(int n1, int n2);
// (Re)allocates t.arbld for the table, every entry absent.
void plAllocArbld(PlanTables& t);
void plFreeArbld(PlanTables& t);
// Fills arbld1/arbld2: each building's nearest neighbour on its side of its
// segment towards the segment's start and towards its end (the first in
// table order of those equally near).
void plFindBldNeighbours(PlanTables& t, BldSearch search = BldSearch::BySegment);
// Trims the facing side zones (and front zones) of neighbours that come
// closer than 1.0. A pair whose lines do not cross is left as it is, with
// one message per run.
void plChkCutTreeZona(PlanTables& t);
// The point d from A towards B, A itself when B is not farther; single
// precision.
void plStepToPoint(double d, double ax, double ay, double bx, double by, double& x, double& y);
// One quadrilateral at height h in colour (r, g, b) of 0..255.
osg::ref_ptr<osg::Geode> plMakeZoneQuad(int r, int g, int b, const double x[4], const double y[4], double h);
// Rewrites "_-_arbld.txt" with the neighbours and outer side-zone corners
// when the file exists; an unwritable one gives message 55.
void plPrintArbld(const PlanTables& t);

// ---- free tree lines ------------------------------------------------------
// A line's 22 settings (PlanTables::ftCur, one line of "kwb17.out" each):
//  0 lawn switch (the zone record's glawn; 0 draws no lawn)
//  1 the second strip is there when 1
//  2..11  first strip (along the line's left edge): row-count code, random
//         spacing, two kind switches, kind 0..3, smallest and largest tree
//         spacing, tree size, smallest and largest size in percent
// 12..21  second strip (along the right edge), the same
// A row-count code c gives c rows for c <= 2, 4, 5, 6, 8, 9, 10 for 3..8, and
// the previous line's count of the same strip otherwise.

// Reads "kwb17.out" into t.ftCur: the value of each line (a read takes at
// most 79 characters, so a longer line gives several), 0 for a line that
// is no number or lies outside 16 bits; lines after the 22nd are ignored.
// A file that ends before gives message 5 and keeps the values read. No
// file: nothing changes. Answers 0.
int plsetFTcur(PlanTables& t);

// Appends the lines 0..l_ft of t.ftTable to "Scene000.t03" (their rows)
// and "Scene000.g03" (a lawn record per line), both made whole with their
// old content first. A line of length 0 gets its record and no rows; a
// file left with nothing in it is removed, not written empty. A tree kind
// outside 0..3 leaves its strip without a kind, with its message. An old
// file cut short keeps its whole records before the cut, after its
// message and the author's yes to question 320.
// False when a file could not be read or written (its message shown, both
// files as they were) or the author said no; the table is left to the
// caller.
bool PLwriteFT(PlanTables& t);

// The rectangle of half width w around the line (x1, y1)-(x2, y2): start
// and end moved w to the line's left, then end and start moved to its
// right.
void plLineRect(double w, double x1, double y1, double x2, double y2, double x[4], double y[4]);

}  // namespace planedit
