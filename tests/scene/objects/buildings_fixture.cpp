/*
 * Prepares a scene model in a temporary folder and feeds it building files. Setup points the path
 * roots there, resets the shared parameters and writes the atlas images; a test then adds models
 * or drawn kinds and calls build, which passes its bytes to the model through a real file. A test
 * that wants the grid attaches it before building, and teardown detaches it again.
 */
#include "buildings_fixture.h"

#include <osg/Geode>
#include <osg/Image>
#include <osg/ShapeDrawable>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <cstdlib>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include "grid/GridEnv.h"
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"
#include "solid_image.h"

void ObjectsTest::SetUp() {
  SceneTest::SetUp();
  ::setenv("KVO_HOME", dir_.path().c_str(), 1);
  ::unsetenv("KVO_DRIVE_D");
  kvo::resetPathRoots();
  kvotest::writeText(path("__monitor.txt"), "1\n0\n0\n");
  kvo1make::parm().KVO2flagParm();
  kvo1make::roadParm().KVOflagParm();
  model.buildingGroupFlag = true;
  model.lodScene = true;
  model.sceneEnv().nightScene = false;
  gridenv::buildingFolder() = "D:\\dat_qvkvo\\kvo_dat05\\";
  // Atlas of the grid's building geodes (loaded by the first grid build).
  writeImage(std::string(texFolder()) + "1/_1btm00.dnz", 64, 32, 255, 255, 255);
  writeImage(std::string(texFolder()) + "2/_2btm00.dnz", 64, 32, 255, 255, 255);
}

void ObjectsTest::TearDown() {
  // The model lets go of the grid before the fixture drops its reference, so it is not left
  // pointing at a freed one.
  model.roadBuild().sceneGrid = nullptr;
  grid = nullptr;
  SceneTest::TearDown();
}

void ObjectsTest::writeModel(const std::string& rel, const std::string& name) const {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setName(name);
  // Centred at height 5 and 10 high, the box stands on the ground, from z 0 to 10.
  g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 5), 10, 6, 10)));
  const std::string p = path(rel);
  kvo::makeDirs(osgDB::getFilePath(p));
  // A failed assertion leaves only this helper; the calling test runs on.
  ASSERT_TRUE(osgDB::writeNodeFile(*g, p)) << p;
}

void ObjectsTest::writeKindModels(int k) const {
  char num[8];
  // Kind 7 becomes "00007" in the file names, while the node names stay unpadded, as in "day7".
  std::snprintf(num, sizeof num, "%05d", k);
  writeModel(std::string(modelFolder()) + "_bld_ive/bld" + num + ".ive", "day" + std::to_string(k));
  writeModel(std::string(modelFolder()) + "_bld_inv/inv" + num + ".ive", "inv" + std::to_string(k));
}

void ObjectsTest::writeImage(const std::string& rel, int w, int h, unsigned char r,
                             unsigned char g, unsigned char b) const {
  kvotest::writeSolidImage(path(rel), w, h, r, g, b);
}

void ObjectsTest::drawnKind(int k, float len, float wid, float hgt, float roof) {
  Kvo1ParmClass::BuildingKind& b = kvo1make::roadParm().bldKind[k];
  b.bld_len = len;
  b.bld_wid = wid;
  b.bld_hgt = hgt;
  b.bld_band_dx = -1;
  b.bld_band_dy = 1;
  b.bld_band_h = 2;
  b.bld_roof_h = roof;
}

osg::ref_ptr<osg::Node> ObjectsTest::build(const std::string& bytes, bool* done) {
  put("Scene000.kvo2", bytes);
  std::FILE* f = std::fopen(path("Scene000.kvo2").c_str(), "rb");
  EXPECT_NE(f, nullptr);
  osg::ref_ptr<osg::Node> root = model.KVOmakeGr007(done, f);
  if (f) std::fclose(f);
  return root;
}

SceneGrid* ObjectsTest::useGrid() {
  grid = new SceneGrid;
  grid->init(-1000, -1000, 1000, 1000, 2, 2);
  model.roadBuild().sceneGrid = grid.get();
  return grid.get();
}

// Records of 24 bytes follow a 24-byte header and byte 5 of a record takes the mark, so record 1
// is marked at offset 53.
void markDeleted(std::string& bytes, int i) { bytes[24 + 24 * i + 5] = 13; }

int countNamed(const osg::Group& root, const std::string& name) {
  int n = 0;
  for (unsigned i = 0; i < root.getNumChildren(); ++i)
    if (root.getChild(i)->getName() == name) ++n;
  return n;
}
