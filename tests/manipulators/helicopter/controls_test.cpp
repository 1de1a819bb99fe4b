// The helicopter's keys, views, messages, help screen and rockets.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <thread>

#include <osg/Geode>
#include <osg/ShapeDrawable>

#include <manipulators/HelpBackdrop.h>

#include "heli_fixture.h"

using K = osgGA::GUIEventAdapter::KeySymbol;

TEST_F(HeliTest, KeysAreConsumedByTheTables) {
  start();
  // The element type is spelled out because the list mixes int and char, from which a range-for
  // could not deduce one type. The helicopter is still on the ground, so the turn keys are taken
  // here even though they change no rate.
  for (int key : std::initializer_list<int>{int(K::KEY_F1), int(K::KEY_Up), int(K::KEY_KP_Down), '/', 'a', 'q', 'z', 'x', ',', '.',
                  int(K::KEY_Space), int(K::KEY_Tab), 'i', 'o', 'p', '<', '>', '^', 'V', int(K::KEY_Page_Up),
                  int(K::KEY_KP_Page_Down)})
    EXPECT_TRUE(press(key)) << key;
  EXPECT_FALSE(press('b'));
  EXPECT_FALSE(press(K::KEY_F2));
  for (int key : std::initializer_list<int>{'z', 'x', '^', 'V', '>', '<', int(K::KEY_Page_Up), int(K::KEY_KP_Page_Down)})
    EXPECT_TRUE(release(key)) << key;
  for (int key : std::initializer_list<int>{'a', 'q', int(K::KEY_Up), int(K::KEY_Tab)}) EXPECT_FALSE(release(key)) << key;
}

// The limit is tested before the step is added, so a rate can end one step past it: 13 presses of
// 0.03 make 0.39, the 14th is still taken and gives 0.42, and later ones are refused. Left ends at
// -0.33, eleven such steps. The take-off comes first because the rates stay 0 on the ground.
TEST_F(HeliTest, RateKeysStopAtTheirLimits) {
  start();
  takeOff();
  const HelicopterState& s = helicopterState();
  press(K::KEY_Up, 14);
  EXPECT_NEAR(0.42f, s.pitchRate, 1e-6);  // the 14th press starts below 0.4
  press(K::KEY_KP_Up, 5);
  EXPECT_NEAR(0.42f, s.pitchRate, 1e-6);
  press(K::KEY_Left, 20);
  EXPECT_NEAR(-0.33f, s.rollRate, 1e-6);
  press('x', 100);
  EXPECT_NEAR(-0.81f, s.yawRate, 1e-5);
}

// A press moves the lever by 65534 / 100 = 655.34. A step down is refused when its result would
// not stay above 0, so from one step the lever cannot be brought back to 0, while from four steps
// it goes down to three.
TEST_F(HeliTest, CollectiveKeysKeepWithinTheLever) {
  start();
  const HelicopterState& s = helicopterState();
  press('q');
  EXPECT_EQ(0.f, s.collective);
  press('a');
  EXPECT_FLOAT_EQ(655.34f, s.collective);
  press('q');  // the result would be 0
  EXPECT_FLOAT_EQ(655.34f, s.collective);
  press('a', 3);
  press('q');
  EXPECT_FLOAT_EQ(3 * 655.34f, s.collective);
}

TEST_F(HeliTest, TabCyclesOutsideViewsAndSpaceReturnsToTheCockpit) {
  start();
  const HelicopterState& s = helicopterState();
  const osg::Vec3d eyes[5] = {{1.1, 0.25, 1.6}, {1.9, 0, 1.6}, {-4, 5, 1.6}, {-4, -5, 1.6}, {-7, 0, 3}};
  EXPECT_NEAR(0, (heli->getCameraOffset() - eyes[0]).length(), 1e-9);
  // Tab goes 1, 2, 3, 4 and back to 1; view 0, the cockpit, is reached by space. Outside, switch 1
  // is on and switch 4 off, and the messages are blanked rather than removed.
  for (int view : {1, 2, 3, 4, 1}) {
    press(K::KEY_Tab);
    EXPECT_EQ(view, s.outsideView);
    EXPECT_NEAR(0, (heli->getCameraOffset() - eyes[view]).length(), 1e-9) << view;
    EXPECT_TRUE(scene.on(1));
    EXPECT_FALSE(scene.on(4));
    EXPECT_EQ(" ", textOf(hud.get(), "msg1_01"));
    EXPECT_EQ(" ", textOf(hud.get(), "msg1_02"));
  }
  // Every view looks at the same point ahead of the body.
  const osg::Vec3d ahead = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), osg::Matrixd::rotate(heli->getCameraRotation()));
  // The loop ended on view 1 with its eye at x 1.9, so the sum reduces to the x part of the look
  // direction, which is 1 when the camera looks straight along +x.
  EXPECT_NEAR(1, ahead * osg::Vec3d(5.0 - 1.9, 0, 0) / 3.1, 1e-9);

  press(K::KEY_Space);
  EXPECT_EQ(0, s.outsideView);
  EXPECT_FALSE(scene.on(1));
  EXPECT_TRUE(scene.on(4));
  EXPECT_NEAR(0, (heli->getCameraOffset() - eyes[0]).length(), 1e-9);
  EXPECT_EQ("Боекомплект НУРС:", textOf(hud.get(), "msg1_01"));
  EXPECT_EQ("19", textOf(hud.get(), "msg1_02"));
}

TEST_F(HeliTest, ViewTurnKeysHideTheMessagesAndTurnAboutUp) {
  start();
  const osg::Quat before = heli->getCameraRotation();
  press(',', 90);
  EXPECT_EQ(" ", textOf(hud.get(), "msg1_01"));
  const osg::Vec3d look = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), osg::Matrixd::rotate(heli->getCameraRotation()));
  EXPECT_NEAR(0, (look - osg::Vec3d(0, 1, 0)).length(), 1e-6);  // a quarter turn left
  press('.', 90);
  // q and -q are the same rotation, so the size of the dot product is compared, not the
  // components.
  EXPECT_NEAR(1.0, std::fabs(heli->getCameraRotation().asVec4() * before.asVec4()), 1e-9);
  // The message stays hidden until space.
  helicopterState().pitchWarningOn = true;
  heli->hcHUDmsg2(true);
  EXPECT_EQ("<none>", textOf(hud.get(), "msg2_01"));
  press(K::KEY_Space);
  EXPECT_EQ("Опасный крен НАЗАД!", textOf(hud.get(), "msg2_01"));
}

TEST_F(HeliTest, HelpHidesAndRestoresTheWarnings) {
  start();
  takeOff();
  HelicopterState& s = helicopterState();
  s.roll = 59.99f;
  s.rollRate = 0.3f;
  frames(1);
  ASSERT_EQ("Опасный крен ВПРАВО!", textOf(hud.get(), "msg3_01"));

  EXPECT_TRUE(press(K::KEY_F1));
  EXPECT_TRUE(s.helpOnScreen);
  EXPECT_TRUE(hud->containsNode(HelpBackdrop::instance().get()));
  EXPECT_EQ("ПОДСКАЗКА  ДЛЯ  УПРАВЛЕНИЯ  ВЕРТОЛЕТОМ  С  КЛАВИАТУРЫ", textOf(hud.get(), "hlp01"));
  EXPECT_EQ("Tab         = циклическая смена вида снаружи", textOf(hud.get(), "hlp11"));
  EXPECT_EQ("~             = выстрел НУРС", textOf(hud.get(), "hlp16"));
  EXPECT_FLOAT_EQ(730 - 20 * 12, hud->getText("hlp16")->getPosition().y());
  EXPECT_EQ(" ", textOf(hud.get(), "msg3_01"));
  EXPECT_EQ(" ", textOf(hud.get(), "msg1_01"));
  // A new warning does not show through the help.
  s.pitch = 59.99f;
  // The flag is still raised under the help, and the second F1 brings up the text from it.
  s.pitchRate = 0.3f;
  frames(1);
  EXPECT_TRUE(s.pitchWarningOn);
  EXPECT_EQ("<none>", textOf(hud.get(), "msg2_01"));

  EXPECT_TRUE(press(K::KEY_F1));
  EXPECT_FALSE(s.helpOnScreen);
  EXPECT_FALSE(hud->containsNode(HelpBackdrop::instance().get()));
  for (const char* name : {"hlp01", "hlp11", "hlp12", "hlp16", "hlp18"}) EXPECT_EQ(" ", textOf(hud.get(), name));
  EXPECT_EQ("Опасный крен ВПРАВО!", textOf(hud.get(), "msg3_01"));
  EXPECT_EQ("Опасный крен ВПЕРЕД!", textOf(hud.get(), "msg2_01"));
  EXPECT_EQ("19", textOf(hud.get(), "msg1_02"));
}

TEST_F(HeliTest, HelpInAnOutsideViewKeepsTheMessagesHidden) {
  start();
  press(K::KEY_Tab);
  press(K::KEY_F1);
  // Closing the help restores the messages for the cockpit view; from outside they must stay
  // blank.
  press(K::KEY_F1);
  EXPECT_EQ(" ", textOf(hud.get(), "msg1_01"));
}

TEST_F(HeliTest, PartKeysSwitchOff) {
  start();
  press('i');
  EXPECT_FALSE(scene.on(1));
  EXPECT_FALSE(scene.on(4));
  press('o');
  EXPECT_FALSE(scene.on(2));
  press('p');
  EXPECT_FALSE(scene.on(3));
}

TEST_F(HeliTest, RocketWithNothingAheadFliesOn) {
  start();
  const HelicopterState& s = helicopterState();
  const unsigned children = scene.root->getNumChildren();
  EXPECT_TRUE(press('`'));
  EXPECT_TRUE(s.rocketInFlight);
  EXPECT_EQ(-1.0, s.hitDistance);
  ASSERT_TRUE(s.rocketNode.valid());
  EXPECT_EQ(children + 1, scene.root->getNumChildren());
  // At 300 units/s, 50 ms of real time carry the rocket about 15 units, beyond the 10 checked
  // below; the frame's own 0.02 s would make 6.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  frames(1);
  EXPECT_TRUE(s.rocketInFlight);
  // Along the nose (+x in the scene's own attitude).
  EXPECT_GT(s.rocketNode->getPosition().x(), 10.0);
  EXPECT_NEAR(0, s.rocketNode->getPosition().y(), 1e-6);
  EXPECT_EQ(19, s.ammunition);
  // A second launch replaces the first.
  press('`');
  EXPECT_EQ(children + 1, scene.root->getNumChildren());
}

TEST_F(HeliTest, RocketLeavesARedMarkWhereItHits) {
  scene.addBox(osg::Vec3f(35, 0, 1), 10.f);  // its near face 30 ahead
  start();
  const HelicopterState& s = helicopterState();
  const unsigned children = scene.root->getNumChildren();
  press('`');
  // The cabin box reaches from x -1.5 to 1.5 round the start of the path, so a search that took in
  // the helicopter itself would report 1.5, not 30.
  EXPECT_NEAR(30.0, s.hitDistance, 1e-4);  // not the helicopter's own cabin
  frames(1);
  EXPECT_TRUE(s.rocketInFlight);
  // 30 units take 100 ms, so the frame just after launch finds the rocket in flight and the one
  // after 150 ms finds it arrived.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // 300 units/s
  frames(1);
  EXPECT_FALSE(s.rocketInFlight);
  EXPECT_FALSE(s.rocketNode.valid());
  ASSERT_EQ(children + 1, scene.root->getNumChildren());
  auto* mark = dynamic_cast<osg::Geode*>(scene.root->getChild(scene.root->getNumChildren() - 1));
  ASSERT_NE(mark, nullptr);
  auto* drawable = dynamic_cast<osg::ShapeDrawable*>(mark->getDrawable(0));
  ASSERT_NE(drawable, nullptr);
  auto* sphere = dynamic_cast<const osg::Sphere*>(drawable->getShape());
  ASSERT_NE(sphere, nullptr);
  EXPECT_NEAR(0, (sphere->getCenter() - osg::Vec3f(30, 0, 0)).length(), 1e-3);
  EXPECT_FLOAT_EQ(10.f, sphere->getRadius());
  EXPECT_EQ(osg::Vec4(1, 0, 0, 1), drawable->getColor());
}

TEST_F(HeliTest, RocketWithoutItsModelEndsTheProgram) {
  start();
  // The file goes after start(), so it is the launch that looks for the model. EXPECT_EXIT runs
  // the press in a child process and matches its exit code and stderr.
  ASSERT_EQ(0, std::remove("_kvo_data/_hcop_01/nurs.ive"));
  EXPECT_EXIT(press('`'), ::testing::ExitedWithCode(2), "message 55: .*NOT FOUND <_kvo_data/_hcop_01/nurs.ive>");
}
