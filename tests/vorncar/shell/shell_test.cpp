// The car body's node logic on a generated car: the tree and its setters,
// the pose, the wheels, the lamps, the dials, the wipers and the doors
// driven by update traversals.
#include <gtest/gtest.h>

#include <osg/LightSource>
#include <osg/io_utils>
#include <osgText/Text>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <vorncar/Units.h>

#include "shell_fixture.h"
#include "test_util.h"

using namespace shelltest;

namespace {

// Whether n lies anywhere below g.
bool holds(osg::Group* g, osg::Node* n) {
  // The null check also ends the recursion: asGroup() gives null for a leaf, so a child without
  // children of its own lands here and counts as not holding n.
  if (!g || !n) return false;
  for (unsigned i = 0; i < g->getNumChildren(); ++i)
    if (g->getChild(i) == n || holds(g->getChild(i)->asGroup(), n)) return true;
  return false;
}

// The content switch's child that is the node or directly wraps it.
osg::Node* contentChildFor(VornCarShell& s, osg::Node* n) {
  // Returns the direct child, not the node found deeper down, because getChildValue() is asked
  // about direct children of the switch. Some setters may hang the node in as it is and others
  // inside a switch or transform; both count as found. Null means that the node is nowhere in the
  // content.
  osg::Switch* c = s.getContentSwitch();
  for (unsigned i = 0; i < c->getNumChildren(); ++i) {
    osg::Node* child = c->getChild(i);
    if (child == n || holds(child->asGroup(), n)) return child;
  }
  return nullptr;
}

// Angle of the matrix's X axis in the ground plane, in radians as atan2 gives it, from -pi to pi.
// Subtracting the transformed origin cancels the translation, so a car standing away from the
// origin gives the same heading.
double heading(const osg::Matrixd& m) {
  const osg::Vec3d d = osg::Vec3d(1, 0, 0) * m - osg::Vec3d(0, 0, 0) * m;
  return std::atan2(d.y(), d.x());
}

double angleDiff(double a, double b) { return std::remainder(a - b, 2 * osg::PI); }

// Compares two rotations with a tolerance and prints both with the label on failure.
void expectQuat(const osg::Quat& got, const osg::Quat& want, const std::string& what) {
  // q and -q are the same rotation.
  const osg::Vec4d g = got.asVec4(), w = want.asVec4();
  // One of the two lengths is near 0 when the rotations agree, whichever sign the computation
  // ended up with, so the smaller one decides.
  const double same = (g - w).length(), flipped = (g + w).length();
  EXPECT_LT(std::min(same, flipped), 1e-6) << what << ": " << g << " vs " << w;
}

std::string textOf(osg::Geode* g, unsigned i) {
  auto* t = dynamic_cast<osgText::Text*>(g->getDrawable(i));
  return t ? t->getText().createUTF8EncodedString() : "<none>";
}

}  // namespace

// Checks the order of the children as well as their presence, since other tests address the tree
// by index: slot 0 of the content switch is the body switch, and child 0 of the clone is its pose
// transform.
TEST(ShellTree, ConstructorBuildsTheTreeWithItsDefaults) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  // An ASSERT rather than an EXPECT, because the getChild() calls after it rely on the count.
  ASSERT_EQ(s.getNumChildren(), 2u);
  EXPECT_EQ(s.getChild(0), s.getPAT());
  EXPECT_EQ(s.getChild(1), s.getWheelsSwitch());
  ASSERT_EQ(s.getPAT()->getNumChildren(), 2u);
  EXPECT_EQ(s.getPAT()->getChild(0), s.getContentSwitch());
  EXPECT_EQ(s.getPAT()->getChild(1), s.getMirrorsSwitch());
  EXPECT_EQ(s.getContentSwitch()->getChild(0), s.getBodySwitch());
  EXPECT_GE(s.getNumChildrenRequiringUpdateTraversal(), 1u);
  // The clone is no child of the shell; it shares the wheel transforms.
  osg::Group* clone = s.getOutsideNodeClone();
  // With no parent in the scene graph the clone gets no traversal through the shell, yet its
  // wheels move because the transforms are the same objects as the shell's.
  EXPECT_EQ(clone->getNumParents(), 0u);
  ASSERT_NE(clone->getChild(0)->asTransform()->asPositionAttitudeTransform(), nullptr);
  for (int i = 0; i < s.getNumWheelTransforms(); ++i) EXPECT_TRUE(holds(clone, s.getWheelTransform(i)));

  EXPECT_EQ(s.getTramRouteNumber(), -1);
  EXPECT_EQ(s.getCabinLightIntensity(), osg::Vec3f(0, 0.5f, 1));
  double w, h;
  s.getCenterMirrorSize(w, h);
  // Exact comparison with a double literal: a value that had passed through float would not equal
  // 0.06.
  EXPECT_EQ(w, 0.06);
  EXPECT_EQ(h, 0.0198);
  s.getLeftMirrorSize(w, h);
  EXPECT_EQ(h, 0.03);
  EXPECT_DOUBLE_EQ(s.getWipersRadius(), 0.3);
  EXPECT_DOUBLE_EQ(s.getWipersEndAngle(), 3 * osg::PI / 4);
  EXPECT_DOUBLE_EQ(s.getWipersPlaneAngle(), osg::PI_2);
  EXPECT_DOUBLE_EQ(s.getArrowsPlaneAngle(), osg::PI_2);
  EXPECT_TRUE(s.isEnabled());
  EXPECT_TRUE(s.isDriverInHomePosition());
  EXPECT_EQ(s.getBodyMode(), VornCarShell::INSIDE_BODY);

  // The bare shell has no nodes and its update does nothing.
  osg::ref_ptr<VornCarShell> bare = new VornCarShell;
  // A shell made without a model has no pose transform, so the calls below must cope with missing
  // nodes. The body mode is still recorded although there is no body to switch.
  EXPECT_EQ(bare->getPAT(), nullptr);
  bare->update();
  bare->setInterior(new osg::Group);
  bare->showOutsideBody();
  EXPECT_EQ(bare->getBodyMode(), VornCarShell::OUTSIDE_BODY);
}

// Runs one scenario over many setters: set a node, replace it, then set null. The content switch
// must gain one child, keep that number on replacement and return to its former count on null.
TEST(ShellTree, EverySetterSwapsItsNodeInTheContentSwitch) {
  using Make = std::function<osg::Node*()>;
  using Set = std::function<void(VornCarShell&, osg::Node*)>;
  using Held = std::function<osg::Node*(VornCarShell&)>;
  // The makers return a fresh object that nobody owns yet; the ref_ptr in the loop takes it over
  // before a setter sees it. The kind matters, since some rows narrow the node to a switch or a
  // light source.
  const Make node = [] { return new osg::Group; };
  const Make sw = [] { return new osg::Switch; };
  const Make light = [] { return new osg::LightSource; };
  struct Row {
    const char* name;
    Make make;
    Set set;
    Held held;
    // Whether the getter still returns a node after null was set. For the number, the hide screen
    // and the two arrows it does, although their child has left the content switch.
    bool keptAfterNull;
  };
  // The rows that call a method on n test it for null first, because the last step of the scenario
  // passes nullptr through the same lambda.
  const Row rows[] = {
      {"interior", node, [](VornCarShell& s, osg::Node* n) { s.setInterior(n); }, [](VornCarShell& s) { return s.getInterior(); }, false},
      {"marker", node, [](VornCarShell& s, osg::Node* n) { s.setMarker(n); }, [](VornCarShell& s) { return s.getMarker(); }, false},
      {"number", node, [](VornCarShell& s, osg::Node* n) { s.setNumber(n); }, [](VornCarShell& s) { return s.getNumber(); }, true},
      {"glasses", sw, [](VornCarShell& s, osg::Node* n) { s.setGlasses(n ? n->asSwitch() : nullptr); }, [](VornCarShell& s) -> osg::Node* { return s.getGlasses(); }, false},
      {"flashing", sw, [](VornCarShell& s, osg::Node* n) { s.setFlashingLight(n ? n->asSwitch() : nullptr); }, [](VornCarShell& s) -> osg::Node* { return s.getFlashingLightSwitch(); }, false},
      {"wipers", node, [](VornCarShell& s, osg::Node* n) { s.setWipers(n ? n->asGroup() : nullptr); }, [](VornCarShell& s) -> osg::Node* { return s.getWipers(); }, false},
      {"light source", light, [](VornCarShell& s, osg::Node* n) { s.setLightSource(dynamic_cast<osg::LightSource*>(n)); }, [](VornCarShell& s) -> osg::Node* { return s.getLightSource(); }, false},
      {"hide screen", node, [](VornCarShell& s, osg::Node* n) { s.setHideScreen(n); }, [](VornCarShell& s) -> osg::Node* { return s.getHideScreenSwitch(); }, true},
      {"dimmed", node, [](VornCarShell& s, osg::Node* n) { s.setDimmedHeadlights(n); }, [](VornCarShell& s) -> osg::Node* { return s.getDimmedHeadlightsSwitch(); }, false},
      {"oil", node, [](VornCarShell& s, osg::Node* n) { s.setMaslo(n); }, [](VornCarShell& s) -> osg::Node* { return s.getMasloSwitch(); }, false},
      {"speed arrow", node, [](VornCarShell& s, osg::Node* n) { s.setSpeedArrow(n); }, [](VornCarShell& s) -> osg::Node* { return s.getSpeedArrow(); }, true},
      {"tacho arrow", node, [](VornCarShell& s, osg::Node* n) { s.setTachoArrow(n); }, [](VornCarShell& s) -> osg::Node* { return s.getTachoArrow(); }, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new car for each row, so the child counts are not affected by what an earlier row left
    // behind.
    TestCar car = makeTestCar();
    VornCarShell& s = *car.shell;
    osg::Switch* content = s.getContentSwitch();
    const unsigned before = content->getNumChildren();
    // Holding both nodes here keeps a alive after it was replaced, so the search for its address
    // afterwards is still meaningful.
    osg::ref_ptr<osg::Node> a = r.make(), b = r.make();
    r.set(s, a.get());
    osg::Node* inA = contentChildFor(s, a.get());
    ASSERT_NE(inA, nullptr);
    // A newly set node must be visible at once, without an update traversal in between.
    EXPECT_TRUE(content->getChildValue(inA));
    EXPECT_EQ(content->getNumChildren(), before + 1);
    r.set(s, b.get());
    EXPECT_EQ(contentChildFor(s, a.get()), nullptr);
    EXPECT_NE(contentChildFor(s, b.get()), nullptr);
    EXPECT_EQ(content->getNumChildren(), before + 1);
    r.set(s, nullptr);
    // Back to the starting count means that the wrapper around the node has gone too, not just the
    // node inside it.
    EXPECT_EQ(content->getNumChildren(), before);
    EXPECT_EQ(r.held(s) != nullptr, r.keptAfterNull);
  }
  TestCar car = makeTestCar();
  car.shell->setSpeedArrow(new osg::Group);
  car.shell->setSpeedArrow(nullptr);
  // The arrow still counts as present after null, in line with its getter, which keeps returning
  // the transform.
  EXPECT_TRUE(car.shell->hasSpeedArrow());
}

// The body switch has two slots: 0 for the normal body and 1 for the static one. The views select
// between them and also switch the mirrors, wipers and glasses, which belong to the inside view.
TEST(ShellBody, NormalAndStaticBodyWithInsideAndOutsideViews) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  osg::ref_ptr<osg::Switch> glasses = new osg::Switch, mirror = new osg::Switch;
  s.setGlasses(glasses.get());
  s.initWipers(new osg::Group);
  s.addMirror(mirror.get());
  osg::Switch* body = s.getBodySwitch();
  osg::ref_ptr<osg::Node> outside = new osg::Group, other = new osg::Group;
  s.setBodyStatic(outside.get());
  ASSERT_EQ(body->getNumChildren(), 2u);
  // The static body is added hidden, so adding it does not change the current view, but it goes
  // into the outside clone straight away.
  EXPECT_FALSE(body->getValue(1));
  EXPECT_TRUE(holds(s.getOutsideNodeClone(), outside.get()));
  // The added mirror is still off here, although the body mode starts as INSIDE_BODY; it comes on
  // with the explicit showInsideBody() further down.
  EXPECT_FALSE(s.getMirrorsSwitch()->getValue(0));

  s.showOutsideBody();
  EXPECT_FALSE(body->getValue(0));
  EXPECT_TRUE(body->getValue(1));
  EXPECT_FALSE(s.getMirrorsSwitch()->getValue(0));
  EXPECT_FALSE(s.getContentSwitch()->getChildValue(s.getWipers()));
  EXPECT_FALSE(s.getContentSwitch()->getChildValue(glasses.get()));
  EXPECT_EQ(s.getBodyMode(), VornCarShell::OUTSIDE_BODY);

  s.showInsideBody();
  EXPECT_TRUE(body->getValue(0));
  EXPECT_FALSE(body->getValue(1));
  EXPECT_TRUE(s.getMirrorsSwitch()->getValue(0));
  EXPECT_TRUE(s.getContentSwitch()->getChildValue(s.getWipers()));
  EXPECT_TRUE(s.getContentSwitch()->getChildValue(glasses.get()));
  EXPECT_EQ(s.getBodyMode(), VornCarShell::INSIDE_BODY);

  // A new normal body keeps slot 0; a new static body replaces slot 1 in
  // the clone as well.
  s.setBody(other.get());
  EXPECT_EQ(body->getChild(0), other.get());
  EXPECT_EQ(body->getChild(1), outside.get());
  s.setBodyStatic(car.body.get());
  EXPECT_EQ(body->getChild(1), car.body.get());
  EXPECT_FALSE(holds(s.getOutsideNodeClone(), outside.get()));

  // Without a static body the outside view shows the normal one.
  osg::ref_ptr<VornCarShell> plain = new VornCarShell(car.model.get());
  // The shell reports the missing body on standard output. Capturing must begin before the call
  // and end with GetCapturedStdout(), which also gives the output back to the console.
  testing::internal::CaptureStdout();
  plain->showInsideBody();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "_body has no children\n");
  plain->setBody(other.get());
  plain->showOutsideBody();
  // Slot 0 stays on because there is no slot 1 to change to; otherwise the car would vanish from
  // the outside.
  EXPECT_TRUE(plain->getBodySwitch()->getValue(0));
}

// Pose values are copied from the model during the update traversal, so each change to the model
// needs an updateAt() before it can be checked.
TEST(ShellUpdate, BodyAndCloneFollowThePose) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  // Z0 is subtracted from the model's height: 2 - 0.3 = 1.7 for the first pose and 0 - 0.3 = -0.3
  // for the second.
  s.setZ0(0.3);
  const osg::Quat yaw(osg::PI_2, osg::Vec3d(0, 0, 1));
  car.model->setPosition(osg::Vec3f(10, 5, 2));
  car.model->setRotation(yaw);
  updateAt(&s, 0.0);
  // Both transforms are checked because the clone has its own pose transform and does not inherit
  // the shell's.
  for (osg::PositionAttitudeTransform* t :
       {s.getPAT(), s.getOutsideNodeClone()->getChild(0)->asTransform()->asPositionAttitudeTransform()}) {
    EXPECT_LT((t->getPosition() - osg::Vec3d(10, 5, 1.7)).length(), 1e-6);
    expectQuat(t->getAttitude(), yaw, "attitude");
  }
  car.model->setPosition(osg::Vec3f(-3, 4, 0));
  updateAt(&s, 0.1);
  EXPECT_LT((s.getPAT()->getPosition() - osg::Vec3d(-3, 4, -0.3)).length(), 1e-6);
  EXPECT_LT((s.getPosition() - osg::Vec3f(-3, 4, -0.3f)).length(), 1e-6);

  // The head tilts about the car's own Y axis, which the yaw turned to -X.
  s.setInsideCarYRotationAngle(0.2);
  // No update follows: the getters must combine the new angles with the yaw from the last
  // traversal. In OSG's order the left factor of a quaternion product acts first, so the tilt
  // comes before the turn about Z.
  s.setInsideCarZRotationAngle(0.5);
  expectQuat(s.getInsideCarYRotation(), osg::Quat(0.2, osg::Vec3d(-1, 0, 0)), "Y rotation");
  expectQuat(s.getInsideCarRotation(), osg::Quat(0.2, osg::Vec3d(-1, 0, 0)) * osg::Quat(0.5, osg::Vec3d(0, 0, 1)),
             "rotation");
}

TEST(ShellUpdate, FrontWheelsSteerRearWheelsDoNot) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  ASSERT_EQ(s.getNumWheelTransforms(), 4);
  EXPECT_NE(s.getWheelTransform(0)->getChild(0), car.wheel.get());  // each wheel its own copy
  // Yaw and steering differ, so a wheel that mixes them up or leaves one out shows a wrong
  // heading.
  const double yaw = 0.5, steer = 0.4;
  car.model->setRotation(osg::Quat(yaw, osg::Vec3d(0, 0, 1)));
  car.model->setPosition(osg::Vec3f(3, 2, 0));
  car.model->setWheelAngle(steer);
  updateAt(car.shell.get(), 0.0);
  struct Wheel {
    int i;
    double x, y, turn;
  };
  // Wheels 0 and 1 stand on the front axle and take the steering angle; 2 and 3 do not. Those at
  // +kTrack are turned by a further pi. Wheel 0 thus heads 0.5 + 0.4 = 0.9, and wheel 3 heads 0.5
  // + pi = 3.64, which heading() reports as -2.64.
  const Wheel wheels[] = {{0, kWheelBase, -kTrack, steer},
                          {1, kWheelBase, kTrack, steer + osg::PI},
                          {2, -kWheelBase, -kTrack, 0.0},
                          {3, -kWheelBase, kTrack, osg::PI}};
  for (const Wheel& w : wheels) {
    SCOPED_TRACE(w.i);
    const osg::Matrixd m = s.getWheelTransform(w.i)->getMatrix();
    // The offset is given in the car's own axes, so it is rotated by the yaw first and then moved
    // to the car's position. The other order would swing the car's position about the origin.
    const osg::Vec3d want = osg::Quat(yaw, osg::Vec3d(0, 0, 1)) * osg::Vec3d(w.x, w.y, kWheelRadius) + osg::Vec3d(3, 2, 0);
    EXPECT_LT((m.getTrans() - want).length(), 1e-5);
    EXPECT_NEAR(angleDiff(heading(m), yaw + w.turn), 0.0, 1e-6);
  }

  // A second rear axle gives six wheels.
  car.model->setRearWheelDist2(2.0);
  // The axle distance is set before this call. The six wheels replace the former four instead of
  // joining them, as the child count of the switch shows.
  s.setWheels(car.wheel.get());
  EXPECT_EQ(s.getNumWheelTransforms(), 6);
  EXPECT_EQ(s.getWheelsSwitch()->getNumChildren(), 6u);
  s.setWheels(nullptr);
  // Null clears the wheels from the shell and from the clone, which keeps just its pose transform.
  EXPECT_EQ(s.getWheelsSwitch()->getNumChildren(), 0u);
  EXPECT_EQ(s.getOutsideNodeClone()->getNumChildren(), 1u);
}

// Covers both ways to place the wheel: at a given position, or about the centre of its own model.
TEST(ShellUpdate, SteeringWheelTurnsAboutItsAxisTiltedTwentyDegrees) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  s.setSteeringWheel(new osg::Group, osg::Vec3f(1, 0, 0), osg::Vec3f(0.5f, 0.3f, 0.8f), false);
  car.model->setSteeringWheelAngle(0.7);
  updateAt(&s, 0.0);
  osg::PositionAttitudeTransform* t = s.getSteeringWheelTransform();
  EXPECT_LT((t->getPosition() - osg::Vec3d(0.5, 0.3, 0.8)).length(), 1e-6);
  // The model's angle enters with a minus sign. The turn about the wheel's axis is the left factor
  // and acts first; the fixed tilt about Y then leans the turned wheel.
  expectQuat(t->getAttitude(),
             osg::Quat(-0.7, osg::Vec3d(1, 0, 0)) * osg::Quat(osg::DegreesToRadians(20.0), osg::Vec3d(0, 1, 0)),
             "steering wheel");
  // Centred: the transform stands at the model's centre, the model moved back by it.
  s.setSteeringWheel(box(osg::Vec3(1, 2, 3), osg::Vec3(0.1f, 0.1f, 0.1f), kBodyColour).get(), osg::Vec3f(0, 0, 1),
                     osg::Vec3f(9, 9, 9), true);
  EXPECT_EQ(contentChildFor(s, t), nullptr);
  // Fetched again, because setting a new steering wheel replaced the old transform.
  t = s.getSteeringWheelTransform();
  // The box is centred at (1, 2, 3), and that wins over the position (9, 9, 9) passed in, which
  // has no effect in centred mode.
  EXPECT_LT((t->getPosition() - osg::Vec3d(1, 2, 3)).length(), 1e-6);
  auto* back = dynamic_cast<osg::MatrixTransform*>(t->getChild(0));
  ASSERT_NE(back, nullptr);
  // Moving the model by minus its centre brings that centre to the origin of the turning
  // transform, so the wheel spins in place instead of circling around a distant point.
  EXPECT_LT((back->getMatrix().getTrans() - osg::Vec3d(-1, -2, -3)).length(), 1e-6);
  EXPECT_EQ(s.getSteeringWheelAxis(), osg::Vec3f(0, 0, 1));
}

// Each lamp switch holds the dark model as child 0 and the lit one as child 1, and the update
// shows one of them.
TEST(ShellLamps, IndicatorsAndRearLampFollowTheState) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  VornCarState* st = car.state();
  st->setPowerEnabled(true);
  st->setLight(VornCarState::INDICATOR_0, true);
  updateAt(&s, 0.0);  // blink phase still dark
  EXPECT_TRUE(s.getLeftIndicatorSwitch()->getValue(0));
  EXPECT_FALSE(s.getLeftIndicatorSwitch()->getValue(1));
  // Slightly more than one blink period, so the phase surely flips. The lamp itself changes with
  // the traversal that follows, not with this call.
  st->updateLight(VornCarState::kBlinkPeriod + 0.01);
  updateAt(&s, 0.1);
  EXPECT_TRUE(s.getLeftIndicatorSwitch()->getValue(1));
  EXPECT_FALSE(s.getLeftIndicatorSwitch()->getValue(0));
  // The right side stays dark: the blink phase alone does not light an indicator whose light is
  // not set.
  EXPECT_TRUE(s.getRightIndicatorSwitch()->getValue(0));
  // The rear lamp shows the brake light while the power is on.
  EXPECT_TRUE(s.getRearLampSwitch()->getValue(0));
  st->setLight(VornCarState::BRAKE_LIGHT, true);
  updateAt(&s, 0.2);
  EXPECT_TRUE(s.getRearLampSwitch()->getValue(1));
  // The brake light is still set in the state; losing the power is enough to make the lamp dark.
  st->setPowerEnabled(false);
  updateAt(&s, 0.3);
  EXPECT_TRUE(s.getRearLampSwitch()->getValue(0));
  EXPECT_TRUE(s.getOutsideNodeClone()->getChild(0)->asGroup()->containsNode(s.getRearLampSwitch()));

  // One of the six models missing: no indicator or rear lamps at all.
  s.setLights(car.rearOff.get(), car.rearOn.get(), car.rearOff.get(), nullptr, car.rearOff.get(), car.rearOn.get());
  // The lamps exist as a complete set or not at all. The old switches are dropped from the content
  // and from the clone too, so no lamp of the earlier set lingers.
  EXPECT_EQ(s.getLeftIndicatorSwitch(), nullptr);
  EXPECT_EQ(s.getRearLampSwitch(), nullptr);
  EXPECT_FALSE(holds(s.getContentSwitch(), car.rearOn.get()));
  EXPECT_FALSE(holds(s.getOutsideNodeClone(), car.rearOn.get()));
  // An update with the lamp switches gone must simply pass over them.
  updateAt(&s, 0.4);
}

// Each setter wraps its node in a switch whose child 0 is that node, so getValue(0) tells whether
// the lamp is shown.
TEST(ShellLamps, WrappedLampsAndHideScreenFollowPowerAndSwitches) {
  struct Case {
    const char* name;
    std::function<void(TestCarModel&, VornCarState&)> set;
    // Expected visibility after one update, in the order of the checks below. hide is true in the
    // two rows without power: the hide screen covers while the power is off.
    bool dimmed, bright, parking, reverse, handBrake, oil, hide;
  };
  // The oil lamp comes on with the power alone, as the last row shows, so the other powered rows
  // clear it with setMaslo(false). Dipped and full beam exclude each other, while the parking
  // lights go with both.
  const Case cases[] = {
      {"all off", [](TestCarModel&, VornCarState&) {}, false, false, false, false, false, false, true},
      {"hand brake and reverse without power",
       [](TestCarModel& m, VornCarState& s) { s.setHandBrake(3); m.setBackMove(true); }, false, false, false, false,
       false, false, true},
      {"hand brake and reverse with power",
       [](TestCarModel& m, VornCarState& s) { s.setPowerEnabled(true); s.setMaslo(false); s.setHandBrake(3); m.setBackMove(true); },
       false, false, false, true, true, false, false},
      {"dipped", [](TestCarModel&, VornCarState& s) { s.setPowerEnabled(true); s.setMaslo(false); s.setHeadlight(VornCarState::HEADLIGHT_DIPPED); },
       true, false, true, false, false, false, false},
      {"full", [](TestCarModel&, VornCarState& s) { s.setPowerEnabled(true); s.setMaslo(false); s.setHeadlight(VornCarState::HEADLIGHT_FULL); },
       false, true, true, false, false, false, false},
      {"oil lamp", [](TestCarModel&, VornCarState& s) { s.setPowerEnabled(true); }, false, false, false, false, false,
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCar car = makeTestCar();
    VornCarShell& s = *car.shell;
    s.setDimmedHeadlights(new osg::Group);
    s.setBrightHeadlights(new osg::Group);
    s.setParkingLights(new osg::Group);
    s.setBackMoveLights(new osg::Group);
    s.setHandBrakeLights(new osg::Group);
    s.setMaslo(new osg::Group);
    s.setHideScreen(new osg::Group);
    // The state is set after the nodes are in place and before the traversal, which is what
    // carries it over to the switches.
    c.set(*car.model, *car.state());
    updateAt(&s, 1.0);
    EXPECT_EQ(s.getDimmedHeadlightsSwitch()->getValue(0), c.dimmed);
    EXPECT_EQ(s.getBrightHeadlightsSwitch()->getValue(0), c.bright);
    EXPECT_EQ(s.getParkingLightsSwitch()->getValue(0), c.parking);
    EXPECT_EQ(s.getBackMoveLightsSwitch()->getValue(0), c.reverse);
    EXPECT_EQ(s.getHandBrakeLightsSwitch()->getValue(0), c.handBrake);
    EXPECT_EQ(s.getMasloSwitch()->getValue(0), c.oil);
    EXPECT_EQ(s.getHideScreenSwitch()->getValue(0), c.hide);
  }
}

TEST(ShellLamps, FlashingLightAndSwitchedOffCar) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  VornCarState* st = car.state();
  osg::ref_ptr<osg::Switch> beacon = new osg::Switch;
  // Child 0 is the dark beacon and starts on; child 1 is the flashing one and starts off.
  beacon->addChild(new osg::Group, true);
  beacon->addChild(new osg::Group, false);
  s.setFlashingLight(beacon.get());
  st->setShowFlashingLight(true);
  // Just past one flash period, so the phase is on. The beacon must still show its dark child
  // until the power comes on as well.
  st->updateFlashingLight(VornCarState::kFlashPeriod + 0.01);
  updateAt(&s, 0.0);  // phase on but no power
  EXPECT_TRUE(beacon->getValue(0));
  st->setPowerEnabled(true);
  updateAt(&s, 0.1);
  EXPECT_TRUE(beacon->getValue(1));
  EXPECT_FALSE(beacon->getValue(0));

  // A switched-off car hides everything in its body, the marker too, and
  // its wheels.
  osg::ref_ptr<osg::Node> marker = new osg::Group;
  s.setMarker(marker.get());
  st->setSwitchedOn(false);
  updateAt(&s, 0.2);
  EXPECT_FALSE(s.getContentSwitch()->getChildValue(marker.get()));
  // Child 0 is the body switch, so the body goes along with the marker.
  EXPECT_FALSE(s.getContentSwitch()->getValue(0));
  EXPECT_FALSE(s.getWheelsSwitch()->getValue(0));
  st->setSwitchedOn(true);
  updateAt(&s, 0.3);
  // Switching the car on again brings the hidden children back without setting them anew.
  EXPECT_TRUE(s.getContentSwitch()->getChildValue(marker.get()));
  EXPECT_TRUE(s.getWheelsSwitch()->getValue(3));
}

// The same values are given to a user car and a computer car. The latter must leave its needles at
// the identity rotation and create no digits.
TEST(ShellDials, NeedlesFollowSpeedAndRevolutionsOfTheUserCarOnly) {
  for (VornCarState::CarMode mode : {VornCarState::USER_CAR, VornCarState::COMP_CAR}) {
    SCOPED_TRACE(mode);
    TestCar car = makeTestCar(mode);
    VornCarShell& s = *car.shell;
    s.setSpeedArrow(new osg::Group);
    s.setTachoArrow(new osg::Group);
    s.setArrowsPlaneAngle(1.2);
    s.setSpeedArrowPos(osg::Vec3f(0.1f, 0.2f, 0.3f));
    s.setSpeedArrowUpSpeed(10);
    s.setSpeedArrowAngleFactor(0.02);
    s.setTachoArrowPos(osg::Vec3f(0.4f, 0.5f, 0.6f));
    s.setTachoArrowUpRPM(1000);
    s.setTachoArrowAngleFactor(0.001);
    // Negative for a car moving backwards; the needle must show the magnitude, so the expected
    // angle below uses +20.
    car.state()->setSpeed(-20);
    car.state()->setRpm(3000);
    car.state()->setStarted(true);
    updateAt(&s, 0.0);
    // Tilt of the dial about Y, pi/2 minus the plane angle. It is about 0.37 rad here and 0 for
    // the default plane angle of pi/2.
    const osg::Quat plane(osg::PI_2 - 1.2, osg::Vec3d(0, 1, 0));
    if (mode == VornCarState::COMP_CAR) {
      expectQuat(s.getSpeedArrow()->getAttitude(), osg::Quat(), "speed");
      expectQuat(s.getTachoArrow()->getAttitude(), osg::Quat(), "tacho");
      EXPECT_EQ(s.getSpeedGeode(), nullptr);
      continue;
    }
    // Metres per second become km/h, are scaled by the speed factor, and then count from the speed
    // at which the needle points up. With a factor of 0.8 this is 57.6 - 10 = 47.6, times 0.02 =
    // 0.952 rad.
    const double speedAngle = (20 * 3.6 * Units::getSpeedFactor() - 10) * 0.02;
    expectQuat(s.getSpeedArrow()->getAttitude(), osg::Quat(speedAngle, osg::Vec3d(1, 0, 0)) * plane, "speed");
    EXPECT_LT((s.getSpeedArrow()->getPosition() - osg::Vec3d(0.1, 0.2, 0.3)).length(), 1e-6);
    // The tacho works alike: (3000 - 1000) * 0.001 = 2.0 rad.
    expectQuat(s.getTachoArrow()->getAttitude(), osg::Quat(2.0, osg::Vec3d(1, 0, 0)) * plane, "tacho");
    EXPECT_LT((s.getTachoArrow()->getPosition() - osg::Vec3d(0.4, 0.5, 0.6)).length(), 1e-6);
    // A stopped engine drops the tacho needle below its zero.
    car.state()->setStarted(false);
    updateAt(&s, 0.1);
    // The revolutions in the state are still 3000, but a stopped engine counts as 0: (0 - 1000) *
    // 0.001 = -1.0 rad.
    expectQuat(s.getTachoArrow()->getAttitude(), osg::Quat(-1.0, osg::Vec3d(1, 0, 0)) * plane, "tacho off");
    EXPECT_EQ(s.getSpeedGeode(), nullptr);  // the needle replaces the digits
  }
}

// Without a speed needle the update creates a geode with three texts in a fixed order: speed, unit
// and gear.
TEST(ShellDials, DigitalSpeedShowsSpeedUnitAndGear) {
  struct Case {
    bool started, automatic;
    int gear;
    const char* speed;
    const char* unit;
    const char* gearText;
  };
  const double speed = 25.0;  // 25 * 3.6 * 0.8 = 72 km/h
  char shown[16];
  // Padded to three characters, so 72 is expected with a leading blank.
  std::snprintf(shown, sizeof shown, "%3.0f", speed * 3.6 * Units::getSpeedFactor());
  // A stopped engine blanks all three texts. An automatic gearbox shows A whatever the gear, even
  // for reverse; a manual one shows R for -1, N for 0 and otherwise the number.
  const Case cases[] = {{false, false, 2, " ", " ", " "},  {true, false, -1, shown, "km/h", "R"},
                        {true, true, -1, shown, "km/h", "A"}, {true, true, 3, shown, "km/h", "A"},
                        {true, false, 3, shown, "km/h", "3"}, {true, false, 0, shown, "km/h", "N"}};
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  s.setSpeedPos(osg::Vec3f(0.2f, 0.3f, 0.9f));
  // Counted before the first update, because the transform of the digits is made there. Six
  // updates must add one child in total, so the digits are reused and not added again each time.
  const unsigned before = s.getContentSwitch()->getNumChildren();
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gearText);
    car.state()->setStarted(c.started);
    car.state()->setAutoGearBox(c.automatic);
    car.state()->setGearNum(c.gear);
    // Negative again: the digits show the speed without its sign.
    car.state()->setSpeed(-speed);
    updateAt(&s, t += 0.1);
    osg::Geode* g = s.getSpeedGeode();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->getNumDrawables(), 3u);
    EXPECT_EQ(textOf(g, 0), c.speed);
    EXPECT_EQ(textOf(g, 1), c.unit);
    EXPECT_EQ(textOf(g, 2), c.gearText);
  }
  // One transform for the digits, placed at the speed position.
  EXPECT_EQ(s.getContentSwitch()->getNumChildren(), before + 1);
  auto* mt = dynamic_cast<osg::MatrixTransform*>(s.getSpeedGeode()->getParent(0));
  ASSERT_NE(mt, nullptr);
  EXPECT_LT((mt->getMatrix().getTrans() - osg::Vec3d(0.2, 0.3, 0.9)).length(), 1e-6);
}

// The working folder is changed before the cars are made, so the first one finds no font there and
// the update has to manage with a null font.
TEST(ShellDials, FontFromTheWorkingFolderOrTheDefault) {
  kvotest::WorkFolder dir;
  ASSERT_TRUE(dir.enter());
  TestCar missing = makeTestCar();
  EXPECT_EQ(missing.shell->getFont(), nullptr);
  missing.state()->setStarted(true);
  updateAt(missing.shell.get(), 0.0);  // texts in the default font
  EXPECT_EQ(missing.shell->getSpeedGeode()->getNumDrawables(), 3u);
  const char* system = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
  // The second half needs a real font file and is skipped on systems that lack this one.
  if (std::filesystem::exists(system)) {
    std::filesystem::create_directories("_kvo_font");
    std::filesystem::copy_file(system, "_kvo_font/courbd.ttf");
    // A new car is needed, made after the copy is in place under the name that the shell looks
    // for.
    TestCar found = makeTestCar();
    EXPECT_NE(found.shell->getFont(), nullptr);
  }
}

// Positions and angles are set before initWipers() builds the nodes from them.
TEST(ShellWipers, BothWipersSweepTogetherAtTheStateSpeed) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  s.setWiperLeftPos(osg::Vec3f(0.5f, 0.4f, 0.9f));
  s.setWiperRightPos(osg::Vec3f(0.5f, -0.2f, 0.9f));
  s.setWipersPlaneAngle(1.2);
  s.setWipersEndAngle(2.0);
  osg::ref_ptr<osg::Node> blade = new osg::Group;
  s.initWipers(blade.get());
  osg::Group* w = s.getWipers();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->getNumChildren(), 2u);
  auto* left = w->getChild(0)->asTransform()->asPositionAttitudeTransform();
  auto* right = w->getChild(1)->asTransform()->asPositionAttitudeTransform();
  // The expected value goes through float as well, since 0.4f widened to double is not equal to
  // 0.4.
  EXPECT_EQ(left->getPosition(), osg::Vec3d(osg::Vec3f(0.5f, 0.4f, 0.9f)));
  EXPECT_EQ(right->getPosition(), osg::Vec3d(osg::Vec3f(0.5f, -0.2f, 0.9f)));
  // Both wipers hang on one shared sweep transform, so a single matrix moves them in step and the
  // two positions are all that differs.
  ASSERT_EQ(left->getChild(0), right->getChild(0));
  auto* sweep = left->getChild(0)->asTransform()->asMatrixTransform();
  EXPECT_EQ(sweep->getChild(0), blade.get());

  const osg::Quat tilt(osg::PI_2 - 1.2, osg::Vec3d(0, 1, 0));
  // Runs an update at time t and expects the blade turned by the angle about X first and then
  // tilted with the windscreen plane. Calls must come in rising order of time, since the sweep
  // depends on when it began.
  auto sweepAt = [&](double t, double angle, const char* what) {
    updateAt(&s, t);
    expectQuat(sweep->getMatrix().getRotate(), osg::Quat(angle, osg::Vec3d(1, 0, 0)) * tilt, what);
  };
  sweepAt(0.0, 0.0, "still");
  sweepAt(0.5, 0.0, "still later");
  car.state()->setWiperState(VornCarState::WIPERS_SLOW);
  // The sweep is timed from the first update that sees the new state, so at 10.0 it is still at 0.
  // It reaches -1.0 at 10.5 and the full end angle, -2.0, at 11.0; by 13.0 the blade rests at 0
  // again.
  sweepAt(10.0, 0.0, "slow start");
  EXPECT_EQ(s.getShownWiperState(), 1);
  sweepAt(10.5, -1.0, "slow half way");
  sweepAt(11.0, -2.0, "slow end");
  sweepAt(13.0, 0.0, "slow pause");
  car.state()->setWiperState(VornCarState::WIPERS_FAST);
  // The change of state restarts the sweep at 20.0. Fast reaches half the angle after 0.4 s where
  // slow takes 0.5 s.
  sweepAt(20.0, 0.0, "fast start");
  sweepAt(20.4, -1.0, "fast half way");
  car.state()->setWiperState(VornCarState::WIPERS_OFF);
  // Switched off, the blade is back at rest in the same update instead of finishing its sweep.
  sweepAt(30.0, 0.0, "off");
  sweepAt(30.7, 0.0, "off later");
  // Only a truck hides its wipers while they are off.
  EXPECT_EQ(w->getNodeMask(), ~0u);
}

TEST(ShellDoors, DoorsSlideOnlyWhenBothExist) {
  TestCar car = makeTestCar();
  VornCarShell& s = *car.shell;
  s.setDoors(new osg::Group, new osg::Group);
  car.model->setDoorOpened(true);
  // The first update that sees the open door starts the animation, so 100.0 is its time zero.
  updateAt(&s, 100.0);
  updateAt(&s, 100.5);
  // After half a second each door has gone half of its 0.7, the front one towards -X and the back
  // one towards +X.
  EXPECT_LT((s.getFrontDoor()->getPosition() - osg::Vec3d(-0.35, 0, 0)).length(), 1e-6);
  EXPECT_LT((s.getBackDoor()->getPosition() - osg::Vec3d(0.35, 0, 0)).length(), 1e-6);
  updateAt(&s, 105.0);
  // Long after the opening has finished the door stands at its full 0.7 and goes no further.
  EXPECT_LT((s.getFrontDoor()->getPosition() - osg::Vec3d(-0.7, 0, 0)).length(), 1e-6);
  updateAt(&s, 109.5);  // closing by itself
  EXPECT_LT((s.getBackDoor()->getPosition() - osg::Vec3d(0.35, 0, 0)).length(), 1e-6);
  // Closed by the model: the animation stops where it is.
  car.model->setDoorOpened(false);
  // This update lets the shell notice the change. The one at 120.0 shows that the doors then stay
  // half open, however much time passes.
  updateAt(&s, 109.6);
  updateAt(&s, 120.0);
  EXPECT_LT((s.getBackDoor()->getPosition() - osg::Vec3d(0.35, 0, 0)).length(), 1e-6);

  TestCar one = makeTestCar();
  one.shell->setDoors(new osg::Group, nullptr);
  EXPECT_EQ(one.shell->getBackDoor(), nullptr);
  one.model->setDoorOpened(true);
  updateAt(one.shell.get(), 0.0);
  updateAt(one.shell.get(), 1.0);
  // The single door has its transform but stays at the origin a second later, when a pair would
  // have moved.
  EXPECT_EQ(one.shell->getFrontDoor()->getPosition(), osg::Vec3d(0, 0, 0));
}
