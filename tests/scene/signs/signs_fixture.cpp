/*
 * Prepares a scene model in its own folder for the sign tests, builds the signs group from
 * generated bytes and looks things up in the resulting node tree. SetUp sets KVO_HOME before the
 * path roots are reset and collects box texts in boxes, which shown searches. A test writes the
 * sign models and reads the network first, then calls build, which goes through a real file
 * because the model reads from an open stream.
 */
#include "signs_fixture.h"

#include <osg/Geode>
#include <osg/NodeVisitor>
#include <osg/ShapeDrawable>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <cstdlib>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include "model/ParmLink.h"
#include "signs/Signs.h"

void SignsTest::SetUp() {
  SceneTest::SetUp();
  ::setenv("KVO_HOME", dir_.path().c_str(), 1);
  kvo::resetPathRoots();
  kvotest::writeText(path("__monitor.txt"), "1\n0\n0\n");
  kvo1make::parm().KVO2flagParm();
  kvo1make::roadParm().KVOflagParm();
  model.lodScene = true;
  boxes.clear();
  TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
    boxes.push_back(b.text);
    return 0;
  });
}

void SignsTest::TearDown() {
  // The presenter holds a pointer to this fixture, so it is removed before the fixture goes away.
  TukSysClass::setPresenter(nullptr);
  SceneTest::TearDown();
}

void SignsTest::writeSignModels() const {
  kvo::makeDirs(path("_kvo_data"));
  for (const std::string& name : kvo1make::signModelNames()) {
    const std::string p = path("_kvo_data/" + name + ".ive");
    // A model file that already exists is kept, so a test can put its own in place beforehand.
    if (kvo::fileExists(p)) continue;
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->setName(name);
    g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 0), 0.6f, 0.05f, 0.6f)));
    ASSERT_TRUE(osgDB::writeNodeFile(*g, p)) << p;
  }
}

void SignsTest::readNetwork() {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0}, {100, 0, 100, 100}});
  ASSERT_EQ(read(model, net), 0);
}

osg::ref_ptr<osg::Node> SignsTest::build(const std::string& bytes, bool* done) {
  put("Scene000.kvo4", bytes);
  std::FILE* f = std::fopen(path("Scene000.kvo4").c_str(), "rb");
  EXPECT_NE(f, nullptr);
  osg::ref_ptr<osg::Node> root = model.KVOmakeGr008(done, f);
  if (f) std::fclose(f);
  return root;
}

bool SignsTest::shown(const std::string& part) const {
  for (const std::string& b : boxes)
    if (b.find(part) != std::string::npos) return true;
  return false;
}

namespace {
class FirstGeode : public osg::NodeVisitor {
 public:
  FirstGeode() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  void apply(osg::Geode& g) override {
    if (name.empty()) name = g.getName();
  }
  std::string name;
};
}  // namespace

std::string modelBelow(osg::Node* n) {
  FirstGeode v;
  if (n) n->accept(v);
  return v.name;
}

osg::Vec3d placeOf(osg::Node* n) {
  auto* t = dynamic_cast<osg::MatrixTransform*>(n);
  // Null and nodes of another type give -999 on each axis, so a position check fails instead of
  // crashing.
  return t ? t->getMatrix().getTrans() : osg::Vec3d(-999, -999, -999);
}
