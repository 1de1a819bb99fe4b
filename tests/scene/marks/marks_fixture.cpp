/*
 * Gives each test a model with parameters reset, working in the test's own folder. Tests usually
 * write the models and load a network first, then let run pass one builder step a new group to
 * inspect. When a grid is in use, the fixture's reference and the model's road-build state name
 * the same object.
 */
#include "marks_fixture.h"

#include <osg/Geode>
#include <osgDB/WriteFile>

#include <cstdlib>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include "grid/GridEnv.h"
#include "grid/RoadLine.h"
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"

void MarksTest::SetUp() {
  SceneTest::SetUp();
  ::setenv("KVO_HOME", dir_.path().c_str(), 1);
  kvo::resetPathRoots();
  kvo1make::parm().KVO2flagParm();
  kvo1make::roadParm().KVOflagParm();
  model.lodScene = true;
  model.sceneEnv().nightScene = false;
}

void MarksTest::TearDown() {
  // Cleared before the fixture drops its reference, so the model does not name a released grid.
  model.roadBuild().sceneGrid = nullptr;
  grid = nullptr;
  SceneTest::TearDown();
}

void MarksTest::writeModels() const {
  kvo::makeDirs(path("_kvo_data"));
  for (const char* name : {"rac6", "cms_znak", "idn_znak", "idn_tip1", "idn_tip2"}) {
    // An empty geode is enough: tests recognise a placed model by its node name.
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->setName(name);
    const std::string p = path(std::string("_kvo_data/") + name + ".ive");
    ASSERT_TRUE(osgDB::writeNodeFile(*g, p)) << p;
  }
}

void MarksTest::readNetwork() {
  scenegen::Network net = scenegen::linked({{0, 0, 200, 0, 2}, {200, 0, 200, 200, 1}});
  ASSERT_EQ(read(model, net), 0);
}

osg::ref_ptr<osg::MatrixTransform> MarksTest::run(Step step, bool* done, bool* goOn) {
  osg::ref_ptr<osg::MatrixTransform> g = new osg::MatrixTransform;
  *done = true;
  // done was set true above, so a false afterwards was written by the step.
  const bool r = step == kRac   ? model.KVOmakeRAC(done, g.get())
                 : step == kCms ? model.KVOmakeCMS(done, g.get())
                                : model.KVOmakeIDN(done, g.get());
  if (goOn) *goOn = r;
  return g;
}

SceneGrid* MarksTest::useGrid() {
  grid = new SceneGrid;
  grid->init(-1000, -1000, 1000, 1000, 2, 2);
  model.roadBuild().sceneGrid = grid.get();
  return grid.get();
}

std::size_t MarksTest::gridRacVertices() const {
  std::size_t n = 0;
  // Summed over all cells because markings at y = 2 and y = -2 lie on opposite sides of the cell
  // border at y = 0.
  for (const auto& cell : grid->roadLineCells)
    n += cell->geomRAC3.verts->size() + cell->geomRAC4.verts->size();
  return n;
}

std::vector<osg::Node*> childrenNamed(const osg::Group& group, const std::string& name,
                                      bool prefix) {
  std::vector<osg::Node*> out;
  for (unsigned i = 0; i < group.getNumChildren(); ++i) {
    osg::Node* c = const_cast<osg::Node*>(group.getChild(i));
    const std::string& n = c->getName();
    // A name shorter than the prefix compares unequal; "v~CMS" matches "v~CMS00007" only with
    // prefix set.
    if (prefix ? n.compare(0, name.size(), name) == 0 : n == name) out.push_back(c);
  }
  return out;
}
