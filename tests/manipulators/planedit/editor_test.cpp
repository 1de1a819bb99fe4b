// The plan editor driven by events: its view, the keys, the release order,
// drawing streets and placing start positions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <manipulators/PlanTables.h>

#include "editor_fixture.h"
#include "hostile_files.h"

using namespace plantest;
using GA = osgGA::GUIEventAdapter;

namespace {

class PlanEditor : public EditorTest {};

TEST_F(PlanEditor, HomeTakesTheCameraExtentsAndScalesTheMarkers) {
  open(0);
  EXPECT_FLOAT_EQ(editor->getHalfWidth(), 400.f);
  EXPECT_FLOAT_EQ(editor->getHalfHeight(), 300.f);
  EXPECT_FLOAT_EQ(editor->getCarMarkerSize(), 2.5f) << "8 x 400 / 1280";
  // A new scene: no segment, no position, corners at the default size.
  EXPECT_EQ(t.l_st, 0);
  EXPECT_EQ(t.l_car, -1);
  EXPECT_EQ(childrenNamed(root.get(), "xzero1"), 2);
  EXPECT_TRUE(editor->getGridSwitch() && editor->getGridSwitch()->getNumChildren() == 1);
  EXPECT_EQ(editor->getGridSwitch()->getChild(0)->getNodeMask(), 15u) << "the grid is never picked";
  // Every editor group hangs under the first child of "models".
  EXPECT_EQ(editor->getModelsChild(), models->getChild(0));
  // A second start places the view again and adds one more pair of corners.
  osg::ref_ptr<GA> e = new GA;
  editor->init(*e, *view);
  EXPECT_EQ(childrenNamed(root.get(), "xzero1"), 4);
}

TEST_F(PlanEditor, MovementFollowsTheTimeBetweenEvents) {
  open(0);
  frame(1.0);
  key(GA::KEY_Up);
  const double y0 = editor->getEye().y();
  frame(2.0);
  EXPECT_NEAR(editor->getEye().y() - y0, 0.3 * 400 * 1.0, 1e-3) << "0.3 half widths a second";
  keyUp(GA::KEY_Up);
  // A step back in time moves nothing.
  key(GA::KEY_Page_Up);
  const float w = editor->getHalfWidth();
  frame(1.5);
  EXPECT_FLOAT_EQ(editor->getHalfWidth(), w);
  // Zooming in at 60 equal frames shrinks by 1 - 0.1/60 each.
  frame(1.5 + 1.0 / 60);
  EXPECT_NEAR(editor->getHalfWidth(), w * (1 - 0.1 / 60), 1e-3);
  // A very long step stops at the smallest extent instead of turning the
  // view inside out.
  frame(1000.0);
  EXPECT_GE(editor->getHalfWidth(), KVO_pl_MAN::kMinHalfExtent);
  EXPECT_GE(editor->getHalfHeight(), KVO_pl_MAN::kMinHalfExtent);
  keyUp(GA::KEY_Page_Up);
}

TEST_F(PlanEditor, KeysActAndAreTakenAsTheTableSays) {
  open(0);
  struct Row {
    int key;
    bool taken;
  };
  const Row rows[] = {
      {'[', false}, {']', false}, {'k', true}, {GA::KEY_Return, true}, {',', true}, {'x', false},
      {GA::KEY_Up, true}, {GA::KEY_KP_Page_Down, true}, {GA::KEY_Tab, true},
  };
  for (const Row& r : rows) EXPECT_EQ(key(r.key), r.taken) << r.key;
  EXPECT_TRUE(editor->getTurnLeft());
  EXPECT_FALSE(keyUp('['));
  EXPECT_TRUE(keyUp(GA::KEY_KP_Page_Down));
  EXPECT_FALSE(keyUp('x'));

  // Snap modes cycle with their texts.
  const char* snaps[] = {"X  snap", "Y  snap", "Cr snap", "No snap"};
  for (const char* s : snaps) {
    key('a');
    EXPECT_EQ(hudText("span"), s);
  }
  // Road kinds are exclusive; the second press switches the kind off.
  key('(');
  key(';');
  EXPECT_FALSE(editor->getRoadKinds().oneway);
  EXPECT_TRUE(editor->getRoadKinds().circle);
  EXPECT_FALSE(editor->getHUD()->hasText("oneway"));
  EXPECT_EQ(hudText("circle"), "Circle");
  key(';');
  EXPECT_FALSE(editor->getRoadKinds().circle);
  EXPECT_FALSE(editor->getHUD()->hasText("circle"));
  // Grid off and on, zoom box on and off.
  key('g');
  EXPECT_FALSE(editor->getGridSwitch()->getValue(0));
  key('g');
  EXPECT_TRUE(editor->getGridSwitch()->getValue(0));
  key('z');
  EXPECT_TRUE(editor->isZoomBoxMode());
  key('z');
  EXPECT_FALSE(editor->isZoomBoxMode());
}

// The bounds of a bar of the display (empty when there is none).
osg::BoundingBox barBounds(const VornHUD* hud, const std::string& name) {
  for (unsigned i = 0; i < hud->getNumChildren(); ++i)
    if (const osg::Geode* g = hud->getChild(i)->asGeode())
      for (unsigned d = 0; d < g->getNumDrawables(); ++d)
        if (g->getDrawable(d)->getName() == name) return g->getDrawable(d)->getBoundingBox();
  return osg::BoundingBox();
}

// The keys a help line names: the part of each entry before " - ", the
// entries parted by a comma and two blanks.
std::set<std::string> keysNamed(const std::string& line) {
  std::set<std::string> keys;
  size_t from = 0;
  while (from < line.size()) {
    size_t end = line.find(",  ", from);
    if (end == std::string::npos) end = line.size();
    const std::string entry = line.substr(from, end - from);
    const size_t dash = entry.find(" - ");
    std::istringstream words(entry.substr(0, dash));
    std::string w;
    while (words >> w) {
      if (w.size() > 1 && w.back() == ',') w.pop_back();
      if (w != "/" && w != "и") keys.insert(w);
    }
    from = end + 3;
  }
  return keys;
}

TEST_F(PlanEditor, TheHelpPageNamesEveryKeyLegiblyBetweenTheToolBars) {
  open(0);
  VornHUD* hud = editor->getHUD();
  EXPECT_TRUE(key(GA::KEY_F1));
  EXPECT_TRUE(editor->isHelpShown());

  // The sixteen lines at x 180, from the top, in blue at size 18.
  const std::pair<const char*, int> places[] = {
      {"help1", 668},  {"help16", 638}, {"help2", 608},  {"help3", 578},  {"help13", 548}, {"help17", 518},
      {"help4", 488},  {"help5", 458},  {"help6", 428},  {"help7", 398},  {"help8", 368},  {"help9", 338},
      {"help10", 308}, {"help14", 278}, {"help15", 248}, {"help18", 218},
  };
  for (const auto& [name, y] : places) {
    const osgText::Text* t = hud->getText(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->getPosition(), osg::Vec3(180, y, 0)) << name;
    EXPECT_FLOAT_EQ(t->getCharacterHeight(), 18.f) << name;
    EXPECT_EQ(t->getColor(), osg::Vec4(0, 0, 1, 1)) << name;
  }
  EXPECT_EQ(hudText("help18"), "q - print BLD arrays");

  // Every line, the ones below "help18" too, lies on the light plate, clear
  // of the tool bars: the left and the right ones end at x 133 and begin at
  // x 891, the bottom one ends at y 109.
  const osg::BoundingBox plate = barBounds(hud, "helpPlate");
  ASSERT_TRUE(plate.valid()) << "no plate behind the help lines";
  EXPECT_GT(plate.xMin(), 133.f);
  EXPECT_LT(plate.xMax(), 891.f);
  EXPECT_GT(plate.yMin(), 109.f);
  std::vector<std::string> names;
  std::set<std::string> keys;
  std::set<float> heights;
  for (int i = 1; i <= 40; ++i) {
    const std::string name = "help" + std::to_string(i);
    const osgText::Text* t = hud->getText(name);
    if (!t) continue;
    names.push_back(name);
    const float x = t->getPosition().x(), y = t->getPosition().y();
    EXPECT_EQ(x, 180.f) << name;
    EXPECT_TRUE(heights.insert(y).second) << name << " stands on another line";
    EXPECT_LE(x + hud->getTextWidth(name), plate.xMax() - 2) << name << ": " << hudText(name);
    EXPECT_GE(y - 0.3f * 18, plate.yMin()) << name;
    EXPECT_LE(y + 18, plate.yMax()) << name;
    for (const std::string& k : keysNamed(hudText(name))) keys.insert(k);
  }
  EXPECT_GE(names.size(), 16u);
  // Lines added below keep the page's step of 30.
  for (auto h = heights.begin(); std::next(h) != heights.end(); ++h) EXPECT_FLOAT_EQ(*std::next(h) - *h, 30.f);

  // Every key the editor acts on, as the keyboard labels it, and the digit
  // keys of the editor view; ',', k and Return are taken but do nothing.
  const char* const wanted[] = {
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Tab", "Delete", "Home",
      "=", "`", "r", "q", "p", "z", "g", "a", "(", ")", ";", ":", ".", "BackSpace", "i", "[", "]",
      "стрелки", "PageUp", "PageDown", "1", "2", "Esc",
  };
  for (const char* k : wanted) EXPECT_TRUE(keys.count(k)) << "the help page does not name the key " << k;

  // F1 again takes the page and its plate away.
  EXPECT_TRUE(key(GA::KEY_F1));
  EXPECT_FALSE(editor->isHelpShown());
  for (const std::string& name : names) EXPECT_FALSE(hud->hasText(name)) << name;
  EXPECT_FALSE(hud->hasText("helpPlate"));
}

TEST_F(PlanEditor, TheProfileDialogsAnswerSetsOrClearsTheCode) {
  open(0);
  // The dialog program of the working folder, started directly.
  struct Case {
    const char* answer;  // nullptr: the dialog writes nothing
    int specCP;
    std::string shown;
    bool message;
  };
  const Case cases[] = {
      {"-1", -1, "SpecCP: -1", false},
      {"3", 3, "", false},
      {nullptr, 0, "", false},
      {"-9", 0, "", true},  // a partition kind the scene model does not know
  };
  for (const Case& c : cases) {
    std::string script = "#!/bin/sh\n";
    if (c.answer) script += std::string("echo ") + c.answer + " > kwb10.out\n";
    ASSERT_TRUE(folder.write("kwb10.exe", script));
    ASSERT_EQ(chmod("kwb10.exe", 0755), 0);
    // An answer an earlier run left never stands in for this one's.
    ASSERT_TRUE(folder.write("kwb10.out", "2\n"));
    takeBoxes();
    EXPECT_TRUE(key(GA::KEY_F3));
    EXPECT_EQ(editor->getSpecCP(), c.specCP) << (c.answer ? c.answer : "none");
    EXPECT_EQ(hudText("speccp"), c.shown);
    EXPECT_EQ(!takeBoxes().empty(), c.message);
  }
}

TEST_F(PlanEditor, ADialogProgramThatIsMissingIsNamedInMessageOne) {
  open(0);
  struct Case {
    int key;
    const char* program;
  };
  for (const Case& c : {Case{GA::KEY_F2, "kwb03.exe"}, Case{GA::KEY_F3, "kwb10.exe"}}) {
    std::remove(c.program);
    takeBoxes();
    EXPECT_TRUE(key(c.key));
    EXPECT_EQ(takeBoxes(), std::vector<int>{1}) << c.program;
    EXPECT_NE(lastBoxText().find(c.program), std::string::npos) << lastBoxText();
  }
  // The editor goes on as after a cancel.
  EXPECT_EQ(editor->getSpecCP(), 0);
}

TEST_F(PlanEditor, ARectangleZoomNeedsTwentyFivePixels) {
  open(0);
  key('z');
  const osg::Vec2f p = pixel(0, 0);
  push(0, 0);
  EXPECT_TRUE(releaseAtPixel(p.x() + 24, p.y()));
  EXPECT_TRUE(editor->isZoomBoxMode()) << "24 pixels only reset the rectangle";
  EXPECT_FLOAT_EQ(editor->getHalfWidth(), 400.f);
  push(0, 0);
  releaseAtPixel(p.x() + 25, p.y());
  EXPECT_FALSE(editor->isZoomBoxMode());
  EXPECT_NEAR(editor->getHalfWidth(), 25 * 800.0 / kWidth / 2, 1e-3) << "the rectangle's width";
  // 'p' goes back to the view before the zoom.
  key('p');
  EXPECT_FLOAT_EQ(editor->getHalfWidth(), 400.f);
}

TEST_F(PlanEditor, ToolBarButtonsSetTheValuesOfTheNextPieces) {
  open(0);
  // Display units of 1024 x 768 scaled to the window.
  auto pressButton = [&](float hx, float hy, int button) {
    return releaseAtPixel(hx * kWidth / 1024.f, hy * kHeight / 768.f, button);
  };
  pressButton(5 + 10, 300 + 10, 1);    // but2l
  pressButton(891 + 10, 100 + 10, 1);  // but4r
  pressButton(150 + 10, 45 + 10, 1);   // but1b
  EXPECT_EQ(editor->getLeftBarValue(), 2);
  EXPECT_EQ(editor->getRightBarValue(), 4);
  EXPECT_EQ(editor->getBottomBarValue(), 0);
  // A right click shows the description until the next release.
  pressButton(5 + 10, 100 + 10, 4);
  EXPECT_TRUE(editor->isTooltipShown());
  EXPECT_EQ(editor->getHudGroup()->getNumChildren(), 1u);
  pressButton(500, 500, 1);
  EXPECT_FALSE(editor->isTooltipShown());
  EXPECT_EQ(editor->getHudGroup()->getNumChildren(), 0u);
}

TEST_F(PlanEditor, DrawingAStreetByClicks) {
  open(0);
  key(GA::KEY_F5);
  EXPECT_TRUE(editor->isStreetDrawMode());
  EXPECT_NE(hudText("editmode"), "");
  click(0, 0);
  EXPECT_TRUE(editor->getHUD()->isRubberBand());
  EXPECT_EQ(hudText("Tintersection"), "-");
  // 30 is refused with message 2, 30.01 taken.
  click(30, 0);
  EXPECT_EQ(takeBoxes(), std::vector<int>{2});
  EXPECT_FALSE(editor->isPiecePending());
  click(30.01, 0);
  EXPECT_TRUE(takeBoxes().empty());
  EXPECT_TRUE(editor->isPiecePending());
  EXPECT_EQ(t.l_st, 0) << "a piece waits for the next corner";
  click(100, 100);
  EXPECT_EQ(t.l_st, 1);
  EXPECT_NEAR(t.x2st[1], 30.01, 1e-3);
  // Undo drops the pending piece and keeps the band at the corner; a
  // second undo ends the polyline.
  const unsigned lines = editor->getSegmentGroup()->getNumChildren();
  key(GA::KEY_BackSpace);
  EXPECT_FALSE(editor->isPiecePending());
  EXPECT_EQ(editor->getSegmentGroup()->getNumChildren(), lines - 1);
  EXPECT_NEAR(editor->getCurX(), 30.01, 1e-3);
  EXPECT_TRUE(editor->getHUD()->isRubberBand());
  key(GA::KEY_BackSpace);
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
  // A right click ends a polyline and commits its last piece.
  click(0, 200);
  click(200, 200);
  click(0, 0, 4);
  EXPECT_EQ(t.l_st, 2);
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
  EXPECT_FALSE(t.networkReady);
}

// The drawing log is made anew beside whatever has its name, never opened
// through it: a FIFO there held the editor, a link let it empty a file
// outside the working folder. A second name of a file elsewhere is
// replaced, the file keeps its bytes; a link or a FIFO stays, said with
// message 3, and the editor draws without its log.
TEST_F(PlanEditor, TheDrawingLogIsMadeAnewAndNeverOpenedThroughItsName) {
  kvotest::WorkFolder outside;
  const std::string precious = outside / "precious.txt";
  struct Case {
    const char* what;
    std::function<bool()> plant;
    bool logged;
  } cases[] = {
      {"an old log", [] { kvotest::writeText("mousecoords.txt", "old\n"); return true; }, true},
      {"a second name of a file outside", [&] { return ::link(precious.c_str(), "mousecoords.txt") == 0; }, true},
      {"a link to a file outside", [&] { return ::symlink(precious.c_str(), "mousecoords.txt") == 0; }, false},
      {"a link to a device", [] { return kvotest::plant("mousecoords.txt", kvotest::NotAFile::DevZero); }, false},
      {"a FIFO", [] { return kvotest::plant("mousecoords.txt", kvotest::NotAFile::Fifo); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvotest::writeText(precious, "keep me");
    kvotest::removeAny("mousecoords.txt");
    if (!c.plant()) {
      ADD_FAILURE() << "cannot make it here";
      continue;
    }
    open(0);
    key(GA::KEY_F5);
    click(0, 0);
    click(100, 0);
    click(0, 0, 4);
    EXPECT_EQ(t.l_st, 1) << "the editor draws either way";
    EXPECT_EQ(kvotest::readText(precious), "keep me");
    struct stat st {};
    ASSERT_EQ(::lstat("mousecoords.txt", &st), 0);
    if (c.logged) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_nlink, 1u);
      // Each line is flushed as it is written.
      EXPECT_EQ(folder.read("mousecoords.txt").rfind("new segment -1 -1", 0), 0u) << folder.read("mousecoords.txt");
      EXPECT_TRUE(takeBoxes().empty());
    } else {
      EXPECT_FALSE(S_ISREG(st.st_mode)) << "what stood there is left as it was";
      EXPECT_EQ(takeBoxes(), std::vector<int>{3});
      EXPECT_NE(lastBoxText().find("mousecoords.txt"), std::string::npos);
    }
  }
  kvotest::removeAny("mousecoords.txt");
}

TEST_F(PlanEditor, StartPositionsTakeAnyButtonUpToNine) {
  open(0);
  EXPECT_TRUE(key(GA::KEY_F7));
  EXPECT_EQ(takeBoxes(), std::vector<int>{84}) << "no street yet";
  EXPECT_FALSE(editor->isStartPosMode());
  addSegment(-300, 0, 300, 0);
  key(GA::KEY_F7);
  ASSERT_TRUE(editor->isStartPosMode());
  // Beside no street nothing is placed (no start at the origin).
  click(-400, 10);
  EXPECT_EQ(t.l_car, -1);
  const int buttons[] = {1, 2, 4};
  for (int i = 0; i < 10; ++i) click(-250 + 50 * i, 6, buttons[i % 3]);
  EXPECT_EQ(t.l_car, 9);
  EXPECT_TRUE(t.carPosDirty);
  EXPECT_EQ(editor->getCarMarkerGroup()->getNumChildren(), 9u);
  key(GA::KEY_Delete);
  EXPECT_EQ(t.l_car, -1);
  EXPECT_FALSE(t.carPosDirty);
  EXPECT_EQ(editor->getCarMarkerGroup()->getNumChildren(), 0u);
}

}  // namespace
