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

osg::Node* Kvo1MakeClass::KVOmakeGr007(bool* done, std::FILE*) {
  return notBuilt(done, "geodeGr007");
}
