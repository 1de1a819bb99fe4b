// The sign editor's function keys F1 and F5..F12: a table per key over
// the modes it acts in (mode after, state, nodes removed, files, messages),
// the dialog steps of F5 and F8 with scripted dialog programs, and that
// every key is taken in every mode and leaves the modes it does not list
// alone.
#include <manipulators/SignFunctionKeys.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgDB/WriteFile>

#include <hud/VornHUD.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignKeys.h>
#include <manipulators/ViewPickState.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/TukFindNode.h>
#include <scene/LampRecord.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "sign_context_fixture.h"

namespace function_keys_test {

using namespace signedit;
using plantest::PlanTest;

constexpr int F1 = kKeyF1, F5 = kKeyF5, F6 = kKeyF6, F7 = kKeyF7, F8 = kKeyF8, F9 = kKeyF9, F10 = kKeyF10,
              F11 = kKeyF11, F12 = kKeyF12;

// Names the keys remove, planted under the models group and the root.
const char* const kFkNames[] = {"0^", "1^", "2^", "3^", "4^", "5^", "6^", "7^", "8^", "9^",
                                "deldrwln", "vp_mark_line", "tmp_drwln", "bbiclick", "bbimark", "bldmark",
                                "st_select", "tmp_perp", "tmp_cenlin", "tmp_cms_znak", "tmp_polosa",
                                "tmp_zpdv", "^fnr", "tastop_n", "tastop_d", "^~", "<~", ">~", "xzero^",
                                "_st_name", "^tmp^kioafs", "^del^kioafs", "v~RAC00007", "v~ZNC00003"};

using Names = std::set<std::string>;
const Names kRouteMarks = {"0^", "1^", "2^", "3^", "4^", "5^", "6^", "7^", "8^", "9^"};
const Names kLineMarks = {"st_select", "tmp_perp"};

// The first set is taken by value, so the shared name sets stay as they are.
Names fkJoin(Names a, const Names& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Counts below start, which itself is visited. The models group hangs under the root, so a name
// planted in both is found twice from the root and once from the models group.
size_t fkCount(osg::Node* start, const std::string& name) {
  TukFindNodeAll finder(name);
  start->accept(finder);
  return finder.found.size();
}

// A tiny shape is enough, as the tests look at whether a model file loads and where it is hung,
// not at its form.
void fkWriteModel(const std::string& file) {
  osg::ref_ptr<osg::Geode> model = planedit::getMouseGeode(0, 0, 1, 1);
  ASSERT_TRUE(osgDB::writeNodeFile(*model, file)) << file;
}

// One row of a key's table: the mode pressed in, what the row sets up
// first, the mode after, the planted names gone, the messages shown,
// whether the first-point flag was cleared, and what else it checks.
struct Row {
  // Rows are aggregates, and setup and check may be left out. The two int fields come first, so
  // {9, 16, ...} reads as pressed in 9, ending in 16.
  int mode, after;
  Names removed;
  std::vector<int> boxes;
  bool firstPointCleared;
  std::function<void()> setup = {}, check = {};
};

// Fixture for the key tables. fresh builds an editor in a given mode with all removable names
// planted, run walks a table of rows over it, and gone tells which names a key took away. The plan
// tables t are not rebuilt per row.
class FunctionKeys : public signtest::SignContextTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    t.clearNetwork();
    t.clearFamilies();
    t.clearObjects();
    // The pick state is one object shared by the whole process, so it is reset here and again in
    // TearDown to keep tests apart.
    ViewPickState::instance().reset();
    // A relative path: the tests rely on the test folder being the current directory, as the other
    // bare file names below do.
    std::filesystem::create_directory("_kvo_data");
    // One lamp, at (12, 34), so the lamp markers have a file to show.
    kvo1make::LampRecord lamp;
    lamp.x = 12;
    lamp.y = 34;
    ASSERT_TRUE(folder.write("Scene000.fnr", kvo1make::encodeLamps({lamp})));
    // Comes last, since it needs the cleared tables and the lamp file in place.
    fresh(0);
  }
  void TearDown() override {
    ViewPickState::instance().reset();
    PlanTest::TearDown();
  }

  // A fresh editor in mode: the models group under the root, every
  // removable name planted in both, the current object names set and a
  // first point taken.
  void fresh(int mode) {
    // Replaces groups, work data and state but leaves t alone, so changes to t carry over from one
    // table row to the next. A row that depends on a last index has to set it in its setup.
    freshGroups(true);
    for (const char* n : kFkNames) {
      // Two separate nodes with the same name, one per group: a key that clears one group and
      // forgets the other can be seen.
      osg::ref_ptr<osg::Group> a = new osg::Group, b = new osg::Group;
      a->setName(n);
      b->setName(n);
      models->addChild(a.get());
      root->addChild(b.get());
    }
    w = SignWork();
    znResetState(s, 1);
    // Both modes are set after the reset and to the same value, so a row can tell that the key
    // changed the mode and left the last mode alone.
    s.znMode = s.znLastMode = mode;
    m.placedMarkCount = &marks;
    m.rubberBand = &band;
    hud = new VornHUD;
    hud->setRubberBand(true);
    // The prompt line of the mode. It has text from the start, so the row that expects it to be
    // blanked proves something.
    hud->addText("znakmode", 10, 750, "title", osg::Vec4f(1, 1, 1, 1), 20);
    m.hud = hud.get();
    band = true;
    marks = 3;
    // These two names are planted as well, which lets the rows see whether a key removes the
    // current objects from the scene.
    w.curObjectName = "v~RAC00007";
    w.curObjectName2 = "v~ZNC00003";
    w.line.firstPoint = true;
    // Drops boxes shown while building, so that the rows compare those of the key alone.
    takeBoxes();
  }
  bool press(int key) { return znFunctionKey(c, key); }
  // The planted names no longer twice below the root.
  Names gone() {
    // A name counts as gone when fewer than two nodes are left. Extra nodes that a key draws under
    // the same name raise the count and do not disturb this.
    Names out;
    for (const char* n : kFkNames)
      if (fkCount(root.get(), n) < 2) out.insert(n);
    return out;
  }
  // The order is fixed: fresh, then the row's setup over it, the key, the common checks and last
  // the row's own. The box list is already emptied when check runs, but lastBoxText still works
  // there.
  void run(int key, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      SCOPED_TRACE("key " + std::to_string(key) + " in mode " + std::to_string(r.mode));
      fresh(r.mode);
      if (r.setup) r.setup();
      EXPECT_TRUE(press(key));
      EXPECT_EQ(s.znMode, r.after);
      // The key must leave znLastMode alone. A changed mode can then be noticed later by comparing
      // the two.
      EXPECT_EQ(s.znLastMode, r.mode) << "the old mode is the last";
      EXPECT_EQ(gone(), r.removed);
      EXPECT_EQ(!w.line.firstPoint, r.firstPointCleared);
      EXPECT_EQ(takeBoxes(), r.boxes);
      if (r.check) r.check();
    }
  }
  // A dialog program that writes text into answer; nothing (a cancel)
  // when text is empty.
  void script(const std::string& program, const std::string& answer, const std::string& text) {
    // The text passes through the shell's printf, so the tests write \\n in C++ to get a line end
    // in the answer file. With empty text the program runs and ends without an answer, which
    // counts as a cancel.
    std::string body = "#!/bin/sh\n";
    if (!text.empty()) body += "printf '" + text + "' > " + answer + "\n";
    ASSERT_TRUE(folder.write(program, body));
    ::chmod((folder / program).c_str(), 0755);
  }
  // A node held by both groups, as the editor shows its markers.
  osg::ref_ptr<osg::MatrixTransform> shown() {
    // With two parents, the node shows by getNumParents() == 0 that it was taken out of both
    // groups.
    osg::ref_ptr<osg::MatrixTransform> n = new osg::MatrixTransform;
    models->addChild(n.get());
    root->addChild(n.get());
    return n;
  }

  osg::ref_ptr<VornHUD> hud;
  // band and marks are reached through pointers in m, so they must outlive the key presses, as
  // members do.
  bool band = true;
  int marks = 3;
};

// Presses each key in the modes 0 to 113 that its table does not list and checks that mode, names,
// flag, indexes and rubber band stay. The key still has to report itself as taken; keys outside
// the set must be passed on with false.
TEST_F(FunctionKeys, EveryFunctionKeyIsTakenInEveryModeAndChangesNothingInModesItDoesNotList) {
  // The modes each key's table lists. F12 in 50 (unlike 49 and 51), F9 in
  // 6 and 17 without free placement, F11 outside 10: nothing.
  const std::map<int, std::set<int>> listed = {
      {F1, {}},
      {F5, {94, 84, 88, 22, 73, 58, 55, 46, 48, 42, 30, 28, 20, 0, 15, 5}},
      {F6, {94, 88, 22, 73, 28, 16, 15, 13, 14, 11, 12, 10, 9, 8, 0}},
      {F7, {94, 88, 73, 37, 38, 39, 0, 22, 30, 31, 32, 34, 35}},
      {F8, {88, 22, 73, 0, 16, 5}},
      {F9, {16, 9}},
      {F10, {9}},
      {F11, {10}},
      {F12, {107, 108, 109, 110, 111, 104, 105, 103, 102, 101, 99, 100, 93, 94, 95, 96, 97, 98, 92, 89, 90, 91,
             88, 84, 85, 86, 87, 106, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
             80, 81, 82, 83, 56, 57, 58, 59, 60, 53, 54, 55, 45, 46, 47, 48, 49, 51, 52, 36, 40, 41, 42, 43, 44,
             19, 112, 113, 18, 20, 21, 10}},
  };
  std::vector<TukSysClass::Box> shown;
  // The presenter keeps a reference to shown, so shown has to live as long as keys are pressed
  // here. It takes the boxes directly, including the title and kind, which the number list does
  // not give.
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    shown.push_back(b);
    return 0;
  });
  for (const auto& [key, modes] : listed) {
    for (int mode = 0; mode <= 113; ++mode) {
      if (modes.count(mode)) continue;
      SCOPED_TRACE("key " + std::to_string(key) + " in mode " + std::to_string(mode));
      fresh(mode);
      // The last index and the saved one differ, so a key that gave the saved index back in a
      // wrong mode would turn 5 into 2.
      t.l_rac = 5;
      w.fkSavedRacLast = 2;
      // Cleared after fresh, so boxes of the setting up are not counted against the key.
      shown.clear();
      EXPECT_TRUE(press(key));
      EXPECT_EQ(s.znMode, mode);
      EXPECT_EQ(s.znLastMode, mode);
      EXPECT_TRUE(gone().empty());
      EXPECT_TRUE(w.line.firstPoint);
      EXPECT_EQ(t.l_rac, 5);
      EXPECT_TRUE(hud->isRubberBand());
      // F1 lists no modes because it acts the same in each: one box numbered -1 and no change of
      // mode.
      if (key == F1) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].number, -1);
      } else {
        EXPECT_TRUE(shown.empty());
      }
    }
  }
  // F2 to F4 are refused here as well, so this handler must not swallow them.
  for (int key : {int{'a'}, kKeyF2, kKeyF3, kKeyF4, 65293, 65535, 65482}) {
    fresh(0);
    EXPECT_FALSE(press(key)) << key;
    EXPECT_EQ(s.znMode, 0);
  }
}

// The help is compared word for word, blank lines included, so an edit of the help text needs the
// same edit here.
TEST_F(FunctionKeys, F1ShowsTheHelpBoxWithItsTitleAndLines) {
  std::vector<TukSysClass::Box> shown;
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    shown.push_back(b);
    return 0;
  });
  fresh(42);
  EXPECT_TRUE(press(F1));
  EXPECT_EQ(s.znMode, 42);
  ASSERT_EQ(shown.size(), 1u);
  // A titled OK box, the lines one after another as they stand.
  EXPECT_EQ(shown[0].number, -1);
  EXPECT_EQ(shown[0].kind, 1);
  EXPECT_EQ(shown[0].title, "Автотренажер: помощь для режима создания сцены");
  EXPECT_EQ(shown[0].text,
            "\n   стрелки - сдвиг изображения\n"
            "\n   Page Up - увеличить масштаб\n"
            "\n   Page Down - уменьшить масштаб\n"
            "\n   ' z ' - просмотр в окне\n"
            "\n   ' d ' - измерение дистанции\n"
            "\n   ' x ' - убрать маркеры нарисованных линий и другие оранжевые\n"
            "\n   ' p ' - возврат к предыдущему окну\n"
            "\n   Home - исходная позиция\n"
            "\n\n   DEBUGGING OPTIONS:\n"
            "\n   ~ - show ST-otrezki number and kon\n"
            "\n   ` - remove them and other temp nodes (_tmp_node)\n");
}

TEST_F(FunctionKeys, F5ConfirmsOrTakesTheNextStep) {
  // The rows of mode 46 write to cms[199], the last entry of the table, so it must have at least
  // 200.
  ASSERT_GE(t.cms.size(), 200u);
  // One drawn line of kind 8, written in the form of the .ld2 file, for the row of mode 84 to load
  // and show.
  DrawnLineRecord busLane;
  busLane.kind = 8;
  busLane.x2 = 10;
  const std::string ld2 = encodeDrawnLine(true, busLane);
  // What F5 does depends on data as well as on mode. In 55 a k of 3 goes on to 54, while 4 shows
  // box 176 and stays. Mode 3 acts in free placement only, so the last rows try it with and
  // without.
  run(F5, {
              {94, 107, {}, {}, false},
              {84, 104, {}, {}, false, [&] { ASSERT_TRUE(folder.write("Scene000.ld2", ld2)); },
               [&] {
                 // Two from the models group: the planted node and the one just drawn from the
                 // file.
                 EXPECT_EQ(w.drawnFile, 2);
                 EXPECT_EQ(fkCount(models.get(), "4^"), 2u) << "the bus lane drawn";
               }},
              {88, 89, {}, {}, false, {},
               [&] {
                 // F5, F6 and F8 all lead from 88 to 89 and differ in this value: 3, 4 and 20. The
                 // three ^fnr nodes are the two planted ones and the marker of the single lamp.
                 EXPECT_EQ(s.znMode89Kind, 3);
                 EXPECT_TRUE(w.lamps.lampMarksShown);
                 EXPECT_EQ(fkCount(root.get(), "^fnr"), 3u);
               }},
              {22, 73, {}, {}, false},
              {73, 61, {}, {}, true},
              {58, 59, {}, {}, false},
              {55, 54, {}, {}, false, [&] { t.cms[0].k = 3; }},
              {55, 55, {}, {176}, false, [&] { t.cms[0].k = 4; }},
              {46, 53, {}, {}, false,
               [&] {
                 // 198 is the highest last index that still has a free entry behind it. The
                 // leftover 7 there has to be cleared.
                 t.l_cms = 198;
                 t.cms[199].k = 7;
               },
               [&] {
                 // The entry 199 is prepared, but l_cms stays at 198, so the entry is not yet part
                 // of the table and a cancel has nothing to undo there.
                 EXPECT_EQ(t.cms[199].k, 0);
                 EXPECT_EQ(t.l_cms, 198);
                 EXPECT_EQ(w.curObjectName, "Nothing");
                 EXPECT_EQ(w.curObjectName2, "Nothing");
                 EXPECT_TRUE(w.lamps.lampMarksShown);
               }},
              {46, 0, {}, {55}, false, [&] { t.l_cms = 199; },
               [&] {
                 // With l_cms at 199 no entry is free: box 55, back to mode 0, and the lamp
                 // markers are not shown.
                 EXPECT_NE(lastBoxText().find("l_cms > LIM200"), std::string::npos);
                 EXPECT_FALSE(w.lamps.lampMarksShown);
               }},
              {30, 31, {}, {}, false, [&] { w.handler.kioClicks = 2; }, [&] { EXPECT_EQ(w.handler.kioClicks, 0); }},
              {28, 28, {}, {}, false, [&] { w.handler.route.current = 0; },
               [&] { EXPECT_FALSE(folder.has("routshow.txt")); }},
              {28, 28, kRouteMarks, {}, false,
               [&] {
                 // An existing route file is replaced by the current route's number and not
                 // appended to. With route 0 in the row before, no file is written.
                 w.handler.route.current = 5;
                 ASSERT_TRUE(folder.write("routshow.txt", "1\n2\n"));
               },
               [&] { EXPECT_EQ(folder.read("routshow.txt"), "5\n"); }},
              {20, 20, {}, {33}, false, {},
               [&] { EXPECT_NE(lastBoxText().find("\n(произвольная расстановка знаков)"), std::string::npos); }},
              // Free placement on, off, and refused.
              {0, 3, {}, {}, false, [&] { s.znFreePlacementAllowed = 1; },
               [&] {
                 EXPECT_EQ(s.znFreePlacement, 1);
                 EXPECT_EQ(s.znSignKind, 1);
                 EXPECT_EQ(marks, 0);
               }},
              {3, 0, {}, {}, false,
               [&] {
                 s.znFreePlacement = 1;
                 s.znSignKind = 1;
               },
               [&] {
                 EXPECT_EQ(s.znFreePlacement, 0);
                 EXPECT_EQ(s.znSignKind, 0);
                 EXPECT_EQ(marks, 0);
               }},
              {0, 0, {}, {}, false,
               [&] { s.znSignKind = 1; },
               [&] { EXPECT_EQ(s.znSignKind, 0); }},
              {0, 0, {}, {92}, false, [&] { s.znFreePlacementAllowed = 0; },
               [&] {
                 // Refused with box 92 before the marks are dropped, so the three marks are still
                 // there.
                 EXPECT_EQ(s.znFreePlacement, 0);
                 EXPECT_EQ(marks, 3);
               }},
              // Mode 3 of an ordinary sign is no free placement.
              {3, 3, {}, {}, false, [&] { s.znFreePlacement = 0; },
               [&] {
                 EXPECT_EQ(s.znFreePlacement, 0);
                 EXPECT_EQ(s.znSignKind, 0);
                 EXPECT_EQ(marks, 3);
               }},
              {5, 5, {}, {}, false, [&] { s.znFreePlacement = 1; }},
          });
}

// The second press works because the first has set znFreePlacement; without it F5 does nothing in
// mode 3.
TEST_F(FunctionKeys, F5TwiceEntersAndLeavesFreePlacement) {
  fresh(0);
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 3);
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(s.znFreePlacement, 0);
  EXPECT_TRUE(takeBoxes().empty());
}

// F5 toggles the scene switches by name and F6 puts all of them back on when leaving for mode 10.
// Three presses of F5 leave them off, so that F6 has something to restore.
TEST_F(FunctionKeys, F5AndF6InMode15FlipTheSceneSwitchesAndShowEverythingAgain) {
  fresh(15);
  osg::ref_ptr<osg::Switch> sw5 = new osg::Switch, sw8 = new osg::Switch, stabs = new osg::Switch;
  sw5->setName("@sw005");
  sw8->setName("@sw008");
  sw5->addChild(new osg::Group, true);
  sw8->addChild(new osg::Group, true);
  // One switch sits a level deeper, so the search must go down the tree and not stop at the
  // children of the root.
  osg::ref_ptr<osg::Group> inner = new osg::Group;
  inner->addChild(sw8.get());
  root->addChild(sw5.get());
  root->addChild(inner.get());
  stabs->addChild(new osg::Group, false);
  w.background.stabPlaced = true;
  w.background.stabShown = false;
  w.background.stabModels = stabs;

  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 15);
  EXPECT_FALSE(sw5->getValue(0));
  EXPECT_FALSE(sw8->getValue(0));
  // Slots 0 and 2 belong to the two switches planted here. The others are not found, and their on
  // flags stay true while the found ones flip.
  EXPECT_EQ((std::vector<bool>(w.fkSwitchFound, w.fkSwitchFound + 4)), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ((std::vector<bool>(w.fkSwitchOn, w.fkSwitchOn + 4)), (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(press(F5));
  EXPECT_TRUE(sw5->getValue(0));
  EXPECT_TRUE(sw8->getValue(0));
  EXPECT_TRUE(press(F5));

  EXPECT_TRUE(press(F6));
  EXPECT_EQ(s.znMode, 10);
  EXPECT_EQ(s.znLastMode, 15);
  EXPECT_TRUE(sw5->getValue(0));
  EXPECT_TRUE(sw8->getValue(0));
  // The stab models were hidden by hand before; F6 shows them too and sets the flag to match.
  EXPECT_TRUE(stabs->getValue(0));
  EXPECT_TRUE(w.background.stabShown);
  EXPECT_EQ((std::vector<bool>(w.fkSwitchOn, w.fkSwitchOn + 4)), (std::vector<bool>{true, true, true, true}));
  EXPECT_TRUE(takeBoxes().empty());
}

// Runs the dialog of mode 48 through each way it can end. A good answer shows a preview and moves
// to 49 without storing a row.
TEST_F(FunctionKeys, F5InMode48PreviewsTheRacObjectOfTheDialogsAnswer) {
  // The third line of the answer is the model number, so 3 finds this file and 4 has none.
  fkWriteModel("_kvo_data/rac3.ive");
  // Added once for all cases, since fresh does not clear the network. The picked line below
  // crosses it at x = 30.
  const int seg = addSegment(0, 0, 100, 0, 2);
  const auto pick = [&] {
    w.line.seg = seg;
    w.line.end = 2;
    w.line.x1 = 30;
    w.line.y1 = -20;
    w.line.x2 = 30;
    w.line.y2 = 20;
  };
  struct Case {
    const char* what;
    const char* answer;  // nullptr: no program; "": a cancel
    std::int16_t flagWord;
    int yes;
    int after;
    std::vector<int> boxes;
    std::int16_t flagWordAfter;
  };
  const Case cases[] = {
      {"no program", nullptr, 0, 1, 48, {1}, 0},
      {"cancelled", "", 0, 1, 48, {}, 0},
      {"previewed", "1\\n1\\n3\\n", 0, 1, 49, {}, 1},
      {"other flag, kept", "1\\n1\\n3\\n", 2, 1, 49, {163}, 2},
      {"other flag, refused", "1\\n1\\n3\\n", 2, 0, 48, {163}, 2},
      {"short answer", "1\\n", 0, 1, 48, {5}, 0},
      {"model missing", "1\\n0\\n4\\n", 0, 1, 0, {55}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fresh(48);
    pick();
    // The program and answer of the case before are removed, or the case without a program would
    // still find one.
    std::filesystem::remove("kwb12.exe");
    std::filesystem::remove("kwb12.out");
    // A null answer writes no program at all, which gives box 1; an empty one writes a program
    // that gives no answer and so ends silently.
    if (k.answer) script("kwb12.exe", "kwb12.out", k.answer);
    w.racFlagWord = k.flagWord;
    answer = k.yes;
    EXPECT_TRUE(press(F5));
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(takeBoxes(), k.boxes);
    EXPECT_EQ(w.racFlagWord, k.flagWordAfter);
    if (!k.answer) {
      EXPECT_NE(lastBoxText().find("kwb12.exe"), std::string::npos);
    }
    // The table is empty, so the new object gets number 0 and not the 7 of the planted name. The
    // polosa marker adds a third node to the two planted, and the answer file is used up.
    if (k.after == 49) {
      EXPECT_EQ(w.curObjectName, "v~RAC00000");
      EXPECT_EQ(w.fkRacPut.number, 0);
      EXPECT_EQ(w.racLane, 1);
      EXPECT_EQ(w.racModel, 3);
      EXPECT_EQ(fkCount(root.get(), "tmp_polosa"), 3u);
      EXPECT_EQ(fkCount(models.get(), "v~RAC00000"), 1u);
      EXPECT_FALSE(folder.has("kwb12.out"));
    } else {
      EXPECT_EQ(w.curObjectName, "v~RAC00007");
    }
    EXPECT_EQ(t.l_rac, -1) << "F2 stores it";
  }
}

// Goes through mode 42 without fresh in between, since the later steps need the wire and sign left
// by the first. It covers a lane that fits, a refused one, a cancel, a missing program and a
// missing model.
TEST_F(FunctionKeys, F5InMode42HangsTheSuspendedSignOnItsLane) {
  fkWriteModel("_kvo_data/zn_5_823.ive");
  Kvo1ParmClass p;
  p.KVOflagParm();
  // Taken from the parameters, so the expected lane still fits when the lane width is changed.
  const double laneW = p.laneWidth();
  // The wire line ends one lane width below the sign point, which is why lane 1 fits and lane 4
  // leads to question 162. curObject is the node the sign is hung under.
  const auto wire = [&] {
    w.wire.signX = 50;
    w.wire.signY = 10;
    w.wire.lx1 = 50;
    w.wire.ly1 = 10 - laneW;
    w.wire.lineState = 2;
    w.curObject = new osg::MatrixTransform;
    models->addChild(w.curObject.get());
  };
  // The answer for lane 1 fits; lane 4 asks 162.
  fresh(42);
  wire();
  script("kwb11.exe", "kwb11.out", "1\\n1\\n3\\n");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 43);
  EXPECT_TRUE(takeBoxes().empty());
  ASSERT_TRUE(w.fkSuspendedPreview.valid());
  ASSERT_EQ(w.fkSuspendedPreview->getNumParents(), 1u);
  EXPECT_EQ(w.fkSuspendedPreview->getParent(0), w.curObject.get());
  // Just under the wire, which hangs at the suspended-sign height.
  ASSERT_TRUE(w.fkSuspendedPreview->asTransform() && w.fkSuspendedPreview->asTransform()->asMatrixTransform());
  // The place is read from the matrix: 2 cm below the wire's height from the parameters, at the x
  // of the sign point.
  const osg::Vec3d hungAt = w.fkSuspendedPreview->asTransform()->asMatrixTransform()->getMatrix().getTrans();
  EXPECT_NEAR(hungAt.z(), parm2.znPodvZ() - 0.02, 1e-6);
  EXPECT_NEAR(hungAt.x(), 50, 1e-6);
  EXPECT_EQ(w.racModel, 3);
  EXPECT_EQ(fkCount(root.get(), "st_select"), 0u);
  EXPECT_EQ(w.racFlagWord, 1);

  // Holds a reference, so the node still exists and its parents can be counted after the editor
  // has let go of it.
  const osg::ref_ptr<osg::Node> first = w.fkSuspendedPreview;
  s.znMode = s.znLastMode = 42;
  script("kwb11.exe", "kwb11.out", "4\\n1\\n3\\n");
  // No to question 162 sends the user back to 41 to draw the wire line again, so the line state
  // and its points are cleared with it.
  answer = 0;
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 41);
  EXPECT_EQ(takeBoxes(), std::vector<int>{162});
  EXPECT_EQ(first->getNumParents(), 0u) << "the earlier sign leaves the wire";
  EXPECT_FALSE(w.fkSuspendedPreview.valid());
  EXPECT_EQ(w.wire.lineState, 0);
  EXPECT_EQ(w.wire.lx1, 0);

  // Cancelled, and no program: the mode stays.
  s.znMode = s.znLastMode = 42;
  script("kwb11.exe", "kwb11.out", "");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 42);
  EXPECT_TRUE(takeBoxes().empty());
  std::filesystem::remove("kwb11.exe");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 42);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_NE(lastBoxText().find("kwb11.exe"), std::string::npos);

  // A model type without its file.
  w.wire.lx1 = 50;
  // The refused lane has zeroed the line, so it is set again. Model 5 has no file, which ends in
  // mode 0 with box 55.
  w.wire.ly1 = 10 - laneW;
  script("kwb11.exe", "kwb11.out", "1\\n1\\n5\\n");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
}

// Covers the two dialogs without an answer. A missing program shows box 1 naming it and keeps the
// mode, and a cancel is silent.
TEST_F(FunctionKeys, TheSignAndObjectDialogsNeedTheirProgram) {
  // Sign choice: no program for a line across a street, then a line that
  // crosses no street.
  fresh(5);
  addSegment(0, 0, 100, 0);
  // The line from y = -5 to 5 at x = 50 crosses the segment, so the step gets as far as looking
  // for its program.
  s.znSignX = 50, s.znSignY = -5;
  s.znSignDirX = 50, s.znSignDirY = 5;
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_NE(lastBoxText().find("kwb04.exe"), std::string::npos);
  script("kwb04.exe", "zntemp01.txt", "");
  // This line lies beyond the segment's end at 100. The program now exists, so box 18 and the
  // return to mode 3 come from the missing street.
  s.znSignX = 200, s.znSignY = 5;
  s.znSignDirX = 201, s.znSignDirY = 6;
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, 3);
  EXPECT_EQ(s.znLastMode, 5);
  EXPECT_EQ(takeBoxes(), std::vector<int>{18});

  // Object dialog in free placement: no program, then a cancel.
  fresh(5);
  s.znFreePlacement = 1;
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_NE(lastBoxText().find("kwb08.exe"), std::string::npos);
  script("kwb08.exe", "kwb08res.out", "");
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, 5);
  EXPECT_TRUE(takeBoxes().empty());
}

// Follows one object from F8 over the F9 toggles to the next F8, which must begin without old
// adjustments.
TEST_F(FunctionKeys, F8ShowsTheChosenObjectAtTheMarkAndF9LetsTheKeysAdjustIt) {
  objecttest::ObjectLibrary library(folder, 3, "00001_column.ive");
  library.dialog(objecttest::objectAnswer(3, "00001_column.ive", 45, 2, 0.5));
  fresh(5);
  s.znFreePlacement = 1;
  s.znSignX = 12;
  s.znSignY = -7;
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, 6);
  EXPECT_TRUE(takeBoxes().empty());
  // A reference to the live preview, so the later checks read the current values and need no
  // second fetch.
  const ObjectPreview& p = w.preview;
  ASSERT_TRUE(p.node.valid());
  EXPECT_EQ(p.node.get(), w.curObject.get());
  EXPECT_EQ(p.node->getName(), "v~NOB00000");
  EXPECT_EQ(p.baseX, 12);
  EXPECT_EQ(p.baseY, -7);
  EXPECT_FLOAT_EQ(p.baseZ, 0.5f);
  EXPECT_FLOAT_EQ(p.baseAngle, 45);
  EXPECT_FLOAT_EQ(p.baseScale, 2);
  EXPECT_EQ(p.flag, 0);
  // The matrix rebuilt from the preview's base values equals the one on the node, so the first
  // adjustment starts from what is shown.
  EXPECT_EQ(znPreviewMatrix(p), p.node->getMatrix());

  // F9 between 6 and 17: the flag with the mode.
  EXPECT_TRUE(press(F9));
  EXPECT_EQ(s.znMode, 17);
  EXPECT_EQ(p.flag, 1);
  EXPECT_TRUE(press(F9));
  EXPECT_EQ(s.znMode, 6);
  EXPECT_EQ(p.flag, 0);

  // A new object starts unadjusted, also when its dialog is cancelled.
  EXPECT_TRUE(press(F9));
  ASSERT_EQ(p.flag, 1);
  // Leaves an adjustment behind while the flag is 1. The next F8 has to clear both, even though
  // its dialog is cancelled and the mode stays 5.
  ASSERT_TRUE(znAdjustPreviewValue(w.preview, '('));
  s.znMode = 5;
  library.dialog("");
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, 5);
  EXPECT_EQ(p.flag, 0);
  EXPECT_EQ(p.dAngle, 0);
}

TEST_F(FunctionKeys, F6TakesTheSecondChoice) {
  const auto oneNamed = [&] {
    // Setting l_st back to 0 makes the new segment number 1 again, whatever earlier rows have
    // added. Its name index 0 is also the last name, so each segment in the network is named.
    t.l_st = 0;
    const int seg = addSegment(0, 0, 100, 0);
    t.stid[seg] = 0;
    t.l_stn = 0;
  };
  run(F6, {
              {94, 110, {}, {}, false},
              {88, 89, {}, {}, false, {},
               [&] {
                 EXPECT_EQ(s.znMode89Kind, 4);
                 EXPECT_TRUE(w.lamps.lampMarksShown);
               }},
              {22, 84, {}, {}, false, [&] { w.drawn.drwCount = 3; },
               [&] {
                 // The count goes back to -1, empty, and a new tmp_drwln group is hung under the
                 // root to take the lines drawn next.
                 EXPECT_EQ(w.drawn.drwCount, -1);
                 ASSERT_TRUE(w.drawnGroup.valid());
                 EXPECT_EQ(w.drawnGroup->getName(), "tmp_drwln");
                 EXPECT_EQ(w.drawnGroup->getParent(0), root.get());
               }},
              {73, 74, {}, {}, true},
              {28, 28, kRouteMarks, {}, false,
               [&] {
                 // With a current route F6 deletes the route file and the marks. The row after it
                 // has no route and keeps both, which shows that the route decides and not the
                 // file.
                 w.handler.route.current = 2;
                 ASSERT_TRUE(folder.write("routshow.txt", "2\n"));
               },
               [&] { EXPECT_FALSE(folder.has("routshow.txt")); }},
              {28, 28, {}, {}, false,
               [&] { ASSERT_TRUE(folder.write("routshow.txt", "2\n")); },
               [&] { EXPECT_TRUE(folder.has("routshow.txt")) << "no route"; }},
              {16, 9, {}, {}, false},
              {13, 12, {"2^"}, {}, false},
              {14, 12, {"2^"}, {}, false},
              {11, 10, {}, {}, false},
              {12, 10, {}, {}, false},
              {10, 9, {"xzero^", "_st_name", "1^", "2^", "^~", "<~", ">~"}, {}, false},
              {9, 0, {"1^", "2^"}, {}, false},
              // The naming steps: the names wiped after question 39, and
              // a network whose every segment is named.
              {8, 0, {"1^", "2^", "_st_name"}, {39}, false, oneNamed,
               [&] {
                 // Wiping the names takes back both the segment's index and the table's last
                 // index; one without the other would leave an index to a missing name.
                 EXPECT_EQ(t.stid[1], -1);
                 EXPECT_EQ(t.l_stn, -1);
               }},
              {0, 9, {}, {}, false, oneNamed},
          });
}

TEST_F(FunctionKeys, F7StepsBack) {
  // Held outside the rows, so the marker still exists and can be examined after the editor has
  // dropped it.
  osg::ref_ptr<osg::MatrixTransform> marker;
  const auto withMarker = [&] {
    marker = shown();
    w.curMarker = marker;
  };
  const auto markerGone = [&] {
    EXPECT_FALSE(w.curMarker.valid());
    EXPECT_EQ(marker->getNumParents(), 0u);
  };
  // Gives all counters values other than 0, so each check below proves a real reset. Mode 30
  // clears them all, while 31, 32, 34 and 35 are checked for their own click count.
  const auto kioskBusy = [&] {
    w.handler.kioClicks = 2;
    w.handler.delClicks = 3;
    w.handler.kiosk.kioCount = 4;
    w.handler.kiosk.afsCount = 5;
    w.handler.kiosk.allocated = true;
  };
  run(F7, {
              {94, 94, {"tastop_n", "tastop_d", "^~", "<~", ">~"}, {}, false, {},
               [&] {
                 // Mode 94 stays, but its hint is switched off and the prompt planted by fresh is
                 // blanked.
                 EXPECT_EQ(s.znMode94Hint, 0);
                 EXPECT_EQ(hud->getText("znakmode")->getText().createUTF8EncodedString(), "");
               }},
              {88, 91, kLineMarks, {}, true},
              {73, 78, {}, {}, true},
              {37, 0, {"^fnr"}, {}, false, withMarker, markerGone},
              {38, 0, {"^fnr"}, {}, false, withMarker, markerGone},
              {39, 0, {"^fnr"}, {}, false, withMarker, markerGone},
              {0, 93, {}, {}, false},
              {22, 0, {}, {}, false},
              {30, 0, {"^tmp^kioafs"}, {}, false, kioskBusy,
               [&] {
                 EXPECT_EQ(w.handler.kiosk.kioCount, 0);
                 EXPECT_EQ(w.handler.kiosk.afsCount, 0);
                 EXPECT_EQ(w.handler.kioClicks, 0);
                 EXPECT_FALSE(w.handler.kiosk.allocated);
               }},
              {31, 30, {}, {}, false, kioskBusy, [&] { EXPECT_EQ(w.handler.kioClicks, 0); }},
              {32, 31, {"^tmp^kioafs"}, {}, false, kioskBusy, [&] { EXPECT_EQ(w.handler.kioClicks, 0); }},
              {34, 30, {}, {}, false, kioskBusy, [&] { EXPECT_EQ(w.handler.delClicks, 0); }},
              {35, 30, {"^del^kioafs"}, {}, false, kioskBusy, [&] { EXPECT_EQ(w.handler.delClicks, 0); }},
          });
}

TEST_F(FunctionKeys, F8TakesTheThirdChoiceAndRequestsAPick) {
  // The same object the handler uses. Rows that depend on it reset it first, since fresh does not.
  ViewPickState& pick = ViewPickState::instance();
  run(F8, {
              {88, 89, {}, {}, false, {}, [&] { EXPECT_EQ(s.znMode89Kind, 20); }},
              {22, 88, kRouteMarks, {}, false, [&] { ASSERT_TRUE(folder.write("routshow.txt", "3\n")); },
               [&] {
                 EXPECT_EQ(s.znRouteShowOn, 1);
                 EXPECT_FALSE(folder.has("routshow.txt"));
               }},
              {73, 82, {}, {}, true},
              {0, 18, {}, {}, false, [&] { pick.reset(); }, [&] { EXPECT_TRUE(pick.objectPickEnabled); }},
              {0, 0, {}, {}, false,
               [&] {
                 // A selection still shown, or one being cancelled, blocks a new pick: the mode
                 // stays 0 and picking is not enabled.
                 pick.reset();
                 pick.selectionShown = true;
               },
               [&] { EXPECT_FALSE(pick.objectPickEnabled); }},
              {0, 0, {}, {}, false,
               [&] {
                 pick.reset();
                 pick.selectionCancel = true;
               },
               [&] { EXPECT_FALSE(pick.objectPickEnabled); }},
              // No crossing file: the plates are refused, the mode stays.
              {16, 16, {}, {3}, false},
              {5, 5, {}, {}, false, [&] { s.znFreePlacement = 0; }},
          });
}

TEST_F(FunctionKeys, F9F10AndF11) {
  // Mode 17 is reached by F9 in mode 6; the next frame shows its prompt.
  const auto adjusting = [&] {
    // Gets to mode 17 through F9 itself, so the preview flag is 1 as in use. The last mode is then
    // set level with the mode, because run compares it with the row's 17.
    s.znFreePlacement = 1;
    s.znMode = 6;
    press(F9);
    s.znLastMode = s.znMode;
  };
  run(F9, {
              {6, 17, {}, {}, false, [&] { s.znFreePlacement = 1; }, [&] { EXPECT_EQ(w.preview.flag, 1); }},
              {17, 6, {}, {}, false, adjusting, [&] { EXPECT_EQ(w.preview.flag, 0); }},
              {6, 6, {}, {}, false},
              {17, 17, {}, {}, false,
               [&] {
                 // Free placement is switched off after mode 17 was reached, so F9 must leave mode
                 // and flag alone.
                 adjusting();
                 s.znFreePlacement = 0;
               },
               [&] { EXPECT_EQ(w.preview.flag, 1); }},
              {16, 16, {}, {33}, false},
              {9, 16, {}, {}, false},
          });
  fkWriteModel("_kvo_data/X-zero.ive");
  // The two planted xzero^ nodes remain and the loaded model makes the third, so the name does not
  // count as gone.
  run(F10, {{9, 10, {"2^", "^~", "<~"}, {}, false, {}, [&] { EXPECT_EQ(fkCount(root.get(), "xzero^"), 3u); }}});
  run(F11, {{10, 11, {"1^"}, {}, false}});
}

// F12 leads each step back to the mode it came from, removes its markers and restores what it had
// taken. The rows are built in loops, as neighbouring modes share their expectations, with mode 50
// left out of its range.
TEST_F(FunctionKeys, F12CancelsTheStepAndGivesBackTheSavedLastIndexes) {
  const Names drawnMarks = {"1^", "2^", "3^", "4^", "deldrwln"};
  const Names groupMarks = {"v~RAC00007", "tmp_cms_znak", "tmp_perp", "tmp_polosa", "st_select"};
  osg::ref_ptr<osg::MatrixTransform> marker, hung;
  ViewPickState& pick = ViewPickState::instance();
  // The step has moved the last index from 2 to 5. F12 puts 2 back, which drops the rows above it
  // without clearing them one by one.
  const auto racTaken = [&] {
    t.l_rac = 5;
    w.fkSavedRacLast = 2;
  };
  const auto racBack = [&] { EXPECT_EQ(t.l_rac, 2); };
  const auto suspended = [&] {
    t.l_znak1 = 10;
    t.l_zpodv = 4;
    w.fkSavedZn1Last = 8;
    // A saved last index of -1 means an empty table and has to be given back like any other, not
    // taken for nothing saved.
    w.fkSavedZpodvLast = -1;
    marker = shown();
    w.curMarker = marker;
    w.curObject = shown();
    hung = new osg::MatrixTransform;
    // The sign hangs below the wire object and not in a group, so it must be detached from there;
    // the check counts its parents.
    w.curObject->addChild(hung.get());
    w.fkSuspendedPreview = hung;
  };
  const auto suspendedBack = [&] {
    EXPECT_EQ(t.l_znak1, 8);
    EXPECT_EQ(t.l_zpodv, -1);
    EXPECT_EQ(marker->getNumParents(), 0u);
    EXPECT_EQ(hung->getNumParents(), 0u);
    EXPECT_FALSE(w.fkSuspendedPreview.valid());
  };
  const auto picked = [&] {
    pick.reset();
    // All three selection flags are set, and F12 must clear them yet leave object picking enabled,
    // so the user can pick again at once.
    pick.selectionShown = pick.selectionCancel = pick.pickAvailable = true;
    marker = shown();
    w.pickMark = marker;
  };
  const auto pickedBack = [&] {
    EXPECT_FALSE(pick.selectionShown);
    EXPECT_FALSE(pick.selectionCancel);
    EXPECT_FALSE(pick.pickAvailable);
    EXPECT_TRUE(pick.objectPickEnabled);
    EXPECT_EQ(marker->getNumParents(), 0u);
  };
  const auto bandOff = [&] { EXPECT_FALSE(hud->isRubberBand()); };
  std::vector<Row> rows;
  for (int mode = 107; mode <= 111; ++mode)
    rows.push_back({mode, 94, {"1^", "2^", "3^", "4^", "6^", "7^"}, {}, true, {}, bandOff});
  for (int mode : {104, 105})
    rows.push_back({mode, 0, drawnMarks, {}, true, [&] { w.drawnFile = 2; }, [&] { EXPECT_EQ(w.drawnFile, 0); }});
  rows.push_back({103, 101, {}, {}, true, {}, bandOff});
  rows.push_back({102, 101, {"bbiclick"}, {}, false});
  rows.push_back({101, 94, {"bbimark", "bbiclick"}, {}, false});
  // The measuring modes return to the mode remembered in distReturnMode, here 73, and not to a
  // fixed one.
  for (int mode : {99, 100}) rows.push_back({mode, 73, {}, {}, true, [&] { w.distReturnMode = 73; }, bandOff});
  for (int mode = 93; mode <= 98; ++mode)
    rows.push_back({mode, 0, {"bldmark", "st_select", "tmp_perp"}, {}, true, [&] { w.picks.bldSelected = 4; },
                    [&] {
                      EXPECT_EQ(w.picks.bldSelected, -1);
                      // Two things are switched off: the flag m.rubberBand points to and the band
                      // of the HUD itself.
                      EXPECT_FALSE(band);
                      bandOff();
                    }});
  rows.push_back({92, 88, {"tastop_d"}, {}, false, [&] { w.handler.tasSelected = 3; },
                  [&] { EXPECT_EQ(w.handler.tasSelected, -1); }});
  for (int mode : {89, 90, 91}) rows.push_back({mode, 88, kLineMarks, {}, true});
  rows.push_back({88, 22, fkJoin(fkJoin(kRouteMarks, kLineMarks), {"^fnr"}), {}, true});
  for (int mode : {84, 85, 86, 87, 106})
    rows.push_back({mode, 0, {"vp_mark_line", "tmp_drwln"}, {}, true, [&] { w.drawn.drwCount = 4; },
                    [&] {
                      EXPECT_EQ(w.drawn.drwCount, -1);
                      bandOff();
                    }});
  for (int mode = 61; mode <= 83; ++mode)
    rows.push_back({mode, 0, {"st_select", "tmp_perp", "tmp_cenlin"}, {}, true});
  for (int mode = 56; mode <= 60; ++mode) rows.push_back({mode, 0, {"v~RAC00007", "st_select", "tmp_perp"}, {}, true});
  for (int mode = 53; mode <= 55; ++mode) rows.push_back({mode, 0, fkJoin(groupMarks, {"v~ZNC00003"}), {}, true});
  for (int mode : {45, 46, 47, 48, 49, 51, 52}) rows.push_back({mode, 0, groupMarks, {}, true, racTaken, racBack});
  // No index taken: the table stays.
  rows.push_back({47, 0, groupMarks, {}, true, [&] { t.l_rac = 5; }, [&] { EXPECT_EQ(t.l_rac, 5); }});
  // These modes go back to 20 and not to 0, and the first-point flag stays as it was.
  for (int mode : {36, 40, 41, 42, 43, 44})
    rows.push_back({mode, 20, {"v~RAC00007", "tmp_zpdv", "^fnr"}, {}, false, suspended, suspendedBack});
  for (int mode : {19, 112, 113}) rows.push_back({mode, 0, {}, {}, false, picked, pickedBack});
  for (int mode : {18, 20, 21}) rows.push_back({mode, 0, {}, {}, false});
  rows.push_back({10, 12, {"1^"}, {}, false});
  run(F12, rows);
}

}  // namespace function_keys_test
