// The tram driver on small tram layouts: its route at branches, stops with
// the doors of both cars, the bell, the running sound near the user car,
// and coupled pairs whose driving car carries the front car.
#include <gtest/gtest.h>

#include <osg/Timer>

#include <cmath>
#include <string>
#include <vector>

#include <osgAudio/SoundState.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetSegment.h>
#include <sound/VornSound.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornCompDriver3.h>
#include <vorncar/VornTramwayDriver.h>

#include "carmanager/CompDrivers.h"

#include "drivers_fixture.h"
#include "model_fixture.h"

using drivertest::DriverTest;
using zelvutils::RoadElement;

namespace {

constexpr double kTramLength = 10.0;
constexpr double kGap = 0.3;
constexpr int kTramLane = 100;

// A tram whose clock is the test's frame clock.
class TestTram : public VornTramwayDriver {
 public:
  TestTram(VornCarModel* model, const double* clock) : VornTramwayDriver(model), clock_(clock) {}

 protected:
  ~TestTram() override = default;
  osg::Timer_t currentTick() const override {
    const osg::Timer* timer = osg::Timer::instance();
    return timer->getStartTick() + static_cast<osg::Timer_t>(*clock_ / timer->getSecondsPerTick());
  }

 private:
  const double* clock_;
};

class TramTest : public DriverTest {
 protected:
  osg::ref_ptr<TestTram> newTram(int id, int route, bool withSound = false) {
    osg::ref_ptr<VornCarPhysicsComp> car = compCar(id, kTramLength, 2.5);
    car->getCarState()->setCarType(VornCarState::TRAM);
    if (withSound) car->getCarState()->setSound(makeHeardSound(id));
    osg::ref_ptr<TestTram> tram = new TestTram(car.get(), &clock_);
    tram->setRouteNum(route);
    car->setCarDriver(tram.get());
    models_.push_back(car);
    return tram;
  }
  void placeTram(VornTramwayDriver* tram, int segment, double t, bool order = true) {
    placeAt(tram, segment, order, kTramLane, t);
    ASSERT_TRUE(tram->isInit());
  }
  // Couples front to driving as the swarm does.
  static void couple(VornTramwayDriver* front, VornTramwayDriver* driving) {
    front->setConnection(driving, VornTramwayDriver::FRONT);
    driving->setConnection(front, VornTramwayDriver::DRIVING);
  }
  // The driving car at t on segment 1, its front car one car length and
  // the gap ahead, coupled.
  void placeTrain(VornTramwayDriver* driving, VornTramwayDriver* front, double t) {
    placeTram(driving, 1, t);
    placeTram(front, 1, t + kTramLength + kGap);
    couple(front, driving);
  }
  // A straight track of one segment of `length` carrying route 0.
  bool installTrack(float length) {
    scenegen::Network net = scenegen::straightRoad(1, length);
    net.code(1, 2001);
    return install(net);
  }
  static bool filed(VornTramwayDriver* tram) {
    RoadElement *e = nullptr, *p = nullptr;
    TrafficManager::instance()->getFiledElements(tram->getRoadPosition(), e, p);
    return e || p;
  }
  // Where the front of the train stands, in street distance.
  double frontDistance(const VornTramwayDriver* tram) const {
    const RoadElement* e = tram->getRoadPosition()->getRoadElement();
    const osg::Vec3f start = e->startPoint();
    return e->segment()->convertToStreetCoord(osg::Vec2f(start.x(), start.y()), e->order()).x() + front(tram);
  }
};

// At the fork before the junction the tram takes the branch whose first
// new segment carries its route, wherever that branch stands among the
// successors; with no such branch it halts with its front at the end of
// its element. The
// bell rings while it moves with an indicator lit, so on the left turn only.
TEST_F(TramTest, TakesTheBranchOfItsRoute) {
  scenegen::Network net = scenegen::crossing();
  net.code(1, 2001);  // routes 0 and 1 on arm 1, route 0 on to arm 2 (east),
  net.code(1, 2002);  // route 1 left into arm 4 (north)
  net.code(2, 2001);
  net.code(4, 2002);
  ASSERT_TRUE(install(net));
  const RoadElement* in = zelvutils::RoadElementManager::instance()->findElement(seg(1), true, kTramLane, true);
  ASSERT_TRUE(in);
  ASSERT_EQ(in->nextSize(), 2u);

  struct Case {
    int route;
    int reaches;  // segment reached, 0 none
    bool bell;
  };
  const Case cases[] = {{0, 2, false}, {1, 4, true}, {7, 0, false}};
  std::vector<unsigned> branchIndex;
  for (const Case& c : cases) {
    SCOPED_TRACE("route " + std::to_string(c.route));
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestTram> tram = newTram(1, c.route);
    placeTram(tram.get(), 1, 10.0);
    bool rang = false;
    const RoadElement* branch = nullptr;
    for (int i = 0; i < 600; ++i) {
      frame({tram.get()}, 0.05);
      rang |= tram->isBellRequested();
      const zelvutils::RoadElementPosition* p = tram->getRoadPosition();
      if (!branch && p->getRoadElement() == in && p->getNextElement()) branch = p->getNextElement();
    }
    const RoadElement* at = tram->getRoadPosition()->getRoadElement();
    EXPECT_EQ(rang, c.bell);
    if (c.reaches) {
      ASSERT_TRUE(branch);
      for (unsigned k = 0; k < in->nextSize(); ++k)
        if (in->next(k) == branch) branchIndex.push_back(k);
      EXPECT_EQ(at->segment(), seg(c.reaches));
      EXPECT_EQ(at->lane(), kTramLane);
      continue;
    }
    // No branch: it stands with its front at the end of the line, not in
    // the junction, choosing nothing, and stuck for the swarm to move.
    EXPECT_EQ(at, in);
    EXPECT_EQ(tram->getRoadPosition()->getNextElement(), nullptr);
    EXPECT_LE(front(tram.get()), in->getLength());
    EXPECT_GT(front(tram.get()), in->getLength() - 3.0);
    EXPECT_TRUE(tram->isDeadEnd());
    const osg::Vec3f before = tram->getCarModel()->getPosition();
    run({tram.get()}, 2.0, 0.05);
    EXPECT_LT((tram->getCarModel()->getPosition() - before).length(), 1e-4);
  }
  // One of the two routes had to pass over the first successor.
  ASSERT_EQ(branchIndex.size(), 2u);
  EXPECT_NE(branchIndex[0], branchIndex[1]);
}

// A single tram and a coupled pair halt with the front of the train 4
// units past the stop position, open the doors of every car for 10 s,
// keep cars behind waiting meanwhile, ring on the way in and out, and
// leave with the doors closed.
TEST_F(TramTest, ServesATramStopWithTheDoorsOfBothCars) {
  ASSERT_TRUE(installTrack(400));
  constexpr double kStop = 200.0;
  addStop(1, kStop, 1);

  for (const bool coupled : {false, true}) {
    SCOPED_TRACE(coupled ? "pair" : "single");
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestTram> tram = newTram(1, 0);
    osg::ref_ptr<TestTram> front = newTram(2, 0);
    placeTram(tram.get(), 1, 20.0);
    if (coupled) {
      placeTram(front.get(), 1, 20.0 + kTramLength + kGap);
      couple(front.get(), tram.get());
    }
    std::vector<VornCarModel*> cars = {tram->getCarModel()};
    if (coupled) cars.push_back(front->getCarModel());
    const RoadElement* element = tram->getRoadPosition()->getRoadElement();

    bool rangBefore = false, waitedBehind = false;
    double started = -1.0;
    for (int i = 0; i < 1200 && started < 0.0; ++i) {
      frame({tram.get(), front.get()}, 0.05);
      rangBefore |= tram->isBellRequested();
      double speed = 0.0;
      waitedBehind |= TrafficManager::instance()->findCarOnElement(const_cast<RoadElement*>(element), speed);
      if (tram->isBusTramStop()) started = clock_;
    }
    ASSERT_GE(started, 0.0);
    EXPECT_TRUE(rangBefore);
    EXPECT_TRUE(waitedBehind);
    for (VornCarModel* car : cars) EXPECT_TRUE(car->isDoorOpened());

    run({tram.get(), front.get()}, 9.5, 0.05);
    EXPECT_TRUE(tram->isBusTramStop());
    EXPECT_LT(tram->getFollowingModel().getSpeed(), 0.05);
    const double past = frontDistance(tram.get()) - kStop;
    EXPECT_GT(past, 0.0);
    EXPECT_LE(past, 4.0 + 1e-6);
    for (VornCarModel* car : cars) EXPECT_TRUE(car->isDoorOpened());
    EXPECT_NEAR(tram->busTramTimeFromStop(), clock_ - started, 1e-3);

    // Leaving: doors shut, the bell rings and cars behind may go.
    frame({tram.get(), front.get()}, 0.6);
    EXPECT_FALSE(tram->isBusTramStop());
    EXPECT_TRUE(tram->isBellRequested());
    for (VornCarModel* car : cars) EXPECT_FALSE(car->isDoorOpened());
    double speed = 0.0;
    EXPECT_FALSE(TrafficManager::instance()->findCarOnElement(const_cast<RoadElement*>(element), speed));
    run({tram.get(), front.get()}, 8.0, 0.05);
    EXPECT_GT(frontDistance(tram.get()) - kStop, 15.0);
    // Once served, the stop is not served again on this segment.
    EXPECT_FALSE(tram->isBusTramStop());
    EXPECT_FALSE(tram->isBellRequested());
    for (VornCarModel* car : cars) EXPECT_FALSE(car->isDoorOpened());
  }
}

// The running sound is heard within 10 units of the user car, stops
// beyond 15 and keeps its state between; its gain is the share of the
// desired speed. The bell sounds near a stop while the tram moves.
TEST_F(TramTest, RunningSoundAndBellNearTheUserCar) {
  ASSERT_TRUE(installTrack(400));
  addStop(1, 200.0, 1);
  osg::ref_ptr<VornCarEntity> user = new VornCarEntity;
  user->setPhysics(compCar(99).get());
  VornCarManager::instance()->setUserCar(user.get());

  struct Case {
    const char* name;
    double before;    // units to the user car in a first frame (0: none)
    double distance;  // units to the user car now
    double share;     // speed as a share of the desired speed
    double t;         // rear of the tram on its line
    bool running;
    bool ringing;
  };
  const Case cases[] = {
      {"near at rest", 0, 5, 0.0, 20, true, false},
      {"near at full speed", 0, 5, 1.0, 20, true, false},
      {"12 away, was silent", 0, 12, 1.0, 20, false, false},
      {"12 away, was heard", 5, 12, 1.0, 20, true, false},
      {"14 away, was heard", 5, 14, 1.0, 20, true, false},
      {"16 away, was heard", 5, 16, 1.0, 20, false, false},
      {"near, moving up to a stop", 0, 5, 0.5, 186, true, true},
      {"near, at rest before a stop", 0, 5, 0.0, 186, true, false},
      {"moving up to a stop, ringing, then 16 away", 5, 16, 0.5, 186, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestTram> tram = newTram(1, 0, true);
    placeTram(tram.get(), 1, c.t);
    const double desired = tram->getDesiredSpeed();
    VornCarSound* sound = tram->getCarModel()->getCarState()->getSound();
    ASSERT_TRUE(sound);
    auto stand = [&](double distance) {
      // Beside the track, out of the tram's way.
      user->getPhysics()->setPosition(tram->getCarModel()->getPosition() + osg::Vec3f(0.f, distance, 0.f));
      tram->getFollowingModel().setSpeed(c.share * desired);
      frame({tram.get()}, 0.0);
    };
    if (c.before > 0) stand(c.before);
    stand(c.distance);
    VornSoundState* running = sound->getSoundState("tramsound");
    VornSoundState* bell = sound->getSoundState("tramring");
    EXPECT_EQ(running->isPlaying(), c.running);
    EXPECT_EQ(bell->isPlaying(), c.ringing);
    if (c.distance < 10) {
      EXPECT_NEAR(running->getSoundState()->getGain(), c.share, 1e-6);
      EXPECT_LT((running->getSoundState()->getPosition() - tram->getCarModel()->getPosition()).length(), 1e-4);
    }
    if (c.ringing) {
      EXPECT_FLOAT_EQ(bell->getSoundState()->getGain(), 1.f);
    }
    running->stop();
    bell->stop();
  }
}

// A coupled pair: the driving car's lane position counts for the whole
// train and is the only one filed; the front car rides ahead of it at the
// coupling gap on the same element, around a bend too.
TEST_F(TramTest, CoupledPairMovesAsOneTrain) {
  const scenegen::Network net = scenegen::tramBend();
  ASSERT_TRUE(install(net));
  osg::ref_ptr<TestTram> driving = newTram(1, 0);
  osg::ref_ptr<TestTram> front = newTram(2, 0);
  placeTram(driving.get(), 1, 40.0);
  couple(front.get(), driving.get());
  // Placing the front car later does not file it again.
  placeTram(front.get(), 1, 70.0);
  EXPECT_EQ(driving->getConnectionRole(), VornTramwayDriver::DRIVING);
  EXPECT_EQ(front->getConnectionRole(), VornTramwayDriver::FRONT);
  EXPECT_EQ(driving->getPartner(), front.get());
  EXPECT_DOUBLE_EQ(driving->getRoadPosition()->getEffectiveLength(), 2 * kTramLength + kGap);
  EXPECT_DOUBLE_EQ(front->getRoadPosition()->getEffectiveLength(), kTramLength);

  bool onBend = false;
  double apart = -1.0;
  for (int i = 0; i < 400; ++i) {
    // The front car does nothing by itself; the driving car moves it.
    frame({front.get(), driving.get()}, 0.05);
    const zelvutils::RoadElementPosition* p = driving->getRoadPosition();
    const osg::Vec3f a = p->getPosition(kTramLength + kGap), b = p->getPosition(2 * kTramLength + kGap);
    const osg::Vec3f centre = front->getCarModel()->getPosition();
    ASSERT_LT((centre - (a + b) * 0.5f).length(), 1e-4) << "frame " << i;
    osg::Vec3f heading = front->getCarModel()->getRotation() * osg::Vec3f(1.f, 0.f, 0.f);
    osg::Vec3f chord = b - a;
    chord.normalize();
    ASSERT_GT(heading * chord, 0.9999f) << "frame " << i;
    ASSERT_EQ(front->getRoadPosition()->getRoadElement(), p->getRoadElement());
    ASSERT_DOUBLE_EQ(front->getRoadPosition()->getT(), p->getT());
    ASSERT_FALSE(filed(front.get()));
    ASSERT_TRUE(filed(driving.get()));
    onBend |= p->getRoadElement()->toArc() != nullptr;
    if (i == 0) apart = (centre - driving->getCarModel()->getPosition()).length();
  }
  EXPECT_TRUE(onBend);
  EXPECT_EQ(driving->getRoadPosition()->getRoadElement()->segment(), seg(2));
  // On the straight the two bodies stand one car length and the gap apart.
  EXPECT_NEAR(apart, kTramLength + kGap, 1e-3);
}

// A tram close behind the front car's end brakes the coupled train and not
// a single tram in the same place.
TEST_F(TramTest, TrainBrakesForWhatIsAheadOfItsFrontCar) {
  ASSERT_TRUE(installTrack(300));
  for (const bool coupled : {false, true}) {
    SCOPED_TRACE(coupled ? "pair" : "single");
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestTram> tram = newTram(1, 0);
    osg::ref_ptr<TestTram> front = newTram(2, 0);
    osg::ref_ptr<TestTram> ahead = newTram(3, 0);
    placeTram(tram.get(), 1, 20.0);
    placeTram(ahead.get(), 1, 20.0 + 2 * kTramLength + kGap + 1.0);
    if (coupled) {
      placeTram(front.get(), 1, 20.0 + kTramLength + kGap);
      couple(front.get(), tram.get());
    }
    frame({tram.get()}, 0.0);
    EXPECT_EQ(tram->getFollowingModel().getAcceleration() < 0.0, coupled);
  }
}

// The front car's step is clamped as the driving car's: a long pause of
// the frames turns its wheels as half a second would, and a clock that
// goes back turns them not at all.
TEST_F(TramTest, FrontCarStepIsClamped) {
  ASSERT_TRUE(installTrack(300));
  struct Case {
    double step;
    double counted;
  };
  const Case cases[] = {{0.1, 0.1}, {0.5, 0.5}, {5.0, 0.5}, {-1.0, 0.0}};
  constexpr double kSpeed = 4.0, kRadius = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestTram> driving = newTram(1, 0);
    osg::ref_ptr<TestTram> front = newTram(2, 0);
    placeTrain(driving.get(), front.get(), 20.0);
    VornCarModel* model = front->getCarModel();
    model->setWheelRadius(kRadius);
    front->getFollowingModel().setSpeed(kSpeed);
    frame({driving.get()}, 0.1);  // both clocks now follow the frames
    const double before = model->getWheelAxisAngle();
    frame({driving.get()}, c.step);
    EXPECT_NEAR(model->getWheelAxisAngle() - before, c.counted * kSpeed / kRadius, 1e-9);
  }
}

// The driver a computer car gets by its type: a tram's is the tram driver,
// which shares the computer drivers' base but is no city driver, so code
// that works on city cars never takes a tram for one.
TEST_F(TramTest, ATramIsToldApartByItsDriverClass) {
  const struct {
    VornCarState::CarType type;
    bool tram;
  } cases[] = {{VornCarState::CAR, false}, {VornCarState::TRAM, true}, {VornCarState::BUS, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    osg::ref_ptr<VornCarPhysicsComp> car = compCar(1);
    car->getCarState()->setCarType(c.type);
    osg::ref_ptr<VornBaseCompDriver> driver = createCompDriver(car.get(), c.type);
    ASSERT_TRUE(driver.valid());
    EXPECT_NE(nullptr, dynamic_cast<VornTrafficBaseCompDriver*>(driver.get()));
    EXPECT_EQ(c.tram, dynamic_cast<VornTramwayDriver*>(driver.get()) != nullptr);
    EXPECT_EQ(!c.tram, dynamic_cast<VornCompDriver3*>(driver.get()) != nullptr);
  }
}

// Crashed or blocked, a tram neither moves on nor turns its wheels, yet its
// body is posed on the track every frame: a front car the user car hit
// stays on its train, which drives on (and a hit driving car holds both).
TEST_F(TramTest, ACrashedOrBlockedTramKeepsItsPoseStep) {
  ASSERT_TRUE(installTrack(300));
  const struct {
    const char* what;
    bool front;    // the front car is hit, else the driving car
    bool blocked;  // blocked, else crashed
  } cases[] = {{"front crashed", true, false},
               {"front blocked", true, true},
               {"driving crashed", false, false},
               {"driving blocked", false, true}};
  constexpr double kRadius = 0.5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestTram> driving = newTram(1, 0);
    osg::ref_ptr<TestTram> front = newTram(2, 0);
    placeTrain(driving.get(), front.get(), 20.0);
    driving->getCarModel()->setWheelRadius(kRadius);
    front->getCarModel()->setWheelRadius(kRadius);
    run({front.get(), driving.get()}, 3.0, 0.05);
    ASSERT_GT(driving->getFollowingModel().getSpeed(), 1.0);

    TestTram* hit = c.front ? front.get() : driving.get();
    if (c.blocked)
      hit->getCarModel()->setBlocked(true);
    else
      hit->setCrashed(true);
    const double wheels = hit->getCarModel()->getWheelAxisAngle();
    const double t = driving->getRoadPosition()->getT();
    for (int i = 0; i < 40; ++i) {
      frame({front.get(), driving.get()}, 0.05);
      const zelvutils::RoadElementPosition* p = driving->getRoadPosition();
      const osg::Vec3f ahead = (p->getPosition(kTramLength + kGap) + p->getPosition(2 * kTramLength + kGap)) * 0.5f;
      ASSERT_LT((front->getCarModel()->getPosition() - ahead).length(), 1e-4) << "frame " << i;
      const osg::Vec3f own = (p->getPosition(0) + p->getPosition(kTramLength)) * 0.5f;
      ASSERT_LT((driving->getCarModel()->getPosition() - own).length(), 1e-4) << "frame " << i;
    }
    EXPECT_DOUBLE_EQ(wheels, hit->getCarModel()->getWheelAxisAngle());
    if (c.front)
      EXPECT_GT(driving->getRoadPosition()->getT(), t + 1.0);
    else
      EXPECT_DOUBLE_EQ(t, driving->getRoadPosition()->getT());
  }
}

// The driving car of a pair taken out of the traffic takes its front car
// with it: left in the train, the front car would be posed every frame
// where the train last stood. A parked front car leaves the driving car be.
TEST_F(TramTest, ParkingTheDrivingCarParksItsFrontCar) {
  ASSERT_TRUE(installTrack(300));
  for (const bool parkDriving : {true, false}) {
    SCOPED_TRACE(parkDriving ? "driving car parked" : "front car parked");
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<TestTram> driving = newTram(1, 0);
    osg::ref_ptr<TestTram> front = newTram(2, 0);
    placeTrain(driving.get(), front.get(), 20.0);
    run({front.get(), driving.get()}, 1.0, 0.05);
    (parkDriving ? driving : front)->setInit(false);
    run({front.get(), driving.get()}, 1.0, 0.05);
    EXPECT_FALSE(front->isInit());
    EXPECT_LT(front->getCarModel()->getPosition().z(), 0.f);
    EXPECT_EQ(!parkDriving, driving->isInit());
    EXPECT_EQ(parkDriving, driving->getCarModel()->getPosition().z() < 0.f);
  }
}

}  // namespace
