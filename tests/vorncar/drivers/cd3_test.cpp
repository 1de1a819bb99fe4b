// The city driver: bus stops, trams at their stops, obstacle zones, speed
// bumps, the horn after a crash and the body pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>

#include "city_fixture.h"

using drivertest::CityTest;
using drivertest::ClockedDriver;
using drivertest::kCarLength;

namespace {

constexpr double kStill = 0.05;  // units/s: a standing car
constexpr double kBusLength = 12.0;

scenegen::Network oneSegment(float length, int lanes) {
  return scenegen::linked({{0, 0, length, 0, lanes}});
}

// Where the car's front is along its segment.
double frontAlong(const VornTrafficBaseCompDriver* d) {
  const zelvutils::RoadElementPosition* p = d->getRoadPosition();
  const osg::Vec3f f = p->getPosition(p->getEffectiveLength());
  return p->getRoadElement()->segment()->getDistance(osg::Vec2f(f.x(), f.y()), p->getRoadElement()->order());
}

bool isFiniteAll(const osg::Vec3f& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
bool isFiniteAll(const osg::Quat& q) {
  return std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}

}  // namespace

// A bus halts with its front at most 4 units past its stop, stands there
// for 10 s as a vehicle at the stop, then leaves and does not stop again
// on that segment.
TEST_F(CityTest, BusServesItsStopOnce) {
  constexpr double kStop = 150.0;
  ASSERT_TRUE(installWith(oneSegment(400, 1), [this] { addStop(1, kStop, 0); }));
  osg::ref_ptr<ClockedDriver> bus = city(1, VornCarState::BUS, kBusLength);
  placeAt(bus.get(), 1, true, 0, 10);
  ASSERT_TRUE(bus->isInit());
  EXPECT_FALSE(bus->isBusTramStop());

  for (int i = 0; i < 600 && !bus->isBusTramStop(); ++i) frame({bus.get()}, 0.1);
  ASSERT_TRUE(bus->isBusTramStop());
  const double arrived = clock_;
  run({bus.get()}, 8.0, 0.1);
  EXPECT_LT(bus->getFollowingModel().getSpeed(), kStill);
  EXPECT_GT(frontAlong(bus.get()), kStop);
  EXPECT_LE(frontAlong(bus.get()), kStop + 4.0);
  EXPECT_TRUE(bus->isBusTramStop());
  EXPECT_NEAR(bus->busTramTimeFromStop(), clock_ - arrived, 0.11);
  double speed = 0;
  EXPECT_TRUE(TrafficManager::instance()->findCarOnElement(bus->getRoadPosition()->getRoadElement(), speed));

  run({bus.get()}, 2.5, 0.1);
  EXPECT_FALSE(bus->isBusTramStop());
  EXPECT_FALSE(TrafficManager::instance()->findCarOnElement(bus->getRoadPosition()->getRoadElement(), speed));
  run({bus.get()}, 10.0, 0.1);
  EXPECT_GT(frontAlong(bus.get()), kStop + 30.0);
  EXPECT_FALSE(bus->isBusTramStop());
  EXPECT_GT(bus->getFollowingModel().getSpeed(), 5.0);
}

// An ordinary car waits 4 units before a tram stop while a tram stands
// there, and passes it when no tram does; a bus ignores the tram stop.
TEST_F(CityTest, CarWaitsBehindTramAtItsStop) {
  constexpr double kStop = 150.0;
  ASSERT_TRUE(installWith(oneSegment(400, 1), [this] { addStop(1, kStop, 1); }));
  struct Case {
    const char* name;
    VornCarState::CarType type;
    bool tram;
    bool waits;
  };
  const Case cases[] = {
      {"tram standing", VornCarState::CAR, true, true},
      {"no tram", VornCarState::CAR, false, false},
      {"bus behind a tram", VornCarState::BUS, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficManager::setInstanceForTest(nullptr);
    // The tram is only in the stop set, not on the lanes.
    osg::ref_ptr<zelvutils::RoadElementPosition> tram = new zelvutils::RoadElementPosition(99, 20.0, 2.5);
    tram->setRoadElement(element(seg(1), true, 0), 200.0);
    if (c.tram) TrafficManager::instance()->addSegmentPosition(tram.get());
    osg::ref_ptr<ClockedDriver> d = city(1, c.type);
    placeAt(d.get(), 1, true, 0, 10);
    run({d.get()}, 30.0, 0.1);
    if (c.waits) {
      EXPECT_LT(d->getFollowingModel().getSpeed(), kStill);
      EXPECT_LE(frontAlong(d.get()), kStop - 4.0);
      EXPECT_GT(frontAlong(d.get()), kStop - 8.0);
      TrafficManager::instance()->removeSegmentPosition(tram.get());
      run({d.get()}, 10.0, 0.1);
    }
    EXPECT_GT(frontAlong(d.get()), kStop + 20.0);
  }
}

// Parked cars on the rightmost lane: the car moves to the left lane at
// 5 units/s within the room before them, or, where solid lines forbid the
// change, stops in front of them.
TEST_F(CityTest, ObstacleZoneAhead) {
  constexpr double kBegin = 150.0, kEnd = 200.0;
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid lines" : "dashed lines");
    ASSERT_TRUE(installWith(oneSegment(400, 2), [this, solid] {
      auto& i = seg(1)->info();
      i.rightObstacles = true;
      i.rightObstaclesBegin = kBegin;
      i.rightObstaclesEnd = kEnd;
      i.rightObstaclesWidth = 2.0;
      i.hasFullLengthSolidLines = solid;
    }));
    TrafficManager::setInstanceForTest(nullptr);
    const int right = seg(1)->getRightLaneNumber(true);
    zelvutils::LineRoadElement* line = element(seg(1), true, right)->toLine();
    ASSERT_TRUE(line->hasObstacles());
    osg::ref_ptr<ClockedDriver> d = city(1);
    const double t = line->startObstacles() - 40.0 - kCarLength;
    placeAt(d.get(), 1, true, right, t);
    frame({d.get()}, 0.0);
    zelvutils::RoadElementPosition* p = d->getRoadPosition();
    if (!solid) {
      ASSERT_TRUE(p->isLaneChanging());
      EXPECT_EQ(p->getChangeTurnType(), zelvutils::TurnLeft);
      EXPECT_DOUBLE_EQ(d->getLaneChangeSpeed(), 5.0);
      // The straight first stretch of the track is the change length.
      const std::vector<osg::Vec3f>& track = p->getTrack();
      ASSERT_GE(track.size(), 2u);
      EXPECT_LE((track[1] - track[0]).length(), line->startObstacles() - t - kCarLength + 0.5 + 1e-3);
      run({d.get()}, 30.0, 0.1);
      EXPECT_EQ(d->getCurrentLane(), right - 1);
      EXPECT_GT(frontAlong(d.get()), kEnd);
    } else {
      EXPECT_FALSE(p->isLaneChanging());
      run({d.get()}, 30.0, 0.1);
      EXPECT_EQ(d->getCurrentLane(), right);
      EXPECT_LT(d->getFollowingModel().getSpeed(), kStill);
      EXPECT_LE(frontAlong(d.get()), kBegin);
      EXPECT_GT(frontAlong(d.get()), kBegin - 4.0);
    }
  }
}

// Towards a bump the car slows to about 5 m/s over the last 20 units;
// elsewhere it keeps its speed.
TEST_F(CityTest, SlowsForSpeedBump) {
  constexpr double kBump = 200.0;
  for (bool bump : {true, false}) {
    SCOPED_TRACE(bump ? "bump" : "no bump");
    ASSERT_TRUE(installWith(oneSegment(400, 1), [this, bump] {
      if (bump) seg(1)->info().idn[0] = {kBump};
    }));
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<ClockedDriver> d = city(1);
    placeAt(d.get(), 1, true, 0, 10);
    double before = 0.0, at = 0.0;
    for (int i = 0; i < 400 && frontAlong(d.get()) < kBump; ++i) {
      frame({d.get()}, 0.05);
      if (frontAlong(d.get()) < kBump - 20.0) before = d->getFollowingModel().getSpeed() * Units::_scaleFactor;
      at = d->getFollowingModel().getSpeed() * Units::_scaleFactor;
    }
    EXPECT_GT(before, 12.0);
    if (bump) {
      EXPECT_LT(at, 6.5);
    } else {
      EXPECT_GT(at, 12.0);
    }
  }
}

// Crashing sounds the horn once, 2 s after the crash; a new crash after a
// new start sounds it again.
TEST_F(CityTest, HornTwoSecondsAfterCrash) {
  ASSERT_TRUE(install(oneSegment(400, 1)));
  osg::ref_ptr<ClockedDriver> d = city(1);
  placeAt(d.get(), 1, true, 0, 10);
  run({d.get()}, 1.0, 0.1);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    d->setCrashed(true);
    run({d.get()}, 1.9, 0.1);
    EXPECT_FALSE(d->isHornSounded());
    d->setCrashed(true);  // no change: the crash time stays
    run({d.get()}, 0.2, 0.1);
    EXPECT_TRUE(d->isHornSounded());
    run({d.get()}, 3.0, 0.1);
    EXPECT_TRUE(d->isHornSounded());
    placeAt(d.get(), 1, true, 0, 10);
    EXPECT_FALSE(d->isCrashed());
  }
}

// The stop clock is running from construction: before any stop the time
// from the stop is the age of the driver, never garbage.
TEST_F(CityTest, StopClockSetAtConstruction) {
  osg::ref_ptr<VornCompDriver3> d = newDriver(1);
  const double age = d->busTramTimeFromStop();
  EXPECT_GE(age, 0.0);
  EXPECT_LT(age, 5.0);
  EXPECT_FALSE(d->isBusTramStop());
}

// Braking pitches the nose down up to wheel radius x 0.25 / wheelbase;
// a vehicle longer than 10 units, or one without a wheelbase, never
// pitches; over a bump the body lifts; nothing turns into NaN, even with
// a bump higher than the wheelbase.
TEST_F(CityTest, BodyPitchAndBump) {
  constexpr double kBump = 60.0;
  ASSERT_TRUE(installWith(oneSegment(120, 1), [this] { seg(1)->info().idn[0] = {kBump}; }));
  struct Case {
    const char* name;
    double length;
    double wheel;   // front and rear wheel distance
    double radius;  // of the wheels
    double limit;   // of the pitch
    bool lifts;     // over the bump, for sure
  };
  const Case cases[] = {
      {"car", 4.0, 1.2, 0.2, 0.2 * 0.25 / 2.4, false},
      {"bus", 12.0, 4.0, 0.5, 0.0, true},
      {"no wheelbase", 4.0, 0.0, 0.3, 0.0, false},
      {"bump above the wheelbase", 4.0, 0.01, 0.3, 0.3 * 0.25 / 0.02, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficManager::setInstanceForTest(nullptr);
    osg::ref_ptr<ClockedDriver> d = city(1, c.length > 10 ? VornCarState::BUS : VornCarState::CAR, c.length);
    d->getCarModel()->setFrontWheelDist(c.wheel);
    d->getCarModel()->setRearWheelDist(c.wheel);
    d->getCarModel()->setWheelRadius(c.radius);
    placeAt(d.get(), 1, true, 0, 10);
    const float ground = d->getCarModel()->getPosition().z();
    double maxPitch = 0.0, minPitch = 0.0;
    float top = ground;
    bool allFinite = true;
    // Drives over the bump and brakes for the dead end.
    for (int i = 0; i < 400; ++i) {
      frame({d.get()}, 0.05);
      const double pitch = d->getBodyPitch();
      maxPitch = std::max(maxPitch, pitch);
      minPitch = std::min(minPitch, pitch);
      top = std::max(top, d->getCarModel()->getPosition().z());
      allFinite = allFinite && std::isfinite(pitch) && isFiniteAll(d->getCarModel()->getPosition()) &&
                  isFiniteAll(d->getCarModel()->getRotation());
    }
    EXPECT_TRUE(allFinite);
    EXPECT_LE(maxPitch, c.limit + 1e-12);
    EXPECT_GE(minPitch, -c.limit - 1e-12);
    if (c.limit > 0.0 && c.limit < 1.0) {
      EXPECT_NEAR(maxPitch, c.limit, 1e-9);  // nose down braking at the end
    }
    if (c.lifts) {
      EXPECT_GT(top, ground + 0.005f);
    } else if (c.limit == 0.0) {
      EXPECT_FLOAT_EQ(top, ground);
    }
  }
}

// The body's front follows the track and its rear trails at the car's
// length; when the track point jumps further than that, the body is set
// up anew on the lane instead of turning into NaN.
TEST_F(CityTest, BodyTrailsOrStartsAnew) {
  ASSERT_TRUE(install(scenegen::ringRoad(12, 100)));
  osg::ref_ptr<ClockedDriver> d = city(1);
  placeAt(d.get(), 1, true, 0, 5);
  zelvutils::RoadElementPosition* p = d->getRoadPosition();
  for (int i = 0; i < 100; ++i) {
    frame({d.get()}, 0.1);
    if (p->getRoadElement()->isIntersection()) continue;
    ASSERT_LT((d->getBodyFront() - p->getPosition(kCarLength)).length(), 1e-3) << i;
    ASSERT_NEAR((d->getBodyFront() - d->getBodyRear()).length(), kCarLength, 1e-3) << i;
  }

  // Sideways across the ring: far more than a car length from the body.
  zelvutils::RoadElement* across = element(seg(7), true, 0);
  p->setRoadElement(across, 5.0);
  d->getFollowingModel().setSpeed(0.0);
  frame({d.get()}, 0.0);
  const osg::Vec3f rear = p->getPosition(0);
  osg::Vec3f axis = p->getPosition(0.4 * kCarLength) - rear;
  axis.normalize();
  EXPECT_TRUE(isFiniteAll(d->getCarModel()->getPosition()));
  EXPECT_TRUE(isFiniteAll(d->getCarModel()->getRotation()));
  EXPECT_LT((d->getBodyRear() - rear).length(), 1e-4);
  EXPECT_LT((d->getBodyFront() - (rear + axis * kCarLength)).length(), 1e-4);
}
