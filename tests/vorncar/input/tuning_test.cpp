// The cabin tuning keys: looking aside and back, moving the eye within its
// limits, saving it into the car folder, headlights and re-placing the car.
#include <roadnet/MarkerStore.h>
#include <gtest/gtest.h>
#include <kvo/files.h>
#include <osg/Group>
#include <sys/stat.h>

#include <cmath>
#include <string>

#include <vorncar/CarInputHandler.h>
#include <vorncar/CarNodesTypeDescription.h>

#include "input_fixture.h"

using osgGA::GUIEventAdapter;

namespace {

class TuningTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    tuning_ = new CarInputHandler();
  }
  // Holds key for seconds of tuning steps.
  void hold(int key, double seconds, int mods = 0) {
    press(*tuning_, key, mods);
    for (int i = 0; i < 100; ++i) tuning_->calculateParams(seconds / 100);
    release(*tuning_, key);
  }
  osg::Vec3f eye() const { return shell_->getInsideCarPosition(); }
  double angle() const { return shell_->getInsideCarZRotationAngle(); }
  std::string overridePath() const { return path("vornData/vornCarData/usercars/demo/override.txt"); }
  void makeCarFolder() { ASSERT_TRUE(kvo::makeDirs(path("vornData/vornCarData/usercars/demo"))); }

  osg::ref_ptr<CarInputHandler> tuning_;
};

TEST_F(TuningTest, LookingAsideAndBackAndHome) {
  EXPECT_TRUE(press(*tuning_, GUIEventAdapter::KEY_F4));
  EXPECT_DOUBLE_EQ(angle(), 0.809);
  EXPECT_FALSE(shell_->isDriverInHomePosition());
  press(*tuning_, GUIEventAdapter::KEY_F4);
  EXPECT_EQ(angle(), 0.0);
  EXPECT_TRUE(shell_->isDriverInHomePosition());

  // Right while looking left turns right at once.
  press(*tuning_, GUIEventAdapter::KEY_F4);
  press(*tuning_, GUIEventAdapter::KEY_F5);
  EXPECT_DOUBLE_EQ(angle(), -1.21317);
  press(*tuning_, GUIEventAdapter::KEY_F5);
  EXPECT_EQ(angle(), 0.0);

  press(*tuning_, GUIEventAdapter::KEY_F9);
  EXPECT_DOUBLE_EQ(angle(), -2.63);
  EXPECT_FLOAT_EQ(eye().y(), -0.1f);
  press(*tuning_, GUIEventAdapter::KEY_F9);
  EXPECT_EQ(angle(), 0.0);
  EXPECT_EQ(eye(), osg::Vec3f());

  // Outside the drive mode the keys are taken but change nothing.
  global()->setDriveModeEnabled(false);
  EXPECT_TRUE(press(*tuning_, GUIEventAdapter::KEY_F4));
  EXPECT_EQ(angle(), 0.0);
}

TEST_F(TuningTest, TheEyeStaysInTheSeat) {
  shell_->setDriverPosition(osg::Vec3f(0.f, 0.3f, 1.1f));
  struct Case {
    int key;
    double seconds;
    int axis;
    float limit;
  };
  // L = 4: 0.04 per second of holding.
  const Case cases[] = {{GUIEventAdapter::KEY_Page_Up, 2.0, 2, 0.04f},
                        {GUIEventAdapter::KEY_Page_Down, 5.0, 2, -0.1f},
                        {';', 5.0, 0, 0.1f},
                        {'\'', 10.0, 0, -0.1f},
                        // W = 1.8: the seat at 0.3 may come 0.33 closer to the left side...
                        {'[', 20.0, 1, 0.35f * 1.8f - 0.3f},
                        // ... and 0.93 to the right.
                        {']', 40.0, 1, -0.35f * 1.8f - 0.3f}};
  for (const Case& c : cases) {
    hold(c.key, c.seconds);
    EXPECT_NEAR(eye()[c.axis], c.limit, 1e-6) << c.key;
  }
  EXPECT_FALSE(shell_->isDriverInHomePosition());

  // A small step is not cut.
  shell_->setInsideCarPosition(osg::Vec3f());
  hold(GUIEventAdapter::KEY_Page_Up, 0.5);
  EXPECT_NEAR(eye().z(), 0.02, 1e-6);
  hold(':', 0.5);
  EXPECT_NEAR(angle(), 0.1, 1e-9);
}

TEST_F(TuningTest, DepthMovesAlongTheHeadTurn) {
  shell_->setInsideCarZRotationAngle(M_PI / 2);
  hold(';', 0.25);
  EXPECT_NEAR(eye().x(), 0.0, 1e-6);
  EXPECT_NEAR(eye().y(), 0.01, 1e-6);
}

TEST_F(TuningTest, AltSemicolonWritesTheEyePointIntoTheCarFolder) {
  makeCarFolder();
  shell_->setDriverPosition(osg::Vec3f(0.25f, 0.4f, 1.0f));
  shell_->setInsideCarPosition(osg::Vec3f(0.05f, -0.1f, 0.02f));
  EXPECT_TRUE(press(*tuning_, ';', GUIEventAdapter::MODKEY_LEFT_ALT));
  std::string bytes;
  ASSERT_TRUE(kvo::readFile(overridePath(), bytes));
  EXPECT_EQ(bytes, "0.300000 0.300000 1.020000\n");
  // The next load of the car takes the saved eye point.
  kvotest::writeText(path("vornData/vornCarData/usercars/demo/data.txt"), "Mass\n1000\n");
  EXPECT_EQ(loadCarNodesTypeDescription(path("vornData/vornCarData/usercars/demo"), true, false).driverPosition,
            osg::Vec3f(0.3f, 0.3f, 1.02f));

  // The depth key was not set: the eye stays where it was.
  tuning_->calculateParams(1.0);
  EXPECT_FLOAT_EQ(eye().x(), 0.05f);

  // A second save replaces the file whole.
  shell_->setInsideCarPosition(osg::Vec3f());
  EXPECT_TRUE(tuning_->saveParams());
  ASSERT_TRUE(kvo::readFile(overridePath(), bytes));
  EXPECT_EQ(bytes, "0.250000 0.400000 1.000000\n");
}

TEST_F(TuningTest, SaveRefusesNamesThatLeaveTheCarFolderAndReportsFailures) {
  ASSERT_TRUE(kvo::makeDirs(path("vornData/vornCarData/usercars/a/b")));
  for (const char* name : {"../demo", "..", "a/b", "a\\b", ""}) {
    car_->setModelName(name);
    EXPECT_FALSE(tuning_->saveParams()) << name;
  }
  EXPECT_FALSE(kvo::fileExists(path("vornData/vornCarData/usercars/a/b/override.txt")));
  EXPECT_FALSE(kvo::fileExists(path("vornData/vornCarData/override.txt")));

  // No car folder: nothing written, and the caller hears of it.
  car_->setModelName("nosuchcar");
  EXPECT_FALSE(tuning_->saveParams());

  // A folder that cannot be written keeps its old file.
  makeCarFolder();
  car_->setModelName("demo");
  ASSERT_TRUE(kvo::writeFileAtomic(overridePath(), "1 2 3\n"));
  if (::geteuid() != 0) {
    ASSERT_EQ(0, ::chmod(path("vornData/vornCarData/usercars/demo").c_str(), 0500));
    EXPECT_FALSE(tuning_->saveParams());
    ::chmod(path("vornData/vornCarData/usercars/demo").c_str(), 0700);
    std::string bytes;
    ASSERT_TRUE(kvo::readFile(overridePath(), bytes));
    EXPECT_EQ(bytes, "1 2 3\n");
  }
}

TEST_F(TuningTest, HeadlightKeyCyclesTheModes) {
  const VornCarState::HeadlightMode modes[] = {VornCarState::HEADLIGHT_DIPPED, VornCarState::HEADLIGHT_FULL,
                                               VornCarState::HEADLIGHT_OFF};
  for (VornCarState::HeadlightMode m : modes) {
    EXPECT_TRUE(press(*tuning_, GUIEventAdapter::KEY_F7));
    EXPECT_EQ(state()->getHeadlight(), m);
  }
}

TEST_F(TuningTest, PReplacesAtTheNextHomePositionInsertAtTheSame) {
  manager_->setHomePositions({{osg::Vec3f(1, 0, 0), osg::Quat()}, {osg::Vec3f(2, 0, 0), osg::Quat()}});
  global()->setPenalty(5);
  EXPECT_TRUE(release(*tuning_, 'P'));
  EXPECT_EQ(manager_->getPositionNum(), 1u);
  EXPECT_EQ(car_->getPosition(), osg::Vec3f(2, 0, 0));
  EXPECT_EQ(global()->getPenalty(), -1);
  release(*tuning_, 'P');
  EXPECT_EQ(manager_->getPositionNum(), 0u);
  EXPECT_EQ(car_->getPosition(), osg::Vec3f(1, 0, 0));

  car_->setPosition(osg::Vec3f(9, 9, 0));
  EXPECT_TRUE(release(*tuning_, GUIEventAdapter::KEY_Insert));
  EXPECT_EQ(car_->getPosition(), osg::Vec3f(1, 0, 0));

  // Once the run has started P does nothing.
  global()->setMotionStarted(true);
  car_->setPosition(osg::Vec3f(9, 9, 0));
  release(*tuning_, 'P');
  EXPECT_EQ(car_->getPosition(), osg::Vec3f(9, 9, 0));
}

// The truck's ignition going off asks for a restart; the next frame puts
// the car back at its current start position, unless the navigator holds
// the keys; either way the request is lowered.
TEST_F(TuningTest, RestartRequestReplacesAtTheCurrentStartPosition) {
  manager_->setHomePositions({{osg::Vec3f(1, 0, 0), osg::Quat()}, {osg::Vec3f(2, 0, 0), osg::Quat()}});
  release(*tuning_, 'P');
  ASSERT_EQ(manager_->getPositionNum(), 1u);
  car_->setPosition(osg::Vec3f(9, 9, 0));
  MarkerStore::instance()->addTempMarker(new osg::Group);
  manager_->setReplaceRequested(true);
  EXPECT_FALSE(frame(*tuning_, 0.0));
  EXPECT_FALSE(manager_->isReplaceRequested());
  EXPECT_EQ(car_->getPosition(), osg::Vec3f(2, 0, 0));
  EXPECT_EQ(MarkerStore::instance()->getTempMarkers()->getNumChildren(), 0u);

  global()->setNavigatorEnabled(true);
  press(*tuning_, GUIEventAdapter::KEY_Tab);
  car_->setPosition(osg::Vec3f(9, 9, 0));
  manager_->setReplaceRequested(true);
  frame(*tuning_, 0.0);
  EXPECT_FALSE(manager_->isReplaceRequested());
  EXPECT_EQ(car_->getPosition(), osg::Vec3f(9, 9, 0));
}

TEST_F(TuningTest, TogglesAndHandledFlags) {
  EXPECT_TRUE(press(*tuning_, 'i'));
  EXPECT_TRUE(global()->isPauseTraffic());
  EXPECT_TRUE(press(*tuning_, 'U'));
  EXPECT_TRUE(global()->getShowPerakTimer());

  global()->setNavigatorEnabled(true);
  EXPECT_FALSE(press(*tuning_, GUIEventAdapter::KEY_Tab));
  // With the navigator's keys the height keys are not taken.
  EXPECT_TRUE(press(*tuning_, GUIEventAdapter::KEY_Page_Up));
  tuning_->calculateParams(1.0);
  EXPECT_EQ(eye().z(), 0.f);

  for (int key : {int('@'), int('#'), int(GUIEventAdapter::KEY_BackSpace)}) EXPECT_TRUE(release(*tuning_, key));
  EXPECT_FALSE(release(*tuning_, GUIEventAdapter::KEY_Home));
  EXPECT_FALSE(press(*tuning_, 'x'));

  shell_->setInsideCarZRotationAngle(1.0);
  shell_->setDriverInHomePosition(false);
  EXPECT_FALSE(release(*tuning_, ' '));
  EXPECT_EQ(angle(), 0.0);
  EXPECT_TRUE(shell_->isDriverInHomePosition());
  EXPECT_FALSE(frame(*tuning_, 0.0));
}

TEST_F(TuningTest, WithoutAUserCarNothingHappens) {
  manager_->setUserCar(nullptr);
  EXPECT_TRUE(press(*tuning_, GUIEventAdapter::KEY_F4));
  EXPECT_TRUE(press(*tuning_, GUIEventAdapter::KEY_F7));
  EXPECT_FALSE(tuning_->saveParams());
  tuning_->calculateParams(1.0);
  EXPECT_EQ(angle(), 0.0);
}

}  // namespace
