// Delete, Insert, Tab and BackSpace of the sign editor, key by key and
// mode by mode: the next mode, the table rows and states, the nodes, the
// files and the messages, with the questions answered both ways.
#include <manipulators/SignEditKeys.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/ViewPickState.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/TukFindNode.h>

#include <manipulators/SignFunctionKeys.h>
#include <manipulators/SignKeys.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "sign_context_fixture.h"

namespace edit_keys_test {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

constexpr double kEkPi = 3.141592653589793;

size_t ekCount(osg::Node* root, const std::string& name) {
  TukFindNode finder(name);
  root->accept(finder);
  return finder.found.size();
}

osg::ref_ptr<osg::MatrixTransform> ekNamed(const std::string& name) {
  osg::ref_ptr<osg::MatrixTransform> n = new osg::MatrixTransform;
  n->setName(name);
  return n;
}

// Message texts come after the message's own words.
bool ekEnds(const std::string& text, const std::string& end) {
  // The size check must come first: both sizes are unsigned, so for a text shorter than the ending
  // the subtraction would wrap round and compare would throw for a position past the end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Works for a MatrixTransform; any other node gives a null pointer along the chain. The result is
// the node's own translation, without the transforms of its parents.
osg::Vec3d ekAt(const osg::Node* n) { return n->asTransform()->asMatrixTransform()->getMatrix().getTrans(); }

// The node's turn about z in radians, from where its matrix sends the x axis. atan2 answers
// between -pi and pi, so a sign at 210 degrees reads as -150; callers therefore pass the
// difference through std::remainder with a full turn.
double ekTurn(const osg::Node* n) {
  const osg::Matrixd m = n->asTransform()->asMatrixTransform()->getMatrix();
  // Transforming a point also moves it, so the translation is taken off again to leave the turned
  // axis alone.
  const osg::Vec3d x = osg::Vec3d(1, 0, 0) * m - m.getTrans();
  return std::atan2(x.y(), x.x());
}

// Fixture for the edit keys. The counters and flags that the key code reaches through m are
// members here, so a test can set them before a key and read them afterwards.
class EditKeys : public signtest::SignContextTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    // Relative to the working directory. The model files of the pole tests lie in this folder, and
    // one test removes them from it by path.
    std::filesystem::create_directory("_kvo_data");
    // The pick state is a singleton and outlives a test, so it is reset here and again in
    // TearDown; otherwise a pick left by one test would reach the next.
    ViewPickState::instance().reset();
    znResetState(s, 1);
    m.placedMarkCount = &placed;
    m.rubberBand = &band;
    m.hud = hud.get();
  }
  void TearDown() override {
    ViewPickState::instance().reset();
    PlanTest::TearDown();
  }
  // Sets the mode and then sends the key. The result tells whether the key was taken, not whether
  // it changed anything. To send a key in the mode that the previous key left behind, call
  // znEditKey directly, since press would overwrite that mode.
  bool press(int mode, int key) {
    s.znMode = mode;
    return znEditKey(c, key);
  }

  int placed = 0;
  bool band = false;
  osg::ref_ptr<VornHUD> hud = new VornHUD;
};

TEST_F(EditKeys, OnlyTheFourKeysAreTakenAndUnlistedModesDoNothing) {
  EXPECT_FALSE(press(0, 'a'));
  EXPECT_FALSE(press(0, 0xFF0D));  // Return
  // A key without an action in the current mode still counts as taken: the result is true while
  // the mode stays and no message appears.
  for (int key : {kKeyDelete, kKeyInsert, kKeyTab, kKeyBackSpace}) {
    EXPECT_TRUE(press(0, key)) << key;
    EXPECT_EQ(s.znMode, 0) << key;
  }
  EXPECT_TRUE(takeBoxes().empty());
}

// ---- Delete ---------------------------------------------------------------

TEST_F(EditKeys, DeleteOfABillboardKeepsTheGroundFilesForTheSave) {
  // The l_ fields hold the index of the last used row, not a count: 1 means rows 0 and 1 are in
  // use, and -1 means an empty table.
  t.l_bbi = 1;
  t.abbi[0].g = 20;
  t.abbi[1].g = 30;
  t.abbi[1].d = 2;  // a lawn strip
  // Both files exist before the key, so finding them afterwards shows that Delete marked the row
  // in memory and left the disk alone.
  ASSERT_TRUE(folder.write("Scene000.t02", "trees"));
  ASSERT_TRUE(folder.write("Scene000.g02", "lawns"));
  w.picks.bbiSelected = 1;
  root->addChild(ekNamed("bbiclick"));
  root->addChild(ekNamed("bbimark"));
  EXPECT_TRUE(press(102, kKeyDelete));
  EXPECT_EQ(t.abbi[1].g, -1);
  EXPECT_EQ(t.abbi[0].g, 20);
  EXPECT_TRUE(kvo::fileExists("Scene000.t02"));
  EXPECT_TRUE(kvo::fileExists("Scene000.g02"));
  EXPECT_EQ(ekCount(root.get(), "bbiclick"), 0u);
  EXPECT_EQ(s.znMode, 101);
  // The mode that was left is remembered, so a mode change has to set both fields.
  EXPECT_EQ(s.znLastMode, 102);
}

TEST_F(EditKeys, DeleteOfAStopBlocksItAndRedrawsTheStops) {
  t.l_tas = 1;
  t.tas[0] = StopEntry{1, 0, 1, 0, 0, 5, 5};
  t.tas[1] = StopEntry{2, 0, 1, 10, 10, 15, 15};
  w.handler.tasSelected = 1;
  root->addChild(ekNamed("tastop_d"));
  root->addChild(ekNamed("tastop_n"));
  EXPECT_TRUE(press(92, kKeyDelete));
  EXPECT_EQ(t.tas[1].tip, static_cast<std::int8_t>(kDeleted));
  EXPECT_EQ(t.tas[0].tip, 1);
  // The selection must go with the stop, or the next Delete would act on a row that is already
  // blocked.
  EXPECT_EQ(w.handler.tasSelected, -1);
  EXPECT_EQ(ekCount(root.get(), "tastop_d"), 0u);
  EXPECT_EQ(s.znMode, 88);
}

TEST_F(EditKeys, DeleteDropsTheKioskPlacementAndTheLaneClicks) {
  t.l_nob = 7;
  w.handler.kiosk.savedLastObject = 3;
  w.handler.kiosk.kioCount = 4;
  w.handler.kiosk.afsCount = 2;
  models->addChild(ekNamed("^put^kioafs"));
  root->addChild(ekNamed("^put^kioafs"));
  EXPECT_TRUE(press(33, kKeyDelete));
  // The placement is undone by putting the last index back to the one saved before it: from 7 to
  // 3, which drops rows 4 to 7 at once.
  EXPECT_EQ(t.l_nob, 3);
  EXPECT_EQ(w.handler.kiosk.kioCount, 0);
  EXPECT_EQ(w.handler.kiosk.afsCount, 0);
  EXPECT_EQ(ekCount(models.get(), "^put^kioafs") + ekCount(root.get(), "^put^kioafs"), 0u);
  EXPECT_EQ(s.znMode, 0);

  w.handler.kioClicks = 2;
  // One cell in each of the three arrays, at different indexes, so that clearing just the first
  // element or a single array would show in the sum below.
  w.handler.kioA[0] = w.handler.kioB[1] = w.handler.kioC[0] = 5;
  EXPECT_TRUE(press(30, kKeyDelete));
  EXPECT_EQ(w.handler.kioClicks, 0);
  EXPECT_EQ(w.handler.kioA[0] + w.handler.kioB[1] + w.handler.kioC[0], 0.0f);
  EXPECT_EQ(s.znMode, 34);
}

TEST_F(EditKeys, DeleteOfARouteAndOfOneOfItsSegments) {
  // Both segments get code 1003, which the lookups below find as route 3. Mode 29 takes the route
  // off the selected segment b; mode 28 then takes it off the remaining segment a as well.
  const int a = addSegment(0, 0, 100, 0), b = addSegment(0, 50, 100, 50);
  ASSERT_TRUE(v_fill_qw5s(t, a, 1003));
  ASSERT_TRUE(v_fill_qw5s(t, b, 1003));
  w.handler.route.current = 3;
  w.handler.route.selected = b;
  EXPECT_TRUE(press(29, kKeyDelete));
  EXPECT_FALSE(znSegmentHasRoute(t, false, b, 3));
  EXPECT_TRUE(znSegmentHasRoute(t, false, a, 3));
  EXPECT_EQ(s.znMode, 28);
  EXPECT_TRUE(takeBoxes().empty());

  // The code is gone now: message 138 and the mode stays.
  EXPECT_TRUE(press(29, kKeyDelete));
  EXPECT_EQ(takeBoxes(), std::vector<int>{138});
  EXPECT_EQ(s.znMode, 29);

  s.znMessageText = "route 3";
  // Deleting the whole route also empties the message text and steps back one mode further, to 27.
  EXPECT_TRUE(press(28, kKeyDelete));
  EXPECT_FALSE(znSegmentHasRoute(t, false, a, 3));
  EXPECT_EQ(s.znMessageText, "");
  EXPECT_EQ(s.znMode, 27);
}

TEST_F(EditKeys, DeleteOfTheSignTableAsksFirst) {
  // The reply stands for the button pressed in the question: 1 agrees and 3 refuses. The refusal
  // must leave the last index at 4.
  for (int reply : {3, 1}) {
    answer = reply;
    t.l_znak1 = 4;
    EXPECT_TRUE(press(20, kKeyDelete));
    EXPECT_EQ(t.l_znak1, reply == 1 ? -1 : 4) << reply;
    // Box 114 is the question and comes either way; 115 follows once the table has been emptied.
    // takeBoxes also empties its list, so each round sees just its own boxes.
    EXPECT_EQ(takeBoxes(), reply == 1 ? (std::vector<int>{114, 115}) : std::vector<int>{114});
    EXPECT_EQ(s.znMode, 20);
  }
}

TEST_F(EditKeys, DeleteOfThePlatesOnlyWhileTheyAreShown) {
  t.l_nts = 2;
  t.l_pts = 1;
  // Neither stabPlaced nor stabShown has been set yet, so the key is taken but the tables keep
  // their rows and no box appears.
  EXPECT_TRUE(press(16, kKeyDelete));
  EXPECT_EQ(t.l_nts, 2);
  EXPECT_TRUE(takeBoxes().empty());

  w.background.stabPlaced = w.background.stabShown = true;
  // One node under the models and two under the scene root: Delete has to clean both groups, not
  // just the one that holds the plates.
  models->addChild(ekNamed("t_all"));
  root->addChild(ekNamed("m_all"));
  root->addChild(ekNamed("_tsnum"));
  EXPECT_TRUE(press(16, kKeyDelete));
  EXPECT_EQ(t.l_nts, -1);
  EXPECT_EQ(t.l_pts, -1);
  EXPECT_FALSE(w.background.stabPlaced);
  EXPECT_EQ(ekCount(models.get(), "t_all") + ekCount(root.get(), "m_all") + ekCount(root.get(), "_tsnum"), 0u);
  EXPECT_EQ(takeBoxes(), std::vector<int>{54});
  EXPECT_EQ(s.znMode, 16);
}

TEST_F(EditKeys, DeleteOfTheMapLabelsByAnswer) {
  const int a = addSegment(0, 0, 100, 0), b = addSegment(0, 50, 100, 50);
  // Segment a carries name 0, while -1 leaves b without a name. Both get label places below, so
  // the reset is checked on named and unnamed segments alike.
  t.stid[a] = 0;
  t.stid[b] = -1;
  struct Case {
    // What each reply should lead to. Reply 2 cancels and stays in mode 10. Replies 1 and 3 both
    // go to mode 9 and replace the drawn names by bars, but only 1 also resets the stored label
    // places to -1.
    int reply, mode;
    bool reset, bars;
  } cases[] = {{2, 10, false, false}, {1, 9, true, true}, {3, 9, false, true}};
  for (const Case& k : cases) {
    answer = k.reply;
    t.mn[a] = LabelPlace{10, 20, 30, 40};
    t.mw[b] = LabelPlace{1, 2, 3, 4};
    models->removeChildren(0, models->getNumChildren());
    // The cancelled first round leaves its node in place, so the second round starts with two of
    // them. The zero expected there shows that every node of this name is removed, not just the
    // first one found.
    root->addChild(ekNamed("_st_name"));
    w.names.stnmChanged = 1;
    EXPECT_TRUE(press(10, kKeyDelete));
    EXPECT_EQ(takeBoxes(), std::vector<int>{46});
    EXPECT_EQ(s.znMode, k.mode) << k.reply;
    EXPECT_EQ(t.mn[a].f, k.reset ? -1.0f : 10.0f) << k.reply;
    EXPECT_EQ(t.mw[b].a, k.reset ? -1.0f : 2.0f) << k.reply;
    EXPECT_EQ(w.names.stnmChanged, k.bars ? 0 : 1) << k.reply;
    EXPECT_EQ(ekCount(root.get(), "_st_name") == 0, k.bars) << k.reply;
    // The named segment gets its bar, the unnamed one none.
    EXPECT_EQ(ekCount(models.get(), "2^"), k.bars ? 1u : 0u) << k.reply;
  }
}

TEST_F(EditKeys, DeleteOfEveryStreetNameByAnswer) {
  const int a = addSegment(0, 0, 100, 0);
  // Nothing named and no selection: no question.
  EXPECT_TRUE(press(8, kKeyDelete));
  EXPECT_TRUE(takeBoxes().empty());
  EXPECT_EQ(s.znMode, 8);

  // The refusal runs first and leaves its nodes standing, so the agreeing round has to remove two
  // of each name.
  for (int reply : {3, 1}) {
    answer = reply;
    t.stid[a] = 0;
    t.l_stn = 0;
    t.max_stnm = 5;
    t.stn1[0] = a;
    // The length 5 is needed to copy the closing zero too. Without it the text would count as four
    // characters, the buffer would shrink by one and everything behind it would shift.
    t.stnm.replace(0, 5, "Mira\0", 5);
    t.mn[a] = LabelPlace{10, 20, 30, 40};
    models->addChild(ekNamed("1^"));
    root->addChild(ekNamed("_st_name"));
    EXPECT_TRUE(press(9, kKeyDelete));
    EXPECT_EQ(takeBoxes(), std::vector<int>{39});
    if (reply == 1) {
      EXPECT_EQ(s.znMode, 0);
      EXPECT_EQ(t.stid[a], -1);
      EXPECT_EQ(t.stn1[0], -1);
      EXPECT_EQ(t.stnm[0], '\0');
      EXPECT_EQ(t.l_stn, -1);
      EXPECT_EQ(t.max_stnm, -1);
      EXPECT_EQ(t.mn[a].f, -1.0f);
      EXPECT_EQ(ekCount(models.get(), "1^") + ekCount(root.get(), "_st_name"), 0u);
    } else {
      EXPECT_EQ(s.znMode, 9);
      EXPECT_EQ(t.stid[a], 0);
      EXPECT_EQ(t.stnm.substr(0, 4), "Mira");
    }
  }
  // The selection flag alone asks too.
  s.znStreetNameSel = 1;
  // The round before has emptied the name table, so nothing but the flag can raise the question
  // here.
  answer = 1;
  EXPECT_TRUE(press(8, kKeyDelete));
  EXPECT_EQ(takeBoxes(), std::vector<int>{39});
  EXPECT_EQ(s.znStreetNameSel, 0);
}

// The reference marks: Insert round trip, Delete hides, Tab shows and
// leaves for mode 20.
TEST_F(EditKeys, ReferenceMarksRoundTrip) {
  // Tab has to load this model to show the marks again.
  plantest::writeMarkModel("zn1metka");
  ReferenceMarks& marks = w.marks;
  marks.last = 2;
  for (int i = 0; i <= 2; ++i) {
    marks.x[i] = 10.0f * i;
    marks.y[i] = 5;
    // State 0 is a shown mark, 1 a deleted one and 2 a mark hidden by Delete. Keeping 1 and 2
    // apart lets Tab bring back the hidden marks without reviving the deleted one.
    marks.state[i] = i == 1 ? 1 : 0;  // mark 1 was deleted by a click
    if (i != 1) root->addChild(ekNamed("-_" + std::to_string(i)));
  }
  EXPECT_TRUE(press(3, kKeyInsert));
  EXPECT_EQ(s.znMode, 7);
  // Sent without press, because the return to mode 3 has to start from the mode 7 that the first
  // Insert set.
  EXPECT_TRUE(znEditKey(c, kKeyInsert));
  EXPECT_EQ(s.znMode, 3);

  EXPECT_TRUE(press(20, kKeyInsert));
  EXPECT_EQ(s.znMode, 7);
  // Delete hides the marks and goes back to the mode Insert came from, here 20. Mark 1 keeps its
  // state 1, so it will not come back with the others.
  EXPECT_TRUE(znEditKey(c, kKeyDelete));
  EXPECT_EQ(s.znMode, 20);
  EXPECT_EQ(marks.state[0], 2);
  EXPECT_EQ(marks.state[1], 1);
  EXPECT_EQ(marks.state[2], 2);
  EXPECT_EQ(ekCount(root.get(), "-_0") + ekCount(root.get(), "-_2"), 0u);

  // Set to 3 on purpose: had it stayed at 20, the result below could not tell a fixed target mode
  // from the remembered one.
  marks.returnMode = 3;
  EXPECT_TRUE(press(7, kKeyTab));
  EXPECT_EQ(s.znMode, 20);  // not the remembered mode
  EXPECT_EQ(marks.state[0], 0);
  EXPECT_EQ(marks.state[1], 1);
  EXPECT_EQ(marks.state[2], 0);
  ASSERT_EQ(ekCount(root.get(), "-_2"), 1u);
  TukFindNode finder("-_2");
  root->accept(finder);
  // Mark 2 was stored at x = 10 * 2 = 20 and y = 5; it returns on the ground, at height 0.
  EXPECT_EQ(ekAt(finder.found[0].get()), osg::Vec3d(20, 5, 0));
  EXPECT_EQ(ekCount(root.get(), "-_1"), 0u);
}

// ---- Delete of a picked object ---------------------------------------------

class EditKeysPicked : public EditKeys {
 protected:
  void SetUp() override {
    EditKeys::SetUp();
    fill();
  }
  // Two objects of each kind, numbers 4 and 5, under a fresh root.
  void fill() {
    // Starts from empty tables and a new root each time, so that rows and nodes changed by one
    // case cannot reach the next.
    t.clearFamilies();
    root = new osg::Group;
    // Has to follow every change of root, otherwise the key would work on the old group while the
    // checks look at the new one.
    m.sceneRootGroup = root.get();
    for (int i = 0; i < 2; ++i) {
      // Rows 0 and 1 get the numbers 4 and 5, so code that took the number in a node's name for a
      // row index would miss these rows.
      const std::int16_t n = static_cast<std::int16_t>(4 + i);
      t.idn[i].n = n;
      t.cms[i].n = n;
      t.rac[i].n = n;
      t.znak1[i].nom = n;
      t.znak1[i].b = 1;
      t.zpodv[i].n = n;
      t.nob[i].nom = n;
      t.nob[i].b = 1;
      t.nts[i].nom = n;
      t.nts[i].b = 1;
      t.pts[i].nom = n;
      t.pts[i].b = 1;
    }
    t.l_idn = t.l_cms = t.l_rac = t.l_znak1 = t.l_zpodv = t.l_nob = t.l_nts = t.l_pts = 1;
  }
  // The free view picked name: its node under the scene root.
  void pick(const std::string& name, bool withNode = true) {
    // Fills the pick state as a pick in the view would. With withNode false the name is set but
    // the node is null and nothing of that name is added, which gives the tests a pick whose node
    // cannot be found.
    ViewPickState& p = ViewPickState::instance();
    p.pickedObjectName = name;
    p.pickedNode = nullptr;
    if (withNode) {
      p.pickedNode = ekNamed(name);
      root->addChild(p.pickedNode.get());
    }
    stale = ekNamed("^~");
    root->addChild(stale.get());
  }
  // The mark put before the key: gone when the marks were rebuilt.
  bool staleMarkGone() const { return stale->getNumParents() == 0; }
  // Holds its own reference, so the node stays alive after the key has removed it from the scene
  // and its number of parents can still be read.
  osg::ref_ptr<osg::MatrixTransform> stale;
};

TEST_F(EditKeysPicked, EachKindMarksItsRowsAndTheQuestionsDecideTheGroup) {
  // One pick with its reply and the values expected in row 1 of each table. For a sign group,
  // reply 1 deletes both halves, giving state 13. Keeping the other half gives 15 when ZNC was
  // picked and 14 when CMS was, so the row still tells which half remains.
  struct Case {
    const char* name;
    int reply;
    std::vector<int> boxes;
    std::uint8_t idn, cms, rac, zn, nob, nts, pts;
    // The beam row has no state of its own here; its number becomes kDeletedBeam, while an
    // untouched row keeps 5.
    std::int16_t beam;
    size_t partnerLeft;  // the other node of a sign group
  } cases[] = {
      {"v~IDN00005", 1, {}, 13, 0, 0, 1, 1, 1, 1, 5, 1},
      {"v~ZNC00005", 1, {178}, 0, 13, 0, 1, 1, 1, 1, 5, 0},
      {"v~ZNC00005", 3, {178}, 0, 15, 0, 1, 1, 1, 1, 5, 1},
      {"v~CMS00005", 1, {174}, 0, 13, 0, 1, 1, 1, 1, 5, 0},
      {"v~CMS00005", 2, {174}, 0, 14, 0, 1, 1, 1, 1, 5, 1},
      {"v~RAC00005", 1, {}, 0, 0, 13, 1, 1, 1, 1, 5, 1},
      {"v~ZNP00005", 1, {}, 0, 0, 0, 13, 1, 1, 1, kDeletedBeam, 1},
      {"v~NOB00005", 1, {}, 0, 0, 0, 1, 13, 1, 1, 5, 1},
      {"v~ZNS00005", 1, {}, 0, 0, 0, 13, 1, 1, 1, 5, 1},
      {"v~ZNA00005", 1, {}, 0, 0, 0, 13, 1, 1, 1, 5, 1},
      {"v~TAS00005", 1, {}, 0, 0, 0, 1, 1, 13, 1, 5, 1},
      {"v~TAP00005", 1, {}, 0, 0, 0, 1, 1, 1, 13, 5, 1},
  };
  for (const Case& k : cases) {
    fill();
    answer = k.reply;
    const std::string name = k.name;
    // A name is two leading characters, three letters for the kind and the number: v~ZNC00005
    // splits into v~, ZNC and 00005.
    const std::string kind = name.substr(2, 3);
    // The other half of a sign group stands beside the picked one.
    const std::string partner =
        name.substr(0, 2) + (kind == "ZNC" ? "CMS" : kind == "CMS" ? "ZNC" : "XYZ") + name.substr(5);
    // For kinds other than the two sign group halves the partner is an unrelated XYZ node with the
    // same number. It must survive, which shows that nodes are not removed by number alone.
    root->addChild(ekNamed(partner));
    pick(name);
    EXPECT_TRUE(press(19, kKeyDelete)) << name;
    EXPECT_EQ(s.znMode, 19);
    std::vector<int> boxes = takeBoxes();
    EXPECT_EQ(boxes, k.boxes) << name << " " << k.reply;
    EXPECT_EQ(ekCount(root.get(), name), 0u) << name;
    EXPECT_EQ(ekCount(root.get(), partner), k.partnerLeft) << name << " " << k.reply;
    EXPECT_EQ(t.idn[1].b, k.idn) << name;
    EXPECT_EQ(t.cms[1].b, k.cms) << name << " " << k.reply;
    EXPECT_EQ(t.rac[1].b, k.rac) << name;
    EXPECT_EQ(t.znak1[1].b, k.zn) << name;
    EXPECT_EQ(t.zpodv[1].n, k.beam) << name;
    EXPECT_EQ(t.nob[1].b, k.nob) << name;
    EXPECT_EQ(t.nts[1].b, k.nts) << name;
    EXPECT_EQ(t.pts[1].b, k.pts) << name;
    // Number 4 is never touched.
    EXPECT_EQ(t.znak1[0].b, 1);
    EXPECT_EQ(t.cms[0].b, 0);
    EXPECT_EQ(t.zpodv[0].n, 4);
    EXPECT_EQ(t.nob[0].b, 1);
    // The marks go for the kinds of one table row and are rebuilt.
    const bool marksRebuilt = k.idn == 0 && k.cms == 0 && k.rac == 0 && k.beam != kDeletedBeam;
    // ZNP sets the sign row to 13 just as ZNS and ZNA do, so the sign state cannot tell them
    // apart; that is why the condition looks at the beam number as well.
    EXPECT_EQ(staleMarkGone(), marksRebuilt) << name;
  }
}

TEST_F(EditKeysPicked, AMissingNodeOrRowIsToldAndTheRestStillRuns) {
  pick("v~NOB00005", false);
  EXPECT_TRUE(press(19, kKeyDelete));
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_TRUE(ekEnds(lastBoxText(), "tuk_mod_node"));
  // The missing node is reported, yet the row is still marked and the marks are rebuilt, so a lost
  // node cannot keep its row alive.
  EXPECT_EQ(t.nob[1].b, kDeleted);
  EXPECT_TRUE(staleMarkGone());

  // Without its node a sign group's rows stay.
  pick("v~CMS00005", false);
  EXPECT_TRUE(press(19, kKeyDelete));
  // The missing node is reported instead of asking question 174; with no node the group is left as
  // it was.
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_EQ(t.cms[1].b, 0);

  const struct {
    const char* name;
    const char* text;
  } missing[] = {{"v~NOB00009", "i_nob<0"}, {"v~ZNS00009", "i_zn1<0"}, {"v~TAS00009", "i_nts<0"},
                 {"v~TAP00009", "i_pts<0"}};
  // Number 9 is in no row, as the tables hold 4 and 5. The node exists this time, so the single
  // box comes from the failed row search, and its text ends with the name of the index that came
  // out negative.
  for (const auto& k : missing) {
    pick(k.name);
    EXPECT_TRUE(press(19, kKeyDelete));
    EXPECT_EQ(takeBoxes(), std::vector<int>{55}) << k.name;
    EXPECT_TRUE(ekEnds(lastBoxText(), k.text)) << lastBoxText();
    EXPECT_TRUE(staleMarkGone()) << k.name;
  }
}

// ---- Insert and Tab on the pending sign ------------------------------------

class EditKeysPole : public EditKeys {
 protected:
  void SetUp() override {
    EditKeys::SetUp();
    prepare();
  }
  // Separate from SetUp so that a test can return to the starting state in the middle: it writes
  // the model files again and resets the work data and the pending sign.
  void prepare() {
    // Replaces the whole work state, so signTurned, poleSignCount and the current object do not
    // carry over from an earlier round.
    w = SignWork();
    models->removeChildren(0, models->getNumChildren());
    for (const char* stem : {"zn_stolb", "tmpstolb"}) plantest::writeMarkModel(stem);
    first = znCatalogueEntry(1, 1)->name;
    second = znCatalogueEntry(2, 1)->name;
    plantest::writeMarkModel(first);
    plantest::writeMarkModel(second);
    s.znSignKind = 1;
    s.znFreePlacement = 0;
    s.znCurSignName = first;
    s.znSignX = 40;
    s.znSignY = 60;
    s.znSignAngle = 30;
    s.znPendingPoleKind = 0;
    // Heights of the permanent pole and its signs. The temporary pole uses others, so the z values
    // in the checks reveal which kind was built.
    s.znPostBaseZ = -0.9;
    s.znSignZ = 3.1;
    s.znSign2Z = 2.2;
    s.znSign3Z = 1.4;
    // The pending sign as the sign dialog showed it, and a sign already
    // placed with number 6.
    old = ekNamed("v~ZNS00006");
    models->addChild(old.get());
    w.curObject = old;
    w.curObjectName = old->getName();
    // One placed sign with number 6, so the rebuilt preview must take the next number and be
    // called v~ZNS00007. The old preview also ends in 6, which makes a name that was not renewed
    // stand out.
    t.l_znak1 = 0;
    t.znak1[0].nom = 6;
    t.znak1[0].b = 1;
  }
  // The preview now in the models, checked as a pole with its signs.
  void expectPole(double poleZ, std::vector<double> signZ, double angleDeg) {
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // line.
    ASSERT_EQ(models->getNumChildren(), 1u);
    osg::Group* g = models->getChild(0)->asGroup();
    EXPECT_EQ(g->getName(), "v~ZNS00007");
    EXPECT_EQ(w.curObjectName, "v~ZNS00007");
    EXPECT_EQ(w.curObject.get(), g);
    // Child 0 is the pole and the signs follow from child 1, in the order of signZ.
    ASSERT_EQ(g->getNumChildren(), 1 + signZ.size());
    EXPECT_EQ(ekAt(g->getChild(0)), osg::Vec3d(40, 60, poleZ));
    for (size_t i = 0; i < signZ.size(); ++i) {
      EXPECT_NEAR((ekAt(g->getChild(1 + i)) - osg::Vec3d(40, 60, signZ[i])).length(), 0, 1e-9) << i;
      EXPECT_NEAR(std::remainder(ekTurn(g->getChild(1 + i)) - angleDeg * kEkPi / 180, 2 * kEkPi), 0, 1e-9) << i;
    }
  }
  std::string poleModelOf() const {
    // Goes from the preview to its pole and on to the model under it, whose name is the stem of
    // the file it was read from.
    return models->getChild(0)->asGroup()->getChild(0)->asGroup()->getChild(0)->getName();
  }
  std::string first, second;
  osg::ref_ptr<osg::MatrixTransform> old;
};

TEST_F(EditKeysPole, InsertPutsThePendingSignOnATemporaryPole) {
  EXPECT_TRUE(press(6, kKeyInsert));
  EXPECT_EQ(s.znMode, 6);
  EXPECT_EQ(s.znPendingPoleKind, -1);
  // The pole stands at 0 instead of -0.9 and the sign hangs at 2.5 instead of 3.1; the angle is
  // still the 30 degrees from prepare.
  expectPole(0, {2.5}, 30);
  EXPECT_EQ(poleModelOf(), "tmpstolb");
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(EditKeysPole, TheDialogsAnswerGivesTheFurtherSigns) {
  ASSERT_TRUE(folder.write("zntemp00.txt", "2\n"));
  ASSERT_TRUE(folder.write("zntemp01.txt", "1-1;\n2-1;\n"));
  EXPECT_TRUE(press(6, kKeyTab));
  EXPECT_EQ(s.znPendingPoleKind, 0);
  // Tab adds half a turn, 30 + 180 = 210 degrees, and the two signs take znSignZ and znSign2Z.
  expectPole(-0.9, {3.1, 2.2}, 210);
  EXPECT_EQ(poleModelOf(), "zn_stolb");
  EXPECT_EQ(models->getChild(0)->asGroup()->getChild(2)->asGroup()->getChild(0)->getName(), second);
  EXPECT_EQ(w.poleSignCount, 2);

  // Insert then: the temporary heights for both.
  models->removeChildren(0, 1);
  models->addChild(w.curObject.get());
  // Keeps the placed sign at number 6, so the second rebuild is expected to be number 7 again.
  t.znak1[0].nom = 6;
  EXPECT_TRUE(press(6, kKeyInsert));
  // Insert changes the heights and the pole but not the direction, so the 210 degrees from the
  // earlier Tab remain.
  expectPole(0, {2.5, 1.65}, 210);
}

TEST_F(EditKeysPole, TabTurnsByHalfATurnBothWays) {
  EXPECT_TRUE(press(6, kKeyTab));
  EXPECT_TRUE(w.signTurned);
  EXPECT_DOUBLE_EQ(s.znSignAngle, 210);
  expectPole(-0.9, {3.1}, 210);
  EXPECT_TRUE(press(6, kKeyTab));
  EXPECT_FALSE(w.signTurned);
  // The second Tab takes the half turn off again: 210 goes back to 30, not on to 390.
  EXPECT_DOUBLE_EQ(s.znSignAngle, 30);
}

TEST_F(EditKeysPole, AModelThatCannotBeReadIsRefusedAndThePreviewStays) {
  // A null path stands for the sign's own model, whose name comes from the catalogue and is put
  // together inside the loop.
  struct Case {
    int key;
    const char* missing;
  } cases[] = {{kKeyInsert, "_kvo_data/tmpstolb.ive"}, {kKeyTab, "_kvo_data/zn_stolb.ive"}, {kKeyTab, nullptr}};
  for (const Case& k : cases) {
    // Brings back the file that the previous round removed, so exactly one model is missing each
    // time.
    prepare();
    const std::string path = k.missing ? k.missing : "_kvo_data/" + first + ".ive";
    std::filesystem::remove(path);
    EXPECT_TRUE(press(6, k.key));
    EXPECT_EQ(takeBoxes(), std::vector<int>{1}) << path;
    EXPECT_TRUE(ekEnds(lastBoxText(), path)) << lastBoxText();
    ASSERT_EQ(models->getNumChildren(), 1u);
    // A refused key must leave everything as it was: the same preview object and name, the pole
    // kind, the angle and the mode. The models therefore have to be read before any of these is
    // changed.
    EXPECT_EQ(models->getChild(0), old.get());
    EXPECT_EQ(w.curObjectName, "v~ZNS00006");
    EXPECT_EQ(s.znPendingPoleKind, 0);
    EXPECT_DOUBLE_EQ(s.znSignAngle, 30);
    EXPECT_FALSE(w.signTurned);
    EXPECT_EQ(s.znMode, 6);
  }
}

TEST_F(EditKeysPole, OnlyAOnePointSignOutsideFreePlacementActs) {
  // Each round breaks one of the two conditions: first a sign of kind 2 in ordinary placement,
  // then a kind 1 sign in free placement. The keys are still taken but leave the preview alone.
  for (int kind : {2, 1}) {
    s.znSignKind = kind;
    s.znFreePlacement = kind == 1 ? 1 : 0;
    EXPECT_TRUE(press(6, kKeyInsert));
    EXPECT_TRUE(press(6, kKeyTab));
    EXPECT_EQ(models->getChild(0), old.get());
    EXPECT_EQ(s.znPendingPoleKind, 0);
  }
}

// ---- Tab elsewhere ---------------------------------------------------------

TEST_F(EditKeys, TabTurnsTheBumpTheGroupSignAndTheSuspendedSignAndBack) {
  // The bump prepared at the next index, its preview first in the object.
  t.l_idn = 0;
  // Row 1 lies just behind the last used row 0: the bump is still being placed and is not yet
  // counted in l_idn.
  t.idn[1].x = 10;
  t.idn[1].y = 20;
  t.idn[1].a = 0.5f;
  w.curObject = new osg::MatrixTransform;
  w.curObject->addChild(new osg::MatrixTransform);
  w.curObject->addChild(new osg::MatrixTransform);
  EXPECT_TRUE(press(60, kKeyTab));
  // Half a turn is subtracted the first time and added back the second, so the angle returns to
  // 0.5 instead of growing with every Tab.
  EXPECT_NEAR(t.idn[1].a, 0.5 - kEkPi, 1e-6);
  osg::Node* bump = w.curObject->getChild(0);
  EXPECT_NEAR(std::remainder(ekTurn(bump) - (0.5 - kEkPi), 2 * kEkPi), 0, 1e-6);
  EXPECT_EQ(ekAt(bump), osg::Vec3d(10, 20, 0));
  EXPECT_TRUE(press(60, kKeyTab));
  EXPECT_NEAR(t.idn[1].a, 0.5, 1e-6);

  // The group's last sign.
  t.l_cms = 2;
  // Row 3 follows the last used row 2, as with the bump. With k = 2 signs the last one has index
  // 1, both in the arrays and among the children of groupSigns.
  CmsEntry& e = t.cms[3];
  e.k = 2;
  e.px[1] = 7;
  e.py[1] = 8;
  e.pa[1] = 1.0f;
  w.groupSigns = new osg::MatrixTransform;
  w.groupSigns->addChild(new osg::MatrixTransform);
  w.groupSigns->addChild(new osg::MatrixTransform);
  EXPECT_TRUE(press(55, kKeyTab));
  EXPECT_NEAR(e.pa[1], 1.0 - kEkPi, 1e-6);
  EXPECT_EQ(ekAt(w.groupSigns->getChild(1)), osg::Vec3d(7, 8, 0));
  EXPECT_TRUE(press(55, kKeyTab));
  EXPECT_NEAR(e.pa[1], 1.0, 1e-6);

  // The suspended sign hangs at the parameters' height.
  w.wire.wireAngle = 0.25;
  w.wire.signX = 3;
  w.wire.signY = 4;
  w.curObject = new osg::MatrixTransform;
  w.curObject->addChild(new osg::MatrixTransform);
  EXPECT_TRUE(press(43, kKeyTab));
  EXPECT_NEAR(w.wire.wireAngle, 0.25 - kEkPi, 1e-9);
  // The height comes from the parameters, less 0.02, because the wire data set above gives just x
  // and y.
  EXPECT_NEAR((ekAt(w.curObject->getChild(0)) - osg::Vec3d(3, 4, parm2.znPodvZ() - 0.02)).length(), 0, 1e-6);
  EXPECT_TRUE(press(43, kKeyTab));
  EXPECT_NEAR(w.wire.wireAngle, 0.25, 1e-9);
  EXPECT_NEAR(std::remainder(ekTurn(w.curObject->getChild(0)) - 0.25, 2 * kEkPi), 0, 1e-6);
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(EditKeys, TabWithAnObjectPreviewWritesItsValuesForTheNextPlacement) {
  // An object placed with F8 (angle 10, scale 1, height 2) and adjusted
  // after F9 by 5 degrees, 0.5 in scale and 0.2 in height.
  {
    objecttest::ObjectLibrary library(folder, 3, "00001_column.ive");
    library.dialog(objecttest::objectAnswer(3, "00001_column.ive", 10, 1, 2));
    s.znFreePlacement = 1;
    s.znMode = 5;
    ASSERT_TRUE(znFunctionKey(c, kKeyF8));
    ASSERT_TRUE(znFunctionKey(c, kKeyF9));
    // The adjusting keys below need an active preview, so the test stops here if F9 did not start
    // one.
    ASSERT_EQ(w.preview.flag, 1);
  }
  // Each key press is one step: five of 1 degree take 10 to 15, five of 0.1 take the scale from 1
  // to 1.5, and two of 0.1 take the height from 2 to 2.2.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(znAdjustPreviewValue(w.preview, '('));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(znAdjustPreviewValue(w.preview, '>'));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(znAdjustPreviewValue(w.preview, osgGA::GUIEventAdapter::KEY_Page_Up));
  // Drops the boxes raised while placing, so the next check sees just those of Tab.
  takeBoxes();
  // Lines 3 to 5 are replaced, the others kept as they stand.
  std::string lines;
  // Eleven different lines, so a line that was moved, lost or overwritten would show in the
  // comparison.
  for (int i = 1; i <= 11; ++i) lines += "v" + std::to_string(i) + "\n";
  ASSERT_TRUE(folder.write("kwb08par.out", lines));
  EXPECT_TRUE(press(10, kKeyTab));  // the preview comes before mode 10's row
  EXPECT_EQ(s.znMode, 10);
  EXPECT_EQ(takeBoxes(), std::vector<int>{95});
  std::string text;
  ASSERT_TRUE(kvo::readFile("kwb08par.out", text));
  EXPECT_EQ(text, "v1\nv2\n15.000000\n1.500000\n2.200000\nv6\nv7\nv8\nv9\nv10\nv11\n");

  // The file is read before it is written, so Tab reports a missing one with box 3 and does not
  // create it silently.
  std::filesystem::remove("kwb08par.out");
  EXPECT_TRUE(press(10, kKeyTab));
  EXPECT_EQ(takeBoxes(), std::vector<int>{3});
  EXPECT_TRUE(ekEnds(lastBoxText(), " kwb08par.out (for read)")) << lastBoxText();
}

TEST_F(EditKeys, TabInTheLabelModes) {
  EXPECT_TRUE(press(10, kKeyTab));
  EXPECT_EQ(s.znMode, 15);

  // The advice line comes and goes.
  s.znAdviceShown = 0;
  EXPECT_TRUE(press(15, kKeyTab));
  EXPECT_EQ(s.znAdviceShown, 1);
  ASSERT_NE(hud->getText("sovet"), nullptr);
  EXPECT_EQ(hud->getText("sovet")->getText().createUTF8EncodedString(), TukSysClass::prompt(50));
  EXPECT_TRUE(press(15, kKeyTab));
  EXPECT_EQ(s.znAdviceShown, 0);
  // The text object stays in the HUD and is merely emptied, so it can be looked up by name whether
  // or not the advice is shown.
  EXPECT_EQ(hud->getText("sovet")->getText().createUTF8EncodedString(), "");

  // The label turns by 180, past 360 back round.
  const int seg = addSegment(0, 0, 200, 0);
  t.stid[seg] = 0;
  t.l_stn = 0;
  t.stnm.replace(0, 5, "Mira\0", 5);
  t.stn1[0] = static_cast<std::int16_t>(seg);
  t.stn2[0] = 0;
  t.max_stnm = 4;
  w.label.segment = seg;
  w.label.dAngle = 270;
  EXPECT_TRUE(press(13, kKeyTab));
  // 270 + 180 = 450, which comes back into the circle as 90. The second Tab gives 90 + 180 = 270
  // and needs no wrap.
  EXPECT_FLOAT_EQ(w.label.dAngle, 90);
  EXPECT_EQ(s.znMode, 13);
  EXPECT_TRUE(press(13, kKeyTab));
  EXPECT_FLOAT_EQ(w.label.dAngle, 270);
}

// ---- BackSpace -------------------------------------------------------------

TEST_F(EditKeys, BackSpaceStepsBack) {
  // Route markers.
  for (int mode : {29, 25}) {
    // The marker gets its name from the first argument, which is why it is counted as 7^ below.
    models->addChild(znMakeLineGeode(7, 1, 0, 0, 1, 1).get());
    EXPECT_TRUE(press(mode, kKeyBackSpace));
    EXPECT_EQ(s.znMode, mode == 29 ? 28 : 24);
    EXPECT_EQ(ekCount(models.get(), "7^"), 0u);
  }

  // A shown pick is released first, and nothing else happens.
  ViewPickState& pick = ViewPickState::instance();
  pick.selectionShown = true;
  // With a placed mark, mode 5 would step back to 3, as the end of this test shows. Mode and count
  // staying as they are proves that the shown pick is handled first and ends the key.
  placed = 1;
  EXPECT_TRUE(press(5, kKeyBackSpace));
  EXPECT_TRUE(pick.selectionCancel);
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(placed, 1);
  // Without this the pick would still count as shown and swallow the BackSpace keys that follow.
  pick.reset();

  // A moved label takes its saved place back.
  const int seg = addSegment(0, 0, 100, 0);
  w.label.segment = seg;
  w.label.picked = true;
  // Four different values, so the first and last fields, f = 9 and y = 6, show that the place was
  // copied back in the right order.
  w.label.backup = LabelPlace{9, 8, 7, 6};
  t.mn[seg].f = -13;
  // The shift stands for a drag in progress; going back must also return the node's matrix to
  // identity, not just the stored place.
  osg::ref_ptr<osg::MatrixTransform> moved = new osg::MatrixTransform(osg::Matrixd::translate(5, 5, 0));
  w.label.node = moved;
  EXPECT_TRUE(press(11, kKeyBackSpace));
  EXPECT_EQ(t.mn[seg].f, 9);
  EXPECT_EQ(t.mn[seg].y, 6);
  EXPECT_TRUE(moved->getMatrix().isIdentity());

  // A two-point sign's first point only ends the rubber band.
  s.znSignKind = 2;
  // The band marks a two-point sign whose first point is set. BackSpace gives up that point and
  // stays in mode 6, ready for a new one.
  band = true;
  EXPECT_TRUE(press(6, kKeyBackSpace));
  EXPECT_FALSE(band);
  EXPECT_EQ(s.znMode, 6);

  // Mode 5 without placed marks changes nothing; with one it goes back.
  s.znSignKind = 1;
  placed = 0;
  models->removeChildren(0, models->getNumChildren());
  // Something for the key to remove: it must still be there while no mark is placed and be gone
  // once one is.
  models->addChild(new osg::Group);
  EXPECT_TRUE(press(5, kKeyBackSpace));
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(models->getNumChildren(), 1u);
  placed = 1;
  EXPECT_TRUE(press(5, kKeyBackSpace));
  EXPECT_EQ(s.znMode, 3);
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(models->getNumChildren(), 0u);
}

TEST_F(EditKeys, BackSpaceFromThePendingSignBackToItsMarker) {
  s.znSignKind = 1;
  s.znSignX = 12;
  s.znSignY = 34;
  // Starts at 0, so the 1 expected below shows that the marker put back is counted and a further
  // BackSpace in mode 5 can step back from it.
  placed = 0;
  w.curObject = ekNamed("v~ZNS00001");
  models->addChild(w.curObject.get());
  w.poleSignCount = 2;
  // The dialog's answer files must go together with the sign, or the next pending sign would pick
  // up these further signs.
  ASSERT_TRUE(folder.write("zntemp00.txt", "1\n"));
  ASSERT_TRUE(folder.write("zntemp01.txt", "1-1;\n"));
  EXPECT_TRUE(press(6, kKeyBackSpace));
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(s.znLastMode, 6);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(w.poleSignCount, 0);
  EXPECT_FALSE(kvo::fileExists("zntemp00.txt"));
  EXPECT_FALSE(kvo::fileExists("zntemp01.txt"));
  ASSERT_EQ(models->getNumChildren(), 1u);  // the marker instead of the sign
  EXPECT_EQ(ekCount(models.get(), "v~ZNS00001"), 0u);
  // The marker has a shape of its own, so its bounding centre is compared with the sign's point
  // within half a unit rather than exactly.
  EXPECT_NEAR(models->getChild(0)->getBound().center().x(), 12, 0.5);
  EXPECT_NEAR(models->getChild(0)->getBound().center().y(), 34, 0.5);
}

}  // namespace edit_keys_test
