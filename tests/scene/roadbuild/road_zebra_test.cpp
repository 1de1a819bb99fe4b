// Crossings at segment ends: the 50 m rule, stripes, stop lines, the
// signal and sign choice at junctions of three, four and five legs, and
// the crossing records byte for byte.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/MatrixTransform>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "road_fixture.h"
#include "roadbuild/CrossingRecords.h"

using namespace kvo1make;

namespace {

// What one call of the crossing maker left: result, inner point, record
// bytes and the nodes under its transform.
struct Made {
  bool drawn = false;
  double px = -1, py = -1;
  std::string bytes;
  osg::ref_ptr<osg::MatrixTransform> target;
  std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(bytes.at(at)); }
  std::int32_t i32(std::size_t at) const {
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | u8(at + static_cast<std::size_t>(k));
    return static_cast<std::int32_t>(u);
  }
  float f32(std::size_t at) const {
    const std::uint32_t u = static_cast<std::uint32_t>(i32(at));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  // The geode of that name, itself or under an LOD.
  osg::Geode* geode(const std::string& name) const {
    for (unsigned k = 0; k < target->getNumChildren(); ++k) {
      osg::Node* n = target->getChild(k);
      if (auto* l = dynamic_cast<osg::LOD*>(n)) n = l->getChild(0);
      if (n->getName() == name) return n->asGeode();
    }
    return nullptr;
  }
};

const osg::Vec3Array& verts(const osg::Drawable* d) {
  return *static_cast<const osg::Vec3Array*>(d->asGeometry()->getVertexArray());
}

class Zebra : public RoadTest {
 protected:
  // One call on segment seg at end with the segment's own axis, half-width
  // vector h along its left normal.
  Made make(int seg, int end, double halfWidth = 4, int makeFlag = 1, int keepEditFlags = 0) {
    const double x1 = model_.x1st[seg], y1 = model_.y1st[seg], x2 = model_.x2st[seg],
                 y2 = model_.y2st[seg];
    const double len = std::hypot(x2 - x1, y2 - y1);
    const double hx = -(y2 - y1) / len * halfWidth, hy = (x2 - x1) / len * halfWidth;
    return makeOn(seg, end, x1, y1, x2, y2, hx, hy, makeFlag, keepEditFlags);
  }
  Made makeOn(int seg, int end, double x1, double y1, double x2, double y2, double hx, double hy,
              int makeFlag = 1, int keepEditFlags = 0) {
    Made r;
    r.target = new osg::MatrixTransform;
    std::FILE* f = std::fopen(path("aux_file.x02").c_str(), "wb");
    EXPECT_NE(f, nullptr);
    r.drawn = model_.KVOaddZebra(makeFlag, f, r.target.get(), end, seg, keepEditFlags, x1, y1, x2,
                                 y2, hx, hy, 0, 0, &r.px, &r.py);
    std::fclose(f);
    kvo::readFile(path("aux_file.x02"), r.bytes);
    return r;
  }
};

// Legs of a junction at the origin, each running out from it at the angle
// given (degrees), 100 m long; the first one comes in from its far end.
scenegen::Network junction(const std::vector<double>& angles, const std::vector<int>& lanes = {}) {
  scenegen::Network net;
  int k = 0;
  for (double a : angles) {
    // Millimetres: the legs along the axes lie exactly on them.
    const float fx = static_cast<float>(std::round(1e5 * std::cos(a * M_PI / 180)) / 1e3);
    const float fy = static_cast<float>(std::round(1e5 * std::sin(a * M_PI / 180)) / 1e3);
    const int l = k < static_cast<int>(lanes.size()) ? lanes[static_cast<std::size_t>(k)] : 1;
    if (k == 0)
      net.add(fx, fy, 0, 0, l, 3);
    else
      net.add(0, 0, fx, fy, l, 3);
    ++k;
  }
  net.link();
  return net;
}

}  // namespace

TEST_F(Zebra, FiftyMetreRule) {
  const struct {
    float length;
    bool handled;
  } cases[] = {{49.9f, false}, {50.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    scenegen::Network net = scenegen::linked({{0, 0, c.length, 0, 1, 3}});
    load(net);
    const Made m = make(1, 2);
    EXPECT_EQ(m.drawn, c.handled);
    EXPECT_EQ(m.bytes.size(), c.handled ? zebout::kSize : 0u);
    EXPECT_EQ(m.target->getNumChildren(), c.handled ? 2u : 0u);
  }
}

TEST_F(Zebra, SevenMetreRoadHasSevenStripes) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 3}});
  load(net);
  const Made m = make(1, 2, 3.5);
  ASSERT_TRUE(m.drawn);
  // Inner point 9.6 m back from the end.
  EXPECT_NEAR(m.px, 90.4, 1e-9);
  EXPECT_NEAR(m.py, 0, 1e-9);
  const osg::Geode* g = m.geode("geodeZebra");
  ASSERT_NE(g, nullptr);
  // 14 steps of 0.4667 m across the 7 m; stripes on steps 1, 3, ..., 13.
  ASSERT_EQ(g->getNumDrawables(), 7u);
  const double v = 7.0 / 15;
  for (unsigned j = 0; j < 7; ++j) {
    const osg::Vec3Array& q = verts(g->getDrawable(j));
    ASSERT_EQ(q.size(), 4u);
    // Outer line at the end (x = 100), inner line 6 m back.
    EXPECT_NEAR(q[0].x(), 100, 1e-4);
    EXPECT_NEAR(q[0].y(), 3.5 - (2 * j + 1) * v, 1e-4);
    EXPECT_NEAR(q[1].y(), 3.5 - (2 * j + 2) * v, 1e-4);
    EXPECT_NEAR(q[2].x(), 94, 1e-4);
    EXPECT_NEAR(q[2].y(), q[1].y(), 1e-6);
    EXPECT_NEAR(q[3].y(), q[0].y(), 1e-6);
    EXPECT_NEAR(q[0].z(), tu_.z_zebra, 1e-6);
  }
  // The last stripe ends one step before edge 2.
  EXPECT_NEAR(verts(g->getDrawable(6))[1].y(), -3.5 + v, 1e-4);
}

TEST_F(Zebra, StripesAndStopLineGoUnderTheirLevelsOfDetail) {
  Kvo2ParmClass& p = moduleParm();
  const bool on = p.lodOn, z1 = p.lodZebra1, z2 = p.lodZebra2;
  const float d1 = p.distZebra1, d2 = p.distZebra2;
  p.lodOn = p.lodZebra1 = p.lodZebra2 = true;
  p.distZebra1 = 150, p.distZebra2 = 120;
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 3}});
  load(net);
  for (bool lod : {false, true}) {
    SCOPED_TRACE(lod);
    rb_.lodSceneAtBuild = lod;
    const Made m = make(1, 1);
    ASSERT_EQ(m.target->getNumChildren(), 2u);
    // Stripes first, then the stop line.
    for (unsigned k = 0; k < 2; ++k) {
      auto* l = dynamic_cast<osg::LOD*>(m.target->getChild(k));
      EXPECT_EQ(l != nullptr, lod);
      if (l) {
        EXPECT_NEAR(l->getMaxRange(0), k == 0 ? 150.0 : 120.0, 1e-3);
      }
    }
  }
  rb_.lodSceneAtBuild = false;
  p.lodOn = on, p.lodZebra1 = z1, p.lodZebra2 = z2;
  p.distZebra1 = d1, p.distZebra2 = d2;
}

TEST_F(Zebra, MakeZeroOnlyAnswersTheInnerPoint) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 3}});
  load(net);
  const Made whole = make(1, 1, 4, 0);
  EXPECT_TRUE(whole.drawn);
  EXPECT_NEAR(whole.px, 9.6, 1e-9);
  EXPECT_NEAR(whole.py, 0, 1e-9);
  EXPECT_TRUE(whole.bytes.empty());
  EXPECT_EQ(whole.target->getNumChildren(), 0u);
  // A line shorter than 10.6 m on a long segment: only the stop line, at
  // the very end, and its record.
  const Made shortLine = makeOn(1, 2, 90, 0, 100, 0, 0, 4, 0);
  EXPECT_FALSE(shortLine.drawn);
  EXPECT_EQ(shortLine.px, 0);
  EXPECT_EQ(shortLine.py, 0);
  ASSERT_EQ(shortLine.bytes.size(), zebout::kSize);
  EXPECT_EQ(shortLine.u8(zebout::kDrawn), 0);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(shortLine.f32(zebout::kCorners + 4 * k), 0.f);
  EXPECT_EQ(shortLine.geode("geodeZebra"), nullptr);
  const osg::Geode* stop = shortLine.geode("geodeStopLine");
  ASSERT_NE(stop, nullptr);
  const osg::Vec3Array& q = verts(stop->getDrawable(0));
  for (const osg::Vec3& c : q) EXPECT_GE(c.x(), 99.6 - 1e-4);
  EXPECT_NEAR(shortLine.f32(zebout::kStopEdge), 99.8f, 1e-4);
}

// A line of no length has no direction: nothing is drawn or written.
TEST_F(Zebra, ZeroLengthLineIsRefused) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 3}});
  load(net);
  for (int makeFlag : {0, 1}) {
    const Made m = makeOn(1, 2, 100, 0, 100, 0, 0, 4, makeFlag);
    EXPECT_FALSE(m.drawn);
    EXPECT_TRUE(m.bytes.empty());
    EXPECT_EQ(m.target->getNumChildren(), 0u);
  }
}

TEST_F(Zebra, EndCheckTwoDrawsTheStopLineAcrossTheRoad) {
  // A one-way road (class 100) into a T at x = 100, with or without a
  // 3.1 sign near that end.
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 100}, {100, -100, 100, 0, 1, 3},
                                            {100, 0, 100, 100, 1, 3}});
  load(net);
  SignRecords signs;
  signs.add(1, 95, -6, 3, 1);
  for (bool sign : {false, true}) {
    SCOPED_TRACE(sign);
    if (sign) signs.install(model_);
    const Made m = make(1, 2);
    const osg::Geode* stop = m.geode("geodeStopLine");
    ASSERT_NE(stop, nullptr);
    float lo = 1e9f, hi = -1e9f;
    for (const osg::Vec3& c : verts(stop->getDrawable(0))) {
      lo = std::min(lo, c.y());
      hi = std::max(hi, c.y());
      EXPECT_NEAR(c.z(), tu_.z_zbflat, 1e-6);
    }
    // From the road edge of the approaching lane to the centre, or to the
    // far edge.
    EXPECT_NEAR(lo, -4, 1e-4);
    EXPECT_NEAR(hi, sign ? 4 : 0, 1e-4);
    EXPECT_EQ(m.f32(zebout::kStopEdge + 4), -4.f);
  }
  SignRecords::remove(model_);
}

struct ChoiceCase {
  const char* name;
  std::vector<double> angles;  // legs out of the junction; leg 1 comes in
  std::vector<int> lanes;
  int light, mainSec, arrowSec, sideSignal, mast, signs, priority;
  bool keepLegs;
  int legs;
};

class ZebraChoice : public Zebra, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ZebraChoice, SignalAndSigns) {
  const ChoiceCase& c = GetParam();
  load(junction(c.angles, c.lanes));
  const Made m = make(1, 2);
  ASSERT_EQ(m.bytes.size(), zebout::kSize);
  EXPECT_EQ(m.i32(zebout::kLegCount), c.legs);
  EXPECT_EQ(m.u8(zebout::kLight), c.light);
  EXPECT_EQ(m.u8(zebout::kMainSection), c.mainSec);
  EXPECT_EQ(m.u8(zebout::kArrowSection), c.arrowSec);
  EXPECT_EQ(m.u8(zebout::kSideSignal), c.sideSignal);
  EXPECT_EQ(m.u8(zebout::kMast), c.mast);
  EXPECT_EQ(m.u8(zebout::kSigns), c.signs);
  EXPECT_EQ(m.u8(zebout::kPriority), c.priority);
  EXPECT_EQ(m.i32(zebout::kLegOpp) != 0, c.keepLegs);
  EXPECT_EQ(m.u8(zebout::kPlainEnd), 1);
}

// Leg 1 comes in from the angle given first (180: from the west).
INSTANTIATE_TEST_SUITE_P(
    Junctions, ZebraChoice,
    ::testing::Values(
        // Four-way, right angles: a signal with both sections.
        ChoiceCase{"fourWay", {180, 0, 90, 270}, {}, 1, 1, 1, 0, 0, 0, 0, true, 4},
        // The leg to the south-east (330) meets its opposite (90) at 120
        // degrees: sharp, signs and priority 7 (this leg runs straight on).
        ChoiceCase{"fourWaySharp", {180, 0, 90, 330}, {}, 0, 0, 0, 0, 0, 1, 7, true, 4},
        // No pair of legs nearly straight (none 150 degrees apart or more):
        // another shape.
        ChoiceCase{"fourWaySkewed", {180, 251, 322, 33}, {}, 2, 0, 0, 0, 0, 1, 0, true, 4},
        ChoiceCase{"fiveLegs", {180, 0, 60, 120, 270}, {}, 2, 0, 0, 0, 0, 1, 0, false, 5},
        // T, right angles. The stem: main section only, priority 3; a
        // through leg with the stem on its right: priority 1; with the stem
        // on its left: priority 2 and the side signal.
        ChoiceCase{"tStem", {180, 90, 270}, {}, 1, 1, 0, 0, 0, 0, 3, false, 3},
        ChoiceCase{"tStemWide", {180, 90, 270}, {3, 1, 1}, 1, 1, 0, 0, 2, 0, 3, false, 3},
        ChoiceCase{"tThroughStemRight", {180, 0, 270}, {}, 1, 1, 1, 0, 0, 0, 1, true, 3},
        ChoiceCase{"tThroughStemLeft", {180, 0, 90}, {}, 1, 1, 1, 1, 0, 0, 2, true, 3},
        // T with a sharp corner (45 degrees): give way.
        ChoiceCase{"tGiveWayStem", {225, 90, 270}, {}, 0, 0, 0, 0, 0, 1, 6, false, 3},
        ChoiceCase{"tGiveWayThroughRight", {180, 0, 315}, {}, 0, 0, 0, 0, 0, 1, 4, true, 3},
        ChoiceCase{"tGiveWayThroughLeft", {180, 0, 45}, {}, 0, 0, 0, 0, 0, 1, 5, true, 3},
        // Two lanes on every leg of the sharp T: a signal after all.
        ChoiceCase{"tSharpWide", {225, 90, 270}, {2, 2, 2}, 1, 1, 0, 0, 2, 0, 3, false, 3}),
    [](const ::testing::TestParamInfo<ChoiceCase>& p) { return p.param.name; });

// The record of a crossing at the end of a 100 m segment coming in from the
// west with half-width 4, as the format lays it out.
std::string expectedRecord(int legs, int legOpp, int endOpp, int arrow, int priority) {
  std::string b;
  auto f = [&b](std::initializer_list<double> v) {
    for (double x : v) scenegen::putF32(b, static_cast<float>(x));
  };
  auto i = [&b](std::int32_t v) { scenegen::putI32(b, v); };
  auto u = [&b](std::initializer_list<int> v) {
    for (int x : v) b.push_back(static_cast<char>(x));
  };
  i(1), i(2), i(legOpp), i(endOpp);
  u({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});  // edit flags, drawn, padding
  f({0, 4, 0, -4, -6, 4, -6, -4});           // corners
  u({1, 0, 0, 0});                           // plain end
  f({-9.2, -4, -9.2, 0});                    // stop line: edge, centre
  i(legs);
  f({270});
  u({1, 0, 0, 0});  // traffic light
  f({-6, -4.5, 3.7, 0, 270, 270});
  u({1, arrow, 0, 0, 0, 0, 0, 0});  // sections, side signal
  f({0});
  u({0, 0, 0, 0});  // mast
  f({-6.1, 0, 4.6, 0, -4.5, 0, 270});
  u({0, 0, 0, 0});  // pedestrian pair
  f({0, 4.5, 2.5, 360, 0, 2.5, 180});
  u({1, 0, 0, 0});  // second pedestrian light
  f({90, 2.5});
  u({0, 0, 0, 0});  // crossing signs
  f({-6, -4.5, -0.7, 270, 0, 4.5, -0.7, 270});
  u({priority, 0, 0, 0});
  f({-11, -6.5, -0.2, 270});
  return b;
}

TEST_F(Zebra, RecordsByteForByte) {
  const struct {
    const char* name;
    std::vector<double> angles;
    int keepEditFlags;
    std::string want;
  } cases[] = {
      // Four-way: the opposite leg 2 at its first end, both sections.
      {"fourWay", {180, 0, 90, 270}, 0, expectedRecord(4, 2, 1, 1, 0)},
      // T stem: the main section, priority 3, no opposite leg kept. The
      // edit flags stay zero when they are to be kept as well.
      {"tStem", {180, 90, 270}, 1, expectedRecord(3, 0, 0, 0, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(junction(c.angles));
    const Made m = make(1, 2, 4, 1, c.keepEditFlags);
    ASSERT_EQ(m.bytes.size(), zebout::kSize);
    for (std::size_t k = 0; k < zebout::kSize; ++k)
      EXPECT_EQ(static_cast<int>(m.u8(k)), static_cast<unsigned char>(c.want[k])) << "byte " << k;
  }
}

TEST_F(Zebra, ExtraLanesMoveTheOuterCornersAndTheSharedOffsetsComeBack) {
  scenegen::Network net;
  net.add(0, 0, 100, 0, 1, 3);
  net.code(1, 915);   // one extra lane on side 1
  net.code(1, -925);  // two on side 2
  net.code(1, 942);   // a type-940 lane on side 1
  net.link();
  load(net);
  double a[2], b[2], c[2], d[2];
  model_.KVOcountDDXM(1, &a[0], &a[1], &b[0], &b[1]);
  model_.KVOcountDXCP(1, &c[0], &c[1], &d[0], &d[1]);
  EXPECT_NEAR(a[1], 8, 1e-9);
  EXPECT_NEAR(b[1], 4, 1e-9);
  EXPECT_NEAR(c[1], 0, 1e-9);
  EXPECT_NEAR(d[1], -4, 1e-9);
  RoadBuildState::LaneOffsets sentinel;
  sentinel.ddxm1[0] = 1, sentinel.ddxm2[1] = 2, sentinel.dxcp1[0] = 3, sentinel.dxcp2[1] = 4;
  for (int end : {1, 2}) {
    SCOPED_TRACE(end);
    rb_.laneOffsets = sentinel;
    const Made m = make(1, end);
    // End 1 moves its edge-1 corners by side 1's lanes, end 2 its edge-2
    // corners by side 2's.
    const float e1y = m.f32(zebout::kCorners + 4), e2y = m.f32(zebout::kCorners + 12);
    const float c1y = m.f32(zebout::kCorners + 20), c2y = m.f32(zebout::kCorners + 28);
    EXPECT_EQ(e1y, end == 1 ? 8.f : 4.f);
    EXPECT_EQ(c1y, e1y);
    EXPECT_EQ(e2y, end == 2 ? -12.f : -4.f);
    EXPECT_EQ(c2y, e2y);
    EXPECT_EQ(std::memcmp(&rb_.laneOffsets, &sentinel, sizeof sentinel), 0);
  }
}

// Every segment end of a few networks pinned: the records, the answered
// points and the geometry of the stripes and stop lines. Any change to the
// crossing maker's placement, junction analysis or signal choice moves the
// digest.
TEST_F(Zebra, EveryEndOfSeveralNetworksIsPinned) {
  const struct {
    const char* name;
    scenegen::Network net;
    std::uint64_t digest;
  } cases[] = {
      {"town", scenegen::town(), 13139540144177589074ull},
      {"grid", scenegen::gridNetwork(3, 80), 7400210439760080471ull},
      {"fiveWay", junction({180, 20, 95, 170, 280}, {2, 1, 3, 1, 2}), 15812832633611039169ull},
      {"wideT", junction({180, 85, 275}, {3, 3, 1}), 6237498288421169885ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.net);
    GeometryDigest d;
    for (int seg = 1; seg <= model_.l_st; ++seg)
      for (int end : {1, 2}) {
        const Made m = make(seg, end, 3.5 * std::max(1, static_cast<int>(model_.t1st[seg])));
        d.mix(m.drawn);
        d.mix(std::llround(m.px * 1000.0));
        d.mix(std::llround(m.py * 1000.0));
        d.bytes(m.bytes);
        d.tree(*m.target);
      }
    EXPECT_EQ(d.h, c.digest);
  }
}
