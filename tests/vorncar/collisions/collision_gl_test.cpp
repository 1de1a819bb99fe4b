// The demo town: the user car, driven by synthetic keys, runs into a parked
// car, which is reported and sounded and ends the run until the restart the
// help page names, after which the car drives off again; and, in the figure
// exercise that F2 starts, into a cone of the figure ground, which falls in
// the picture and stands again after a restart.
#include <gtest/gtest.h>

#include <osg/Camera>
#include <osg/Image>
#include <osgAudio/SoundState.h>
#include <osgDB/WriteFile>
#include <osgViewer/GraphicsWindow>
#include <osgViewer/View>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include <cluster/CompositeClusterViewer.h>
#include <manipulators/KVO_dr_MAN.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>
#include "demo_install.h"
#include "test_util.h"
#include "views/RoleViews.h"
#include "world/StartupActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr int kWidth = 640, kHeight = 480;

class CollisionGL : public DrivenTownGL {
 protected:
  // The run in a window as the program's start-up leaves it; false without
  // a graphics context.
  bool startRun() {
    if (!openTown(kWidth, kHeight, grab_.get())) return false;
    town_->wholeTown();
    town_->start();
    return true;
  }

  // Holds the brake until the car stands.
  void stopByBrake() {
    VornCarModel* car = userCar();
    key(osgGA::GUIEventAdapter::KEY_Down, true);
    for (int i = 0; i < 300 && std::fabs(car->getCarState()->getSpeed()) > 0.05; ++i) frame();
    key(osgGA::GUIEventAdapter::KEY_Down, false);
    frames(3);
  }
  // Holds the gas until done() or for at most n frames.
  template <class Done>
  void driveUntil(Done done, int n) {
    key(osgGA::GUIEventAdapter::KEY_Up, true);
    for (int i = 0; i < n && !done(); ++i) frame();
    key(osgGA::GUIEventAdapter::KEY_Up, false);
  }

  // Puts the user car 3 m behind the parked car nearest to it, heading its
  // way, starts the engine and holds the gas until the judge takes the
  // crash (in the frame it happens; it clears the crash then) or 600
  // frames have passed. The parked car, or null when the town has none.
  const StaticCarDescription* driveIntoNearestParkedCar() {
    VornCarModel* car = userCar();
    const std::vector<StaticCarDescription>& parked = VornCarManager::instance()->getStaticCarDescriptions();
    const StaticCarDescription* target = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const StaticCarDescription& d : parked) {
      const float d2 = (d.position - car->getPosition()).length2();
      if (d2 < best) {
        best = d2;
        target = &d;
      }
    }
    if (!target) return nullptr;
    const osg::Vec3f ahead = target->rotation * osg::Vec3f(1, 0, 0);
    const float back = static_cast<float>(target->length / 2 + car->getLength() / 2 + 3.0);
    approach_ = target->position - ahead * back;
    car->setNewPositionAndInit(approach_, target->rotation);
    GlobalCarSimState* global = GlobalCarSimState::instance();
    global->setCrashIncident(0, osg::Vec3f());
    startEngine();
    if (VornCarSound* sound = car->getCarState()->getSound()) sound->clearRequests();
    driveUntil([&] { return global->getCrashType() != 0 || global->isIncidentGlobalBlock(); }, 600);
    return target;
  }
  // A shifted letter as a hand types it: Shift down, the key down, Shift
  // up first, then the key, whose release the window reports unshifted.
  // Into the window's own queue, where the program's keys arrive.
  void typeShifted(char upper) {
    auto* window = dynamic_cast<osgViewer::GraphicsWindow*>(town_->window.view->getCamera()->getGraphicsContext());
    ASSERT_NE(nullptr, window);
    osgGA::EventQueue* q = window->getEventQueue();
    const int lower = upper - 'A' + 'a';
    q->keyPress(osgGA::GUIEventAdapter::KEY_Shift_L, osgGA::GUIEventAdapter::KEY_Shift_L);
    q->keyPress(upper, lower);
    q->keyRelease(osgGA::GUIEventAdapter::KEY_Shift_L, osgGA::GUIEventAdapter::KEY_Shift_L);
    q->keyRelease(lower, lower);
  }
  // Holds the starter until the engine runs, at most n frames.
  bool holdStarter(int n) {
    const VornCarState* state = userCar()->getCarState();
    key('`', true);
    for (int i = 0; i < n && !state->isStarted(); ++i) frame();
    key('`', false);
    frame();
    return state->isStarted();
  }

  // Keeps the frame beside the test's log when KVO_TEST_SHOTS names a folder.
  void keep(const char* name) {
    if (const char* dir = std::getenv("KVO_TEST_SHOTS")) {
      std::lock_guard<std::mutex> lock(grab_->mutex);
      osgDB::writeImageFile(*grab_->image, std::string(dir) + "/" + name + ".png");
    }
  }
  // Whether the last frame has a yellow pixel within r pixels of where the
  // world point p was drawn.
  bool yellowNear(const osg::Vec3d& p, int r) {
    const osg::Camera* cam = town_->window.view->getCamera();
    const osg::Vec3d s =
        p * cam->getViewMatrix() * cam->getProjectionMatrix() * cam->getViewport()->computeWindowMatrix();
    std::lock_guard<std::mutex> lock(grab_->mutex);
    const osg::Image& img = *grab_->image;
    for (int y = std::max(0, int(s.y()) - r); y <= std::min(img.t() - 1, int(s.y()) + r); ++y) {
      for (int x = std::max(0, int(s.x()) - r); x <= std::min(img.s() - 1, int(s.x()) + r); ++x) {
        const unsigned char* c = img.data(x, y);
        if (c[0] > 80 && c[1] > 80 && 2 * c[2] < std::min(c[0], c[1])) return true;
      }
    }
    return false;
  }

  osg::ref_ptr<LastFrame> grab_ = new LastFrame;
  osg::Vec3f approach_;  // where driveIntoNearestParkedCar put the car
};

TEST_F(CollisionGL, TheUserCarDrivenIntoAParkedCarCrashes) {
  // The demo town as it starts: its figure ground off, its parked cars
  // along the streets.
  if (!startRun()) KVO_NO_GL("no graphics context");
  ASSERT_FALSE(town_->world.backdropShown());
  VornCarModel* car = userCar();
  ASSERT_NE(nullptr, car);
  ASSERT_TRUE(car->isCollisionActive());

  VornCarSound* sound = car->getCarState()->getSound();
  ASSERT_NE(nullptr, sound);
  ASSERT_NE(nullptr, sound->getCrashState(0));
  ASSERT_FALSE(sound->getCrashState(0)->getPlay());
  // The parked car nearest the start, driven into from 3 m behind: a
  // collision is fatal and blocks the run.
  const StaticCarDescription* target = driveIntoNearestParkedCar();
  ASSERT_NE(nullptr, target) << "no parked car";
  const osg::Vec3f start = approach_;
  GlobalCarSimState* global = GlobalCarSimState::instance();
  const double speed = car->getCarState()->getSpeed();

  // The keys drove it there: the car stands at the parked car's rear.
  EXPECT_TRUE(global->isIncidentGlobalBlock()) << "car at " << car->getPosition().x() << " " << car->getPosition().y();
  EXPECT_GT((car->getPosition() - start).length(), 2.0f);
  EXPECT_LT((car->getPosition() - target->position).length(), target->length / 2 + car->getLength() / 2 + 1.0);
  EXPECT_TRUE(car->isBlocked());
  EXPECT_EQ(VornCarState::ENGINE_STOPPED_BY_EXAM, car->getCarState()->getDisabledEngineReason());
  // A crash at low speed asks for the light crash sound, and it plays.
  const std::vector<std::string>& asked = sound->getRequests();
  ASSERT_LT(speed, 20.0);
  EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "crash 0"));
  EXPECT_TRUE(sound->getCrashState(0)->getPlay());
}

TEST_F(CollisionGL, AfterACollisionTheKeysTheHelpPageNamesDriveTheCarOnFromTheStart) {
  if (!startRun()) KVO_NO_GL("no graphics context");
  ASSERT_FALSE(town_->world.backdropShown());
  VornCarModel* car = userCar();
  ASSERT_NE(nullptr, car);
  VornCarManager* manager = VornCarManager::instance();
  ASSERT_LT(manager->getPositionNum(), manager->getNumHomePositions());
  const osg::Vec3f home = manager->getHomePositions()[manager->getPositionNum()];
  GlobalCarSimState* global = GlobalCarSimState::instance();

  ASSERT_NE(nullptr, driveIntoNearestParkedCar()) << "no parked car";
  ASSERT_TRUE(global->isIncidentGlobalBlock()) << "no collision";
  // The driver's display says the run has stopped.
  EXPECT_EQ(2, global->getRuleNotice().id);
  EXPECT_NE(std::string::npos, global->getRuleNotice().text.find("Движение прекращено"));
  ASSERT_TRUE(car->isBlocked());
  ASSERT_FALSE(car->getCarState()->isStarted());
  const osg::Vec3f crashed = car->getPosition();
  auto movedFrom = [&](const osg::Vec3f& p) {
    const osg::Vec3f d = car->getPosition() - p;
    return std::hypot(d.x(), d.y());
  };

  // Shift+S, Shift let go first: the car stands where it is, in neutral,
  // its own block lifted; but the run has stopped, and neither the starter
  // nor the gas moves it.
  typeShifted('S');
  frames(2);
  EXPECT_FALSE(car->isBlocked()) << "Shift+S did not reach the car";
  EXPECT_EQ(0, car->getCarState()->getGearNum());
  holdStarter(60);
  driveUntil([&] { return movedFrom(crashed) > 0.5; }, 60);
  EXPECT_LT(movedFrom(crashed), 0.05) << "the car drove on in a stopped run";
  EXPECT_TRUE(global->isIncidentGlobalBlock());

  // Insert, then the starter and the gas, as the page says: the car is
  // back at its start, the run judged again, and it drives off.
  tap(osgGA::GUIEventAdapter::KEY_Insert);
  frames(2);
  EXPECT_FALSE(global->isIncidentGlobalBlock());
  EXPECT_FALSE(car->isBlocked());
  EXPECT_LT(movedFrom(home), 0.5) << "not back at the start";
  ASSERT_TRUE(holdStarter(120)) << "the engine did not start";
  const osg::Vec3f from = car->getPosition();
  driveUntil([&] { return movedFrom(from) > 5.0 || global->isIncidentGlobalBlock(); }, 600);
  EXPECT_GT(movedFrom(from), 5.0) << "the car did not drive off";
  EXPECT_FALSE(global->isIncidentGlobalBlock()) << "a new collision";
}

TEST_F(CollisionGL, TheUserCarDrivenIntoAConeKnocksItOverAndARestartStandsItUp) {
  // The figure exercise: the demo's figure ground switched on.
  kvotest::writeText(root() + "/_figdrxy.txt", "1\n-440\n-200\n");
  if (!startRun()) KVO_NO_GL("no graphics context");
  ASSERT_FALSE(town_->world.backdropShown());
  VornCarModel* car = userCar();
  ASSERT_NE(nullptr, car);
  zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
  ASSERT_TRUE(area->isFigurPlaneExist());
  ASSERT_GT(area->getNumZmeika(), 1);
  osg::MatrixTransform* cone = area->getZmeikaMT(0);
  ASSERT_NE(nullptr, cone);
  ASSERT_TRUE(cone->getMatrix().isIdentity());
  ASSERT_EQ(0, area->isZmeikaFallen(0));

  // The slalom is driven westwards: the car stands 1 m short of the first
  // cone, heading west along the cones' line.
  const osg::Vec2f fp = area->getFigurPlanePos(), c = area->getZmeika(0);
  const osg::Vec3f base(fp.x() + c.x(), fp.y() + c.y(), 0.f);
  const osg::Quat west(osg::PI, osg::Vec3f(0, 0, 1));
  const osg::Vec3f start = base + osg::Vec3f(static_cast<float>(car->getLength() / 2 + 1.0), 0, 0);
  car->setNewPositionAndInit(start, west);
  startEngine();
  // F2 starts the figure exercise and a manual recording of it.
  ASSERT_FALSE(area->isFigurRecording());
  key(osgGA::GUIEventAdapter::KEY_F2, true);
  frame();
  key(osgGA::GUIEventAdapter::KEY_F2, false);
  frames(2);
  ASSERT_TRUE(area->isFigurRecording());
  ASSERT_TRUE(StateRecorder::instance()->isManualRecording());

  // Seen from above: the standing cone is a small disc; nothing yellow
  // lies where a cone falling ahead of the car would put its tip.
  auto* drive = dynamic_cast<KVO_dr_MAN*>(town_->world.w.driveManipulator);
  ASSERT_NE(nullptr, drive);
  drive->setViewMode(Top);
  frames(3);
  keep("cone_standing");
  const osg::Vec3d ahead = base + osg::Vec3f(-0.45f, 0, 0.05f);
  EXPECT_TRUE(yellowNear(base + osg::Vec3f(0, 0, 0.5f), 2));
  EXPECT_FALSE(yellowNear(ahead, 2));

  const int balls = area->getFigurBalls();
  osgAudio::SoundState* knock = area->getSound("zmeika");
  ASSERT_NE(nullptr, knock);
  ASSERT_FALSE(knock->getPlay());
  driveUntil([&] { return area->isZmeikaFallen(0) != 0; }, 600);
  // Knocked over by the car, not marked for passing it on the wrong side;
  // the others stand.
  EXPECT_EQ(1, area->isZmeikaFallen(0));
  EXPECT_FALSE(cone->getMatrix().isIdentity());
  for (int i = 1; i < area->getNumZmeika(); ++i) {
    EXPECT_EQ(0, area->isZmeikaFallen(i)) << i;
    EXPECT_TRUE(area->getZmeikaMT(i)->getMatrix().isIdentity()) << i;
  }
  EXPECT_EQ(balls - 3, area->getFigurBalls());
  EXPECT_EQ("Змейка", area->getLastFigurError());
  EXPECT_TRUE(knock->getPlay());

  // The car rolls over where the cone fell: brake, then back off by keys
  // until its front is clear of the cone again.
  stopByBrake();
  key('B', true);
  key('B', false);
  const float clear = static_cast<float>(base.x() + car->getLength() / 2 + 0.3);
  driveUntil([&] { return car->getPosition().x() > clear; }, 600);
  stopByBrake();
  ASSERT_GT(car->getPosition().x(), clear) << "the car did not back off clear of the cone";
  // Where it stops depends on the frame rate: under load one frame is a
  // second of driving, and the car can stand a metre or more further back.
  // The top view follows the car, so for the picture the car is put at the
  // clear spot, heading west, stopped, and the view is given a few frames
  // to follow it.
  car->setNewPositionAndInit(osg::Vec3f(clear, base.y(), 0.f), west);
  frames(3);
  ASSERT_NEAR(clear, car->getPosition().x(), 0.05);
  keep("cone_fallen");

  // The cone lies on the ground ahead of the car, along the way it went:
  // its middle and its tip are drawn where its transform puts them.
  auto placed = [&](float h) {
    return osg::Vec3d(c.x(), c.y(), h) * cone->getMatrix() + osg::Vec3d(fp.x(), fp.y(), 0);
  };
  const osg::Vec3d middle = placed(0.25f), tip = placed(0.45f);
  EXPECT_LT(tip.z(), 0.15);
  EXPECT_LT(tip.x(), base.x() - 0.4);
  EXPECT_TRUE(yellowNear(middle, 2));
  EXPECT_TRUE(yellowNear(tip, 2));
  EXPECT_TRUE(yellowNear(ahead, 2));

  // A restart (Insert) stands the cone up again and ends the exercise.
  key(osgGA::GUIEventAdapter::KEY_Insert, true);
  frame();
  key(osgGA::GUIEventAdapter::KEY_Insert, false);
  frames(2);
  EXPECT_EQ(0, area->isZmeikaFallen(0));
  EXPECT_TRUE(cone->getMatrix().isIdentity());
  EXPECT_FALSE(area->isFigurRecording());
  EXPECT_EQ(100, area->getFigurBalls());
}

}  // namespace
