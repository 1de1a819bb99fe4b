// The building editor: the preferred kinds and building classes, selection,
// turns, copies, hiding and undo, and a session driven by events with the
// building library answering through "kwb05.out".
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osgText/Text>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanBuildingEditor.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanTables.h>
#include <scene/Kvo1MakeClass.h>

#include "editor_fixture.h"
#include "libparm/LibraryParm.h"

using namespace plantest;
using GA = osgGA::GUIEventAdapter;
using planedit::BuildingEntry;

namespace {

std::string readText(const char* name) {
  std::string s;
  kvo::readFileHead(name, s, 4096);
  return s;
}

BuildingEntry entry(float xb, float yb, float xe, float ye, std::uint16_t kind = 57) {
  BuildingEntry e;
  e.bldt = kind;
  e.bblk = 1;
  e.xb = xb;
  e.yb = yb;
  e.xe = xe;
  e.ye = ye;
  return e;
}

int countNamed(const osg::Group* g, const std::string& name) {
  int n = 0;
  for (unsigned i = 0; g && i < g->getNumChildren(); ++i) n += g->getChild(i)->getName() == name;
  return n;
}

// --- the preferred kinds -------------------------------------------------

TEST(PlanBuildingKinds, PreferredKindsAreReadAsTheLineBufferTakesThem) {
  using Triples = std::vector<std::array<long long, 3>>;
  std::string twenty, twentyOne;
  for (int i = 0; i < 20; ++i) twenty += "1 2 3\n";
  twentyOne = twenty + "4 5 6\n";
  struct Case {
    const char* what;
    std::string text;
    Triples triples;
    std::string error;  // a part of the message, "" none
  };
  const Case cases[] = {
      {"good lines, any separators", "57 58 59\n60,61;62\r\n", {{57, 58, 59}, {60, 61, 62}}, ""},
      {"the rest of a line is ignored", "kinds: 5 6 7 8 9\n# none here\n", {{5, 6, 7}}, ""},
      {"a 0 leaves its place open", "12 0 14\n", {}, ""},
      {"the same as the last line", "12 0 14", {}, "wrong line"},
      {"a last line ending in its third", "1 2 3\n4 5 6", {{1, 2, 3}, {4, 5, 6}}, ""},
      {"thirteen digits", "1234567890123 1 1\n", {}, "ERROR-1"},
      {"twelve digits ended by a space", "123456789012 1 1\n", {}, "ERROR-2"},
      {"twelve digits at the very end", "1 2 000000000007", {{1, 2, 7}}, ""},
      {"twelve digits before the line end", "1 2 000000000007\n", {}, "ERROR-2"},
      {"eleven digits", "00000000001 2 3\n", {{1, 2, 3}}, ""},
      {"twenty triples", twenty, Triples(20, {1, 2, 3}), ""},
      {"a 21st triple", twentyOne, {}, "l_pbld > MAX_PBLD"},
      {"a kind beyond the table", "1 2 256\n", {}, "kind 256"},
      {"a kind beyond the table after good lines", "1 2 3\n300 1 1\n", {}, "kind 300"},
      // 65 spaces and "1 2 " fill the first 69 characters; the rest is a
      // line of its own.
      {"a long line in two pieces", std::string(65, ' ') + "1 2 3 4 5 6\n", {{3, 4, 5}}, ""},
  };
  for (const Case& c : cases) {
    const planedit::PreferredKinds k = planedit::readPreferredKinds(c.text);
    EXPECT_EQ(k.triples, c.triples) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(k.error, "") << c.what;
    } else {
      EXPECT_NE(k.error.find(c.error), std::string::npos) << c.what << ": " << k.error;
    }
  }
}

class PlanBuildingClasses : public PlanTest {
 protected:
  // Parameter set 3 with these run-length ranges.
  void writeRanges(int lo1, int hi1, int lo2, int hi2, int lo3, int hi3) {
    parm.KVOflagParm();
    parm.KVOdefaParm(3);
    const int v[6] = {lo1, hi1, lo2, hi2, lo3, hi3};
    for (int c = 0; c < 3; ++c) {
      parm.bldClassLo[c] = v[2 * c];
      parm.bldClassHi[c] = v[2 * c + 1];
    }
    ASSERT_EQ(parm.KVOwriteParm(3), 0);
  }
  Kvo1ParmClass parm;
};

TEST_F(PlanBuildingClasses, ClassesKindAndRunLimitFollowTheRangesAndTheList) {
  struct Case {
    int ranges[6];
    const char* list;  // nullptr: no file
    bool on[3];
    int btip;
    int lo, hi;  // the run limit's range
    int l_pbld;
    bool message;
  };
  const Case cases[] = {
      {{3, 6, 1, 4, 2, 5}, nullptr, {true, true, true}, 1, 3, 6, -1, false},
      // Class 1 off (a zero bound), class 2 reversed: class 3 is current.
      {{0, 6, 4, 1, 7, 9}, nullptr, {false, false, true}, 3, 7, 9, -1, false},
      // With a list the kind is the current class's entry of the first
      // triple; the run limit is still drawn from that class's range.
      {{0, 6, 1, 4, 7, 9}, "57 58 59\n60 61 62\n", {false, true, true}, 59, 7, 9, 1, false},
      {{3, 6, 1, 4, 2, 5}, "57 58 59\n", {true, true, true}, 57, 3, 6, 0, false},
      // A malformed list: its message, no list, the editor goes on.
      {{3, 6, 1, 4, 2, 5}, "12 0 14", {true, true, true}, 1, 3, 6, -1, true},
      {{3, 6, 1, 4, 2, 5}, "1 2 999\n", {true, true, true}, 1, 3, 6, -1, true},
  };
  for (const Case& c : cases) {
    writeRanges(c.ranges[0], c.ranges[1], c.ranges[2], c.ranges[3], c.ranges[4], c.ranges[5]);
    std::remove("__-_abld.txt");
    if (c.list) {
      ASSERT_TRUE(folder.write("__-_abld.txt", c.list));
    }
    t.btip = 1;
    t.bldRun = 7;
    takeBoxes();
    planedit::plInitBuildingKinds(t, parm, 1);
    const std::string what = c.list ? c.list : "no list";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.bldClassOn[k], c.on[k]) << what << " class " << k + 1;
    EXPECT_EQ(t.btip, c.btip) << what;
    EXPECT_EQ(t.l_pbld, c.l_pbld) << what;
    EXPECT_GE(t.bldRunLimit, c.lo) << what;
    EXPECT_LE(t.bldRunLimit, c.hi) << what;
    EXPECT_EQ(t.bldRun, 1);
    EXPECT_EQ(t.bldTriple, 0);
    EXPECT_EQ(takeBoxes().size(), c.message ? 1u : 0u) << what;
    if (c.l_pbld < 0) {
      EXPECT_EQ(t.pbld3[0], 3) << "the triples keep (1, 2, 3)";
    }
  }
}

TEST_F(PlanBuildingClasses, ANewSceneStartsWithAnEmptyTableAnOpenedOneKeepsIt) {
  writeRanges(3, 6, 1, 4, 2, 5);
  t.bld[0] = entry(0, 0, 10, 0);
  t.l_bld = 0;
  planedit::plInitBuildingKinds(t, parm, 1);
  EXPECT_EQ(t.l_bld, 0);
  ASSERT_TRUE(folder.write("_figdrxy.txt", "1\n5.0\n5.0\n"));
  planedit::plInitBuildingKinds(t, parm, 0);
  EXPECT_EQ(t.l_bld, -1);
  EXPECT_EQ(t.bld[0].bblk, 0);
  EXPECT_EQ(readText("_figdrxy.txt"), "1\n5.0\n5.0\n") << "not the file";
  // Emptying by itself writes the file without a training area.
  t.l_bld = 0;
  t.bld[3] = entry(1, 2, 3, 4);
  t.bldRun = 5;
  planedit::plClearBuildings(t);
  EXPECT_EQ(t.l_bld, -1);
  EXPECT_EQ(t.bldRun, 1);
  EXPECT_EQ(t.bld[3].bldt, 1);
  EXPECT_EQ(t.bld[3].bpov, 'l');
  EXPECT_EQ(t.bld[3].xe, 0.0f);
  EXPECT_EQ(t.bld.size(), static_cast<std::size_t>(planedit::kBuildingEntries));
  EXPECT_EQ(readText("_figdrxy.txt"), "0\n");
}

// --- geometry ----------------------------------------------------------------

TEST(PlanBuildingGeometry, ASelectionReachesExactlyOneHundredAndTiesGoToTheLowerIndex) {
  planedit::PlanTables t;
  // Centres (0, 0), (200, 0), (-200, 0) (deleted), (0, 200) twice.
  t.bld[0] = entry(-10, 0, 10, 0);
  t.bld[1] = entry(190, 0, 210, 0);
  t.bld[2] = entry(-210, 0, -190, 0);
  t.bld[2].bblk = planedit::kDeleted;
  t.bld[3] = entry(0, 190, 0, 210);
  t.bld[4] = entry(0, 210, 0, 190);
  t.l_bld = 4;
  struct Case {
    double x, y;
    int found;
  };
  const Case cases[] = {
      {100, 0, 0},         // exactly 100 from 0 and from 1: the lower index
      {100.01, 0, 1},      // strictly nearer to 1
      {0, -100, 0},        // exactly 100
      {0, -100.01, -1},    // beyond
      {-200, 0, -1},       // only a deleted entry there
      {0, 200, 3},         // the same centre twice
      {300.5, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(planedit::plNearestBuilding(t, c.x, c.y), c.found) << c.x << ", " << c.y;
}

TEST(PlanBuildingGeometry, ATurnTakesTheOldEndAsItsNewStart) {
  struct Case {
    double d;
    float xb, yb, xe, ye;
  };
  // The line (0, 0)-(20, 0) about its centre (10, 0).
  const Case cases[] = {
      {0.0, 20, 0, 0, 0},                // exchanged
      {1.5707963265, 10, 10, 10, -10},   // the quarter turn: end (20, 0) to (10, 10)
      {-1.5707963265, 10, -10, 10, 10},
      {3.14159265358979, 0, 0, 20, 0},   // half a turn is the line itself
  };
  for (const Case& c : cases) {
    BuildingEntry e = entry(0, 0, 20, 0);
    planedit::plTurnBuilding(e, c.d);
    EXPECT_NEAR(e.xb, c.xb, 1e-4) << c.d;
    EXPECT_NEAR(e.yb, c.yb, 1e-4) << c.d;
    EXPECT_NEAR(e.xe, c.xe, 1e-4) << c.d;
    EXPECT_NEAR(e.ye, c.ye, 1e-4) << c.d;
  }
}

TEST(PlanBuildingGeometry, TheSelectionCrossJoinsTheBodysOppositeCorners) {
  planedit::PlanTables t;
  t.sta_len = 3;
  t.sta_wid = 1;
  t.bld[0] = entry(0, 0, 40, 0);
  t.l_bld = 0;
  Kvo1ParmClass& parm = kvo01man::libraryParm();
  double c[8];
  ASSERT_TRUE(planedit::plGetBldCorns(t, parm, 'b', 0, c));
  osg::ref_ptr<osg::Geode> g = planedit::plBuildingMarker(t, parm, 0, 1, 0, 0);
  ASSERT_TRUE(g.valid());
  ASSERT_EQ(g->getNumDrawables(), 2u);
  const int ends[2][2] = {{0, 2}, {1, 3}};  // c1-c3, c2-c4
  for (unsigned k = 0; k < 2; ++k) {
    auto* geom = g->getDrawable(k)->asGeometry();
    auto* v = dynamic_cast<osg::Vec3Array*>(geom->getVertexArray());
    auto* col = dynamic_cast<osg::Vec4Array*>(geom->getColorArray());
    ASSERT_TRUE(v && v->size() == 2 && col && col->size() == 1);
    EXPECT_EQ((*col)[0], osg::Vec4(1, 0, 0, 1));
    for (int p = 0; p < 2; ++p) {
      EXPECT_NEAR((*v)[p].x(), c[2 * ends[k][p]], 1e-4);
      EXPECT_NEAR((*v)[p].y(), c[2 * ends[k][p] + 1], 1e-4);
      EXPECT_EQ((*v)[p].z(), 1.0f);
    }
  }
  t.bld[0].bpov = 'x';
  EXPECT_FALSE(planedit::plBuildingMarker(t, parm, 0, 1, 0, 0).valid()) << "no body, no cross";
}

// --- the editor's steps on a plan group ------------------------------------

class PlanBuildingSteps : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    plan = new osg::Group;
  }
  planedit::BuildingEditor::Context context() {
    return planedit::BuildingEditor::Context{t, kvo01man::libraryParm(), plan.get(), nullptr, bandX, bandY};
  }
  // Entries with centres (100 k, 0), all present, with their markers; the
  // editor in building mode with picking on.
  void buildings(int n) {
    for (int k = 0; k < n; ++k) t.bld[k] = entry(100.0f * k - 20, 0, 100.0f * k + 20, 0);
    t.l_bld = n - 1;
    planedit::PLredrawAllBldHud(t, kvo01man::libraryParm(), plan.get());
    auto c = context();
    ed.keyF6(c);
    ed.bldPickEnabled = true;
  }
  int markers(int k) const { return countNamed(plan.get(), "<>" + std::to_string(k)); }

  osg::ref_ptr<osg::Group> plan;
  double bandX = 0, bandY = 0;
  planedit::BuildingEditor ed;
};

TEST_F(PlanBuildingSteps, ACopyLeftOnItsSourceIsDroppedOneMovedTenStays) {
  struct Case {
    bool withStreet;
    double dx, dy;
    bool kept;
  };
  const Case cases[] = {
      {false, 0, 0, false}, {false, 9.99, -9.99, false}, {false, 10, 0, true},
      {true, 0, -10, true}, {true, 3, 3, false},
  };
  for (const Case& cs : cases) {
    buildings(2);
    t.bld[1].bstn = 7;
    auto c = context();
    ed.select(c, 100, 0);
    ASSERT_EQ(ed.bldCur, 1);
    ed.copy(c, cs.withStreet);
    ASSERT_EQ(t.l_bld, 2);
    EXPECT_EQ(ed.bldCur, 2);
    EXPECT_EQ(t.bld[2].bstn, cs.withStreet ? 7 : 0);
    EXPECT_TRUE(ed.bldMovePending) << "the copy moves with the next click";
    EXPECT_EQ(bandX, 100);
    ed.finishMove(c, 100 + cs.dx, cs.dy);
    ed.keyF6(c);
    EXPECT_EQ(t.l_bld, cs.kept ? 2 : 1) << cs.dx << ", " << cs.dy;
    EXPECT_EQ(markers(2), cs.kept ? 1 : 0);
    EXPECT_FALSE(ed.bldSelected);
    EXPECT_EQ(ed.bldCur, -1);
    EXPECT_TRUE(ed.bldMode) << "deselecting keeps the mode";
    EXPECT_EQ(countNamed(plan.get(), "bld_ed_marker"), 0);
    // Leave the mode for the next case.
    ed.keyF6(c);
    EXPECT_FALSE(ed.bldMode);
    plan->removeChildren(0, plan->getNumChildren());
  }
}

TEST_F(PlanBuildingSteps, HiddenBuildingsAllComeBackWithBackSpace) {
  buildings(3);
  auto c = context();
  // Entry 1 deleted, then 2 (whose deletion can still be undone).
  ed.select(c, 100, 0);
  ed.deleteSelected(c);
  EXPECT_EQ(t.bld[1].bblk, planedit::kDeleted);
  EXPECT_EQ(markers(1), 0);
  ed.select(c, 200, 0);
  ASSERT_EQ(ed.bldCur, 2);
  ed.deleteSelected(c);
  ASSERT_TRUE(ed.bldUndeletable);
  EXPECT_TRUE(ed.hideAll(c));
  EXPECT_EQ(markers(0), 0);
  EXPECT_TRUE(ed.bldClearPending);
  ed.undo(c);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t.bld[k].bblk, 1) << k;
    EXPECT_EQ(markers(k), 1) << k;
  }
  EXPECT_FALSE(ed.bldClearPending);
  EXPECT_EQ(t.l_bld, 2);
  EXPECT_TRUE(ed.bldSelected) << "the last deletion was undone too";
}

TEST_F(PlanBuildingSteps, UndoGoesBackOneStepAtATime) {
  buildings(2);
  auto c = context();
  ed.select(c, 0, 0);
  const BuildingEntry before = t.bld[0];
  // A move, undone.
  ed.startMove(c);
  ed.finishMove(c, 50, 300);
  EXPECT_FLOAT_EQ(t.bld[0].yb, 300);
  EXPECT_FLOAT_EQ(t.bld[0].xe, 70);
  ed.undo(c);
  EXPECT_FLOAT_EQ(t.bld[0].xb, before.xb);
  EXPECT_FLOAT_EQ(t.bld[0].yb, before.yb);
  EXPECT_EQ(markers(0), 1);
  // A turn by two clicks: east, then north is a quarter turn.
  ed.startRotation(c);
  ed.rotationClick(c, 50, 0);
  EXPECT_EQ(countNamed(plan.get(), "bld_ed_pivot"), 1);
  // An undo between the clicks leaves the line as it is.
  ed.undo(c);
  EXPECT_FLOAT_EQ(t.bld[0].xb, before.xb);
  ed.undo(c);  // the rotation no longer waits
  ed.undo(c);  // the pivot line goes
  EXPECT_FALSE(ed.bldRotatePending);
  EXPECT_EQ(countNamed(plan.get(), "bld_ed_pivot"), 0);
  ed.startRotation(c);
  ed.rotationClick(c, 50, 0);
  ed.rotationClick(c, 0, 80);
  EXPECT_NEAR(t.bld[0].xb, 0, 1e-4);
  EXPECT_NEAR(t.bld[0].yb, 20, 1e-4);
  EXPECT_NEAR(t.bld[0].ye, -20, 1e-4);
  EXPECT_EQ(countNamed(plan.get(), "bld_ed_pivot"), 0);
  EXPECT_EQ(markers(0), 1);
  ed.undo(c);
  EXPECT_FLOAT_EQ(t.bld[0].xb, before.xb);
  EXPECT_FLOAT_EQ(t.bld[0].ye, before.ye);
  // A copy undone: the source is selected again.
  ed.copy(c, false);
  ed.undo(c);
  EXPECT_EQ(t.l_bld, 1);
  EXPECT_EQ(ed.bldCur, 0);
  EXPECT_TRUE(ed.bldSelected);
  EXPECT_EQ(markers(2), 0);
  EXPECT_EQ(countNamed(plan.get(), "bld_ed_marker"), 1);
}

TEST_F(PlanBuildingSteps, UndoAfterAPlacementLeavesTheEarlierSelectionsSteps) {
  buildings(2);
  auto c = context();
  // Entry 0 moved, entry 1 deleted: both could be undone until a library
  // building is placed.
  ed.select(c, 0, 0);
  ed.startMove(c);
  ed.finishMove(c, 0, 50);
  ed.keyF6(c);
  ed.select(c, 100, 0);
  ed.deleteSelected(c);
  ASSERT_TRUE(folder.write("kwb05.out", "57\n"));
  ed.bldPlacePending = true;
  ed.place(c, true, 500, 0);
  ASSERT_EQ(t.l_bld, 2);
  ed.undo(c);
  EXPECT_NEAR((t.bld[2].xb + t.bld[2].xe) / 2, 500, 1e-3) << "the new entry stays where it was placed";
  EXPECT_EQ(markers(2), 1);
  EXPECT_EQ(t.bld[1].bblk, planedit::kDeleted);
  EXPECT_FLOAT_EQ(t.bld[0].yb, 50);
}

TEST_F(PlanBuildingSteps, AFullTableTakesNoCopy) {
  buildings(1);
  auto c = context();
  ed.select(c, 0, 0);
  t.l_bld = planedit::kBuildingEntries - 1;
  takeBoxes();
  ed.copy(c, false);
  EXPECT_EQ(takeBoxes(), std::vector<int>{28});
  EXPECT_EQ(t.l_bld, planedit::kBuildingEntries - 1);
  EXPECT_FALSE(ed.bldCopyPending);
}

// --- the session in the editor ----------------------------------------------

class PlanBuildingSession : public EditorTest {
 protected:
  // The building library: a program of the working folder that answers
  // with a kind ("" writes no answer).
  void library(const std::string& answer) {
    std::string script = "#!/bin/sh\n";
    if (!answer.empty()) script += "echo " + answer + " > kwb05.out\n";
    ASSERT_TRUE(folder.write("bld_library.chm", script));
    ASSERT_EQ(chmod("bld_library.chm", 0755), 0);
  }
  // A new scene, building mode, and a building of the library's kind
  // placed at (x, y).
  void placeFirst(const std::string& kind, double x, double y) {
    open(0);
    library(kind);
    key(GA::KEY_F6);
    key(GA::KEY_F7);
    click(x, y);
  }
  const planedit::BuildingEditor& ed() const { return editor->getBuildingEditor(); }
  double centreX(int k) const { return (t.bld[k].xb + t.bld[k].xe) / 2.0; }
  double centreY(int k) const { return (t.bld[k].yb + t.bld[k].ye) / 2.0; }
  int markers(int k) const { return countNamed(editor->getPlanGroup(), "<>" + std::to_string(k)); }
};

TEST_F(PlanBuildingSession, AScriptedSessionGivesTheTableAndTheTrainingArea) {
  open(0);
  Kvo1ParmClass& parm = kvo01man::libraryParm();
  const double h57 = parm.bldKind[57].bld_len / 2.0f + static_cast<float>(t.sta_len);
  key(GA::KEY_F6);
  ASSERT_TRUE(editor->isBuildingMode());
  EXPECT_NE(hudText("bld_ed_mode"), "");
  const std::string idle = hudText("bld_ed_find");
  EXPECT_NE(idle, "");
  // Picking is off until something was placed: a click selects nothing.
  click(0, 0);
  EXPECT_FALSE(ed().bldSelected);

  // Kind 57 from the library at (100, 100).
  library("57");
  key(GA::KEY_F7);
  ASSERT_TRUE(ed().bldPlacePending);
  EXPECT_TRUE(click(100, 100));
  ASSERT_EQ(t.l_bld, 0);
  EXPECT_EQ(t.bld[0].bldt, 57);
  EXPECT_EQ(t.bld[0].bblk, 1);
  EXPECT_EQ(t.bld[0].bpov, 'l');
  EXPECT_NEAR(t.bld[0].xe - t.bld[0].xb, 2 * h57, 1e-3);
  EXPECT_NEAR(centreX(0), 100, 0.01);
  EXPECT_NEAR(centreY(0), 100, 0.01);
  EXPECT_TRUE(ed().bldSelected);
  EXPECT_EQ(markers(0), 1);
  EXPECT_EQ(countNamed(editor->getPlanGroup(), "bld_ed_marker"), 1);

  // F3 and a click move it; the band starts at its centre.
  key(GA::KEY_F3);
  EXPECT_TRUE(editor->getHUD()->isRubberBand());
  EXPECT_NEAR(editor->getCurX(), 100, 0.01);
  click(300, 100);
  EXPECT_NEAR(centreX(0), 300, 0.01);
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
  // Tab: a quarter turn; the line stands upright at the same centre.
  key(GA::KEY_Tab);
  EXPECT_NEAR(t.bld[0].xb, 300, 0.01);
  EXPECT_NEAR(t.bld[0].yb - t.bld[0].ye, 2 * h57, 0.01);
  // '`' copies it; the click puts the copy at (300, -100).
  key('`');
  ASSERT_EQ(t.l_bld, 1);
  click(300, -100);
  EXPECT_NEAR(centreY(1), -100, 0.01);
  // F6 deselects (the copy stays, it moved), a click selects the first.
  key(GA::KEY_F6);
  EXPECT_TRUE(editor->isBuildingMode());
  EXPECT_EQ(t.l_bld, 1);
  EXPECT_EQ(hudText("bld_ed_find"), idle);
  click(300, 40);
  EXPECT_EQ(ed().bldCur, 0);
  // A right click deletes it; BackSpace brings it back.
  click(300, 40, 4);
  EXPECT_EQ(t.bld[0].bblk, planedit::kDeleted);
  EXPECT_EQ(markers(0), 0);
  key(GA::KEY_BackSpace);
  EXPECT_EQ(t.bld[0].bblk, 1);
  EXPECT_EQ(markers(0), 1);
  key(GA::KEY_F6);

  // The training area, kind 255, at (-500, -200).
  library("255");
  key(GA::KEY_F7);
  click(-500, -200);
  ASSERT_EQ(t.l_bld, 2);
  EXPECT_EQ(t.bld[2].bldt, 255);
  double fx = 0, fy = 0;
  int present = 0;
  ASSERT_EQ(std::sscanf(readText("_figdrxy.txt").c_str(), "%d %lf %lf", &present, &fx, &fy), 3);
  EXPECT_EQ(present, 1);
  EXPECT_NEAR(fx, centreX(2), 1e-3);
  EXPECT_NEAR(fy, centreY(2), 1e-3);
  // It is not turned or copied.
  takeBoxes();
  key(GA::KEY_F4);
  key(GA::KEY_Tab);
  key('=');
  EXPECT_EQ(takeBoxes(), (std::vector<int>{81, 81, 82}));
  EXPECT_EQ(t.l_bld, 2);
  // Moving it moves the file's position with it.
  key(GA::KEY_F3);
  click(-400, -250);
  ASSERT_EQ(std::sscanf(readText("_figdrxy.txt").c_str(), "%d %lf %lf", &present, &fx, &fy), 3);
  EXPECT_NEAR(fx, centreX(2), 1e-3);
  EXPECT_NEAR(fy, -250, 0.01);
  // Deleted, it leaves no training area.
  click(0, 0, 4);
  EXPECT_EQ(readText("_figdrxy.txt"), "0\n");

  // The table as the session left it.
  EXPECT_EQ(t.l_bld, 2);
  const std::uint8_t states[] = {1, 1, planedit::kDeleted};
  for (int k = 0; k <= 2; ++k) EXPECT_EQ(t.bld[k].bblk, states[k]) << k;
  EXPECT_EQ(t.bld[1].bldt, 57);
  // Leaving the mode clears its texts; the table stays.
  key(GA::KEY_F6);
  EXPECT_FALSE(editor->isBuildingMode());
  EXPECT_EQ(hudText("bld_ed_mode"), "");
  EXPECT_EQ(t.l_bld, 2);
}

// The texts an author meets on the way, the longest prompt (a building
// selected) among them, each on the editor's own display: inside the
// window, every key it names on screen, and still legible (12 display
// units is 12 pixels in a 1024-pixel-wide window).
TEST_F(PlanBuildingSession, PromptsStayInsideTheWindowAndLegible) {
  placeFirst("57", 100, 100);
  ASSERT_TRUE(ed().bldSelected);
  addSegment(-300, 0, 300, 0);  // start positions need a street
  VornHUD* hud = editor->getHUD();
  std::vector<std::string> seen;
  const auto check = [&](const char* step) {
    for (const char* name : {"bld_ed_mode", "bld_ed_find", "vorn_sp_mode", "vorn_sp_help", "editmode", "FKeys"}) {
      const osgText::Text* t = hud->getText(name);
      if (!t || !t->getBoundingBox().valid()) continue;
      const std::string text = t->getText().createUTF8EncodedString();
      SCOPED_TRACE(std::string(step) + ", " + name + ": " + text);
      seen.push_back(text);
      EXPECT_GE(t->getBoundingBox().xMin(), 0.f);
      EXPECT_LE(t->getBoundingBox().xMax(), 1024.f);
      EXPECT_GE(t->getCharacterHeight(), 12.f);
    }
  };
  check("a building selected");
  EXPECT_NE(hudText("bld_ed_find").find("F6"), std::string::npos) << "the selected prompt ends with F6";
  key(GA::KEY_F3);
  check("a move waiting");
  click(300, 100);
  key(GA::KEY_F6);
  check("nothing selected");
  key(GA::KEY_F6);
  key(GA::KEY_F7);
  check("start positions");
  key(GA::KEY_F7);
  key(GA::KEY_F5);
  check("street drawing");
  key(GA::KEY_F12);
  check("F12");
  EXPECT_GE(seen.size(), 6u);
}

TEST_F(PlanBuildingSession, DeleteThenAClickEmptiesTheTable) {
  placeFirst("255", 0, 0);
  ASSERT_EQ(t.l_bld, 0);
  ASSERT_EQ(readText("_figdrxy.txt").substr(0, 2), "1\n");
  key(GA::KEY_F6);  // deselect
  key(GA::KEY_Delete);
  EXPECT_EQ(markers(0), 0) << "hidden";
  EXPECT_EQ(t.l_bld, 0) << "the table waits";
  click(500, 500);
  EXPECT_EQ(t.l_bld, -1);
  EXPECT_EQ(readText("_figdrxy.txt"), "0\n");
  EXPECT_FALSE(ed().bldPickEnabled);
}

// The training area placed in the editor stands where the scene model
// reads it (whole units), and goes with its deletion.
TEST_F(PlanBuildingSession, TheSceneModelFindsTheTrainingAreaWhereItWasPlaced) {
  placeFirst("255", 300, 200);
  ASSERT_EQ(t.l_bld, 0);
  Kvo1MakeClass model;
  ASSERT_TRUE(model.KVOxyFD());
  EXPECT_EQ(model.xFD, std::trunc(centreX(0)));
  EXPECT_EQ(model.yFD, std::trunc(centreY(0)));
  click(300, 200, osgGA::GUIEventAdapter::RIGHT_MOUSE_BUTTON);  // deleted
  Kvo1MakeClass after;
  EXPECT_FALSE(after.KVOxyFD());
}

// F2 sets the building classes up again from the parameters; in a new
// scene the buildings placed since the start stay, markers and all.
TEST_F(PlanBuildingSession, NewParametersKeepTheBuildingsOfANewScene) {
  placeFirst("57", 0, 0);
  ASSERT_EQ(t.l_bld, 0);
  Kvo1ParmClass written;
  ASSERT_EQ(written.KVOwriteParm(3), 0);
  key(GA::KEY_F2);
  EXPECT_EQ(t.l_bld, 0);
  EXPECT_EQ(t.bld[0].bldt, 57);
  EXPECT_EQ(t.bld[0].bblk, 1);
  EXPECT_EQ(markers(0), 1);
}

TEST_F(PlanBuildingSession, TheLibraryMissingOrAnsweringBadlyPlacesNothing) {
  open(0);
  key(GA::KEY_F6);
  struct Case {
    const char* what;
    bool present;
    std::string answer;
    std::vector<int> boxes;
    bool waits;
  };
  const Case cases[] = {
      {"no library", false, "", {1}, false},
      {"no answer", true, "", {}, false},
      {"a kind beyond the table", true, "256", {}, true},
      {"no number", true, "abc", {}, true},
  };
  for (const Case& c : cases) {
    std::remove("bld_library.chm");
    std::remove("kwb05.out");
    if (c.present) {
      library(c.answer);
    }
    takeBoxes();
    EXPECT_TRUE(key(GA::KEY_F7)) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
    EXPECT_EQ(ed().bldPlacePending, c.waits) << c.what;
    EXPECT_TRUE(editor->isBuildingMode());
    // The click refuses the kind with its message and ends the placement.
    click(0, 0);
    if (c.waits) {
      EXPECT_EQ(takeBoxes(), std::vector<int>{7}) << c.what;
    }
    EXPECT_FALSE(ed().bldPlacePending) << c.what;
    EXPECT_EQ(t.l_bld, -1) << c.what;
  }
}

}  // namespace
