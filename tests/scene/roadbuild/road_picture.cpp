/*
 * Assembles a town's roads, markings and lawns over a dark ground under one root, renders that
 * root from straight above and tests pixels for the ground's colour. The town has to be read into
 * the builder first, because the build works on what the builder holds, and its root is then what
 * the camera looks at.
 */
#include "road_picture.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/WriteFile>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <scene/SceneGrid.h>
#include "grid/SceneStateSets.h"
#include "offscreen.h"
#include "scene_fixture.h"

namespace roadpicture {

// Each channel may be off by up to 7, so red from 33 to 47 and blue from 39 to 53 pass; alpha is
// not compared.
bool isAsphalt(const osg::Vec4ub& c) {
  return std::abs(c.r() - kAsphalt.r()) < 8 && std::abs(c.g() - kAsphalt.g()) < 8 &&
         std::abs(c.b() - kAsphalt.b()) < 8;
}

std::string show(const osg::Vec4ub& c) {
  return std::to_string(c.r()) + " " + std::to_string(c.g()) + " " + std::to_string(c.b());
}

osg::Node* asphalt(double x0, double x1, double y0, double y1) {
  auto* v = new osg::Vec3Array;
  v->push_back(osg::Vec3(x0, y0, 0));
  v->push_back(osg::Vec3(x1, y0, 0));
  v->push_back(osg::Vec3(x1, y1, 0));
  v->push_back(osg::Vec3(x0, y1, 0));
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  auto* c = new osg::Vec4ubArray;
  c->push_back(kAsphalt);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  auto* geode = new osg::Geode;
  geode->addDrawable(g);
  geode->setStateSet(makeUnlitStateSet());
  return geode;
}

void readTown(Kvo1MakeClass& m, const std::string& kvo1Path) {
  ASSERT_EQ(kvotest::readNetwork(m, kvo1Path), 0);
  m.lawnsOn = true;
}

// A failed assertion returns from this function alone and leaves root as it was, so a caller has
// to check for a fatal failure before using it.
void buildPicture(Kvo1MakeClass& m, osg::ref_ptr<osg::Group>& root, bool signs) {
  osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
  bool done = false;
  osg::ref_ptr<osg::Node> road = m.KVOmakeGr002(&done, marking.get(), lawn.get());
  ASSERT_TRUE(done);
  ASSERT_NE(m.getSceneGrid(), nullptr);
  osg::ref_ptr<osg::Node> signGroup;
  if (signs) {
    std::FILE* f = std::fopen("Scene000.kvo4", "rb");
    ASSERT_NE(f, nullptr);
    signGroup = m.KVOmakeGr008(&done, f);
    // Closed ahead of the check, so a failed assertion does not leave the file open.
    std::fclose(f);
    ASSERT_TRUE(done);
  }
  m.getSceneGrid()->finishInit();
  root = new osg::Group;
  if (signGroup) root->addChild(signGroup.get());
  root->addChild(asphalt(-m.hdr_sx, m.hdr_sx, -m.hdr_sy, m.hdr_sy));
  root->addChild(road.get());
  root->addChild(marking.get());
  root->addChild(lawn.get());
}

osg::ref_ptr<osg::Image> fromAbove(osg::Node* root, int w, int h, double cx, double cy, double halfW,
                                   double halfH, const std::string& name) {
  kvotest::Offscreen* view = kvotest::Offscreen::get(w, h);
  if (!view) return nullptr;
  osg::Camera* cam = view->camera();
  cam->setProjectionMatrixAsOrtho(-halfW, halfW, -halfH, halfH, 1, 1000);
  // From height 100, the planes at 1 and 1000 take in heights from 99 down to -900.
  cam->setViewMatrixAsLookAt(osg::Vec3d(cx, cy, 100), osg::Vec3d(cx, cy, 0), osg::Vec3d(0, 1, 0));
  osg::ref_ptr<osg::Image> img = view->render(root);
  if (img) osgDB::writeImageFile(*img, std::string(KVO_ARTIFACT_DIR) + "/" + name);
  return img;
}

}  // namespace roadpicture
