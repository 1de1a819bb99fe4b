// A user car standing at the kerb, as a trainee's car stands at the start
// of a run, seen by the computer cars that come up behind it in its lane:
// like a car standing there, never driven into.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>

#include "city_fixture.h"

using drivertest::CityTest;
using drivertest::ClockedDriver;
using drivertest::Footprint;

// Named: the suite's files are compiled together.
namespace user_car_at_kerb {

constexpr double kUserLength = 3.27, kUserWidth = 1.21;  // the demo's training car
constexpr double kBusLength = 5.4;
constexpr double kStill = 0.05;  // units/s
constexpr double kStep = 0.05;   // s a frame

struct Case {
  const char* name;
  int lanes;  // each way
  VornCarState::CarType type;
  double length;
  int lane;       // where it starts
  double behind;  // units from its front to the user car's rear
  double change;   // > 0: it starts moving into the kerb lane, over this length
  bool stopAhead;  // a bus stop 60 units past the user car, by the kerb
  bool passes;     // else it waits behind
};

class UserCarAtTheKerb : public CityTest, public testing::WithParamInterface<Case> {
 protected:
  // The user car at the kerb of segment 1, `along` units from its start in
  // direction true, moved there as the car manager moves a start position,
  // and its street position written as the frame writes it.
  void standUserCar(double along) {
    VornCarManager* manager = VornCarManager::instance();
    // In the first lane of direction true: the kerb on its right.
    const osg::Vec2f p = seg(1)->getBeginPoint(true) + seg(1)->getDir(true) * static_cast<float>(along) -
                         seg(1)->getNorm(true) * static_cast<float>(seg(1)->getLaneWidth() / 2);
    manager->setHomePositions({{osg::Vec3f(p.x(), p.y(), 0), osg::Quat()}});
    manager->adjustCarPosition(kUserWidth);
    userModel_ = compCar(999, kUserLength, kUserWidth);
    userModel_->setPosition(manager->getHomePositions()[0]);
    userModel_->setRotation(manager->getHomeRotations()[0]);
    user_ = new VornCarEntity;
    user_->setPhysics(userModel_.get());
    manager->setUserCar(user_.get());
    bool order = true, same = true;
    int lane = 0;
    StreetPosition& street = GlobalCarSimState::instance()->getUserCarStreetPosition();
    street = StreetPosition();
    street.segment = manager->calcCarStreet(user_.get(), order, lane, same);
    ASSERT_EQ(street.segment, seg(1));
    ASSERT_TRUE(order);
    street.order = order;
    street.lane = lane;
    street.headingAlong = same;
    street.position = userModel_->getPosition();
    street.planePosition = osg::Vec2f(street.position.x(), street.position.y());
    street.distance = seg(1)->getDistance(street.planePosition, order);
    street.deviation = seg(1)->getDeviation(street.planePosition, order);
  }

  // Runs the drivers for `seconds`; answers the first frame in which a
  // car's body overlaps the user car's ("" when none did).
  std::string drive(const std::vector<VornTrafficBaseCompDriver*>& cars, double seconds) {
    const Footprint user = drivertest::footprintOf(userModel_.get(), kUserLength, kUserWidth);
    for (int f = 0; f * kStep < seconds; ++f) {
      frame(cars, kStep);
      for (const VornTrafficBaseCompDriver* d : cars) {
        const VornCarModel* m = d->getCarModel();
        if (drivertest::overlap(user, drivertest::footprintOf(m, m->getLength(), m->getWidth())))
          return "car " + std::to_string(m->getID()) + " at " + std::to_string(clock_) + " s";
      }
    }
    return "";
  }

  // Where the car's front is along segment 1.
  double frontAlong(const VornTrafficBaseCompDriver* d) const {
    const zelvutils::RoadElementPosition* p = d->getRoadPosition();
    const osg::Vec3f f = p->getPosition(p->getLength());
    return seg(1)->getDistance(osg::Vec2f(f.x(), f.y()), true);
  }

  // How far the car's rear is past the user car's front along segment 1
  // (negative: behind it).
  double pastUser(const VornTrafficBaseCompDriver* d) const {
    const StreetPosition& street = GlobalCarSimState::instance()->getUserCarStreetPosition();
    const osg::Vec3f rear = d->getRoadPosition()->getPosition(0);
    return seg(1)->getDistance(osg::Vec2f(rear.x(), rear.y()), true) - (street.distance + kUserLength / 2);
  }

  osg::ref_ptr<VornCarPhysicsComp> userModel_;
  osg::ref_ptr<VornCarEntity> user_;
};

// A bus or a car coming up at town speed in the kerb lane, with the lane
// beside it free, moves over in time and passes; with no lane beside it
// stops behind it and waits; one moving over into its lane close behind
// it stops short of it; a bus bound for its stop beyond it passes it
// before it moves over. None touches it.
TEST_P(UserCarAtTheKerb, ACarComingUpBehindItPassesOrWaitsWithoutTouchingIt) {
  const Case& c = GetParam();
  constexpr double kUserAlong = 400;
  ASSERT_TRUE(installWith(scenegen::linked({{-300, 0, 300, 0, c.lanes}}), [&] {
    if (c.stopAhead) addStop(1, kUserAlong + 60, 0);
  }));
  standUserCar(kUserAlong);
  osg::ref_ptr<ClockedDriver> d = city(1, c.type, c.length);
  const StreetPosition& street = GlobalCarSimState::instance()->getUserCarStreetPosition();
  d->setStartPosition(seg(1), true, c.lane, street.distance - kUserLength / 2 - c.behind - c.length / 2);
  ASSERT_NEAR(street.distance - kUserLength / 2 - frontAlong(d.get()), c.behind, 0.01);
  d->getFollowingModel().setSpeed(60.0 / 3.6 / Units::_scaleFactor);
  if (c.change > 0) {
    ASSERT_TRUE(d->getRoadPosition()->tryLaneChange(c.change, zelvutils::TurnRight));
  }
  EXPECT_EQ("", drive({d.get()}, 60.0)) << "touched the user car";
  if (c.passes) {
    EXPECT_GT(pastUser(d.get()), 0.0) << "did not pass";
  } else {
    EXPECT_LT(d->getFollowingModel().getSpeed(), kStill);
    EXPECT_LT(pastUser(d.get()), -(c.length + kUserLength));
    EXPECT_GT(pastUser(d.get()), -(c.length + kUserLength) - 10.0) << "waits too far behind";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Traffic, UserCarAtTheKerb,
    testing::Values(
        Case{"BusInTheKerbLaneOfATwoLaneStreet", 2, VornCarState::BUS, kBusLength, 1, 120, 0, false, true},
        Case{"CarInTheKerbLaneOfATwoLaneStreet", 2, VornCarState::CAR, drivertest::kCarLength, 1, 120, 0, false, true},
        Case{"BusOnAOneLaneStreet", 1, VornCarState::BUS, kBusLength, 0, 120, 0, false, false},
        Case{"CarMovingOverIntoTheKerbLaneCloseBehind", 2, VornCarState::CAR, drivertest::kCarLength, 0, 10, 10,
             false, false},
        Case{"BusMovingOverForItsStopBeyondIt", 2, VornCarState::BUS, kBusLength, 0, 15, 0, true, true}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace user_car_at_kerb
