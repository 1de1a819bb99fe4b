// The swarm: road walks, slots, the overlap test, start-up spread, trams
// and their coupling, the frame step's keep and re-place rules, and a
// drive through a lattice in which no car is put onto another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <kvo/rand15.h>
#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/RoadElementPosition.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/VornTramwayDriver.h>

#include "swarm_fixture.h"

using swarmtest::heading;
using swarmtest::SwarmTest;
using swarmtest::TestSwarm;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {

constexpr double kSwarmPi = 3.14159265358979323846;

// A main road of 40 pieces of 50 along y = 0 (pieces 1..40, both ends
// free); a separate road of 10 pieces at y = 40 from x = 1100 to 1600
// (pieces 41..50), reached from the main road by no junction; and a loop
// south of the main road from its junctions at x = 1200 and 1500 (51..53).
scenegen::Network avenue() {
  scenegen::Network net;
  for (int i = 0; i < 40; ++i) net.add(i * 50.f, 0.f, (i + 1) * 50.f, 0.f);
  for (int i = 0; i < 10; ++i) net.add(1100.f + i * 50.f, 40.f, 1150.f + i * 50.f, 40.f);
  net.add(1200.f, 0.f, 1200.f, -300.f);
  net.add(1200.f, -300.f, 1500.f, -300.f);
  net.add(1500.f, -300.f, 1500.f, 0.f);
  net.sx = 2100;
  net.link();
  return net;
}

// Three pieces along x (0-300, 300-300+middle, then 300 more), the ends free;
// tram routes by piece.
scenegen::Network threePieces(float middle, const std::vector<std::vector<int>>& tramRoutes) {
  scenegen::Network net = scenegen::linked({{0.f, 0.f, 300.f, 0.f}, {300.f, 0.f, 300.f + middle, 0.f},
                                            {300.f + middle, 0.f, 600.f + middle, 0.f}});
  for (size_t i = 0; i < tramRoutes.size(); ++i)
    for (int r : tramRoutes[i]) net.code(static_cast<int>(i) + 1, static_cast<std::int16_t>(2001 + r));
  return net;
}

std::set<int> walkedIds(const Swarm::SlotList& list) {
  std::set<int> ids;
  for (const VornStreetSegment* s : list.walked) ids.insert(s->getId());
  return ids;
}

std::set<int> slotIds(const Swarm::SlotList& list) {
  std::set<int> ids;
  for (const Swarm::Slot& s : list.slots) ids.insert(s.second->getId());
  return ids;
}

osg::Vec2f plane(const osg::Vec3f& p) { return osg::Vec2f(p.x(), p.y()); }

bool inSight(const osg::Vec2f& fromUser, const osg::Vec2f& h) {
  const double l = fromUser.length();
  return l > 0 && (fromUser * h) / l > Swarm::kAheadCone &&
         std::fabs(fromUser.x()) + std::fabs(fromUser.y()) < Swarm::kAheadKeep;
}

}  // namespace

TEST_F(SwarmTest, RadiiGrowAboveHundredFiftyCars) {
  struct Case {
    int cars;
    Swarm::Radii radii;
    size_t possible, start;  // pieces of 50 walked
  };
  ASSERT_TRUE(install(scenegen::straightRoad(300, 50)));
  const osg::Vec3f user(7475.f, 0.f, 0.f);  // middle of piece 150
  for (const Case& c : {Case{150, {100, 500, 400}, 11, 8}, Case{151, {2000, 7000, 6000}, 179, 120}}) {
    SCOPED_TRACE(c.cars);
    cars_.clear();
    addCars(c.cars);
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(user);
    EXPECT_EQ(c.radii.behind, swarm->getRadii().behind);
    EXPECT_EQ(c.radii.ahead, swarm->getRadii().ahead);
    EXPECT_EQ(c.radii.start, swarm->getRadii().start);
    swarm->update(user, heading());
    EXPECT_EQ(c.possible, swarm->getPossibleSlots().walked.size());
    EXPECT_EQ(2 * c.possible, swarm->getPossibleSlots().slots.size());
    EXPECT_EQ(c.start, swarm->getStartSlots().walked.size());
    EXPECT_EQ(2 * c.start, swarm->getStartSlots().slots.size());
  }
}

TEST_F(SwarmTest, WalksEndOnRingsAndZeroLengthPieces) {
  ASSERT_TRUE(install(scenegen::ringRoad(6, 100)));
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(1e5f, 1e5f, 0.f));
  struct Case {
    bool ending;
    double radius;
    size_t walked;
    double covered;
  };
  for (const Case& c : {Case{false, 50, 1, 100}, Case{false, 1e6, 6, 600}, Case{true, 1e6, 6, 600}}) {
    SCOPED_TRACE(std::to_string(c.ending) + " " + std::to_string(c.radius));
    Swarm::SlotList list;
    const double covered = c.ending ? swarm->getEndingStreetSegments(seg(1), true, list, c.radius)
                                    : swarm->getAllStreetSegments(seg(1), true, list, c.radius);
    EXPECT_NEAR(c.covered, covered, 0.5);
    EXPECT_EQ(c.walked, list.walked.size());
    EXPECT_EQ(2 * c.walked, list.slots.size());  // each piece once
  }

  // Two pieces of no length joined end to end both ways round.
  zelvutils::SegmentInfo info(900, 1, 0, 0, 0, 5.f, 5.f, 5.f, 5.f, 3.5, false, false, false, false, false);
  VornStreetSegment a(info);
  info.id = 901;
  VornStreetSegment b(info);
  VornStreetCorner c1(1, osg::Vec2f(5, 5)), c2(2, osg::Vec2f(5, 5));
  a.info().beginCorner = &c1;
  a.info().endCorner = &c2;
  b.info().beginCorner = &c2;
  b.info().endCorner = &c1;
  c1.setSegments({&a, &b});
  c2.setSegments({&a, &b});
  for (bool ending : {false, true}) {
    Swarm::SlotList list;
    const double covered = ending ? swarm->getEndingStreetSegments(&a, true, list, 100)
                                  : swarm->getAllStreetSegments(&a, true, list, 100);
    EXPECT_EQ(0.0, covered);
    EXPECT_EQ(2u, list.walked.size());
  }
}

// The frame's walks read a flat table of the network: they give the walks
// over the objects, slot for slot and in the same order, from every segment
// both ways on an avenue with its side roads, loop, closed, one-way and
// wider pieces, and on a lattice with streets of two pieces, with the radii
// of few and of many cars.
TEST_F(SwarmTest, FrameWalksOverTheTableEqualTheWalksOverTheObjects) {
  const auto sequence = [](const Swarm::SlotList& list) {
    std::vector<std::pair<const VornStreetSegment*, bool>> out;
    for (const Swarm::Slot& s : list.slots) out.emplace_back(s.second, s.first);
    return out;
  };
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout);
    scenegen::Network net = layout == 0 ? avenue() : scenegen::gridNetwork(300, 60, 2);
    ASSERT_TRUE(install(net));
    if (layout == 0) {
      seg(45)->info().doNotSpawnCompCarsHere = true;
      seg(10)->info().isOneWay = true;
      seg(10)->info().oneWayOrder = false;
      seg(11)->info().extraLanesNum[0] = 2;
      seg(12)->info().lanes = 2;
    }
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(1e5f, 1e5f, 0.f));
    int compared = 0;
    for (VornStreetSegment* s : zelvutils::VornStreetManager::instance()->getSegments())
      for (const bool o : {true, false})
        for (const std::size_t cars : {size_t{10}, size_t{400}}) {
          const Swarm::Radii radii = Swarm::radiiFor(cars);
          swarm->getPossibleAndStartSegments(s, o, radii);
          Swarm::SlotList possible, start;
          swarm->getAllStreetSegments(s, !o, possible, radii.behind);
          swarm->getAllStreetSegments(s, o, possible, radii.ahead);
          swarm->getEndingStreetSegments(s, o, start, radii.start);
          ASSERT_EQ(possible.walked, swarm->getPossibleSlots().walked) << s->getId() << " " << o << " " << cars;
          ASSERT_EQ(start.walked, swarm->getStartSlots().walked) << s->getId() << " " << o << " " << cars;
          ASSERT_EQ(sequence(possible), sequence(swarm->getPossibleSlots()));
          ASSERT_EQ(sequence(start), sequence(swarm->getStartSlots()));
          ++compared;
        }
    EXPECT_GT(compared, 100);
  }
}

TEST_F(SwarmTest, EndingWalkSkipsClosedPiecesAndADeadEndStart) {
  ASSERT_TRUE(install(scenegen::straightRoad(5, 50)));
  seg(3)->info().doNotSpawnCompCarsHere = true;
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(1e5f, 1e5f, 0.f));
  Swarm::SlotList all, ending;
  swarm->getAllStreetSegments(seg(1), true, all, 1000);
  swarm->getEndingStreetSegments(seg(1), true, ending, 1000);
  EXPECT_EQ((std::set<int>{1, 2, 3, 4, 5}), slotIds(all));
  EXPECT_EQ((std::set<int>{1, 2, 3, 4, 5}), walkedIds(ending));
  // The free end at piece 5 is not the walk's start: it keeps its slots.
  EXPECT_EQ((std::set<int>{2, 4, 5}), slotIds(ending));
}

TEST_F(SwarmTest, SlotsFollowTheLanesOfEachDirection) {
  scenegen::Network net = scenegen::straightRoad(3, 100);
  net.at(2).lanes = 2;
  ASSERT_TRUE(install(net));
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(1e5f, 1e5f, 0.f));
  struct Case {
    int extraTrue;
    bool oneWay;
    int withTrue, withFalse;
  };
  for (const Case& c : {Case{0, false, 2, 2}, Case{2, false, 4, 2}, Case{1, true, 5, 0}}) {
    SCOPED_TRACE(std::to_string(c.extraTrue) + (c.oneWay ? " one-way" : ""));
    zelvutils::SegmentInfo& info = seg(2)->info();
    info.extraLanesNum[0] = c.extraTrue;
    info.isOneWay = c.oneWay;
    info.oneWayOrder = true;
    Swarm::SlotList list;
    swarm->getAllStreetSegments(seg(2), true, list, 1);
    int withTrue = 0, withFalse = 0;
    for (const Swarm::Slot& s : list.slots) ++(s.first ? withTrue : withFalse);
    EXPECT_EQ(c.withTrue, withTrue);
    EXPECT_EQ(c.withFalse, withFalse);
  }
}

TEST_F(SwarmTest, OverlapTestCoversBothCarLengthsAndTheMargin) {
  ASSERT_TRUE(install(threePieces(300, {})));
  VornCarEntity* car = addCar();
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(1e5f, 1e5f, 0.f));
  putAt(car, 2, true, 0, 150.0);
  ASSERT_TRUE(driverOf(car)->isInit());
  const double d = seg(2)->getDistance(plane(positionOf(car)), true);
  swarm->rebuildIndex();
  struct Case {
    int lane;
    bool order;
    double offset;  // from the car's centre
    double length, margin;
    bool free;
  };
  // Reach: 2 (half the car) + length / 2 + margin.
  for (const Case& c : {Case{0, true, 4.9, 4, 1, false}, Case{0, true, -4.9, 4, 1, false},
                        Case{0, true, 5.1, 4, 1, true}, Case{0, true, -5.1, 4, 1, true},
                        Case{0, true, 5.9, 4, 2, false}, Case{0, true, 6.1, 4, 2, true},
                        Case{0, true, 11.9, 16, 2, false}, Case{1, true, 0, 4, 2, true},
                        Case{0, false, 0, 4, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.lane) + " " + std::to_string(c.order) + " " + std::to_string(c.offset));
    EXPECT_EQ(c.free, swarm->checkCarIntersection(seg(2), c.order, c.lane, d + c.offset, c.length, c.margin));
    EXPECT_EQ(c.free, swarm->checkCarIntersectionScan(seg(2), c.order, c.lane, d + c.offset, c.length, c.margin));
  }
  // A parked car is no obstacle.
  driverOf(car)->setInit(false);
  swarm->rebuildIndex();
  EXPECT_TRUE(swarm->checkCarIntersection(seg(2), true, 0, d, 4, 2));
}

// A car moving over into the next lane holds that lane too: a car put
// there beside it would be driven into (the index and the scan agree).
TEST_F(SwarmTest, ACarChangingLanesHoldsTheLaneItMovesInto) {
  scenegen::Network net = scenegen::linked({{0.f, 0.f, 400.f, 0.f, 2}});
  ASSERT_TRUE(install(net));
  VornStreetSegment* street = zelvutils::VornStreetManager::instance()->getSegments().front();
  VornCarEntity* car = addCar();
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(1e5f, 1e5f, 0.f));
  putAt(car, street->getId(), true, 0, 150.0);
  VornTrafficBaseCompDriver* driver = driverOf(car);
  ASSERT_TRUE(driver->isInit());
  const double d = street->getDistance(plane(positionOf(car)), true);
  swarm->rebuildIndex();
  EXPECT_TRUE(swarm->checkCarIntersection(street, true, 1, d, 4, 2));
  ASSERT_TRUE(driver->getRoadPosition()->tryLaneChange(20.0, zelvutils::TurnRight));
  ASSERT_TRUE(driver->getRoadPosition()->isLaneChanging());
  swarm->rebuildIndex();
  for (const int lane : {0, 1}) {
    SCOPED_TRACE(lane);
    EXPECT_FALSE(swarm->checkCarIntersection(street, true, lane, d, 4, 2));
    EXPECT_FALSE(swarm->checkCarIntersectionScan(street, true, lane, d, 4, 2));
    EXPECT_TRUE(swarm->checkCarIntersection(street, true, lane, d + 20.0, 4, 2));
  }
}

TEST_F(SwarmTest, StartUpSpreadsCarsOnTheUserStreet) {
  ASSERT_TRUE(install(threePieces(600, {})));
  addCars(40);
  const osg::Vec3f user(600.f, -2.f, 0.f);
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(user);
  std::vector<const VornCarEntity*> placed;
  std::set<bool> orders;
  for (const auto& car : cars_) {
    const VornTrafficBaseCompDriver* driver = driverOf(car.get());
    if (!driver->isInit()) continue;
    placed.push_back(car.get());
    orders.insert(driver->getCurrentOrder());
    EXPECT_EQ(seg(2), driver->getCurrentSegment());
    EXPECT_GT((plane(positionOf(car.get())) - plane(user)).length(), Swarm::kStartExclusion - 0.5);
    const double along = seg(2)->getDistance(plane(positionOf(car.get())), true);
    EXPECT_GT(along, Swarm::kStopLineMargin - 0.5);
    EXPECT_LT(along, 600 - Swarm::kStopLineMargin + 0.5);
  }
  EXPECT_GT(placed.size(), 20u);
  EXPECT_EQ(2u, orders.size());
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const VornTrafficBaseCompDriver* a = driverOf(placed[i]);
      const VornTrafficBaseCompDriver* b = driverOf(placed[j]);
      if (a->getCurrentOrder() != b->getCurrentOrder() || a->getCurrentLane() != b->getCurrentLane()) continue;
      const double gap = std::fabs(seg(2)->getDistance(plane(positionOf(placed[i])), true) -
                                   seg(2)->getDistance(plane(positionOf(placed[j])), true));
      EXPECT_GE(gap, drivertest::kCarLength + Swarm::kStartOverlap - 0.01);
    }
}

TEST_F(SwarmTest, TramsGoOnTheirRoutesWhereverTheUserStarts) {
  struct Case {
    const char* what;
    osg::Vec3f user;
    bool closeMiddle;
    bool carsPlaced;
    bool tramOnMiddle;  // the first tram stands on the user's piece
  };
  for (const Case& c : {Case{"off every street", osg::Vec3f(-100, 500, 0), false, false, false},
                        Case{"on a dead end", osg::Vec3f(150, -2, 0), false, false, false},
                        Case{"on a closed street", osg::Vec3f(450, -2, 0), true, false, false},
                        Case{"on the route", osg::Vec3f(450, -2, 0), false, true, true}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(install(threePieces(300, {{}, {0}, {0}})));
    seg(2)->info().doNotSpawnCompCarsHere = c.closeMiddle;
    cars_.clear();
    addCars(3);
    VornCarEntity* first = addCar(3, 0, 12);
    VornCarEntity* second = addCar(3, 0, 12);
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(c.user);
    int carsOn = 0;
    for (size_t i = 0; i < 3; ++i) carsOn += driverOf(cars_[i].get())->isInit() ? 1 : 0;
    EXPECT_EQ(c.carsPlaced, carsOn > 0);
    for (const VornCarEntity* tram : {first, second}) {
      const VornTrafficBaseCompDriver* driver = driverOf(tram);
      ASSERT_TRUE(driver->isInit());
      EXPECT_EQ(VornStreetSegment::centerLane, driver->getCurrentLane());
      EXPECT_TRUE(driver->getCurrentSegment()->hasTramRoute(0));
      EXPECT_EQ(0, static_cast<const VornTramwayDriver*>(driver)->getRouteNum());
    }
    if (c.tramOnMiddle) { EXPECT_EQ(seg(2), driverOf(first)->getCurrentSegment()); }
  }
}

TEST_F(SwarmTest, TramPlacementGivesUpWhenItsRouteHasNoRoom) {
  struct Case {
    const char* what;
    float middle;
    std::vector<std::vector<int>> routes;
    const char* message;
  };
  for (const Case& c : {Case{"route on no street", 300, {{}, {1}, {}}, "No routes found for tramway\n"},
                        Case{"route on a piece shorter than the margins", 20, {{}, {0}, {}}, ""}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(install(threePieces(c.middle, c.routes)));
    cars_.clear();
    VornCarEntity* tram = addCar(3, 0, 12);
    // Once at start-up, once asked again.
    testing::internal::CaptureStderr();
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(150, -2, 0));
    EXPECT_FALSE(swarm->placeTramway(tram, nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(c.message) + c.message, err);
    EXPECT_FALSE(driverOf(tram)->isInit());
    if (c.middle < 2 * Swarm::kStopLineMargin) { EXPECT_FALSE(swarm->placeTramway(tram, seg(2))); }
  }
}

TEST_F(SwarmTest, CouplingPairsTramsOfARouteUpToTheShare) {
  struct Case {
    const char* what;
    std::vector<int> routes;
    bool userOnRoute0;
    std::vector<int> roles;  // per tram
    std::vector<int> partners;  // per tram, -1 none
  };
  for (const Case& c : {
           Case{"one route, share 3 of 5", {0, 0, 0, 0, 0}, false, {1, 2, 1, 2, 0}, {1, 0, 3, 2, -1}},
           Case{"pairs by route", {0, 1, 0, 1}, false, {1, 1, 2, 2}, {2, 3, 0, 1}},
           Case{"no partner of the same route", {0, 1, 2}, false, {0, 0, 0}, {-1, -1, -1}},
           Case{"the tram on the user's street stays single", {0, 0, 0}, true, {0, 1, 2}, {-1, 2, 1}},
       }) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(install(threePieces(600, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}})));
    cars_.clear();
    std::vector<VornCarEntity*> trams;
    for (int r : c.routes) trams.push_back(addCar(3, r, 12));
    const osg::Vec3f user = c.userOnRoute0 ? osg::Vec3f(600, -2, 0) : osg::Vec3f(-100, 900, 0);
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(user);
    for (size_t i = 0; i < trams.size(); ++i) {
      const VornTramwayDriver* driver = dynamic_cast<const VornTramwayDriver*>(trams[i]->getDriver());
      ASSERT_NE(nullptr, driver);
      EXPECT_EQ(c.roles[i], static_cast<int>(driver->getConnectionRole())) << i;
      const VornDriver* partner = c.partners[i] < 0 ? nullptr : trams[c.partners[i]]->getDriver();
      EXPECT_EQ(partner, driver->getPartner()) << i;
    }
    if (c.userOnRoute0) { EXPECT_EQ(seg(2), driverOf(trams[0])->getCurrentSegment()); }
  }
}

TEST_F(SwarmTest, InitialisingAgainPairsTheTramsAfresh) {
  ASSERT_TRUE(install(threePieces(600, {{0}, {0}, {0}})));
  std::vector<VornCarEntity*> trams;
  for (int i = 0; i < 3; ++i) trams.push_back(addCar(3, 0, 12));
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(-100, 900, 0));  // pairs the first two
  swarm->initialize(osg::Vec3f(600, -2, 0), heading());  // the first stays on the user's street
  const auto tram = [&](int i) { return dynamic_cast<const VornTramwayDriver*>(trams[i]->getDriver()); };
  EXPECT_EQ(nullptr, tram(0)->getPartner());
  EXPECT_EQ(0, static_cast<int>(tram(0)->getConnectionRole()));
  EXPECT_EQ(tram(2), tram(1)->getPartner());
  EXPECT_EQ(tram(1), tram(2)->getPartner());
}

// A tram resting at the end of its track, wherever the user car is, goes
// back on its route far from the user car and out of its sight; a coupled
// train goes as a whole, its front car ahead of the driving car.
TEST_F(SwarmTest, TramStuckAtTheEndOfItsTrackGoesBackOnItsRoute) {
  for (bool coupled : {false, true}) {
    SCOPED_TRACE(coupled ? "coupled pair" : "single tram");
    ASSERT_TRUE(install(threePieces(300, {{}, {0}, {0}})));
    cars_.clear();
    VornCarEntity* tram = addCar(3, 0, 12);
    VornCarEntity* ahead = coupled ? addCar(3, 0, 12) : nullptr;
    const osg::Vec3f user(150, -2, 0);
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(user, heading(kSwarmPi));
    auto* driver = dynamic_cast<VornTramwayDriver*>(driverOf(tram));
    ASSERT_TRUE(driver);
    std::vector<VornTrafficBaseCompDriver*> drivers{driver};
    if (ahead) {
      auto* front = dynamic_cast<VornTramwayDriver*>(driverOf(ahead));
      front->setConnection(driver, VornTramwayDriver::FRONT);
      driver->setConnection(front, VornTramwayDriver::DRIVING);
      drivers.push_back(front);
    }
    putAt(tram, 3, true, VornStreetSegment::centerLane, 220);
    ASSERT_TRUE(driver->isInit());
    run(drivers, 30.0, 0.05);
    ASSERT_TRUE(driver->isDeadEnd());
    const osg::Vec3f stuck = positionOf(ahead ? ahead : tram);
    EXPECT_LT(stuck.x(), 900.f - 6.f + 0.01f);  // the train's front short of the end

    swarm->update(user, heading(kSwarmPi));
    ASSERT_TRUE(driver->isInit());
    EXPECT_FALSE(driver->isDeadEnd());
    EXPECT_TRUE(driver->getCurrentSegment()->hasTramRoute(0));
    const osg::Vec2f fromUser = plane(positionOf(tram)) - plane(user);
    EXPECT_GT(fromUser.length(), Swarm::kFarRadius);
    EXPECT_FALSE(inSight(fromUser, osg::Vec2f(-1, 0)));
    run(drivers, 0.05, 0.05);
    EXPECT_NE(stuck, positionOf(ahead ? ahead : tram));
    if (ahead) {
      EXPECT_TRUE(driverOf(ahead)->isInit());
      EXPECT_NEAR((positionOf(ahead) - positionOf(tram)).length(), 12.3, 0.2);
      // The whole train stands on the route, short of its end.
      EXPECT_LT(positionOf(ahead).x(), 900.f - 6.f + 0.01f);
    }
  }
}

TEST_F(SwarmTest, UpdateKeepsNearAndSeenCarsAndMovesTheOthers) {
  ASSERT_TRUE(install(avenue()));
  const osg::Vec3f user(1025, -2, 0);  // piece 21, heading +x
  struct Case {
    const char* what;
    int piece;
    double distance;  // along the piece in direction true
    bool kept;
  };
  for (const Case& c : {
           Case{"150 behind, off the walks", 18, 25, true},
           Case{"450 ahead on a walked piece", 30, 25, true},
           Case{"450 behind, off the walks", 12, 25, false},
           Case{"in the cone, 338 away", 45, 25, true},     // x 1325 on the separate road
           Case{"just beside the cone", 43, 30, false},     // x 1230: 10.6 degrees off
           Case{"in the cone beyond 400", 47, 20, false},   // x 1420: |dx| + |dy| > 400
       }) {
    SCOPED_TRACE(c.what);
    cars_.clear();
    VornCarEntity* car = addCar();
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(user);
    putAt(car, c.piece, true, 0, c.distance);
    ASSERT_TRUE(driverOf(car)->isInit());
    const osg::Vec3f before = positionOf(car);
    bool moved = false;
    for (int i = 0; i < 2000 && !moved; ++i) {
      swarm->update(user, heading());
      moved = (positionOf(car) - before).length() > 0.01;
    }
    EXPECT_EQ(!c.kept, moved);
    if (!moved) continue;
    ASSERT_TRUE(driverOf(car)->isInit());
    const osg::Vec2f at = plane(positionOf(car)) - plane(user);
    EXPECT_GT(at.length(), Swarm::kFarRadius);
    EXPECT_FALSE(inSight(at, osg::Vec2f(1, 0)));
  }
}

TEST_F(SwarmTest, MainStreetKeepsTheCarsBehindTheUser) {
  for (bool main : {true, false}) {
    SCOPED_TRACE(main ? "main street" : "side street");
    ASSERT_TRUE(install(threePieces(1200, {})));
    seg(2)->info().isMagistralStreet = main;
    cars_.clear();
    VornCarEntity* car = addCar();
    const osg::Vec3f user(1450, -2, 0);
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(user);
    putAt(car, 2, true, 0, 100);  // 1050 behind on the same street
    const osg::Vec3f before = positionOf(car);
    bool moved = false;
    for (int i = 0; i < 500 && !moved; ++i) {
      swarm->update(user, heading());
      moved = (positionOf(car) - before).length() > 0.01;
    }
    EXPECT_EQ(!main, moved);
  }
}

TEST_F(SwarmTest, NoDrawFromAStreetWithoutLanes) {
  ASSERT_TRUE(install(threePieces(600, {})));
  seg(2)->info().lanes = 0;
  addCars(5);
  const osg::Vec3f user(600, -2, 0);
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(user);
  for (int i = 0; i < 20; ++i) swarm->update(user, heading());
  EXPECT_TRUE(swarm->getStartSlots().slots.empty());
  for (const auto& car : cars_) EXPECT_FALSE(driverOf(car.get())->isInit());
}

TEST_F(SwarmTest, CarAtRestAtADeadEndIsMoved) {
  ASSERT_TRUE(install(avenue()));
  const osg::Vec3f user(1310, -2, 0);
  VornCarEntity* car = addCar();
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(user);
  // Near the free end of the separate road, inside the cone ahead.
  putAt(car, 50, true, 0, 30);
  VornTrafficBaseCompDriver* driver = driverOf(car);
  swarm->update(user, heading());
  const osg::Vec3f kept = positionOf(car);
  ASSERT_TRUE(driver->isInit());
  run({driver}, 20.0, 0.1);
  ASSERT_TRUE(driver->isDeadEnd());
  const osg::Vec3f rest = positionOf(car);
  EXPECT_GT(rest.x(), kept.x());
  bool moved = false;
  for (int i = 0; i < 2000 && !moved; ++i) {
    swarm->update(user, heading());
    moved = (positionOf(car) - rest).length() > 0.01;
  }
  EXPECT_TRUE(moved);
  EXPECT_FALSE(driver->isDeadEnd());
  EXPECT_LT(positionOf(car).y(), 30.f);  // on the main road now
}

TEST_F(SwarmTest, ReplacedCarsLandFarAndOutOfSightAndTheIndexAnswersAsTheScan) {
  ASSERT_TRUE(install(scenegen::gridNetwork(144, 100)));  // 9 x 9 junctions, -400..400
  addCars(60);
  const double angle = kSwarmPi / 2;  // heading +y on a north-south street
  const osg::Vec3f user(0, -50, 0);
  const osg::Vec2f h(0, 1);
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(user, heading(angle));
  int placements = 0;
  for (int frame = 0; frame < 60; ++frame) {
    swarm->update(user, heading(angle));
    for (const osg::Vec3f& p : swarm->getPlacements()) {
      ++placements;
      const osg::Vec2f at = plane(p) - plane(user);
      EXPECT_GT(at.length(), Swarm::kFarRadius);
      EXPECT_FALSE(inSight(at, h));
    }
  }
  EXPECT_GT(placements, 20);

  kvo::srand15(5);
  const auto& segments = zelvutils::VornStreetManager::instance()->getSegments();
  int blocked = 0;
  for (int q = 0; q < 4000; ++q) {
    const VornStreetSegment* s = segments[kvo::rand15() % segments.size()];
    const bool o = kvo::rand15() % 2 == 0;
    const int lane = kvo::rand15() % 2 - 1;
    const double distance = kvo::rand15() % 100;
    const double margin = (kvo::rand15() % 2) + 1.0;
    const bool indexed = swarm->checkCarIntersection(s, o, lane, distance, 4.0, margin);
    ASSERT_EQ(swarm->checkCarIntersectionScan(s, o, lane, distance, 4.0, margin), indexed) << q;
    blocked += indexed ? 0 : 1;
  }
  EXPECT_GT(blocked, 0);
}

TEST_F(SwarmTest, UpdateDoesNothingOffTheStreetsAgainstAOneWayOrWithoutStartSlots) {
  struct Case {
    const char* what;
    int layout;  // 0 avenue, 1 one-way pair, 2 one free piece
  };
  for (const Case& c : {Case{"off every street", 0}, Case{"against the one-way", 1}, Case{"no start slot", 2}}) {
    SCOPED_TRACE(c.what);
    scenegen::Network net;
    if (c.layout == 0) net = avenue();
    if (c.layout == 1) {
      for (int i = 0; i < 3; ++i) net.addOneWayPair(i * 700.f, 0, (i + 1) * 700.f, 0, 20);
      net.link();
    }
    if (c.layout == 2) {
      net.add(0, 0, 2000, 0);
      net.link();
    }
    ASSERT_TRUE(install(net));
    cars_.clear();
    addCars(3);
    osg::Vec3f user(1000, -2, 0);
    osg::Quat rotation = heading();
    if (c.layout == 0) user = osg::Vec3f(-100, 700, 0);
    if (c.layout == 1) {
      bool order = true;
      const VornStreetSegment* s = zelvutils::VornStreetManager::instance()->findNearestSegment(plane(user), order);
      ASSERT_NE(nullptr, s);
      ASSERT_TRUE(s->isOneWay());
      rotation = s->getDir(s->getOneWayOrder()).x() > 0 ? heading(kSwarmPi) : heading();
    }
    osg::ref_ptr<TestSwarm> swarm = makeSwarm(user, rotation);
    for (const auto& car : cars_) driverOf(car.get())->setInit(false);
    for (int i = 0; i < 50; ++i) swarm->update(user, rotation);
    for (const auto& car : cars_) EXPECT_FALSE(driverOf(car.get())->isInit());
    EXPECT_TRUE(swarm->getPlacements().empty());
    if (c.layout != 1) continue;
    // Driven the right way, the same street takes cars.
    rotation = rotation * heading(kSwarmPi);
    int placed = 0;
    for (int i = 0; i < 200; ++i) {
      swarm->update(user, rotation);
      placed += static_cast<int>(swarm->getPlacements().size());
    }
    EXPECT_GT(placed, 0);
  }
}


TEST_F(SwarmTest, DrivingThroughTheLatticeNoCarIsPutOntoAnother) {
  // Streets of two pieces between junctions; more than 150 cars.
  ASSERT_TRUE(install(scenegen::gridNetwork(144, 100, 2)));
  addCars(300);
  constexpr double kStep = 0.1;
  double x = -350;
  double speed = 10;
  const auto user = [&] { return osg::Vec3f(static_cast<float>(x), -2.f, 0.f); };
  const auto rotation = [&] { return heading(speed > 0 ? 0.0 : kSwarmPi); };
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(user(), rotation());
  std::vector<VornTrafficBaseCompDriver*> drivers;
  for (const auto& car : cars_) drivers.push_back(driverOf(car.get()));
  frame(drivers, 0.0);
  int placed = 0, besideOwn = 0;
  std::vector<osg::Vec3f> before(cars_.size());
  for (int i = 0; i < static_cast<int>(200 / kStep); ++i) {
    frame(drivers, kStep);
    x += speed * kStep;
    if (std::fabs(x) > 350) speed = -speed;
    for (size_t a = 0; a < cars_.size(); ++a) before[a] = positionOf(cars_[a].get());
    swarm->update(user(), rotation());
    // A car the swarm has just put down stands clear of every other (cars
    // already driving may meet in a junction: that is the drivers' affair).
    for (size_t a = 0; a < cars_.size(); ++a) {
      if (!drivers[a]->isInit() || positionOf(cars_[a].get()) == before[a]) continue;
      ++placed;
      // Whole on its lane: a front past the lane's end stands at rest in the
      // junction, where the light no longer holds it.
      const zelvutils::RoadElementPosition* at = drivers[a]->getRoadPosition();
      const zelvutils::RoadElement* e = at->getRoadElement();
      ASSERT_NE(nullptr, e);
      EXPECT_FALSE(e->isIntersection()) << "car " << a << " at " << i * kStep << " s";
      EXPECT_GE(at->getT(), 0.0) << "car " << a << " at " << i * kStep << " s";
      EXPECT_LE(at->getT() + drivertest::kCarLength, e->getLength() + 1e-6)
          << "car " << a << " put with its front past its lane's end at " << i * kStep << " s";
      for (size_t b = 0; b < cars_.size(); ++b) {
        if (b == a || !drivers[b]->isInit()) continue;
        EXPECT_FALSE(drivertest::overlap(
            drivertest::footprintOf(cars_[a]->getPhysics(), drivertest::kCarLength, drivertest::kCarWidth),
            drivertest::footprintOf(cars_[b]->getPhysics(), drivertest::kCarLength, drivertest::kCarWidth)))
            << "car " << a << " put onto car " << b << " at " << i * kStep << " s";
      }
    }
    // The overlap test asks only the cars filed on a segment and beside it:
    // it answers as the scan around cars crossing junctions and joints.
    if (i % 100 == 50)
      for (size_t a = 0; a < cars_.size(); a += 10) {
        const VornStreetSegment* own = drivers[a]->isInit() ? drivers[a]->getCurrentSegment() : nullptr;
        if (!own) continue;
        std::vector<const VornStreetSegment*> near{own};
        for (const zelvutils::VornStreetCorner* corner : {own->getBeginCorner(true), own->getEndCorner(true)})
          if (corner)
            for (const VornStreetSegment* x : corner->getSegments())
              if (std::find(near.begin(), near.end(), x) == near.end()) near.push_back(x);
        for (const VornStreetSegment* x : near)
          for (const bool o : {true, false})
            for (int lane = -1; lane <= 1; ++lane) {
              const double d = x->getDistance(plane(positionOf(cars_[a].get())), o);
              const bool indexed = swarm->checkCarIntersection(x, o, lane, d, 4.0, 1.0);
              ASSERT_EQ(swarm->checkCarIntersectionScan(x, o, lane, d, 4.0, 1.0), indexed)
                  << "car " << a << " at " << i * kStep << " s";
              if (!indexed && x != own) ++besideOwn;
            }
      }
  }
  EXPECT_GT(placed, 10);
  EXPECT_GT(besideOwn, 0);  // some car reached over a joint or into a junction's exit
}

// The user car's start on generated layouts (a lawn partition and a tram
// track between the avenue's directions, one-way streets, a lattice with
// streets of two pieces): no car is put in the user car's lane within the
// distance kept free of parked cars at a start position; the swarm never
// asks a driver for a place off the lane (the driver refuses it), however
// near the stop lines its draws fall; and a car without a place stands
// parked below the ground, never in a lane.
TEST_F(SwarmTest, StartsAreKeptClearAndNoCarIsLeftInALaneWithoutAPlace) {
  constexpr double kKept = 15.0;  // units free of parked cars around a start position
  constexpr int kCars = 40;
  struct Layout {
    const char* name;
    scenegen::Network net;
    int buses, trams;
    int wideDraws;  // starts on each two-lane street: the town's avenue has a partition
  };
  const Layout layouts[] = {{"town", scenegen::town(), 3, 4, 12},
                            {"crossing of two-lane streets", scenegen::crossing(2), 0, 0, 1},
                            {"lattice", scenegen::gridNetwork(144, 100), 2, 0, 1},
                            {"lattice of split streets", scenegen::gridNetwork(144, 100, 2), 0, 0, 1}};
  unsigned seed = 1;
  int starts = 0, placed = 0;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_TRUE(install(layout.net));
    const auto& segments = zelvutils::VornStreetManager::instance()->getSegments();
    const std::size_t every = std::max<std::size_t>(1, segments.size() / 6);
    for (std::size_t k = 0; k < segments.size(); k += every) {
      VornStreetSegment* s = segments[k];
      // Where a partition lies between the directions, the drawn point lies
      // beside the lane: more draws there.
      const int draws = s->getTotalLanes(true) > 1 ? layout.wideDraws : 1;
      for (int draw = 0; draw < draws; ++draw)
      for (const bool o : {true, false}) {
        for (int lane = 0; lane < s->getTotalLanes(o); ++lane) {
          const zelvutils::RoadElement* e = zelvutils::RoadElementManager::instance()->findElement(s, o, lane, true);
          if (!e) continue;
          SCOPED_TRACE("start on segment " + std::to_string(s->getId()) + " order " + std::to_string(o) +
                       " lane " + std::to_string(lane));
          ++starts;
          const osg::Vec3f user = e->getXYPosition(e->getLength() / 2, 0.0);
          const osg::Vec3f dir = e->getDir(e->getLength() / 2);
          const osg::Quat rotation = heading(std::atan2(dir.y(), dir.x()));
          TrafficManager::setInstanceForTest(nullptr);
          cars_.clear();
          // Lengths whose halves, added to a lane's start, round.
          for (int i = 0; i < kCars; ++i) addCar(VornCarState::CAR, -1, 3.27 + 0.53 * (i % 5));
          addCars(layout.buses, VornCarState::BUS);
          for (int i = 0; i < layout.trams; ++i) addCar(VornCarState::TRAM, 0, 6.0);
          std::vector<VornTrafficBaseCompDriver*> drivers;
          for (const auto& car : cars_) drivers.push_back(driverOf(car.get()));
          kvo::srand15(seed++);

          // The drivers' messages go to the standard output; the findings
          // are reported once it is given back.
          std::vector<std::string> near, standing;
          testing::internal::CaptureStdout();
          osg::ref_ptr<TestSwarm> swarm = makeSwarm(user, rotation);
          for (const auto& car : cars_) {
            const VornTrafficBaseCompDriver* d = driverOf(car.get());
            if (!d->isInit()) continue;
            ++placed;
            if (d->getCurrentSegment() != s || d->getCurrentOrder() != o || d->getCurrentLane() != lane) continue;
            const double apart = (plane(positionOf(car.get())) - plane(user)).length();
            if (!(apart > kKept)) near.push_back(std::to_string(apart));
          }
          // Some seconds of traffic: cars left far behind are put down anew.
          for (int f = 0; f < 100; ++f) {
            frame(drivers, 0.1);
            swarm->update(user, rotation);
            for (const auto& car : cars_)
              if (!driverOf(car.get())->isInit() && !(positionOf(car.get()).z() < 0.f))
                standing.push_back("frame " + std::to_string(f));
          }
          const std::string out = testing::internal::GetCapturedStdout();
          EXPECT_TRUE(near.empty()) << "cars in the start's lane " << near.front() << " units from it";
          EXPECT_TRUE(standing.empty()) << "a car without a place above the ground, " << standing.front();
          EXPECT_EQ(std::string::npos, out.find("placement refused")) << out.substr(0, 400);
          EXPECT_EQ(std::string::npos, out.find("Failed to set comp car")) << out.substr(0, 400);
        }
      }
    }
  }
  EXPECT_GT(starts, 30);
  EXPECT_GT(placed, 5 * starts);
}

// Two trams of a route on a one-way street with room for one: the one
// that found no place stays parked and out of any train, so the placed one
// runs alone on its track instead of being posed ahead of a partner that
// stands nowhere.
TEST_F(SwarmTest, ATramWithoutAPlaceIsNotCoupled) {
  scenegen::Network net;
  net.addOneWayPair(0, 0, 40, 0, 20);
  net.link();
  net.code(1, 2001);
  ASSERT_TRUE(install(net));
  VornCarEntity* placed = addCar(3, 0, 12);
  VornCarEntity* left = addCar(3, 0, 12);
  osg::ref_ptr<TestSwarm> swarm = makeSwarm(osg::Vec3f(1000, 1000, 0));
  ASSERT_TRUE(driverOf(placed)->isInit());
  ASSERT_FALSE(driverOf(left)->isInit());
  for (VornCarEntity* car : {placed, left})
    EXPECT_EQ(VornTramwayDriver::NOT_CONNECTED, dynamic_cast<VornTramwayDriver*>(car->getDriver())->getConnectionRole());
  const osg::Vec3f at = positionOf(placed);
  run({driverOf(placed), driverOf(left)}, 0.5, 0.1);
  EXPECT_LT((positionOf(placed) - at).length(), 5.f);
  EXPECT_LT(positionOf(left).z(), 0.f);
}
