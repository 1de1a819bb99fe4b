// The building table's file and markers, and the stop file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Geometry>
#include <osgDB/FileUtils>
#include <osgText/Font>
#include <osgText/Text>

#include <kvo/bytes.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignStops.h>
#include <scene/BuildingCodec.h>
#include <scene/BuildingCorners.h>
#include <scene/StopCodec.h>
#include "planedit/PlanIo.h"
#include "planedit/RecordFile.h"

namespace planedit {

namespace {

// The largest building file accepted: the head plus one record for each entry the table can hold.
constexpr std::size_t kBldLimit =
    kvo1make::BuildingFile::kHeadSize + kvo1make::BuildingRecord::kSize * kBuildingEntries;
// znReadTAS copies the parsed stops into a table of kStopEntries with no bounds check of its own,
// so the codec's maximum has to stay equal to the table size.
static_assert(kvo1make::TasRecord::kMost == kStopEntries);
// As for the other record files: the codec bounds the count.
constexpr std::size_t kTasLimit = std::size_t{4} << 20;
// Kinds from this value up are refused before bldKind is indexed.
constexpr int kKinds = 256;
// removeMarkers compares exactly two characters, so a prefix of another length needs that call
// changed too. Other children of the plan group must not have names that begin with it.
const char* const kMarkerPrefix = "<>";

// These are the kinds znWriteTAS has a street code for; keep the two in step, or a stop that loads
// could make the next save fail.
bool knownStop(int tip) { return tip == 1 || tip == 2 || tip == 3 || tip == 4 || tip == 20; }

// The editor's stop and the file's record hold the same fields; the kind is
// signed in one and unsigned in the other.
template <class From, class To>
void copyStop(const From& from, To& to) {
  to.tip = static_cast<decltype(to.tip)>(from.tip);
  to.dbl = from.dbl;
  to.nst = from.nst;
  to.x1 = from.x1;
  to.y1 = from.y1;
  to.x2 = from.x2;
  to.y2 = from.y2;
}

std::string markerName(int k) { return kMarkerPrefix + std::to_string(k); }

void addLine(osg::Geode* g, double ax, double ay, double bx, double by, const osg::Vec4& colour) {
  // plMakeLineGeode wraps the line in a geode of its own, of which just the drawable is wanted. g
  // takes its reference within the same expression, while that geode still exists.
  g->addDrawable(plMakeLineGeode(ax, ay, bx, by, colour.r(), colour.g(), colour.b())->getDrawable(0));
}


}  // namespace

// A counting sort of the building indices by segment: the ids of segment s end up in ids_ from
// start_[s] up to, not including, start_[s + 1], in table order. With 3 segments and buildings 0,
// 1, 2 on segments 2, 1, 2, start_ becomes {0, 0, 1, 3, 3} and ids_ {1, 0, 2}.
BldBySegment::BldBySegment(const PlanTables& t) {
  const int segments = std::max(t.l_st, 0);
  start_.assign(static_cast<std::size_t>(segments) + 2, 0);
  const auto listed = [&](const BuildingEntry& b) { return b.bblk != kDeleted && b.bstn >= 1 && b.bstn <= segments; };
  // Counts go one slot further than their segment, so that the running sum below turns them into
  // start positions.
  for (int k = 0; k <= t.l_bld; ++k)
    if (listed(t.bld[k])) ++start_[t.bld[k].bstn + 1];
  for (int s = 1; s <= segments; ++s) start_[s + 1] += start_[s];
  ids_.resize(start_[segments + 1]);
  // A working copy of the starts that moves on as ids are placed; start_ itself must stay as it is
  // for lookups.
  std::vector<int> next(start_.begin(), start_.end() - 1);
  for (int k = 0; k <= t.l_bld; ++k)
    if (listed(t.bld[k])) ids_[next[t.bld[k].bstn]++] = k;
}

// Fills c with four corners as x, y pairs. A wrong cmod or tpov gives a message and false, and c
// is left unwritten.
bool plGetBldCorns(char cmod, char tpov, double bldLen, double bldWid, double staLen, double staWid, double x1,
                   double y1, double x2, double y2, double c[8]) {
  if (cmod != 'z' && cmod != 'b') {
    TukSysClass::tukBox0("Parameter <cmod> in plGetBldCorns() is wrong...");
    return false;
  }
  if (tpov != 'l' && tpov != 'w') {
    TukSysClass::tukBox0("Zarameter <tpov> in plGetBldCorns() is wrong...");
    return false;
  }
  kvo1make::buildingCorners(cmod, tpov, bldLen, bldWid, staLen, staWid, x1, y1, x2, y2, &c[0], &c[1], &c[2], &c[3],
                            &c[4], &c[5], &c[6], &c[7]);
  return true;
}

// The size comes from the kind and the margins from the table, so corners change when either does.
// k must be a valid index; it is not checked here.
bool plGetBldCorns(const PlanTables& t, const Kvo1ParmClass& parm, char cmod, int k, double c[8]) {
  const BuildingEntry& e = t.bld[k];
  if (e.bldt >= kKinds) {
    TukSysClass::tukBox0("Parameter <btip> in plGetBldCorns() is wrong...");
    return false;
  }
  const Kvo1ParmClass::BuildingKind& kind = parm.bldKind[e.bldt];
  return plGetBldCorns(cmod, e.bpov, kind.bld_len, kind.bld_wid, t.sta_len, t.sta_wid, e.xb, e.yb, e.xe, e.ye, c);
}

std::string makeBldFile(const PlanTables& t) {
  kvo1make::BuildingFile f;
  f.plotLength = t.sta_len;
  f.plotWidth = t.sta_wid;
  for (int i = 0; i <= t.l_bld; ++i) {
    const BuildingEntry& b = t.bld[i];
    // Deleted entries are left out and the later ones move up: with entry 1 deleted, entry 2 is
    // record 1 in the file. Indices held from before the save therefore need not match a table
    // read back from it.
    if (b.bblk != kDeleted) f.records.push_back({b.bldt, b.bstn, b.bpov, b.bblk, b.xb, b.yb, b.xe, b.ye});
  }
  return kvo1make::encodeBuildingFile(f);
}

bool PLwriteBld(PlanTables& t, const std::string& path) {
  if (!writeWhole(path, makeBldFile(t))) return false;
  queueAction(kReloadBuildings);
  std::string parm;
  // The copy is made only if exactly 32 bytes were read. The return value speaks for the building
  // file alone.
  if (readWhole("kvo03parm.bin", parm, 32) == FileRead::Read && parm.size() == 32)
    writeWhole("Scene000.sta", parm);
  return true;
}

namespace {
// Removes every building marker from the plan.
void removeMarkers(osg::Group* planGroup) {
  if (!planGroup) return;
  // Backwards, because removing a child shifts those after it down by one and a forward walk would
  // skip the next.
  for (unsigned i = planGroup->getNumChildren(); i-- > 0;)
    if (planGroup->getChild(i)->getName().compare(0, 2, kMarkerPrefix) == 0) planGroup->removeChildren(i, 1);
}
}  // namespace

int PLreadBld(PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup, const std::string& path,
              bool* emptyFile) {
  // The file replaces the table, and its markers those of the table before.
  if (emptyFile) *emptyFile = false;
  // Emptied before the file is opened, so a missing or refused file leaves no buildings and no
  // markers. l_bld is the index of the last entry, not a count, hence -1.
  t.l_bld = -1;
  removeMarkers(planGroup);
  std::string bytes;
  if (readWhole(path, bytes, kBldLimit) != FileRead::Read) return 1;
  // The loop below stores the records without a count check and does not size t.bld, so it relies
  // on the limit passed here.
  const kvo1make::Parsed<kvo1make::BuildingFile> parsed = kvo1make::parseBuildingFile(bytes, kBuildingEntries);
  if (!parsed.taken()) return refuseFile(parsed.refusal.box, path + parsed.refusal.detail);
  // A file cut short gives the buildings before the cut (its message only
  // when one was whole) and counts as read in part.
  if (parsed.cut() && parsed.refusal.box != 0) refuseFile(parsed.refusal.box, path + parsed.refusal.detail);
  const std::vector<kvo1make::BuildingRecord>& records = parsed.file.records;
  // The file's margins place its buildings; saving keeps them.
  t.sta_len = parsed.file.plotLength;
  t.sta_wid = parsed.file.plotWidth;
  if (records.empty()) {
    // Tells a whole file without buildings from one cut before its first; both return 1.
    if (emptyFile) *emptyFile = parsed.ok();
    return 1;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const kvo1make::BuildingRecord& r = records[i];
    BuildingEntry& b = t.bld[i];
    // A state other than deleted is stored as 1, so the file's own value is not carried over.
    b = BuildingEntry{r.kind, r.segment, r.side, r.state == kDeleted ? kDeleted : std::uint8_t{1},
                      r.x1,   r.y1,      r.x2,   r.y2};
    t.l_bld = static_cast<int>(i);
    if (b.bblk == kDeleted) continue;
    const bool finite = std::isfinite(b.xb) && std::isfinite(b.yb) && std::isfinite(b.xe) && std::isfinite(b.ye);
    if ((b.bpov != 'l' && b.bpov != 'w') || b.bldt >= kKinds || !finite) {
      // Kept, so a save does not lose it silently, but not shown or built.
      b.bblk = kDeleted;
      refuseFile(7, path + " (building " + std::to_string(i) + ")");
      continue;
    }
    PLaddOneBldHud(t, parm, planGroup, static_cast<int>(i));
  }
  return parsed.cut() ? 1 : 0;
}

osg::ref_ptr<osg::Geode> plMakeBldHud(int k, const double b[8], const double z[8], int bldt, int bstn,
                                      float labelSize) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setName(markerName(k));
  const osg::Vec4 blue(0, 0, 1, 1), yellow(1, 1, 0, 1), cyan(0, 1, 1, 1);
  for (const double* c : {b, z})
    for (int e = 0; e < 4; ++e) {
      // The last corner joins back to the first: for e = 3, f is 0 and the line runs from c[6],
      // c[7] to c[0], c[1].
      const int f = (e + 1) % 4;
      addLine(g.get(), c[2 * e], c[2 * e + 1], c[2 * f], c[2 * f + 1], c == b ? blue : yellow);
    }
  osg::ref_ptr<osgText::Text> label = new osgText::Text;
  label->setFont(plLabelFont("fonts/academy.ttf"));
  label->setAlignment(osgText::Text::CENTER_CENTER);
  label->setCharacterSize(labelSize);
  // The label sits at the mean of the four blue corners: (0,0), (10,0), (10,4), (0,4) give (5,2).
  label->setPosition(osg::Vec3(static_cast<float>((b[0] + b[2] + b[4] + b[6]) / 4),
                               static_cast<float>((b[1] + b[3] + b[5] + b[7]) / 4), 100));
  label->setText(std::to_string(bldt));
  // Cyan marks a building tied to no segment, the same bstn test by which BldBySegment leaves it
  // out.
  label->setColor(bstn >= 1 ? blue : cyan);
  g->addDrawable(label);
  return g;
}

void PLaddOneBldHud(const PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup, int k) {
  if (!planGroup) return;
  double b[8], z[8];
  // Both outlines are needed before anything is added. Success also shows that the kind is below
  // kKinds, which the bldKind lookup for the label size relies on.
  if (!plGetBldCorns(t, parm, 'b', k, b) || !plGetBldCorns(t, parm, 'z', k, z)) return;
  const BuildingEntry& e = t.bld[k];
  // The label follows the building's width up to 60: a width of 45 gives 45, one of 90 gives 60.
  const float size = std::min(parm.bldKind[e.bldt].bld_wid, 60.0f);
  planGroup->addChild(plMakeBldHud(k, b, z, e.bldt, e.bstn, size));
}

bool PLdelOneBldHud(osg::Group* planGroup, int k) {
  if (!planGroup) return false;
  const std::string name = markerName(k);
  for (unsigned i = 0; i < planGroup->getNumChildren(); ++i) {
    // The reference keeps the node alive while its parents let go of it below.
    osg::ref_ptr<osg::Node> node = planGroup->getChild(i);
    // The whole name is compared, so deleting marker 1 does not touch marker 12.
    if (node->getName() != name) continue;
    // From every parent it has, as the marker may hang elsewhere too.
    while (node->getNumParents() > 0) {
      // Always parent 0, as the list shrinks with each removal. A failed removal has to leave the
      // loop, or it would try the same parent for ever.
      osg::Group* parent = node->getParent(0);
      if (!parent->removeChild(node.get())) {
        TukSysClass::tukBox0(("PLdelOneBldHud: rmoveChild() failed for node: " + name).c_str());
        return false;
      }
    }
    return true;
  }
  return false;
}

void PLredrawAllBldHud(const PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup) {
  if (!planGroup || t.l_bld < 0) return;
  // PLaddOneBldHud only adds, so without this each building would be drawn twice.
  removeMarkers(planGroup);
  for (int k = 0; k <= t.l_bld; ++k)
    if (t.bld[k].bblk != kDeleted) PLaddOneBldHud(t, parm, planGroup, k);
}

// --- stops -----------------------------------------------------------

int znReadTAS(PlanTables& t) {
  std::string bytes;
  if (readWhole("Scene000.tas", bytes, kTasLimit) != FileRead::Read) return 1;
  const kvo1make::ParsedRecords<kvo1make::TasRecord> p = kvo1make::parseTas(bytes);
  if (p.refusal == kvo1make::RecordRefusal::TooMany) return refuseFile(7, "Scene000.tas (count beyond its table)");
  if (!p.taken()) return refuseFile(p.box(), "Scene000.tas");
  // A file cut short gives the stops before the cut, read in part.
  if (p.cut()) refuseFile(p.box(), "Scene000.tas");
  // Read into a separate list first, so one bad stop refuses the file and leaves the present table
  // untouched. The segment check uses l_st, so the network must be loaded before the stops.
  std::vector<StopEntry> read(p.records.size());
  for (std::size_t k = 0; k < read.size(); ++k) {
    const kvo1make::TasRecord& r = p.records[k];
    StopEntry& s = read[k];
    copyStop(r, s);
    // A kind the writer could not give its code, or a stop off the network.
    if (!knownStop(s.tip) || s.nst < 1 || s.nst > t.l_st)
      return refuseFile(7, "Scene000.tas (stop " + std::to_string(k) + ")");
  }
  t.tas.assign(kStopEntries, StopEntry{});
  for (std::size_t k = 0; k < read.size(); ++k) t.tas[k] = read[k];
  // Index of the last stop: five stops give 4, an empty file gives -1.
  t.l_tas = static_cast<int>(read.size()) - 1;
  signedit::znPrintTAS(t, 2);
  return p.cut() ? 1 : 0;
}

std::string makeTasFile(const PlanTables& t) {
  std::vector<kvo1make::TasRecord> records;
  for (int k = 0; k <= t.l_tas; ++k) {
    const StopEntry& s = t.tas[k];
    if (s.tip == kDeleted) continue;
    kvo1make::TasRecord r;
    copyStop(s, r);
    records.push_back(r);
  }
  return kvo1make::encodeTas(records);
}

bool znWriteTAS(PlanTables& t) {
  signedit::znPrintTAS(t, 1);
  // The codes change only once the file is written.
  const std::vector<std::int16_t> t4st = t.t4st, wtip = t.wtip, stip = t.stip;
  const int lStip = t.l_stip;
  // Returns false so that a failing path can restore and leave in one statement. It covers just
  // the four saved fields; if the street code helpers come to change another, it must be saved
  // here too.
  const auto undo = [&] {
    t.t4st = t4st;
    t.wtip = wtip;
    t.stip = stip;
    t.l_stip = lStip;
    return false;
  };
  for (int k = 0; k <= t.l_tas; ++k) {
    const StopEntry& s = t.tas[k];
    if (s.tip == kDeleted) {
      // The deleted mark has overwritten the stop's kind, so which code it had is no longer known
      // and all four are removed.
      for (std::int16_t code : {899, 898, 897, 896}) znRemoveStreetCode(t, s.nst, code);
      continue;
    }
    std::int16_t code;
    if (s.tip == 1 || s.tip == 2) {
      code = 899;
    } else if (s.tip == 3 || s.tip == 4) {
      // The bay codes count with either sign, and the negative range is given lower bound first. A
      // stop of kind 3 gets 898 on a segment with 915 or -915, and 897 where none of them is
      // found.
      const bool bay = znFindStreetCode(t, s.nst, 915, 916) != -1 || znFindStreetCode(t, s.nst, -916, -915) != -1;
      code = bay ? 898 : 897;
    } else if (s.tip == 20) {
      code = 896;
    } else {
      // One unknown kind ends the whole save: the codes set so far are taken back and the file is
      // not written.
      TukSysClass::tukBox(55, 0, 1, "znman04 (znWriteTAS): undefined tas_tip");
      return undo();
    }
    if (s.nst < 1 || s.nst > t.l_st) {
      TukSysClass::tukBox(55, 0, 1, "znman04 (znWriteTAS): undefined tas_nst");
      return undo();
    }
    if (!znAddStreetCode(t, s.nst, code)) return undo();
  }
  // Written last, so a failed write can still take back the codes of all the stops.
  if (!writeWhole("Scene000.tas", makeTasFile(t))) return undo();
  return true;
}

}  // namespace planedit
