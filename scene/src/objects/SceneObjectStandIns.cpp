// Stand-ins for the scene-object builders that have not landed yet: each
// reports its part as not built and answers an empty node, so callers run.
#include <osg/Geode>
#include <osg/Group>

#include "Kvo1MakeClass.h"

namespace {
osg::Node* notBuilt(bool* done, const char* name) {
  if (done) *done = false;
  osg::Geode* g = new osg::Geode;
  g->setName(name);
  return g;
}
}  // namespace

osg::Node* Kvo1MakeClass::KVOmakeGr001(bool* done) { return notBuilt(done, "geodeGr001"); }
osg::Node* Kvo1MakeClass::KVOmakeGr003(bool* done) { return notBuilt(done, "geodeGr003"); }
osg::Node* Kvo1MakeClass::KVOmakeGr004(bool* done) { return notBuilt(done, "geodeGr004"); }
osg::Geode* Kvo1MakeClass::KVOgeoFonarStand(float, float, float) { return nullptr; }
osg::Geode* Kvo1MakeClass::KVOgeoFonarLight(float, float, float) { return nullptr; }
