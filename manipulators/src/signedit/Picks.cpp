// Building and roadside-object picks of the sign editor, their marks, the
// roadside objects with their labels and the object table's dump.
#include <manipulators/SignPicks.h>

#include <manipulators/SignNameChains.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <osg/Geode>
#include <osgText/Text>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/SignGeodes.h>

namespace signedit {

using planedit::BuildingEntry;
using planedit::PlanTables;

namespace {

constexpr double kNoneYet = 99999999.0;
// Value of g that takes an entry out of picking. znShowBbi leaves out such entries too, as it
// draws only those with g above 0.
constexpr std::int8_t kRemovedBbi = -1;

// Highest index that is valid in both the count and the vector; -1 for an empty vector, which
// makes the loops and range checks below reject everything.
int lastBuilding(const PlanTables& t) { return std::min(t.l_bld, static_cast<int>(t.bld.size()) - 1); }
int lastBbi(const PlanTables& t) { return std::min(t.l_bbi, static_cast<int>(t.abbi.size()) - 1); }

// Where a roadside object counts: the midpoint of a two-point object.
void bbiPlace(const PlanTables::BbiEntry& e, double& x, double& y) {
  // With d equal to 2, a and s hold the second point's x and y, so x=10 and a=30 give 20. For
  // other values of d they are the turn and the stretch of a model, and x, y is the place itself.
  if (e.d == 2) {
    x = (static_cast<double>(e.x) + e.a) / 2;
    y = (static_cast<double>(e.y) + e.s) / 2;
  } else {
    x = e.x;
    y = e.y;
  }
}

// The entry nearest (x, y) within the pick distance, the last of equals,
// with its place in *cx, *cy (0, 0 when none); place(i, x, y) answers false
// for an entry that is not there.
template <class Place>
int nearestPick(int last, double x, double y, double* cx, double* cy, Place place) {
  int found = -1;
  double best = kNoneYet, fx = 0, fy = 0;
  for (int i = 0; i <= last; ++i) {
    double mx, my;
    if (!place(i, mx, my)) continue;
    const double d = std::hypot(mx - x, my - y);
    // The pick distance itself is already too far, while "<=" against best lets a later entry
    // replace an equal one. With distances 4, 3 and 3, all within reach, rows 0 and 1 are taken in
    // turn and row 2 is returned.
    if (d < kPickDistance && d <= best) {
      found = i;
      best = d;
      fx = mx;
      fy = my;
    }
  }
  *cx = fx;
  *cy = fy;
  // Still -1 when nothing was near enough, so callers must test it before using the place, which
  // is then 0, 0.
  return found;
}

osg::ref_ptr<osg::Node> markModel(const char* file) { return kvo::readNodeFile(kvo::nativePath(file)); }

}  // namespace

// A building counts at the midpoint between its two stored points, so the distance is measured to
// that point and not to its outline. Deleted buildings are skipped.
int znFindNearestBld(const PlanTables& t, double x, double y, double* cx, double* cy) {
  return nearestPick(lastBuilding(t), x, y, cx, cy, [&t](int i, double& mx, double& my) {
    const BuildingEntry& e = t.bld[i];
    if (e.bblk == planedit::kDeleted) return false;
    mx = (static_cast<double>(e.xb) + e.xe) / 2;
    my = (static_cast<double>(e.yb) + e.ye) / 2;
    return true;
  });
}

// Builds the mark for the selected building without adding it to a scene; the caller does that.
// The position comes from bldMarkX and bldMarkY in the pick state, not from the table row, so they
// must be set along with bldSelected. A selection out of range returns null silently, while a
// wrong variant or a missing model also shows a message.
osg::ref_ptr<osg::MatrixTransform> znPutBldMark(const PlanTables& t, const PickState& p, int variant) {
  if (t.l_bld < 0 || p.bldSelected < 0 || p.bldSelected > lastBuilding(t)) return nullptr;
  const BuildingEntry& e = t.bld[p.bldSelected];
  const char* file = nullptr;
  // Variant 2 forces the nonauto model and 1 forces an auto one; 0 lets the building decide, with
  // bstn equal to 0 meaning nonauto.
  if (variant == 2 || (variant == 0 && e.bstn == 0)) {
    file = "_kvo_data/markbld_nonauto.ive";
  } else if (variant == 1 || variant == 0) {
    file = e.bpov == 'l'   ? "_kvo_data/markbld_auto_L.ive"
           : e.bpov == 'w' ? "_kvo_data/markbld_auto_W.ive"
                           : "_kvo_data/markbld_auto_0.ive";
  } else {
    TukSysClass::tukBox(55, 0, 1, "znman04(znPutBldMark): wrong mode");
    return nullptr;
  }
  osg::ref_ptr<osg::Node> model = markModel(file);
  if (!model) {
    TukSysClass::tukBox(55, 0, 1, "znman04(znPutBldMark): mn ive-file not found");
    return nullptr;
  }
  osg::ref_ptr<osg::MatrixTransform> mark = new osg::MatrixTransform(osg::Matrix::translate(p.bldMarkX, p.bldMarkY, 0));
  mark->setName("bldmark");
  mark->addChild(model);
  return mark;
}

int znFindNearestBbi(const PlanTables& t, double x, double y, double* cx, double* cy) {
  return nearestPick(lastBbi(t), x, y, cx, cy, [&t](int i, double& mx, double& my) {
    const PlanTables::BbiEntry& e = t.abbi[i];
    if (e.g == kRemovedBbi) return false;
    bbiPlace(e, mx, my);
    return true;
  });
}

// The outer transform stays at identity: the label inside already carries the position, at height
// 50.
osg::ref_ptr<osg::MatrixTransform> znMakeBbiClickMark(const PlanTables& t, const PickState& p) {
  if (t.l_bbi < 0 || p.bbiSelected < 0 || p.bbiSelected > lastBbi(t)) return nullptr;
  double x, y;
  bbiPlace(t.abbi[p.bbiSelected], x, y);
  osg::ref_ptr<osg::MatrixTransform> mark = new osg::MatrixTransform;
  mark->setName("bbiclick");
  mark->addChild(znMakeTextLabel(1, 1, 1, 20, 0, x, y, 50, "X", "bbiclick"));
  return mark;
}

// Builds a new group with a model or line and a text label for each drawn entry. The caller
// attaches it and must replace it after the table changes, since nothing here updates an existing
// group.
osg::ref_ptr<osg::Group> znShowBbi(const PlanTables& t) {
  static const char* const kModels[3] = {"mark20bbi", "mark30bbi", "mark40bbi"};
  osg::ref_ptr<osg::Node> models[3];
  // The three models are loaded before any entry is looked at, so one missing file returns null
  // instead of a partly filled group.
  for (int k = 0; k < 3; ++k) {
    models[k] = markModel((std::string("_kvo_data/") + kModels[k] + ".ive").c_str());
    if (!models[k]) {
      TukSysClass::tukBox(55, 0, 1, (std::string("znman04(znShowBbi): ") + kModels[k] + ".ive file not found").c_str());
      return nullptr;
    }
  }
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->setName("bbimark");
  for (int i = 0; i <= lastBbi(t); ++i) {
    const PlanTables::BbiEntry& e = t.abbi[i];
    if (e.g <= 0) continue;
    // The label joins the letter and the number: 'k' and 12 give "k12".
    const std::string text = std::string(1, e.c) + std::to_string(e.t);
    // Two-point objects are drawn as a line with the label at its midpoint. They leave the loop
    // before the size test, so their g need not be 20, 30 or 40.
    if (e.d == 2) {
      group->addChild(znMakeLineGeode(2, 0.9, e.x, e.y, e.a, e.s).get());
      group->addChild(znMakeTextLabel(0, 1, 1, 14, 0, (static_cast<double>(e.x) + e.a) / 2,
                                (static_cast<double>(e.y) + e.s) / 2, 5, text, "bbimark"));
      continue;
    }
    const int size = e.g == 20 ? 0 : e.g == 30 ? 1 : e.g == 40 ? 2 : -1;
    if (size < 0) {
      // One bad entry leaves the others shown.
      TukSysClass::tukBox(55, 0, 1,
                          ("znman04(znShowBbi): wrong abbi_g[] value " + std::to_string(e.g) + " of object " +
                           std::to_string(i))
                              .c_str());
      continue;
    }
    // OSG applies the leftmost matrix first: the model is stretched along its own x axis, then
    // turned, then moved. Another order would skew the stretch or swing the object around the
    // origin. The angle is in radians here, unlike the degrees znMakeTextLabel takes.
    osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(
        osg::Matrix::scale(e.s, 1, 1) * osg::Matrix::rotate(static_cast<double>(e.a), 0, 0, 1) *
        osg::Matrix::translate(e.x, e.y, 0));
    // Entries of the same size share one loaded node, so a change made to the model itself would
    // show on all of them.
    at->addChild(models[size]);
    group->addChild(at);
    if (e.d == 1)
      group->addChild(znMakeTextLabel(0.87f, 0.67f, 0.63f, 14, 0, e.x, e.y, 5, text, "bbimark"));
    else
      group->addChild(znMakeTextLabel(1, 1, 0, 14, 0, e.x, e.y, 5, text, "bbimark"));
  }
  return group;
}

// Deleted rows are written too, with their state under blk, so the listing keeps the table's own
// row numbers. Returns false, after a message, when the file cannot be written.
bool znDumpNobArrays(const PlanTables& t) {
  char line[256];
  std::snprintf(line, sizeof line, "NOB arrays (l_nob=%d):\n", t.l_nob);
  std::string text = line;
  // The header prints l_nob as stored, while the rows stop at the vector's end; fewer rows than
  // the header implies means the two disagree.
  const int last = std::min(t.l_nob, static_cast<int>(t.nob.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    const planedit::ObjectEntry& o = t.nob[i];
    std::snprintf(line, sizeof line,
                  "\n\n%3d) blk=%1d X=%6.1f Y=%6.1f Z=%6.1f Angle=%5.1f Scale=%4.1f LOD=%4.1f folder_ind=%2d "
                  "nobname_ind=%5d nom=%d",
                  i, o.b, o.x, o.y, o.z, o.a, o.s, o.l, o.d, o.nameInd, o.nom);
    text += line;
  }
  if (kvo::writeFileAtomic(kvo::nativePath("-_-nob.txt"), text)) return true;
  TukSysClass::tukBox(3, 0, 1, " <-_-nob.txt> (write)");
  return false;
}

}  // namespace signedit
