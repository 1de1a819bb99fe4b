/*
 * Writes a test's bytes to disk, has the model build the objects group from the open file, and
 * reads vertices back from drawables.
 */
#include "things_fixture.h"

#include <cstdio>

void ThingsTest::SetUp() {
  ObjectsTest::SetUp();
  model.objectGroupFlag = true;
}

std::string ThingsTest::nobFolder(int folder) {
  char name[64];
  // Pads the number to two digits: folder 3 gives "kvo_nob03/".
  std::snprintf(name, sizeof name, "drive_d/dat_qvkvo/kvo_ive/kvo_nob%02d/", folder);
  return name;
}

osg::ref_ptr<osg::Node> ThingsTest::objects(const std::string& bytes, bool* done) {
  put("Scene000.kvo6", bytes);
  std::FILE* f = std::fopen(path("Scene000.kvo6").c_str(), "rb");
  EXPECT_NE(f, nullptr);
  osg::ref_ptr<osg::Node> root = model.KVOmakeGr012(done, f);
  if (f) std::fclose(f);
  return root;
}

// The result is empty for null, for a drawable that is no geometry and for other vertex array
// types.
std::vector<osg::Vec3> verticesOf(const osg::Drawable* d) {
  std::vector<osg::Vec3> out;
  const osg::Geometry* g = d ? d->asGeometry() : nullptr;
  if (!g) return out;
  if (const auto* v = dynamic_cast<const osg::Vec3Array*>(g->getVertexArray()))
    out.assign(v->begin(), v->end());
  return out;
}
