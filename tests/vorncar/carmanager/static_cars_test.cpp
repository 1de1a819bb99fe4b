// Parked cars: densities, exclusions, lamp nudges, kerb tilt, segment
// marks, the record replay and the slaves' stream.
#include <osg/LOD>
#include <osg/PositionAttitudeTransform>

#include <cluster/DataConverter.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/StreetLamps.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetSegment.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "hostile_files.h"
#include "manager_fixture.h"

namespace {

using zelvutils::VornStreetSegment;

// Opens the placement steps for the tests.
class OpenManager : public VornCarManager {
 public:
  using VornCarManager::addStaticCar;
  using VornCarManager::createStaticCars;
  using VornCarManager::disposeStaticCarsGroupedAlongTheStreet;

 protected:
  // The destructor is protected because the object is reference counted: the last osg::ref_ptr
  // deletes it, and nobody can put one on the stack or delete it by hand.
  ~OpenManager() override = default;
};

// A training area that answers yes to the figure plane question. The density test installs it to
// show that this answer sets the group divisor to 0, whatever level the settings file asks for.
class FigurePlaneArea : public zelvutils::TrainingArea {
 public:
  bool isFigurPlaneExist() const override { return true; }

 protected:
  ~FigurePlaneArea() override = default;
};

// Builds one run settings record as raw bytes: five 32-bit integers in the machine's own byte
// order, 20 bytes in all. The level sits at byte 8 and the tag at byte 16, so cutting the string
// to 16 bytes keeps the level and loses exactly the tag.
std::string runSettings(std::int32_t level, std::int32_t tag) {
  const std::int32_t r[5] = {1, 2, level, 3, tag};
  return std::string(reinterpret_cast<const char*>(r), sizeof r);
}

class StaticCarsTest : public ManagerTest {
 protected:
  // Replaces the manager that the base fixture made with an OpenManager and registers it as the
  // instance. From then on open_ and manager_ refer to the same object; open_ only gives the tests
  // access to the placement steps.
  void SetUp() override {
    ManagerTest::SetUp();
    open_ = new OpenManager();
    manager_ = open_;
    VornCarManager::setInstanceForTest(manager_.get());
  }

  // A fresh manager with these parked-car types (width, length).
  void restart(const std::vector<std::pair<double, double>>& types = {{1.8, 4.0}}) {
    // The settings file and the streets have to be in place before this call, since the tests look
    // at the density straight after it. Both pointers and the registered instance must be replaced
    // together, or a test would place cars with one manager and inspect another.
    fresh();
    open_ = new OpenManager();
    manager_ = open_;
    VornCarManager::setInstanceForTest(manager_.get());
    manager_->setFactory(factoryWith(types).get());
    manager_->init(true);
  }

  // One straight segment of this length between two dead ends.
  void oneStreet(float length, int lanes) {
    // The segment runs from the origin along +x, so on side true the distance along the street
    // equals the world x. Several tests below depend on that.
    scenegen::Network net = scenegen::linked({{0, 0, length, 0, lanes}});
    ASSERT_TRUE(loadStreets(net));
    // The scene keeps one-lane streets free; these tests park there.
    seg(1)->info().doNotSpawnStaticCarsHere = false;
  }

  // The candidates of a side as the next placement will draw them.
  std::vector<osg::Vec2f> candidates(VornStreetSegment* s, bool dir, unsigned seed) {
    // Runs the drawing step alone and returns the car centres in street coordinates, x along and y
    // across. The same seed is set before the draw and again after it, so the next placement draws
    // an identical list. That holds only while nothing else calls rand() between this helper and
    // the placement. The drawn types are thrown away.
    std::vector<osg::Vec2f> positions;
    std::vector<int> types;
    const StaticCarDensity& d = manager_->getStaticCarDensity();
    std::srand(seed);
    open_->disposeStaticCarsGroupedAlongTheStreet(s, dir, d.gapBefore, d.spread, d.groupGap, d.groupDivisor,
                                                  positions, types);
    std::srand(seed);
    return positions;
  }

  // Whether a placed car stands at this along of the side.
  bool carAt(VornStreetSegment* s, bool dir, double along) const {
    // Turns each placed car's world position back into a distance along the given side. Only this
    // distance is compared, not the offset across the street, and the tolerance of 0.001 absorbs
    // the rounding of float positions.
    for (const StaticCarDescription& d : manager_->getStaticCarDescriptions())
      if (std::fabs(s->getDistance(osg::Vec2f(d.position.x(), d.position.y()), dir) - along) < 1e-3) return true;
    return false;
  }

  // The same object as manager_, kept under its derived type so that the placement steps can be
  // called.
  osg::ref_ptr<OpenManager> open_;
};

TEST_F(StaticCarsTest, DensityFollowsTheParkedCarLevel) {
  // Levels 2 to 6 pick gaps from 40.0 down to 2.0 with divisor 5, and level 1 turns parking off
  // with divisor 0. Levels 0 and 7, a different tag, a short record and no file at all end at the
  // default, gap 1.0 and divisor 6.
  const struct {
    const char* file;  // "" no file
    std::int32_t level, tag;
    double gap;
    int divisor;
  } cases[] = {
      {"", 0, 0, 1.0, 6},       {"full", 1, 31248, 1.0, 0},  {"full", 2, 31248, 40.0, 5},
      {"full", 3, 31248, 25.0, 5}, {"full", 4, 31248, 10.0, 5}, {"full", 5, 31248, 5.0, 5},
      {"full", 6, 31248, 2.0, 5}, {"full", 7, 31248, 1.0, 6},  {"full", 0, 31248, 1.0, 6},
      {"full", 2, 31249, 1.0, 6}, {"short", 2, 31248, 1.0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.level) + " " + std::to_string(c.tag));
    // Without this the case with no file would read the record that an earlier case left behind.
    std::remove("kwb09.out");
    std::string bytes = runSettings(c.level, c.tag);
    // Sixteen bytes still hold level 2, which would give a gap of 40.0 if it were taken. The
    // expected 1.0 shows that an incomplete record is dropped as a whole.
    if (std::string(c.file) == "short") bytes.resize(16);
    if (*c.file) kvo::writeFileAtomic("kwb09.out", bytes);
    restart();
    const StaticCarDensity& d = manager_->getStaticCarDensity();
    EXPECT_EQ(d.gapBefore, c.gap);
    EXPECT_EQ(d.spread, 2.0);
    EXPECT_EQ(d.groupGap, 25.0);
    EXPECT_EQ(d.groupDivisor, c.divisor);
  }
  // A training ground parks no car.
  kvo::writeFileAtomic("kwb09.out", runSettings(3, 31248));
  // Level 3 was just written and alone would give divisor 5, so the 0 expected below can come only
  // from the training area.
  zelvutils::VornStreetManager::instance()->setTrainingArea(new FigurePlaneArea);
  restart();
  EXPECT_EQ(manager_->getStaticCarDensity().groupDivisor, 0);
}

TEST_F(StaticCarsTest, WhichSidesGetParkedCars) {
  // The length limit lies between 30 and 31. One lane gives kind 1 and two lanes kind 2; three
  // lanes, or level 1 in the settings, leave both sides empty with kind 0.
  const struct {
    float length;
    int lanes;
    const char* settings;  // parked-car level, "" none
    bool parked;
    int kind;
  } cases[] = {
      {30, 1, "", false, 0},  {31, 1, "", true, 1},   {200, 2, "", true, 2},
      {200, 3, "", false, 0}, {200, 1, "1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.lanes) + " " + c.settings);
    std::remove("kwb09.out");
    if (*c.settings) kvo::writeFileAtomic("kwb09.out", runSettings(std::atoi(c.settings), 31248));
    // Loading the street anew for each case also gives it a fresh segment, without the obstacle
    // marks of the case before.
    oneStreet(c.length, c.lanes);
    restart();
    std::srand(7);
    manager_->createStaticCars();
    VornStreetSegment* s = seg(1);
    EXPECT_EQ(!manager_->getStaticCarDescriptions().empty(), c.parked);
    // One placement must show up equally in three places: the descriptions, the scene group and
    // the recorder. The first two are compared here and the recorder on the next line.
    EXPECT_EQ(manager_->getStaticCarsGroup()->getNumChildren(), manager_->getStaticCarDescriptions().size());
    EXPECT_EQ(rec()->getNumStaticCars(), static_cast<int>(manager_->getStaticCarDescriptions().size()));
    for (bool dir : {true, false}) {
      EXPECT_EQ(s->isObstacles(dir), c.parked);
      EXPECT_EQ(static_cast<int>(s->getStaticCarsType(dir)), c.kind);
      if (c.parked) {
        // On a one-lane street the cars take half a lane from the traffic, on a two-lane street a
        // full lane.
        EXPECT_DOUBLE_EQ(s->getWidthObstacles(dir), s->getLaneWidth() * (c.lanes == 1 ? 0.5 : 1.0));
      }
    }
    if (c.parked) {
      // The stretch runs from the first car's back to the last car's front.
      double lo = 1e9, hi = -1e9;
      // Recomputes the blocked stretch of side true from the placed cars, so that the segment's
      // marks are checked against what really stands there.
      for (const StaticCarDescription& d : manager_->getStaticCarDescriptions()) {
        const double a = s->getDistance(osg::Vec2f(d.position.x(), d.position.y()), true);
        if (a < 0 || a > c.length || std::fabs(s->getDeviation(osg::Vec2f(d.position.x(), d.position.y()), true)) < 0)
          continue;
        // Side true has negative deviations on its own half, so a positive one means a car parked
        // on the opposite side.
        if (s->getDeviation(osg::Vec2f(d.position.x(), d.position.y()), true) > 0) continue;
        // The position is the car's middle. A car of length 4.0 at 10 covers 8 to 12, so half the
        // length is taken off for the start and added for the end.
        lo = std::min(lo, a - d.length / 2);
        hi = std::max(hi, a + d.length / 2);
      }
      EXPECT_NEAR(s->getBeginObstacles(true), lo, 1e-3);
      EXPECT_NEAR(s->getEndObstacles(true), hi, 1e-3);
    }
  }
}

TEST_F(StaticCarsTest, DefaultSpacingKerbTiltAndOutline) {
  for (int lanes : {1, 2}) {
    SCOPED_TRACE(lanes);
    oneStreet(400, lanes);
    restart({{1.8, 4.0}});
    VornStreetSegment* s = seg(1);
    const std::vector<osg::Vec2f> c = candidates(s, true, 11);
    ASSERT_GT(c.size(), 20u);
    // 1.0 plus 0 to 1.8 between cars; now and then a gap of 25 more.
    int groups = 0;
    for (size_t i = 1; i < c.size(); ++i) {
      // Candidates are car centres, so the distance between two of them holds half of each car,
      // together one length of 4.0. Centres at 10 and 15.5 leave a gap of 1.5, which is 1.0 plus a
      // spread of 0.5.
      const double gap = c[i].x() - c[i - 1].x() - 4.0;
      // An ordinary gap is at most 1.0 + 1.8 = 2.8 and a group gap at least 26, so the limit of 25
      // cannot mix them up.
      const bool group = gap > 25.0;
      groups += group ? 1 : 0;
      const double spread = gap - 1.0 - (group ? 25.0 : 0.0);
      EXPECT_GE(spread, -1e-4);
      EXPECT_LE(spread, 1.8 + 1e-4);
    }
    EXPECT_GT(groups, 0);
    // Must follow the candidates call directly, as it relies on the random sequence seeded there.
    // With nothing in the way every candidate becomes a car, hence the equal sizes below.
    open_->createStaticCars(s, true);
    const auto& placed = manager_->getStaticCarDescriptions();
    ASSERT_EQ(placed.size(), c.size());
    for (const StaticCarDescription& d : placed) {
      // Cars on a one-lane street stand with one side up on the kerb. The middle rises by 0.075,
      // half of the 0.15 that the tilt below spreads over the car's width.
      EXPECT_FLOAT_EQ(d.position.z(), lanes == 1 ? 0.075f : 0.0f);
      // The rise of 0.15 over a width of 1.8 gives an angle of about 0.083 radians around the
      // car's long axis. In OSG the left factor of a quaternion product is applied first, so the
      // car is tilted in its own frame and then turned to its heading; the other order would tilt
      // it around the world's x axis.
      const osg::Quat tilt(-std::atan2(0.15, 1.8), osg::Vec3d(1, 0, 0));
      const osg::Quat want = lanes == 1 ? tilt * d.rotation : d.rotation;
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(d.attitude[k], want[k], 1e-9);
      // Heading within the yaw spread of the street's direction.
      const osg::Vec3f h = d.rotation * osg::Vec3f(1, 0, 0);
      // The street runs along +x, so the heading angle is itself the yaw error. One-lane parking
      // may be off by 0.1 radians, two-lane parking by 0.025.
      EXPECT_LE(std::fabs(std::atan2(h.y(), h.x())), (lanes == 1 ? 0.1 : 0.025) + 1e-6);
      // Half the length and half the width, 4.0 / 2 and 1.8 / 2, give the front left corner. The
      // corners are turned with the rotation and not with the attitude, so the outline stays level
      // even when the car is tilted.
      const osg::Vec3f front = d.rotation * osg::Vec3f(2.0f, 0.9f, 0);
      EXPECT_LT((d.corners[0] - (d.position + front)).length(), 1e-4f);
      const osg::Vec3f back = d.rotation * osg::Vec3f(-2.0f, 0.9f, 0);
      EXPECT_LT((d.corners[3] - (d.position + back)).length(), 1e-4f);
      EXPECT_EQ(d.width, 1.8);
      EXPECT_EQ(d.length, 4.0);
    }
  }
}

TEST_F(StaticCarsTest, CandidatesNearAnObstacleAreDropped) {
  oneStreet(400, 2);
  VornStreetSegment* s = seg(1);
  // Owns the zebras, while the segment keeps plain pointers to them. It has to live until the
  // segment's list is cleared at the end of the test.
  std::vector<std::unique_ptr<zelvutils::StreetZebra>> zebras;
  // Each case puts one obstacle relative to the chosen candidate.
  enum Kind { Home, Bump, Zebra, StopStation, Exit, NoParking };
  // For Zebra, StopStation and Exit the offset is the car's distance past the obstacle, so a
  // negative one puts the car before it. Bump and NoParking use it the other way round, as the
  // obstacle's distance ahead of the car. The limits themselves still count as free: with a stop
  // station at 100, cars at 92 and 115 stay, and those between them go.
  const struct {
    Kind kind;
    double offset;
    bool kept;
  } cases[] = {
      {Home, 14.9, false},       {Home, 15.0, true},        {Bump, 4.9, false},   {Bump, 5.0, true},
      {Zebra, 7.9, false},       {Zebra, 8.0, true},        {StopStation, 15.0, true}, {StopStation, 14.9, false},
      {StopStation, -8.0, true}, {StopStation, -7.9, false}, {StopStation, 0.0, false}, {Exit, -7.9, false},
      {Exit, 8.0, true},         {NoParking, 0.0, false},   {NoParking, 3.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.offset));
    // The street is loaded once for all cases, so what a case puts on the segment would stay for
    // the next one. The area file and the segment's bumps, zebras, station and exit are therefore
    // reset here.
    std::remove("Scene000.x03");
    restart();
    s->info().idn[0].clear();
    s->info().zebras.clear();
    s->info().hasStopStation[0] = false;
    s->info().hasExit[0] = false;
    const std::vector<osg::Vec2f> cands = candidates(s, true, 5);
    ASSERT_GT(cands.size(), 6u);
    // A candidate in the middle, far from its neighbours' reach for a
    // start position beside it.
    const osg::Vec2f chosen = cands[cands.size() / 2];
    const double along = chosen.x();
    // The world position of the chosen candidate, needed by the obstacles that are placed in world
    // coordinates: the start position and the no-parking area.
    const osg::Vec2f p = s->convertFromStreetCoord(chosen, true);
    switch (c.kind) {
      case Home: {
        // Across the street from the car, as far as the case says.
        const osg::Vec2f h = p + s->getNorm(true) * static_cast<float>(c.offset);
        manager_->setHomePositions({{osg::Vec3f(h.x(), h.y(), 0), osg::Quat()}});
        break;
      }
      case Bump:
        s->info().idn[0].push_back(along + c.offset);
        break;
      case Zebra:
        // The vector takes ownership and the segment receives only the address. Earlier zebras
        // stay alive in the vector, though the segment no longer lists them.
        zebras.push_back(std::make_unique<zelvutils::StreetZebra>(s, along - c.offset, true));
        s->info().zebras.push_back(zebras.back().get());
        break;
      case StopStation:
        s->info().hasStopStation[0] = true;
        s->info().stopStationT[0] = along - c.offset;
        break;
      case Exit:
        s->info().hasExit[0] = true;
        s->info().exitT[0] = along - c.offset;
        break;
      case NoParking: {
        // A square of 2 by 2, written as xmin, ymin, xmax, ymax. With offset 0 it covers the car's
        // middle; with offset 3 it starts 2 ahead of the middle, just at the nose of a 4.0 long
        // car, and the car is kept.
        const double r[4] = {p.x() + c.offset - 1, p.y() - 1, p.x() + c.offset + 1, p.y() + 1};
        kvo::writeFileAtomic("Scene000.x03", std::string(reinterpret_cast<const char*>(r), sizeof r));
        break;
      }
    }
    // The areas are read by the whole run, which walks side true first.
    if (c.kind == NoParking)
      manager_->createStaticCars();
    else
      open_->createStaticCars(s, true);
    // The chosen car alone decides the case. The loop after it guards against the opposite error,
    // a check that clears more of the street than it should; 30 is twice the longest reach in the
    // table.
    EXPECT_EQ(carAt(s, true, along), c.kept);
    // Candidates out of the obstacle's reach all stand.
    for (const osg::Vec2f& other : cands)
      if (std::fabs(other.x() - along) > 30) {
        EXPECT_TRUE(carAt(s, true, other.x())) << other.x();
      }
  }
  // The zebras are destroyed when this function returns, and the segment must not keep their
  // addresses beyond that.
  s->info().zebras.clear();
}

TEST_F(StaticCarsTest, NoParkingAreasAreReadUpToAThousand) {
  std::string bytes;
  for (int i = 0; i < 1005; ++i) {
    // Area number i starts at x = i, so the value of xmin tells which record ended up in a slot.
    // Slot 999 holding 999.0 proves that the first thousand were kept, in file order.
    const double r[4] = {1.0 * i, 0, 1.0 * i + 0.5, 1};
    bytes.append(reinterpret_cast<const char*>(r), sizeof r);
  }
  // Half of a 32-byte record. It lies far behind the thousandth area and must not disturb the
  // result.
  bytes.append(16, '\0');  // a short record at the end
  kvo::writeFileAtomic("Scene000.x03", bytes);
  oneStreet(100, 1);
  restart();
  manager_->createStaticCars();
  ASSERT_EQ(manager_->getNoParkingAreas().size(), 1000u);
  EXPECT_EQ(manager_->getNoParkingAreas()[999].xmin, 999.0);
  // A missing file keeps the table.
  std::remove("Scene000.x03");
  manager_->createStaticCars();
  EXPECT_EQ(manager_->getNoParkingAreas().size(), 1000u);
}

// What a hostile user leaves in the two files: a file that is no regular
// file is refused unread with message 5 (the table stays, the density is
// the default); a regular file is read as its format says, a larger one
// only as far as its first 1000 areas (or its one record): cut short, its
// whole areas (message 5); a damaged area, none (message 7, the table
// stays).
TEST_F(StaticCarsTest, HostileParkingFilesAreRefusedOrReadAsTheirFormatSays) {
  // One area in the file's format: four doubles in the order xmin, ymin, xmax, ymax, 32 bytes
  // without a header.
  auto area = [](double a, double b, double c, double d) {
    const double r[4] = {a, b, c, d};
    return std::string(reinterpret_cast<const char*>(r), sizeof r);
  };
  auto areas = [&](int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += area(i, 0, i + 0.5, 1);
    return b;
  };
  const double nan = std::nan(""), huge = 1e300;
  struct Case {
    const char* what;
    // Puts the case's file in place and tells whether that worked, so that a failed setup is not
    // taken for a refusal by the manager.
    std::function<bool()> plant;
    int message;     // 0: none
    size_t count;    // areas afterwards
    bool holdsPoint;  // the first area holds (0.25, 0.5)
  };
  const std::string x03 = "Scene000.x03";
  // Returns a function that writes the bytes later, in the loop. It copies the string because the
  // parameter is gone by then.
  auto bytes = [&](std::string b) { return [b, x03] { return kvo::writeFileAtomic(x03, b); }; };
  // The count tells replaced from kept: 7 means the earlier table survived. A cut file does
  // replace it: 40 bytes are one whole area and 8 bytes of the next, so one area remains, and 31
  // bytes leave none. One damaged area rejects the whole file, even when a good one stands before
  // it.
  const std::vector<Case> cases = {
      {"empty", bytes(""), 0, 0, false},
      {"one byte short", bytes(area(0, 0, 1, 1).substr(0, 31)), 5, 0, false},
      {"a record and a cut one", bytes(areas(2).substr(0, 40)), 5, 1, true},
      {"one record too many", bytes(areas(1001)), 0, 1000, true},
      {"twice the limit", bytes(areas(2000)), 0, 1000, true},
      {"negative", bytes(area(-10, -10, 1, 1)), 0, 1, true},
      {"not a number", bytes(area(nan, 0, 1, 1)), 7, 7, false},
      {"turned inside out", bytes(areas(1) + area(1, 1, 0, 0)), 7, 7, false},
      {"huge", bytes(area(-huge, -huge, huge, huge)), 0, 1, true},
      {"a link to /dev/zero", [&] { return kvotest::plant(x03, kvotest::NotAFile::DevZero); }, 5, 7, false},
      {"a FIFO", [&] { return kvotest::plant(x03, kvotest::NotAFile::Fifo); }, 5, 7, false},
      {"a folder", [&] { return kvotest::plant(x03, kvotest::NotAFile::Folder); }, 5, 7, false},
  };
  oneStreet(100, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    // Seven areas far away, read before: a refused file keeps them.
    ASSERT_TRUE(kvo::writeFileAtomic(x03, std::string(7 * 32, '\0')));
    // Reads seven all-zero areas. Each is just the point at the origin and does not contain (0.25,
    // 0.5), so the check on the first area also shows whether the old table is still there.
    manager_->createStaticCars();
    ASSERT_EQ(manager_->getNoParkingAreas().size(), 7u);
    ASSERT_TRUE(c.plant());
    // Capturing starts after the first run, so only messages about the planted file are counted.
    testing::internal::CaptureStderr();
    manager_->createStaticCars();
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.message)
      EXPECT_TRUE(kvotest::saysMessage(err, c.message, x03)) << err;
    else
      EXPECT_EQ(err.find("message "), std::string::npos) << err;
    ASSERT_EQ(manager_->getNoParkingAreas().size(), c.count);
    if (c.count) {
      const NoParkingArea& a = manager_->getNoParkingAreas()[0];
      EXPECT_EQ(a.xmin <= 0.25 && 0.25 <= a.xmax && a.ymin <= 0.5 && 0.5 <= a.ymax, c.holdsPoint);
    }
    // The name may now belong to a link, a FIFO or a folder. It has to go before the next case
    // writes its seven areas under the same name.
    kvotest::removeAny(x03);
  }

  // The run settings: one 20-byte record; refused or short, the defaults.
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant("kwb09.out", k));
    testing::internal::CaptureStderr();
    // The settings are read during the restart, not during the placement, so this is the call
    // whose messages are captured.
    restart();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(err, 5, "kwb09.out")) << err;
    EXPECT_EQ(manager_->getStaticCarDensity().groupDivisor, 6);
  }
  kvotest::removeAny("kwb09.out");
  // One byte short of a record, which cuts into the tag. Level 2 would have meant 40.0, but the
  // default 1.0 stays.
  kvo::writeFileAtomic("kwb09.out", runSettings(2, 31248).substr(0, 19));
  restart();
  EXPECT_EQ(manager_->getStaticCarDensity().gapBefore, 1.0);
  // Two whole records with different levels. A gap of 40.0 belongs to level 2 of the first one;
  // level 6 of the second would give 2.0.
  kvo::writeFileAtomic("kwb09.out", runSettings(2, 31248) + runSettings(6, 31248));
  restart();
  EXPECT_EQ(manager_->getStaticCarDensity().gapBefore, 40.0);
}

TEST_F(StaticCarsTest, ALampOrSignAtAOneLaneKerbPushesTheCarOut) {
  // The along offset counts from the car's middle. A post is felt at 2.5 but no longer at 2.6, and
  // only with a negative lateral, which is the car's own half of the road.
  const struct {
    bool sign;
    float alongOffset;
    float lateral;
    bool pushed;
  } cases[] = {
      {false, 2.0f, -1.0f, true},  {false, -2.5f, -2.0f, true}, {false, 2.6f, -1.0f, false},
      {false, 0.0f, 0.5f, false},  // on the other half of the road
      {true, 1.0f, -1.5f, true},   {true, 3.0f, -1.5f, false},
  };
  oneStreet(400, 1);
  VornStreetSegment* s = seg(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sign) + " " + std::to_string(c.alongOffset) + " " + std::to_string(c.lateral));
    restart({{1.6, 4.0}});
    s->info().signs.clear();
    const std::vector<osg::Vec2f> cands = candidates(s, true, 3);
    ASSERT_GT(cands.size(), 4u);
    const osg::Vec2f chosen = cands[2];
    const osg::Vec2f post =
        s->convertFromStreetCoord(osg::Vec2f(chosen.x() + c.alongOffset, c.lateral), true);
    // The segment stores only a pointer to this sign, so its list is cleared at the end of each
    // round, before the sign is destroyed.
    std::unique_ptr<zelvutils::VornStreetSign> sign;
    osg::ref_ptr<zelvutils::StreetLamps> lamps = new zelvutils::StreetLamps;
    if (c.sign) {
      sign = std::make_unique<zelvutils::VornStreetSign>(s, post.x(), post.y(), 1, 1, 0, 0, 0, 0, true, false, -100);
      s->info().signs.push_back(sign.get());
    } else {
      kvo::writeFileAtomic("lamps.txt", std::to_string(post.x()) + " " + std::to_string(post.y()) + " 0 0 1\n");
      lamps->addLampsPositionsFromFile("lamps.txt");
      ASSERT_EQ(lamps->getLampPositions().size(), 1u);
    }
    manager_->setStreetLamps(lamps.get());
    open_->createStaticCars(s, true);
    const auto& placed = manager_->getStaticCarDescriptions();
    // Every candidate must have become a car, otherwise index 2 of the placed cars would not be
    // the candidate chosen above.
    ASSERT_EQ(placed.size(), cands.size());
    const osg::Vec2f at(placed[2].position.x(), placed[2].position.y());
    const double postLateral = s->getDeviation(post, true);
    // A pushed car keeps 0.2 between its kerb side and the post, so its middle lies half a width
    // plus 0.2 further in. For a post at -1.0 that is -1.0 + 0.8 + 0.2 = 0.0. Other cars keep the
    // lateral that was drawn for them.
    const double want = c.pushed ? postLateral + 1.6 / 2 + 0.2 : chosen.y();
    EXPECT_NEAR(s->getDeviation(at, true), want, 1e-3);
    s->info().signs.clear();
  }
}

TEST_F(StaticCarsTest, TypesWithoutLengthAreNotParked) {
  oneStreet(300, 2);
  // A type needs a length above zero to be parked; zero, negative and NaN lengths are passed over.
  // In the first case only index 1 qualifies, which is why each placed car must have type 1.
  const struct {
    std::vector<std::pair<double, double>> types;
    bool parked;
  } cases[] = {
      {{{1.8, 0.0}, {1.7, 4.5}, {1.8, -2.0}}, true},
      {{{1.8, 0.0}}, false},
      {{{1.8, std::nan("")}}, false},
  };
  for (const auto& c : cases) {
    restart(c.types);
    manager_->createStaticCars();
    EXPECT_EQ(!manager_->getStaticCarDescriptions().empty(), c.parked);
    for (const StaticCarDescription& d : manager_->getStaticCarDescriptions()) EXPECT_EQ(d.type, 1);
  }
}

TEST_F(StaticCarsTest, ARecordReplayRebuildsItsKnownCars) {
  {
    // Writes a recording with four parked cars. The later restart knows the types 0 and 1 only, so
    // the cars with 9 and -1 have to be left out and two remain.
    osg::ref_ptr<StateRecorder> writer = new StateRecorder();
    writer->putStaticCarData(osg::Vec3f(1, 2, 0), osg::Quat(), 0);
    writer->putStaticCarData(osg::Vec3f(3, 4, 0), osg::Quat(), 9);  // no such type here
    writer->putStaticCarData(osg::Vec3f(5, 6, 0), osg::Quat(), -1);
    writer->putStaticCarData(osg::Vec3f(7, 8, 0), osg::Quat(0.5, osg::Vec3d(0, 0, 1)), 1);
    ASSERT_TRUE(kvo::writeFileAtomic("record.b", writer->serialize(StateRecorder::FrameList())));
    ASSERT_TRUE(kvo::writeFileAtomic("record.b1", ""));
  }
  // Confirms that a new manager finds the recording and goes into replay mode, without which the
  // rest of the test would look at ordinary placement.
  ASSERT_TRUE(fresh()->fromFileMode());
  oneStreet(300, 2);
  restart({{1.8, 4.0}, {1.7, 3.0}});
  manager_->createStaticCars();
  // Replayed cars exist only in the scene group. They leave no descriptions and mark no obstacles
  // on the segment, although this street would get parked cars in a normal run.
  EXPECT_TRUE(manager_->getStaticCarDescriptions().empty());
  ASSERT_EQ(manager_->getStaticCarsGroup()->getNumChildren(), 2u);
  // The second child comes from the fourth record, which shows that skipping unknown types keeps
  // the order of the others.
  auto* second = dynamic_cast<osg::PositionAttitudeTransform*>(manager_->getStaticCarsGroup()->getChild(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getPosition(), osg::Vec3d(7, 8, 0));
  EXPECT_FALSE(seg(1)->isObstacles(true));
}

TEST_F(StaticCarsTest, SlavesGetTheParkedCarsOnceAndRefuseBadOnes) {
  oneStreet(300, 1);
  restart({{1.8, 4.0}, {1.6, 3.5}});
  osg::ref_ptr<VornCarEntity> comp = makeCar(true), user = makeCar(false);
  manager_->addCar(comp.get());
  manager_->userCar = user;
  manager_->addCar(user.get());
  std::srand(1);
  manager_->createStaticCars();
  const auto& placed = manager_->getStaticCarDescriptions();
  ASSERT_FALSE(placed.empty());
  user->getState()->setPowerEnabled(true);
  manager_->setUserLight(VornCarState::HEADLIGHT_FULL);
  manager_->setNumberOfCars(1);
  global_->setDriveModeEnabled(true);
  // Two frames are written from the same unchanged manager. The first carries the parked cars, the
  // second must do without them.
  DataConverter first, second;
  manager_->write(&first);
  manager_->write(&second);

  // The slave: the same cars, no parked cars of its own.
  osg::ref_ptr<VornCarManager> slave = new VornCarManager();
  slave->setFactory(factoryWith({{1.8, 4.0}, {1.6, 3.5}}).get());
  slave->init(false);
  osg::ref_ptr<VornCarEntity> slaveComp = makeCar(true), slaveUser = makeCar(false, osg::Vec3f(4, 5, 6));
  slave->addCar(slaveComp.get());
  slave->userCar = slaveUser;
  slave->addCar(slaveUser.get());
  // Master and slave share this global object here. It is switched off so that the check below can
  // succeed only if reading the frame switches it on again.
  global_->setDriveModeEnabled(false);
  DataConverter in;
  in.load(first.bytes());
  slave->read(&in);
  // Reading has to use up the frame exactly. An overrun or a rest would mean that the reading and
  // the writing side disagree about the layout.
  EXPECT_FALSE(in.overrun());
  EXPECT_EQ(in.remaining(), 0u);
  ASSERT_EQ(slave->getStaticCarsGroup()->getNumChildren(), placed.size());
  for (size_t i = 0; i < placed.size(); ++i) {
    auto* pat = dynamic_cast<osg::PositionAttitudeTransform*>(slave->getStaticCarsGroup()->getChild(i));
    ASSERT_NE(pat, nullptr);
    EXPECT_EQ(osg::Vec3f(pat->getPosition()), placed[i].position);
    EXPECT_TRUE(pat->getAttitude() == placed[i].attitude);
  }
  // The frame announces one car, so the slave takes the computer car's shell out of the scene and
  // keeps the user's.
  EXPECT_FALSE(slave->getCarsGroup()->containsNode(slaveComp->getShell()));
  EXPECT_TRUE(slave->getCarsGroup()->containsNode(slaveUser->getShell()));
  EXPECT_EQ(slaveUser->getState()->getHeadlight(), VornCarState::HEADLIGHT_FULL);
  EXPECT_TRUE(global_->isDriveModeEnabled());
  EXPECT_EQ(VornMakeClass::carPos, osg::Vec3f(4, 5, 6));

  // The next frame sends no parked cars: the slave keeps its own.
  in.load(second.bytes());
  slave->read(&in);
  EXPECT_EQ(slave->getStaticCarsGroup()->getNumChildren(), placed.size());

  // Refused streams: an unknown type is left out, a count the stream cannot
  // hold ends the read without touching anything.
  const struct {
    const char* name;
    std::int32_t count;
    std::vector<std::int32_t> types;
    // How many cars the group grows by. In the first case only type 0 exists among the slave's two
    // types; in the second even the one valid car is not built, because the count is refused
    // first.
    unsigned added;
  } bad[] = {
      {"unknown types", 3, {0, 2, -1}, 1},
      {"count beyond the payload", 1000, {0}, 0},
      {"negative count", -4, {}, 0},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    DataConverter out;
    // Builds a frame by hand up to the end of its parked cars: a leading 1, the count, and then
    // type, position and rotation for each car.
    out.write4(std::int32_t(1));
    out.write4(b.count);
    for (std::int32_t t : b.types) {
      out.write4(t);
      out.write(osg::Vec3f(1, 1, 0));
      out.write(osg::Quat());
    }
    const unsigned before = slave->getStaticCarsGroup()->getNumChildren();
    in.load(out.bytes());
    slave->read(&in);
    EXPECT_EQ(slave->getStaticCarsGroup()->getNumChildren(), before + b.added);
  }

  // A count the stream holds but the kerbs cannot (300 on each side, cars
  // of at least 3.5 with a gap of at least 1: 67 a side) is refused whole:
  // a peer that is not our master could keep the slave building cars.
  for (const std::int32_t count : {134, 135}) {
    // The two counts sit on either side of the limit: 300 / 4.5 is 66.7, rounded up to 67, and
    // both sides together make 134. The limit applies to a single frame, since cars from the
    // earlier frames are already in the group.
    SCOPED_TRACE(count);
    DataConverter out;
    out.write4(std::int32_t(1));
    out.write4(count);
    for (std::int32_t i = 0; i < count; ++i) {
      out.write4(std::int32_t(0));
      out.write(osg::Vec3f(1, 1, 0));
      out.write(osg::Quat());
    }
    const unsigned before = slave->getStaticCarsGroup()->getNumChildren();
    in.load(out.bytes());
    slave->read(&in);
    EXPECT_EQ(slave->getStaticCarsGroup()->getNumChildren(), before + (count == 134 ? 134u : 0u));
  }
}

}  // namespace
