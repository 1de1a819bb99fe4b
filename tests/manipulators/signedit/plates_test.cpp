// Direction and street-name plates: what a junction puts on the plate at
// T and four-way nodes, the line-950 rules, the stretch and post
// distances, the placement that stops on an inconsistency, and the plates
// read back by the simulator's readers and built by its plate group.
#include <manipulators/SignPlates.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <kvo/files.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <params/Kvo2ParmClass.h>
#include <scene/AuxCrossing.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/TukFindNode.h>

#include "grid/GridEnv.h"
#include "placed_plates.h"
#include "planedit_fixture.h"
#include "plates/Plates.h"
#include "streets/PlanFiles.h"
#include "scene_network.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;
using Flags = std::array<int, 7>;  // fl, tl, tr, ml, mr, bl, br

Flags flagsOf(const PlateEntry& e) { return {e.fl, e.tl, e.tr, e.ml, e.mr, e.bl, e.br}; }

// A message's text ends with the caller's own words.
bool platesEndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class SignPlates : public PlanTest {
 protected:
  // Gives seg the name text, the same number for the same text.
  void name(int seg, const std::string& text) {
    for (int n = 0; n <= t.l_stn; ++n) {
      char buf[72];
      ASSERT_TRUE(znGetSname(t, n, buf));
      if (text == buf) {
        t.stid[seg] = static_cast<std::int16_t>(n);
        return;
      }
    }
    for (char c : text) t.stnm[++t.max_stnm] = c;
    t.stn2[++t.l_stn] = static_cast<std::int16_t>(t.max_stnm);
    t.stid[seg] = static_cast<std::int16_t>(t.l_stn);
  }
  std::string nameOf(int n) {
    char buf[72];
    EXPECT_TRUE(znGetSname(t, n, buf));
    return buf;
  }

  // Segment 1 from the junction at (0, 0) to (len, 0), named "Lenina";
  // up to three more segments leave the junction: to (0, 100) on the
  // approaching driver's right, to (0, -100) on the left, to (-100, 0)
  // straight on. Segment 1's end 1 is the junction; reversed, its end 2.
  void junction(std::vector<std::string> others, double len = 100, bool reversed = false) {
    reversed ? addSegment(len, 0, 0, 0) : addSegment(0, 0, len, 0);
    name(1, "Lenina");
    const double far[3][2] = {{0, 100}, {0, -100}, {-100, 0}};
    for (std::size_t k = 0; k < others.size(); ++k) {
      const int s = addSegment(0, 0, far[k][0], far[k][1]);
      if (!others[k].empty()) name(s, others[k]);
    }
    ASSERT_TRUE(plMakeUref(t));
  }

  bool put(int mode, int seg, int end = 0, int crossSeg = 0, bool flag = false) {
    PlateRun run{t, stab, p, nullptr};
    return ZNputOneTS(run, mode, seg, end, crossSeg, flag, t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg]);
  }

  StabState stab;
  PlateParams p;
};

struct DirCase {
  const char* what;
  std::vector<std::string> others;  // right, left, straight on
  std::vector<std::pair<int, int>> codes;
  const char* fault;  // message 55's text, or null
  int mod;
  Flags flags;
  const char* line1;
  const char* line2;
};

void checkDirection(const DirCase& c, const PlanTables& t, bool ok, const std::string& fault,
                    const std::function<std::string(int)>& nameOf) {
  if (c.fault) {
    EXPECT_FALSE(ok);
    EXPECT_TRUE(platesEndsWith(fault, c.fault)) << fault;
    return;
  }
  ASSERT_TRUE(ok);
  ASSERT_GE(t.l_nts, 0);
  const PlateEntry& d = t.nts[0];
  EXPECT_EQ(d.mod, c.mod);
  EXPECT_EQ(flagsOf(d), c.flags);
  EXPECT_EQ(nameOf(d.nt1), c.line1);
  EXPECT_EQ(nameOf(d.nt2), c.line2);
  EXPECT_EQ(d.nom, 1);
}

TEST_F(SignPlates, TheJunctionChoosesNamesAndArrowsAtTAndFourWayNodes) {
  const DirCase cases[] = {
      // T: two side streets.
      {"T, the street turns left", {"Mira", "Lenina"}, {}, nullptr, 1, {0, 0, 0, 0, 1, 0, 0}, "Mira", ""},
      {"T, the street turns right", {"Lenina", "Mira"}, {}, nullptr, 1, {0, 0, 0, 1, 0, 0, 0}, "Mira", ""},
      {"T, two other names", {"Mira", "Gorkogo"}, {}, nullptr, 2, {0, 0, 1, 0, 0, 1, 0}, "Mira", "Gorkogo"},
      {"T, one other name both ways", {"Mira", "Mira"}, {}, nullptr, 1, {0, 0, 0, 1, 1, 0, 0}, "Mira", "Mira"},
      {"T, both sides keep the own name", {"Lenina", "Lenina"}, {}, "ZNputAllStab: kolsame>1", 0, {}, "", ""},
      // Four-way: the opposite street keeps the own name.
      {"4, the longer side name goes first", {"Pushkinskaya", "Mira", "Lenina"}, {}, nullptr, 2,
       {0, 0, 1, 0, 0, 1, 0}, "Pushkinskaya", "Mira"},
      {"4, equal lengths: the left one first", {"Mira", "Sadi", "Lenina"}, {}, nullptr, 2, {0, 1, 0, 0, 0, 0, 1},
       "Sadi", "Mira"},
      {"4, one side name", {"Mira", "Mira", "Lenina"}, {}, nullptr, 1, {0, 0, 0, 1, 1, 0, 0}, "Mira", "Mira"},
      // Four-way: the own name turns off.
      {"4, the own name turns left", {"Mira", "Lenina", "Sadovaya"}, {}, nullptr, 2, {1, 0, 0, 0, 0, 0, 1},
       "Sadovaya", "Mira"},
      {"4, unnamed side and opposite", {"Lenina", "", ""}, {}, nullptr, 2, {1, 0, 0, 0, 0, 1, 0}, "", ""},
      {"4, twice the own name", {"Lenina", "Mira", "Lenina"}, {}, "ZNputAllStab: kolsame>1", 0, {}, "", ""},
  };
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.what);
    t = PlanTables();
    stab = StabState();
    junction(c.others);
    const bool ok = put(0, 1);
    const std::vector<int> shown = takeBoxes();
    checkDirection(c, t, ok, ok ? "" : lastBoxText(), [this](int n) { return nameOf(n); });
    if (!c.fault) { EXPECT_TRUE(shown.empty()); }
  }
}

TEST_F(SignPlates, SideSignsNeedEveryMemberAtTheJunction) {
  junction({"Mira", "Gorkogo"});  // 2 on the right, 3 on the left
  struct Case {
    int end, m1, m2, m3;
    const char* fault;
    int s1, s2, s3;
  } cases[] = {
      {1, 3, 2, 0, nullptr, 1, -1, 0},
      {2, 3, 2, 0, nullptr, 0, 0, 0},  // a free end has no sides
      {1, 0, 2, 0, "ZNanalizLR: n1<=0", 0, 0, 0},
      {1, 3, 0, 0, "ZNanalizLR: n2<=0", 0, 0, 0},
      {1, 9, 2, 0, "ZNanalizLR: kon1=0", 0, 0, 0},
      {1, 3, 9, 0, "ZNanalizLR: kon2=0", 0, 0, 0},
      {1, 3, 2, 9, "ZNanalizLR: kon0=0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.end << ": " << c.m1 << ", " << c.m2 << ", " << c.m3);
    int s1 = 7, s2 = 7, s3 = 7;
    const bool ok = ZNanalizLR(t, c.end, 1, c.m1, c.m2, c.m3, &s1, &s2, &s3);
    EXPECT_EQ(ok, c.fault == nullptr);
    if (c.fault) {
      EXPECT_TRUE(platesEndsWith(lastBoxText(), c.fault)) << lastBoxText();
    } else {
      EXPECT_EQ((std::array<int, 3>{s1, s2, s3}), (std::array<int, 3>{c.s1, c.s2, c.s3}));
    }
  }
}

TEST_F(SignPlates, FourDifferentNamesGetOnlyStreetNamePlates) {
  junction({"Mira", "Gorkogo", "Sadovaya"});
  ASSERT_TRUE(put(0, 1));
  // End 1: its street-name plate and, with no direction plate, the
  // suspended one; end 2 (free): the same.
  ASSERT_EQ(t.l_nts, 1);
  ASSERT_EQ(t.l_pts, 1);
  for (int k = 0; k <= 1; ++k) {
    EXPECT_EQ(t.nts[k].mod, 1);
    EXPECT_EQ(flagsOf(t.nts[k]), Flags{});
    EXPECT_EQ(nameOf(t.nts[k].nt1), "Lenina");
    EXPECT_EQ(nameOf(t.pts[k].nt1), "Lenina");
    EXPECT_EQ(t.pts[k].brev, 0);
  }
  EXPECT_NEAR(t.pts[0].x, 25, 1e-4);
  EXPECT_NEAR(t.pts[1].x, 75, 1e-4);
}

TEST_F(SignPlates, Line950MarksChooseTheStreetsAndContradictionsStop) {
  // Segments: 1 own, 2 right, 3 left, 4 opposite; both sides "Mira".
  const std::vector<std::string> others{"Mira", "Mira", "Sadovaya"};
  const DirCase cases[] = {
      {"own street", {}, {{1, 950}}, nullptr, 2, {1, 0, 0, 0, 0, 1, 0}, "Sadovaya", "Mira"},
      {"own street, the left side too", {}, {{1, -950}, {3, 950}}, nullptr, 2, {1, 0, 0, 0, 0, 0, 1}, "Sadovaya",
       "Mira"},
      {"own and opposite", {}, {{1, 950}, {4, 950}}, "ZNputOneTS: UZEL-1 wrong 950 opposite street-1", 0, {}, "", ""},
      {"own and both sides", {}, {{1, 950}, {2, 950}, {3, -950}}, "ZNputOneTS: UZEL-1 wrong 950 side streets-1", 0,
       {}, "", ""},
      {"opposite alone", {}, {{4, 950}}, "ZNputOneTS: UZEL-1 wrong 950 side streets-2", 0, {}, "", ""},
      {"opposite and left", {}, {{4, 950}, {3, 950}}, nullptr, 2, {0, 0, 0, 0, 0, 0, 1}, "Sadovaya", "Mira"},
      {"opposite and both sides", {}, {{4, -950}, {3, 950}, {2, 950}}, nullptr, 2, {}, "Sadovaya", ""},
      {"a side alone", {}, {{2, 950}}, "ZNputOneTS: UZEL-1 wrong 950 opposite street-2", 0, {}, "", ""},
      {"a side alone at end 2", {}, {{3, 950}}, "ZNputOneTS: UZEL-2 wrong 950 opposite street-2", 0, {}, "", ""},
  };
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.what);
    t = PlanTables();
    stab = StabState();
    junction(others, 100, c.fault && std::string(c.fault).find("UZEL-2") != std::string::npos);
    for (auto [seg, code] : c.codes) ASSERT_TRUE(znAddStreetCode(t, seg, static_cast<std::int16_t>(code)));
    const bool ok = put(0, 1);
    takeBoxes();
    checkDirection(c, t, ok, ok ? "" : lastBoxText(), [this](int n) { return nameOf(n); });
  }
}

TEST_F(SignPlates, PlatesStandBesideTheStretchAndFaceTheirTraffic) {
  // An 80 m two-lane stretch at a T: 1.5 m beyond two lanes of 3.5 m.
  junction({"Mira", "Gorkogo"}, 80);
  ASSERT_TRUE(put(0, 1));
  ASSERT_EQ(t.l_nts, 2);  // direction plate, street-name plates at both ends
  const PlateEntry &dir = t.nts[0], &name1 = t.nts[1], &name2 = t.nts[2];
  EXPECT_NEAR(dir.x, 10, 1e-4);
  EXPECT_NEAR(dir.y, 8.5, 1e-4);
  EXPECT_NEAR(dir.a, 90, 1e-4);
  EXPECT_NEAR(name1.x, 10, 1e-4);
  EXPECT_NEAR(name1.y, -8.5, 1e-4);
  EXPECT_NEAR(name1.a, -90, 1e-4);
  EXPECT_NEAR(name2.x, 70, 1e-4);
  EXPECT_NEAR(name2.y, 8.5, 1e-4);
  EXPECT_NEAR(name2.a, 90, 1e-4);
  // The suspended direction plate hangs 25 m from the junction, naming
  // the own street on its back.
  ASSERT_EQ(t.l_pts, 1);
  const PlateEntry& hung = t.pts[0];
  EXPECT_NEAR(hung.x, 25, 1e-4);
  EXPECT_NEAR(hung.y, 0, 1e-4);
  EXPECT_NEAR(hung.a, 90, 1e-4);
  EXPECT_EQ(hung.brev, 1);
  EXPECT_EQ(hung.mod, 2);
  EXPECT_EQ(flagsOf(hung), flagsOf(dir));
  EXPECT_EQ(nameOf(hung.nt3), "Lenina");
  // Numbers in the order written: direction, its suspended plate, names.
  EXPECT_EQ(hung.nom, 2);
  EXPECT_EQ(name1.nom, 3);
  EXPECT_EQ(name2.nom, 4);
  EXPECT_EQ(t.pts[1].nom, 5);
  EXPECT_EQ(stab.placedPlates, 5);

  // One lane each way: no suspended direction plate.
  t = PlanTables();
  stab = StabState();
  junction({"Mira", "Gorkogo"}, 80);
  t.t1st[1] = 1;
  ASSERT_TRUE(put(0, 1));
  EXPECT_NEAR(t.nts[0].y, 5.0, 1e-4);
  EXPECT_EQ(t.l_pts, 0) << "only the free end's suspended street-name plate";
}

TEST_F(SignPlates, StretchLengthsAndPostOffsets) {
  // Street 1 runs on into street 2 at (0, 0); the joint is end 1 of 1.
  struct Case {
    const char* what;
    double len;
    int mode;
    bool flag;
    int t3;
    std::string own;
    int plates;     // normal plates written
    double offset;  // beyond two lanes, of the first plate; 0 none
  } cases[] = {
      {"24 m: nothing", 24, 0, false, 1, "Lenina", 0, 0},
      {"25 m: both ends", 25, 0, false, 1, "Lenina", 1, 1.5},
      {"joint, 42.9 m: nothing", 42.9, 1, true, 1, "Lenina", 0, 0},
      {"joint, 43 m", 43, 1, true, 1, "Lenina", 1, 1.5},
      {"joint, wide street, 10 characters", 50, 1, true, 3, "Lenina-Mir", 1, 0.85},
      {"joint, wide street, 11 characters", 50, 1, true, 3, "Lenina-Mira", 1, 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t = PlanTables();
    addSegment(0, 0, c.len, 0);
    addSegment(-60, 0, 0, 0);
    ASSERT_TRUE(plMakeUref(t));
    name(1, c.own);
    t.t3st[1] = static_cast<std::uint8_t>(c.t3);
    ASSERT_TRUE(put(c.mode, 1, 1, 0, c.flag));
    // Mode 0 at a continuation puts nothing at that end; the free end 2
    // gets its street-name plate.
    ASSERT_EQ(t.l_nts + 1, c.plates);
    if (c.plates) { EXPECT_NEAR(std::fabs(t.nts[0].y), 7 + c.offset, 1e-4); }
  }
}

TEST_F(SignPlates, AJointPointsTheWayTheNamedStreetGoes) {
  struct Case {
    const char* what;
    double x, y;  // far end of the street that street 1 runs on into
    Flags flags;
  } cases[] = {
      {"straight on", -80, 0, {1, 0, 0, 0, 0, 0, 0}},
      {"bent by 30 degrees", -80, -46, {1, 0, 0, 0, 0, 0, 0}},
      {"to the left", 0, -80, {0, 0, 0, 1, 0, 0, 0}},
      {"to the right", 0, 80, {0, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t = PlanTables();
    addSegment(0, 0, 100, 0);
    addSegment(0, 0, c.x, c.y);
    ASSERT_TRUE(plMakeUref(t));
    name(1, "Lenina");
    name(2, "Mira");
    ASSERT_TRUE(put(1, 1, 1, 2, false));
    ASSERT_EQ(t.l_nts, 0);
    EXPECT_EQ(t.nts[0].mod, 1);
    EXPECT_EQ(nameOf(t.nts[0].nt1), "Mira");
    EXPECT_EQ(flagsOf(t.nts[0]), c.flags);
    EXPECT_NEAR(t.nts[0].y, 8.5, 1e-4);
  }
}

TEST_F(SignPlates, TableWritersRefuseTextsThatAreNotTheirNamesAndAFullTable) {
  addSegment(0, 0, 100, 0);
  name(1, "Lenina");
  struct Case {
    int nt1;
    const char* text1;
    const char* fault;
  } cases[] = {
      {-1, "Lenina", "znFillNormTS: nt1<0 && strlen(text1)>0"},
      {0, "Mira", "znFillNormTS: text1 != check"},
      {0, "Lenina", nullptr},
      {-1, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text1);
    const int before = t.l_nts;
    const bool ok = znFillNormTS(t, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, c.nt1, -1, c.text1, "");
    EXPECT_EQ(ok, c.fault == nullptr);
    EXPECT_EQ(t.l_nts, before + (ok ? 1 : 0));
    if (c.fault) { EXPECT_TRUE(platesEndsWith(lastBoxText(), c.fault)) << lastBoxText(); }
  }
  EXPECT_FALSE(znFillPodvTS(t, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0, "Lenina", "", "Mira"));
  EXPECT_TRUE(platesEndsWith(lastBoxText(), "znFillPodvTS: text3 != check")) << lastBoxText();
  takeBoxes();
  t.l_pts = 20000;
  EXPECT_FALSE(znFillPodvTS(t, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1, "Lenina", "", ""));
  EXPECT_EQ(takeBoxes(), std::vector<int>{74});
  EXPECT_EQ(t.l_pts, 20000);

  // A name beyond 71 characters stops the lookup.
  name(1, std::string(72, 'x'));
  char buf[72];
  EXPECT_FALSE(znGetSname(t, 1, buf));
  EXPECT_TRUE(platesEndsWith(lastBoxText(), "Error-2 in znGetSname(): j>70")) << lastBoxText();
}

// The whole placement from the crossing file.
class SignPlatesPlacement : public SignPlates {
 protected:
  void writeCrossings(const std::vector<int>& segs) {
    std::string bytes;
    for (int s : segs)
      bytes += kvo1make::auxCrossingBytes({s, {t.x1st[s], t.y1st[s], t.x2st[s], t.y2st[s], 0, 0}});
    ASSERT_TRUE(kvo::writeFileAtomic("aux_file.x01", bytes));
  }
  void place(Kvo1MakeClass* model = nullptr) {
    ZNputAllStab(stab, bg, t, st, model, joints, root.get(), models.get(), [this] { ++rebuilds; });
  }

  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  BackgroundState bg;
  SignEditorState st;
  std::vector<StreetJoint> joints;
  int rebuilds = 0;
};

TEST_F(SignPlatesPlacement, AnInconsistencyStopsThePlacementWithTheTablesGivenBack) {
  junction({"Lenina", "Lenina"});  // both sides keep the own name
  addSegment(300, 0, 400, 0);
  name(4, "Mira");
  signtest::seedPlates(t, root.get(), models.get());
  // Segment 4 places its plates before segment 1 stops the run.
  writeCrossings({4, 1});
  place();
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(platesEndsWith(lastBoxText(), "ZNputAllStab: kolsame>1")) << lastBoxText();
  EXPECT_EQ(t.l_nts, 0);
  EXPECT_EQ(t.nts[0].nom, 7);
  EXPECT_EQ(t.nts[1].nom, 0);
  EXPECT_EQ(t.l_pts, 1);
  EXPECT_EQ(t.pts[1].nom, 9);
  EXPECT_EQ(stab.placedPlates, 0);
  EXPECT_FALSE(bg.stabPlaced);
  EXPECT_EQ(root->getNumChildren(), 1u);
  TukFindNodeAll lines("1^");
  root->accept(lines);
  EXPECT_EQ(lines.found.size(), 1u);
  EXPECT_EQ(rebuilds, 0);

  // Mended, the same file places the plates of both crossings and of the
  // joint.
  name(3, "Gorkogo");
  place();
  EXPECT_EQ(takeBoxes(), std::vector<int>{51});
  EXPECT_TRUE(platesEndsWith(lastBoxText(), std::to_string(stab.placedPlates))) << lastBoxText();
  EXPECT_TRUE(bg.stabPlaced);
  EXPECT_EQ(t.l_nts + t.l_pts + 2, stab.placedPlates);
  EXPECT_EQ(rebuilds, 1);
}

// Plate part models as small named boxes, as the plate builders load them.
void writePlateModels() {
  kvo::makeDirs("_kvo_data");
  for (const kvo1make::PlateSlotInfo& s : kvo1make::kPlateSlotInfo) {
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->setName(s.name);
    g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0.05f, 1.1f), 1.0f, 0.05f, 0.5f)));
    ASSERT_TRUE(osgDB::writeNodeFile(*g, std::string("_kvo_data/") + s.file)) << s.file;
  }
}

std::size_t countPlateNodes(osg::Node* root, const std::string& prefix) {
  std::size_t n = 0;
  struct Counter : osg::NodeVisitor {
    Counter(const std::string& p, std::size_t& n) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), p(p), n(n) {}
    void apply(osg::Node& node) override {
      if (node.getName().compare(0, p.size(), p) == 0) ++n;
      traverse(node);
    }
    const std::string& p;
    std::size_t& n;
  } c(prefix, n);
  root->accept(c);
  return n;
}

TEST_F(SignPlatesPlacement, PlacedPlatesAreSavedReadBackAndBuiltByTheScene) {
  // A four-way node whose opposite street keeps the own name, a joint of
  // "Lenina" into "Mira" at (-100, 0) and a wide street beyond it.
  junction({"Pushkinskaya", "Gorkogo", "Lenina"}, 100);
  const int beyond = addSegment(-100, 0, -200, 0, 3);
  ASSERT_TRUE(plMakeUref(t));
  name(beyond, "Mira");
  t.t3st[beyond] = 3;
  t.t2st[beyond] = -1;
  joints.push_back({static_cast<std::int16_t>(beyond), 1, 4, 2});
  writeCrossings({1, 2, 3, 4, beyond});
  writePlateModels();
  for (const char* mark : {"_kvo_data/tsmark17.ive", "_kvo_data/tsmark25.ive"}) {
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.0f)));
    ASSERT_TRUE(osgDB::writeNodeFile(*g, mark));
  }
  Kvo1MakeClass editorModel;
  editorModel.KVOreadTSnodes();
  place(&editorModel);
  ASSERT_EQ(takeBoxes(), std::vector<int>{51});
  const int normal = t.l_nts + 1, hung = t.l_pts + 1;
  ASSERT_GT(normal, 0);
  ASSERT_GT(hung, 0);
  EXPECT_EQ(countPlateNodes(stab.tAll.get(), "v~TAS"), static_cast<std::size_t>(normal));
  EXPECT_EQ(countPlateNodes(stab.tAll.get(), "v~TAP"), static_cast<std::size_t>(hung));
  EXPECT_EQ(stab.mAll->getNumChildren(), static_cast<unsigned>(normal)) << "a plan mark per plate on a post";

  // The plan editor's file, read by the simulator's street-name reader.
  PlSnameTables names;
  int box = 0;
  ASSERT_EQ(plParseSname(makeStnmFile(t), t.l_st, names, box), 0) << box;
  ASSERT_EQ(names.l_nts, t.l_nts);
  ASSERT_EQ(names.l_pts, t.l_pts);
  for (int k = 0; k < normal; ++k) {
    const PlStandPlate& r = names.nts[k];
    const PlateEntry& e = t.nts[k];
    EXPECT_EQ(r.mod, e.mod);
    EXPECT_EQ(r.ist, e.ist);
    EXPECT_EQ(r.x, e.x);
    EXPECT_EQ(r.a, e.a);
    EXPECT_EQ((Flags{r.fl, r.tl, r.tr, r.ml, r.mr, r.bl, r.br}), flagsOf(e));
    EXPECT_EQ(r.nom, e.nom);
    EXPECT_EQ(r.nt1, e.nt1);
    EXPECT_EQ(r.nt2, e.nt2);
  }
  for (int k = 0; k < hung; ++k) {
    EXPECT_EQ(names.pts[k].brev, t.pts[k].brev);
    EXPECT_EQ(names.pts[k].y, t.pts[k].y);
    EXPECT_EQ(names.pts[k].nt3, t.pts[k].nt3);
  }

  // The scene's plate group builds every plate from the saved files.
  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  ASSERT_TRUE(PLwriteStnm(t, "Scene000.kvo5"));
  takeBoxes();  // the network file's question about its free ends
  Kvo1MakeClass scene;
  kvo1make::moduleParm().KVO2flagParm();
  ASSERT_EQ(kvotest::readNetwork(scene), 0);
  std::FILE* f = std::fopen("Scene000.kvo5", "rb");
  ASSERT_NE(f, nullptr);
  bool done = false;
  osg::ref_ptr<osg::Node> group = scene.KVOmakeGr010(&done, f);
  std::fclose(f);
  EXPECT_TRUE(done);
  EXPECT_EQ(countPlateNodes(group.get(), "v~TAS"), static_cast<std::size_t>(normal));
  EXPECT_EQ(countPlateNodes(group.get(), "v~TAP"), static_cast<std::size_t>(hung));
  EXPECT_EQ(takeBoxes(), std::vector<int>{});
}

}  // namespace
