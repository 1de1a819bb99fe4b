#pragma once
// Trees the plan editor plants: rows of trees laid into a four-cornered
// zone (shared by the trees along buildings, the roadside-object zones and
// the free tree lines), the zone and tree-row records of the tree files,
// and the two tree commands.
//
// The tree files are made in memory and written whole by their owner, so
// a row is "written" by appending its record to a TreeFile's bytes.
#include <cstdint>
#include <functional>
#include <string>

#include <osg/Geode>
#include <osg/Group>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>

class Kvo1ParmClass;

namespace planedit {

// The format tag of the tree and lawn files of sets 1 and 2 (set 3 has none).
constexpr std::int32_t kTreeFileTag = 3516034;
// A row holds fewer trees than this.
constexpr int kMaxTreesLane = 300;
constexpr std::size_t kTreeRowHeader = 100, kTreePoint = 8, kZoneRecord = 48;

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
// then every btmi..btma. ltar gets their number (0 when the row is
// shorter than btmi or dbeg, or a spacing is not above 0). False, with
// ltar 0, when the row would reach kMaxTreesLane trees.
bool plTreeLane(double x1, double y1, double x2, double y2, bool brat, bool noRandomStart, double dbeg,
                double btmi, double btma, float xt[kMaxTreesLane], float yt[kMaxTreesLane], int& ltar);

// One 48-byte zone record: lawn switch, three edge flags, four corners.
void appendZoneRecord(std::string& out, std::int16_t glawn, std::int32_t flag1, std::int32_t flag2,
                      std::int32_t flag3, const double x[4], const double y[4]);

}  // namespace planedit
