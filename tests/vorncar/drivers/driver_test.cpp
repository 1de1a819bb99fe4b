// The computer driver base through the city driver: frame step, freezes,
// dead ends, the user car, crashes, lights, junction registration,
// parking, placement and pedestrians.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <roadnet/BipedManager.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/BaseIntersectionController.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>

#include "drivers_fixture.h"

using drivertest::DriverTest;
using drivertest::kCarLength;

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// A standing car: slower than this.
constexpr double kRest = 0.05;

// A controller that counts its calls, accepts or refuses registrations
// and, when told, holds every registered car at the corner's stop.
class TestController : public BaseIntersectionController {
 public:
  explicit TestController(zelvutils::VornStreetCorner* corner) : BaseIntersectionController(corner) {}
  void createChannels() override {}
  bool registerPosition(zelvutils::RoadElementPosition* p) override {
    ++registrations;
    if (accept) registered = p;
    return accept;
  }
  void unregisterPosition(zelvutils::RoadElementPosition* p) override {
    ++unregistrations;
    if (registered == p) registered = nullptr;
  }
  bool getObstacleParams(zelvutils::RoadElementPosition* p, double& gap, double& speed) override {
    if (!hold || !p->getRoadElement()) return false;
    gap = p->getRoadElement()->getLength() - p->getT() - p->getEffectiveLength();
    speed = 0.0;
    return true;
  }
  std::string getInfoMessage(zelvutils::RoadElementPosition*) override { return " red"; }
  void updateUserCarPosition(const StreetPosition&) override {}

  bool accept = true;
  bool hold = false;
  int registrations = 0;
  int unregistrations = 0;
  zelvutils::RoadElementPosition* registered = nullptr;
};

// A pedestrian standing still on the road outside any zebra.
class StandingWild : public zelvutils::BipedWildStrategy {
 public:
  osg::Vec3f position() const override { return at; }
  osg::Vec3f at;
};

// Pedestrians on one zebra, or one crossing outside any zebra.
class TestBipeds : public zelvutils::BipedManager {
 public:
  int bipedsNumOnZebraRightSide(const zelvutils::StreetZebra* z, bool) const override {
    return z == zebra ? onZebra : 0;
  }
  const zelvutils::BipedWildStrategy* getWildBiped() const override { return wild->segment() ? wild.get() : nullptr; }

  const zelvutils::StreetZebra* zebra = nullptr;
  int onZebra = 0;
  osg::ref_ptr<StandingWild> wild = new StandingWild;
};

// Builds a chosen acceleration every frame, to drive the brake light.
class AccelerationDriver : public VornCompDriver3 {
 public:
  explicit AccelerationDriver(VornCarModel* model) : VornCompDriver3(model) {}
  void updateStep() override {
    following = CarFollowingModel(acceleration * Units::_scaleFactor, 3.0, 1.5, 2.0, 0.1, 4.0);
    following.setSpeed(50.0);
    following.resetAcceleration();
  }
  double acceleration = 0.0;
};

}  // namespace

// A frame step above 0.5 s (or not a number) counts as 0.5 s; a step of 0
// or one going back moves nothing.
TEST_F(DriverTest, FrameStepIsClampedToHalfASecond) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 400)));
  struct Case {
    const char* name;
    double step;
  };
  const Case cases[] = {{"half", 0.5}, {"two seconds", 2.0}, {"not a number", kNotANumber}, {"zero", 0.0}, {"back", -1.0}};
  double advance[5];
  for (int i = 0; i < 5; ++i) {
    TrafficManager::setInstanceForTest(nullptr);
    std::srand(11);
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, 10);
    frame({d.get()}, 0.0);  // the first frame: a step of 0
    const double t0 = d->getRoadPosition()->getT();
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setReferenceTime(clock_ + cases[i].step);
    d->update(stamp.get());
    advance[i] = d->getRoadPosition()->getT() - t0;
  }
  EXPECT_GT(advance[0], 0.0);
  EXPECT_DOUBLE_EQ(advance[1], advance[0]) << cases[1].name;
  EXPECT_DOUBLE_EQ(advance[2], advance[0]) << cases[2].name;
  EXPECT_EQ(advance[3], 0.0) << cases[3].name;
  EXPECT_EQ(advance[4], 0.0) << cases[4].name;
}

// Paused traffic, a replay or either global block: cars neither move nor
// change their lights.
TEST_F(DriverTest, PauseReplayAndBlocksFreezeTheCar) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 400)));
  struct Case {
    const char* name;
    void (*freeze)();
  };
  const Case cases[] = {
      {"pause", [] { GlobalCarSimState::instance()->setPauseTraffic(true); }},
      {"incident block", [] { GlobalCarSimState::instance()->setIncidentGlobalBlock(true); }},
      {"replay block", [] { GlobalCarSimState::instance()->setReplayGlobalBlock(true); }},
      {"replay",
       [] {
         StateRecorder* r = StateRecorder::instance();
         r->setStarted(true);
         r->startFrame(10.0);
         r->startManualRecord();
         r->startFrame(10.5);
         r->startFrame(11.0);
         r->stopManualRecord();
         r->startManualReplay();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
    StateRecorder::setInstanceForTest(nullptr);
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, 10);
    run({d.get()}, 3.0, 0.1);
    VornCarState* state = d->getCarModel()->getCarState();
    state->setLight(VornCarState::INDICATOR_0, true);  // the driver would put it out
    const double t = d->getRoadPosition()->getT();
    const osg::Vec3f at = d->getCarModel()->getPosition();
    c.freeze();
    ASSERT_TRUE(GlobalCarSimState::instance()->isPauseTraffic() || GlobalCarSimState::instance()->isGlobalBlock() ||
                StateRecorder::instance()->isReplaying());
    run({d.get()}, 2.0, 0.1);
    EXPECT_EQ(d->getRoadPosition()->getT(), t);
    EXPECT_EQ(d->getCarModel()->getPosition(), at);
    EXPECT_TRUE(state->getLight(VornCarState::INDICATOR_0));
  }
}

// A car at the end of a dead-end element comes to rest with its front at
// the element end, and is then marked as stuck at a dead end.
TEST_F(DriverTest, DeadEndStopsTheCarAtTheEnd) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 150)));
  osg::ref_ptr<VornCompDriver3> d = newDriver(1);
  placeAt(d.get(), 1, true, 0, 20);
  const double end = d->getRoadPosition()->getRoadElement()->getLength();
  run({d.get()}, 3.0, 0.1);
  EXPECT_FALSE(d->isDeadEnd());
  EXPECT_GT(d->getFollowingModel().getSpeed(), 1.0);
  run({d.get()}, 60.0, 0.1);
  EXPECT_LT(d->getFollowingModel().getSpeed(), kRest);
  EXPECT_LE(front(d.get()), end);
  EXPECT_GT(front(d.get()), end - 2.0);
  EXPECT_TRUE(d->isDeadEnd());
  // A new start clears it.
  placeAt(d.get(), 1, true, 0, 20);
  EXPECT_FALSE(d->isDeadEnd());
}

// The user car ahead: in this car's lane by its street position, or off
// any lane within 10 units of this car's centre and half a lane sideways.
TEST_F(DriverTest, BrakesForTheUserCarAhead) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 300)));
  osg::ref_ptr<VornCarEntity> user = new VornCarEntity;
  user->setPhysics(compCar(99).get());
  VornCarManager::instance()->setUserCar(user.get());
  const double halfLane = seg(1)->getLaneWidth() / 2;
  struct Case {
    const char* name;
    bool inStreet;  // placed by its street position
    double ahead;   // units ahead of this car's centre
    double side;    // units to the left
    bool brakes;
  };
  const Case cases[] = {
      {"9 ahead off the lanes", false, 9.0, 0.0, true},
      {"10 ahead off the lanes", false, 10.0, 0.0, false},
      {"9 ahead beside the lane", false, 9.0, halfLane + 0.1, false},
      {"behind", false, -3.0, 0.0, false},
      {"20 ahead in the lane", true, 20.0, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, 50);
    d->getFollowingModel().setSpeed(10.0);
    const zelvutils::RoadElement* e = d->getRoadPosition()->getRoadElement();
    const osg::Vec3f centre = d->getCarModel()->getPosition();
    StreetPosition& street = GlobalCarSimState::instance()->getUserCarStreetPosition();
    street = StreetPosition();
    street.position = centre + e->getDir(0) * c.ahead + e->getNorm(0) * c.side;
    if (c.inStreet) {
      street.segment = seg(1);
      street.order = true;
      street.lane = 0;
      street.distance = seg(1)->getDistance(osg::Vec2f(street.position.x(), street.position.y()), true);
    }
    frame({d.get()}, 0.0);
    if (c.brakes)
      EXPECT_LT(d->getFollowingModel().getAcceleration(), 0.0);
    else
      EXPECT_GT(d->getFollowingModel().getAcceleration(), 0.0);
  }
}

// A crashed car keeps its pose until it gets a new start position.
TEST_F(DriverTest, CrashedCarStaysUntilANewStart) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 400)));
  osg::ref_ptr<VornCompDriver3> d = newDriver(1);
  placeAt(d.get(), 1, true, 0, 10);
  run({d.get()}, 3.0, 0.1);
  d->setCrashed(true);
  const double t = d->getRoadPosition()->getT();
  const osg::Vec3f at = d->getCarModel()->getPosition();
  run({d.get()}, 5.0, 0.1);
  EXPECT_TRUE(d->isCrashed());
  EXPECT_EQ(d->getRoadPosition()->getT(), t);
  // The body may still settle in pitch, which moves it only in height.
  EXPECT_EQ(d->getCarModel()->getPosition().x(), at.x());
  EXPECT_EQ(d->getCarModel()->getPosition().y(), at.y());
  placeAt(d.get(), 1, true, 0, 10);
  EXPECT_FALSE(d->isCrashed());
  run({d.get()}, 3.0, 0.1);
  EXPECT_GT(d->getRoadPosition()->getT(), 10.0);
}

// The brake light goes on below -0.5 units/s^2 and out above -0.1; in
// between it keeps its state.
TEST_F(DriverTest, BrakeLightHysteresis) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 400)));
  osg::ref_ptr<VornCarPhysicsComp> car = compCar(1);
  models_.push_back(car);
  auto now = std::make_shared<double>(0.0);
  car->getCarState()->setClock([now] { return *now; });
  osg::ref_ptr<AccelerationDriver> d = new AccelerationDriver(car.get());
  placeAt(d.get(), 1, true, 0, 10);
  const struct {
    double acceleration;
    bool lit;
  } steps[] = {{-0.6, true}, {-0.3, true}, {-0.11, true}, {-0.05, false}, {-0.3, false}, {-0.49, false},
               {-0.51, true}, {0.5, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.acceleration);
    d->acceleration = s.acceleration;
    *now += 0.5;  // longer than the lamp lasts without a new set
    frame({d.get()}, 0.1);
    EXPECT_NEAR(d->getFollowingModel().getAcceleration(), s.acceleration, 1e-6);
    EXPECT_EQ(d->isBrakeLightOn(), s.lit);
    *now += 0.05;
    EXPECT_EQ(car->getCarState()->getLight(VornCarState::BRAKE_LIGHT), s.lit);
  }
}

// Registration with the junction's controller within 30 units of the
// element end (a tram: within its braking distance), unless a car ahead is
// nearer; a refusal is reported and tried again next frame.
TEST_F(DriverTest, RegistersWithTheJunctionWithin30) {
  ASSERT_TRUE(install(scenegen::crossing(1)));
  zelvutils::VornStreetCorner* corner = seg(1)->getEndCorner(true);
  ASSERT_TRUE(corner && corner->isCross());
  const double length = zelvutils::RoadElementManager::instance()->findElement(seg(1), true, 0, true)->getLength();
  struct Case {
    const char* name;
    double room;       // from the car's front to the element end
    bool accept;
    int aheadSegment;  // a car ahead on lane 0 of this segment (0: none)
    double aheadT;     // at this t of that element
    int registrations;
    bool linked;
    double tramSpeed = -1.0;  // units/s; below 0: a car
  };
  const Case cases[] = {
      {"31 before the end", 31.0, true, 0, 0.0, 0, false},
      // A tram registers within its braking distance at 2 units/s^2 and
      // 10 units more: 59 at 14 units/s.
      {"tram at 14 units/s, 55 before the end", 55.0, true, 0, 0.0, 1, true, 14.0},
      {"tram at 14 units/s, 62 before the end", 62.0, true, 0, 0.0, 0, false, 14.0},
      {"slow tram, 31 before the end", 31.0, true, 0, 0.0, 0, false, 2.0},
      {"29 before the end", 29.0, true, 0, 0.0, 1, true},
      {"refused", 29.0, false, 0, 0.0, 2, false},
      {"car ahead before the end", 29.0, true, 1, length - 6.0, 0, false},
      {"car ahead beyond the junction", 29.0, true, 2, 5.0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestController> controller = new TestController(corner);
    controller->accept = c.accept;
    TrafficManager::instance()->setIntersectionController(corner, controller.get());
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, length - kCarLength - c.room);
    if (c.tramSpeed >= 0.0) {
      d->getCarModel()->getCarState()->setCarType(VornCarState::TRAM);
      d->getFollowingModel().setSpeed(c.tramSpeed);
    }
    std::vector<VornTrafficBaseCompDriver*> drivers{d.get()};
    osg::ref_ptr<VornCompDriver3> ahead;
    if (c.aheadSegment > 0) {
      ahead = newDriver(2);
      placeAt(ahead.get(), c.aheadSegment, true, 0, c.aheadT);
      ASSERT_TRUE(ahead->isInit());
    }
    testing::internal::CaptureStderr();
    // Frames of no time: the first chooses the next element, the next ones
    // register.
    for (int i = 0; i < 3; ++i) frame(drivers, 0.0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(controller->registrations, c.registrations);
    EXPECT_EQ(d->getController() != nullptr, c.linked);
    EXPECT_EQ(err.find("VornTrafficBaseCompDriver: failed to register position\n") != std::string::npos,
              !c.accept && c.registrations > 0);
  }
}

// A registered car keeps behind the controller's obstacle; once through
// the junction it leaves the controller.
TEST_F(DriverTest, JunctionControllerHoldsAndReleasesTheCar) {
  ASSERT_TRUE(install(scenegen::crossing(1)));
  zelvutils::VornStreetCorner* corner = seg(1)->getEndCorner(true);
  for (bool hold : {true, false}) {
    SCOPED_TRACE(hold ? "held" : "passes");
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestController> controller = new TestController(corner);
    controller->hold = hold;
    TrafficManager::instance()->setIntersectionController(corner, controller.get());
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, 10);
    const double end = d->getRoadPosition()->getRoadElement()->getLength();
    run({d.get()}, 40.0, 0.1);
    EXPECT_EQ(controller->registrations, 1);
    if (hold) {
      EXPECT_LT(d->getFollowingModel().getSpeed(), kRest);
      EXPECT_LE(front(d.get()), end);
      EXPECT_GT(front(d.get()), end - 2.0);
      EXPECT_NE(d->getDebugLine().str().find("\nINT red"), std::string::npos);
      EXPECT_EQ(d->getController(), controller.get());
    } else {
      EXPECT_NE(d->getCurrentSegment(), seg(1));
      EXPECT_EQ(controller->unregistrations, 1);
      EXPECT_EQ(d->getController(), nullptr);
    }
  }
}

// The car stays with the controller while any part of it is inside the
// junction, on every turn, and leaves it once its rear is on the exit lane.
TEST_F(DriverTest, StaysRegisteredUntilClearOfTheJunction) {
  ASSERT_TRUE(install(scenegen::crossing(1)));
  zelvutils::VornStreetCorner* corner = seg(1)->getEndCorner(true);
  zelvutils::RoadElement* approach = zelvutils::RoadElementManager::instance()->findElement(seg(1), true, 0, true);
  ASSERT_TRUE(approach);
  for (int turn : {zelvutils::TurnLeft, zelvutils::TurnStraight, zelvutils::TurnRight}) {
    SCOPED_TRACE(turn);
    zelvutils::RoadElement* piece = nullptr;
    for (unsigned i = 0; i < approach->nextSize(); ++i)
      if (approach->next(i) && approach->next(i)->intersectionTurnType() == turn) piece = approach->next(i);
    ASSERT_TRUE(piece);
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestController> controller = new TestController(corner);
    TrafficManager::instance()->setIntersectionController(corner, controller.get());
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, approach->getLength() - kCarLength - 20.0);
    d->getRoadPosition()->setNextElement(piece);
    int inside = 0;
    bool left = false;
    for (int f = 0; f < 400 && !left; ++f) {
      frame({d.get()}, 0.1);
      const zelvutils::RoadElement* e = d->getRoadPosition()->getRoadElement();
      ASSERT_TRUE(e);
      if (e->isIntersection()) {
        ++inside;
        EXPECT_EQ(controller->registered, d->getRoadPosition()) << "frame " << f;
        EXPECT_EQ(controller->unregistrations, 0) << "frame " << f;
      }
      left = inside > 0 && !e->isIntersection();
    }
    EXPECT_TRUE(left);
    frame({d.get()}, 0.1);  // the driver looks at the junction before it moves
    EXPECT_EQ(controller->registrations, 1);
    EXPECT_EQ(controller->unregistrations, 1);
    EXPECT_EQ(d->getController(), nullptr);
  }
}

// A car does not enter a junction whose exit has no room for it behind
// standing traffic: it waits before its line and goes once there is room.
TEST_F(DriverTest, WaitsBeforeTheLineUntilTheExitHasRoom) {
  ASSERT_TRUE(install(scenegen::crossing(1)));
  zelvutils::VornStreetCorner* corner = seg(1)->getEndCorner(true);
  zelvutils::RoadElement* approach = zelvutils::RoadElementManager::instance()->findElement(seg(1), true, 0, true);
  ASSERT_TRUE(approach);
  zelvutils::RoadElement* piece = nullptr;
  for (unsigned i = 0; i < approach->nextSize(); ++i)
    if (approach->next(i) && approach->next(i)->intersectionTurnType() == zelvutils::TurnStraight) piece = approach->next(i);
  ASSERT_TRUE(piece);
  zelvutils::RoadElement* exit = piece;
  while (exit && exit->isIntersection()) exit = exit->nextSize() > 0 ? exit->next(0) : nullptr;
  ASSERT_TRUE(exit && exit->segment());

  osg::ref_ptr<TestController> controller = new TestController(corner);
  TrafficManager::instance()->setIntersectionController(corner, controller.get());
  osg::ref_ptr<VornCompDriver3> d = newDriver(1), standing = newDriver(2);
  placeAt(standing.get(), exit->segment()->getId(), exit->order(), exit->lane(), 1.0);
  placeAt(d.get(), 1, true, 0, approach->getLength() - kCarLength - 20.0);
  d->getRoadPosition()->setNextElement(piece);
  for (int f = 0; f < 300; ++f) {
    frame({d.get()}, 0.1);
    ASSERT_FALSE(d->getRoadPosition()->getRoadElement()->isIntersection()) << "frame " << f;
  }
  const zelvutils::RoadElementPosition* p = d->getRoadPosition();
  EXPECT_LT(std::abs(p->getSpeed()), 0.1);
  EXPECT_GE(approach->getLength() - p->getT() - p->getEffectiveLength(), 0.0);

  placeAt(standing.get(), exit->segment()->getId(), exit->order(), exit->lane(), 30.0);
  bool entered = false;
  for (int f = 0; f < 100 && !entered; ++f) {
    frame({d.get()}, 0.1);
    entered = d->getRoadPosition()->getRoadElement()->isIntersection();
  }
  EXPECT_TRUE(entered);
}

// Parking takes the car out of the traffic below the ground.
TEST_F(DriverTest, ParkingPutsTheCarBelowTheGround) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 400)));
  osg::ref_ptr<VornCompDriver3> front = newDriver(1), rear = newDriver(2);
  placeAt(front.get(), 1, true, 0, 60);
  placeAt(rear.get(), 1, true, 0, 30);
  double distance = 0, speed = 0;
  EXPECT_EQ(TrafficManager::instance()->findCarAhead(rear->getRoadPosition(), distance, speed), 1);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "setInit(false)" : "no segment");
    placeAt(front.get(), 1, true, 0, 60);
    ASSERT_TRUE(front->isInit());
    if (way == 0)
      front->setInit(false);
    else
      front->setStartPosition(nullptr, true, 0, 50);
    EXPECT_FALSE(front->isInit());
    EXPECT_EQ(front->getCarModel()->getPosition(), osg::Vec3f(0, 0, -4));
    EXPECT_EQ(front->getCarModel()->getRotation(), osg::Quat());
    EXPECT_LT(TrafficManager::instance()->findCarAhead(rear->getRoadPosition(), distance, speed), 0);
  }
}

// A placement without a lane element, or one the lane position cannot
// take, leaves the car parked and says so.
TEST_F(DriverTest, RefusedPlacementParksTheCarAndSaysSo) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 200)));
  struct Case {
    const char* name;
    int lane;
    double distance;
    const char* message;
  };
  const Case cases[] = {
      {"no such lane", 5, 100.0, "Failed to set comp car on seg 1 order 1 lane 5\n"},
      {"beyond the segment", 0, 1e6, "VornTrafficBaseCompDriver: placement refused on seg 1 order 1 lane 0"},
      {"before the segment", 0, -50.0, "VornTrafficBaseCompDriver: placement refused on seg 1 order 1 lane 0"},
      {"not a number", 0, kNotANumber, "VornTrafficBaseCompDriver: placement refused on seg 1 order 1 lane 0"},
  };
  osg::ref_ptr<VornCompDriver3> rear = newDriver(2);
  placeAt(rear.get(), 1, true, 0, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, 60);
    ASSERT_TRUE(d->isInit());
    testing::internal::CaptureStdout();
    d->setStartPosition(seg(1), true, c.lane, c.distance);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_FALSE(d->isInit());
    EXPECT_EQ(d->getCarModel()->getPosition(), osg::Vec3f(0, 0, -4));
    double distance = 0, speed = 0;
    EXPECT_LT(TrafficManager::instance()->findCarAhead(rear->getRoadPosition(), distance, speed), 0);
    frame({d.get()}, 0.1);
    EXPECT_EQ(d->getCarModel()->getPosition(), osg::Vec3f(0, 0, -4));
  }
}

// A pedestrian on the right-hand half of a zebra stops the car 3 units
// before it; one crossing outside a zebra stops it before the pedestrian.
TEST_F(DriverTest, StopsForPedestrians) {
  ASSERT_TRUE(install(scenegen::straightRoad(1, 300)));
  zelvutils::VornStreetSegment* s = seg(1);
  std::unique_ptr<zelvutils::StreetZebra> zebra(new zelvutils::StreetZebra(s, 150.0, true));
  s->info().zebras.push_back(zebra.get());
  for (bool onZebra : {true, false}) {
    SCOPED_TRACE(onZebra ? "zebra" : "outside a zebra");
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestBipeds> bipeds = new TestBipeds;
    if (onZebra) {
      bipeds->zebra = zebra.get();
      bipeds->onZebra = 2;
    } else {
      bipeds->wild->setInitialPosition(s, true, 150.0);
      // In the middle of the lane, 150 along the segment.
      const zelvutils::RoadElement* e = zelvutils::RoadElementManager::instance()->findElement(s, true, 0, true);
      const osg::Vec2f axis = s->convertFromStreetCoord(osg::Vec2f(150.0f, 0.0f), true);
      bipeds->wild->at = e->getXYPosition(e->getT(osg::Vec3f(axis.x(), axis.y(), 0.0f)), 0);
    }
    zelvutils::BipedManager::setInstanceForTest(bipeds.get());
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, 20);
    run({d.get()}, 40.0, 0.1);
    const osg::Vec3f f = d->getRoadPosition()->getPosition(kCarLength);
    const double at = s->getDistance(osg::Vec2f(f.x(), f.y()), true);
    EXPECT_LT(d->getFollowingModel().getSpeed(), kRest);
    const double stop = onZebra ? 150.0 - 3.0 : 150.0;
    EXPECT_LE(at, stop);
    EXPECT_GT(at, stop - 2.5);
    if (onZebra) {
      EXPECT_NE(d->getDebugLine().str().find(" BBB 2"), std::string::npos);
    }
  }
  s->info().zebras.clear();
}

// The city driver aims at the speed limit on lanes and at its own desired
// speed on arcs, three quarters of it on arcs turning by more than a
// radian; on a straight lane the body sits on the lane position.
TEST_F(DriverTest, CityDriverDesiredSpeedAndBody) {
  struct Case {
    const char* name;
    scenegen::Network net;
    bool arc;           // moved onto the first arc after its lane
    double turnAbove;   // that arc turns by more than this (rad)
    double factor;      // of the driver's own desired speed; 0: the limit
  };
  const Case cases[] = {
      {"lane", scenegen::straightRoad(1, 300), false, 0.0, 0.0},
      {"gentle bend", scenegen::ringRoad(24, 400), true, 0.0, 1.0},
      {"right-angle turn", scenegen::crossing(1), true, 1.0, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(install(c.net));
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    placeAt(d.get(), 1, true, 0, 20);
    zelvutils::RoadElementPosition* p = d->getRoadPosition();
    if (c.arc) {
      // The first such arc after the lane, through the junction's pieces.
      std::vector<zelvutils::RoadElement*> open{p->getRoadElement()};
      zelvutils::RoadElement* arc = nullptr;
      for (std::size_t k = 0; k < open.size() && !arc && k < 50; ++k)
        for (unsigned i = 0; i < open[k]->nextSize() && !arc; ++i) {
          zelvutils::RoadElement* n = open[k]->next(i);
          if (n->toArc() && n->toArc()->getAngle() > c.turnAbove)
            arc = n;
          else if (n->isIntersection())
            open.push_back(n);
        }
      ASSERT_NE(arc, nullptr);
      p->setRoadElement(arc, 0.5);
    }
    frame({d.get()}, 0.0);
    const double expected = c.factor > 0 ? c.factor * d->getDesiredSpeed() * Units::_scaleFactor : 60.0 / 3.6;
    EXPECT_NEAR(d->getFollowingModel().desiredSpeedSI(), expected, 1e-9);
    if (c.arc) continue;
    const osg::Vec3f centre = (p->getPosition(0) + p->getPosition(kCarLength)) * 0.5f;
    EXPECT_LT((d->getCarModel()->getPosition() - centre).length(), 1e-4);
    const osg::Quat r = d->getCarModel()->getRotation(), q = p->getRotation();
    EXPECT_LT((r.asVec4() - q.asVec4()).length(), 1e-6);
  }
}

// A car held at its line because the exit of its way is full takes, after
// standing there 20 s, another way whose exit has room and registers with
// the junction again; a tram keeps its way.
TEST_F(DriverTest, HeldForAFullExitTakesAnotherWayAfter20s) {
  using zelvutils::RoadElement;
  ASSERT_TRUE(install(scenegen::crossing(1)));
  zelvutils::VornStreetCorner* corner = seg(1)->getEndCorner(true);
  RoadElement* in = zelvutils::RoadElementManager::instance()->findElement(seg(1), true, 0, true);
  ASSERT_TRUE(in && in->nextSize() >= 2);
  const auto exitOf = [](RoadElement* piece) {
    while (piece && piece->isIntersection()) piece = piece->nextSize() > 0 ? piece->next(0) : nullptr;
    return piece;
  };
  for (bool tram : {false, true}) {
    SCOPED_TRACE(tram ? "tram" : "car");
    TrafficManager::setInstanceForTest(nullptr);
    clock_ = 0.0;
    osg::ref_ptr<TestController> controller = new TestController(corner);
    TrafficManager::instance()->setIntersectionController(corner, controller.get());
    // Every exit but the last way's is full up to its start.
    std::vector<osg::ref_ptr<zelvutils::RoadElementPosition>> queue;
    RoadElement* free = in->next(in->nextSize() - 1);
    for (unsigned i = 0; i + 1 < in->nextSize(); ++i) {
      RoadElement* exit = exitOf(in->next(i));
      ASSERT_TRUE(exit && exit != exitOf(free));
      queue.push_back(new zelvutils::RoadElementPosition(100 + static_cast<int>(i), kCarLength, 1.8));
      queue.back()->setRoadElement(exit, 0.5);
      TrafficManager::instance()->updatePosition(queue.back().get());
    }
    osg::ref_ptr<VornCompDriver3> d = newDriver(1);
    if (tram) d->getCarModel()->getCarState()->setCarType(VornCarState::TRAM);
    placeAt(d.get(), 1, true, 0, in->getLength() - kCarLength - 20.0);
    ASSERT_TRUE(d->isInit());
    RoadElement* held = in->next(0);
    d->getRoadPosition()->setNextElement(held);

    // Up to the line, until it stands.
    for (int i = 0; i < 600 && (i < 10 || d->getFollowingModel().getSpeed() >= 0.05); ++i) frame({d.get()}, 0.1);
    EXPECT_EQ(d->getRoadPosition()->getRoadElement(), in);
    EXPECT_LT(d->getFollowingModel().getSpeed(), 0.05);
    const int registrations = controller->registrations;
    EXPECT_EQ(controller->registered, d->getRoadPosition());
    run({d.get()}, 19.5, 0.1);
    EXPECT_EQ(d->getRoadPosition()->getNextElement(), held);
    run({d.get()}, 1.0, 0.1);
    EXPECT_EQ(d->getRoadPosition()->getNextElement(), tram ? held : free);
    EXPECT_EQ(controller->registrations, registrations + (tram ? 0 : 1));
    EXPECT_EQ(controller->registered, d->getRoadPosition());
    if (!tram) {
      run({d.get()}, 10.0, 0.1);  // and it goes that way
      EXPECT_NE(d->getRoadPosition()->getRoadElement(), in);
    }
  }
}
