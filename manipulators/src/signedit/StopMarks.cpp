// Stops in the sign editor: placing, picking, deleting, the placement
// checks and the table's dump.
#include <manipulators/SignStops.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <osg/MatrixTransform>

#include <kvo/dumps.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>

namespace signedit {

using planedit::kDeleted;
using planedit::PlanTables;
using planedit::StopEntry;

namespace {

// Stops live in the table t.tas, where l_tas is the index of the last entry and a negative value
// means there are none. Placing appends an entry and returns a group of marks for the caller to
// attach; it does not run the znCheckTAS functions, so their answers have to be asked for
// beforehand. Deleting only changes an entry's tip, which keeps the indexes of the others stable;
// picking and the street checks skip such entries, while the dump still prints them. Refusals and
// failures are shown through tukBox and returned as false or null.
constexpr double kPickRadius = 10.0;

// The entries a walk may visit: 0..l_tas, never past the table.
int lastEntry(const PlanTables& t) { return std::min(t.l_tas, static_cast<int>(t.tas.size()) - 1); }

// Streets count from 1, so 0 means no street. Only x1st is measured here; the other street arrays
// are read with the same index and must be as long.
bool validStreet(const PlanTables& t, int street) {
  return street >= 1 && street <= t.l_st && street < static_cast<int>(t.x1st.size());
}

// Both bounds must fit in 16 bits, and for negative codes the lower bound is the more negative
// one, as in -949 to -910.
bool holds(const PlanTables& t, int street, int lo, int hi) {
  return planedit::znFindStreetCode(t, street, static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi)) != -1;
}

// Extra lanes beside the street (either side).
bool extraLanes(const PlanTables& t, int street) { return holds(t, street, 910, 949) || holds(t, street, -949, -910); }

// A stop bay on either side.
bool stopBay(const PlanTables& t, int street) { return holds(t, street, 915, 916) || holds(t, street, -916, -915); }

// Codes 952..959 say the street has room for a stop and a crossing line.
bool roomForBoth(const PlanTables& t, int street) { return holds(t, street, 952, 959); }

bool liveStopOn(const PlanTables& t, int street) {
  for (int k = 0; k <= lastEntry(t); ++k)
    if (t.tas[k].tip != kDeleted && t.tas[k].nst == street) return true;
  return false;
}

bool crossingOn(const PlanTables& t, int street) {
  const int last = std::min(t.l_cms, static_cast<int>(t.cms.size()) - 1);
  for (int k = 0; k <= last; ++k)
    if (t.cms[k].b != kDeleted && t.cms[k].s == street) return true;
  return false;
}

// Returns false in every case, so a check can show its message and reject in one return statement.
bool refuse(int box) {
  TukSysClass::tukBox(box, 0, 1, "");
  return false;
}

bool wrongStreet(const char* who) {
  TukSysClass::tukBox(55, 0, 1, (std::string(who) + ": wrong street").c_str());
  return false;
}

// An unlisted tip gives null, which znPutTASmark reports in the same way as a model that cannot be
// read.
const char* modelFile(int tip) {
  if (tip == 1 || tip == 2) return "_kvo_data/tastop_t.ive";
  if (tip == 3 || tip == 4) return "_kvo_data/tastop_a.ive";
  if (tip == 20) return "_kvo_data/tadvor.ive";
  return nullptr;
}

// The model is shared, not cloned: both marks of a double stop hang the same node under their own
// transforms, so a change to that node would show at both places.
void place(osg::Group* group, osg::Node* model, float x, float y) {
  osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrix::translate(x, y, 0));
  at->addChild(model);
  group->addChild(at);
}

}  // namespace

// A deleted tip yields an empty group, which lets the caller tell "nothing to show" from failure,
// which is null. The table is written as the very last step, so every failure leaves it unchanged.
osg::ref_ptr<osg::Group> znPutTASmark(PlanTables& t, const TasPlacing& p) {
  if (p.tasPlaceTip == kDeleted) {
    osg::ref_ptr<osg::Group> none = new osg::Group;
    none->setName("tastop_n");
    return none;
  }
  // A stop off the network would fail every later save of the stop file.
  if (!validStreet(t, p.tasPlaceStreet)) {
    wrongStreet("znPutTASmark");
    return nullptr;
  }
  const char* file = modelFile(p.tasPlaceTip);
  osg::ref_ptr<osg::Node> model = file ? kvo::readNodeFile(kvo::nativePath(file)) : nullptr;
  // Nothing placed: the editor goes on with its unsaved tables.
  if (!model) {
    TukSysClass::tukBox(55, 0, 1, "tastop mark ive-file not found");
    return nullptr;
  }
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->setName("tastop_n");
  place(group, model, p.tasPlaceX, p.tasPlaceY);
  float x2 = 0, y2 = 0;
  if (p.tasPlaceDouble == 1) {
    // The second mark is the first mirrored through the axis point: with the axis at x 100 and the
    // stop at x 90, it lands at x 110.
    x2 = 2 * p.tasAxisX - p.tasPlaceX;
    y2 = 2 * p.tasAxisY - p.tasPlaceY;
    place(group, model, x2, y2);
  }
  // The highest index that can be filled is kStopEntries - 2, and the second test also keeps the
  // write inside the actual vector. On refusal the group built above is released with its ref_ptr.
  if (t.l_tas + 2 >= planedit::kStopEntries || t.l_tas + 1 >= static_cast<int>(t.tas.size())) {
    TukSysClass::tukBox(55, 0, 1, "znman04 (znPutTASmark): no more stops because l_tas > MTAS");
    return nullptr;
  }
  // A single stop stores 0, 0 as its second position, so readers must look at dbl before using x2
  // and y2.
  t.tas[++t.l_tas] = StopEntry{p.tasPlaceTip, p.tasPlaceDouble, p.tasPlaceStreet, p.tasPlaceX, p.tasPlaceY, x2, y2};
  return group;
}

osg::ref_ptr<osg::Group> znMakeTASblockMark(const PlanTables& t, int selected) {
  if (t.l_tas < 0 || selected < 0 || selected > lastEntry(t)) return nullptr;
  osg::ref_ptr<osg::Node> model = kvo::readNodeFile(kvo::nativePath("_kvo_data/tastop_d.ive"));
  if (!model) {
    TukSysClass::tukBox(55, 0, 1, "tas[] mark_d ive-file not found");
    return nullptr;
  }
  const StopEntry& s = t.tas[selected];
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->setName("tastop_d");
  place(group, model, s.x1, s.y1);
  if (s.dbl) place(group, model, s.x2, s.y2);
  return group;
}

// The entry keeps its place and l_tas does not shrink, so the slot is not used again by
// znPutTASmark. The street counts as free for liveStopOn from here on.
bool znBlockTAS(PlanTables& t, int selected) {
  if (t.l_tas < 0 || selected < 0 || selected > lastEntry(t)) {
    TukSysClass::tukBox(55, 0, 1, "znBlockTAS: wrong value");
    return false;
  }
  t.tas[selected].tip = kDeleted;
  return true;
}

int znFindNearestTAS(const PlanTables& t, double x, double y) {
  double best = 99999999.0;
  int found = -1;
  const auto consider = [&](int k, float px, float py) {
    const double d = std::hypot(px - x, py - y);
    // The distance must be below 10, and on a tie the later candidate wins: with entries 2 and 5
    // both 3 units from the click, 5 is returned. Either end of a double stop yields the same
    // index.
    if (d < kPickRadius && d <= best) {
      best = d;
      found = k;
    }
  };
  for (int k = 0; k <= lastEntry(t); ++k) {
    const StopEntry& s = t.tas[k];
    if (s.tip == kDeleted) continue;
    consider(k, s.x1, s.y1);
    if (s.dbl) consider(k, s.x2, s.y2);
  }
  return found;
}

bool znCheckTASstreet(const PlanTables& t, int street, int tip) {
  if (!validStreet(t, street)) return wrongStreet("znCheckTASstreet");
  // Bay codes lie inside the extra-lane range, so they need this exception: on a street with code
  // 915, tip 3 passes and tip 1 is refused with 246.
  if (extraLanes(t, street) && !((tip == 3 || tip == 4) && stopBay(t, street))) return refuse(246);
  if (liveStopOn(t, street)) return refuse(239);
  // A crossing blocks the stop only where t3st is positive and no code grants room for both.
  if (!roomForBoth(t, street) && t.t3st[street] > 0 && crossingOn(t, street)) return refuse(240);
  return true;
}

// The counterpart of znCheckTASstreet: here an existing stop is the obstacle, and a stop bay does
// not lift the refusal for extra lanes.
bool znCheckTASstreet2(const PlanTables& t, int street) {
  if (!validStreet(t, street)) return wrongStreet("znCheckTASstreet2");
  if (extraLanes(t, street)) return refuse(244);
  if (t.t3st[street] != 0 && !roomForBoth(t, street) && liveStopOn(t, street)) return refuse(241);
  return true;
}

bool znCheckTASposition(const PlanTables& t, int street, double px, double py, double qx, double qy) {
  if (!validStreet(t, street)) return wrongStreet("znCheckTASposition");
  if (!stopBay(t, street) && extraLanes(t, street)) return refuse(237);
  const double x1 = t.x1st[street], y1 = t.y1st[street], x2 = t.x2st[street], y2 = t.y2st[street];
  const auto between = [](double v, double a, double b) { return (v > a && v < b) || (v > b && v < a); };
  // One coordinate strictly between the street's ends is enough, because an axis-parallel street
  // has no span in the other. On a street from (0, 5) to (100, 5), the point (40, 9) passes by its
  // x, while (0, 5) fails.
  const auto inside = [&](double x, double y) { return between(x, x1, x2) || between(y, y1, y2); };
  if (inside(px, py) && inside(qx, qy)) return true;
  return refuse(238);
}

void znPrintTAS(const PlanTables& t, int occasion) {
  static const char* const kModes[] = {"add", "write", "read", "UNDEFINED"};
  // Any other value becomes 3, which picks the last mode name and also ends up in the file name,
  // as _-_TAS3.txt.
  if (occasion < 0 || occasion > 2) occasion = 3;
  const std::string path = kvo::nativePath("_-_TAS" + std::to_string(occasion) + ".txt");
  if (!kvo::dumpRequested(path)) return;
  char line[160];
  std::snprintf(line, sizeof line, "(%s mode) Print TAS arrays (l_tas=%d)\n\n", kModes[occasion], t.l_tas);
  std::string text = line;
  for (int k = 0; k <= lastEntry(t); ++k) {
    const StopEntry& s = t.tas[k];
    std::snprintf(line, sizeof line, "%2d) tip=%2d dbl=%d nst=%5d x1=%8.1f y1=%8.1f x2=%8.1f y2=%8.1f\n", k, s.tip,
                  s.dbl, s.nst, s.x1, s.y1, s.x2, s.y2);
    text += line;
  }
  kvo::writeDump(path, text);
}

}  // namespace signedit
