// The kerb push of the ground check: its force, torque, steering
// reduction, wheel lift, border flag and jolt; the first-contact order
// (segments in list order, lawns before islands, one island a frame,
// corners last); and the grid search against the scan over the network.
#include <gtest/gtest.h>

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <kvo/rand15.h>
#include "borders_fixture.h"

namespace kvotest {
namespace {

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

class KerbTest : public BordersTest {
 protected:
  // One street of 100 along +x, one lane of 4 each way: lawns from 4 to
  // 14 off the axis on both sides, no junction anywhere.
  void street() {
    scenegen::Network net = scenegen::linked({{0, 0, 100, 0}});
    buildCarStreets(net);
    ASSERT_EQ(m().getSegments().size(), 1u);
    ASSERT_TRUE(m().getCorners().empty());
  }
};

// The front axle at x = 2.3 stands over the lawn, the rear one at -0.3
// before the street begins: only the front wheel on the kerb side touches.
struct PushCase {
  const char* name;
  bool leftKerb;  // front left wheel (1) on the left lawn, else front right (0) on the right
  osg::Vec3f velocity;
  double wheelAngle, maxWheelAngle;
  double fx, fy, torque;
};

TEST_F(KerbTest, OneWheelOnTheLawnIsPushedBack) {
  const double reduced = 75000 * std::cos(0.25 / 0.5);
  const PushCase cases[] = {
      // depth 0.125: 600000 x 0.125 = 75000 outwards, lever 1.3 ahead
      {"standing", false, {}, 0, 0.5, 0, 75000, 1.3 * 75000},
      {"left kerb", true, {}, 0, 0.5, 0, -75000, -1.3 * 75000},
      // + 80000 x 0.25 into the kerb
      {"moving in", false, {0, -0.25f, 0}, 0, 0.5, 0, 95000, 1.3 * 95000},
      {"capped", false, {0, -1, 0}, 0, 0.5, 0, 100000, 1.3 * 100000},
      // leaving fast: no pull, but the drag along the car stays
      {"leaving", false, {2, 1, 0}, 0, 0.5, -2000, 0, -0.75 * 2000},
      {"turned right", false, {}, -0.25, 0.5, 0, reduced, 1.3 * reduced},
      {"turned left", false, {}, 0.25, 0.5, 0, 75000, 1.3 * 75000},
      {"left kerb turned left", true, {}, 0.25, 0.5, 0, -reduced, -1.3 * reduced},
      {"left kerb turned right", true, {}, -0.25, 0.5, 0, -75000, -1.3 * 75000},
      {"no largest angle", false, {}, -0.25, 0, 0, 75000, 1.3 * 75000},
  };
  street();
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.name);
    car_->place(1.0f, c.leftKerb ? 3.375f : -3.375f, 0);  // the wheel 4.125 off the axis
    car_->setVelocity(c.velocity);
    car_->setWheelAngle(c.wheelAngle);
    car_->setMaxWheelAngle(c.maxWheelAngle);
    for (int i = 0; i < 4; ++i) car_->setWheelHeight(i, 0.02);
    driver_->jolts.clear();
    frame();
    const int wheel = c.leftKerb ? 1 : 0;
    EXPECT_NEAR(car_->getLateralForce().x(), c.fx, 0.5);
    EXPECT_NEAR(car_->getLateralForce().y(), c.fy, 0.5);
    EXPECT_EQ(car_->getLateralForce().z(), 0);
    EXPECT_NEAR(car_->getLateralTorque(), c.torque, 1.0);
    EXPECT_TRUE(global().getBorderCollision());
    EXPECT_EQ(global().getBorderCollisionWheelNum(), wheel);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(car_->getWheelHeight(i), i == wheel ? 0.1 : 0.0) << i;
    ASSERT_EQ(driver_->jolts.size(), 1u);
    EXPECT_EQ(driver_->jolts[0].wheel, wheel);
    EXPECT_EQ(driver_->jolts[0].from, 0.02);
    EXPECT_EQ(driver_->jolts[0].to, 0.1);
  }
}

TEST_F(KerbTest, EachFrameStartsAfresh) {
  street();
  car_->place(1.0f, -3.375f, 0);
  frame();
  ASSERT_TRUE(global().getBorderCollision());

  // Back on the road: no push, no flag, wheels down.
  car_->place(50.0f, -1.0f, 0);
  frame();
  EXPECT_EQ(car_->getLateralForce(), osg::Vec3f());
  EXPECT_EQ(car_->getLateralTorque(), 0.0);
  EXPECT_FALSE(global().getBorderCollision());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(car_->getWheelHeight(i), 0.0);

  // A car turning over gets nothing at all, and its wheels stay as they are.
  car_->place(1.0f, -3.375f, 0);
  car_->setWheelHeight(0, 0.05);
  car_->setLateralForce(osg::Vec3f(1, 2, 3));
  car_->setLateralTorque(4);
  global().setBorderCollision(true);
  car_->setFlipping(true);
  driver_->jolts.clear();
  frame();
  EXPECT_EQ(car_->getLateralForce(), osg::Vec3f());
  EXPECT_EQ(car_->getLateralTorque(), 0.0);
  EXPECT_FALSE(global().getBorderCollision());
  EXPECT_EQ(car_->getWheelHeight(0), 0.05);
  EXPECT_TRUE(driver_->jolts.empty());
}

TEST_F(KerbTest, TheCorridorEndsTwelveBeyondTheCarriageway) {
  // With an extra lane the kerb runs at 8 from the axis and pushes from
  // anywhere beyond it; only the corridor of 12 more bounds it.
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  net.code(1, -910);  // one extra lane in direction true
  net.link();
  buildCarStreets(net);
  const VornStreetSegment* s = seg(1);
  ASSERT_EQ(s->segHalfWidth(true), 8.0);
  bool island = false;
  const struct {
    float y;
    bool contact;
  } cases[] = {{-7.5f, false}, {-8.5f, true}, {-20.0f, true}, {-20.0f - 1.0f / 64, false}};
  for (const auto& c : cases) {
    const CheckBordersCallback::KerbContact k = check_->findKerb(osg::Vec2f(50, c.y), island);
    EXPECT_EQ(k.found(), c.contact) << c.y;
    if (k.found()) {
      EXPECT_DOUBLE_EQ(k.depth, -8.0 - c.y) << c.y;
    }
  }
}

// Two streets 10 apart, not joined: the left lawn of the first and the
// right lawn of the second overlap from 4 to 6 off the first one's axis,
// where the second one also has an island.
class OrderTest : public KerbTest {
 protected:
  void twoStreets(bool firstBelow) {
    scenegen::Network net;
    if (firstBelow) {
      net.add(0, 0, 100, 0);
      net.add(0, 10, 100, 10);
    } else {
      net.add(0, 10, 100, 10);
      net.add(0, 0, 100, 0);
    }
    net.link();
    buildCarStreets(net);
    below_ = seg(firstBelow ? 1 : 2);
    above_ = seg(firstBelow ? 2 : 1);
    // An island on the upper street's second half, 6.25 to 7.75 up,
    // outlined clockwise.
    zelvutils::SegmentInfo& in = above_->info();
    in.island[0] = true;
    in.islandCoords[0] = {{60, 6.25f}, {60, 7.75f}, {90, 7.75f}, {90, 6.25f}};
    m().geometryChanged();
  }
  VornStreetSegment* below_ = nullptr;
  VornStreetSegment* above_ = nullptr;
};

TEST_F(OrderTest, TheFirstSegmentInListOrderAnswers) {
  for (bool firstBelow : {true, false}) {
    SCOPED_TRACE(firstBelow);
    twoStreets(firstBelow);
    bool island = false;
    // 5 up: 1 into the lower street's lawn, 1 into the upper one's.
    CheckBordersCallback::KerbContact k = check_->findKerb(osg::Vec2f(30, 5), island);
    ASSERT_TRUE(k.found());
    EXPECT_EQ(k.segment, firstBelow ? below_ : above_);
    EXPECT_EQ(k.normal, firstBelow ? osg::Vec2f(0, -1) : osg::Vec2f(0, 1));
    // 7 up over the island: the lower street's lawn (3 deep) or the island.
    k = check_->findKerb(osg::Vec2f(70, 7), island);
    ASSERT_TRUE(k.found());
    EXPECT_EQ(k.island, !firstBelow);
    EXPECT_EQ(island, !firstBelow);
    EXPECT_EQ(k.segment, firstBelow ? below_ : above_);
    EXPECT_DOUBLE_EQ(k.depth, firstBelow ? 3.0 : 0.75);
  }
}

TEST_F(KerbTest, OnlyOneIslandAFrame) {
  street();
  // An island from 1 to 3 right of the axis on the street's second half.
  seg(1)->info().island[0] = true;
  seg(1)->info().islandCoords[0] = {{60, -3}, {60, -1}, {90, -1}, {90, -3}};
  m().geometryChanged();
  car_->place(75.0f, -0.75f, 0);  // right wheels 1.5 off the axis, left ones on the road
  for (int frames = 0; frames < 2; ++frames) {
    frame();
    EXPECT_EQ(car_->getWheelHeight(0), 0.1);
    EXPECT_EQ(car_->getWheelHeight(2), 0.0);  // the island is taken
    EXPECT_EQ(global().getBorderCollisionWheelNum(), 0);
    // Only the front wheel, 0.5 in from the island's top edge, pushes.
    EXPECT_NEAR(car_->getLateralForce().y(), 100000, 0.5);
    EXPECT_NEAR(car_->getLateralTorque(), 1.3 * 100000, 1.0);
  }
}

TEST_F(KerbTest, CornersAnswerAfterEverySegment) {
  // A bend with an extra lane on the first street: around the corner,
  // points that touch the corner's kerb arcs and none of the streets'
  // kerbs answer the corner; points that touch both answer the street;
  // from a Manhattan distance of 60 on the corner is not asked.
  scenegen::Network net;
  net.add(0, 0, 100, 0);
  net.add(100, 0, 100, 100);
  net.code(1, -910);
  net.link();
  buildCarStreets(net);
  ASSERT_EQ(m().getCorners().size(), 1u);
  const VornStreetCorner* corner = m().getCorners()[0];
  int cornerOnly = 0, both = 0, beyond = 0;
  for (float x = 70; x <= 130; x += 0.25f)
    for (float y = -30; y <= 30; y += 0.25f) {
      const osg::Vec2f p(x, y);
      osg::Vec2f n;
      if (!(corner->checkGazons(p, n) >= 0)) continue;
      bool street = false;
      for (const VornStreetSegment* s : m().getSegments()) {
        const double dev = s->getDeviation(p, true);
        if (dev < -s->segHalfWidth(true) - 12 || dev > s->segHalfWidth(false) + 12) continue;
        street = street || s->checkGazons(p, n) >= 0 || s->checkIsland(p, n) >= 0;
      }
      bool island = false;
      const CheckBordersCallback::KerbContact k = check_->findKerb(p, island);
      EXPECT_EQ(k.segment != nullptr, street) << x << " " << y;
      // The corner's arcs reach further than the corner is asked.
      if (std::fabs(x - 100.0) + std::fabs(y - 0.0) >= 60) {
        EXPECT_EQ(k.corner, nullptr) << x << " " << y;
        ++beyond;
        continue;
      }
      EXPECT_EQ(k.corner, street ? nullptr : corner) << x << " " << y;
      ++(street ? both : cornerOnly);
    }
  EXPECT_GT(cornerOnly, 10);
  EXPECT_GT(both, 10);
  EXPECT_GT(beyond, 0);
}

// The grid answers as the scan on every point and keeps the island flag
// the same way; checked on a network with junctions, bends, extra lanes,
// central strips and islands.
TEST_F(KerbTest, TheGridAnswersAsTheScan) {
  scenegen::Network net = scenegen::gridNetwork(300, 40, 2);
  for (int i = 1; i <= net.count(); i += 7) net.code(i, i % 2 ? -910 : 916);
  for (int i = 3; i <= net.count(); i += 11) net.at(i).t2 = -1;
  buildCarStreets(net);
  for (std::size_t i = 0; i < m().getSegments().size(); i += 5) {
    VornStreetSegment* s = m().getSegments()[i];
    const osg::Vec2f a = s->convertFromStreetCoord(osg::Vec2f(float(s->getLength() * 0.6), 0.5f), true);
    const osg::Vec2f b = s->convertFromStreetCoord(osg::Vec2f(float(s->getLength() * 0.9), 2.5f), true);
    s->info().island[0] = true;
    std::vector<osg::Vec2f> outline = {a, osg::Vec2f(a.x(), b.y()), b, osg::Vec2f(b.x(), a.y())};
    double area = 0;
    for (int k = 0; k < 4; ++k) area += outline[k].x() * outline[(k + 1) % 4].y() - outline[(k + 1) % 4].x() * outline[k].y();
    if (area > 0) std::reverse(outline.begin(), outline.end());  // clockwise
    s->info().islandCoords[0] = outline;
  }
  m().geometryChanged();
  float lo = 1e9f, hi = -1e9f;
  for (const VornStreetCorner* c : m().getCorners()) {
    lo = std::min({lo, c->getCenterPosition().x(), c->getCenterPosition().y()});
    hi = std::max({hi, c->getCenterPosition().x(), c->getCenterPosition().y()});
  }
  osg::ref_ptr<CheckBordersCallback> scan = new CheckBordersCallback;
  scan->setFullScan(true);
  kvo::srand15(77);
  int contacts = 0, corners = 0, islands = 0;
  bool gridIsland = false, scanIsland = false;
  for (int n = 0; n < 40000; ++n) {
    const osg::Vec2f p(lo - 30 + (hi - lo + 60) * kvo::rand15() / 32767.0f,
                       lo - 30 + (hi - lo + 60) * kvo::rand15() / 32767.0f);
    if (n % 4 == 0) gridIsland = scanIsland = false;  // a new frame
    const CheckBordersCallback::KerbContact g = check_->findKerb(p, gridIsland);
    const CheckBordersCallback::KerbContact s = scan->findKerb(p, scanIsland);
    ASSERT_EQ(g.segment, s.segment) << p.x() << " " << p.y();
    ASSERT_EQ(g.corner, s.corner) << p.x() << " " << p.y();
    ASSERT_EQ(g.island, s.island);
    ASSERT_EQ(gridIsland, scanIsland);
    if (!g.found()) continue;
    ASSERT_EQ(g.depth, s.depth);
    ASSERT_EQ(g.normal, s.normal);
    ++contacts;
    corners += g.corner != nullptr;
    islands += g.island;
  }
  // The points reach every kind of kerb.
  EXPECT_GT(contacts, 4000);
  EXPECT_GT(corners, 100);
  EXPECT_GT(islands, 20);
}

}  // namespace
}  // namespace kvotest
