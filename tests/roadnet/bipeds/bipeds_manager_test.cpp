// The pedestrian manager: the crowd it makes, the number shown, placement
// around the user car, the wild pedestrian's rules, the hit test, the zebra
// count, the cluster stream and the record block.
#include <hud/VornHUD.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <kvo/rand15.h>
#include <roadnet/BipedManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetRecords.h>
#include "streets_fixture.h"

using namespace zelvutils;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The manager with its steps and lists open to the tests.
class Manager : public BipedManager {
 public:
  using BipedManager::activeBipeds;
  using BipedManager::carPosition;
  using BipedManager::placeWalkBipeds;
  using BipedManager::repositionStopBipeds;
  using BipedManager::repositionWalkBipeds;
  using BipedManager::repositionWildBipeds;
  using BipedManager::setBipedPosition;
  using BipedManager::spareBipeds;
  using BipedManager::stopSegment;
  using BipedManager::unplacedBipeds;

  // The index is a place in the active list, not an id. The two agree in these tests because
  // pedestrians are switched off from the end of the list and come back in the reverse order.
  Biped* at(int i) const { return activeBipeds[i].get(); }
  bool unplaced(int i) const { return unplacedBipeds.count(activeBipeds[i]) > 0; }
  // The getter gives a const pointer. The cast is needed because the wild pedestrian's test parks
  // it elsewhere between calls, which changes it.
  BipedWildStrategy* wild() const { return const_cast<BipedWildStrategy*>(getWildBiped()); }
};

// A strategy that stands still, at a zebra or not.
class Standing : public BipedStrategy {
 public:
  // The zebra is held as a plain pointer and may be null, so whoever makes a Standing must keep
  // the zebra alive as long as the strategy is in use.
  Standing(StreetZebra* z, const osg::Vec3f& p) : z_(z), p_(p) {}
  void update(Biped*, double, int) override {}
  StreetZebra* zebra() const override { return z_; }
  osg::Vec3f position() const override { return p_; }

 private:
  StreetZebra* z_;
  osg::Vec3f p_;
};

// Turns a place in street coordinates, t along the segment and d across it as seen in direction o,
// into a world position at height 0.
osg::Vec3f ground(const VornStreetSegment* s, double t, double d, bool o) {
  const osg::Vec2f p = s->convertFromStreetCoord(osg::Vec2f(t, d), o);
  return osg::Vec3f(p.x(), p.y(), 0.0f);
}

class BipedManagerTest : public RoadnetTest {
 protected:
  // The HUD has to exist before freshRecorder() hands it to the recorder. The fixed seed makes
  // draws from this generator repeat from run to run, which the tests that count drawn places and
  // directions lean on.
  void SetUp() override {
    RoadnetTest::SetUp();
    hud_ = new VornHUD();
    freshRecorder();
    kvo::srand15(7);
  }
  // The recorder instance is shared by the process, so it is cleared here to keep one test's
  // recorder from reaching the next.
  void TearDown() override {
    StateRecorder::setInstanceForTest(nullptr);
    RoadnetTest::TearDown();
  }
  // Replaces the shared recorder. The local reference ends on return, so the plain pointer handed
  // back relies on the installed instance to keep the recorder alive.
  StateRecorder* freshRecorder() {
    osg::ref_ptr<StateRecorder> r = new StateRecorder();
    r->setHUD(hud_.get());
    StateRecorder::setInstanceForTest(r.get());
    return r.get();
  }
  // A manager of that many walking pedestrians and kinds; kind k's ground
  // offset is k, so a pedestrian's h0 names its kind.
  osg::ref_ptr<Manager> make(int walking, int kinds = 3, bool primary = true) {
    // Kinds are added before initWith(), which deals them out while making the pedestrians. The
    // clock reads now_ through the fixture, so a test moves time by assigning now_, and the
    // manager must not outlive the fixture.
    osg::ref_ptr<Manager> m = new Manager;
    m->setClock([this] { return now_; });
    for (int k = 1; k <= kinds; ++k) {
      BipedKindSettings s;
      s.h0 = k;
      m->addKind(new BipedDescription(k, BipedScan(), s), nullptr);
    }
    // Only one stdout capture can be open at a time, so make() must not be called inside another
    // one. Each call overwrites out_ with what its own initWith() printed.
    CaptureStdout();
    m->initWith(primary, walking);
    out_ = GetCapturedStdout();
    return m;
  }
  // Three animations (ids 0 to 2) in every view of every pedestrian.
  static void animate(Manager* m) {
    BipedAnimationList list;
    for (int id = 0; id < 3; ++id) {
      list.push_back(new BipedAnimation);
      list.back()->set(id, 0, AnimWalk, 10 * id, 5);
    }
    for (auto& b : m->activeBipeds) {
      for (int v = 0; v < 4; ++v) b->setAnimations(OrientationType(v), list);
      b->reset();
    }
  }

  osg::ref_ptr<VornHUD> hud_;
  // The time the manager's clock returns, in seconds.
  double now_ = 100.0;
  std::string out_;
};

TEST_F(BipedManagerTest, MakesRolesAndKindsInTurn) {
  struct Case {
    const char* name;
    int walking, kinds, bipeds;
    const char* out;
  };
  // The total is 1 wild, 20 bus and the walkers, so ten walkers give 31. Asking for no walkers
  // gives no pedestrians at all, not even the wild and bus ones.
  const Case cases[] = {
      {"no walkers", 0, 3, 0, "Walking bipeds: 0\nBus bipeds: 0\n"},
      {"ten walkers", 10, 3, 31, "Walking bipeds: 10\nBus bipeds: 20\n"},
      // Kinds are taken in turn: without one no pedestrian is made.
      {"no kind", 10, 0, 0, "No pedestrian kind loaded: no bipeds\nWalking bipeds: 0\nBus bipeds: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    osg::ref_ptr<Manager> m = make(c.walking, c.kinds);
    EXPECT_EQ(c.out, out_);
    EXPECT_TRUE(m->isInit());
    EXPECT_FALSE(m->getOn());
    ASSERT_EQ(unsigned(c.bipeds), m->numberOfBipeds());
    EXPECT_EQ(unsigned(c.bipeds), m->getNumChildren());
    EXPECT_EQ(c.bipeds > 0, m->getWildBiped() != nullptr);
    for (int i = 0; i < c.bipeds; ++i) {
      Biped* b = m->at(i);
      EXPECT_EQ(i, b->id());
      // With three kinds, pedestrian 5 gets 1 + 5 % 3 = 3 and pedestrian 6 starts again at 1. In
      // the case without kinds the loop does not run, so there is no division by zero.
      EXPECT_EQ(1 + i % c.kinds, b->h0()) << i;
      EXPECT_TRUE(m->unplaced(i));
      EXPECT_TRUE(b->enabled());
      const bool wild = dynamic_cast<BipedWildStrategy*>(b->strategy()) != nullptr;
      const bool bus = dynamic_cast<BipedBusStrategy*>(b->strategy()) != nullptr;
      const bool walk = dynamic_cast<BipedWalkStrategy*>(b->strategy()) != nullptr;
      // The role follows from the index: 0 is wild, 1 to 20 are bus and 21 onwards walk. The other
      // tests rely on this when they cast the strategy of pedestrian 21 and above to the walking
      // one.
      EXPECT_EQ(i == 0, wild) << i;
      EXPECT_EQ(i >= 1 && i <= 20, bus) << i;
      EXPECT_EQ(i >= 21, walk) << i;
    }
    if (c.bipeds > 0) {
      EXPECT_EQ(m->at(0)->strategy(), m->getWildBiped());
      EXPECT_EQ(3.0, m->at(5)->h0());
      EXPECT_EQ(1.0, m->at(6)->h0());
    }
  }
  // The count goes into the recorder for a record made in this run.
  EXPECT_EQ(10, StateRecorder::instance()->getNumBipeds());
}

TEST_F(BipedManagerTest, ALoadedRecordSetsTheWalkers) {
  StateRecorder* r = StateRecorder::instance();
  // The count is set before the recording starts and differs from the 10 asked of make() below, so
  // the printed number tells which of the two was used.
  r->setNumBipeds(7);
  r->setStarted(true);
  r->startFrame(1.0);
  r->startManualRecord();
  r->putInt(0);
  r->startFrame(1.5);
  r->stopManualRecord();
  r->startManualReplay();  // saves the record file
  r->stopManualReplay();
  // This file has to be in place before the next recorder is made, since that recorder is expected
  // to come up in from-file mode.
  kvotest::writeText("recordf2.b1", "x");
  // Swallows what the new recorder prints, and closes the capture again before make() opens its
  // own.
  CaptureStdout();
  StateRecorder* loaded = freshRecorder();
  GetCapturedStdout();
  ASSERT_TRUE(loaded->fromFileMode());
  osg::ref_ptr<Manager> m = make(10);
  // The 7 from the record wins over the 10 passed in, and the total is 1 + 20 + 7 = 28. Only the
  // walkers change; the bus pedestrians stay at 20.
  EXPECT_EQ("Walking bipeds: 7\nBus bipeds: 20\n", out_);
  EXPECT_EQ(28u, m->numberOfBipeds());
}

TEST_F(BipedManagerTest, NumberOfBipedsSwitchesFromTheEnd) {
  osg::ref_ptr<Manager> m = make(10);
  // A new manager has everybody marked as unplaced. Clearing the marks first means that those seen
  // later come from switching pedestrians on.
  m->unplacedBipeds.clear();
  // A number above the crowd is cut to its size, here 31, and switching nobody on leaves no new
  // marks.
  m->setNumberOfBipeds(1000);
  EXPECT_EQ(31u, m->currentNumberOfBipeds());
  EXPECT_TRUE(m->unplacedBipeds.empty());

  m->setNumberOfBipeds(5);
  ASSERT_EQ(5u, m->currentNumberOfBipeds());
  EXPECT_EQ(31u, m->numberOfBipeds());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(i, m->at(i)->id());
  ASSERT_EQ(26u, m->spareBipeds.size());
  for (size_t k = 0; k < 26; ++k) {
    // The last in the list goes first, so the spare list runs from id 30 down to id 5. Taking from
    // its back therefore restores the old order.
    EXPECT_EQ(30 - int(k), m->spareBipeds[k]->id());
    EXPECT_FALSE(m->spareBipeds[k]->enabled());
    // A node mask of 0 keeps OpenSceneGraph's traversals out of the node, so a spare pedestrian is
    // not drawn although it still exists.
    EXPECT_EQ(0u, m->spareBipeds[k]->pat()->getNodeMask());
  }
  EXPECT_TRUE(m->unplacedBipeds.empty());

  // Back on in the reverse order of switching off, each to be placed anew.
  m->setNumberOfBipeds(31);
  ASSERT_EQ(31u, m->currentNumberOfBipeds());
  for (int i = 0; i < 31; ++i) {
    EXPECT_EQ(i, m->at(i)->id());
    EXPECT_TRUE(m->at(i)->enabled());
    // Pedestrians 0 to 4 were never switched off and keep their places; 5 to 30 need new ones.
    EXPECT_EQ(i >= 5, m->unplaced(i)) << i;
  }
}

TEST_F(BipedManagerTest, WalkersKeepOffMainStreets) {
  build(scenegen::straightRoad(3, 100));
  VornStreetSegment* car = seg(2);
  // The neighbour is found through the corner at the end of the car's direction, so the test does
  // not depend on how the fixture orders its segments.
  const VornStreetSegment* ahead = car->getEndCorner(true)->getAnotherSegment(car);
  ASSERT_NE(nullptr, ahead);
  // Street ends 5 units inside each end.
  for (int i = 1; i <= 3; ++i) seg(i)->info().streetEnd[0] = seg(i)->info().streetEnd[1] = 95;
  const osg::Vec3f carPos = ground(car, 50, 0, true);

  // On a main street only the streets beyond its end corner take walkers.
  car->info().isMagistralStreet = true;
  osg::ref_ptr<Manager> m = make(10);
  m->initBipeds(carPos, car, true);
  for (int i = 21; i < 31; ++i) {
    EXPECT_FALSE(m->unplaced(i)) << i;
    const BipedWalkStrategy* w = static_cast<BipedWalkStrategy*>(m->at(i)->strategy());
    EXPECT_EQ(ahead, w->segment());
  }
  // However far the car, nothing is marked or placed on the main street.
  m->repositionWalkBipeds(carPos + osg::Vec3f(5000, 0, 0), car, true);
  for (int i = 21; i < 31; ++i) EXPECT_FALSE(m->unplaced(i)) << i;

  // Off the main street, walkers more than 200 units away are placed anew.
  car->info().isMagistralStreet = false;
  // Only the position passed in moves back by 300 units while the segment stays the same, so
  // walkers exceed the distance limit and the car's own street is now open to them as well.
  m->repositionWalkBipeds(ground(car, 50, 0, true) - osg::Vec3f(300, 0, 0), car, true);
  int onCar = 0;
  for (int i = 21; i < 31; ++i) {
    EXPECT_FALSE(m->unplaced(i)) << i;
    const BipedWalkStrategy* w = static_cast<BipedWalkStrategy*>(m->at(i)->strategy());
    EXPECT_TRUE(w->segment() == car || w->segment() == ahead);
    onCar += w->segment() == car;
  }
  // Both streets qualify now, so the ten draws should put at least one walker on the car's street.
  // Without this check, a manager that still avoided that street would pass.
  EXPECT_GT(onCar, 0);

  // No qualifying stretch at all: the walkers stay unplaced.
  car->info().isMagistralStreet = true;
  seg(3)->info().isMagistralStreet = true;
  // A new manager is needed because the first one's walkers already have places. Here the marks
  // from creation must survive initBipeds().
  osg::ref_ptr<Manager> none = make(10);
  none->initBipeds(carPos, car, true);
  for (int i = 21; i < 31; ++i) EXPECT_TRUE(none->unplaced(i)) << i;
}

TEST_F(BipedManagerTest, SetBipedPositionDrawsWithinTheStretch) {
  build(scenegen::straightRoad(1, 50));
  VornStreetSegment* s = seg(1);
  // The limits 3 and 50 passed below are narrowed by the street itself, to 8 at the beginning and
  // 20 at the end. Whole-unit draws then give 8 to 19, which is the 12 different values counted
  // after the loop.
  s->info().length = 50;
  s->info().streetEnd[0] = 20;  // getStreetEnd(true)
  s->info().streetEnd[1] = 42;  // getStreetBegin(true) = 50 - 42
  ASSERT_EQ(8.0, s->getStreetBegin(true));
  osg::ref_ptr<Manager> m = make(1);
  BipedWalkStrategy* w = static_cast<BipedWalkStrategy*>(m->at(21)->strategy());
  std::set<int> seen;
  std::set<bool> dirs, sides;
  for (int k = 0; k < 200; ++k) {
    ASSERT_TRUE(m->setBipedPosition(w, s, true, 3.0, 50.0));
    EXPECT_EQ(s, w->segment());
    // The distance is measured in the walker's own direction, which is drawn too, so a walker
    // going the other way has to be mirrored by 50 - t before the limits can be compared.
    const double t = s->getDistance(osg::Vec2f(w->position().x(), w->position().y()), w->order());
    // The same place measured from the segment's start in direction true.
    const double along = w->order() ? t : 50.0 - t;
    EXPECT_GE(along, 8.0 - 1e-3);
    EXPECT_LE(along, 19.0 + 1e-3);
    seen.insert(static_cast<int>(std::lround(along)));
    dirs.insert(w->order());
    sides.insert(w->side());
  }
  EXPECT_EQ(12u, seen.size());
  EXPECT_EQ(2u, dirs.size());
  EXPECT_EQ(2u, sides.size());
  // A stretch of 1 unit or less takes nobody.
  EXPECT_FALSE(m->setBipedPosition(w, s, true, 19.0, 50.0));
}

TEST_F(BipedManagerTest, WildPedestrianRules) {
  build(scenegen::straightRoad(2, 200));
  VornStreetSegment* s = seg(1);
  VornStreetSegment* elsewhere = seg(2);
  const double L = s->getLength();
  osg::ref_ptr<Manager> m = make(1);
  BipedWildStrategy* wild = m->wild();
  // Placed at this time with the car this far along its segment?
  auto placedAt = [&](double t, double d) {
    wild->setInitialPosition(elsewhere, true, 0.0);
    now_ = t;
    m->repositionWildBipeds(ground(s, d, 0, true), s, true);
    if (wild->segment() != s) return false;
    // Distance in front of the car, whichever way the pedestrian walks. Against the car's
    // direction its t counts from the far end, hence L - t - d.
    const double ahead = wild->order() ? wild->t() - d : L - wild->t() - d;
    EXPECT_GE(ahead, 10.0 - 1e-3);
    EXPECT_LE(ahead, 28.0 + 1e-3);
    // Places lie 2 units apart, from 10 to 28. The small addition keeps a value rounded to just
    // under an even number, such as 11.99999, from leaving a remainder near 2.
    EXPECT_NEAR(0.0, std::fmod(ahead + 1e-4, 2.0), 1e-3);
    EXPECT_FALSE(m->unplaced(0));
    return true;
  };
  m->setBipedOnRoadProbability(20.0);
  now_ = 0.0;
  EXPECT_FALSE(placedAt(5.0, 0.0));  // 5 s since the start: not yet
  // The wait must be longer than 5 s, and it restarts at a placement: after 5.5 the time 10.5 is
  // refused and 10.6 taken. The refused try at 10.5 does not restart it.
  EXPECT_TRUE(placedAt(5.5, 0.0));
  EXPECT_FALSE(placedAt(10.5, 0.0));  // exactly 5 s later
  EXPECT_TRUE(placedAt(10.6, 0.0));
  EXPECT_FALSE(placedAt(20.0, L - 50.0));  // 50 units left
  EXPECT_TRUE(placedAt(30.0, L - 51.0));
  std::set<bool> orders;
  for (int k = 0; k < 40; ++k) {
    // Steps of 6 s exceed the wait and 20 units along leaves enough road, so neither rule can
    // refuse a placement here.
    ASSERT_TRUE(placedAt(40.0 + 6.0 * k, 20.0));
    orders.insert(wild->order());
  }
  EXPECT_EQ(2u, orders.size());
  m->setBipedOnRoadProbability(0.0);
  // The last placement was at 40 + 6 * 39 = 274, so the wait is long over and only the zero
  // probability can refuse.
  for (int k = 0; k < 40; ++k) EXPECT_FALSE(placedAt(400.0 + 6.0 * k, 0.0));
}

TEST_F(BipedManagerTest, StopSearchEndsOnARing) {
  build(scenegen::ringRoad(6, 100));
  osg::ref_ptr<Manager> m = make(1);
  // No stop and no junction anywhere: the search comes back and gives up.
  m->repositionStopBipeds(osg::Vec3f(), seg(1), true);
  EXPECT_EQ(nullptr, m->stopSegment);
  EXPECT_TRUE(m->unplaced(1));
  // A stop three joints ahead is found.
  seg(4)->info().hasStopStation[0] = true;
  m->repositionStopBipeds(osg::Vec3f(), seg(1), true);
  EXPECT_EQ(seg(4), m->stopSegment);
}

TEST_F(BipedManagerTest, CheckImpactCorridor) {
  osg::ref_ptr<Manager> m = make(10);
  m->setOn(true);
  // The hit test passes over unplaced pedestrians, and after make() all of them are unplaced. The
  // rest of the crowd is then parked far away so that only the one under test can be hit.
  m->unplacedBipeds.clear();
  for (auto& b : m->activeBipeds) b->setPosition(osg::Vec3f(1000, 1000, 0), osg::Vec3f(1, 0, 0));
  const osg::Vec3f from(0, 0, 0), to(10, 0, 0);
  struct Case {
    const char* name;
    osg::Vec3f at;
    bool hit;
  };
  // The corridor runs from x = 0 to 10 and is 4 wide, thus 2 to each side, with its edges
  // included. Height does not count: a pedestrian 3 units up is hit, and the position given back
  // keeps that height.
  const Case cases[] = {
      {"left edge", {5, 2, 0}, true},       {"right edge", {5, -2, 0}, true},
      {"at from", {0, 0, 0}, true},         {"at to", {10, 0, 0}, true},
      {"above the middle", {5, 0, 3}, true}, {"beside", {5, 2.01f, 0}, false},
      {"beyond to", {10.01f, 0, 0}, false}, {"behind from", {-0.01f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A hit marks pedestrian 22 as unplaced, so without this the next case would miss it whatever
    // its position.
    m->unplacedBipeds.clear();
    m->at(22)->setPosition(c.at, osg::Vec3f(1, 0, 0));
    osg::Vec3f hit;
    EXPECT_EQ(c.hit, m->checkImpact(from, to, 4.0, hit));
    if (c.hit) {
      EXPECT_EQ(c.at, hit);
      EXPECT_TRUE(m->unplaced(22));
    }
    m->at(22)->setPosition(osg::Vec3f(1000, 1000, 0), osg::Vec3f(1, 0, 0));
  }

  // The first in list order; a hit one is left out until placed again.
  m->unplacedBipeds.clear();
  // Pedestrian 25 is nearer to the start than 22, yet 22 is reported first, which shows that list
  // order decides and not distance.
  m->at(25)->setPosition(osg::Vec3f(3, 0, 0), osg::Vec3f(1, 0, 0));
  m->at(22)->setPosition(osg::Vec3f(7, 0, 0), osg::Vec3f(1, 0, 0));
  osg::Vec3f hit;
  ASSERT_TRUE(m->checkImpact(from, to, 4.0, hit));
  EXPECT_EQ(osg::Vec3f(7, 0, 0), hit);
  ASSERT_TRUE(m->checkImpact(from, to, 4.0, hit));
  EXPECT_EQ(osg::Vec3f(3, 0, 0), hit);
  EXPECT_FALSE(m->checkImpact(from, to, 4.0, hit));

  // A corridor without length, a switched-off pedestrian, pedestrians off.
  m->unplacedBipeds.clear();
  EXPECT_FALSE(m->checkImpact(osg::Vec3f(3, 0, 0), osg::Vec3f(3, 0, 0), 4.0, hit));
  // The ends differ in height alone. Length is measured on the ground, so this corridor is empty
  // as well.
  EXPECT_FALSE(m->checkImpact(osg::Vec3f(3, 0, 0), osg::Vec3f(3, 0, 5), 4.0, hit));
  m->at(22)->setEnabled(false);
  m->at(25)->setEnabled(false);
  EXPECT_FALSE(m->checkImpact(from, to, 4.0, hit));
  // Pedestrian 22 stands in the corridor, enabled and unmarked, so only the manager's own switch
  // can prevent the hit.
  m->at(22)->setEnabled(true);
  m->setOn(false);
  EXPECT_FALSE(m->checkImpact(from, to, 4.0, hit));
}

TEST_F(BipedManagerTest, ZebraCountsTheRightHalfBeyondTheStrip) {
  build(scenegen::straightRoad(1, 100));
  VornStreetSegment* s = seg(1);
  s->info().demarcationHalfWidth = 1.0;
  // The zebras are declared before the manager and so outlive it, which matters because the
  // Standing strategies point to them.
  StreetZebra zebra(s, 50, true), other(s, 80, true);
  osg::ref_ptr<Manager> m = make(10);
  m->setOn(true);
  struct Walker {
    StreetZebra* at;
    double deviation;  // for direction true
    bool enabled;
  };
  // With a strip half width of 1, right means a deviation below -1. In direction true only the
  // enabled -3 counts, since -1 lies on the strip's edge. In direction false the signs turn, and
  // only 2 counts, as -2.
  const Walker walkers[] = {
      {&zebra, -3.0, true},  {&zebra, -1.0, true}, {&zebra, 0.0, true}, {&zebra, 0.5, true},
      {&zebra, 2.0, true},   {&other, -3.0, true}, {nullptr, -3.0, true}, {&zebra, -3.0, false},
  };
  for (int k = 0; k < 8; ++k) {
    Biped* b = m->at(21 + k);
    // Everybody stands 50 units along, even the one at the other zebra, so what counts is the
    // zebra named by the strategy and not the place.
    b->setStrategy(new Standing(walkers[k].at, ground(s, 50, walkers[k].deviation, true)));
    b->setEnabled(walkers[k].enabled);
  }
  EXPECT_EQ(1, m->bipedsNumOnZebraRightSide(&zebra, true));
  EXPECT_EQ(1, m->bipedsNumOnZebraRightSide(&zebra, false));
  EXPECT_EQ(1, m->bipedsNumOnZebraRightSide(&other, true));
  CaptureStdout();
  EXPECT_EQ(0, m->bipedsNumOnZebraRightSide(nullptr, true));
  EXPECT_EQ("Zero zebra\n", GetCapturedStdout());
}

TEST_F(BipedManagerTest, StreamFromMasterToSlave) {
  osg::ref_ptr<Manager> master = make(20);
  animate(master.get());
  master->setOn(true);
  // The master holds 41 pedestrians but sends only its 35 active ones.
  master->setNumberOfBipeds(35);
  for (int i = 0; i < 35; ++i) {
    Biped* b = master->at(i);
    // Position, animation and frame vary with the index, so poses given to the wrong pedestrian
    // would show.
    b->setPosition(osg::Vec3f(i, 2.0f * i, 0.5f), osg::Vec3f(0, 1, 0));
    b->setAnimationById(i % 3);
    b->setCurrentFrame(i % 5);
  }
  master->carPosition.set(1, 2, 0);
  DataConverter out;
  master->write(&out);
  // A marker behind the block. Reading it back as 777 proves that a slave consumed the whole
  // block, including poses it has no pedestrian for.
  out.write4(std::int32_t(777));

  // Slaves holding more pedestrians than the master sends, and fewer: the
  // surplus of the stream is read past.
  for (int walking : {30, 10}) {
    SCOPED_TRACE(walking);
    osg::ref_ptr<Manager> slave = make(walking, 3, false);
    animate(slave.get());
    DataConverter in;
    in.load(out.bytes());
    slave->read(&in);
    EXPECT_TRUE(slave->getOn());
    // A slave with 30 walkers holds 51 pedestrians and shows 35; one with 10 holds 31 and reads
    // past the remaining 4.
    const int held = std::min(35, 21 + walking);
    ASSERT_EQ(unsigned(held), slave->currentNumberOfBipeds());
    for (int i = 0; i < held; ++i) {
      const Biped* a = master->at(i);
      const Biped* b = slave->at(i);
      EXPECT_EQ(a->position(), b->position()) << i;
      EXPECT_EQ(a->dir(), b->dir());
      EXPECT_EQ(a->currentAnimation()->id(), b->currentAnimation()->id());
      EXPECT_EQ(a->currentFrame(), b->currentFrame());
      EXPECT_TRUE(b->enabled());
    }
    EXPECT_EQ(osg::Vec3f(1, 2, 0), slave->carPosition);
    EXPECT_EQ(777, in.read4());
  }

  // An animation id outside the list is ignored.
  osg::ref_ptr<Manager> slave = make(10, 3, false);
  animate(slave.get());
  slave->at(0)->setAnimationById(1);
  // Builds a block by hand in the order read() expects: on flag, car position, count, and for each
  // pedestrian the position, direction, animation id and frame. Id 3 is one past the last known,
  // 2, while the frame that follows is still taken.
  DataConverter odd;
  odd.write1(1);
  odd.write(osg::Vec3f());
  odd.write4(std::int32_t(1));
  odd.write(osg::Vec3f(4, 5, 0));
  odd.write(osg::Vec3f(1, 0, 0));
  odd.write4(std::int32_t(3));
  odd.write4(std::int32_t(2));
  DataConverter in;
  in.load(odd.bytes());
  slave->read(&in);
  EXPECT_EQ(1, slave->at(0)->currentAnimation()->id());
  EXPECT_EQ(2u, slave->at(0)->currentFrame());

  // Flag 0 hides the slave's pedestrians and nothing more is read; 1 shows them.
  slave->setNumberOfBipeds(31);
  master->setOn(false);
  DataConverter off;
  master->write(&off);
  EXPECT_EQ(1u, off.size());
  // Follows the single flag byte, so reading 55 afterwards shows that the slave stopped right
  // after the flag.
  off.write4(std::int32_t(55));
  DataConverter offIn;
  offIn.load(off.bytes());
  slave->read(&offIn);
  EXPECT_FALSE(slave->getOn());
  for (auto& b : slave->activeBipeds) EXPECT_FALSE(b->enabled());
  EXPECT_EQ(55, offIn.read4());
  master->setOn(true);
  DataConverter onOut;
  master->write(&onOut);
  DataConverter onIn;
  onIn.load(onOut.bytes());
  slave->read(&onIn);
  EXPECT_TRUE(slave->getOn());
  for (auto& b : slave->activeBipeds) EXPECT_TRUE(b->enabled());
}

TEST_F(BipedManagerTest, RecordBlockReplays) {
  StateRecorder* r = StateRecorder::instance();
  osg::ref_ptr<Manager> m = make(10);
  animate(m.get());
  m->setOn(true);
  m->setNumberOfBipeds(2);
  r->setStarted(true);
  r->startFrame(1.0);
  r->startManualRecord();
  // Without a segment there is no street to place anybody on, so the recorded poses are those the
  // pedestrians already have. Each update falls inside a started frame, which is where its block
  // is stored.
  m->updateBipeds(1.0, osg::Vec3f(3, 4, 0), nullptr, true);
  r->startFrame(1.5);
  m->updateBipeds(1.5, osg::Vec3f(3, 4, 0), nullptr, true);
  r->startFrame(2.0);
  r->stopManualRecord();

  // A replay sets the count and the poses; no strategy runs.
  osg::ref_ptr<Manager> replay = make(10);
  animate(replay.get());
  replay->setOn(true);
  r->startManualReplay();
  r->startFrame(3.0);
  // The position passed in is the origin, so the (3, 4, 0) found afterwards can only come from the
  // record, as does the cut from 31 pedestrians to 2.
  replay->updateBipeds(3.0, osg::Vec3f(), nullptr, true);
  ASSERT_EQ(2u, replay->currentNumberOfBipeds());
  EXPECT_EQ(osg::Vec3f(3, 4, 0), replay->carPosition);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(m->at(i)->position(), replay->at(i)->position());
    EXPECT_EQ(m->at(i)->dir(), replay->at(i)->dir());
    EXPECT_EQ(m->at(i)->currentAnimation()->id(), replay->at(i)->currentAnimation()->id());
    EXPECT_EQ(m->at(i)->currentFrame(), replay->at(i)->currentFrame());
  }
  // Replay sets the pose without clearing the mark, so the pedestrian still counts as not placed
  // on any street.
  EXPECT_TRUE(replay->unplaced(0));
}

}  // namespace
