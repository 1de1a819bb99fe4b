// Clicks of the sign editor that take single points: a tree row, the points
// of a drawn line, a billboard along a line, the posts and wire of a
// suspended sign, the street-name label picks and the reference marks.
#include <manipulators/SignPointClicks.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>

#include <kvo/files.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanSceneFiles.h>
#include <manipulators/SignNames.h>
#include <vorncar/TukFindNode.h>

#include "planedit_fixture.h"
#include "sign_context_fixture.h"
#include <scene/SignCodec.h>

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

void pcWriteModel(const std::string& path) {
  osg::ref_ptr<osg::Geode> model = getMouseGeode(0, 0, 1, 1);
  ASSERT_TRUE(osgDB::writeNodeFile(*model, path)) << path;
}

// The result holds ref_ptrs, so a node found here stays alive even after a later click takes it
// out of the scene.
std::vector<osg::ref_ptr<osg::Node>> pcNamed(osg::Node* root, const std::string& name) {
  TukFindNode finder(name);
  root->accept(finder);
  return finder.found;
}

// The message's own text after the catalogue's text of its number.
bool pcEndsWith(const std::string& text, const std::string& end) {
  // The size test has to come first: with an end longer than the text the unsigned subtraction
  // would wrap round and compare() would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// getChildIndex() gives the number of children when the node is not among them, so an index below
// that number means a direct child. Deeper descendants do not count.
bool pcHasChild(osg::Group* g, osg::Node* n) { return g->getChildIndex(n) < g->getNumChildren(); }

// Fixture for the clicks. The editor's rubber band is reached through pointers in m, which SetUp
// aims at ax, ay and band, so a test can set the band before a click and read afterwards where it
// was anchored and whether it is still on.
class PointClicks : public signtest::SignContextTest {
 protected:
  // The models go to _kvo_data under the current folder, before any test clicks. models becomes
  // child 0 of root, and several tests rely on that: they clear the scene with removeChildren(1,
  // ...) to drop what a click added and keep models.
  void SetUp() override {
    PlanTest::SetUp();
    std::filesystem::create_directories("_kvo_data");
    for (const char* stem : {"edtmetka", "zn1metka", "mark20bbi", "mark30bbi", "mark40bbi"})
      pcWriteModel(std::string("_kvo_data/") + stem + ".ive");
    root->addChild(models.get());
    m.anchorX = &ax;
    m.anchorY = &ay;
    m.rubberBand = &band;
  }

  // Both fields get the same value, so a click never starts with the current and the last mode
  // differing.
  void setMode(int mode) {
    s.znMode = mode;
    s.znLastMode = mode;
  }
  // Fills the parallel lamp arrays, which must stay equally long. Here l_fnr is the number of
  // lamps, 0 for none, unlike the l_ fields of the plan tables, which hold the last index and are
  // -1 when empty.
  void setLamps(const std::vector<std::pair<float, float>>& posts) {
    w.lamps.xfnr.clear();
    w.lamps.yfnr.clear();
    for (const auto& p : posts) {
      w.lamps.xfnr.push_back(p.first);
      w.lamps.yfnr.push_back(p.second);
    }
    w.lamps.nfnr.assign(posts.size(), 0);
    w.lamps.l_fnr = static_cast<int>(posts.size());
  }
  // Reads only the translation of the current marker. There must be a marker, so tests assert
  // w.curMarker first.
  osg::Vec3d markerAt() const { return w.curMarker->getMatrix().getTrans(); }

  double ax = 0, ay = 0;
  bool band = false;
};

// ---- tree row ---------------------------------------------------------------

TEST_F(PointClicks, TreeRowIsStoredWithTheChosenKindUntilTheTableIsFull) {
  struct Case {
    int last;
    bool stored;
  };
  // The table has 200 rows and l_ft is the last used index: -1 fills row 0 of an empty table, 198
  // fills the last row, 199, and 199 leaves no room.
  for (const Case& k : {Case{-1, true}, Case{198, true}, Case{199, false}}) {
    SCOPED_TRACE(k.last);
    t.l_ft = k.last;
    // Each setting gets its own value (1, 4, 7, ...), so a setting copied to the wrong place or
    // skipped shows up in the row.
    for (int i = 0; i < PlanTables::kFtSettings; ++i) t.ftCur[i] = static_cast<std::int16_t>(3 * i + 1);
    // With last 199 the next row would be 200, past the end, so the index is held at 199, the row
    // a refused click must leave alone.
    const PlanTables::FreeTreeLine before = t.ftTable[k.last + 1 < 200 ? k.last + 1 : 199];
    models->removeChildren(0, models->getNumChildren());
    models->addChild(znMakeLineGeode(2, 1.5, 0, 0, 1, 1).get());  // the line drawn in mode 108
    w.line.x1 = 10, w.line.y1 = 20, w.line.x2 = 30, w.line.y2 = 40;
    setMode(109);
    // Empties the list of shown messages, so the check after the click sees only what the click
    // itself raised.
    takeBoxes();
    znClickTreeRow(c);
    if (k.stored) {
      EXPECT_EQ(s.znMode, 107);
      EXPECT_EQ(t.l_ft, k.last + 1);
      const PlanTables::FreeTreeLine& row = t.ftTable[t.l_ft];
      for (int i = 0; i < PlanTables::kFtSettings; ++i) EXPECT_EQ(row.r[i], 3 * i + 1) << i;
      EXPECT_EQ(row.x1, 10);
      EXPECT_EQ(row.y1, 20);
      EXPECT_EQ(row.x2, 30);
      EXPECT_EQ(row.y2, 40);
      // The preview line of kind 2 is replaced by a lasting one of kind 3. In the refused case no
      // line of kind 3 may appear.
      EXPECT_TRUE(pcNamed(models.get(), "2^").empty());
      EXPECT_EQ(pcNamed(models.get(), "3^").size(), 1u);
      EXPECT_TRUE(takeBoxes().empty());
    } else {
      // A refusal ends the drawing: the mode falls back to 0, not to 107, which would let the next
      // row be started.
      EXPECT_EQ(s.znMode, 0);
      EXPECT_EQ(t.l_ft, 199);
      EXPECT_EQ(t.ftTable[199].x1, before.x1);
      EXPECT_EQ(takeBoxes(), std::vector<int>{55});
      EXPECT_TRUE(pcEndsWith(lastBoxText(), "l_ft > LIM200")) << lastBoxText();
      EXPECT_TRUE(pcNamed(models.get(), "3^").empty());
    }
  }
}

// ---- drawn-line points ------------------------------------------------------

TEST_F(PointClicks, DrawnPointsJoinUnderTheLineGroupAndAreStoredPieceByPiece) {
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  group->setName("tmp_drwln");
  root->addChild(group.get());
  w.drawnGroup = group;
  // drwCount is the index of the last point, so -1 means no point yet. Three clicks take it to 0,
  // 1 and 2, and the first of them makes no piece because there is nothing to join it to.
  w.drawn.drwCount = -1;
  w.drawn.drwKind = 4;
  const double pts[3][2] = {{0, 0}, {10, 0}, {10, 5}};
  setMode(85);
  for (const auto& p : pts) {
    // Both flags are raised before each click so that the click's own effect can be seen: it must
    // clear firstPoint but leave the band on, anchored at the point just clicked.
    w.line.firstPoint = true;
    band = true;
    znClickDrawnPoint(c, p[0], p[1]);
    EXPECT_EQ(s.znMode, 86);
    EXPECT_FALSE(w.line.firstPoint);
    EXPECT_TRUE(band) << "the band goes on from the new point";
    EXPECT_EQ(ax, p[0]);
    EXPECT_EQ(ay, p[1]);
  }
  EXPECT_EQ(w.drawn.drwCount, 2);
  EXPECT_EQ(group->getNumChildren(), 2u);
  EXPECT_EQ(pcNamed(group.get(), "9^").size(), 2u);

  // What the editor appends is exactly the polyline clicked.
  ASSERT_TRUE(znAppendDrawnLine(w.drawn, nullptr));
  // Reads the appended file back through the scene's decoder. Three points give two records, and
  // record i runs from point i to point i + 1, so each inner point is stored twice, as one piece's
  // end and the next one's start.
  const std::vector<DrawnLineRecord> recs = decodeDrawnLines(false, folder.read("Scene000.ld1"));
  ASSERT_EQ(recs.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(recs[i].kind, 4);
    EXPECT_EQ(recs[i].x1, pts[i][0]);
    EXPECT_EQ(recs[i].y1, pts[i][1]);
    EXPECT_EQ(recs[i].x2, pts[i + 1][0]);
    EXPECT_EQ(recs[i].y2, pts[i + 1][1]);
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(PointClicks, DrawnPointBeyondTheLastIndexIsRefusedAndTheLineStaysStorable) {
  // Without the group the key makes, the first piece makes one.
  w.drawn.drwCount = 0;
  // Starting from index 0 the click counts as the second point, so it makes a piece at once and
  // needs a group to hang it under.
  setMode(86);
  znClickDrawnPoint(c, 5, 5);
  ASSERT_EQ(pcNamed(root.get(), "tmp_drwln").size(), 1u);

  w.drawn.drwCount = 198;
  znClickDrawnPoint(c, 7, 7);
  EXPECT_EQ(w.drawn.drwCount, 199);
  // Coordinates sit one place above the point's index: the point with index 199 is found in
  // drwX[200].
  EXPECT_EQ(w.drawn.drwX[200], 7);
  EXPECT_EQ(s.znMode, 86);
  EXPECT_TRUE(takeBoxes().empty());

  band = true;
  znClickDrawnPoint(c, 9, 9);
  // The refused point switches to mode 87 and drops the band, but the points already taken are
  // kept and can still be stored. Indices 0 to 199 are 200 points, hence the 199 pieces read back
  // below.
  EXPECT_EQ(s.znMode, 87);
  EXPECT_FALSE(band);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(pcEndsWith(lastBoxText(), "l_drwln>LIM200")) << lastBoxText();
  EXPECT_EQ(w.drawn.drwCount, 199);
  EXPECT_TRUE(znAppendDrawnLine(w.drawn, nullptr));
  EXPECT_EQ(decodeDrawnLines(false, folder.read("Scene000.ld1")).size(), 199u);
}

// ---- billboard ----------------------------------------------------------------

TEST_F(PointClicks, BillboardAtTheLineByClickedKindOrByThePlanEditor) {
  // The files hold a single character and are no readable models, so a billboard has to be placed
  // from the folder names and the mark models alone.
  for (const char* g : {"20", "30", "40"})
    ASSERT_TRUE(folder.write(std::string("_kvo_data/bbi/d/t/") + g + "/001.ive", "x"));
  struct Case {
    const char* what;
    bool clicked;
    int last;
    double length;
    bool done;
    std::vector<int> boxes;
  };
  // l_bbi is the last used index, so 1499 stands for a full table of 1500. A line of 200 m is
  // accepted for a clicked kind, while the plan editor's way refuses one of 100 m with a message
  // numbered -1.
  const std::vector<Case> cases = {
      {"clicked kind", true, -1, 30, true, {}},
      {"clicked kind, long line", true, 5, 200, true, {}},
      {"clicked kind, full table", true, 1499, 30, false, {55}},
      {"plan editor", false, -1, 30, true, {}},
      {"plan editor refuses a long link", false, 3, 100, false, {-1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    root->removeChildren(0, root->getNumChildren());
    osg::ref_ptr<osg::Group> click = new osg::Group;
    click->setName("bbiclick");
    root->addChild(click.get());
    t.l_bbi = k.last;
    // A value no case expects to change: the click must leave the plan editor's own abbid as it
    // was, whichever way the billboard is placed and also on a refusal.
    t.abbid = 7;
    w.bbiClicked = k.clicked;
    w.line.x1 = 100, w.line.y1 = 50, w.line.x2 = 100 + k.length, w.line.y2 = 50;
    setMode(103);
    takeBoxes();
    EXPECT_EQ(znClickBillboard(c), k.done);
    EXPECT_EQ(takeBoxes(), k.boxes);
    EXPECT_EQ(t.abbid, 7);
    // After a refusal the mode, the table, the clicked flag and the bbiclick node all stay, so the
    // same choice is still pending.
    if (!k.done) {
      EXPECT_EQ(s.znMode, 103);
      EXPECT_EQ(t.l_bbi, k.last);
      EXPECT_EQ(w.bbiClicked, k.clicked);
      EXPECT_EQ(pcNamed(root.get(), "bbiclick").size(), 1u);
      if (k.clicked) {
        EXPECT_TRUE(pcEndsWith(lastBoxText(), "znman02: l_bbi > LNOB, impossible to add")) << lastBoxText();
      }
      continue;
    }
    EXPECT_EQ(s.znMode, 101);
    EXPECT_FALSE(w.bbiClicked);
    EXPECT_TRUE(pcNamed(root.get(), "bbiclick").empty());
    EXPECT_EQ(pcNamed(root.get(), "bbimark").size(), 1u);
    ASSERT_EQ(t.l_bbi, k.last + 1);
    const PlanTables::BbiEntry& e = t.abbi[t.l_bbi];
    if (k.clicked) {
      EXPECT_EQ(e.c, 'g');
      EXPECT_EQ(e.d, 2);
      EXPECT_EQ(e.g, 20);
      EXPECT_EQ(e.t, 1);
      EXPECT_EQ(e.x, 100);
      EXPECT_EQ(e.y, 50);
      // For a clicked kind, x and y hold the start of the line and a and s its end, so with a
      // length of 30 the entry reads 100, 50, 130, 50.
      EXPECT_EQ(e.a, 100 + k.length);
      EXPECT_EQ(e.s, 50);
    } else {
      EXPECT_EQ(e.c, 't');
      EXPECT_EQ(e.d, 0);
      EXPECT_EQ(e.g, 30);
      EXPECT_EQ(e.t, 1);
    }
  }
}

// ---- suspended signs ----------------------------------------------------------

TEST_F(PointClicks, PostsAreTheNearestLampsFirstOfEquals) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> lamps;
    double x, y;
    int post;  // -1: none
  };
  // For the click at (28, 0) the lamps are about 57, 2.8 and 72 m away, so lamp 1 wins. On equal
  // distances the lower index wins: three lamps at 10 m give lamp 0, and distances 50, 5 and 5
  // give lamp 1.
  const std::vector<Case> cases = {
      {"nearest", {{0, 50}, {30, 2}, {100, 0}}, 28, 0, 1},
      {"equal distances", {{-10, 0}, {10, 0}, {0, 10}}, 0, 0, 0},
      {"equal, later nearer one", {{50, 0}, {-5, 0}, {5, 0}}, 0, 0, 1},
      {"no lamps", {}, 0, 0, -1},
  };
  for (int mode : {36, 37, 40}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + " in mode " + std::to_string(mode));
      setLamps(k.lamps);
      root->removeChildren(1, root->getNumChildren());
      models->removeChildren(0, models->getNumChildren());
      // A new SignWork removes the marker and wire of the previous case but the lamps too, so they
      // have to be set again before the click.
      w = SignWork();
      setLamps(k.lamps);
      setMode(mode);
      if (mode == 36) znClickFirstPost(c, k.x, k.y);
      if (mode == 37) znClickPostSelect(c, k.x, k.y);
      if (mode == 40) znClickSecondPost(c, k.x, k.y);
      // Without lamps the click must leave no trace: same mode, no marker, and models still the
      // only child of root.
      if (k.post < 0) {
        EXPECT_EQ(s.znMode, mode);
        EXPECT_FALSE(w.curMarker);
        EXPECT_EQ(models->getNumChildren(), 0u);
        EXPECT_EQ(root->getNumChildren(), 1u);
        continue;
      }
      const float px = k.lamps[k.post].first, py = k.lamps[k.post].second;
      // The second post is clicked here without a first one, so only the stored lamp position is
      // compared. The wire itself is checked in the next test.
      if (mode == 40) {
        EXPECT_EQ(w.wire.post2X, px);
        EXPECT_EQ(w.wire.post2Y, py);
        continue;
      }
      EXPECT_EQ(s.znMode, mode == 36 ? 40 : 38);
      ASSERT_TRUE(w.curMarker);
      EXPECT_EQ(markerAt(), osg::Vec3d(px, py, 2));
      // The marker hangs under both models and root, so whoever removes it has to detach it from
      // both parents.
      EXPECT_TRUE(pcHasChild(models.get(), w.curMarker.get()));
      EXPECT_TRUE(pcHasChild(root.get(), w.curMarker.get()));
      if (mode == 36) {
        EXPECT_EQ(w.wire.post1X, px);
        EXPECT_EQ(w.wire.post1Y, py);
      } else {
        EXPECT_EQ(w.wire.selectedPost, k.post);
      }
    }
  }
}

TEST_F(PointClicks, SecondPostHangsTheWireOverTheStreetItCrosses) {
  addSegment(0, 0, 200, 0);
  // Two signs, the second marked as deleted. The new wire must be numbered 5, one above the live
  // sign's 4; counting the deleted 9 would give 10.
  t.l_znak1 = 1;
  t.znak1[0].nom = 4;
  t.znak1[1].nom = 9;
  t.znak1[1].b = kDeleted;
  struct Case {
    const char* what;
    float x2, y2;  // the second lamp; the first stands at (100, -10)
    int lastBefore;
    int mode;
    std::vector<int> boxes;
  };
  // The street runs along y = 0 from x = 0 to 200. From (100, -10) to (110, 10) the wire crosses
  // it at (105, 0); to (150, -10) it stays on one side, which sends the user back to mode 20.
  // Index 1499 is the last of the table.
  const std::vector<Case> cases = {
      {"across the street", 110, 10, -1, 41, {}},
      {"along one side", 150, -10, -1, 20, {18}},
      {"full table", 110, 10, 1499, 0, {55}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    root->removeChildren(1, root->getNumChildren());
    models->removeChildren(0, models->getNumChildren());
    w = SignWork();
    setLamps({{100, -10}, {k.x2, k.y2}});
    t.l_zpodv = k.lastBefore;
    setMode(36);
    znClickFirstPost(c, 100, -9);
    ASSERT_EQ(s.znMode, 40);
    // Keeps the first marker alive and reachable after the second click has let go of it, so that
    // its parents can be counted. Zero means it has left both root and models.
    osg::ref_ptr<osg::MatrixTransform> first = w.curMarker;
    takeBoxes();
    znClickSecondPost(c, k.x2 + 1, k.y2);
    EXPECT_EQ(s.znMode, k.mode);
    EXPECT_EQ(takeBoxes(), k.boxes);
    EXPECT_EQ(first->getNumParents(), 0u) << "the first post's marker goes";
    if (k.mode == 20) {
      EXPECT_FALSE(w.curMarker);
      EXPECT_TRUE(pcNamed(root.get(), "tmp_zpdv").empty());
      EXPECT_EQ(t.l_zpodv, -1);
      continue;
    }
    // The wire is drawn even when the table is full. Only the row, the object name and mode 41 are
    // withheld then.
    EXPECT_EQ(pcNamed(root.get(), "tmp_zpdv").size(), 1u);
    if (k.mode == 0) {
      EXPECT_TRUE(pcEndsWith(lastBoxText(), "l_zpodv > LZNAK1")) << lastBoxText();
      EXPECT_EQ(t.l_zpodv, 1499);
      EXPECT_EQ(w.curObjectName, "Nothing");
      continue;
    }
    ASSERT_EQ(t.l_zpodv, 0);
    const BeamEntry& e = t.zpodv[0];
    EXPECT_EQ(e.n, 5) << "numbered after the live signs";
    EXPECT_EQ(e.x1, 100);
    EXPECT_EQ(e.y1, -10);
    EXPECT_EQ(e.x2, 110);
    EXPECT_EQ(e.y2, 10);
    EXPECT_EQ(w.curObjectName, "v~ZNP00005");
    ASSERT_TRUE(w.curObject);
    EXPECT_EQ(w.curObject->getName(), "v~ZNP00005");
    EXPECT_TRUE(pcHasChild(models.get(), w.curObject.get()));
    // The angle points from the second post back to the first. For a wire going by (10, 20)
    // atan2(10, -20) is about 2.678, and a quarter turn more gives 4.249, which is the wire's own
    // direction of 1.107 plus half a turn.
    EXPECT_NEAR(w.wire.wireAngle, std::atan2(10.0, -20.0) + 1.5707963265, 1e-9);
    EXPECT_EQ(w.wire.lineState, 0);
  }
}

// Takes a wire from two clicks through the written sign file and the scene's parser. The only sign
// is numbered 2, so the wire gets 3, and the file must give back that number and both lamp
// positions.
TEST_F(PointClicks, SuspendedSignRowReadsBackFromTheSignFile) {
  addSegment(0, 0, 200, 0);
  SignEntry& sign = t.znak1[0];
  sign.x = 50, sign.y = 8, sign.s = 1, sign.k = 1, sign.g1 = 1, sign.n1 = 1, sign.b = 1, sign.nom = 2;
  t.l_znak1 = 0;
  setLamps({{100, -10}, {110, 10}});
  setMode(36);
  znClickFirstPost(c, 100, -10);
  znClickSecondPost(c, 110, 10);
  ASSERT_EQ(s.znMode, 41);
  ASSERT_TRUE(plFillZref(t));
  const kvo1make::Parsed<kvo1make::SignFile> parsed = kvo1make::parseSignFile(makeSignFile(t), t.l_st);
  ASSERT_TRUE(parsed.ok());
  const kvo1make::SignFile& file = parsed.file;
  ASSERT_EQ(file.beams.size(), 1u);
  const kvo1make::SignBeamRecord& b = file.beams[0];
  EXPECT_EQ(b.number, 3);
  EXPECT_EQ(b.number, t.zpodv[0].n);
  EXPECT_EQ(b.x1, 100);
  EXPECT_EQ(b.y1, -10);
  EXPECT_EQ(b.x2, 110);
  EXPECT_EQ(b.y2, 10);
}

TEST_F(PointClicks, WireLineGivesTheSignPointOrStartsAgain) {
  w.wire.post1X = 100, w.wire.post1Y = -10, w.wire.post2X = 100, w.wire.post2Y = 10;
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    bool meets;
  };
  // The wire stands on x = 100 between y = -10 and 10. Both lines are taken as endless: the one
  // from (90, 50) to (95, 50) ends before the wire and lies beyond its posts, yet gives the sign
  // point (100, 50). Only a parallel line has no answer.
  const std::vector<Case> cases = {
      {"across the wire", 90, 3, 120, 3, true},
      {"short of the wire still meets its line", 90, 50, 95, 50, true},
      {"parallel", 95, 0, 95, 20, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    w.wire.lineState = 0;
    w.curMarker = nullptr;
    setMode(41);
    band = false;
    znClickWireLine(c, k.x1, k.y1);
    // lineState counts the points taken: 0 before the first, 1 while the band waits for the
    // second, 2 once a sign point is found.
    EXPECT_EQ(w.wire.lineState, 1);
    EXPECT_TRUE(band);
    EXPECT_EQ(ax, k.x1);
    EXPECT_EQ(ay, k.y1);
    takeBoxes();
    znClickWireLine(c, k.x2, k.y2);
    EXPECT_FALSE(band);
    if (k.meets) {
      EXPECT_EQ(s.znMode, 42);
      EXPECT_EQ(w.wire.lineState, 2);
      EXPECT_NEAR(w.wire.signX, 100, 1e-9);
      EXPECT_NEAR(w.wire.signY, k.y1, 1e-9);
      ASSERT_TRUE(w.curMarker);
      EXPECT_EQ(markerAt(), osg::Vec3d(100, k.y1, 3));
      EXPECT_TRUE(takeBoxes().empty());
      // Done: further clicks change nothing.
      znClickWireLine(c, 0, 0);
      EXPECT_EQ(w.wire.lineState, 2);
      EXPECT_EQ(s.znMode, 42);
    } else {
      // A parallel line is thrown away: the state and coordinates go back to zero and mode 41
      // stays, so the next click is a first point again.
      EXPECT_EQ(s.znMode, 41);
      EXPECT_EQ(w.wire.lineState, 0);
      EXPECT_EQ(w.wire.lx1, 0);
      EXPECT_EQ(w.wire.ly2, 0);
      EXPECT_FALSE(w.curMarker);
      EXPECT_EQ(takeBoxes(), std::vector<int>{-1});
      EXPECT_EQ(lastBoxText(), "ZNMAN02: BAD KVOperesLines(). Try again...");
    }
  }
}

TEST_F(PointClicks, PostMoveKeepsTheLampUntilTheKeyAppliesIt) {
  setLamps({{0, 0}, {20, 0}});
  double x = 0, y = 0;
  // With no post picked there is no target, and the caller must heed the false result.
  EXPECT_FALSE(znPostMoveTarget(w, x, y));
  setMode(37);
  // The click at (18, 1) picks lamp 1 at (20, 0). The next click only moves the marker and gives
  // the target (25, 7); the lamp's own coordinates are checked to be still (20, 0) at the end.
  znClickPostSelect(c, 18, 1);
  ASSERT_EQ(s.znMode, 38);
  znClickPostMove(c, 25, 7);
  EXPECT_EQ(s.znMode, 39);
  EXPECT_EQ(markerAt(), osg::Vec3d(25, 7, 2));
  ASSERT_TRUE(znPostMoveTarget(w, x, y));
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(w.lamps.xfnr[1], 20);
  EXPECT_EQ(w.lamps.yfnr[1], 0);
}

// ---- street-name labels -----------------------------------------------------

class LabelClicks : public PointClicks {
 protected:
  // Two parallel streets 100 m apart, so their midpoints differ only in y. Street 2 has a label of
  // size 12 in its first slot, mn, placed at its midpoint.
  void SetUp() override {
    PointClicks::SetUp();
    addSegment(0, 0, 200, 0);      // midpoint (100, 0)
    addSegment(0, 100, 200, 100);  // midpoint (100, 100)
    t.mn[2] = LabelPlace{12, 0, 100, 100};
  }
  // A label whose bounding-sphere centre is exactly (x, y).
  osg::ref_ptr<osg::MatrixTransform> label(double x, double y) {
    // The geometry is a level line of 2 m centred on the point, because the clicks are measured
    // against the centre of a label's bounding sphere and not against its matrix.
    osg::ref_ptr<osg::MatrixTransform> l = new osg::MatrixTransform;
    l->setName("_st_name");
    l->addChild(getMouseGeode(x - 1, y, x + 1, y).get());
    root->addChild(l.get());
    return l;
  }
  // Stores one name and gives it to the segment. stn2 holds the index of a name's last character,
  // so "Main" in places 0 to 3 ends at 3, and l_stn is 0 as the index of the only name.
  void nameSegment(int seg) {
    t.l_stn = 0;
    t.stnm.replace(0, 4, "Main");
    t.stn2[0] = 3;
    t.max_stnm = 3;
    t.stid[seg] = 0;
  }
};

TEST_F(LabelClicks, PickTakesTheNearestLabelAndEmptiesItsSegmentsFirstSlot) {
  osg::ref_ptr<osg::MatrixTransform> far = label(100, 10);
  osg::ref_ptr<osg::MatrixTransform> near = label(100, 96);
  setMode(11);
  // The click is about 6 m from the label at (100, 96) and 80 m from the other, so the first is
  // taken.
  znClickLabelPick(c, 101, 90);
  EXPECT_EQ(s.znMode, 11);
  EXPECT_TRUE(w.label.picked);
  EXPECT_EQ(near->getNumParents(), 0u);
  EXPECT_EQ(far->getNumParents(), 1u);
  ASSERT_TRUE(w.label.node);
  EXPECT_EQ(w.label.node->getName(), "_st_name");
  EXPECT_TRUE(pcHasChild(root.get(), w.label.node.get()));
  // The label found leaves the scene, and a new transform of the same name takes its place under
  // root, shifted 1000 down and out of sight until the label is put somewhere.
  auto* moved = dynamic_cast<osg::MatrixTransform*>(w.label.node.get());
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->getMatrix().getTrans(), osg::Vec3d(0, 0, -1000));
  EXPECT_EQ(moved->getNumChildren(), 1u);
  EXPECT_EQ(w.label.segment, 2);
  EXPECT_EQ(w.label.backup.f, 12);
  EXPECT_EQ(w.label.backup.y, 100);
  // The slot's size goes from 12 to -13, negative like the -1 of street 1's unused slot, while the
  // backup keeps the place as it was.
  EXPECT_EQ(t.mn[2].f, -13.0f);
  EXPECT_EQ(t.mn[1].f, -1.0f);
  // The best distance is back at its huge starting value, so the next pick is not measured against
  // this one.
  EXPECT_EQ(s.znPickBestDist, 999999999999.9);
}

TEST_F(LabelClicks, NoLabelNoChange) {
  for (int mode : {11, 12}) {
    SCOPED_TRACE(mode);
    setMode(mode);
    if (mode == 11) znClickLabelPick(c, 100, 100);
    if (mode == 12) znClickLabelSelect(c, 100, 100);
    EXPECT_EQ(s.znMode, mode);
    EXPECT_FALSE(w.label.picked);
    EXPECT_EQ(w.label.segment, 0);
    EXPECT_EQ(t.mn[2].f, 12);
    EXPECT_EQ(models->getNumChildren(), 0u);
    EXPECT_EQ(root->getNumChildren(), 1u);
  }
}

TEST_F(LabelClicks, SelectChoosesTheSlotNearerTheLabel) {
  struct Case {
    const char* what;
    LabelPlace second;
    double lx, ly;  // the label clicked
    int slot;
  };
  // The first slot is at (100, 100). A label at (101, 100) is 1 m from it and about 49 m from the
  // second. An empty second slot loses even when its coordinates match exactly, and at 2 m from
  // both the first slot wins.
  const std::vector<Case> cases = {
      {"second slot nearer", {10, 0, 150, 104}, 150, 104, 1},
      {"first slot nearer", {10, 0, 150, 104}, 101, 100, 0},
      {"second slot empty", {-1, 0, 150, 104}, 150, 104, 0},
      {"equally near", {10, 0, 100, 104}, 100, 102, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    root->removeChildren(1, root->getNumChildren());
    models->removeChildren(0, models->getNumChildren());
    t.mw[2] = k.second;
    w.label = LabelWork();
    // The offsets start at 3 and the slot flag at the opposite of the expected one, so the checks
    // pass only if the click really sets them.
    w.label.dSize = w.label.dx = w.label.dy = w.label.dAngle = 3;
    w.label.slotFlag = 1 - k.slot;
    label(k.lx, k.ly);
    setMode(12);
    znClickLabelSelect(c, k.lx, k.ly - 30);  // nearer the first street than the second
    EXPECT_EQ(s.znMode, 13);
    EXPECT_EQ(w.label.segment, 2) << "the segment nearest the label, not the click";
    EXPECT_EQ(w.label.slotFlag, k.slot);
    EXPECT_EQ(w.names.stnmLabelSet, k.slot);
    EXPECT_EQ(w.label.dSize + w.label.dx + w.label.dy + w.label.dAngle, 0);
    EXPECT_EQ(pcNamed(models.get(), "2^").size(), 1u);
    EXPECT_EQ(pcNamed(root.get(), "_st_name").size(), 1u) << "the label stays";
  }
}

TEST_F(LabelClicks, SegmentClickRedrawsItsLabelIntoTheFreeSlot) {
  struct Case {
    const char* what;
    bool named;
    float firstSize;
    int slot;
  };
  // The first slot is used when its size is negative, otherwise the second. A street without a
  // name still gets a slot chosen, but no label is drawn and the slot stays empty.
  const std::vector<Case> cases = {
      {"named, first slot taken", true, 12, 1},
      {"named, first slot free", true, -1, 0},
      {"no name", false, 12, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    root->removeChildren(1, root->getNumChildren());
    models->removeChildren(0, models->getNumChildren());
    t.stid[2] = -1;
    if (k.named) nameSegment(2);
    t.mn[2] = LabelPlace{k.firstSize, 0, 100, 100};
    t.mw[2] = LabelPlace{};
    w.label.dx = 5;
    setMode(14);
    znClickLabelSegment(c, 90, 80);
    EXPECT_EQ(s.znMode, 14);
    EXPECT_EQ(w.label.segment, 2);
    EXPECT_EQ(w.label.slotFlag, k.slot);
    EXPECT_EQ(w.label.dx, 0);
    EXPECT_EQ(pcNamed(models.get(), "2^").size(), 1u);
    EXPECT_EQ(pcNamed(root.get(), "_st_name").size(), k.named ? 1u : 0u);
    // The new label is drawn at the street's midpoint (100, 100), not at the clicked point (90,
    // 80).
    const LabelPlace& drawn = k.slot == 1 ? t.mw[2] : t.mn[2];
    if (k.named) {
      EXPECT_GT(drawn.f, 0);
      EXPECT_EQ(drawn.x, 100);
      EXPECT_EQ(drawn.y, 100);
    } else {
      EXPECT_EQ(t.mw[2].f, -1);
    }
  }
}

// ---- reference marks ---------------------------------------------------------

TEST_F(PointClicks, ReferenceMarkClickDeletesWithinThreeMetresElseAdds) {
  w.marks.returnMode = 4;
  // Marks 0 (10, 10) and 1 (50, 50), mark 1 deleted before.
  setMode(7);
  znClickReferenceMark(c, 10, 10);
  setMode(7);
  znClickReferenceMark(c, 50, 50);
  ASSERT_EQ(w.marks.last, 1);
  EXPECT_EQ(s.znMode, 4);
  ASSERT_EQ(pcNamed(root.get(), "-_1").size(), 1u);
  setMode(7);
  znClickReferenceMark(c, 50, 50);
  // A deleted mark keeps its index and only its state changes, so the indices and the node names
  // "-_n" of the other marks stay valid.
  EXPECT_EQ(w.marks.state[1], 1);
  EXPECT_TRUE(pcNamed(root.get(), "-_1").empty());

  struct Case {
    const char* what;
    double x, y;
    int deleted;  // the mark deleted, -1 none (a mark added)
  };
  // Mark 0 is at (10, 10), so a click at (13, 10) still deletes it and one at (13.01, 10) adds a
  // mark. A deleted mark is not found again: clicking on mark 1's old place adds a new one.
  const std::vector<Case> cases = {
      {"exactly 3 m", 13, 10, 0},
      {"just beyond 3 m", 13.01, 10, -1},
      {"on a deleted mark", 50, 50, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int last = w.marks.last;
    w.marks.state[0] = 0;
    // An earlier case may have deleted mark 0, so its state and a node of its name are put back to
    // give every case a live mark there.
    if (pcNamed(root.get(), "-_0").empty()) {
      osg::ref_ptr<osg::Group> again = new osg::Group;
      again->setName("-_0");
      root->addChild(again.get());
    }
    setMode(7);
    znClickReferenceMark(c, k.x, k.y);
    EXPECT_EQ(s.znMode, 4);
    if (k.deleted >= 0) {
      EXPECT_EQ(w.marks.last, last);
      EXPECT_EQ(w.marks.state[k.deleted], 1);
      EXPECT_TRUE(pcNamed(root.get(), "-_" + std::to_string(k.deleted)).empty());
    } else {
      ASSERT_EQ(w.marks.last, last + 1);
      // The table holds floats while the node's matrix keeps the clicked doubles, hence the cast
      // here and none in the check of the translation.
      EXPECT_EQ(w.marks.x[last + 1], static_cast<float>(k.x));
      EXPECT_EQ(w.marks.y[last + 1], static_cast<float>(k.y));
      EXPECT_EQ(w.marks.state[last + 1], 0);
      EXPECT_EQ(w.marks.state[0], 0);
      const auto found = pcNamed(root.get(), "-_" + std::to_string(last + 1));
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(static_cast<osg::MatrixTransform*>(found[0].get())->getMatrix().getTrans(),
                osg::Vec3d(k.x, k.y, 0));
    }
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(PointClicks, ReferenceMarkBeyondTheTableIsShownButNotKept) {
  w.marks.returnMode = 2;
  // Index 998 is the last of the table. With 997 the mark is stored there and its node named; with
  // 998 a node still appears, but it has no name and the table does not change.
  for (int last : {997, 998}) {
    SCOPED_TRACE(last);
    w.marks.last = last;
    const unsigned before = root->getNumChildren();
    setMode(7);
    const double x = last == 997 ? 500 : 600;  // away from the mark stored before
    znClickReferenceMark(c, x, 500);
    EXPECT_EQ(s.znMode, 2);
    EXPECT_EQ(root->getNumChildren(), before + 1);
    EXPECT_EQ(w.marks.last, 998);
    // A new child is added at the end, so the number of children before the click is the new
    // mark's index.
    auto* mark = dynamic_cast<osg::MatrixTransform*>(root->getChild(before));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->getName(), last == 997 ? "-_998" : "");
    if (last == 997) {
      EXPECT_EQ(w.marks.x[998], 500);
    }
  }
}

}  // namespace
