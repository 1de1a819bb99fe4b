// Start positions: placement beside the nearest segment, the marker, the
// packed save and the file read back.
#include <manipulators/PlanCars.h>

#include <cmath>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <kvo/bytes.h>

#include <scene/StartCodec.h>
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

constexpr double kPi = 3.14159265358979323846;

std::string records(int n) {
  std::string b;
  kvo::ByteWriter w(b);
  for (int k = 1; k <= n; ++k) {
    w.f32(10.0f * k);
    w.f32(-1.0f * k);
    w.f64(0.5 * k);
  }
  return b;
}

using PlanCars = PlanTest;

TEST_F(PlanCars, AClickIsPlacedInTheOuterLaneOfItsSide) {
  addSegment(0, 0, 100, 0, 2);
  struct Case {
    double cx, cy, x, y, heading;
  } cases[] = {{40, -5, 40, -6.3, 0}, {40, 5, 40, 6.3, kPi}};
  for (const Case& c : cases) {
    double x = c.cx, y = c.cy, h = -1;
    ASSERT_TRUE(calcCarPosition(t, 3.5, x, y, h));
    EXPECT_NEAR(x, c.x, 1e-5);
    EXPECT_NEAR(y, c.y, 1e-5);
    EXPECT_NEAR(h, c.heading, 1e-6);
  }
}

TEST_F(PlanCars, OnlyASegmentWhoseInteriorFacesTheClickQualifies) {
  addSegment(0, 0, 100, 0);
  addSegment(0, 20, 100, 20);  // as near to (40, 10); the earlier one wins
  double x = 40, y = 10, h = 0;
  ASSERT_TRUE(calcCarPosition(t, 3.5, x, y, h));
  EXPECT_NEAR(y, 6.3, 1e-5);
  for (double cx : {0.0, 100.0, -3.0, 130.0}) {
    t.clearNetwork();
    addSegment(0, 0, 100, 0);
    x = cx;
    y = -5;
    EXPECT_FALSE(calcCarPosition(t, 3.5, x, y, h)) << cx;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(placeCarPosition(t, 3.5, cx, -5)) << "no position at the origin";
    EXPECT_EQ(t.l_car, -1);
  }
}

TEST_F(PlanCars, NinePositionsAtMost) {
  addSegment(0, 0, 100, 0);
  for (int k = 1; k <= 9; ++k) ASSERT_TRUE(placeCarPosition(t, 3.5, 10 * k, -5));
  EXPECT_EQ(t.l_car, 9);
  EXPECT_TRUE(t.carPosDirty);
  EXPECT_FALSE(placeCarPosition(t, 3.5, 95, -5));
  EXPECT_EQ(t.l_car, 9);
  EXPECT_FLOAT_EQ(t.carX[9], 90.0f);
}

TEST_F(PlanCars, TheMarkerPointsAlongItsHeading) {
  osg::ref_ptr<osg::Group> group = new osg::Group;
  addCarPosMarker(group.get(), 2.5f, 10, 20, static_cast<float>(kPi / 2));
  ASSERT_EQ(group->getNumChildren(), 1u);
  auto* place = dynamic_cast<osg::MatrixTransform*>(group->getChild(0));
  ASSERT_NE(place, nullptr);
  auto* geode = dynamic_cast<osg::Geode*>(place->getChild(0));
  ASSERT_NE(geode, nullptr);
  ASSERT_EQ(geode->getNumDrawables(), 2u);
  const osg::Vec3 tip = osg::Vec3(2.5f, 0, 0) * place->getMatrix();
  EXPECT_NEAR(tip.x(), 12.5f, 1e-4) << "heading pi/2 points the box along +x of the plan";
  EXPECT_NEAR(tip.y(), 20.0f, 1e-4);
}

TEST_F(PlanCars, TheSaveQueuesThePositionsPacked) {
  EXPECT_TRUE(writeCarPositions(t));
  std::vector<plantest::Queued> q = takeActions();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].id, 10);
  EXPECT_TRUE(q[0].payload.empty()) << "no position, empty payload";
  addSegment(0, 0, 100, 0);
  ASSERT_TRUE(placeCarPosition(t, 3.5, 40, -5));
  ASSERT_TRUE(placeCarPosition(t, 3.5, 60, 5));
  EXPECT_TRUE(writeCarPositions(t));
  q = takeActions();
  ASSERT_EQ(q.size(), 1u);
  ASSERT_EQ(q[0].payload.size(), 32u);
  kvo::ByteReader r(q[0].payload);
  EXPECT_FLOAT_EQ(r.f32(), 40.0f);
  EXPECT_NEAR(r.f32(), -6.3f, 1e-5);
  EXPECT_EQ(r.f64(), 0.0);
  r.skip(8);
  EXPECT_NEAR(r.f64(), kPi, 1e-6);
  // What the primary master writes reads back equal.
  ASSERT_TRUE(folder.write("Scene000.kvo0", q[0].payload));
  t.l_car = -1;
  ASSERT_EQ(readCarPositions(t, "Scene000.kvo0"), 0);
  EXPECT_EQ(packCarPositions(t), q[0].payload);
}

// Whole records up to the ninth position; the records after it are not
// read, without a message (a record left out as no place, with its
// message, holds no position). A short last record is dropped without a
// message. Either way the file counts as read in part (1).
TEST_F(PlanCars, TheFileGivesWholeRecordsUpToNineAndReplacesWhatWasThere) {
  std::string secondNowhere = records(11);
  kvo::ByteWriter(&secondNowhere[16], 4).f32(std::nanf(""));
  struct Case {
    std::string bytes;
    int last;
    std::vector<int> boxes;
    int result;
  } cases[] = {
      {records(9), 9, {}, 0},
      {records(2), 2, {}, 0},
      {std::string(), -1, {}, 0},
      {records(2) + std::string(8, '\0'), 2, {}, 1},  // 40 bytes
      {records(11), 9, {}, 1},
      {secondNowhere, 9, {7}, 1},
      {records(9) + std::string(8, '\0'), 9, {}, 1},
      {std::string(15, '\0'), -1, {}, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(folder.write("Scene000.kvo0", c.bytes));
    const int r = c.result;
    ASSERT_EQ(readCarPositions(t, "Scene000.kvo0"), r);
    EXPECT_EQ(t.l_car, c.last) << c.bytes.size();
    ASSERT_EQ(readCarPositions(t, "Scene000.kvo0"), r);
    EXPECT_EQ(t.l_car, c.last) << "a second read replaces, never doubles";
    takeBoxes();
    ASSERT_EQ(readCarPositions(t, "Scene000.kvo0"), r);
    EXPECT_EQ(takeBoxes(), c.boxes) << c.bytes.size();
  }
}

TEST_F(PlanCars, AMissingFileLeavesNoPositionsWithItsMessage) {
  addSegment(0, 0, 100, 0);
  ASSERT_TRUE(placeCarPosition(t, 3.5, 40, -5));
  EXPECT_EQ(readCarPositions(t, "Scene000.kvo0"), 1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_EQ(t.l_car, -1);
}

// A record that is no place to start from (not a number, or beyond the
// town) is left out with message 7 naming it, the others kept: as the car
// manager of a drive takes the same file.
TEST_F(PlanCars, ARecordThatIsNoPlaceIsLeftOutAsTheDriveLeavesItOut) {
  const struct {
    const char* what;
    std::size_t at;  // the value's offset in the second record
    bool f64;
    double v;
  } cases[] = {
      {"x not a number", 0, false, std::nan("")},
      {"y infinite", 4, false, HUGE_VAL},
      {"heading not a number", 8, true, std::nan("")},
      {"x beyond the town", 0, false, 100001.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = records(3);
    kvo::ByteWriter w(&bad[0], bad.size());
    w.seek(16 + c.at);
    if (c.f64)
      w.f64(c.v);
    else
      w.f32(static_cast<float>(c.v));
    ASSERT_TRUE(folder.write("Scene000.kvo0", bad));
    EXPECT_EQ(readCarPositions(t, "Scene000.kvo0"), 0);
    EXPECT_EQ(takeBoxes(), std::vector<int>{7});
    EXPECT_NE(lastBoxText().find("Scene000.kvo0 (start position 1)"), std::string::npos) << lastBoxText();
    ASSERT_EQ(t.l_car, 2);
    EXPECT_FLOAT_EQ(t.carX[1], 10.0f);
    EXPECT_FLOAT_EQ(t.carX[2], 30.0f) << "the third record follows the first";
    const std::vector<kvo1make::StartRecord> drive = kvo1make::parseStartFile(bad).file.records;
    ASSERT_EQ(drive.size(), 3u);
    EXPECT_TRUE(kvo1make::usableStart(drive[0]) && !kvo1make::usableStart(drive[1]) &&
                kvo1make::usableStart(drive[2]));
  }
}

}  // namespace
