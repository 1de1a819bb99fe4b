#include "world/PrebuiltModels.h"

#include <cstdio>
#include <cstdlib>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>

// A model that is no regular file (a FIFO, a device) is not handed to the
// scene-graph reader: it counts as missing.
osg::ref_ptr<osg::Node> readOptionalModel(const char* path) { return kvo::readNodeFile(kvo::nativePath(path)); }

osg::ref_ptr<osg::Node> readRequiredModel(const char* path, const char* nodeName) {
  osg::ref_ptr<osg::Node> node = readOptionalModel(path);
  if (!node) {
    TukSysClass::tukBox(1, 0, 1, path);
    std::fflush(nullptr);
    std::exit(1);
  }
  node->setName(nodeName);
  return node;
}
