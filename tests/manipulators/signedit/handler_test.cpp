// The sign editor's event handler fed with synthetic events: dispatch, the
// first frame, the prompt a frame after a change, the key releases, the
// pick mark, the rectangles and the clicks that take the two points of a
// line.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>
#include <osg/Switch>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/KVO_zn_MAN.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignCrossingRect.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/ViewPickState.h>
#include <roadnet/TrafficLightModels.h>

#include <manipulators/PlanSceneFiles.h>
#include <manipulators/SignFunctionKeys.h>
#include <manipulators/SignWork.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "planeview_fixture.h"
#include "sign_editor_view.h"
#include "test_util.h"
#include "things/ThingFiles.h"

namespace handler_test {

using GA = osgGA::GUIEventAdapter;
using planeviewtest::countNamed;
using planeviewtest::Event;

// Crossing records of (segment, end) pairs, every flag byte 0.
std::string crossingBytes(const std::vector<std::pair<int, int>>& ends) {
  // Builds the file content as raw records laid end to end, the segment number at byte 0 and the
  // end, 1 or 2, at byte 4. The same bytes serve the in-memory checks and the files on disk.
  std::string out;
  for (const auto& e : ends) {
    kvo1make::CrossingRecord r;
    r.setI32(0, e.first);
    r.setI32(4, e.second);
    r.setU8(100, 7);  // a byte the rectangle must keep
    out.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  return out;
}

bool flagsSet(const kvo1make::CrossingRecord& r) {
  // A selected record has all six bytes from 18 to 23 set to 1, so a partly written one does not
  // pass.
  for (std::size_t b = 18; b <= 23; ++b)
    if (r.u8(b) != 1) return false;
  return true;
}

// Fixture that drives the whole editor through send(). The tests set the mode and work state
// directly, send mouse, key or frame events and look at what the handler left in the state, HUD,
// tables and scene.
class Handler : public plantest::PlanTest, protected signtest::EditorView {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    // This exchange is one object for the whole process, so a pick left by one test would reach
    // the next. It is therefore reset before and after each test.
    ViewPickState::instance().reset();
  }
  void TearDown() override {
    ViewPickState::instance().reset();
    PlanTest::TearDown();
  }

  // A frame, taking the first frame's and the first prompt's steps.
  void settle() {
    send(planeviewtest::frame(++time));
    send(planeviewtest::frame(++time));
  }
  Event mouseAt(GA::EventType type, osg::Vec2f p, int button = GA::LEFT_MOUSE_BUTTON) {
    // Takes window coordinates, not plan coordinates; use win() to convert. The clock moves on
    // with each event so that no two mouse events share a time.
    Event e = planeviewtest::mouse(type, p.x(), p.y(), ++time);
    e->setButton(button);
    return e;
  }
  bool click(double x, double y, int button = GA::LEFT_MOUSE_BUTTON) {
    // Just a release is sent, without a push, because the points of a line are taken on release.
    // The rectangles need the push as well and are driven through mouseAt.
    return send(mouseAt(GA::RELEASE, win(x, y), button));
  }
  void setMode(int mode) {
    // Both values are set on purpose. A frame compares them to find a mode change, so with equal
    // values the next frame shows no prompt and goes on to the mode's own work.
    editor->state().znMode = mode;
    editor->state().znLastMode = mode;
  }
  // Mode and a first point taken at (x1, y1).
  void firstPointAt(int mode, double x1, double y1) {
    // Also makes the last mode equal, so the click that follows is the second point of the line
    // and no prompt is outstanding.
    setMode(mode);
    signedit::LinePick& l = editor->work().line;
    l.firstPoint = true;
    l.x1 = x1;
    l.y1 = y1;
  }
  int mode() const { return editor->state().znMode; }
  double time = 0.0;
};

TEST_F(Handler, DispatchTakesFrameAndResizeBeforeTheHandledTest) {
  openOverGround();
  settle();
  Event push = mouseAt(GA::PUSH, win(0, 0));
  push->setHandled(true);
  EXPECT_FALSE(send(push)) << "a handled event is left alone";
  Event resize = planeviewtest::frame(++time);
  // The helper makes frame events, so one is relabelled as a resize to reach that branch.
  resize->setEventType(GA::RESIZE);
  resize->setHandled(true);
  EXPECT_TRUE(send(resize));
  Event frame = planeviewtest::frame(++time);
  frame->setHandled(true);
  // The mode now differs from the last one, which gives the handled frame something to do. Without
  // this change its return value would say nothing about the dispatch.
  editor->state().znMode = 5;
  EXPECT_TRUE(send(frame)) << "a handled frame still shows the new prompt";
  EXPECT_EQ(5, editor->state().znLastMode);
  // Mouse motion is taken; events the table does not list are not.
  EXPECT_TRUE(send(mouseAt(GA::PUSH, win(0, 0))));
  EXPECT_TRUE(send(mouseAt(GA::DRAG, win(1, 0))));
  EXPECT_TRUE(send(mouseAt(GA::MOVE, win(2, 0))));
  Event scroll = mouseAt(GA::SCROLL, win(2, 0));
  EXPECT_FALSE(send(scroll));
}

TEST_F(Handler, FirstFrameKeepsTheHeightsResetsNamesOfANewSceneAndMarksOnce) {
  for (int editExisting : {0, 1}) {
    SCOPED_TRACE(editExisting);
    // New tables for each pass, since the pass with 0 wipes the street names and the other must
    // find them filled.
    t = planedit::PlanTables();
    const int seg = addSegment(0, 0, 100, 0);
    t.stid[seg] = 4;
    t.mn[seg].f = 3.0f;
    t.mw[seg].x = 7.0f;
    t.stn1[0] = 1;
    t.stn2[0] = 5;
    t.stnm[0] = 'A';
    t.l_stn = 0;
    t.max_stnm = 4;
    t.znak1[0].x = 10;
    t.znak1[0].y = 20;
    t.znak1[0].r = 255;
    // This row keeps the table from being empty, so no automatic signs are built, and it is the
    // sign that gets the one mark counted below.
    t.znak1[0].b = 1;
    t.l_znak1 = 0;
    openOverGround(editExisting);
    editor->state().znSignZ = 3.9;
    // A value unlike the expected 100000, so the check proves that the first frame wrote the size.
    editor->work().background.halfX = 5.0f;

    EXPECT_TRUE(send(planeviewtest::frame(++time))) << "the first prompt";
    EXPECT_DOUBLE_EQ(3.9, editor->state().znSavedSignZ);
    EXPECT_DOUBLE_EQ(-0.5, editor->state().znSavedPostBaseZ);
    EXPECT_EQ(100000.0f, editor->work().background.halfX);
    EXPECT_EQ(100000.0f, editor->work().background.halfY);
    EXPECT_TRUE(editor->work().firstFrameDone);
    EXPECT_TRUE(editor->work().marksPut);
    EXPECT_EQ(1, countNamed(root.get(), "^~"));
    // The street name fields are wiped when the scene is new, editExisting 0. For an existing
    // scene they must come through unchanged, as they belong to its data.
    const bool reset = editExisting == 0;
    EXPECT_EQ(reset ? -1 : 4, t.stid[seg]);
    EXPECT_EQ(reset ? -1.0f : 3.0f, t.mn[seg].f);
    EXPECT_EQ(reset ? -1.0f : 7.0f, t.mw[seg].x);
    EXPECT_EQ(reset ? -1 : 1, t.stn1[0]);
    EXPECT_EQ(reset ? -1 : 5, t.stn2[0]);
    EXPECT_EQ(reset ? '\0' : 'A', t.stnm[0]);
    EXPECT_EQ(reset ? -1 : 0, t.l_stn);
    EXPECT_EQ(reset ? -1 : 4, t.max_stnm);
    EXPECT_EQ(0, t.l_znak1) << "a table with signs gets no automatic ones";

    // Marks are put once for the editor's life.
    editor->work().firstFrameDone = false;
    send(planeviewtest::frame(++time));
    EXPECT_EQ(1, countNamed(root.get(), "^~"));
    EXPECT_FALSE(send(planeviewtest::frame(++time))) << "no change, no prompt";
  }
}

TEST_F(Handler, ThePromptFollowsAFrameAfterAChangeAndModeZeroResets) {
  openOverGround();
  settle();
  // Changes the mode but not the last mode, the way a key or click does, so the next frame sees a
  // difference.
  editor->state().znMode = 5;
  EXPECT_TRUE(send(planeviewtest::frame(++time)));
  EXPECT_EQ(5, editor->state().znLastMode);
  EXPECT_TRUE(editor->getHUD()->hasText("znakmode"));
  // The first frame has made the two modes equal, so the second one has nothing to announce and
  // returns false.
  EXPECT_FALSE(send(planeviewtest::frame(++time)));

  // Back to idle: the object being edited, the route family and the
  // segment selection go.
  signedit::SignWork& w = editor->work();
  // These leftovers of an edit are set by hand so that the return to mode 0 has something to
  // clear.
  w.curObjectName = w.curObjectName2 = "v~ZNS00001";
  w.curObjectNumber = 3;
  editor->state().znRouteShowOn = 1;
  osg::ref_ptr<osg::Group> sel = new osg::Group;
  sel->setName("st_select");
  root->addChild(sel.get());
  editor->state().znMode = 0;
  EXPECT_TRUE(send(planeviewtest::frame(++time)));
  EXPECT_EQ("Nothing", w.curObjectName);
  EXPECT_EQ("Nothing", w.curObjectName2);
  EXPECT_EQ(-1, w.curObjectNumber);
  EXPECT_EQ(0, editor->state().znRouteShowOn);
  EXPECT_EQ(0, countNamed(root.get(), "st_select"));
  EXPECT_EQ(0, editor->state().znLastMode);
}

TEST_F(Handler, KeyReleaseClearsTheTwelveMoveKeysOnly) {
  openOverGround();
  struct Case {
    int key;
    KVO_zn_MAN::MoveFlag flag;
  };
  const Case cases[] = {
      {GA::KEY_Up, KVO_zn_MAN::PanNorth},        {GA::KEY_KP_Up, KVO_zn_MAN::PanNorth},
      {GA::KEY_Down, KVO_zn_MAN::PanSouth},      {GA::KEY_KP_Down, KVO_zn_MAN::PanSouth},
      {GA::KEY_Left, KVO_zn_MAN::PanWest},       {GA::KEY_KP_Left, KVO_zn_MAN::PanWest},
      {GA::KEY_Right, KVO_zn_MAN::PanEast},      {GA::KEY_KP_Right, KVO_zn_MAN::PanEast},
      {GA::KEY_Page_Up, KVO_zn_MAN::ZoomIn},     {GA::KEY_KP_Page_Up, KVO_zn_MAN::ZoomIn},
      {GA::KEY_Page_Down, KVO_zn_MAN::ZoomOut},  {GA::KEY_KP_Page_Down, KVO_zn_MAN::ZoomOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // All flags are raised first, so the check shows both that the released key's flag drops and
    // that the others survive.
    for (int f = 0; f < KVO_zn_MAN::kMoveFlags; ++f) editor->setMoveFlag(KVO_zn_MAN::MoveFlag(f), true);
    // The arrow and its keypad twin share a flag: releasing either one stops the movement.
    EXPECT_TRUE(send(planeviewtest::key(GA::KEYUP, c.key)));
    for (int f = 0; f < KVO_zn_MAN::kMoveFlags; ++f)
      EXPECT_EQ(f != c.flag, editor->getMoveFlag(KVO_zn_MAN::MoveFlag(f))) << f;
  }
  for (int other : {int('a'), int(GA::KEY_Return), int(GA::KEY_F1), int(GA::KEY_Home), int(GA::KEY_Delete)}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(send(planeviewtest::key(GA::KEYUP, other)));
  }
}

TEST_F(Handler, ReleaseAtTheRectangleStartOrWithTheRightButtonCancelsIt) {
  openOverGround();
  settle();
  struct Case {
    bool zoom;
    int button;
    // An end equal to the push point (300, 300) means a rectangle without size. With the right
    // button the end lies far away, so there it is the button that cancels.
    osg::Vec2f end;
  };
  const Case cases[] = {{true, GA::LEFT_MOUSE_BUTTON, {300, 300}},
                        {false, GA::LEFT_MOUSE_BUTTON, {300, 300}},
                        {true, GA::RIGHT_MOUSE_BUTTON, {700, 600}},
                        {false, GA::RIGHT_MOUSE_BUTTON, {700, 600}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    SCOPED_TRACE(c.button);
    // Any mode but 0 would do; it makes the return to 0 visible.
    setMode(2);
    editor->setZoomRectangle(c.zoom);
    editor->setCrossingRectangle(!c.zoom);
    const osg::Vec2f halfBefore = editor->getHalfSize();
    EXPECT_TRUE(send(mouseAt(GA::PUSH, {300, 300})));
    EXPECT_TRUE(editor->getHUD()->getRectangleVisibility());
    EXPECT_TRUE(send(mouseAt(GA::RELEASE, c.end, c.button)));
    EXPECT_EQ(0, mode());
    EXPECT_FALSE(editor->getZoomRectangle());
    EXPECT_FALSE(editor->getCrossingRectangle());
    EXPECT_FALSE(editor->getHUD()->getRectangleVisibility());
    EXPECT_EQ(halfBefore, editor->getHalfSize());
    // The crossing rectangle writes this file when it succeeds, so its absence shows that the
    // cancelled one did no work.
    EXPECT_FALSE(kvo::fileExists("Scene000.x02"));
  }
}

TEST_F(Handler, AZoomRectangleBelow25OnlyResetsAndALargerOneKeepsTheAspect) {
  openOverGround();
  settle();
  setMode(2);
  editor->setZoomRectangle(true);
  const osg::Vec2f half = editor->getHalfSize();
  send(mouseAt(GA::PUSH, {300, 300}));
  // The offset is 15 by 19 pixels, a distance of sqrt(586), about 24.2 and just under the limit of
  // 25.
  send(mouseAt(GA::RELEASE, {315, 319}));  // 24.2 away
  EXPECT_TRUE(editor->getZoomRectangle()) << "the zoom flag stays for another try";
  EXPECT_FALSE(editor->getHUD()->getRectangleVisibility());
  EXPECT_EQ(half, editor->getHalfSize());
  EXPECT_EQ(2, mode());

  // A tall rectangle zooms to its height, a wide one to its width.
  struct Case {
    double x0, y0, x1, y1;  // plan corners
    float halfW, halfH;
  };
  // The view has an aspect of 4 to 3. The first rectangle is 20 by 80, so its half height 40 rules
  // and the half width becomes 53.3. The second is 120 by 10, so the half width 60 rules and gives
  // 45. The third has the aspect already and is drawn from its upper right corner, which must make
  // no difference.
  const Case cases[] = {{-10, -40, 10, 40, 40.f * 4.f / 3.f, 40.f},
                        {-60, -5, 60, 5, 60.f, 45.f},
                        {100, 50, 20, -10, 40.f, 30.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x0);
    // A new view for each case, because a zoom changes the size and centre the next one would
    // start from.
    openOverGround();
    settle();
    editor->setZoomRectangle(true);
    const osg::Vec3d eyeBefore = editor->getEye();
    const osg::Vec2f halfBefore = editor->getHalfSize();
    send(mouseAt(GA::PUSH, win(c.x0, c.y0)));
    send(mouseAt(GA::RELEASE, win(c.x1, c.y1)));
    EXPECT_FALSE(editor->getZoomRectangle());
    EXPECT_NEAR(c.halfW, editor->getHalfSize().x(), 1e-3);
    EXPECT_NEAR(c.halfH, editor->getHalfSize().y(), 1e-3);
    EXPECT_NEAR((c.x0 + c.x1) / 2, editor->getEye().x(), 1e-3);
    EXPECT_NEAR((c.y0 + c.y1) / 2, editor->getEye().y(), 1e-3);
    EXPECT_EQ(eyeBefore.z(), editor->getEye().z());
    // The size before the zoom must be saved together with the centre; one without the other would
    // not bring the old view back.
    EXPECT_EQ(halfBefore, editor->getPrevHalfSize()) << "'p' goes back";
    // The saved centre is a float vector, so the double eye position is narrowed before the
    // comparison.
    EXPECT_EQ(osg::Vec3f(eyeBefore), editor->getSavedCentre());
    ASSERT_TRUE(editor->getHUD()->hasText("tooltip"));
    EXPECT_EQ("", editor->getHUD()->getText("tooltip")->getText().createUTF8EncodedString());
  }
}

TEST_F(Handler, ZoomRectangleHalfSizesKeepTheAspect) {
  struct Case {
    double w, h, aspect;
    float halfW, halfH;
  };
  const Case cases[] = {{20, 80, 4.0 / 3.0, 160.f / 3.f, 40.f},
                        {120, 10, 4.0 / 3.0, 60.f, 45.f},
                        {40, 30, 4.0 / 3.0, 20.f, 15.f},  // exactly the aspect: by width
                        {10, 10, 1.0, 5.f, 5.f}};
  for (const Case& c : cases) {
    // Called directly, without a view. If the rectangle is relatively taller than the aspect its
    // height rules, otherwise its width: 20 by 80 gives 40 and 40 * 4 / 3, and 120 by 10 gives 60
    // and 60 / (4 / 3) = 45.
    const osg::Vec2f h = signedit::znZoomRectHalfSize(c.w, c.h, c.aspect);
    EXPECT_NEAR(c.halfW, h.x(), 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(c.halfH, h.y(), 1e-4) << c.w << "x" << c.h;
  }
}

TEST_F(Handler, CrossingRectangleFlagsEndsStrictlyInside) {
  // Segment 1 from (0, 0) to (100, 0); segment 2 from (100, 0) to (100, 50);
  // segment 3 from (10, 10) to (200, 10).
  addSegment(0, 0, 100, 0);
  addSegment(100, 0, 100, 50);
  addSegment(10, 10, 200, 10);
  struct Case {
    const char* what;
    double xmin, xmax, ymin, ymax;
    // A record stands for one end of one segment: end 1 is the segment's start and end 2 its
    // finish.
    std::vector<bool> flagged;  // records (1,1) (1,2) (2,1) (2,2) (3,1) (3,2)
  };
  const Case cases[] = {
      {"around (100, 0)", 90, 110, -5, 5, {false, true, true, false, false, false}},
      {"(100, 0) on the right border", 90, 100, -5, 5, {false, false, false, false, false, false}},
      {"(100, 0) on the bottom border", 90, 110, 0, 5, {false, false, false, false, false, false}},
      {"(10, 10) inside, (0, 0) on the corner", 0, 20, 0, 20, {false, false, false, false, true, false}},
      {"everything", -1, 201, -1, 51, {true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<kvo1make::CrossingRecord> recs =
        kvo1make::readCrossingRecords(crossingBytes({{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}));
    int expected = 0;
    // Adds up the expected flags as 0 and 1, since the function returns how many records it
    // flagged.
    for (bool f : c.flagged) expected += f;
    EXPECT_EQ(expected, signedit::znFlagCrossingRecords(recs, t, c.xmin, c.xmax, c.ymin, c.ymax));
    for (std::size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(c.flagged[i], flagsSet(recs[i])) << i;
      EXPECT_EQ(7, recs[i].u8(100));
      if (!c.flagged[i]) {
        // Byte 18 stands for the group here: a record outside the rectangle must not be touched.
        EXPECT_EQ(0, recs[i].u8(18));
      }
    }
  }
}

TEST_F(Handler, CrossingRectangleRewritesTheSignCrossingFileWhole) {
  addSegment(0, 0, 100, 0);
  addSegment(100, 0, 100, 50);
  openOverGround();
  settle();
  // The records come from either file, but the result goes to Scene000.x02 in both cases. The
  // auxiliary file is thus a source for a scene that has no crossing file of its own.
  for (const char* source : {"Scene000.x02", "aux_file.x02"}) {
    SCOPED_TRACE(source);
    // The first pass leaves a Scene000.x02 behind. Unless it is removed, the second pass would not
    // show that the auxiliary file is read.
    std::remove("Scene000.x02");
    std::remove("aux_file.x02");
    kvotest::writeText(source, crossingBytes({{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    setMode(65);
    editor->setCrossingRectangle(true);
    // The rectangle holds (100, 0) alone, which is the finish of segment 1 and the start of
    // segment 2: records 1 and 2 of the four.
    send(mouseAt(GA::PUSH, win(90, -5)));
    send(mouseAt(GA::RELEASE, win(110, 5)));
    EXPECT_EQ(21, mode());
    EXPECT_FALSE(editor->getCrossingRectangle());
    EXPECT_FALSE(editor->getHUD()->getRectangleVisibility());
    const std::string bytes = kvotest::readText("Scene000.x02");
    // The file must keep its full length of four records, including those outside the rectangle.
    ASSERT_EQ(4 * kvo1make::CrossingRecord::kSize, bytes.size());
    const std::vector<CrossingRecord> recs = readCrossingRecords(bytes);
    ASSERT_EQ(4u, recs.size());
    EXPECT_FALSE(flagsSet(recs[0]));
    EXPECT_TRUE(flagsSet(recs[1]));
    EXPECT_TRUE(flagsSet(recs[2]));
    EXPECT_FALSE(flagsSet(recs[3]));
    // Flagging must not make a record look as though it had car traffic lights.
    for (const CrossingRecord& r : recs) EXPECT_FALSE(r.hasCarHeads());
    EXPECT_TRUE(takeBoxes().empty());
  }
}

TEST_F(Handler, CrossingRectangleWithoutACrossingFileIsRefused) {
  addSegment(0, 0, 100, 0);
  openOverGround();
  settle();
  // Drops whatever opening the view has reported, so that the check below sees just the box of the
  // release.
  takeBoxes();
  setMode(65);
  editor->setCrossingRectangle(true);
  send(mouseAt(GA::PUSH, win(-10, -10)));
  EXPECT_TRUE(send(mouseAt(GA::RELEASE, win(110, 10))));
  EXPECT_EQ(std::vector<int>{1}, takeBoxes());
  EXPECT_NE(std::string::npos, lastBoxText().find("aux_file.x02"));
  EXPECT_EQ(0, mode()) << "the rectangle is cancelled";
  EXPECT_FALSE(editor->getCrossingRectangle());
  EXPECT_FALSE(editor->getHUD()->getRectangleVisibility());
  EXPECT_FALSE(kvo::fileExists("Scene000.x02"));
  // A refusal must not leave an empty file behind, which a later run could take for crossing data.
  EXPECT_FALSE(kvo::fileExists("aux_file.x02"));
}

TEST_F(Handler, FirstClickOfALineAnchorsTheRubberBand) {
  openOverGround();
  settle();
  // In these modes the first click stores the point and leaves the mode alone; the firstPoint flag
  // tells the handler what the next click means.
  for (int m : {47, 53, 56, 61, 62, 74, 78, 82, 89, 99}) {
    SCOPED_TRACE(m);
    setMode(m);
    editor->work().line.firstPoint = false;
    // Switched off before each mode, as the band left by the previous one would let the check pass
    // by itself.
    editor->getHUD()->setRubberBand(false);
    EXPECT_TRUE(click(30, 40));
    EXPECT_EQ(m, mode());
    EXPECT_TRUE(editor->work().line.firstPoint);
    EXPECT_NEAR(30, editor->work().line.x1, 1e-3);
    EXPECT_NEAR(40, editor->work().line.y1, 1e-3);
    // The band starts at the clicked plan point, not at a window position.
    EXPECT_NEAR(30, editor->getBandAnchorX(), 1e-3);
    EXPECT_TRUE(editor->getHUD()->isRubberBand());
  }
  // Mode 107 differs from the list above: its first point already moves on to 108, which waits for
  // the second.
  setMode(107);
  editor->work().line.firstPoint = false;
  click(5, 5);
  EXPECT_EQ(108, mode());
  // Mode 112 needs a single point, so it goes on to 113 and starts neither a line nor a band.
  setMode(112);
  editor->work().line.firstPoint = false;
  editor->getHUD()->setRubberBand(false);
  click(7, 8);
  EXPECT_EQ(113, mode());
  EXPECT_FALSE(editor->work().line.firstPoint);
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
}

TEST_F(Handler, SecondPointCrossingNoStreetGoesBackTo47OrStays) {
  addSegment(0, 0, 100, 0);
  openOverGround();
  settle();
  for (int m : {47, 51, 53, 56, 61, 62, 74, 78, 82, 89}) {
    SCOPED_TRACE(m);
    takeBoxes();
    // The line from (10, 20) to (20, 30) stays above the street on y = 0 and so crosses nothing.
    firstPointAt(m, 10, 20);
    EXPECT_TRUE(click(20, 30));
    // These modes keep waiting for a new line; the others in the list fall back to 47. Either way
    // the first point is dropped, so the next click starts afresh.
    const bool stays = m == 61 || m == 62 || m == 74 || m == 78 || m == 82 || m == 89;
    EXPECT_EQ(stays ? m : 47, mode());
    EXPECT_FALSE(editor->work().line.firstPoint);
    EXPECT_FALSE(editor->getHUD()->isRubberBand());
    EXPECT_EQ(std::vector<int>{18}, takeBoxes()) << "no segment crossed";
  }
}

TEST_F(Handler, SecondPointSelectsTheCrossedSegmentByMode) {
  const int seg = addSegment(0, 0, 100, 0);
  // The junction at the segment's finish decides the branch of mode 74, which is tried without it
  // at the end of this test.
  t.c2st[seg] = 3;  // a junction at the end
  openOverGround();
  settle();
  struct Case {
    int mode, next;
  };
  const Case cases[] = {{47, 48}, {56, 57}, {61, 62}, {62, 63}, {74, 75}, {78, 79}, {82, 83}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    firstPointAt(c.mode, 30, -10);
    // Preset to the end that the crossing is not nearest to. The modes that choose an end must
    // overwrite it with 1, and mode 56 must leave it.
    editor->work().line.end = 2;
    // The line runs from (30, -10) to (30, 10) and crosses the street at (30, 0), 30 from its
    // start and 70 from its finish.
    ASSERT_TRUE(click(30, 10));
    EXPECT_EQ(c.next, mode());
    const signedit::LinePick& l = editor->work().line;
    EXPECT_FALSE(l.firstPoint);
    EXPECT_EQ(seg, l.seg);
    EXPECT_NEAR(30, l.cx, 1e-3);
    EXPECT_NEAR(0, l.cy, 1e-3);
    // The crossing is nearer the start; mode 56 keeps the end it had.
    EXPECT_EQ(c.mode == 56 ? 2 : 1, l.end);
    EXPECT_EQ(1, countNamed(models->getChild(1), "tmp_perp"));
    if (c.mode == 62) {
      // Mode 62 picks the second of two segments, so the number is stored in seg2 as well.
      EXPECT_EQ(seg, l.seg2);
    }
    if (c.mode == 74) {
      EXPECT_EQ(2, l.end2);
      EXPECT_NEAR(100, l.refX, 1e-3) << "the junction end";
    }
    if (c.mode == 78 || c.mode == 82) {
      EXPECT_EQ(2, l.end2);
      // The two distances add up to the segment's length, 30 + 70 = 100.
      EXPECT_NEAR(30, l.distStart, 1e-3);
      EXPECT_NEAR(70, l.distEnd, 1e-3);
    }
    // The cross line drawn for this mode has to go, otherwise the count of one fails in the next
    // case.
    signedit::ZNdelAllNodesByName(models->getChild(1), "tmp_perp");
  }
  // Without a junction at either end mode 74 goes to 76.
  t.c2st[seg] = 0;
  firstPointAt(74, 30, -10);
  click(30, 10);
  EXPECT_EQ(76, mode());
}

TEST_F(Handler, Modes66And70PutPolesAtTheNearerEnd) {
  const int a = addSegment(0, 0, 100, 0);
  const int b = addSegment(0, 50, 100, 50);
  openOverGround();
  settle();
  signedit::LinePick& l = editor->work().line;
  // Modes 66 and 70 do not search for a segment: they work on the two chosen earlier, here set by
  // hand.
  l.seg = a;
  l.seg2 = b;
  firstPointAt(66, 0, 0);
  // The click at (80, 5) is about 21 from the end at (100, 0) and about 80 from the start, so end
  // 2 is taken.
  ASSERT_TRUE(click(80, 5));
  EXPECT_EQ(70, mode());
  EXPECT_EQ(2, l.end);
  EXPECT_TRUE(l.firstPoint) << "the second end is still to come";
  // This point is equally far from (0, 50) and (100, 50).
  click(50, 45);  // a tie goes to the start
  EXPECT_EQ(71, mode());
  EXPECT_EQ(1, l.end2);
  // Each of the two clicks leaves its own pole, and the first stays when the second is put.
  EXPECT_EQ(2, countNamed(models->getChild(1), "tuk_test_stolbik"));
}

TEST_F(Handler, DistanceAndTreeLine) {
  openOverGround();
  settle();
  // The points (0, 0) and (30, 40) form a 3-4-5 triangle, so the measured distance is exactly 50.
  firstPointAt(99, 0, 0);
  click(30, 40);
  EXPECT_EQ(100, mode());
  EXPECT_NEAR(50, editor->state().znDistMeasured, 1e-3);
  EXPECT_FALSE(editor->work().line.firstPoint);

  // Mode 108 is what the first click in 107 leads to, so the test enters there with the first
  // point already set.
  firstPointAt(108, 0, 0);
  click(30, 40);
  EXPECT_EQ(109, mode());
  EXPECT_EQ(1, countNamed(models->getChild(1), "2^"));
  EXPECT_NEAR(30, editor->work().line.x2, 1e-3);
}

TEST_F(Handler, Mode113WithoutTheMarkersRowReportsAndGoesOn) {
  openOverGround();
  settle();
  takeBoxes();
  // The prefix of the picked name chooses the table to search. The tables hold no row with number
  // 42, so each name must end in its own table's message.
  const char* names[] = {"v~ZNS00042", "v~TAS00042", "v~TAP00042"};
  const char* texts[] = {"i_zn1<0", "i_nts<0", "i_pts<0"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    ViewPickState::instance().pickedObjectName = names[k];
    setMode(113);
    // The last mode equals 113 already, so this frame does the move itself and not the prompt.
    EXPECT_TRUE(send(planeviewtest::frame(++time)));
    EXPECT_EQ(std::vector<int>{55}, takeBoxes());
    EXPECT_NE(std::string::npos, lastBoxText().find(texts[k]));
    EXPECT_EQ(19, mode());
    // The last mode is still 113 while the mode is 19, so the prompt of 19 follows on the next
    // frame.
    EXPECT_EQ(113, editor->state().znLastMode);
  }
}

TEST_F(Handler, Mode113MovesThePickedSign) {
  // The row is found by its number, 42 as in the picked name, and not by its index, which is 0.
  t.znak1[0].nom = 42;
  t.znak1[0].r = 255;
  t.znak1[0].b = 1;
  t.l_znak1 = 0;
  openOverGround();
  settle();
  takeBoxes();
  ViewPickState::instance().pickedObjectName = "v~ZNS00042";
  setMode(112);
  // The click just notes the target and goes to 113; the sign is moved by a later frame.
  click(60, 70);
  EXPECT_EQ(113, mode());
  // The first frame after the click sees the change from 112 to 113 and is spent on the prompt, so
  // the move needs a second one.
  send(planeviewtest::frame(++time));  // the prompt
  send(planeviewtest::frame(++time));
  EXPECT_EQ(19, mode());
  EXPECT_NEAR(60, t.znak1[0].x, 1e-3);
  EXPECT_NEAR(70, t.znak1[0].y, 1e-3);
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(Handler, PickMarkFollowsTheFreeViewsExchange) {
  openOverGround();
  settle();
  ViewPickState& pick = ViewPickState::instance();
  // The free view offers a pick through these fields: picking must be enabled, a pick waiting, and
  // the object's name and point filled in.
  pick.objectPickEnabled = true;
  pick.pickAvailable = true;
  pick.pickedObjectName = "v~ZNS00001";
  pick.pickedPoint.set(5, 6, 0);
  setMode(0);
  // The frame takes the pick and still returns false, as no prompt was shown. It turns further
  // picking off until the mark is released.
  EXPECT_FALSE(send(planeviewtest::frame(++time)));
  EXPECT_TRUE(pick.selectionShown);
  EXPECT_FALSE(pick.objectPickEnabled);
  EXPECT_FALSE(pick.pickAvailable);
  EXPECT_EQ(19, mode());
  EXPECT_EQ(0, editor->state().znLastMode);
  // Released in the free view: the mark goes and picks are taken again.
  pick.selectionCancel = true;
  // The first frame goes to the prompt of mode 19, so the release is checked after the second.
  send(planeviewtest::frame(++time));  // the prompt of 19
  send(planeviewtest::frame(++time));
  EXPECT_FALSE(pick.selectionShown);
  EXPECT_FALSE(pick.selectionCancel);
  EXPECT_TRUE(pick.objectPickEnabled);
  EXPECT_FALSE(editor->work().pickMark.valid());
}

TEST_F(Handler, RightButtonCancelsATwoPointSign) {
  openOverGround();
  settle();
  setMode(3);
  // Kind 2 is the sign that needs two points. The right button drops its started line but stays in
  // mode 3, ready for another try.
  editor->state().znSignKind = 2;
  editor->getHUD()->setRubberBand(true);
  EXPECT_TRUE(click(10, 10, GA::RIGHT_MOUSE_BUTTON));
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
  EXPECT_FALSE(editor->getTwoPointSignStarted());
  EXPECT_EQ(3, mode());
}

TEST_F(Handler, RouteClicksByMode) {
  const int a = addSegment(0, 0, 100, 0);
  const int b = addSegment(0, 200, 100, 200);
  // Puts segment a on a route with the value 1003, which the clicks below read back as route 3.
  // Segment b stays without a route.
  ASSERT_TRUE(signedit::v_fill_qw5s(t, a, 1003));
  openOverGround();
  settle();
  takeBoxes();
  signedit::RouteState& rs = editor->handlerWork().route;
  osg::Node* mc = models->getChild(1);

  // Far from every segment: nothing.
  setMode(24);
  // The nearest street is 400 away, and the click must not pick a segment at that distance.
  EXPECT_TRUE(click(50, 600));
  EXPECT_EQ(24, mode());

  setMode(24);
  rs.current = 5;
  // The click is 5 from segment b and 195 from a, so b is selected and marked.
  click(50, 195);
  EXPECT_EQ(25, mode());
  EXPECT_EQ(b, rs.selected);
  EXPECT_GE(countNamed(mc, "7^"), 1);

  setMode(27);
  click(50, 5);
  EXPECT_EQ(28, mode());
  // Mode 27 takes the route from the clicked segment, replacing the 5 set above, and the message
  // shows the new number.
  EXPECT_EQ(3, rs.current);
  EXPECT_EQ(std::string(TukSysClass::prompt(135)) + "3", editor->state().znMessageText);

  // The earlier clicks have left marks; without them the count below belongs to mode 28 alone.
  signedit::ZNdelAllNodesByName(mc, "7^");
  setMode(28);
  click(50, 5);
  EXPECT_EQ(29, mode());
  EXPECT_EQ(1, countNamed(mc, "7^"));
  EXPECT_TRUE(takeBoxes().empty());
  setMode(28);
  // Segment b carries no route, so the click reports 137, yet the mode goes on to 29 as it does
  // for a segment that has one.
  click(50, 195);
  EXPECT_EQ(29, mode());
  EXPECT_EQ(std::vector<int>{137}, takeBoxes());
}

TEST_F(Handler, KioskDeletionAreaTakesThreeClicks) {
  openOverGround();
  settle();
  setMode(34);
  osg::Node* mc = models->getChild(1);
  click(0, 0);
  EXPECT_EQ(34, mode());
  EXPECT_TRUE(editor->getHUD()->isRubberBand());
  click(100, 0);
  // After the second corner the band hangs from that corner, no longer from the first.
  EXPECT_NEAR(100, editor->getBandAnchorX(), 1e-3);
  click(100, 50);
  EXPECT_EQ(35, mode());
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
  EXPECT_EQ(1, countNamed(mc, "^del^kioafs"));
  const signedit::SignHandlerWork& h = editor->handlerWork();
  // The fourth corner is not clicked but derived from the other three: (0, 0) + (100, 50) - (100,
  // 0) = (0, 50).
  EXPECT_NEAR(0, h.delD[0], 1e-3);
  EXPECT_NEAR(50, h.delD[1], 1e-3);
}

TEST_F(Handler, SingleClicksThatFindNothingChangeNothing) {
  openOverGround();
  settle();
  for (int m : {91, 95, 101, 104}) {
    SCOPED_TRACE(m);
    setMode(m);
    // The number of nodes before the click is kept, so that a stray mark added by a click that
    // finds nothing would show up.
    const int children = models->getChild(1)->asGroup()->getNumChildren();
    EXPECT_TRUE(click(10, 10));
    EXPECT_EQ(m, mode());
    EXPECT_EQ(children, static_cast<int>(models->getChild(1)->asGroup()->getNumChildren()));
  }
  // No tree zones to mark.
  setMode(110);
  click(10, 10);
  EXPECT_EQ(110, mode());
  EXPECT_EQ(0, editor->work().treeMarked);
}

// The drawn line picked by a click in mode 104 is the one Return in mode
// 105 removes; the others stay.
TEST_F(Handler, ADrawnLinePickedIn104IsTheOneReturnRemoves) {
  openOverGround();
  settle();
  signedit::DrawnLineState line;
  line.drwKind = 5;
  line.drwToLd2 = 0;
  // Two pieces need three points, which are stored from index 1 on. They make an angle: (0, 0) to
  // (20, 0), then up to (20, 40).
  line.drwCount = 2;
  const float xs[] = {0, 20, 20}, ys[] = {0, 0, 40};
  for (int i = 0; i < 3; ++i) {
    line.drwX[i + 1] = xs[i];
    line.drwY[i + 1] = ys[i];
  }
  ASSERT_TRUE(signedit::znAppendDrawnLine(line, nullptr));
  // Tells the picking which drawn-line file to work on; the test reads Scene000.ld1 back at the
  // end, the file this line was appended to.
  editor->work().drawnFile = 1;
  setMode(104);
  EXPECT_TRUE(click(20, 20));  // the second piece's midpoint
  EXPECT_EQ(105, mode());
  // The removal acts on the piece the click remembered, so between click and key nothing may
  // change the file.
  send(planeviewtest::key(GA::KEYDOWN, GA::KEY_Return, ++time));
  EXPECT_EQ(0, mode());
  // The survivor ends at (20, 0), so it is the first piece, and the one with its midpoint at (20,
  // 20) is gone.
  const auto pieces = kvo1make::parseDrawnLines(folder.read("Scene000.ld1"), false);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].x2, 20.0f);
  EXPECT_EQ(pieces[0].y2, 0.0f);
}

TEST_F(Handler, RightButtonEndsTheBusLaneMarksAndNoStreetUnmarksTheBuilding) {
  openOverGround();
  settle();
  osg::Group* mc = models->getChild(1)->asGroup();
  osg::ref_ptr<osg::Group> marks = new osg::Group;
  marks->setName("vp_mark_line");
  mc->addChild(marks.get());
  // In mode 86 the right button means that the marks are finished: the mode goes on to 87 and the
  // temporary marks and the band disappear.
  setMode(86);
  editor->getHUD()->setRubberBand(true);
  EXPECT_TRUE(click(10, 10, GA::RIGHT_MOUSE_BUTTON));
  EXPECT_EQ(87, mode());
  EXPECT_EQ(0, countNamed(mc, "vp_mark_line"));
  EXPECT_FALSE(editor->getHUD()->isRubberBand());

  osg::ref_ptr<osg::Group> bld = new osg::Group;
  bld->setName("bldmark");
  mc->addChild(bld.get());
  // There are no streets in this test, so the line crosses nothing. Mode 98 then goes back to 95,
  // and the building must lose its mark to be picked anew.
  firstPointAt(98, 0, 0);
  click(10, 10);
  EXPECT_EQ(95, mode());
  EXPECT_EQ(0, countNamed(mc, "bldmark"));
}

TEST_F(Handler, FirstFrameBuildsAutomaticSignsOnlyForAnEmptySignTable) {
  std::filesystem::create_directory("_kvo_data");
  // An automatic sign is made of a post and a sign plate, and both models must be loadable. A
  // small box is enough, as the test looks at names and rows, not at shapes.
  for (const std::string& stem : {std::string("zn_stolb"), std::string(signedit::znCatalogueEntry(4, 4)->name)}) {
    osg::ref_ptr<osg::Geode> model = new osg::Geode;
    model->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.f)));
    ASSERT_TRUE(osgDB::writeNodeFile(*model, "_kvo_data/" + stem + ".ive")) << stem;
  }
  // One crossing with a third sign of kind 1 on segment 1.
  kvo1make::CrossingRecord r;
  r.setI32(kvo1make::zebout::kSegment, 1);
  r.setU8(kvo1make::zebout::kPriority, 1);
  // The position is two floats in a row, x = 3 and then y = 20 four bytes further on.
  r.setF32(kvo1make::zebout::kPriorityPos, 3);
  r.setF32(kvo1make::zebout::kPriorityPos + 4, 20);
  kvotest::writeText("Scene000.x02", std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()));
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty);
    t = planedit::PlanTables();
    addSegment(0, 0, 100, 0);
    if (!empty) {
      t.znak1[0].r = 255;
      t.l_znak1 = 0;
    }
    openOverGround();
    send(planeviewtest::frame(++time));
    // The last index is 0 in both passes, once for the sign just built and once for the one that
    // was there. The node name and the pole byte, 254 against 255, tell the two apart.
    EXPECT_EQ(0, t.l_znak1);
    EXPECT_EQ(empty ? 1 : 0, countNamed(models->getChild(1), "v~ZNA00000"));
    EXPECT_EQ(empty ? 254 : 255, t.znak1[0].r);
  }
}

TEST_F(Handler, FramesDragTheRectangleAndTheRubberBand) {
  openOverGround();
  settle();
  editor->setZoomRectangle(true);
  send(mouseAt(GA::PUSH, {100, 100}));
  // The frame event carries the cursor position. It moves the far corner to (400, 300) while the
  // corner of the push stays at (100, 100).
  send(planeviewtest::frame(++time, 400, 300));
  EXPECT_EQ(osg::Vec2f(100, 100), editor->getHUD()->getStartRect());
  EXPECT_EQ(osg::Vec2f(400, 300), editor->getHUD()->getEndRect());
  // Ends the drag without a release, so no zoom takes place and the HUD rectangle is back at zero
  // for the second half.
  editor->setZoomRectangle(false);
  editor->getHUD()->resetRectangle();
  // The rubber band's far end follows the cursor; the rectangle stays put.
  setMode(47);
  editor->work().line.firstPoint = false;
  click(0, 0);
  ASSERT_TRUE(editor->getHUD()->isRubberBand());
  const osg::Vec2f p = win(50, 20);
  // Following the cursor does not count as handling the frame: it returns false, since no prompt
  // was due.
  EXPECT_FALSE(send(planeviewtest::frame(++time, p.x(), p.y())));
  EXPECT_EQ(osg::Vec2f(0, 0), editor->getHUD()->getEndRect());
  EXPECT_EQ(47, mode());
}

TEST_F(Handler, StopAndSignGroupLinesRefusedByTheirStreetChecks) {
  const int a = addSegment(0, 0, 100, 0);
  const int b = addSegment(0, 100, 100, 100);
  ASSERT_TRUE(signedit::v_fill_qw5s(t, b, 910));  // an extra lane
  openOverGround();
  settle();
  takeBoxes();
  osg::Node* mc = models->getChild(1);
  editor->state().znMode89Kind = 2;
  firstPointAt(89, 30, -10);
  // The line crosses street a at (30, 0). The placing keeps both the first point (30, -10), where
  // the stop goes, and the crossing on the street's axis.
  click(30, 10);
  EXPECT_EQ(90, mode());
  const signedit::TasPlacing& p = editor->handlerWork().tasPlace;
  EXPECT_EQ(a, p.tasPlaceStreet);
  EXPECT_EQ(2, p.tasPlaceTip);
  EXPECT_NEAR(30, p.tasPlaceX, 1e-3);
  EXPECT_NEAR(-10, p.tasPlaceY, 1e-3);
  EXPECT_NEAR(30, p.tasAxisX, 1e-3);
  EXPECT_NEAR(0, p.tasAxisY, 1e-3);
  EXPECT_TRUE(takeBoxes().empty());

  // A live stop on the street refuses the next one: the line goes.
  t.tas[0].nst = static_cast<std::int16_t>(a);
  t.tas[0].tip = 2;
  t.l_tas = 0;
  // The accepted line left its cross line in the scene. It is removed here so that the count of 0
  // below speaks for the refused one.
  signedit::ZNdelAllNodesByName(mc, "tmp_perp");
  firstPointAt(89, 30, -10);
  click(30, 10);
  EXPECT_EQ(88, mode());
  EXPECT_EQ(std::vector<int>{239}, takeBoxes());
  EXPECT_EQ(0, countNamed(mc, "tmp_perp"));
  EXPECT_EQ(0, countNamed(root.get(), "st_select"));
  EXPECT_FALSE(editor->work().line.firstPoint);

  // No sign group over extra lanes.
  firstPointAt(53, 30, 90);
  // The line from (30, 90) to (30, 110) crosses street b, which carries the extra lane. This
  // refusal goes to mode 0, while the one for the stop goes to 88.
  click(30, 110);
  EXPECT_EQ(0, mode());
  EXPECT_EQ(std::vector<int>{244}, takeBoxes());
  EXPECT_EQ(0, countNamed(mc, "tmp_perp"));
}

// An author's free object: F5 (free placement), a click on the plan, F8
// (the object dialog), F9 and the adjustment keys, Tab (the adjusted values
// kept for the next placement), F9 and Return. The object is stored where
// the keys left it, and the object file holds it there.
TEST_F(Handler, AFreeObjectIsPlacedAdjustedAndStoredThroughItsKeys) {
  objecttest::ObjectLibrary library(folder, 3, "00002_booth.ive");
  // The dialog is answered in advance: folder 3, angle 30, scale 1.5, height 0.25 and the name
  // ending kept.
  library.dialog(objecttest::objectAnswer(3, "00002_booth.ive", 30, 1.5, 0.25, "kept"));
  openOverGround();
  settle();
  const auto press = [&](int key) { return send(planeviewtest::key(GA::KEYDOWN, key, ++time)); };
  const signedit::ObjectPreview& p = editor->work().preview;
  const auto placedAt = [&](double angle, double scale, double x, double y, double z) {
    // OSG multiplies row vectors, so the leftmost matrix acts first: turn, then scale, then move.
    // In another order the scale would also stretch the position.
    return osg::Matrixd::rotate(osg::DegreesToRadians(angle), osg::Vec3d(0, 0, 1)) *
           osg::Matrixd::scale(scale, scale, scale) * osg::Matrixd::translate(x, y, z);
  };
  const auto near = [](const osg::Matrixd& a, const osg::Matrixd& b) {
    for (int i = 0; i < 16; ++i)
      if (std::fabs(a.ptr()[i] - b.ptr()[i]) > 1e-4) return false;
    return true;
  };

  ASSERT_TRUE(press(signedit::kKeyF5));
  ASSERT_EQ(3, mode());
  ASSERT_EQ(1, editor->state().znFreePlacement);
  // The click just stores the point and moves on to mode 5; the node appears when the dialog has
  // been answered.
  ASSERT_TRUE(click(40, 50));
  ASSERT_EQ(5, mode());
  ASSERT_TRUE(press(signedit::kKeyF8));
  ASSERT_EQ(6, mode());
  EXPECT_TRUE(takeBoxes().empty());
  // The dialog's answer at the click.
  ASSERT_TRUE(p.node.valid());
  EXPECT_EQ("v~NOB00000-kept", p.node->getName());
  EXPECT_EQ(1, countNamed(models->getChild(1), "v~NOB00000-kept"));
  EXPECT_TRUE(near(placedAt(30, 1.5, 40, 50, 0.25), p.node->getMatrix()));
  EXPECT_EQ(0, p.flag);

  // F9: the keys turn, scale and move it; the view stays where it is.
  ASSERT_TRUE(press(signedit::kKeyF9));
  EXPECT_EQ(17, mode());
  EXPECT_EQ(1, p.flag);
  // Remembered because the arrow and page keys normally move the view. While the object is
  // adjusted they must act on it and leave the eye alone.
  const osg::Vec3d eye = editor->getEye();
  for (int key : {int('('), int('('), int('['), int('>'), int(GA::KEY_Up), int(GA::KEY_Right), int(GA::KEY_Right),
                  int(GA::KEY_Page_Up), int(GA::KEY_Page_Up), int(GA::KEY_KP_Page_Down)}) {
    EXPECT_TRUE(press(key)) << key;
    // Each key is released again, as in real use, so that no movement flag stays up.
    send(planeviewtest::key(GA::KEYUP, key, ++time));
  }
  // A pan takes effect on frames, so some have to pass before an unchanged eye proves anything.
  settle();
  EXPECT_EQ(eye, editor->getEye());
  // The keys have turned the object by 92 degrees, from 30 to 122, and scaled it from 1.5 to 1.6.
  // One Up and two Rights moved it by 0.1 and 0.2, and two Page Ups against one Page Down raised
  // it from 0.25 to 0.35.
  EXPECT_TRUE(near(placedAt(122, 1.6, 40.2, 50.1, 0.35), p.node->getMatrix()));
  // While it is adjusted Return stores nothing.
  ASSERT_TRUE(press(GA::KEY_Return));
  EXPECT_EQ(17, mode());
  EXPECT_EQ(-1, t.l_nob);

  // Tab keeps the adjusted angle, scale and height for the next placement.
  ASSERT_TRUE(press(GA::KEY_Tab));
  EXPECT_EQ(std::vector<int>{95}, takeBoxes());
  // The angle, scale and height lines hold the adjusted values, not the 30, 1.5 and 0.25 the
  // dialog gave; folder, file and name ending are as answered.
  EXPECT_EQ("3\n00002_booth.ive\n122.000000\n1.600000\n0.350000\n0\n0\nkept\n0\n0\n0\n",
            folder.read("kwb08par.out"));

  // F9 again: the arrows pan once more, Return stores the object.
  ASSERT_TRUE(press(signedit::kKeyF9));
  EXPECT_EQ(6, mode());
  EXPECT_EQ(0, p.flag);
  // The same key that moved the object before now raises the pan flag, and the object's matrix
  // must stay as it was.
  ASSERT_TRUE(press(GA::KEY_Up));
  EXPECT_TRUE(editor->getMoveFlag(KVO_zn_MAN::PanNorth));
  send(planeviewtest::key(GA::KEYUP, GA::KEY_Up, ++time));
  EXPECT_TRUE(near(placedAt(122, 1.6, 40.2, 50.1, 0.35), p.node->getMatrix()));
  ASSERT_TRUE(press(GA::KEY_Return));
  // Storing goes back to mode 3, so the next click can place another object.
  EXPECT_EQ(3, mode());
  ASSERT_EQ(0, t.l_nob);
  const planedit::ObjectEntry& e = t.nob[0];
  EXPECT_NEAR(40.2, e.x, 1e-4);
  EXPECT_NEAR(50.1, e.y, 1e-4);
  EXPECT_NEAR(0.35, e.z, 1e-4);
  EXPECT_NEAR(122, e.a, 1e-4);
  EXPECT_NEAR(1.6, e.s, 1e-4);
  EXPECT_EQ(3, e.d);
  // The model number comes from the leading digits of the file name, 00002 in 00002_booth.ive.
  EXPECT_EQ(2, e.nameInd);
  EXPECT_EQ(0, e.nom);

  // The object file keeps it there.
  const auto f = kvo1make::parseObjects(planedit::makeNobFile(t));
  // The same values are read back through the scene builder's parser, which shows that the row and
  // the file agree on folder, model, place, heading and scale.
  ASSERT_EQ(1u, f.records.size());
  const kvo1make::ObjectRecord& r = f.records[0];
  EXPECT_EQ(3, r.folder);
  EXPECT_EQ(2, r.model);
  EXPECT_NEAR(40.2, r.x, 1e-4);
  EXPECT_NEAR(50.1, r.y, 1e-4);
  EXPECT_NEAR(0.35, r.z, 1e-4);
  EXPECT_NEAR(122, r.heading, 1e-4);
  EXPECT_NEAR(1.6, r.scale, 1e-4);
}

}  // namespace handler_test
