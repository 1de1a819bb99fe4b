// Flight, lift and tilt, confinement to a car, animated moves, the speed
// keys and the lowering of the ground.
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osgViewer/Viewer>

#include <cmath>
#include <vector>

#include <vorncar/VornCarShell.h>

#include "freeview_fixture.h"

namespace {

using GEA = osgGA::GUIEventAdapter;

// A camera looks down its own -Z, so turning that axis by the view's rotation gives the look in
// the world. The pitch is kept apart from the rotation, so a tilt does not show here.
osg::Vec3d lookDirection(const KVO_vm_MAN& view) { return view.getRotation() * osg::Vec3d(0, 0, -1); }

// A flying view (stop mode off) at the origin looking north.
osg::ref_ptr<KVO_vm_MAN> flyingView(int mode = 2) {
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(mode);
  // The pose is set while the new view is still in stop mode; tests that need the mouse or the
  // keys to fly it press 'a' afterwards.
  view->computePosition(osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1));
  return view;
}

TEST_F(FreeViewTest, StopModeIgnoresTheMouseUntilA) {
  osg::ref_ptr<KVO_vm_MAN> view = flyingView();
  view->setModelScale(100.0);
  ASSERT_TRUE(view->isStopMode());
  // Right edge and left button together would both turn and speed up a flying view, so one second
  // of them shows that neither gets through.
  frame(*view, 0.0, 1.0, GEA::LEFT_MOUSE_BUTTON);
  frame(*view, 1.0, 1.0, GEA::LEFT_MOUSE_BUTTON);
  EXPECT_EQ(view->getVelocity(), 0.0);
  EXPECT_NEAR(lookDirection(*view).y(), 1.0, 1e-12);

  // After 'a': the left button held for 1 s with model scale 100, fine
  // acceleration and speed unit 1 gives velocity 1.
  EXPECT_TRUE(press(*view, 'a'));
  EXPECT_FALSE(view->isStopMode());
  // Repeats the time of the last frame, so no time passes, but leaves the left button as the older
  // event for the next frame.
  frame(*view, 1.0, 0.0, GEA::LEFT_MOUSE_BUTTON);
  frame(*view, 2.0, 0.0, GEA::LEFT_MOUSE_BUTTON);
  EXPECT_NEAR(view->getVelocity(), 1.0, 1e-12);
  // The buttons of the older event count: the right one brakes by the same
  // rate, the middle one stops.
  frame(*view, 2.5, 0.0, GEA::RIGHT_MOUSE_BUTTON);
  // The left button of the frame at 2.0 still acts over this half second: 1.0 + 0.5 = 1.5. The
  // right button sent here takes effect in the next frame: 1.5 - 0.5 = 1.0.
  EXPECT_NEAR(view->getVelocity(), 1.5, 1e-12);
  frame(*view, 3.0, 0.0, GEA::MIDDLE_MOUSE_BUTTON);
  EXPECT_NEAR(view->getVelocity(), 1.0, 1e-12);
  frame(*view, 3.5, 0.0, GEA::LEFT_MOUSE_BUTTON | GEA::RIGHT_MOUSE_BUTTON);
  EXPECT_EQ(view->getVelocity(), 0.0);
  view->setVelocity(4.0);
  frame(*view, 4.0, 0.0, 0);
  // Left and right held together in the older event stop the view as the middle button does, so
  // even the 4.0 set just before is gone.
  EXPECT_EQ(view->getVelocity(), 0.0);
}

TEST_F(FreeViewTest, MouseAtTheRightEdgeTurnsFiftyDegreesClockwiseASecond) {
  osg::ref_ptr<KVO_vm_MAN> view = flyingView();
  press(*view, 'a');
  // The first frame gives the starting time; the turn is measured over the second that follows it.
  frame(*view, 0.0, 1.0);
  EXPECT_TRUE(frame(*view, 1.0, 1.0) == false);  // frames are never consumed
  const osg::Vec3d lv = lookDirection(*view);
  const double a = osg::DegreesToRadians(50.0);
  // North is +y and clockwise leads towards +x, so 50 degrees gives (sin 50, cos 50), about
  // (0.766, 0.643).
  EXPECT_NEAR(lv.x(), std::sin(a), 1e-9);
  EXPECT_NEAR(lv.y(), std::cos(a), 1e-9);
  EXPECT_NEAR(lv.z(), 0.0, 1e-9);

  // Flying ahead moves the eye along the level look direction only.
  view->setVelocity(10.0);
  // Two seconds after the last frame at velocity 10 make 20 units of travel.
  frame(*view, 3.0, 0.0);
  EXPECT_NEAR(view->getEye().x(), 20.0 * std::sin(a), 1e-9);
  EXPECT_NEAR(view->getEye().y(), 20.0 * std::cos(a), 1e-9);
  EXPECT_EQ(view->getEye().z(), 0.0);
}

// One row per set of held keys. The order of the keys counts, since 'Z' and 'z' switch the lift
// speed for the keys that follow.
struct HeldKeyCase {
  const char* name;
  std::vector<int> keys;  // pressed and held, in order
  bool confined;
  double rise;   // eye height gained over 2 s
  double pitch;  // pitch gained over 2 s
};

class FreeViewHeldKeys : public FreeViewTest, public ::testing::WithParamInterface<HeldKeyCase> {};

TEST_P(FreeViewHeldKeys, TwoSecondsHeld) {
  const HeldKeyCase& c = GetParam();
  osg::ref_ptr<KVO_vm_MAN> view = flyingView();
  if (c.confined) {
    view->setCar(new VornCarShell);
    view->setConfineParams(osg::Vec3f(0, 0, 0), osg::Quat(), 0.0, 4.0);
  }
  press(*view, 'a');
  for (int k : c.keys) EXPECT_TRUE(press(*view, k)) << k;
  // Read after the confinement is set, because that can change the eye's height by itself (to 0.8
  // in the confinement test); the rise must count the keys alone.
  const double z0 = view->getEye().z();
  frame(*view, 0.0);
  frame(*view, 2.0);
  EXPECT_NEAR(view->getEye().z() - z0, c.rise, 1e-9);
  EXPECT_NEAR(view->getPitch(), c.pitch, 1e-12);
  // Letting go stops it.
  for (int k : c.keys) release(*view, k);
  // One more second with the keys released; a key still taken as held would add another 10 or 50
  // units here.
  frame(*view, 3.0);
  EXPECT_NEAR(view->getEye().z() - z0, c.rise, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreeViewHeldKeys,
    ::testing::Values(HeldKeyCase{"Up", {GEA::KEY_Up}, false, 20.0, 0.0},
                      HeldKeyCase{"Nine", {'9'}, false, 20.0, 0.0},
                      HeldKeyCase{"FastUp", {'Z', GEA::KEY_KP_Up}, false, 100.0, 0.0},
                      HeldKeyCase{"SlowAgain", {'Z', 'z', GEA::KEY_Up}, false, 20.0, 0.0},
                      HeldKeyCase{"Down", {GEA::KEY_Down}, false, -20.0, 0.0},
                      HeldKeyCase{"DownWinsOverUp", {GEA::KEY_Up, '6'}, false, -20.0, 0.0},
                      HeldKeyCase{"ConfinedUp", {GEA::KEY_Up}, true, 0.0, 0.0},
                      HeldKeyCase{"TiltUp", {GEA::KEY_Right}, false, 0.0, 1.0},
                      HeldKeyCase{"TiltDown", {GEA::KEY_KP_Left}, false, 0.0, -1.0}),
    [](const ::testing::TestParamInfo<HeldKeyCase>& info) { return std::string(info.param.name); });

TEST_F(FreeViewTest, BaseLiftScalesTheLift) {
  // Must be written before the view is made, since the constructor reads the file.
  write("baselift.txt", "2.5\n");
  osg::ref_ptr<KVO_vm_MAN> view = flyingView();
  press(*view, 'a');
  press(*view, GEA::KEY_Up);
  frame(*view, 0.0);
  frame(*view, 2.0);
  // 10 units a second times the unit 2.5 over 2 seconds is 50.
  EXPECT_NEAR(view->getEye().z(), 50.0, 1e-9);
}

// An eye position before and after confinement. A row whose two positions are equal also expects
// the velocity to survive, so write both with the same literals: they are compared exactly.
struct ConfineCase {
  const char* name;
  osg::Vec3d eye;
  osg::Vec3d expected;
};

class FreeViewConfinement : public FreeViewTest, public ::testing::WithParamInterface<ConfineCase> {};

TEST_P(FreeViewConfinement, KeepsTheEyeNearTheCarAndOutsideIt) {
  const ConfineCase& c = GetParam();
  osg::ref_ptr<KVO_vm_MAN> view = flyingView();
  view->setCar(new VornCarShell);
  // Keep-out radius 5, side limit 3 (1.5 either side of the car's axis).
  view->setConfineParams(osg::Vec3f(0, 0, 0), osg::Quat(), 5.0, 3.0);
  // Confining the view has already raised the eye from 0 to 0.8.
  EXPECT_NEAR(view->getEye().z(), 0.8, 1e-12);
  // Replaces that position with the row's own, so it has to come after the confinement is set; the
  // height given here is kept.
  view->setByMatrix(osg::Matrixd::translate(c.eye));
  press(*view, 'a');
  view->setVelocity(7.0);
  // Two frames at one time: no travel, only the confinement.
  frame(*view, 1.0);
  frame(*view, 1.0);
  // The table rounds to three decimals, hence the wide tolerance in x and y; the height has to
  // stay as it was.
  EXPECT_NEAR(view->getEye().x(), c.expected.x(), 5e-3);
  EXPECT_NEAR(view->getEye().y(), c.expected.y(), 5e-3);
  EXPECT_NEAR(view->getEye().z(), c.expected.z(), 1e-12);
  // A correction of the position also stops the flight, while an eye left in place keeps its 7.
  EXPECT_EQ(view->getVelocity(), c.expected == c.eye ? 7.0 : 0.0);
}

// KeepOut: |(2, 0, 0.8)| is 2.154, so the eye moves out by 2.846 to x = 4.846. The far limit is
// 10: at (-30, 0, 0.8) the distance is 30.011, and the excess of 20.011 is taken off along the
// level direction, giving -9.989. Inside lies 7.12 away, between 5 and 10, and 1 to the side,
// within 1.5, so nothing moves it.
INSTANTIATE_TEST_SUITE_P(
    Table, FreeViewConfinement,
    ::testing::Values(
        // The distance counts the height: 5 - |(2, 0, 0.8)| further out.
        ConfineCase{"KeepOut", {2, 0, 0.8}, {4.846, 0, 0.8}},
        ConfineCase{"PullIn", {30, 0, 0}, {10, 0, 0}},
        ConfineCase{"PullInAtHeight", {-30, 0, 0.8}, {-9.989, 0, 0.8}},
        ConfineCase{"SideLimit", {6, 4, 0.8}, {6, 1.5, 0.8}},
        // Only the left side is limited.
        ConfineCase{"RightSideFree", {6, -4, 0.8}, {6, -4, 0.8}},
        ConfineCase{"Inside", {7, 1, 0.8}, {7, 1, 0.8}}),
    [](const ::testing::TestParamInfo<ConfineCase>& info) { return std::string(info.param.name); });

TEST_F(FreeViewTest, MoveToRunsAtAThirdOfTheDistanceButNoSlowerThanThirty) {
  osg::ref_ptr<KVO_vm_MAN> view = flyingView();
  // A move needs no 'a' first: it runs while the view is in stop mode.
  ASSERT_TRUE(view->isStopMode());
  const osg::Vec3d target(300, 0, 0);
  view->moveTo(osg::Vec3f(target), osg::Quat(0.3, osg::Vec3d(0, 0, 1)), 0.25);
  const double dt = 0.1;
  frame(*view, 0.0);
  frame(*view, dt);
  EXPECT_NEAR(view->getEye().x(), 10.0, 1e-9);  // 100 units per second at first

  double t = dt;
  int frames = 0;
  // The frame limit ends the loop if the move never does, and the check after it then fails
  // instead of the test hanging.
  while (view->isMoving() && frames < 1000) {
    // Eye and pitch are read before the frame, because the expected step and the arrival both
    // follow from where the frame starts.
    const osg::Vec3d before = view->getEye();
    const double pitchBefore = view->getPitch();
    t += dt;
    frame(*view, t);
    ++frames;
    const double step = (view->getEye() - before).length();
    const double remaining = (target - before).length();
    // From 90 units inwards a third of the distance is below 30, so the floor holds and a frame
    // covers 3 units. Nearer than 3 the last step is shorter, and the floor cannot be asked for.
    if (remaining >= 30.0 * dt) {
      EXPECT_GE(step, 30.0 * dt - 1e-9) << "frame " << frames;
    }
    // It ends on the frame where both the eye and the pitch arrive.
    const bool eyeArrives = remaining < std::max(remaining / 3.0, 30.0) * dt;
    // A pitch within 0.1 * dt = 0.01 of its target counts as arrived. Whichever of eye and pitch
    // arrives first waits for the other.
    const bool pitchArrives = std::fabs(pitchBefore - 0.25) < 0.1 * dt;
    EXPECT_EQ(view->isMoving(), !(eyeArrives && pitchArrives)) << "frame " << frames;
  }
  EXPECT_FALSE(view->isMoving());
  EXPECT_EQ(view->getEye(), target);
  // The eye lands exactly on the target, but the pitch just has to end within that same 0.01.
  EXPECT_NEAR(view->getPitch(), 0.25, 0.1 * dt);
  // The target rotation is kept, not applied: still looking north.
  EXPECT_NEAR(lookDirection(*view).y(), 1.0, 1e-12);

  // 'a' twice (flying, then stopped again) ends a move.
  view->moveTo(osg::Vec3f(0, 0, 0), osg::Quat(), 0.0);
  press(*view, 'a');
  press(*view, 'a');
  EXPECT_FALSE(view->isMoving());
}

// One press of 'x' or 'X' at a given starting velocity, whose sign decides the direction of the
// result; standing still counts as forwards.
struct SpeedKeyCase {
  const char* name;
  int mode;
  const char* baseMove;  // "basemove.txt", or null for none
  double velocity;       // before the key
  int key;
  double expected;
};

class FreeViewSpeedKeys : public FreeViewTest, public ::testing::WithParamInterface<SpeedKeyCase> {};

TEST_P(FreeViewSpeedKeys, XSetsTheSpeedKeepingTheDirection) {
  const SpeedKeyCase& c = GetParam();
  if (c.baseMove) write("basemove.txt", c.baseMove);
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(c.mode);
  view->setModelScale(100.0);
  view->setVelocity(c.velocity);
  EXPECT_TRUE(press(*view, c.key));
  EXPECT_DOUBLE_EQ(view->getVelocity(), c.expected);
  // The same key also chooses the acceleration: 'x' mode 1, 'X' mode 2.
  EXPECT_EQ(view->getAccelerationMode(), c.key == 'x' ? 1 : 2);
}

// At model scale 100 mode 2 gives 100 for 'x' and 1000 for 'X', multiplied by the speed unit: 1000
// * 2 = 2000. Mode 1 gives 10 and 100, divided by it: 100 / 4 = 25, negative when flying
// backwards.
INSTANTIATE_TEST_SUITE_P(
    Table, FreeViewSpeedKeys,
    ::testing::Values(SpeedKeyCase{"StandingX", 2, nullptr, 0.0, 'x', 100.0},
                      SpeedKeyCase{"StandingBigX", 2, nullptr, 0.0, 'X', 1000.0},
                      SpeedKeyCase{"BackwardsX", 2, nullptr, -5.0, 'x', -100.0},
                      SpeedKeyCase{"BaseMoveTwo", 2, "2\n", 1.0, 'X', 2000.0},
                      SpeedKeyCase{"ModeOneX", 1, nullptr, 0.0, 'x', 10.0},
                      SpeedKeyCase{"ModeOneBigX", 1, "4", -1.0, 'X', -25.0},
                      // A zero speed unit would divide by zero: 1 is kept.
                      SpeedKeyCase{"ZeroBaseMove", 1, "0\n", 0.0, 'x', 10.0},
                      SpeedKeyCase{"NegativeBaseMove", 1, "-2\n", 0.0, 'X', 100.0}),
    [](const ::testing::TestParamInfo<SpeedKeyCase>& info) { return std::string(info.param.name); });

// Which of the two named nodes is a MatrixTransform; the other kind is a
// PositionAttitudeTransform, which init has to leave alone.
struct LowerCase {
  const char* name;
  bool groundIsMatrix;
  bool outlandIsMatrix;
};

class FreeViewLowering : public FreeViewTest, public ::testing::WithParamInterface<LowerCase> {};

TEST_P(FreeViewLowering, InitLowersOnlyMatrixTransforms) {
  const LowerCase& c = GetParam();
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  auto named = [&](bool matrix, const char* name) -> osg::Group* {
    // The two classes are siblings, so both branches need the cast to Group for the conditional to
    // have one type. The scene owns the node, and the raw pointer stays valid as long as the scene
    // does.
    osg::Group* g = matrix ? static_cast<osg::Group*>(new osg::MatrixTransform)
                           : static_cast<osg::Group*>(new osg::PositionAttitudeTransform);
    g->setName(name);
    scene->addChild(g);
    return g;
  };
  osg::Group* ground = named(c.groundIsMatrix, "mtGr001");
  osg::Group* outland = named(c.outlandIsMatrix, "mtGr003");

  osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
  osg::ref_ptr<KVO_vm_MAN> view = new KVO_vm_MAN(2);
  // The scene has to be set before init, which looks for the nodes to lower in it.
  view->setNode(scene.get());
  // Looking down and rolled: init levels it about its look direction.
  view->computePosition(osg::Vec3d(5, 5, 50), osg::Vec3d(6, 5, 0), osg::Vec3d(0, 1, 0));
  osg::ref_ptr<GEA> ea = frameEvent(0.0);
  ea->setEventType(GEA::RESIZE);
  view->init(*ea, *viewer);
  EXPECT_EQ(view->getPitch(), 0.0);
  const osg::Vec3d lv = lookDirection(*view);
  // The look (1, 0, -50) loses its downward part and is left pointing along +x.
  EXPECT_NEAR(lv.x(), 1.0, 1e-9);
  EXPECT_NEAR(lv.z(), 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(viewer->getCamera()->getNearFarRatio(), 0.0005);

  const osg::Matrixd lowered = osg::Matrixd::translate(0, 0, -10);
  EXPECT_EQ(view->getGroundTransform(), c.groundIsMatrix ? ground : nullptr);
  EXPECT_EQ(view->getOutlandTransform(), c.outlandIsMatrix ? outland : nullptr);
  // Checks by the node's real type: a matrix starts as identity and ends 10 lower, a position
  // stays at the origin.
  for (osg::Group* g : {ground, outland}) {
    if (auto* m = dynamic_cast<osg::MatrixTransform*>(g)) {
      EXPECT_EQ(m->getMatrix(), lowered);
    } else if (auto* p = dynamic_cast<osg::PositionAttitudeTransform*>(g)) {
      EXPECT_EQ(p->getPosition(), osg::Vec3d());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FreeViewLowering,
                         ::testing::Values(LowerCase{"Both", true, true}, LowerCase{"GroundOnly", true, false},
                                           LowerCase{"Neither", false, false}),
                         [](const ::testing::TestParamInfo<LowerCase>& info) { return std::string(info.param.name); });

TEST_F(FreeViewTest, MatrixRoundTripAndInverse) {
  osg::ref_ptr<KVO_vm_MAN> view = flyingView();
  view->computePosition(osg::Vec3d(1, 2, 3), osg::Vec3d(4, 6, 3), osg::Vec3d(0, 0, 1));
  press(*view, 'a');
  press(*view, GEA::KEY_Right);
  frame(*view, 0.0);
  // 0.4 s at 0.5 radian a second.
  frame(*view, 0.4);  // pitch 0.2
  const osg::Matrixd m = view->getMatrix();
  const osg::Matrixd product = m * view->getInverseMatrix();
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) EXPECT_NEAR(product(r, col), r == col ? 1.0 : 0.0, 1e-12);
  // The pitch tilts the look up; setByMatrix keeps the rotation without it.
  const osg::Vec3d looked = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), m);
  // The look was level before the tilt, so its height is the sine of the pitch alone.
  EXPECT_NEAR(looked.z(), std::sin(0.2), 1e-9);
  view->setByInverseMatrix(view->getInverseMatrix());
  EXPECT_EQ(view->getPitch(), 0.0);
  EXPECT_NEAR((view->getEye() - osg::Vec3d(1, 2, 3)).length(), 0.0, 1e-9);
  // Backspace levels the tilt.
  press(*view, GEA::KEY_Right);
  // 0.6 s after the last frame, enough to tilt the view again so that Backspace has something to
  // level.
  frame(*view, 1.0);
  press(*view, GEA::KEY_BackSpace);
  EXPECT_EQ(view->getPitch(), 0.0);
  // A key without a meaning here is not consumed, pressed or released, so other handlers can still
  // take it.
  EXPECT_FALSE(press(*view, 'q'));
  EXPECT_FALSE(release(*view, 'q'));
}

}  // namespace
