/*
 * Supplies the loader tests with builders that make empty named geodes and with empty model files
 * on disk. The numbered builders go through make(), which logs the call and takes the built flag
 * from notBuilt; the others log and answer directly. A loader's result can then be read by node
 * names, which childNames() lists in order.
 */
#include "loader_fixture.h"

#include <osg/Geode>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <cstdio>

#include <kvo/files.h>

namespace worldtest {

namespace {
osg::ref_ptr<osg::Node> geode(const std::string& name) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setName(name);
  return g;
}
}  // namespace

osg::ref_ptr<osg::Node> FakeBuilders::make(int n, bool* built, std::FILE* f) {
  char name[16];
  std::snprintf(name, sizeof name, "Gr%03d", n);
  calls.push_back(name);
  // Never cleared here, so it tells whether at least one call so far brought an open file.
  if (f) fileGiven = true;
  *built = notBuilt.count(n) == 0;
  return geode(std::string("geode") + name);
}

osg::ref_ptr<osg::Node> FakeBuilders::makeGr002(bool* built, osg::Group* markings,
                                                osg::Group* lawns) {
  markings->addChild(geode("geodeGr005").get());
  lawns->addChild(geode("geodeGr006").get());
  return make(2, built);
}

osg::ref_ptr<osg::Node> FakeBuilders::makeTrafficLights(bool primary) {
  calls.push_back("lights");
  lightsPrimary = primary;
  return geode("lights");
}

osg::ref_ptr<osg::Node> FakeBuilders::makeFontans() {
  calls.push_back("jets");
  return geode("jets");
}

osg::ref_ptr<osg::MatrixTransform> FakeBuilders::loadDugaFromPath(const std::string& folder) {
  calls.push_back("duga " + folder);
  return arcs;
}

void writeModel(const std::string& rel) {
  kvo::makeDirs(osgDB::getFilePath(rel));
  osg::ref_ptr<osg::Group> g = new osg::Group;
  osgDB::writeNodeFile(*g, rel);
}

void writePrebuiltModels(const std::set<int>& skip) {
  // Number 11 has no model.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14}) {
    if (skip.count(n)) continue;
    char rel[40];
    std::snprintf(rel, sizeof rel, "_kvo_data/_vgr_%03d.ive", n);
    writeModel(rel);
  }
}

std::vector<std::string> childNames(const osg::Group* g) {
  std::vector<std::string> names;
  // The test of g in the condition makes a null group give an empty list.
  for (unsigned i = 0; g && i < g->getNumChildren(); ++i) names.push_back(g->getChild(i)->getName());
  return names;
}

}  // namespace worldtest
