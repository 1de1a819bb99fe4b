// The helicopter's start-up checks, engine and rotors, lift, attitude
// limits, instruments and camera.
#include <osgAudio/SoundState.h>
#include <sound/VornSound.h>

#include <cmath>

#include "heli_fixture.h"

using K = osgGA::GUIEventAdapter::KeySymbol;

namespace {

struct MissingPart {
  const char* node;
  const char* message;
};

}  // namespace

TEST_F(HeliTest, EachMissingPartEndsTheStartWithItsMessage) {
  // The messages are matched as patterns, so the newline after !b_pat keeps the first case from
  // passing on !b_pat2 or !b_pat3.
  const MissingPart cases[] = {
      {"hcop", "VertMan: !b_pat\n"},       {"hcop2", "VertMan: !b_pat2"},       {"hcop3", "VertMan: !b_pat3"},
      {"swhcop1", "VertMan: !b_sw1"},      {"swhcop4", "VertMan: !b_sw4"},      {"swhcop5", "VertMan: !b_sw5"},
      {"swhcop9", "VertMan: !b_sw9"},      {"swind2t", "VertMan: !b_sw_i2t"},   {"swind2s", "VertMan: !b_sw_i2s"},
      {"ind2s", "VertMan: !b_i2s"},        {"swhcglobe", "VertMan: !b_swglobe"}, {"hcglobe", "VertMan: !b_globe"},
  };
  for (const MissingPart& c : cases) {
    HelicopterState::reset();
    scene = HeliScene(c.node);
    heli = new HeliProbe;
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(2), std::string("message 55: .*") + c.message) << c.node;
  }
  // A part of the wrong type counts as missing.
  HelicopterState::reset();
  scene = HeliScene();
  // The real switch 6 gets another name and a plain group takes swhcop6, so a lookup by name finds
  // a node that is not an osg::Switch.
  scene.sw[6]->setName("x");
  osg::ref_ptr<osg::Group> plain = new osg::Group;
  plain->setName("swhcop6");
  scene.body->addChild(plain.get());
  heli = new HeliProbe;
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(2), "message 55: .*VertMan: !b_sw6");
}

TEST_F(HeliTest, StartPutsTheCockpitOnAndMakesTheSoundsOnce) {
  start();
  EXPECT_FALSE(scene.on(1));
  EXPECT_TRUE(scene.on(4));
  EXPECT_EQ(heli->getHelicopter(), scene.body);
  EXPECT_EQ("Боекомплект НУРС:", textOf(hud.get(), "msg1_01"));
  EXPECT_EQ("19", textOf(hud.get(), "msg1_02"));
  ASSERT_NE(heli->getStartSound(), nullptr);
  ASSERT_NE(heli->getWorkSound(), nullptr);
  EXPECT_TRUE(heli->getWorkSound()->getLooping());
  EXPECT_EQ(2.f, heli->getShotSound()->getGain());
  EXPECT_EQ(100.f, heli->getExplosionEvent()->getSoundState()->getReferenceDistance());

  // The engine runs; a switch away and back keeps its sound, not a new
  // silent one beside the one still playing.
  press('/');
  // The start phase ends at frame 101 and spin-up needs about 600 more, so 801 frames leave a
  // margin of some 100 before state 2 is asserted.
  frames(101 + 700);
  ASSERT_EQ(2, helicopterState().engineState);
  osgAudio::SoundState* work = heli->getWorkSound();
  ASSERT_TRUE(work->getPlay());
  const unsigned bodyChildren = scene.body->getNumChildren();
  // A second start() stands for the return to this manipulator. The same sound pointer and the
  // same child count show that it added nothing to the body.
  start();
  EXPECT_EQ(work, heli->getWorkSound());
  EXPECT_TRUE(heli->getWorkSound()->getPlay());
  EXPECT_EQ(bodyChildren, scene.body->getNumChildren());
  EXPECT_EQ(2, helicopterState().engineState);  // the flight goes on
}

TEST_F(HeliTest, SlaveStartMakesNoSounds) {
  vorn::ClusterSettings s;
  s.role = vorn::Role::Slave;
  ASSERT_TRUE(VornCluster::instance()->configure(s));
  start();
  EXPECT_TRUE(scene.on(4));
  EXPECT_EQ(nullptr, heli->getStartSound());
  EXPECT_EQ("<none>", textOf(hud.get(), "msg1_01"));
  EXPECT_FALSE(frame(1.0));
  EXPECT_EQ(0.0, helicopterState().verticalSpeed);
}

// engineState goes from -1 (start sound) to 1 (spin-up) to 2 (running). startFrames counts to 100,
// and the frame after that changes the state and already makes the first spin-up step.
TEST_F(HeliTest, EngineStartsSpinsUpAndBlursTheRotors) {
  start();
  const HelicopterState& s = helicopterState();
  const osg::Vec3d rotorCentre = scene.mainRotor->getBound().center();
  EXPECT_TRUE(press('/'));
  EXPECT_EQ(-1, s.engineState);
  EXPECT_TRUE(heli->getStartSound()->getPlay());
  frames(100);
  EXPECT_EQ(-1, s.engineState);
  EXPECT_EQ(100, s.startFrames);
  frames(1);
  EXPECT_EQ(1, s.engineState);
  // Spin-up from that frame on: 0.05 degrees a frame more until the main
  // rotor passes 30.
  EXPECT_FLOAT_EQ(0.05f, s.mainRotorStep);
  // For a small angle the quaternion's z is half the angle in radians, so doubling it gives the
  // turn; the minus sign means clockwise seen from above.
  EXPECT_NEAR(-0.05, osg::RadiansToDegrees(scene.mainRotor->getMatrix().getRotate().z() * 2), 1e-4);
  // Counts from 1 because the frame that entered state 1 made a step. 30 / 0.05 = 600 steps reach
  // 30 and one more passes it; the range of 601 to 603 leaves room for float rounding.
  int spin = 1;
  while (s.engineState == 1 && spin < 1000) {
    frames(1);
    ++spin;
  }
  EXPECT_GE(spin, 601);
  EXPECT_LE(spin, 603);
  EXPECT_FLOAT_EQ(25.f, s.tailRotorStep);
  EXPECT_NEAR(0, (scene.mainRotor->getBound().center() - rotorCentre).length(), 1e-3);
  EXPECT_FALSE(scene.on(2));
  EXPECT_FALSE(scene.on(3));
  EXPECT_TRUE(scene.on(9));
  EXPECT_FALSE(heli->getStartSound()->getPlay());
  EXPECT_TRUE(heli->getWorkSound()->getPlay());

  // Running: the blur pairs alternate with empty frames between.
  const bool expected[4][4] = {
      {false, false, false, false}, {false, true, false, true}, {false, false, false, false}, {true, false, true, false}};
  // Column k is switch 5 + k: 6 and 8 show in phase 2, 5 and 7 in phase 4. The second round checks
  // the wrap from 4 to 1.
  for (int round = 0; round < 2; ++round)
    for (int phase = 0; phase < 4; ++phase) {
      frames(1);
      EXPECT_EQ(phase + 1, s.blurFrame);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(expected[phase][k], scene.on(5 + k)) << phase << " " << k;
    }
  EXPECT_TRUE(press('/'));  // once running, nothing starts again
  EXPECT_EQ(2, s.engineState);
}

TEST_F(HeliTest, ThirtyPressesHoverAndEachFurtherPressClimbsTwoTenths) {
  start();
  const HelicopterState& s = helicopterState();
  press('a', 30);
  EXPECT_EQ(0.3f * 65534.f, s.collective);
  frame(1.0);
  frame(2.0);
  EXPECT_EQ(0.0, s.verticalSpeed);
  EXPECT_TRUE(s.onGround);
  EXPECT_EQ(osg::Vec3d(0, 0, 0), scene.body->getPosition());
  // The climb is 20 * (lever share - 0.3): the 31st press gives 20 * 0.01 = 0.2 units/s, and half
  // a second of it lifts the body 0.1.
  for (int extra = 1; extra <= 4; ++extra) {
    press('a');
    const double z = scene.body->getPosition().z();
    frame(time_ + 0.5);
    EXPECT_NEAR(0.2 * extra, s.verticalSpeed, 1e-9) << extra;
    EXPECT_NEAR(0.1 * extra, scene.body->getPosition().z() - z, 1e-6) << extra;
    EXPECT_FALSE(s.onGround);
  }
  // Full lever is exactly full, and no more.
  press('a', 120);
  EXPECT_FLOAT_EQ(65534.f, s.collective);
  frame(time_ + 1.0);
  EXPECT_NEAR(20 * 0.7, s.verticalSpeed, 1e-9);
}

TEST_F(HeliTest, NothingMovesOnTheGroundBelowTheHover) {
  start();
  const HelicopterState& s = helicopterState();
  // The presses add up over the rounds to 0, 1 and 30 steps; at 30 the lever is at the hover,
  // where the speed is still 0. The rate keys must leave the rates at 0 while onGround holds.
  for (int presses : {0, 1, 29}) {
    press('a', presses);
    press(K::KEY_Up, 3);
    press(K::KEY_Left, 3);
    press('z', 3);
    EXPECT_EQ(0.f, s.pitchRate);
    EXPECT_EQ(0.f, s.rollRate);
    EXPECT_EQ(0.f, s.yawRate);
    frame(time_ + 5.0);
    EXPECT_EQ(0.0, s.verticalSpeed) << presses;
    EXPECT_EQ(0.0, s.longitudinalSpeed);
    EXPECT_EQ(osg::Vec3d(0, 0, 0), scene.body->getPosition());
    EXPECT_TRUE(s.onGround);
  }
  // Once off the ground it may sink: the ground is not held again.
  press('a');
  frame(time_ + 1.0);
  ASSERT_FALSE(s.onGround);
  // 31 - 5 = 26 steps give 20 * (0.26 - 0.3) = -0.8 units/s, which takes the body below its
  // starting height after a rise of 0.2.
  press('q', 5);
  frame(time_ + 1.0);
  EXPECT_LT(s.verticalSpeed, 0.0);
  EXPECT_FALSE(s.onGround);
}

TEST_F(HeliTest, LevelRollHasADeadBand) {
  start();
  takeOff();
  HelicopterState& s = helicopterState();
  press(K::KEY_Right);  // 0.03 a frame
  frames(1);            // the first attitude frame takes any rate
  EXPECT_FLOAT_EQ(0.03f, s.roll);
  EXPECT_TRUE(s.rollLevel);
  // While rollLevel is set, ten frames at 0.03 add nothing, where a plain sum would give 0.33. A
  // rate of 0.21 gets through and clears the flag, after which 0.03 counts again.
  frames(10);
  EXPECT_FLOAT_EQ(0.03f, s.roll);
  s.rollRate = 0.21f;
  frames(1);
  EXPECT_FLOAT_EQ(0.24f, s.roll);
  EXPECT_FALSE(s.rollLevel);
  // Out of the band the small rate turns on.
  s.rollRate = 0.03f;
  frames(1);
  EXPECT_FLOAT_EQ(0.27f, s.roll);
}

TEST_F(HeliTest, SixtyDegreesAreRefusedWithOneWarningRemovedWhenAnAngleIsTaken) {
  start();
  takeOff();
  HelicopterState& s = helicopterState();
  s.pitch = 59.9f;
  s.pitchRate = 0.2f;
  // 59.9 + 0.2 passes 60, so the step is dropped as a whole and the angle keeps its value; it is
  // not clamped to 60.
  frames(1);
  EXPECT_FLOAT_EQ(59.9f, s.pitch);
  EXPECT_TRUE(s.pitchWarningOn);
  EXPECT_EQ("Опасный крен ВПЕРЕД!", textOf(hud.get(), "msg2_01"));
  // Shown once: later refusals do not write it again.
  hud->addText("msg2_01", 0, 0, "marker", osg::Vec4f(1, 1, 1, 1), 10);
  // A refused frame that wrote the warning again would replace the marker.
  frames(5);
  EXPECT_EQ("marker", textOf(hud.get(), "msg2_01"));
  s.pitchRate = -0.1f;
  frames(1);
  EXPECT_FLOAT_EQ(59.8f, s.pitch);
  EXPECT_FALSE(s.pitchWarningOn);
  EXPECT_EQ(" ", textOf(hud.get(), "msg2_01"));

  // The roll the same, its word from the side.
  s.pitchRate = 0.f;
  s.roll = -59.95f;
  s.rollRate = -0.3f;
  frames(1);
  EXPECT_FLOAT_EQ(-59.95f, s.roll);
  EXPECT_EQ("Опасный крен ВЛЕВО!", textOf(hud.get(), "msg3_01"));
  s.rollRate = 0.3f;
  frames(1);
  EXPECT_EQ(" ", textOf(hud.get(), "msg3_01"));
}

TEST_F(HeliTest, ZeroRatesLeaveAttitudeAndHorizonBallAlone) {
  start();
  takeOff();
  HelicopterState& s = helicopterState();
  s.roll = 10.f;
  s.pitch = 5.f;
  const osg::Quat attitude(0.3, osg::Z_AXIS);
  // The attitude and the ball are given values that do not follow from roll 10 and pitch 5, so a
  // frame that recomputed either would show.
  scene.body->setAttitude(attitude);
  const osg::Matrixd ball = osg::Matrixd::translate(0.1, 0, 0);
  scene.globe->setMatrix(ball);
  frames(20);
  EXPECT_EQ(attitude, scene.body->getAttitude());
  EXPECT_EQ(ball, scene.globe->getMatrix());
  EXPECT_FLOAT_EQ(10.f, s.roll);

  // A rate turns the ball to the attitude before the frame's change.
  s.yawRate = 0.01f;
  frames(1);
  const osg::Quat expected = s.horizonBaseRotation * osg::Quat(osg::DegreesToRadians(10.0), osg::X_AXIS) *
                             osg::Quat(osg::DegreesToRadians(5.0), osg::Y_AXIS);
  const osg::Quat got = scene.globe->getMatrix().getRotate();
  EXPECT_NEAR(1.0, std::fabs(got.asVec4() * expected.asVec4()), 1e-9);
  EXPECT_FLOAT_EQ(0.01f, s.heading);
}

TEST_F(HeliTest, AttitudeSteersTheFlight) {
  start();
  takeOff();
  HelicopterState& s = helicopterState();
  s.pitch = 10.f;  // nose down: forward
  // A rate of zero would leave the attitude as it was, so a tiny one makes the frame apply the
  // pitch set by hand.
  s.pitchRate = 0.0001f;
  const double y0 = scene.body->getPosition().y();
  frame(time_ + 1.0);
  // 0.31 is the lever share after takeOff's 31 presses: 150 * 0.31 * sin(10 degrees) is about 8.07
  // units/s, which one second along the nose turns into some 7.9 units of y.
  EXPECT_NEAR(150 * 0.31 * std::sin(osg::DegreesToRadians(10.0001)), s.longitudinalSpeed, 1e-3);
  // Heading 0 puts the nose along +y.
  const osg::Vec3d nose = scene.body->getAttitude() * osg::Vec3d(1, 0, 0);
  EXPECT_GT(nose.y(), 0.9);
  EXPECT_NEAR(s.longitudinalSpeed * nose.y(), scene.body->getPosition().y() - y0, 1e-3);
  EXPECT_GT(scene.body->getPosition().y() - y0, 5.0);
}

TEST_F(HeliTest, CameraRidesWithTheBody) {
  start();
  scene.body->setPosition(osg::Vec3d(100, 200, 30));
  scene.body->setAttitude(osg::Quat(0.7, osg::Z_AXIS));
  // No frame runs after the body is moved, so getMatrix must read the body's placement at the
  // call.
  const osg::Matrixd m = heli->getMatrix();
  EXPECT_TRUE((m * heli->getInverseMatrix()).isIdentity() ||
              (osg::Vec3d(1, 2, 3) * m * heli->getInverseMatrix() - osg::Vec3d(1, 2, 3)).length() < 1e-9);
  // The cockpit eye in the body's frame.
  const osg::Vec3d eye = osg::Vec3d(0, 0, 0) * m;
  const osg::Vec3d expected = scene.body->getAttitude() * osg::Vec3d(1.1, 0.25, 1.6) + scene.body->getPosition();
  EXPECT_NEAR(0, (eye - expected).length(), 1e-9);
  // It looks along the nose.
  const osg::Vec3d look = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), m);
  EXPECT_NEAR(1, look * (scene.body->getAttitude() * osg::Vec3d(1, 0, 0)), 1e-9);
  // Setting and home change nothing.
  heli->setByMatrix(osg::Matrixd::translate(5, 5, 5));
  heli->home(0.0);
  EXPECT_EQ(m, heli->getMatrix());
}

TEST_F(HeliTest, LeverIndicatorFollowsTheCollective) {
  start();
  const HelicopterState& s = helicopterState();
  press('a', 50);
  frames(1);
  EXPECT_EQ(s.collective, s.shownCollective);
  // Fifty presses are 50 * 655.34 = 32767, half the lever; element (2,2) is the z scale, so the
  // indicator stands at half height.
  EXPECT_NEAR(0.5, scene.indicator->getMatrix()(2, 2), 1e-6);
}
