// The sign editor as a view: construction, its sign catalogue, the scene's
// furniture, home and start, movement and zoom levels, on a view without a
// real window.
#include <string>

#include <gtest/gtest.h>

#include <osg/Switch>
#include <osgText/Text>
#include <osgGA/KeySwitchMatrixManipulator>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/KVO_pl_MAN.h>
#include <manipulators/KVO_zn_MAN.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignState.h>

#include "planedit_fixture.h"
#include "planeview_fixture.h"
#include "prompt_states.h"
#include "sign_editor_view.h"
#include "test_util.h"

namespace zman_test {

using GA = osgGA::GUIEventAdapter;

// Both bases serve the test bodies: PlanTest makes it a gtest fixture, and EditorView is inherited
// as protected, so its members can be used inside the tests but not through a SignEditor from
// outside.
class SignEditor : public plantest::PlanTest, protected signtest::EditorView {};

// Runs once for each value of the flag. An older editor is built with the opposite value and its
// mode set to 42, so a state shared between editors would show up either as a leftover 42 or as a
// changed flag in the older one.
TEST_F(SignEditor, ConstructionRemovesTheRouteDisplayAndStartsItsStateAfresh) {
  for (int editExisting : {0, 1}) {
    SCOPED_TRACE(editExisting);
    kvotest::writeText("routshow.txt", "1001\n");
    osg::ref_ptr<KVO_zn_MAN> old = new KVO_zn_MAN(1 - editExisting);
    old->state().znMode = 42;
    // dvorOnBld belongs to the plan tables and not to the editor's state. Putting 7 here shows
    // that construction also resets this value outside the editor.
    t.dvorOnBld = 7;
    // Written a second time because building the older editor runs the same constructor, which
    // takes the file away. Without this line the check below would pass whatever the second
    // construction did.
    kvotest::writeText("routshow.txt", "1001\n");
    osg::ref_ptr<KVO_zn_MAN> zn = new KVO_zn_MAN(editExisting);
    EXPECT_FALSE(kvo::fileExists("routshow.txt"));
    EXPECT_STREQ("Znak", zn->className());
    EXPECT_EQ(editExisting, zn->state().znEditExisting);
    EXPECT_EQ(0, zn->state().znMode);
    EXPECT_EQ(-1, zn->state().znLastMode);
    EXPECT_EQ(0, t.dvorOnBld);
    EXPECT_EQ(1 - editExisting, old->state().znEditExisting) << "each editor has its own state";
  }
  // A missing file is no error.
  osg::ref_ptr<KVO_zn_MAN> again = new KVO_zn_MAN(0);
  EXPECT_TRUE(takeBoxes().empty());
}

// Every prompt of every mode, in each state that picks another line, on
// the editor's own display: the whole line inside the window, every key it
// names on screen, and still legible (12 display units is 12 pixels in a
// 1024-pixel-wide window).
TEST_F(SignEditor, EveryPromptStaysInsideTheWindowAndLegible) {
  openOverScene();
  VornHUD* hud = editor->getHUD();
  ASSERT_NE(hud, nullptr);
  // Starts above any real character height, so the first line measured replaces it.
  double smallest = 1e9;
  std::string smallestText;
  // Each mode number is combined with each prompt state. A number without a prompt needs no
  // special case, since a missing or empty text is skipped further down.
  for (int mode = 0; mode <= 113; ++mode) {
    for (const signtest::PromptState setup : signtest::promptStates()) {
      signedit::SignEditorState& st = editor->state();
      // The reset comes before the setup so that nothing from the previous state or mode leaks
      // into this one.
      signedit::znResetState(st, 1);
      setup(st);
      // The longest texts these lines carry: a route's number, distances.
      st.znMessageText = std::string(TukSysClass::prompt(135)) + "95";
      st.znDistEnd1 = st.znDistEnd2 = 999.9;
      st.znDistMeasured = 99999.99;
      // The mode is set after the reset and the setup, so neither of them can replace the mode
      // under test before the prompt is drawn.
      st.znMode = mode;
      signedit::ZNmsgMode(st, hud, nullptr);
      for (const char* line : {"znakmode", "sovet"}) {
        const osgText::Text* t = hud->getText(line);
        if (!t) continue;
        const std::string text = t->getText().createUTF8EncodedString();
        const osg::BoundingBox& bb = t->getBoundingBox();
        // A text with nothing to draw has no valid bounding box. Skipping it keeps it out of the
        // search for the smallest height as well as out of the edge checks.
        if (!bb.valid()) continue;
        SCOPED_TRACE("mode " + std::to_string(mode) + " " + line + ": " + text);
        EXPECT_GE(bb.xMin(), 0.f);
        EXPECT_LE(bb.xMax(), 1024.f);
        EXPECT_GE(t->getCharacterHeight(), 12.f);
        // Strictly less, so among equally small lines the first one met is kept, which is the one
        // from the lowest mode. The check after the loops depends on that text.
        if (t->getCharacterHeight() < smallest) {
          smallest = t->getCharacterHeight();
          smallestText = text;
        }
      }
    }
  }
  // The idle advice is the longest line: it ends with the keys F7 and F8.
  EXPECT_NE(smallestText.find("F8 - объект в 3D"), std::string::npos) << smallestText;
}

// A sign is addressed by a group digit, passed as a character, and an index counted from 1. Group
// 4 holds 17 signs, so index 17 gives a name and 18 gives the empty sign, as does index 0 in group
// 2.
TEST_F(SignEditor, ChoosingASignCopiesItsCatalogueNameAndScale) {
  struct Case {
    char group;
    int index;
    const char* name;
    float scale;
  };
  osg::ref_ptr<KVO_zn_MAN> zn = new KVO_zn_MAN(0);
  for (const Case& c : {Case{'1', 1, "zn_1_111", 0.7f}, Case{'1', 3, "zn_1_21", 1.0f},
                        Case{'2', 3, "zn_2_31", 0.7f}, Case{'3', 11, "zn_3_255", 0.8f},
                        Case{'4', 14, "zn_4_7", 0.8f}, Case{'4', 15, "zn_4_81", 1.12f},
                        Case{'4', 16, "zn_4_82", 1.12f}, Case{'4', 17, "zn_4_83", 1.12f},
                        Case{'5', 1, "zn_5_191", 0.8f}, Case{'8', 3, "zn_8_13_R", 0.8f},
                        // Empty places give an empty sign.
                        Case{'6', 1, "", 0.0f}, Case{'7', 1, "", 0.0f}, Case{'1', 4, "", 0.0f},
                        Case{'4', 18, "", 0.0f}, Case{'2', 0, "", 0.0f}}) {
    SCOPED_TRACE(std::string(1, c.group) + " " + std::to_string(c.index));
    // These two values match no expected result. They tell a call that writes an empty sign (name
    // "", scale 0) from one that writes nothing.
    zn->state().znCurSignName = "before";
    zn->state().znCurSignScale = -1.0f;
    zn->chooseSign(c.group, c.index);
    EXPECT_EQ(c.name, zn->state().znCurSignName);
    EXPECT_FLOAT_EQ(c.scale, zn->state().znCurSignScale);
  }
  // Another digit changes nothing.
  for (char group : {'0', '9', 'a'}) {
    // Set again for each character, because here the values must survive the call: an unknown
    // group leaves the previous choice alone, unlike a bad index in a known group, which clears
    // it.
    zn->state().znCurSignName = "before";
    zn->state().znCurSignScale = -1.0f;
    zn->chooseSign(group, 1);
    EXPECT_EQ("before", zn->state().znCurSignName);
    EXPECT_FLOAT_EQ(-1.0f, zn->state().znCurSignScale);
  }
  // Signs per group, for groups 1 to 8. They add up to the catalogue size checked below: 3 + 9 +
  // 11 + 17 + 5 + 0 + 0 + 3 = 48.
  const int counts[signedit::kCatalogueGroups] = {3, 9, 11, 17, 5, 0, 0, 3};
  for (int g = 1; g <= signedit::kCatalogueGroups; ++g) EXPECT_EQ(counts[g - 1], signedit::znCatalogueCount(g)) << g;
  EXPECT_EQ(48, signedit::znCatalogueSize());
}

TEST_F(SignEditor, SetNodeFindsItsSwitchesOnceAndOnlyRefreshesTheSize) {
  buildScene();
  osg::ref_ptr<KVO_zn_MAN> zn = new KVO_zn_MAN(1);
  zn->setNode(root.get());
  ASSERT_EQ(scene.get(), zn->getModelsChild()) << "child 1 of \"models\"";
  ASSERT_NE(nullptr, zn->getHUD());
  // The first call hangs one HUD under the empty switch and turns it on. The same count after the
  // second call shows that no second HUD is added.
  ASSERT_EQ(1u, huds->getNumChildren());
  EXPECT_EQ(zn->getHUD(), huds->getChild(0));
  EXPECT_TRUE(huds->getValue(0));
  EXPECT_NEAR(root->getBound().radius(), zn->getModelScale(), 1e-6);

  // The scene grows; a second call keeps the children and takes the size.
  scene->addChild(planeviewtest::makeScene(5000, 0, 10, false).get());
  // A node caches its bound. Marking it dirty makes the next getBound() take in the part just
  // added, so the size check after the second setNode compares against the grown scene.
  root->dirtyBound();
  VornHUD* hud = zn->getHUD();
  zn->setNode(root.get());
  EXPECT_EQ(scene.get(), zn->getModelsChild());
  EXPECT_EQ(hud, zn->getHUD());
  EXPECT_EQ(1u, huds->getNumChildren());
  EXPECT_NEAR(root->getBound().radius(), zn->getModelScale(), 1e-6);

  // A copy shares them.
  osg::ref_ptr<KVO_zn_MAN> copy = new KVO_zn_MAN(*zn);
  // The copy has had no setNode call of its own: the scene child, the HUD, the node and the flag
  // all come from the copy constructor.
  EXPECT_EQ(scene.get(), copy->getModelsChild());
  EXPECT_EQ(hud, copy->getHUD());
  EXPECT_EQ(1, copy->state().znEditExisting);
  EXPECT_EQ(root.get(), copy->getNode());
}

// The two cases fix the order of the lookups. Without the models switch no HUD is made even though
// its switch exists, and one message is printed. Without the HUD switch the models child has
// already been found and stays set.
TEST_F(SignEditor, SetNodeWithoutItsSwitchesSaysSo) {
  struct Case {
    bool models, huds;
    const char* says;
    bool child, hud;
  };
  for (const Case& c : {Case{false, true, "ModelSwitch is not found\n", false, false},
                        Case{true, false, "Not vornHUD\n", true, false}}) {
    buildScene(c.models, c.huds);
    osg::ref_ptr<KVO_zn_MAN> zn = new KVO_zn_MAN(0);
    // Capturing starts after the editor is built, so the exact comparison covers only what setNode
    // prints.
    testing::internal::CaptureStdout();
    zn->setNode(root.get());
    EXPECT_EQ(c.says, testing::internal::GetCapturedStdout());
    EXPECT_EQ(c.child, zn->getModelsChild() != nullptr);
    EXPECT_EQ(c.hud, zn->getHUD() != nullptr);
  }
}

TEST_F(SignEditor, HomeLooksDownOnTheSceneAtTheCamerasWidth) {
  openOverScene();
  const osg::Vec3d c = root->getBound().center();
  EXPECT_EQ(view->getCamera(), editor->getCamera());
  EXPECT_NEAR(c.x(), editor->getEye().x(), 1e-6);
  EXPECT_NEAR(c.y(), editor->getEye().y(), 1e-6);
  // The eye stands 100 above the centre. With the near plane at -100 and the far plane at 1000, a
  // downward view covers heights from 200 above the centre to 900 below it.
  EXPECT_NEAR(c.z() + 100, editor->getEye().z(), 1e-6);
  EXPECT_EQ(osg::Vec2f(400, 300), editor->getHalfSize()) << "height 3/4 of the width";
  EXPECT_EQ(osg::Vec2f(400, 300), editor->getHomeHalfSize());
  double l, r, b, top, n, f;
  ASSERT_TRUE(view->getCamera()->getProjectionMatrixAsOrtho(l, r, b, top, n, f));
  EXPECT_NEAR(400, r, 1e-6);
  EXPECT_NEAR(300, top, 1e-6);
  EXPECT_NEAR(-100, n, 1e-6);
  EXPECT_NEAR(1000, f, 1e-6);
  // The second home keeps the first centre for the 'p' key.
  editor->home(*planeviewtest::frame(1), *view);
  EXPECT_EQ(osg::Vec3f(editor->getEye()), editor->getSavedCentre());
  EXPECT_EQ(osg::Vec2f(400, 300), editor->getPrevHalfSize());

  // A camera without an orthographic box is given one over the whole
  // scene, switched-off parts included.
  osg::ref_ptr<osgViewer::View> perspective = new osgViewer::View;
  // A perspective matrix cannot be read as an orthographic box, so home has no width to take over
  // and falls back to the scene radius, with 3/4 of it as the height.
  perspective->getCamera()->setProjectionMatrixAsPerspective(30, 1.25, 1, 1000);
  osg::ref_ptr<KVO_zn_MAN> zn = new KVO_zn_MAN(0);
  zn->setNode(root.get());
  zn->home(*planeviewtest::frame(0), *perspective);
  const float radius = static_cast<float>(zn->sceneRadius());
  EXPECT_GT(radius, 0.0f);
  EXPECT_EQ(osg::Vec2f(radius, radius * 0.75f), zn->getHalfSize());
  ASSERT_TRUE(perspective->getCamera()->getProjectionMatrixAsOrtho(l, r, b, top, n, f));
  EXPECT_NEAR(radius, r, 1e-3);
}

TEST_F(SignEditor, InitKeepsThePlanEditorsZoomAndShowsItsOwnChildren) {
  struct Case {
    bool withPlanEditor, perspective;
    osg::Vec2f halfSize;
  };
  // The box of 250 by 200 is kept only when a plan editor sits in the same key switch and the
  // camera is orthographic. Without the plan editor, or with a perspective camera, the size stays
  // at the 400 by 300 the view was opened with.
  for (const Case& c : {Case{false, false, {400, 300}}, Case{true, false, {250, 200}},
                        Case{true, true, {400, 300}}}) {
    SCOPED_TRACE(std::to_string(c.withPlanEditor) + std::to_string(c.perspective));
    const bool withPlanEditor = c.withPlanEditor;
    openOverScene();
    osg::ref_ptr<osgGA::KeySwitchMatrixManipulator> keys = new osgGA::KeySwitchMatrixManipulator;
    if (withPlanEditor) keys->addMatrixManipulator('1', "PlanMode", new KVO_pl_MAN(false, 0));
    keys->addMatrixManipulator('2', "ZnakMode", editor.get());
    // Passing false stops the view from calling home on the new manipulator, so the sizes checked
    // below come from init and not from another homing.
    view->setCameraManipulator(keys.get(), false);
    // The author zoomed the plan in.
    if (c.perspective)
      view->getCamera()->setProjectionMatrixAsPerspective(30, 1.25, 1, 1000);
    else
      view->getCamera()->setProjectionMatrixAsOrtho(-250, 250, -200, 200, -100, 1000);
    // The scene hangs under another switch first; "models" is its second parent.
    osg::ref_ptr<osg::Switch> other = new osg::Switch;
    other->addChild(planeviewtest::makeScene(0, 0, 1, false).get(), true);
    models->removeChild(scene.get());
    other->addChild(scene.get(), true);
    models->addChild(scene.get());
    // Everything is switched on first, so that child 0 being off afterwards can only be the work
    // of init.
    models->setAllChildrenOn();
    editor->init(*planeviewtest::frame(1), *view);
    EXPECT_EQ(c.halfSize, editor->getHalfSize());
    EXPECT_FALSE(models->getValue(0));
    EXPECT_TRUE(models->getValue(1));
    // The other switch must keep both children on. This fails if init takes the scene's first
    // parent for the models switch.
    EXPECT_TRUE(other->getValue(0) && other->getValue(1));
    // Looking straight down, north up.
    const osg::Vec3d down = editor->getRotation() * osg::Vec3d(0, 0, -1);
    // An unturned camera looks along -z with +y up. Rotating those two axes gives the viewing
    // direction and the top of the screen in the scene.
    const osg::Vec3d up = editor->getRotation() * osg::Vec3d(0, 1, 0);
    EXPECT_NEAR(-1, down.z(), 1e-9);
    EXPECT_NEAR(1, up.y(), 1e-9);
  }
}

// At the opening size a held key pans 120 units a second, so half a second gives 60, and opposite
// pan keys cancel out. Zooming changes the size by a quarter in one second: 400 by 300 becomes 300
// by 225 or 500 by 375.
TEST_F(SignEditor, HeldKeysPanAndZoomByTheTimeBetweenFrames) {
  using F = KVO_zn_MAN::MoveFlag;
  struct Case {
    const char* name;
    std::vector<int> keys;
    double dt;
    double dx, dy;
    float halfW, halfH;
  };
  // The floor applies to the half height. The half width follows from the 4:3 shape of the opening
  // size, which gives floor * 4 / 3. Ten seconds of zooming in is long enough to reach it.
  const float floor = KVO_zn_MAN::kMinHalfExtent;
  for (const Case& c : {
           Case{"north", {GA::KEY_Up}, 1.0, 0, 120, 400, 300},
           Case{"north and south", {GA::KEY_Up, GA::KEY_Down}, 1.0, 0, 0, 400, 300},
           Case{"east and west", {GA::KEY_Right, GA::KEY_Left}, 1.0, 0, 0, 400, 300},
           Case{"west and south", {GA::KEY_Left, GA::KEY_Down}, 0.5, -60, -60, 400, 300},
           Case{"zoom in", {GA::KEY_Page_Up}, 1.0, 0, 0, 300, 225},
           Case{"zoom out", {GA::KEY_Page_Down}, 1.0, 0, 0, 500, 375},
           Case{"zoom in wins", {GA::KEY_Page_Up, GA::KEY_Page_Down}, 1.0, 0, 0, 300, 225},
           Case{"zoom floor", {GA::KEY_Page_Up}, 10.0, 0, 0, floor * 4 / 3, floor},
       }) {
    SCOPED_TRACE(c.name);
    openOverScene();
    EXPECT_FALSE(editor->calcMovement()) << "no events yet";
    send(planeviewtest::frame(4.0));  // the first prompt takes the first frame
    for (int k : c.keys) EXPECT_TRUE(send(planeviewtest::key(GA::KEYDOWN, k)));
    // This frame sets the starting time, so the move measured next spans exactly dt. The half
    // sizes are compared as absolute values, so this frame must not zoom yet although the keys are
    // already down.
    send(planeviewtest::frame(5.0));
    const osg::Vec3d eye0 = editor->getEye();
    send(planeviewtest::frame(5.0 + c.dt));
    EXPECT_NEAR(c.dx, editor->getEye().x() - eye0.x(), 1e-3);
    EXPECT_NEAR(c.dy, editor->getEye().y() - eye0.y(), 1e-3);
    EXPECT_NEAR(c.halfW, editor->getHalfSize().x(), 1e-3);
    EXPECT_NEAR(c.halfH, editor->getHalfSize().y(), 1e-3);
    double l, r, b, top, n, f;
    ASSERT_TRUE(view->getCamera()->getProjectionMatrixAsOrtho(l, r, b, top, n, f));
    EXPECT_NEAR(c.halfW, r, 1e-3);
    EXPECT_NEAR(c.halfH, top, 1e-3);
    // Releasing the keys stops it.
    for (int k : c.keys) EXPECT_TRUE(send(planeviewtest::key(GA::KEYUP, k)));
    // Checks all six flags, including those of keys this case never pressed.
    for (F flag : {F::PanNorth, F::PanSouth, F::PanEast, F::PanWest, F::ZoomIn, F::ZoomOut})
      EXPECT_FALSE(editor->getMoveFlag(flag));
  }
}

// The level fixes the half width and the viewport's shape gives the half height. At 1000 by 500
// pixels level 1 is 300 wide and 150 high, not the 3/4 used by home. Levels 0, 3 and -1 all give
// 1000.
TEST_F(SignEditor, ZoomLevelsSetTheWidthAndFollowTheViewport) {
  openOverScene();
  view->getCamera()->setViewport(0, 0, 1000, 500);
  struct Case {
    int level;
    float halfW;
  };
  for (const Case& c : {Case{0, 1000}, Case{1, 300}, Case{2, 100}, Case{3, 1000}, Case{-1, 1000}}) {
    SCOPED_TRACE(c.level);
    editor->switchZoomLevel(c.level);
    // The number is stored as it was given, even when it is outside the levels with a width of
    // their own, such as 3 or -1.
    EXPECT_EQ(c.level, editor->getZoomLevel());
    EXPECT_EQ(osg::Vec2f(c.halfW, c.halfW / 2), editor->getHalfSize());
    double l, r, b, top, n, f;
    ASSERT_TRUE(view->getCamera()->getProjectionMatrixAsOrtho(l, r, b, top, n, f));
    EXPECT_NEAR(c.halfW, r, 1e-3);
    EXPECT_NEAR(-c.halfW / 2, b, 1e-3);
    EXPECT_NEAR(-100, n, 1e-6);
    EXPECT_NEAR(1000, f, 1e-6);
  }
}

}  // namespace zman_test
