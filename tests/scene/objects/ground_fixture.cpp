/*
 * Writes the small pictures and models that scene-object tests load, looks up nodes by name, and
 * gives each test a clean start. SetUp first lets the base class prepare, then points KVO_HOME at
 * the test's own folder. Only after that are the path roots reset and the caches dropped, so
 * nothing found under an earlier folder is carried over.
 */
#include "ground_fixture.h"

#include <osg/NodeVisitor>
#include <osg/ShapeDrawable>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <kvo/files.h>
#include <kvo/paths.h>
#include "Kvo2ParmTesting.h"
#include "grid/SceneStateSets.h"

namespace objtest {

void writeImage(const std::string& path, int w, int h, unsigned char r, unsigned char g,
                unsigned char b) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
  // allocateImage packs rows without padding by default, so one running index reaches all pixels
  // at any width.
  for (int i = 0; i < w * h; ++i) {
    img->data()[3 * i] = r;
    img->data()[3 * i + 1] = g;
    img->data()[3 * i + 2] = b;
  }
  kvo::makeDirs(osgDB::getFilePath(path));
  // A failed write ends only this helper; the test itself goes on with the failure recorded.
  ASSERT_TRUE(osgDB::writeImageFile(*img, path)) << path;
}

void writeBoxModel(const std::string& path) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  // A unit box centred at height 0.5 stands with its foot on z = 0.
  g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 0.5f), 1.0f)));
  kvo::makeDirs(osgDB::getFilePath(path));
  ASSERT_TRUE(osgDB::writeNodeFile(*g, path)) << path;
}

osg::Node* findNamed(osg::Node* root, const std::string& name) {
  auto all = findAllNamed(root, name);
  return all.empty() ? nullptr : all.front();
}

}  // namespace objtest

void GroundTest::SetUp() {
  SceneTest::SetUp();
  ::setenv("KVO_HOME", dir_.path().c_str(), 1);
  kvo::resetPathRoots();
  forgetCaches();
}

void GroundTest::forgetCaches() {
  kvo2parm::resetSharedStateForTest();
  scenecache::clear();
}
