// Nothing the demo town places stands in a lane: every stop, sign post,
// crossing-line and bump sign, roadside object and free object of the
// installation keeps its ground plan off the carriageway of every segment.
// The ground plan is that of the model the builders place there, as they
// place it, counting the parts a car runs into (those that reach down below
// 2 m: a plate or a roof above may overhang the kerb). The carriageway of a
// segment is each direction's strip from the median's edge to the kerb:
// lanes x lane width (and the widening codes' lanes) beside the median of
// its partition kind, from the scene parameters.
#include <gtest/gtest.h>

#include <osg/Drawable>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/BbiCodec.h>
#include <scene/IdnCodec.h>
#include <scene/LawnCodec.h>
#include <scene/NetworkCodec.h>
#include <scene/ObjectCodec.h>
#include <scene/SignCodec.h>
#include <scene/StopCodec.h>

#include "demo_install.h"

namespace {

using Quad = std::array<osg::Vec2d, 4>;

// Below this height a part of an object stands in a car's way.
constexpr double kCarHeight = 2.0;

// The ground plans of the parts of a model placed by a matrix: each
// drawable's bounding box, as far as it reaches below a car's height.
class GroundPlan : public osg::NodeVisitor {
 public:
  explicit GroundPlan(const osg::Matrixd& place) : NodeVisitor(TRAVERSE_ALL_CHILDREN), place_(place) {}
  void apply(osg::Drawable& d) override {
    const osg::Matrixd m = osg::computeLocalToWorld(getNodePath()) * place_;
    const osg::BoundingBox& b = d.getBoundingBox();
    if (!b.valid() || (osg::Vec3d(0, 0, b.zMin()) * m).z() >= kCarHeight) return;
    Quad q;
    const double xs[4] = {b.xMin(), b.xMax(), b.xMax(), b.xMin()}, ys[4] = {b.yMin(), b.yMin(), b.yMax(), b.yMax()};
    for (int k = 0; k < 4; ++k) {
      const osg::Vec3d p = osg::Vec3d(xs[k], ys[k], b.zMin()) * m;
      q[k] = {p.x(), p.y()};
    }
    parts.push_back(q);
  }
  std::vector<Quad> parts;

 private:
  osg::Matrixd place_;
};

// How far two convex quads overlap: the least depth over the separating
// axes of both (0 or less: apart or touching).
double overlap(const Quad& a, const Quad& b) {
  double least = std::numeric_limits<double>::max();
  for (const Quad* q : {&a, &b})
    for (int k = 0; k < 4; ++k) {
      const osg::Vec2d e = (*q)[(k + 1) % 4] - (*q)[k];
      osg::Vec2d n(-e.y(), e.x());
      if (n.length() < 1e-9) continue;
      n.normalize();
      double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300;
      for (const osg::Vec2d& p : a) a0 = std::min(a0, p * n), a1 = std::max(a1, p * n);
      for (const osg::Vec2d& p : b) b0 = std::min(b0, p * n), b1 = std::max(b1, p * n);
      least = std::min(least, std::min(a1, b1) - std::max(a0, b0));
    }
  return least;
}

// One direction's carriageway of a segment.
struct Strip {
  int segment;
  Quad area;
};

// The widening class of a code in 910..939: 1, 2 or 3 lanes (939: none).
int widening(int code) { return code >= 910 && code <= 938 ? (code - 900) / 10 : 0; }

std::vector<Strip> carriageways(const kvo1make::NetworkFile& net) {
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  Kvo2ParmClass parm2;
  const double lane = parm.laneWidth();
  std::vector<Strip> out;
  for (std::size_t i = 0; i < net.segments.size(); ++i) {
    const kvo1make::NetworkSegment& s = net.segments[i];
    // The last widening code of each side in the segment's code chain.
    int left = 0, right = 0;
    int k = net.firsts.size() > i ? net.firsts[i] : -1;
    for (std::size_t guard = 0; k >= 0 && static_cast<std::size_t>(k) < net.pool.size() && guard < net.pool.size();
         ++guard) {
      const int code = net.pool[k].code;
      if (code >= 910 && code <= 939) left = widening(code);
      if (code <= -910 && code >= -939) right = widening(-code);
      k = net.pool[k].link > 0 ? net.pool[k].link : -1;
    }
    const double median = s.t2 < 0 ? parm2.KVO2widthCP(-s.t2) : 0.0;
    const double half = s.lanes * lane + parm.edgeWidth + median;
    const osg::Vec2d a(s.x1, s.y1), b(s.x2, s.y2);
    osg::Vec2d n(a.y() - b.y(), b.x() - a.x());  // left of the way from a to b
    n.normalize();
    for (const double side : {1.0, -1.0}) {
      const double outer = half + (side > 0 ? left : right) * lane;
      out.push_back({static_cast<int>(i) + 1,
                     {a + n * (side * median), b + n * (side * median), b + n * (side * outer), a + n * (side * outer)}});
    }
  }
  return out;
}

class DemoTown : public testing::Test {
 protected:
  void SetUp() override {
    demo = kvotest::demoInstallation();
    ASSERT_FALSE(demo.empty());
  }
  std::string read(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(kvo::readFile(demo + "/" + name, bytes)) << name;
    return bytes;
  }
  osg::Node* model(const std::string& path) {
    osg::ref_ptr<osg::Node>& m = models[path];
    if (!m) m = osgDB::readRefNodeFile(demo + "/" + path);
    EXPECT_TRUE(m.valid()) << path;
    return m.get();
  }
  // Places the model and keeps the ground plans of its low parts.
  void place(const std::string& what, const std::string& path, const osg::Matrixd& m) {
    osg::Node* node = model(path);
    if (!node) return;
    GroundPlan plan(m);
    node->accept(plan);
    EXPECT_FALSE(plan.parts.empty()) << what << ": " << path << " has nothing below " << kCarHeight << " m";
    placed.push_back({what, plan.parts});
  }
  static std::string at(const char* kind, std::size_t k, double x, double y) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %zu at (%.1f, %.1f)", kind, k, x, y);
    return text;
  }

  std::string demo;
  std::map<std::string, osg::ref_ptr<osg::Node>> models;
  struct Placed {
    std::string what;
    std::vector<Quad> parts;
  };
  std::vector<Placed> placed;
};

TEST_F(DemoTown, NothingItPlacesStandsInALane) {
  const auto net = kvo1make::parseNetworkFile(read("Scene000.kvo1"), kvo1make::kSceneNetworkLimits);
  ASSERT_TRUE(net.ok());
  const kvo1make::NetworkFile& town = net.file;
  std::map<std::string, int> count;
  const auto turn = [](double radians) { return osg::Matrixd::rotate(radians, osg::Vec3d(0, 0, 1)); };
  const auto to = [](double x, double y, double z = 0) { return osg::Matrixd::translate(x, y, z); };

  // Stops: the kind's model turned along its segment, at both points of a pair.
  const auto stops = kvo1make::parseTas(read("Scene000.tas"));
  ASSERT_TRUE(stops.ok());
  const char* const stopModels[4] = {"taswob_t", "tasbud_t", "taswob_a", "tasbud_a"};
  for (std::size_t k = 0; k < stops.records.size(); ++k) {
    const kvo1make::TasRecord& r = stops.records[k];
    if (r.tip < 1 || r.tip > 4) continue;  // a courtyard entrance is a gap in the kerb
    ASSERT_TRUE(r.nst >= 1 && static_cast<std::size_t>(r.nst) <= town.segments.size());
    const kvo1make::NetworkSegment& s = town.segments[r.nst - 1];
    const double h = std::atan2(static_cast<float>(s.y2 - s.y1), static_cast<float>(s.x2 - s.x1));
    const std::string path = std::string("_kvo_data/") + stopModels[r.tip - 1] + ".ive";
    place(at("stop", k, r.x1, r.y1), path, turn(h) * to(r.x1, r.y1));
    if (r.dbl) place(at("stop", k, r.x2, r.y2), path, turn(h) * to(r.x2, r.y2));
    ++count["stops"];
  }

  // Sign posts (a suspended sign hangs over its lane from a beam).
  const auto signs = kvo1make::parseSignFile(read("Scene000.kvo4"), static_cast<int>(town.segments.size()));
  ASSERT_TRUE(signs.ok());
  for (std::size_t k = 0; k < signs.file.posts.size(); ++k) {
    const kvo1make::SignPostRecord& p = signs.file.posts[k];
    if (p.end == kvo1make::SignPostRecord::kDeleted || p.g1 == 20) continue;
    place(at("sign post", k, p.x, p.y), p.place == -1 ? "_kvo_data/tmpstolb.ive" : "_kvo_data/zn_stolb.ive",
          to(p.x, p.y, p.z));
    ++count["sign posts"];
  }
  // The signs of the crossing lines and speed bumps.
  const auto lines = kvo1make::parseCms(read("Scene000.cms"));
  ASSERT_TRUE(lines.ok());
  for (std::size_t k = 0; k < lines.records.size(); ++k) {
    const kvo1make::CmsRecord& c = lines.records[k];
    if (c.flags == 15) continue;
    for (int j = 0; j < c.signCount(); ++j)
      place(at("crossing-line sign", k, c.signX[j], c.signY[j]), "_kvo_data/cms_znak.ive",
            turn(c.signA[j]) * to(c.signX[j], c.signY[j]));
    ++count["crossing lines"];
  }
  const auto bumps = kvo1make::parseIdn(read("Scene000.idn"));
  ASSERT_TRUE(bumps.ok());
  for (std::size_t k = 0; k < bumps.records.size(); ++k) {
    const kvo1make::IdnRecord& b = bumps.records[k];
    if (b.noSign == 1) continue;
    place(at("bump sign", k, b.signX, b.signY), "_kvo_data/idn_znak.ive", turn(b.signA) * to(b.signX, b.signY));
    ++count["bump signs"];
  }

  // Roadside objects: stretched along their x, turned, placed.
  const auto roadside = kvo1make::parseBbi(read("Scene000.bbi"));
  ASSERT_TRUE(roadside.ok());
  for (std::size_t k = 0; k < roadside.records.size(); ++k) {
    const kvo1make::BbiRecord& o = roadside.records[k];
    if (o.range == 2) continue;  // no model
    char path[64];
    std::snprintf(path, sizeof path, "_kvo_data/bbi/d/%c/%d/%03d.ive", o.kind, o.group, o.model);
    place(at("roadside object", k, o.x, o.y), path, osg::Matrixd::scale(o.scale, 1, 1) * turn(o.heading) * to(o.x, o.y));
    ++count["roadside objects"];
  }

  // Free objects: the model of its index in its folder, turned by degrees.
  const auto objects = kvo1make::parseObjects(read("Scene000.kvo6"));
  ASSERT_TRUE(objects.ok());
  for (std::size_t k = 0; k < objects.records.size(); ++k) {
    const kvo1make::ObjectRecord& o = objects.records[k];
    if (o.state == 13) continue;
    char folder[64], index[8];
    std::snprintf(folder, sizeof folder, "drive_d/dat_qvkvo/kvo_ive/kvo_nob%02d/", o.folder);
    std::snprintf(index, sizeof index, "%05d", o.model);
    std::string file;
    for (const std::string& f : kvo::listDirectory(demo + "/" + folder, std::string(index) + "*.ive")) file = f;
    ASSERT_FALSE(file.empty()) << folder << index;
    place(at("object", k, o.x, o.y), folder + file,
          osg::Matrixd::scale(o.scale, o.scale, o.scale) * turn(osg::DegreesToRadians(o.heading)) * to(o.x, o.y, o.z));
    ++count["objects"];
  }

  for (const char* kind : {"stops", "sign posts", "crossing lines", "bump signs", "roadside objects", "objects"})
    EXPECT_GT(count[kind], 0) << kind;
  // A centimetre's touch is a kerb, not a lane.
  const std::vector<Strip> strips = carriageways(town);
  for (const Placed& p : placed)
    for (const Strip& s : strips) {
      double depth = 0;
      for (const Quad& q : p.parts) depth = std::max(depth, overlap(q, s.area));
      EXPECT_LT(depth, 0.01) << p.what << " stands " << depth << " m into the carriageway of segment " << s.segment;
    }
}

}  // namespace
