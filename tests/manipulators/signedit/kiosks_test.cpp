// Kiosks and posters: the model tables measured from the object library,
// lanes planned with the seeded generator (sides, gaps, models once each),
// the whole-scene setbacks at nodes, the object table they go into as the
// scene reader reads it back, and the rewrite of the dialog's parameters.
#include <manipulators/SignKiosks.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/WriteFile>

#include <kvo/files.h>
#include <kvo/rand15.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <scene/Kvo1MakeClass.h>
#include "things/ThingFiles.h"

#include "object_library_fixture.h"
#include "planedit_fixture.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// Ground size of a test model. len lies along the lane and wid across it, so brace lists such as
// {4, 2} read as length first.
struct Size {
  float len, wid;
};

// A flat model spanning len x wid from the origin.
void writeBoxModel(const std::string& path, Size s) {
  // One quad rising from z = 0 to z = 2 is enough, because the tests use only the x and y extent:
  // {4, 2} gives a bounding box of 4 by 2. The ASSERT below leaves just this helper when writing
  // fails, so the calling test goes on.
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(osg::Vec3(0, 0, 0));
  v->push_back(osg::Vec3(s.len, 0, 0));
  v->push_back(osg::Vec3(s.len, s.wid, 2));
  v->push_back(osg::Vec3(0, s.wid, 2));
  g->setVertexArray(v.get());
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  ASSERT_TRUE(osgDB::writeNodeFile(*geode, path)) << path;
}

// Model tables filled by hand, as prepKioAfs leaves them.
void setModels(KioskState& k, const std::vector<Size>& kiosks, int posters, Size poster = {2.5f, 0.4f}) {
  // l_kio and l_afs hold the last valid index, not a count: three kiosks give 2, and an empty list
  // gives -1.
  k.l_kio = static_cast<int>(kiosks.size()) - 1;
  k.l_afs = posters - 1;
  k.kioLen.clear();
  k.kioWid.clear();
  // maxLen covers both kinds. It starts from the poster length and is raised by each longer kiosk,
  // so kiosks of 4 and 3 with posters of 2.5 give 4.
  k.maxLen = posters > 0 ? poster.len : 0;
  for (const Size& s : kiosks) {
    k.kioLen.push_back(s.len);
    k.kioWid.push_back(s.wid);
    k.maxLen = std::max(k.maxLen, s.len);
  }
  k.afsLen = posters > 0 ? poster.len : 0;
  k.afsWid = posters > 0 ? poster.wid : 0;
  // The used marks and the plans get one slot per model, which is enough because a lane takes each
  // model at most once. Refilling them also wipes what an earlier lane left, so a state can be
  // reused between rounds.
  k.kioUsed.assign(kiosks.size(), 0);
  k.afsUsed.assign(static_cast<std::size_t>(std::max(posters, 0)), 0);
  k.kioPlan.assign(kiosks.size(), PlannedObject{});
  k.afsPlan.assign(static_cast<std::size_t>(std::max(posters, 0)), PlannedObject{});
  k.allocated = true;
}

// Fixture for all the tests below. gtest builds a new object for each test, so k starts unfilled
// every time, and a test calls either prepKioAfs or setModels before it plans anything.
class Kiosks : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    ASSERT_TRUE(objecttest::installIn(folder));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the object library goes first, while the folder it was
    // installed in is still set up.
    objecttest::uninstall();
    PlanTest::TearDown();
  }
  // Folder number n, 1 for kiosks and 2 for posters. The zero is part of the literal, so only
  // single digits give the right path.
  static std::string nobFolder(int n) {
    return std::string("drive_d/dat_qvkvo/kvo_ive/kvo_nob0") + std::to_string(n) + "/";
  }
  // Builds the model folders on disk for prepKioAfs to measure. Each _p_nob file holds just the
  // drive letter D, which stands for the drive_d directory that nobFolder starts with.
  void library(const std::vector<Size>& kiosks, const std::vector<Size>& posters) {
    ASSERT_TRUE(folder.write("_p_nob01.txt", "D\n"));
    ASSERT_TRUE(folder.write("_p_nob02.txt", "D\n"));
    for (int f : {1, 2}) {
      const auto& sizes = f == 1 ? kiosks : posters;
      // A kind without sizes gets no directory at all, though its _p_nob file is still there. The
      // table test uses this for its cases without posters or without any models.
      if (sizes.empty()) continue;
      std::filesystem::create_directories(folder / nobFolder(f));
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        char name[32];
        // The number is the index plus one, padded to five digits, so that name order is also the
        // order of the sizes: index 0 becomes 00001kio.ive. The tables are compared in that order.
        std::snprintf(name, sizeof name, "%05zu%s.ive", i + 1, f == 1 ? "kio" : "afs");
        writeBoxModel(folder / (nobFolder(f) + name), sizes[i]);
      }
    }
  }
  KioskState k;
};

TEST_F(Kiosks, TheModelTablesAreMeasured) {
  library({{4, 2}, {3, 1.5f}, {5, 2.5f}}, {{2.5f, 0.4f}, {1, 1}});
  ASSERT_EQ(prepKioAfs(k), 0);
  EXPECT_TRUE(takeBoxes().empty());
  ASSERT_TRUE(k.allocated);
  ASSERT_EQ(k.l_kio, 2);
  EXPECT_EQ(k.l_afs, 1);
  EXPECT_EQ(k.kioLen, (std::vector<float>{4, 3, 5}));
  EXPECT_EQ(k.kioWid, (std::vector<float>{2, 1.5f, 2.5f}));
  EXPECT_FLOAT_EQ(k.afsLen, 2.5f);  // the first poster's size is every poster's
  EXPECT_FLOAT_EQ(k.afsWid, 0.4f);
  EXPECT_FLOAT_EQ(k.maxLen, 5);
}

// Each row builds a library, runs prepKioAfs on a fresh state and checks the result, the last
// indices and the message boxes. Refusals return -1 and leave both indices at -1. An absent kind
// is no refusal: it returns 0 with one box, and two boxes when both kinds are absent.
TEST_F(Kiosks, WhatTheModelTablesRefuse) {
  const struct Case {
    const char* what;
    std::vector<Size> kiosks, posters;
    const char* nob01;  // nullptr: missing
    int result, l_kio, l_afs;
    std::vector<int> boxes;
    const char* lastText;  // "" any
  } cases[] = {
      {"no kiosk folder file", {{4, 2}}, {{2, 1}}, nullptr, -1, -1, -1, {1}, ""},
      {"an empty folder file", {{4, 2}}, {{2, 1}}, "", -1, -1, -1, {7}, ""},
      {"kiosks without posters are planned alone", {{4, 2}, {3, 1}}, {}, "D", 0, 1, -1, {-1}, ""},
      {"a flat kiosk", {{4, 2}, {3, 0.05f}}, {{2, 1}}, "D", -1, -1, -1, {-1}, "prepKioAfs: wrong kiolen or kiowid"},
      {"a flat poster", {{4, 2}}, {{0.05f, 1}}, "D", -1, -1, -1, {-1}, "prepKioAfs: wrong afs_len or afs_wid"},
      {"no models at all", {}, {}, "D", 0, -1, -1, {-1, -1}, ""},
  };
  for (const Case& c : cases) {
    // Clearing drops the models of the previous row, which would otherwise be listed again. It
    // takes __monitor.txt with it, so that file is written anew.
    folder.clear();
    ASSERT_TRUE(folder.write("__monitor.txt", "1\n1\n0\n"));
    library(c.kiosks, c.posters);
    // This has to come after library(), which writes a valid _p_nob01.txt of its own that the row
    // then replaces or removes.
    if (c.nob01)
      ASSERT_TRUE(folder.write("_p_nob01.txt", c.nob01));
    else
      std::filesystem::remove(folder / "_p_nob01.txt");
    // Empties the list of boxes so that the comparison below sees just those raised by prepKioAfs.
    takeBoxes();
    KioskState s;
    EXPECT_EQ(prepKioAfs(s), c.result) << c.what;
    EXPECT_EQ(s.l_kio, c.l_kio) << c.what;
    EXPECT_EQ(s.l_afs, c.l_afs) << c.what;
    // Success alone does not mean allocated tables: with no models of either kind the result is 0,
    // yet allocated stays false.
    EXPECT_EQ(s.allocated, c.result == 0 && (c.l_kio >= 0 || c.l_afs >= 0)) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
    if (*c.lastText) { EXPECT_EQ(lastBoxText(), c.lastText) << c.what; }
  }
}

// A file that is no model ends the listing with a message: the models
// listed before it make the table, the file itself is never loaded.
TEST_F(Kiosks, AFileThatIsNoModelEndsTheListing) {
  library({{4, 2}, {3, 1}, {5, 2}}, {{2, 1}});
  // The name sorts after 00002kio.ive and before 00003kio.ive, so two kiosks are listed before it
  // and the third is never reached. That is why l_kio is 1 and the length 5 is absent.
  ASSERT_TRUE(folder.write(nobFolder(1) + "00002zz.txt", "not a model"));
  ASSERT_EQ(prepKioAfs(k), 0);
  EXPECT_EQ(lastBoxText(), "prepKioAfs: there is non-IVE file in Kio folder!");
  EXPECT_EQ(k.l_kio, 1);
  EXPECT_EQ(k.kioLen, (std::vector<float>{4, 3}));
}

struct Placed {
  double along, across;  // along the lane from B, across it (+ towards A)
  int model;
};

// The plans of the last lane in lane coordinates.
std::vector<Placed> inLane(const KioskState& k, bool kiosks, double bx, double by, double cx, double cy, double ax,
                           double ay) {
  // Projects each plan onto the lane direction and its normal, so one set of checks serves lanes
  // of any heading. B and C must differ, or the division by len fails.
  const double len = std::hypot(cx - bx, cy - by), ux = (cx - bx) / len, uy = (cy - by) / len;
  // The unit normal towards A.
  double nx = -uy, ny = ux;
  // For B (0, 0), C (200, 0) and A (50, 10) the normal is (0, 1) and the product 10, so it stays.
  // With A at (50, -10) the product is -10 and the normal turns to (0, -1), which keeps A's side
  // positive.
  if ((ax - bx) * nx + (ay - by) * ny < 0) nx = -nx, ny = -ny;
  std::vector<Placed> out;
  const int count = kiosks ? k.kioCount : k.afsCount;
  for (int i = 0; i < count; ++i) {
    const PlannedObject& o = kiosks ? k.kioPlan[i] : k.afsPlan[i];
    out.push_back({(o.x - bx) * ux + (o.y - by) * uy, (o.x - bx) * nx + (o.y - by) * ny, o.model});
  }
  return out;
}

// Kiosks stand away from A, posters 0.1 m from the lane line on A's side,
// every model once, in order along the lane with gaps of the six values;
// the first kiosk at the start gap.
TEST_F(Kiosks, LaneSidesGapsAndModels) {
  const std::vector<Size> kiosks = {{4, 2}, {3, 1.5f}, {5, 2.5f}};
  // With A on the left the expected angle is the lane heading minus 180: 0 gives -180, 90 gives
  // -90 and -90 gives -270. The eastward lane with A on the right expects 0.
  const struct Case {
    float ax, ay, bx, by, cx, cy;
    double angle;
  } cases[] = {
      {50, 10, 0, 0, 200, 0, -180},    // A left of B->C
      {50, -10, 0, 0, 200, 0, 0},      // A right of it
      {-10, 100, 0, 0, 0, 200, -90},   // a lane northwards, A to the west
      {10, 100, 0, 200, 0, 0, -270},   // southwards, A to the east
  };
  for (unsigned seed : {1u, 7u, 12345u}) {
    for (const Case& c : cases) {
      kvo::srand15(seed);
      setModels(k, kiosks, 4);
      // The last arguments are the start gap 7, the gap range 1 to 3, then the least and most
      // kiosks and posters. Seven of each are asked for but only three and four models exist, so
      // the supply of models is the limit.
      ASSERT_TRUE(ZNkioAfsLane(k, c.ax, c.ay, c.bx, c.by, c.cx, c.cy, 7, 1, 3, 7, 7, 7, 7));
      EXPECT_NEAR(k.angle, c.angle, 1e-5);
      const auto kio = inLane(k, true, c.bx, c.by, c.cx, c.cy, c.ax, c.ay);
      const auto afs = inLane(k, false, c.bx, c.by, c.cx, c.cy, c.ax, c.ay);
      // Three models: three kiosks at most (a kind whose draws miss is done).
      EXPECT_GE(kio.size(), 1u) << seed;
      EXPECT_LE(kio.size(), 3u) << seed;
      EXPECT_LE(afs.size(), 4u) << seed;
      std::set<int> models;
      struct Span {
        double from, to;
      };
      std::vector<Span> spans;
      for (const Placed& p : kio) {
        models.insert(p.model);
        // Half the width on the side away from A puts the kiosk's near edge right on the lane
        // line.
        EXPECT_NEAR(p.across, -kiosks[p.model].wid / 2.0, 1e-3);
        spans.push_back({p.along - kiosks[p.model].len / 2.0, p.along + kiosks[p.model].len / 2.0});
      }
      // A set drops repeats, so equal sizes prove that no model was used twice.
      EXPECT_EQ(models.size(), kio.size());
      std::set<int> posters;
      for (const Placed& p : afs) {
        posters.insert(p.model);
        // The 0.1 m clearance plus half of the poster width 0.4. The 1.25 below is half of its
        // length 2.5.
        EXPECT_NEAR(p.across, 0.1 + 0.2, 1e-3);
        spans.push_back({p.along - 1.25, p.along + 1.25});
      }
      EXPECT_EQ(posters.size(), afs.size());
      ASSERT_FALSE(kio.empty());
      EXPECT_NEAR(kio[0].along - kiosks[kio[0].model].len / 2.0, 7, 1e-3);
      // Kiosks and posters go into one list because the gap rule holds between neighbours of
      // either kind, even though they stand on opposite sides of the line. The plans come
      // separately by kind, so they are sorted by their near end first.
      std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
      for (std::size_t i = 1; i < spans.size(); ++i) {
        const double gap = spans[i].from - spans[i - 1].to;
        // The range 1 to 3 is cut into five steps of 0.4, which allows 1, 1.4, 1.8, 2.2, 2.6 and
        // 3. A gap of 2.2 gives step 3; a fraction, or a step outside 0 to 5, fails.
        const double step = (gap - 1) / 0.4;
        EXPECT_NEAR(step, std::round(step), 1e-3) << gap;
        EXPECT_GE(std::round(step), 0);
        EXPECT_LE(std::round(step), 5);
      }
    }
  }
}

// Limits of the lane planner. The lane must be longer than the start gap plus the longest model:
// 10 + 6 = 16 plans nothing at length 16 and one kiosk at 16.01. The longest model decides even
// when a shorter one would fit. Planning nothing still returns true.
TEST_F(Kiosks, LanesThatPlanLittleOrNothing) {
  const struct Case {
    const char* what;
    std::vector<Size> kiosks;
    int posters;
    float cx;  // lane from (0, 0) to (cx, 0), A at (10, 5)
    float start;
    std::int16_t kioMin, kioMax, afsMin, afsMax;
    int kioCount, afsCount;
    bool firstPosterAtRandomGap;
  } cases[] = {
      {"shorter than the largest model and the start", {{4, 2}, {6, 2}}, 2, 16, 10, 1, 3, 1, 3, 0, 0, false},
      {"just longer", {{6, 2}}, 0, 16.01f, 10, 1, 1, 0, 0, 1, 0, false},
      {"no kiosk wanted", {{4, 2}}, 1, 200, 50, 0, 3, 1, 1, 0, 1, true},
      {"no kiosk model", {}, 1, 200, 50, 2, 3, 1, 1, 0, 1, true},
      {"no poster model", {{4, 2}}, 0, 200, 0, 1, 1, 2, 3, 1, 0, false},
      {"no models", {}, 0, 200, 0, 2, 2, 2, 3, 0, 0, false},
  };
  for (const Case& c : cases) {
    kvo::srand15(3);
    KioskState s;
    setModels(s, c.kiosks, c.posters);
    ASSERT_TRUE(ZNkioAfsLane(s, 10, 5, 0, 0, c.cx, 0, c.start, 1, 3, c.kioMin, c.kioMax, c.afsMin, c.afsMax))
        << c.what;
    EXPECT_EQ(s.kioCount, c.kioCount) << c.what;
    EXPECT_EQ(s.afsCount, c.afsCount) << c.what;
    if (c.firstPosterAtRandomGap && s.afsCount > 0) {
      double first = 1e9;
      // The lane runs along x from 0, so x minus half the poster length is the poster's near end.
      // Without kiosks it lies one random gap from B, between 1 and 3, and the start gap of 50 is
      // not applied. The small tolerance allows for float rounding.
      for (int i = 0; i < s.afsCount; ++i) first = std::min<double>(first, s.afsPlan[i].x - 1.25);
      EXPECT_NE(first, c.start) << c.what;
      EXPECT_LE(first, 3.0 + 1e-4) << c.what;
      EXPECT_GE(first, 1.0 - 1e-4) << c.what;
    }
  }
  // A on the lane line: the lane is refused, nothing planned.
  setModels(k, {{4, 2}}, 1);
  takeBoxes();
  // A at (50, 0) has no distance from the lane line, so there is no side to choose. Unlike a lane
  // that is merely too short, this returns false and shows a message.
  EXPECT_FALSE(ZNkioAfsLane(k, 50, 0, 0, 0, 200, 0, 0, 1, 3, 1, 1, 1, 1));
  EXPECT_EQ(lastBoxText(), "ERROR in ZNkioAfsLane: otkl < 0.001");
  EXPECT_EQ(k.kioCount + k.afsCount, 0);
}

TEST_F(Kiosks, TheSameSeedPlansTheSameLane) {
  KioskState a, b;
  setModels(a, {{4, 2}, {3, 1}, {5, 2}, {2, 2}}, 3);
  setModels(b, {{4, 2}, {3, 1}, {5, 2}, {2, 2}}, 3);
  kvo::srand15(99);
  ZNkioAfsLane(a, 50, 10, 0, 0, 200, 0, 0, 1, 3, 1, 4, 1, 3);
  // The generator is shared and the first lane has advanced it, so it is seeded again before the
  // second. Equal draws then give bit-equal positions, hence the exact comparison.
  kvo::srand15(99);
  ZNkioAfsLane(b, 50, 10, 0, 0, 200, 0, 0, 1, 3, 1, 4, 1, 3);
  ASSERT_EQ(a.kioCount, b.kioCount);
  ASSERT_EQ(a.afsCount, b.afsCount);
  for (int i = 0; i < a.kioCount; ++i) {
    EXPECT_EQ(a.kioPlan[i].x, b.kioPlan[i].x);
    EXPECT_EQ(a.kioPlan[i].model, b.kioPlan[i].model);
  }
}

// Whole-scene placement at a node of three streets: W runs east from it,
// its twin west, and the third leaves at angle phi. W's side away from the
// third gets the setback R; the other R + R cos phi below 90 degrees,
// nothing below 60.
TEST_F(Kiosks, SetbacksAtANode) {
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  const double laneW = parm.w_lane, edge = parm.edgeWidth;
  // One kiosk and no posters per lane, with gaps from 1 to 3. With a single 4 by 2 model this
  // makes the positions independent of the random draws.
  ASSERT_TRUE(folder.write("_kioafs.out", "1\n1\n0\n0\n1\n3\n"));
  const struct {
    double phi;
    bool plusSide;
    double factor;  // of R
  } cases[] = {{75, true, 1 + std::cos(75 * M_PI / 180)}, {95, true, 1}, {55, false, 0}};
  // Each angle gets a fresh network and an empty object table, where l_nob = -1 means no objects.
  // Otherwise indices 0 and 1 would not belong to W.
  for (const auto& c : cases) {
    t.clearNetwork();
    t.l_nob = -1;
    addSegment(0, 0, 300, 0, 1);
    addSegment(-300, 0, 0, 0, 1);
    addSegment(0, 0, 300 * std::cos(c.phi * M_PI / 180), 300 * std::sin(c.phi * M_PI / 180), 1);
    ASSERT_TRUE(plMakeUref(t));
    ASSERT_GT(t.c1st[1], 0);
    KioskState s;
    s.fixedSeed = 5;
    setModels(s, {{4, 2}}, 0);
    osg::ref_ptr<osg::Group> models = new osg::Group;
    KioskScene scene{t, models.get()};
    // A first argument of 0 after the scene places objects along all streets and needs no points,
    // so the coordinates are zeros. The other tests pass 1 with A, B and C to plan a single lane.
    ZNautoKioAfs(s, scene, 0, 0, 0, 0, 0, 0, 0);
    const double R = laneW + edge + 4, h = laneW + edge;
    // W's objects come first: the minus side (south), then the plus side.
    ASSERT_GE(t.l_nob, c.plusSide ? 1 : 0) << c.phi;
    // The setback R plus half the kiosk length 4. Across the street it is h plus half the width 2,
    // negative on the south side.
    EXPECT_NEAR(t.nob[0].x, R + 2, 1e-3) << c.phi;
    EXPECT_NEAR(t.nob[0].y, -h - 1, 1e-3) << c.phi;
    if (c.plusSide) {
      // The third street leaves on this side. At 75 degrees the factor is 1 + 0.259, so the
      // kiosk's centre stands at about 1.259 R + 2; at 95 degrees it is R + 2.
      EXPECT_NEAR(t.nob[1].x, R * c.factor + 2, 1e-3) << c.phi;
      EXPECT_NEAR(t.nob[1].y, h + 1, 1e-3) << c.phi;
    } else {
      // At 55 degrees no kiosk may stand on this side. Other streets still have objects, so the
      // whole table is searched for one at W's offset in the half of W nearer to the node.
      for (int i = 0; i <= t.l_nob; ++i)
        EXPECT_FALSE(std::fabs(t.nob[i].y - (h + 1)) < 1e-3 && t.nob[i].x > 0 && t.nob[i].x < 150) << c.phi;
    }
    for (int i = 0; i <= t.l_nob; ++i) {
      EXPECT_EQ(t.nob[i].d, 1);
      EXPECT_EQ(t.nob[i].nameInd, 1);
      EXPECT_EQ(t.nob[i].nom, i);
    }
    // The last index from before the placement is kept in the state; here the table was empty,
    // hence -1.
    EXPECT_EQ(s.savedLastObject, -1);
    EXPECT_EQ(static_cast<int>(models->getNumChildren()), t.l_nob + 1);
    const std::string trace = folder.read("_prka.txt");
    EXPECT_NE(trace.find("\n  1) 111111111111\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("\n  1) 222222222222\n"), std::string::npos) << trace;
  }
}

TEST_F(Kiosks, AFullObjectTableStopsThePlacement) {
  setModels(k, {{4, 2}}, 1);
  kvo::srand15(2);
  ASSERT_TRUE(ZNkioAfsLane(k, 50, 10, 0, 0, 200, 0, 0, 1, 3, 1, 1, 1, 1));
  ASSERT_EQ(k.kioCount + k.afsCount, 2);
  // Room for exactly one more: 1499 is the last index the table accepts, and two objects are
  // planned. The first is stored and shown, the second raises the message and clears enabled.
  t.l_nob = 1498;
  osg::ref_ptr<osg::Group> models = new osg::Group;
  KioskScene scene{t, models.get()};
  ZNputKioAfs(k, scene, 1);
  EXPECT_EQ(t.l_nob, 1499);
  EXPECT_FALSE(k.enabled);
  EXPECT_EQ(lastBoxText(), "LNOB buffer is full. Save scene by F9 in plan mode and increase LNOB in man_defs");
  EXPECT_EQ(models->getNumChildren(), 1u);
  // Once enabled is false, a further call plans nothing: it marks the model tables as no longer
  // allocated and leaves the object table alone.
  ZNautoKioAfs(k, scene, 1, 50, 10, 0, 0, 200, 0);
  EXPECT_FALSE(k.allocated);
  EXPECT_EQ(t.l_nob, 1499);
}

// Kiosks and posters placed in the editor, saved by the plan editor's
// object writer: the scene reader's records, and the model number that
// names the measured model file.
TEST_F(Kiosks, TheSceneReadsThePlacedObjects) {
  library({{4, 2}, {3, 1.5f}, {5, 2.5f}}, {{2.5f, 0.4f}, {2.5f, 0.4f}});
  ASSERT_EQ(prepKioAfs(k), 0);
  k.fixedSeed = 11;
  osg::ref_ptr<osg::Group> models = new osg::Group;
  KioskScene scene{t, models.get()};
  // Planning only shows a preview, a single child named ^tmp^kioafs. The object table is filled by
  // ZNputKioAfs afterwards.
  ZNautoKioAfs(k, scene, 1, 50, 10, 0, 0, 200, 0);
  ASSERT_EQ(models->getNumChildren(), 1u);
  EXPECT_EQ(models->getChild(0)->getName(), "^tmp^kioafs");
  ASSERT_GT(k.kioCount, 0);
  ZNputKioAfs(k, scene, 1);
  ASSERT_EQ(t.l_nob, k.kioCount + k.afsCount - 1);
  ASSERT_TRUE(PLwriteNB(t, "Scene000.kvo6"));
  std::string bytes;
  ASSERT_TRUE(kvo::readFile("Scene000.kvo6", bytes));
  const auto f = kvo1make::parseObjects(bytes);
  ASSERT_TRUE(f.ok());
  ASSERT_EQ(static_cast<int>(f.records.size()) - 1, t.l_nob);
  for (int i = 0; i <= t.l_nob; ++i) {
    const kvo1make::ObjectRecord& r = f.records[i];
    // Kiosks are stored before posters, so with 3 kiosks record 4 is poster plan 1.
    const bool kiosk = i < k.kioCount;
    const PlannedObject& o = kiosk ? k.kioPlan[i] : k.afsPlan[i - k.kioCount];
    EXPECT_EQ(r.folder, kiosk ? 1 : 2) << i;
    EXPECT_EQ(r.x, o.x) << i;
    EXPECT_EQ(r.y, o.y) << i;
    EXPECT_FLOAT_EQ(r.heading, -180) << i;
    EXPECT_EQ(r.scale, 1.0f) << i;
    EXPECT_EQ(r.object, i) << i;
    std::string stem;
    // Looks the stored model number up in the folder again, which ties the record to the file that
    // was measured. Plan models count from 0 and file names from 1, so model 0 of the kiosks must
    // give 00001kio.
    Kvo1MakeClass::KVOfindNobFile(r.model, std::string("D:\\dat_qvkvo\\kvo_ive\\kvo_nob0") + (kiosk ? "1" : "2") + "\\",
                                  stem);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%05d%s", o.model + 1, kiosk ? "kio" : "afs");
    EXPECT_EQ(stem, expected) << i;
  }
  EXPECT_TRUE(kvo::fileExists("_prka.txt"));
}

// Six lines in the order kiosk least and most, poster least and most, gap least and most. CR LF
// endings are accepted, and a fraction in the last value is cut, 6.9 to 6. One unreadable line or
// a missing sixth returns the defaults for all six, not just for the bad one.
TEST_F(Kiosks, ParameterLines) {
  const struct {
    const char* text;
    KioAfsParams expected;
  } cases[] = {
      {"3\n5\n1\n2\n1.5\n4\n", {3, 5, 1, 2, 1.5f, 4}},
      {"3\r\n5\r\n1\r\n2\r\n0.5\r\n6.9\r\n", {3, 5, 1, 2, 0.5f, 6}},
      {"3\n5\n1\n^2\n1.5\n4\n", {}},
      {"3\n5\n1\n2\n1.5\n", {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(folder.write("_kioafs.out", c.text));
    const KioAfsParams p = znReadKioAfsParams();
    EXPECT_EQ(p.kioMin, c.expected.kioMin) << c.text;
    EXPECT_EQ(p.kioMax, c.expected.kioMax) << c.text;
    EXPECT_EQ(p.afsMin, c.expected.afsMin) << c.text;
    EXPECT_EQ(p.afsMax, c.expected.afsMax) << c.text;
    EXPECT_EQ(p.gapMin, c.expected.gapMin) << c.text;
    EXPECT_EQ(p.gapMax, c.expected.gapMax) << c.text;
  }
}

TEST_F(Kiosks, DialogParametersRewritten) {
  const std::string good = "3\r\nmodel.ive\n10.0\n1.0\n0.0\n5\n6\nnode\n300\n1\n2";
  const struct {
    const char* what;
    std::string text;  // "-": no file
    std::vector<int> boxes;
    const char* lastText;
    std::string after;  // the file afterwards
  } cases[] = {
      {"lines 3 to 5 replaced, the rest kept whole", good, {95}, "",
       "3\nmodel.ive\n12.500000\n1.250000\n-0.500000\n5\n6\nnode\n300\n1\n2\n"},
      {"missing", "-", {3}, " kwb08par.out (for read)", "-"},
      {"ten lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", {5}, " kwb08par.out (line11)", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"},
      {"a long line", "1\n" + std::string(61, 'x') + "\n3\n", {7}, " kwb08par.out (line2)",
       "1\n" + std::string(61, 'x') + "\n3\n"},
      {"sixty is fine", "1\n" + std::string(60, 'x') + "\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", {95}, "",
       "1\n" + std::string(60, 'x') + "\n12.500000\n1.250000\n-0.500000\n6\n7\n8\n9\n10\n11\n"},
  };
  NobAdjust a;
  a.angle = 10;
  a.dAngle = 2.5;
  a.scale = 1;
  a.dScale = 0.25;
  a.height = 0;
  a.dHeight = -0.5;
  for (const auto& c : cases) {
    std::filesystem::remove(folder / "kwb08par.out");
    if (c.text != "-") { ASSERT_TRUE(folder.write("kwb08par.out", c.text)); }
    takeBoxes();
    // Box 95 is the success message, so the return value must be true for exactly the rows that
    // expect it.
    EXPECT_EQ(znNobParamsFile(a), c.boxes == std::vector<int>{95}) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
    if (*c.lastText) { EXPECT_NE(lastBoxText().find(c.lastText), std::string::npos) << c.what; }
    if (c.after == "-")
      EXPECT_FALSE(folder.has("kwb08par.out")) << c.what;
    else
      EXPECT_EQ(folder.read("kwb08par.out"), c.after) << c.what;
  }
}

}  // namespace
