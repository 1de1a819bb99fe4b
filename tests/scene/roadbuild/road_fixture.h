#pragma once
// A fresh working folder with a scene model read from a generated network,
// the road settings at their defaults and the boxes shown collected.
#include <cstdint>
#include <string>
#include <vector>

#include <osg/Array>
#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/ref_ptr>

#include <kvo01sys/TukSysClass.h>
#include "grid/CellKind.h"
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"
#include "scene_fixture.h"

class RoadTest : public SceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads net into model_ and puts the road settings back to the defaults
  // with corner style cb (no grid).
  void load(const scenegen::Network& net, int cb = 3);
  // Segment set-up and both ends of segment i; the result of the ends.
  bool fit(int i);

  std::vector<std::string> boxes_;
  Kvo1MakeClass model_;
  // The model's road-build state, tuning values and drawing settings.
  kvo1make::RoadBuildState& rb_ = model_.roadBuild();
  kvo1make::Tuning& tu_ = model_.tuning;
  kvo1make::SceneEnv& env_ = model_.sceneEnv();
};

// A road test that runs a build's phases by hand: the road and marking
// transforms hung in and the record files open, as a build has them.
class PassTest : public RoadTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Reads net into model_, hangs the transforms in, opens the record files
  // and allows the partition records.
  void open(const scenegen::Network& net, int cb = 3);
  void closeFiles();

  osg::ref_ptr<osg::MatrixTransform> road_, marking_;
};

// The module's level of detail for road lines (road 1) on at `range`
// metres while it lives; the settings are put back after.
class RoadLodOn {
 public:
  explicit RoadLodOn(float range = 300);
  ~RoadLodOn();
  RoadLodOn(const RoadLodOn&) = delete;
  RoadLodOn& operator=(const RoadLodOn&) = delete;

 private:
  bool on_, road1_;
  float range_;
};

// Line comparison within tol.
::testing::AssertionResult lineNear(const double* got, double x1, double y1, double x2, double y2,
                                    double tol = 0.005);

// A digest of geometry: every vertex to the millimetre, every colour and
// the primitive modes, in the order they were made; pins whole outputs.
struct GeometryDigest {
  std::uint64_t h = 1469598103934665603ull;
  std::size_t vertices = 0;
  void mix(std::int64_t v);
  void verts(const osg::Vec3Array* a);
  void colours(const osg::Vec4ubArray* a);
  // Texture coordinates of unit 0 (float arrays) to a ten-thousandth.
  void texCoords(const osg::Array* a);
  void kind(const CellKind& k);
  void bytes(const std::string& b);
  // The drawables and node names of a tree; a scene grid is passed over
  // (its cells are digested apart).
  void tree(osg::Node& root);
};
