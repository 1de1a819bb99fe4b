// The pedestrian sprite's clock, graph steps and view, and the walking,
// wild and stop strategies on generated streets with zebras, lights and
// stops.
#include <cmath>
#include <memory>
#include <vector>

#include <kvo/rand15.h>
#include <roadnet/Biped.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include "streets_fixture.h"

using namespace zelvutils;

namespace bipedstrat {

// A small graph like the factory's, the same in every view but for the
// texture layers: walk loop, stop step, still frame, the transitions into
// pose 0 and back, a second pose and the pose changes.
enum Id { Walk, Stop, Still, WalkToPose, Pose0, PoseToWalk, Start, Pose1, Pose0To1, Pose1To0, Count };

BipedAnimationList makeView(int view) {
  const struct {
    AnimationType type;
    int index, frames;
  } rows[Count] = {{AnimWalk, 0, 15},  {AnimWalkStop, 0, 3}, {AnimWalkStill, 0, 1}, {AnimWalkToPose, 0, 4},
                   {AnimPose, 0, 5},   {AnimPoseToWalk, 0, 4}, {AnimWalkStart, 0, 3}, {AnimPose, 1, 5},
                   {AnimPoseToPose, 0, 2}, {AnimPoseToPose, 0, 2}};
  BipedAnimationList l;
  for (int id = 0; id < Count; ++id) {
    l.push_back(new BipedAnimation);
    l.back()->set(id, rows[id].index, rows[id].type, 100 * view + 10 * id, rows[id].frames);
  }
  auto link = [&](Id a, std::initializer_list<Id> to) {
    for (Id b : to) l[a]->link(l[b].get());
  };
  link(Walk, {Stop, Walk});
  link(Stop, {Still});
  link(Still, {WalkToPose, Start});
  link(WalkToPose, {Pose0});
  link(Pose0, {PoseToWalk, Pose0, Pose0To1});
  link(PoseToWalk, {Still});
  link(Start, {Walk});
  link(Pose1, {Pose1To0, Pose1});
  link(Pose0To1, {Pose1});
  link(Pose1To0, {Pose0});
  return l;
}

// Holds the lists: the animations link each other by plain pointers.
struct Graph {
  Graph() {
    for (int v = 0; v < 4; ++v) views[v] = makeView(v);
  }
  osg::ref_ptr<Biped> biped(int id = 0) const {
    osg::ref_ptr<Biped> b = new Biped(id);
    for (int v = 0; v < 4; ++v) b->setAnimations(OrientationType(v), views[v]);
    b->reset();
    return b;
  }
  BipedAnimationList views[4];
};

TEST(BipedSprite, ConstructionDrawsTheTickOffsetAndShowsLayerZero) {
  kvo::srand15(77);
  const int expected = kvo::rand15() % 15;
  kvo::srand15(77);
  osg::ref_ptr<Biped> b = new Biped(4);
  EXPECT_EQ(b->id(), 4);
  EXPECT_EQ(b->tickOffset(), expected);
  EXPECT_EQ(b->orientation(), OrientFront);
  EXPECT_TRUE(b->enabled());
  EXPECT_EQ(b->currentAnimation(), nullptr);
  osg::Uniform* u = b->pat()->getStateSet()->getUniform("imageIndex");
  ASSERT_NE(u, nullptr);
  int layer = -1;
  u->get(layer);
  EXPECT_EQ(layer, 0);
  b->setEnabled(false);
  EXPECT_EQ(b->pat()->getNodeMask(), 0u);
  b->setEnabled(true);
  EXPECT_EQ(b->pat()->getNodeMask(), ~0u);
  // A pedestrian without animations survives every step.
  b->animateWaiting();
  b->animateWalking();
  EXPECT_FALSE(b->updateAnimation(3, 1.0));
  b->update(osg::Vec3f(10, 0, 0));
}

TEST(BipedSprite, PositionStandsH0AboveTheGround) {
  osg::ref_ptr<Biped> b = new Biped(0);
  b->setH0(0.9);
  b->setPosition(osg::Vec3f(3, 4, 0.15f), osg::Vec3f(0, 1, 0));
  EXPECT_FLOAT_EQ(b->pat()->getPosition().z(), 1.05f);
  EXPECT_FLOAT_EQ(b->position().z(), 0.15f);
  EXPECT_EQ(b->dir(), osg::Vec3f(0, 1, 0));
}

TEST(BipedSprite, ClockAdvancesOncePerTick) {
  Graph g;
  osg::ref_ptr<Biped> b = g.biped();
  b->setTickOffset(3);
  EXPECT_FALSE(b->updateAnimation(1, 1.0));  // t = 4: frame 4 of 15
  EXPECT_EQ(b->currentFrame(), 4u);
  b->animateWaiting();  // walking -> the stop step, started at t = 4
  ASSERT_EQ(b->currentAnimation()->type(), AnimWalkStop);
  ASSERT_EQ(b->state(), StateWaiting);
  // A stop step of 5 frames: t = 10, rate 2 -> 12 steps -> frame 2, run through.
  g.views[0][Stop]->set(Stop, 0, AnimWalkStop, 10, 5);
  EXPECT_TRUE(b->updateAnimation(7, 2.0));
  EXPECT_EQ(b->currentFrame(), 2u);
  b->setCurrentFrame(4);
  EXPECT_FALSE(b->updateAnimation(7, 2.0));
  EXPECT_EQ(b->currentFrame(), 4u);
  EXPECT_FALSE(b->updateAnimation(5, 2.0));  // an earlier tick neither
  EXPECT_EQ(b->currentFrame(), 4u);
}

TEST(BipedSprite, WaitingNeverWalksAndWalkingFindsTheWayBack) {
  Graph g;
  kvo::srand15(5);
  osg::ref_ptr<Biped> b = g.biped();
  b->animateWalking();  // already walking: nothing
  EXPECT_EQ(b->currentAnimation()->id(), Walk);
  bool sawPose1 = false;
  b->animateWaiting();
  EXPECT_EQ(b->currentAnimation()->id(), Stop);
  for (int i = 0; i < 200; ++i) {
    b->animateWaiting();
    const AnimationType t = b->currentAnimation()->type();
    EXPECT_NE(t, AnimWalk);
    EXPECT_NE(t, AnimPoseToWalk);
    EXPECT_NE(t, AnimWalkStart);
    EXPECT_EQ(b->state(), StateWaiting);
    sawPose1 = sawPose1 || b->currentAnimation()->id() == Pose1;
  }
  EXPECT_TRUE(sawPose1);
  // From pose 1 back to walking: pose change to 0, pose to walk, still
  // frame, walk start, walk loop; one switch per call.
  b->setAnimationById(Pose1);
  const Id path[] = {Pose1To0, Pose0, PoseToWalk, Still, Start, Walk};
  for (Id want : path) {
    b->animateWalking();
    EXPECT_EQ(b->currentAnimation()->id(), want);
    EXPECT_EQ(b->currentFrame(), 0u);
    EXPECT_EQ(b->state(), want == Walk ? StateWalking : StateResuming);
  }
}

TEST(BipedSprite, AnimationIdsOutsideTheListAreIgnored) {
  Graph g;
  osg::ref_ptr<Biped> b = g.biped();
  b->setAnimationById(Pose0);
  for (int id : {-1, int(Count), 1000}) {
    b->setAnimationById(id);
    EXPECT_EQ(b->currentAnimation()->id(), Pose0);
  }
}

// The view from an eye on the x axis: v is (1, 0) from the left, (-1, 0)
// from the right, so dir.v is dir's x exactly.
TEST(BipedSprite, ViewLayerAndAttitudeTowardsTheEye) {
  Graph g;
  const struct {
    float dx, dy, eyeX;
    OrientationType view;
  } cases[] = {
      {0.9f, std::sqrt(1 - 0.81f), -10, OrientLeft},     // |dir.v| = 0.9: a side view
      {0.9f, -std::sqrt(1 - 0.81f), -10, OrientRight},
      {0.95f, std::sqrt(1 - 0.9025f), -10, OrientBack},  // walking away from the eye
      {0.95f, std::sqrt(1 - 0.9025f), 10, OrientFront},  // dir.v = -0.95: towards it
      {0.0f, 1.0f, -10, OrientLeft},
  };
  for (const auto& c : cases) {
    osg::ref_ptr<Biped> b = g.biped();
    b->setAnimationById(Pose1);
    b->setCurrentFrame(3);
    b->setPosition(osg::Vec3f(0, 0, 0), osg::Vec3f(c.dx, c.dy, 0));
    b->update(osg::Vec3f(c.eyeX, 0, 1.5f));
    EXPECT_EQ(b->orientation(), c.view) << c.dx << " " << c.dy << " " << c.eyeX;
    EXPECT_EQ(b->currentAnimation(), g.views[c.view][Pose1].get());
    int layer = -1;
    b->pat()->getStateSet()->getUniform("imageIndex")->get(layer);
    EXPECT_EQ(layer, 100 * c.view + 10 * Pose1 + 3);
    // The sprite's x axis points back at the eye.
    const osg::Vec3d x = b->pat()->getAttitude() * osg::Vec3d(1, 0, 0);
    EXPECT_NEAR(x.x(), c.eyeX > 0 ? 1 : -1, 1e-6);
    EXPECT_NEAR(x.y(), 0, 1e-6);
    EXPECT_NEAR(x.z(), 0, 1e-6);
  }
}

// ---- strategies on generated streets ----

class BipedStreets : public RoadnetTest {
 protected:
  void TearDown() override {
    for (VornStreetSegment* s : zebraSegs_) s->info().zebras.clear();
    for (VornStreetCorner* c : lightCorners_) c->setTrafficLight(nullptr);
    RoadnetTest::TearDown();
  }
  // The network, with the street ends the lane layer computes.
  void buildStreets(const scenegen::Network& net) {
    build(net);
    for (int id = 1; id <= net.count(); ++id) {
      seg(id)->computeStreetEnd(true);
      seg(id)->computeStreetEnd(false);
    }
  }
  StreetZebra* addZebra(int id, double tTrue) {
    zebras_.emplace_back(new StreetZebra(seg(id), tTrue, false));
    seg(id)->info().zebras.push_back(zebras_.back().get());
    zebraSegs_.push_back(seg(id));
    return zebras_.back().get();
  }
  void addLight(VornStreetCorner* c, TrafficLight* light) {
    c->setTrafficLight(light);
    lightCorners_.push_back(c);
  }
  // Steps the strategy in frames of dt (15 ticks a second) until done says
  // so; false when it never does.
  template <class S, class F>
  bool run(S* s, Biped* b, double dt, int maxFrames, F done) {
    for (int i = 0; i < maxFrames; ++i) {
      s->update(b, dt, static_cast<int>(time_ * 15));
      time_ += dt;
      if (done()) return true;
    }
    return false;
  }

  Graph graph_;
  double time_ = 0.0;
  double clock_ = 0.0;  // the strategies' timer seconds

 private:
  std::vector<std::unique_ptr<StreetZebra>> zebras_;
  std::vector<VornStreetSegment*> zebraSegs_;
  std::vector<VornStreetCorner*> lightCorners_;
};

TEST_F(BipedStreets, WalkerAtADeadEndStandsForGood) {
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  buildStreets(net);
  kvo::srand15(3);
  osg::ref_ptr<Biped> b = graph_.biped();
  osg::ref_ptr<BipedWalkStrategy> s = new BipedWalkStrategy;
  s->setInitialPosition(seg(1), true, 95, true);
  const double off = s->targetOffset();
  EXPECT_LE(off, -(seg(1)->segHalfWidth(true) + 4.5));
  EXPECT_GE(off, -(seg(1)->segHalfWidth(true) + 8.0));
  ASSERT_TRUE(run(s.get(), b.get(), 0.1, 100, [&] { return s->stuck(); }));
  const osg::Vec3d at = b->pat()->getPosition();
  const unsigned frame = b->currentFrame();
  EXPECT_NEAR(at.x(), 100, 1.0);
  for (int i = 0; i < 30; ++i) s->update(b.get(), 0.1, 1000 + i);
  EXPECT_EQ(b->pat()->getPosition(), at);
  EXPECT_EQ(b->currentFrame(), frame);
  EXPECT_EQ(s->position(), osg::Vec3f(at.x(), at.y(), 0));
  // Placed again, it walks on.
  s->setInitialPosition(seg(1), false, 50, true);
  EXPECT_FALSE(s->stuck());
  s->update(b.get(), 0.1, 2000);
  EXPECT_NE(b->pat()->getPosition(), at);
}

// A lone street with a zebra 10 from its begin: walking towards the begin
// the walker has no corner, so it crosses there; on the far side it turns
// back along the street.
TEST_F(BipedStreets, CentralStripSplitsTheCrossing) {
  const struct {
    int type;
    double half;
    bool stopsOnStrip;
  } cases[] = {{5, 1.5, true}, {8, 1.5, false}, {5, 0.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    scenegen::Network net;
    net.add(0, 0, 100, 0, 1, -c.type);
    buildStreets(net);
    seg(1)->info().demarcationHalfWidth = c.half;
    seg(1)->computeStreetEnd(true);
    seg(1)->computeStreetEnd(false);
    ASSERT_EQ(int(seg(1)->demarcationType()), c.type);
    StreetZebra* z = addZebra(1, 10);
    kvo::srand15(11);
    osg::ref_ptr<Biped> b = graph_.biped();
    osg::ref_ptr<BipedWalkStrategy> s = new BipedWalkStrategy;
    s->setInitialPosition(seg(1), false, 80, true);
    ASSERT_TRUE(run(s.get(), b.get(), 0.1, 400, [&] { return s->state() == BipedWalkStrategy::WalkToKerb; }));
    EXPECT_NEAR(s->targetT(), 90, 2.0);
    EXPECT_DOUBLE_EQ(s->targetOffset(), -seg(1)->segHalfWidth(true));
    EXPECT_EQ(s->zebra(), nullptr);
    EXPECT_FLOAT_EQ(b->position().z(), 0.15f);

    std::vector<int> states;
    std::vector<double> offsets;
    int last = s->state();
    bool roadLevel = true;
    ASSERT_TRUE(run(s.get(), b.get(), 0.1, 400, [&] {
      if (s->state() != last) {
        last = s->state();
        states.push_back(last);
        offsets.push_back(s->targetOffset());
      }
      if (last == BipedWalkStrategy::CrossToMedian || last == BipedWalkStrategy::CrossToKerb) {
        EXPECT_EQ(s->zebra(), z);
        roadLevel = roadLevel && b->position().z() == 0.0f;
      }
      return last == BipedWalkStrategy::WalkToStreetBegin;
    }));
    EXPECT_TRUE(roadLevel);
    const double far = seg(1)->segHalfWidth(false);
    if (c.stopsOnStrip) {
      EXPECT_EQ(states, (std::vector<int>{3, 4, 0}));
      EXPECT_DOUBLE_EQ(offsets[0], 1.5);
      EXPECT_DOUBLE_EQ(offsets[1], far);
    } else {
      EXPECT_EQ(states, (std::vector<int>{4, 0}));
      EXPECT_DOUBLE_EQ(offsets[0], far);
    }
    // Over the road: back on a pavement beyond the crossing, heading for
    // the street's begin in the other direction.
    EXPECT_EQ(s->zebra(), nullptr);
    EXPECT_TRUE(s->order());
    EXPECT_TRUE(s->side());
    EXPECT_LE(s->targetOffset(), -(seg(1)->segHalfWidth(true) + 4.5));
    EXPECT_FLOAT_EQ(b->position().z(), 0.15f);
  }
}

// Four arms from a junction with a light; the walker comes along arm 1
// towards the junction, whose end zebra it crosses.
class BipedLights : public BipedStreets {
 protected:
  void SetUp() override {
    BipedStreets::SetUp();
    buildStreets(scenegen::fourArms());
    corner_ = seg(1)->getBeginCorner(true);
    ASSERT_TRUE(corner_ && corner_->isCross());
    zebra_ = addZebra(1, 10);
    for (int id = 1; id <= 4; ++id) light_.addSegmentToDir(id % 2 == 1 ? 0 : 1, seg(id), false);
    light_.init();
    addLight(corner_, &light_);
    k_ = light_.getDirNumber(seg(1));
  }
  // A time of the first cycle at which the pedestrians of arm 1 see green
  // with the given seconds left.
  double greenWithLeft(double left) {
    for (double t = 0; t < light_.getCycle(); t += 0.5) {
      light_.update(t);
      if (light_.getBipedState(k_) == TrafficLight::BipedGreen && light_.getTimeToBipedState(t, 2, k_) == left)
        return t;
    }
    ADD_FAILURE() << "no green with " << left << " s left";
    return 0;
  }
  // A walker at the kerb of the junction's zebra, its light check about to
  // come: the first seed whose draws send it there.
  osg::ref_ptr<BipedWalkStrategy> toKerb(osg::ref_ptr<Biped>& b) {
    for (unsigned seed = 1; seed < 50; ++seed) {
      kvo::srand15(seed);
      b = graph_.biped();
      osg::ref_ptr<BipedWalkStrategy> s = new BipedWalkStrategy;
      s->setClock([this] { return clock_; });
      s->setInitialPosition(seg(1), false, seg(1)->getStreetEnd(false) - 2, true);
      run(s.get(), b.get(), 0.1, 100, [&] { return s->state() != BipedWalkStrategy::WalkAlongStreet; });
      if (s->state() == BipedWalkStrategy::WalkToKerb && s->segment() == seg(1)) return s;
    }
    ADD_FAILURE() << "no seed crosses at the zebra";
    return nullptr;
  }

  VornStreetCorner* corner_ = nullptr;
  StreetZebra* zebra_ = nullptr;
  TrafficLight light_;
  int k_ = 0;
};

TEST_F(BipedLights, CrossesOnlyWithThreeSecondsOfGreenLeft) {
  for (double left : {2.5, 3.0, 10.0}) {
    SCOPED_TRACE(left);
    osg::ref_ptr<Biped> b;
    osg::ref_ptr<BipedWalkStrategy> s = toKerb(b);
    ASSERT_TRUE(s);
    clock_ = greenWithLeft(left);
    ASSERT_TRUE(run(s.get(), b.get(), 0.1, 200, [&] { return s->state() != BipedWalkStrategy::WalkToKerb; }));
    EXPECT_EQ(s->state(), BipedWalkStrategy::CrossToKerb);
    EXPECT_EQ(s->waitingAtLight(), left < 3.0);
    EXPECT_EQ(s->zebra(), left < 3.0 ? nullptr : zebra_);
    EXPECT_FLOAT_EQ(b->position().z(), left < 3.0 ? 0.15f : 0.0f);
  }
}

TEST_F(BipedLights, OnlyGreenReleasesTheWaitingWalker) {
  osg::ref_ptr<Biped> b;
  osg::ref_ptr<BipedWalkStrategy> s = toKerb(b);
  ASSERT_TRUE(s);
  const double t0 = greenWithLeft(2.5);
  clock_ = t0;
  ASSERT_TRUE(run(s.get(), b.get(), 0.1, 200, [&] { return s->state() != BipedWalkStrategy::WalkToKerb; }));
  ASSERT_TRUE(s->waitingAtLight());
  const osg::Vec3f at = s->position();
  // Blinking, then red: it stands (and keeps to its poses).
  for (double t : {t0 + 1.0, t0 + 3.0, t0 + 10.0}) {
    light_.update(t);
    ASSERT_NE(light_.getBipedState(k_), TrafficLight::BipedGreen);
    for (int i = 0; i < 10; ++i) s->update(b.get(), 0.1, static_cast<int>(t * 15) + i);
    EXPECT_TRUE(s->waitingAtLight());
    EXPECT_EQ(s->position(), at);
    EXPECT_NE(b->currentAnimation()->type(), AnimWalk);
    EXPECT_FLOAT_EQ(b->position().z(), 0.15f);
  }
  const double green = t0 + 2.5 + light_.getTimeToBipedState(t0 + 2.5, 0, k_) + 1.0;
  light_.update(green);
  ASSERT_EQ(light_.getBipedState(k_), TrafficLight::BipedGreen);
  s->update(b.get(), 0.1, static_cast<int>(green * 15));
  EXPECT_FALSE(s->waitingAtLight());
  EXPECT_EQ(s->zebra(), zebra_);
  EXPECT_FLOAT_EQ(b->position().z(), 0.0f);
  EXPECT_NEAR((s->position() - at).length(), 0.2, 1e-4);  // twice the pavement pace
}

TEST_F(BipedStreets, WildPedestrianCrossesInEightSecondsThenStands) {
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  buildStreets(net);
  // Halves of 5 (left of travel) and 7 (right).
  SegmentInfo& si = seg(1)->info();
  si.laneWidth = 2;
  si.demarcationHalfWidth = 3;
  si.extraLanesNum[0] = 1;
  ASSERT_DOUBLE_EQ(seg(1)->segHalfWidth(false), 5);
  ASSERT_DOUBLE_EQ(seg(1)->segHalfWidth(true), 7);

  osg::ref_ptr<Biped> b = graph_.biped();
  osg::ref_ptr<BipedWildStrategy> s = new BipedWildStrategy;
  s->update(b.get(), 0.1, 0);  // not placed: below the ground
  EXPECT_EQ(b->position(), osg::Vec3f(0, 0, -10));
  EXPECT_EQ(b->dir(), osg::Vec3f(1, 0, 0));

  s->setInitialPosition(seg(1), true, 40);
  EXPECT_DOUBLE_EQ(s->d(), 5);
  int frames = 0;
  ASSERT_TRUE(run(s.get(), b.get(), 0.125, 200, [&] {
    ++frames;
    return s->d() <= -11;
  }));
  EXPECT_DOUBLE_EQ(frames * 0.125, 8.0);
  const osg::Vec2f end = seg(1)->convertFromStreetCoord(osg::Vec2f(40, -11), true);
  EXPECT_NEAR(s->position().x(), end.x(), 1e-4);
  EXPECT_NEAR(s->position().y(), end.y(), 1e-4);
  const osg::Vec2f n = seg(1)->getNorm(true);
  EXPECT_EQ(b->dir(), osg::Vec3f(-n.x(), -n.y(), 0));
  for (int i = 0; i < 20; ++i) s->update(b.get(), 0.125, 200 + i);
  EXPECT_DOUBLE_EQ(s->d(), -11);
  EXPECT_EQ(b->state(), StateWaiting);
  EXPECT_EQ(s->zebra(), nullptr);
  EXPECT_EQ(s->segment(), seg(1));
  EXPECT_TRUE(s->order());
}

// A stop on the right of arm 1 (direction true) at 50 and a bus standing
// by it, heading along the street.
class BipedStops : public BipedStreets {
 protected:
  void SetUp() override {
    BipedStreets::SetUp();
    scenegen::Network net;
    net.add(0, 0, 100, 0);
    buildStreets(net);
    setStops({{1, 0, 1, 50, -5, 50, -5}});
    m().initStopStationsAndExits(&model_);
    ASSERT_TRUE(seg(1)->hasStopStation(true));
    bus_.length = 12;
    bus_.width = 2.5;
    bus_.floorHeight = 0.4;
    bus_.position = osg::Vec3f(50, -2, 0);
    bus_.rotation = osg::Quat();
    bus_.stopType = StopStationType(1);
  }
  osg::ref_ptr<BipedBusStrategy> strategy() {
    osg::ref_ptr<BipedBusStrategy> s = new BipedBusStrategy;
    s->setClock([this] { return clock_; });
    return s;
  }
  BusInfo bus_;
};

TEST_F(BipedStops, WaitersStandBesideTheStopFacingTheRoad) {
  const osg::Vec2f n = seg(1)->getNorm(true);
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    kvo::srand15(seed);
    osg::ref_ptr<Biped> b = graph_.biped();
    osg::ref_ptr<BipedBusStrategy> s = strategy();
    s->setInitialPositionOnStop(seg(1), true);
    EXPECT_EQ(s->actionType(), BipedBusStrategy::ActionAtStop);
    const osg::Vec2f q = seg(1)->convertToStreetCoord(osg::Vec2f(s->position().x(), s->position().y()), true);
    EXPECT_NEAR(q.x(), 50, 4.0 + 1e-3);
    EXPECT_LE(q.y(), -seg(1)->segHalfWidth(true) - 0.5 + 1e-3);
    EXPECT_GE(q.y(), -seg(1)->segHalfWidth(true) - 2.0 - 1e-3);
    s->update(b.get(), 0.1, 0);
    EXPECT_GE(b->dir() * osg::Vec3f(n.x(), n.y(), 0), 0.0f);
    EXPECT_FLOAT_EQ(b->position().z(), 0.15f);
  }
}

TEST_F(BipedStops, RiderFollowsTheVehicleAndVanishesWithIt) {
  kvo::srand15(9);
  osg::ref_ptr<Biped> b = graph_.biped();
  osg::ref_ptr<BipedBusStrategy> s = strategy();
  s->setInitialPositionInBus(&bus_);
  EXPECT_EQ(s->actionType(), BipedBusStrategy::ActionInBus);
  bus_.position = osg::Vec3f(60, 10, 0);
  bus_.rotation = osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1));
  s->update(b.get(), 0.1, 0);
  const osg::Vec3f local = bus_.rotation.inverse() * (s->position() - bus_.position);
  EXPECT_LE(std::fabs(local.x()), 0.4 * 12 + 1e-4);
  EXPECT_LE(std::fabs(local.y()), 0.4 * 2.5 + 1e-4);
  EXPECT_NEAR(local.z(), 0, 1e-5);
  EXPECT_FLOAT_EQ(b->position().z(), 0.65f);
  // The vehicle's entry is gone.
  s->setInitialPositionInBus(nullptr);
  s->update(b.get(), 0.1, 1);
  EXPECT_EQ(b->position(), osg::Vec3f(0, 0, -10));
}

TEST_F(BipedStops, BoardsAndLeavesThroughTheDoorsOnlyWhenAllowed) {
  kvo::srand15(21);
  osg::ref_ptr<Biped> b = graph_.biped();
  osg::ref_ptr<BipedBusStrategy> s = strategy();
  s->setInitialPositionOnStop(seg(1), true);
  // Not before 20 s of the timer, nor from a moving vehicle.
  clock_ = 19.9;
  s->goToBus(&bus_);
  EXPECT_EQ(s->actionType(), BipedBusStrategy::ActionAtStop);
  clock_ = 20.0;
  bus_.speed = 2.1;
  s->goToBus(&bus_);
  EXPECT_EQ(s->actionType(), BipedBusStrategy::ActionAtStop);
  bus_.speed = 2.0;
  s->goToBus(&bus_);
  ASSERT_EQ(s->actionType(), BipedBusStrategy::ActionToBus);
  EXPECT_EQ(s->busInfo(), &bus_);

  // Through the front door, 3.5 ahead of the centre for stop type 1.
  double nearest = 1e9;
  const osg::Vec3f frontDoor = bus_.position + osg::Vec3f(3.5f, 0, 0);
  ASSERT_TRUE(run(s.get(), b.get(), 0.05, 400, [&] {
    nearest = std::min(nearest, double((s->position() - frontDoor).length()));
    if (s->actionType() == BipedBusStrategy::ActionToBus) { EXPECT_FLOAT_EQ(b->position().z(), 0.0f); }
    return s->actionType() == BipedBusStrategy::ActionInBus;
  }));
  EXPECT_LT(nearest, 0.1);
  clock_ = 30.0;  // boarded at 20

  // Leaving within 20 s of boarding, or while moving, is refused.
  s->goToStop(seg(1), true);
  EXPECT_EQ(s->actionType(), BipedBusStrategy::ActionInBus);
  clock_ = 40.0;
  bus_.speed = 5.0;
  s->goToStop(seg(1), true);
  EXPECT_EQ(s->actionType(), BipedBusStrategy::ActionInBus);
  bus_.speed = 0.0;
  s->goToStop(seg(1), true);
  ASSERT_EQ(s->actionType(), BipedBusStrategy::ActionToStop);

  nearest = 1e9;
  const osg::Vec3f rearDoor = bus_.position - osg::Vec3f(3.5f, 0, 0);
  ASSERT_TRUE(run(s.get(), b.get(), 0.05, 400, [&] {
    nearest = std::min(nearest, double((s->position() - rearDoor).length()));
    return s->actionType() == BipedBusStrategy::ActionAtStop;
  }));
  EXPECT_LT(nearest, 0.1);
  const osg::Vec2f q = seg(1)->convertToStreetCoord(osg::Vec2f(s->position().x(), s->position().y()), true);
  EXPECT_NEAR(q.x(), 50, 4.1);
  EXPECT_LT(q.y(), -seg(1)->segHalfWidth(true) - 0.3);
  // Back at the stop at 40: no new boarding before 60.
  clock_ = 59.0;
  s->goToBus(&bus_);
  EXPECT_EQ(s->actionType(), BipedBusStrategy::ActionAtStop);
  s->update(b.get(), 0.05, 5000);
  EXPECT_FLOAT_EQ(b->position().z(), 0.15f);
}

}  // namespace bipedstrat
