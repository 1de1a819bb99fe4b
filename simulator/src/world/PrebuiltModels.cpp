#include "PrebuiltModels.h"

#include <osgDB/ReadFile>

#include <cstdio>
#include <cstdlib>

#include "TukSysClass.h"
#include "kvo/paths.h"

osg::ref_ptr<osg::Node> readOptionalModel(const char* path) {
  return osgDB::readRefNodeFile(kvo::nativePath(path));
}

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
