// The sign editor's key-down commands fed through the editor's handler:
// which keys it takes, the view keys, the debugging labels and lists, and
// the adjustment of a previewed object and of a street-name label.
#include <manipulators/SignKeys.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgText/Text>

#include <hud/VornHUD.h>
#include <kvo/cp1251.h>
#include <kvo/files.h>
#include <manipulators/KVO_zn_MAN.h>
#include <scene/Kvo1MakeClass.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "planeview_fixture.h"
#include "sign_editor_view.h"
#include "test_util.h"

namespace keys_test {

using GA = osgGA::GUIEventAdapter;
using F = KVO_zn_MAN::MoveFlag;

// Every named node below start.
std::vector<osg::Node*> keysNamed(osg::Node* start, const std::string& name) {
  // Nodes are collected in depth-first order, parents before children and siblings in the order
  // they were added. The segment label test relies on this when it matches labels by index.
  std::vector<osg::Node*> out;
  struct Walk : osg::NodeVisitor {
    // TRAVERSE_ALL_CHILDREN makes the walk enter children that a switch or a level of detail has
    // turned off, so a hidden label still counts as present.
    Walk(const std::string& n, std::vector<osg::Node*>& o)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(n), out(o) {}
    void apply(osg::Node& n) override {
      if (n.getName() == name) out.push_back(&n);
      // The descent goes on below a matching node too; without this call the walk would end at the
      // start node. A node reachable through two parents is listed once for each path.
      traverse(n);
    }
    std::string name;
    // A reference to the caller's vector, so the results are already in out when accept returns.
    std::vector<osg::Node*>& out;
  } walk(name, out);
  start->accept(walk);
  return out;
}

// The text and place of a label drawn by the editor.
struct KeysLabel {
  std::string text;
  // Taken from the translation of the label's transform, not from the position of the text inside
  // it.
  osg::Vec3d at;
  float size;
  osg::Vec4 colour;
};
// The node must be a MatrixTransform whose first child is a Geode with an osgText::Text as its
// first drawable. Nothing is checked here, so pass only nodes that the label code has named.
KeysLabel keysLabelOf(osg::Node* n) {
  auto* m = dynamic_cast<osg::MatrixTransform*>(n);
  const auto* text = dynamic_cast<const osgText::Text*>(m->getChild(0)->asGeode()->getDrawable(0));
  return {text->getText().createUTF8EncodedString(), m->getMatrix().getTrans(), text->getCharacterHeight(),
          text->getColor()};
}

// Fixture that joins the plan tables of PlanTest with an editor opened over a scene. Tests set the
// editor's mode directly, send single keys through press and read back the state, the scene graph
// and the message boxes.
class SignKeys : public plantest::PlanTest, protected signtest::EditorView {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    openOverScene();
  }
  // Sends the key-down only and returns whether the handler took it. With no key-up following, a
  // pan or zoom flag set by the key stays set, which is what flagBits reads afterwards.
  bool press(int key) { return editor->handle(*planeviewtest::key(GA::KEYDOWN, key), *view); }
  // A free object placed as an author places it: free placement, the mark
  // at (x, y), F8 with the object dialog's answer (angle, scale, height),
  // then F9 pressed f9 times (once: the keys adjust it, mode 17).
  void placeObject(double x, double y, double angle, double scale, double z, int f9) {
    objecttest::ObjectLibrary library(folder, 3, "00002_booth.ive");
    // The answer has to be in place before F8 is pressed below, because that key press is what
    // asks for it.
    library.dialog(objecttest::objectAnswer(3, "00002_booth.ive", angle, scale, z));
    signedit::SignEditorState& s = editor->state();
    s.znFreePlacement = 1;
    s.znSignX = x;
    s.znSignY = y;
    // F8 is pressed from mode 5 and must lead to mode 6. The first F9 then goes from 6 to 17 and a
    // second one goes back to 6, so f9 decides whether the keys adjust the object.
    s.znMode = s.znLastMode = 5;
    ASSERT_TRUE(press(65477));  // F8
    ASSERT_EQ(6, s.znMode);
    for (int i = 0; i < f9; ++i) ASSERT_TRUE(press(65478));  // F9
    // Empties the list of message boxes shown while placing, so that a later takeBoxes reports
    // only what the tested key caused.
    takeBoxes();
  }
  // Packs the move flags into one number, the bit position being the flag's enum value. Comparing
  // the whole number also catches a flag that was set in addition to the expected one.
  int flagBits() const {
    int bits = 0;
    for (int f = 0; f < KVO_zn_MAN::kMoveFlags; ++f)
      if (editor->getMoveFlag(static_cast<F>(f))) bits |= 1 << f;
    return bits;
  }
  std::string tooltip() const {
    osgText::Text* text = editor->getHUD()->getText("tooltip");
    return text ? text->getText().createUTF8EncodedString() : "<none>";
  }
};

constexpr int N = 1 << F::PanNorth, S = 1 << F::PanSouth, E = 1 << F::PanEast, W = 1 << F::PanWest,
              In = 1 << F::ZoomIn, Out = 1 << F::ZoomOut;

// Each row presses one key in one mode on a freshly opened scene. It checks whether the key was
// taken, the mode afterwards, the pan and zoom flags and the five corrections of the preview, so a
// key that acts in two places at once fails.
TEST_F(SignKeys, TheListedKeysAreTakenAndOnlyThemAndTheModeDecidesWhatTheyDo) {
  struct Case {
    const char* what;
    // preview is the number of F9 presses after placing an object, with 0 meaning that no object
    // is placed. It is independent of mode, which is forced afterwards.
    int mode, key, preview;
    bool handled;
    int modeAfter, flags;
    float dx, dy, dz, dAngle, dScale;
  };
  const Case cases[] = {
      {"not listed", 0, 'q', 0, false, 0, 0, 0, 0, 0, 0, 0},
      {"not listed, previewing", 17, 'Q', 1, false, 17, 0, 0, 0, 0, 0, 0},
      {"consumed", 5, 'a', 0, true, 5, 0, 0, 0, 0, 0, 0},
      {"consumed", 5, 'i', 1, true, 5, 0, 0, 0, 0, 0, 0},
      {"consumed", 5, '$', 0, true, 5, 0, 0, 0, 0, 0, 0},
      {"F5", 4, signedit::kKeyF5, 0, true, 4, 0, 0, 0, 0, 0, 0},
      {"F6 outside naming", 5, signedit::kKeyF6, 0, true, 5, 0, 0, 0, 0, 0, 0},
      {"F9", 17, 65478, 1, true, 6, 0, 0, 0, 0, 0, 0},
      {"F12", 5, signedit::kKeyF12, 0, true, 5, 0, 0, 0, 0, 0, 0},
      {"Return", 17, GA::KEY_Return, 1, true, 17, 0, 0, 0, 0, 0, 0},
      {"F2", 5, signedit::kKeyF2, 0, true, 5, 0, 0, 0, 0, 0, 0},
      {"F3", 101, signedit::kKeyF3, 0, true, 103, 0, 0, 0, 0, 0, 0},
      {"F4", 5, signedit::kKeyF4, 0, true, 5, 0, 0, 0, 0, 0, 0},
      {"Delete", 8, GA::KEY_Delete, 0, true, 8, 0, 0, 0, 0, 0, 0},
      {"Insert", 8, GA::KEY_Insert, 0, true, 8, 0, 0, 0, 0, 0, 0},
      {"Tab in 13", 13, GA::KEY_Tab, 0, true, 13, 0, 0, 0, 0, 0, 0},
      {"BackSpace", 8, GA::KEY_BackSpace, 0, true, 8, 0, 0, 0, 0, 0, 0},
      {"+ in 12", 12, '+', 0, true, 14, 0, 0, 0, 0, 0, 0},
      {"+ elsewhere", 11, '+', 0, true, 11, 0, 0, 0, 0, 0, 0},
      {"arrow pans", 0, GA::KEY_Up, 0, true, 0, N, 0, 0, 0, 0, 0},
      {"keypad arrow pans", 0, GA::KEY_KP_Down, 0, true, 0, S, 0, 0, 0, 0, 0},
      {"arrow pans", 3, GA::KEY_Right, 0, true, 3, E, 0, 0, 0, 0, 0},
      {"keypad arrow pans", 3, GA::KEY_KP_Left, 0, true, 3, W, 0, 0, 0, 0, 0},
      {"Page Up zooms", 0, GA::KEY_Page_Up, 0, true, 0, In, 0, 0, 0, 0, 0},
      {"keypad Page Down zooms", 0, GA::KEY_KP_Page_Down, 0, true, 0, Out, 0, 0, 0, 0, 0},
      {"Page Up in 13 zooms", 13, GA::KEY_Page_Up, 0, true, 13, In, 0, 0, 0, 0, 0},
      {"Up in 13 moves the label", 13, GA::KEY_Up, 0, true, 13, 0, 0, 0, 0, 0, 0},
      {"( without a preview", 0, '(', 0, true, 0, 0, 0, 0, 0, 0, 0},
      {"[ in 13", 13, '[', 0, true, 13, 0, 0, 0, 0, 0, 0},
      {"> without a preview", 4, '>', 0, true, 4, 0, 0, 0, 0, 0, 0},
      {"preview (", 17, '(', 1, true, 17, 0, 0, 0, 0, 1, 0},
      {"preview )", 17, ')', 1, true, 17, 0, 0, 0, 0, -1, 0},
      {"preview [", 17, '[', 1, true, 17, 0, 0, 0, 0, 90, 0},
      {"preview ]", 17, ']', 1, true, 17, 0, 0, 0, 0, -90, 0},
      {"preview >", 17, '>', 1, true, 17, 0, 0, 0, 0, 0, 0.1f},
      {"preview <", 17, '<', 1, true, 17, 0, 0, 0, 0, 0, -0.1f},
      {"preview Up", 17, GA::KEY_Up, 1, true, 17, 0, 0, 0.1f, 0, 0, 0},
      {"preview keypad Down", 17, GA::KEY_KP_Down, 1, true, 17, 0, 0, -0.1f, 0, 0, 0},
      {"preview Right", 17, GA::KEY_Right, 1, true, 17, 0, 0.1f, 0, 0, 0, 0},
      {"preview keypad Left", 17, GA::KEY_KP_Left, 1, true, 17, 0, -0.1f, 0, 0, 0, 0},
      {"preview Page Up", 17, GA::KEY_Page_Up, 1, true, 17, 0, 0, 0, 0.1f, 0, 0},
      {"preview keypad Page Down", 17, GA::KEY_KP_Page_Down, 1, true, 17, 0, 0, 0, -0.1f, 0, 0},
      {"preview in 13 wins over the label", 13, GA::KEY_Up, 1, true, 13, 0, 0, 0.1f, 0, 0, 0},
      {"F9 twice: no longer adjusted", 6, GA::KEY_Up, 2, true, 6, N, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " key " + std::to_string(c.key));
    openOverScene();
    signedit::SignEditorState& s = editor->state();
    // preview 1: an object placed and F9 pressed; 2: F9 pressed twice.
    if (c.preview > 0) {
      ASSERT_NO_FATAL_FAILURE(placeObject(10, 0, 30, 1, 0, c.preview));
    }
    // Set after placeObject, which leaves its own mode behind. This is how a row can combine an
    // adjustable preview with mode 13 and show that the preview takes the arrow key first.
    s.znMode = c.mode;
    s.znLastMode = c.mode;
    // Held by reference, so the checks below read the corrections as they are after the key press.
    const signedit::ObjectPreview& p = editor->work().preview;
    // Copied before the press: a zoom key only raises its flag at key-down, and the window must
    // keep its size until frames are handled.
    const osg::Vec2f half = editor->getHalfSize();
    EXPECT_EQ(c.handled, press(c.key));
    EXPECT_EQ(c.modeAfter, s.znMode);
    // For '+' in mode 12 the mode becomes 14 while the last mode reads 12; for keys that change
    // nothing both stay equal.
    EXPECT_EQ(c.mode, s.znLastMode) << "the old mode is the last";
    EXPECT_EQ(c.flags, flagBits());
    EXPECT_FLOAT_EQ(c.dx, p.dx);
    EXPECT_FLOAT_EQ(c.dy, p.dy);
    EXPECT_FLOAT_EQ(c.dz, p.dz);
    EXPECT_FLOAT_EQ(c.dAngle, p.dAngle);
    EXPECT_FLOAT_EQ(c.dScale, p.dScale);
    EXPECT_EQ(half, editor->getHalfSize());
    // The preview stands where its values put it, changed or not.
    if (c.preview > 0) {
      EXPECT_EQ(signedit::znPreviewMatrix(p), p.node->getMatrix());
    }
    EXPECT_TRUE(keysNamed(root.get(), "_st_name").empty()) << "no label segment chosen";
    EXPECT_TRUE(takeBoxes().empty());
  }
}

// Corrections add to the values given in the object dialog. The angle is 80 + 92 = 172 degrees,
// the scale 1.5 + 0.2 = 1.7 and the position (10 - 0.2, 20 + 0.1, 1 + 0.1).
TEST_F(SignKeys, ThePreviewTurnsThenScalesThenMoves) {
  ASSERT_NO_FATAL_FAILURE(placeObject(10, 20, 80, 1.5, 1, 1));
  const signedit::ObjectPreview& p = editor->work().preview;
  // Two '(' give 2 degrees and '[' adds 90, making 92. Three '>' and one '<' leave 0.2 of scale,
  // and the two Left presses leave -0.2 in x.
  for (int key : {int('('), int('('), int('['), int('>'), int('>'), int('>'), int('<'), int(GA::KEY_Up),
                  int(GA::KEY_KP_Page_Up), int(GA::KEY_Left), int(GA::KEY_Left)})
    ASSERT_TRUE(press(key));
  // A key that is not listed is refused and must leave the corrections gathered so far as they
  // are.
  EXPECT_FALSE(press('q'));
  EXPECT_FLOAT_EQ(92, p.dAngle);
  // The scale is the sum of several 0.1 steps in floating point, so it is compared with a
  // tolerance.
  EXPECT_NEAR(0.2, p.dScale, 1e-6);
  // The model's (1, 0, 0) turns by 172 degrees, grows by 1.7 and moves.
  const osg::Vec3d v = osg::Vec3d(1, 0, 0) * p.node->getMatrix();
  const double a = osg::DegreesToRadians(172.0);
  EXPECT_NEAR(10 - 0.2 + 1.7 * std::cos(a), v.x(), 1e-5);
  EXPECT_NEAR(20 + 0.1 + 1.7 * std::sin(a), v.y(), 1e-5);
  EXPECT_NEAR(1 + 0.1, v.z(), 1e-5);
  signedit::ObjectPreview none;
  signedit::znRebuildPreview(none);  // nothing to rebuild
}

// The editor opens at level 0, so the first press gives level 1. The half widths run 300, 100,
// 1000 and then 300 again, showing that the step after the last level wraps round.
TEST_F(SignKeys, GStepsThroughTheZoomLevelsAndWrapsToTheWidest) {
  struct Step {
    int level;
    float halfW;
  };
  for (const Step& s : {Step{1, 300}, Step{2, 100}, Step{0, 1000}, Step{1, 300}}) {
    EXPECT_TRUE(press('g'));
    EXPECT_EQ(s.level, editor->getZoomLevel());
    EXPECT_FLOAT_EQ(s.halfW, editor->getHalfSize().x());
  }
}

TEST_F(SignKeys, ZShowsThenClearsTheZoomPromptExceptInMode2) {
  editor->state().znMode = 2;
  EXPECT_TRUE(press('z'));
  EXPECT_EQ("<none>", tooltip());
  for (int mode : {0, 5}) {
    SCOPED_TRACE(mode);
    editor->state().znMode = mode;
    // A leftover selection rectangle is put in the HUD first, so that the checks below can see the
    // key hide it and reset its corner.
    editor->getHUD()->setStartRect(10, 10);
    editor->getHUD()->setEndRect(50, 40);
    EXPECT_TRUE(press('z'));
    EXPECT_EQ("Выберите область для увеличения", tooltip());
    osgText::Text* t = editor->getHUD()->getText("tooltip");
    EXPECT_EQ(osg::Vec3(680, 700, 0), t->getPosition());
    // Size 20 would run past the window's edge: a little smaller, it ends
    // inside.
    EXPECT_LE(t->getCharacterHeight(), 20.f);
    EXPECT_GT(t->getCharacterHeight(), 18.f);
    EXPECT_LE(t->getBoundingBox().xMax(), 1024.f);
    EXPECT_FALSE(editor->getHUD()->getRectangleVisibility());
    EXPECT_EQ(osg::Vec2f(0, 0), editor->getHUD()->getEndRect());
    // The second press acts as the off switch: it empties the text and also restores the position,
    // colour and size, which the prompt had changed. The next mode in the loop therefore starts
    // from a cleared tooltip.
    EXPECT_TRUE(press('z'));
    EXPECT_EQ("", tooltip());
    EXPECT_EQ(osg::Vec3(100, 750, 0), t->getPosition());
    EXPECT_EQ(osg::Vec4(0, 1, 0, 1), t->getColor());
    EXPECT_FLOAT_EQ(32, t->getCharacterHeight());
    EXPECT_EQ(mode, editor->state().znMode);
  }
}

TEST_F(SignKeys, PGoesBackToTheWindowBeforeHome) {
  const osg::Vec3d first = editor->getEye();
  // Key-down only starts the pan. The two frames one second apart supply the elapsed time that
  // moves the eye, and the key-up stops it so that later frames do not keep panning.
  const auto panNorth = [&](double t0) {
    EXPECT_TRUE(press(GA::KEY_Up));
    editor->handle(*planeviewtest::frame(t0), *view);
    editor->handle(*planeviewtest::frame(t0 + 1), *view);
    editor->handle(*planeviewtest::key(GA::KEYUP, GA::KEY_Up), *view);
  };
  // Zoomed in and panned away, then home: home keeps that window's size.
  EXPECT_TRUE(press('g'));
  panNorth(5);
  editor->home(*planeviewtest::frame(7), *view);
  ASSERT_EQ(osg::Vec2f(400, 300), editor->getHalfSize());
  // Home stores the window it leaves: the level 1 half size, 300 by 225, becomes the previous one
  // while the current one returns to 400 by 300.
  ASSERT_EQ(osg::Vec2f(300, 225), editor->getPrevHalfSize());
  panNorth(8);
  // The view must really have moved away before 'p' is pressed, otherwise the return to the first
  // eye would prove nothing.
  ASSERT_GT(editor->getEye().y(), first.y() + 10);
  EXPECT_TRUE(press('p'));
  // Compared in single precision, as the centre copy is, so that rounding in the last digits of
  // the double eye position does not matter.
  EXPECT_EQ(osg::Vec3f(first), osg::Vec3f(editor->getEye()));
  EXPECT_EQ(osg::Vec3f(first), editor->getCentreCopy());
  EXPECT_EQ(osg::Vec2f(300, 225), editor->getHalfSize());
  double l, r, b, top, n, f;
  // The camera itself must follow, not just the editor's numbers: the right and top planes lie
  // half a window from the centre, at 300 and 225.
  ASSERT_TRUE(view->getCamera()->getProjectionMatrixAsOrtho(l, r, b, top, n, f));
  EXPECT_NEAR(300, r, 1e-6);
  EXPECT_NEAR(225, top, 1e-6);
}

TEST_F(SignKeys, HomeLooksDownOnTheWholeSceneAgain) {
  const osg::Vec3d first = editor->getEye();
  EXPECT_TRUE(press('g'));
  // The first frame shows the idle prompt and moves nothing.
  editor->handle(*planeviewtest::frame(4), *view);
  EXPECT_TRUE(press(GA::KEY_KP_Right));
  editor->handle(*planeviewtest::frame(5), *view);
  editor->handle(*planeviewtest::frame(6), *view);
  editor->handle(*planeviewtest::key(GA::KEYUP, GA::KEY_KP_Right), *view);
  // Makes sure the keypad arrow has moved the eye, so that the Home key has something to undo.
  ASSERT_GT(editor->getEye().x(), first.x() + 10);
  EXPECT_TRUE(press(GA::KEY_Home));
  EXPECT_EQ(first, editor->getEye());
  EXPECT_EQ(osg::Vec2f(400, 300), editor->getHalfSize());
  EXPECT_EQ(osg::Vec2f(300, 225), editor->getPrevHalfSize()) << "'p' goes back to the zoomed window";
}

TEST_F(SignKeys, DMeasuresAndRemembersTheModeToReturnTo) {
  signedit::SignEditorState& s = editor->state();
  s.znMode = 27;
  s.znLastMode = 27;
  // Starts with a half-drawn line and its rubber band. Measuring has to drop both, or its first
  // click could be taken as the second point of the old line.
  editor->work().line.firstPoint = true;
  editor->getHUD()->setRubberBand(true);
  EXPECT_TRUE(press('d'));
  // Mode 99 is the measuring mode. The mode left behind, 27, is kept both as the last mode and in
  // distReturnMode, which is a separate value.
  EXPECT_EQ(99, s.znMode);
  EXPECT_EQ(27, s.znLastMode);
  EXPECT_EQ(27, editor->work().distReturnMode);
  EXPECT_FALSE(editor->work().line.firstPoint);
  EXPECT_FALSE(editor->getHUD()->isRubberBand());
}

TEST_F(SignKeys, XRemovesTheOrangeLinesBelowTheRoot) {
  // One line hangs directly under the root and one a level deeper, so the removal must search the
  // whole tree and not only the root's children.
  for (osg::Group* g : {root.get(), scene.get()}) {
    osg::ref_ptr<osg::Geode> line = new osg::Geode;
    line->setName("9^");
    g->addChild(line.get());
  }
  // A node with a different name has to survive, which shows that the removal goes by the exact
  // name.
  osg::ref_ptr<osg::Geode> other = new osg::Geode;
  other->setName("8^");
  scene->addChild(other.get());
  EXPECT_TRUE(press('x'));
  EXPECT_TRUE(keysNamed(root.get(), "9^").empty());
  EXPECT_EQ(1u, keysNamed(root.get(), "8^").size());
}

TEST_F(SignKeys, SegmentLabelsMarkBothEndsTheNumberAndTheDirection) {
  // Without segments (or a scene model) nothing is drawn, and removing is harmless.
  EXPECT_TRUE(press('~'));
  // A newly made scene model has no segments, so this press covers the empty case, while the press
  // above had no model at all.
  Kvo1MakeClass make;
  editor->setMake(&make);
  EXPECT_TRUE(press('~'));
  EXPECT_TRUE(keysNamed(root.get(), "_tmp_node").empty());
  EXPECT_TRUE(press('`'));

  // Segments are counted from index 1 and element 0 is only filler, so two segments need arrays of
  // three. Segment 1 runs from (0, 0) to (80, 0) and segment 2 from (100, 40) to (100, -40).
  const float x1[] = {0, 0, 100}, y1[] = {0, 0, 40}, x2[] = {0, 80, 100}, y2[] = {0, 0, -40};
  EXPECT_EQ(0, signedit::znLabelSegments(nullptr, 2, x1, y1, x2, y2));
  EXPECT_EQ(0, signedit::znLabelSegments(root.get(), 0, x1, y1, x2, y2));
  // Five labels are drawn for each segment, which makes ten for two; the return value is the
  // number drawn.
  ASSERT_EQ(10, signedit::znLabelSegments(root.get(), 2, x1, y1, x2, y2));
  const std::vector<osg::Node*> labels = keysNamed(root.get(), "_tmp_node");
  ASSERT_EQ(10u, labels.size());
  struct Want {
    const char* text;
    double x, y;
    float size;
    osg::Vec4 colour;
  };
  const osg::Vec4 black(0, 0, 0, 1), red(1, 0, 0, 1), yellow(1, 1, 0, 1), green(0, 1, 0, 1);
  // A star marks each end and the red number the middle. The yellow 1 stands a quarter of the way
  // along and the green 2 three quarters, so for segment 1 they are at x = 20 and x = 60.
  const Want want[] = {{"*", 0, 0, 50, black},   {"*", 80, 0, 50, black},  {"1", 40, 0, 20, red},
                       {"1", 20, 0, 15, yellow}, {"2", 60, 0, 15, green},  {"*", 100, 40, 50, black},
                       {"*", 100, -40, 50, black}, {"2", 100, 0, 20, red}, {"1", 100, 20, 15, yellow},
                       {"2", 100, -20, 15, green}};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const KeysLabel l = keysLabelOf(labels[i]);
    EXPECT_EQ(want[i].text, l.text);
    EXPECT_NEAR(want[i].x, l.at.x(), 1e-4);
    EXPECT_NEAR(want[i].y, l.at.y(), 1e-4);
    EXPECT_FLOAT_EQ(want[i].size, l.size);
    EXPECT_EQ(want[i].colour, l.colour);
  }
  EXPECT_TRUE(press('`'));
  EXPECT_TRUE(keysNamed(root.get(), "_tmp_node").empty());
}

TEST_F(SignKeys, AtListsThePlatesOnPostsOrSaysThereAreNone) {
  // With no matching plate the list reads back empty and the box says that none were found.
  EXPECT_TRUE(press('@'));
  EXPECT_EQ("", kvotest::readText("-_-12tst.txt"));
  EXPECT_EQ(std::vector<int>{-1}, takeBoxes());
  EXPECT_EQ("^^^ Node(s) NOT found, no loop.", lastBoxText());

  // Two plates on posts, one hung deeper; a plate of another kind is not listed.
  const auto plate = [](const char* name, float x) {
    osg::ref_ptr<osg::Group> g = new osg::Group;
    g->setName(name);
    // An empty group has no extent of its own, so a bounding sphere is given. Its centre and
    // radius are the x, y, z and radius expected in the listing.
    g->setInitialBound(osg::BoundingSphere(osg::Vec3(x, 5, 2), 1.5f));
    return g;
  };
  scene->addChild(plate("v~TAS00003", 10).get());
  osg::ref_ptr<osg::Group> deeper = new osg::Group;
  deeper->addChild(plate("v~TAS00007", -20).get());
  scene->addChild(deeper.get());
  scene->addChild(plate("v~TAP00001", 40).get());
  EXPECT_TRUE(press('@'));
  // Steps are numbered through the whole tree, so the plate inside the nested group is simply the
  // second. The v~TAP plate gets neither a line nor a number.
  EXPECT_EQ("step=  1  name=<v~TAS00003>  x=10.000000 y=5.000000 z=2.000000  radius=1.500000\n"
            "step=  2  name=<v~TAS00007>  x=-20.000000 y=5.000000 z=2.000000  radius=1.500000\n",
            kvotest::readText("-_-12tst.txt"));
  EXPECT_EQ(std::vector<int>{-1}, takeBoxes());
  EXPECT_EQ("+++ Node(s) found, see file <-_-12tst.txt>", lastBoxText());

  // A folder in the file's place: said, nothing else.
  std::remove("-_-12tst.txt");
  // A directory with the file's name makes opening it for writing fail. The listing from the press
  // before has to be removed first, or the directory could not be created.
  ASSERT_TRUE(std::filesystem::create_directory("-_-12tst.txt"));
  EXPECT_TRUE(press('@'));
  EXPECT_EQ(std::vector<int>{-1}, takeBoxes());
  EXPECT_EQ("Fopen (for write) error on file <-_-12tst.txt>", lastBoxText());
}

TEST_F(SignKeys, DebugDumpsOfTheObjectTableAndTheNetwork) {
  EXPECT_TRUE(press(','));
  EXPECT_TRUE(kvo::fileExists("-_-nob.txt"));
  EXPECT_EQ(std::vector<int>{-1}, takeBoxes());
  EXPECT_EQ("NOB-arrays are printed...", lastBoxText());

  // "." without a scene model has nothing to print.
  EXPECT_TRUE(press('.'));
  EXPECT_TRUE(takeBoxes().empty());
  Kvo1MakeClass make;
  editor->setMake(&make);
  kvotest::writeText("__prt_st.txt", "");  // the dump is asked for
  EXPECT_TRUE(press('.'));
  // rfind with a start position of 0 can match only at the beginning, so a result of 0 means that
  // the file starts with this text. The value -1 is the last segment index of an empty network.
  EXPECT_EQ(0u, kvotest::readText("__prt_st.txt").rfind("ST-arrays:  l_st=-1", 0));
  EXPECT_EQ(std::vector<int>{-1}, takeBoxes());
  EXPECT_EQ("See print in file <_-_uref.txt>", lastBoxText());
}

TEST_F(SignKeys, InMode13TheKeysRedrawTheStreetNameLabelWithItsCorrections) {
  const int seg = addSegment(0, 50, 94, 50);
  // Links the segment to the street name with index 0, which is added just below.
  t.stid[seg] = 0;
  // l_stn is the index of the last name, not a count: it is -1 while there are none, so the first
  // name gets 0.
  const int n = ++t.l_stn;
  ASSERT_EQ(0, n);
  // All names share one character array, and max_stnm is the index of its last used element. The
  // conversion to cp1251 gives one byte per letter, so this name counts as ten characters and not
  // twenty bytes.
  for (char ch : kvo::utf8ToCp1251("Фрунзенска")) t.stnm[++t.max_stnm] = ch;
  // Marks where the name ends in the shared array, so it must be set after the letters have been
  // added.
  t.stn2[n] = static_cast<std::int16_t>(t.max_stnm);
  signedit::SignEditorState& s = editor->state();
  s.znLabelLimitByWidth = 0;
  s.znMode = 13;
  editor->work().label.segment = seg;

  struct Step {
    int key;
    // The expected values are totals after each key, not changes. The corrections add up: two Up
    // presses move y from 50 to 52, and a later Down brings it back to 51.
    float size, x, y, angle;
  };
  // Ten characters over 94 m: size 10 at the middle (47, 50).
  for (const Step& st : {Step{GA::KEY_Up, 10, 47, 51, 0}, Step{GA::KEY_KP_Up, 10, 47, 52, 0},
                         Step{'>', 11, 47, 52, 0}, Step{GA::KEY_Left, 11, 46, 52, 0},
                         Step{'(', 11, 46, 52, 1}, Step{'(', 11, 46, 52, 2}, Step{')', 11, 46, 52, 1},
                         Step{'<', 10, 46, 52, 1}, Step{GA::KEY_KP_Right, 10, 47, 52, 1},
                         Step{GA::KEY_Down, 10, 47, 51, 1},
                         // Neither turns by 90 nor zooms.
                         Step{'[', 10, 47, 51, 1}, Step{GA::KEY_Page_Down, 10, 47, 51, 1}}) {
    SCOPED_TRACE(st.key);
    EXPECT_TRUE(press(st.key));
    const std::vector<osg::Node*> labels = keysNamed(root.get(), "_st_name");
    ASSERT_EQ(1u, labels.size()) << "the label drawn before is gone";
    EXPECT_EQ(root.get(), labels[0]->getParent(0));
    // The editor keeps the node it drew, which lets the next key remove that label before drawing
    // the new one.
    EXPECT_EQ(labels[0], editor->work().label.node.get());
    // The table entry of the segment receives the corrected size, place and angle, so the stored
    // label and the drawn one agree.
    EXPECT_FLOAT_EQ(st.size, t.mn[seg].f);
    EXPECT_FLOAT_EQ(st.x, t.mn[seg].x);
    EXPECT_FLOAT_EQ(st.y, t.mn[seg].y);
    EXPECT_NEAR(st.angle, t.mn[seg].a, 1e-4);
    EXPECT_FLOAT_EQ(st.size, keysLabelOf(labels[0]).size);
  }
  // Page Down does not change the label but still reaches the view, where it raises the zoom-out
  // flag. The arrows were used up by the label and left no pan flag.
  EXPECT_EQ(Out, flagBits());
  EXPECT_EQ(13, s.znMode);
}

TEST_F(SignKeys, AnUnnamedLabelSegmentDrawsNothingButTakesTheKey) {
  // No name is linked to this segment, unlike in the test above, so there is no text to draw.
  const int seg = addSegment(0, 50, 94, 50);
  editor->state().znMode = 13;
  editor->work().label.segment = seg;
  EXPECT_TRUE(press('>'));
  EXPECT_TRUE(press(GA::KEY_Right));
  EXPECT_TRUE(keysNamed(root.get(), "_st_name").empty());
  // The corrections are counted even though nothing is drawn, one step for each key.
  EXPECT_FLOAT_EQ(1, editor->work().label.dSize);
  EXPECT_FLOAT_EQ(1, editor->work().label.dx);
  // The Right arrow is still treated as a label key here and must not fall through to panning the
  // view.
  EXPECT_EQ(0, flagBits());
}

}  // namespace keys_test
