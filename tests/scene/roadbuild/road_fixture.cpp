/*
 * Supports the road-building tests: it loads generated networks with fixed settings, collects
 * message boxes, and reduces the geometry built to a hash that can be compared. A test goes
 * through load, or through open when it also needs transforms and auxiliary files, and then calls
 * the builders, which leave their results in shared state. GeometryDigest feeds everything through
 * mix into one running hash, so the order of visits counts as much as the values.
 */
#include "road_fixture.h"

#include <params/Kvo2ParmClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/NodeVisitor>

#include <cmath>
#include <cstdio>
#include <sstream>

void RoadTest::SetUp() {
  SceneTest::SetUp();
  boxes_.clear();
  // The presenter captures this fixture, so TearDown must remove it before the fixture dies. Each
  // box is answered with 0 and its text kept for the test to check.
  TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
    boxes_.push_back(b.text);
    return 0;
  });
}

void RoadTest::TearDown() {
  TukSysClass::setPresenter(nullptr);
  SceneTest::TearDown();
}

void RoadTest::load(const scenegen::Network& net, int cb) {
  ASSERT_EQ(read(model_, net), 0);
  // Defaults go in first, so that the corner style and lane width set below have the last word.
  model_.setTuningDefaults();
  rb_.sceneGrid = nullptr;
  tu_.c_b = cb;
  tu_.w_lane = 4.0;
  model_.lawnsOn = true;
  rb_.shownRoute = 0;
}

bool RoadTest::fit(int i) {
  model_.KVOsegmentSetup(i);
  return model_.KVOsegmentEnds(i);
}

void PassTest::SetUp() {
  RoadTest::SetUp();
  road_ = new osg::MatrixTransform;
  marking_ = new osg::MatrixTransform;
}

void PassTest::TearDown() {
  closeFiles();
  rb_.roadTransform = rb_.markingTransform = nullptr;
  RoadTest::TearDown();
}

void PassTest::open(const scenegen::Network& net, int cb) {
  load(net, cb);
  rb_.roadTransform = road_.get();
  rb_.markingTransform = marking_.get();
  rb_.aux_x01 = std::fopen(path("aux_file.x01").c_str(), "wb");
  rb_.aux_x02 = std::fopen(path("aux_file.x02").c_str(), "wb");
  model_.KVOallowcp();
}

void PassTest::closeFiles() {
  // Each pointer is nulled once closed, so a second call, or one after a failed open, does
  // nothing.
  for (std::FILE** f : {&rb_.aux_x01, &rb_.aux_x02})
    if (*f) std::fclose(*f), *f = nullptr;
}

// The parameters are shared by the whole module. The old values are saved before being overwritten
// and return when the guard leaves its scope.
RoadLodOn::RoadLodOn(float range) {
  Kvo2ParmClass& p = kvo1make::moduleParm();
  on_ = p.lodOn, road1_ = p.lodRoad1, range_ = p.distRoad1;
  p.lodOn = p.lodRoad1 = true;
  p.distRoad1 = range;
}

RoadLodOn::~RoadLodOn() {
  Kvo2ParmClass& p = kvo1make::moduleParm();
  p.lodOn = on_, p.lodRoad1 = road1_, p.distRoad1 = range_;
}

::testing::AssertionResult lineNear(const double* got, double x1, double y1, double x2, double y2,
                                    double tol) {
  const double want[4] = {x1, y1, x2, y2};
  for (int k = 0; k < 4; ++k)
    if (!(std::fabs(got[k] - want[k]) <= tol)) {
      std::ostringstream s;
      s << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3]
        << ") want (" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")";
      return ::testing::AssertionFailure() << s.str();
    }
  return ::testing::AssertionSuccess();
}

void GeometryDigest::mix(std::int64_t v) {
  // An FNV-1a step over all eight bytes, lowest first, so the result does not depend on the
  // machine's byte order.
  for (int i = 0; i < 8; ++i) {
    h ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xff;
    h *= 1099511628211ull;
  }
}

void GeometryDigest::verts(const osg::Vec3Array* a) {
  // A missing array mixes -1, which keeps it distinct from an empty one, which mixes 0.
  if (!a) return mix(-1);
  mix(static_cast<std::int64_t>(a->size()));
  vertices += a->size();
  // Rounding to thousandths hides float noise: 1.2341 and 1.2344 both mix as 1234.
  for (const osg::Vec3& v : *a)
    for (int i = 0; i < 3; ++i) mix(std::llround(v[i] * 1000.0));
}

void GeometryDigest::colours(const osg::Vec4ubArray* a) {
  if (!a) return mix(-1);
  for (const osg::Vec4ub& c : *a) mix((c.r() << 24) | (c.g() << 16) | (c.b() << 8) | c.a());
}

void GeometryDigest::kind(const CellKind& k) {
  verts(k.verts.get());
  colours(k.colors.get());
  texCoords(k.texCoords.get());
}

void GeometryDigest::texCoords(const osg::Array* a) {
  if (!a) return mix(-1);
  const unsigned n = a->getDataSize();
  const auto* v = static_cast<const float*>(a->getDataPointer());
  mix(static_cast<std::int64_t>(a->getNumElements()));
  if (a->getDataType() != GL_FLOAT) return;
  for (unsigned i = 0; i < a->getNumElements() * n; ++i) mix(std::llround(v[i] * 10000.0));
}

void GeometryDigest::bytes(const std::string& b) {
  // With the length first, "ab" then "c" differs from "a" then "bc".
  mix(static_cast<std::int64_t>(b.size()));
  for (unsigned char c : b) mix(c);
}

namespace {

struct TreeDigest : osg::NodeVisitor {
  // Visiting all children includes those an LOD or switch would currently hide.
  explicit TreeDigest(GeometryDigest& d) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), d(d) {}
  void apply(osg::Node& n) override {
    // Returning without traversing leaves out the grid's whole subtree.
    if (dynamic_cast<SceneGrid*>(&n)) return;
    d.bytes(n.getName());
    traverse(n);
  }
  void apply(osg::Geode& g) override {
    d.bytes(g.getName());
    for (unsigned i = 0; i < g.getNumDrawables(); ++i) {
      const osg::Geometry* geom = g.getDrawable(i)->asGeometry();
      if (!geom) continue;
      d.verts(dynamic_cast<const osg::Vec3Array*>(geom->getVertexArray()));
      d.colours(dynamic_cast<const osg::Vec4ubArray*>(geom->getColorArray()));
      d.texCoords(geom->getTexCoordArray(0));
      for (unsigned p = 0; p < geom->getNumPrimitiveSets(); ++p)
        d.mix(geom->getPrimitiveSet(p)->getMode());
    }
  }
  GeometryDigest& d;
};

}  // namespace

void GeometryDigest::tree(osg::Node& root) {
  TreeDigest t(*this);
  root.accept(t);
}
