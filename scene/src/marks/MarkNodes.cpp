/*
 * Loads marking models, hangs them under transforms and optional distance switches, and words the
 * object names and skip messages, so that the marking builders place and report things alike.
 */
#include "marks/MarkNodes.h"

#include <osg/LOD>
#include <osgDB/ReadFile>

#include <cstdio>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include "grid/GridEnv.h"

namespace kvo1make {

osg::ref_ptr<osg::Node> requireModel(const std::string& path, const std::string& message) {
  osg::ref_ptr<osg::Node> n = kvo::readNodeFile(kvo::nativePath(path));
  if (!n) TukSysClass::fatal(1, (message.empty() ? path : message).c_str());
  return n;
}

osg::MatrixTransform* placed(osg::Node* child, double heading, double x, double y, double z) {
  // OSG multiplies row vectors, so the left factor acts first: child turns about its own origin
  // and then moves. Swapped, it would swing around the scene origin.
  auto* t = new osg::MatrixTransform(osg::Matrix::rotate(heading, osg::Vec3d(0, 0, 1)) *
                                     osg::Matrix::translate(x, y, z));
  t->addChild(child);
  return t;
}

void addWithLod(osg::Group* parent, osg::Node* child, bool kindSwitch, float range,
                bool lodScene) {
  if (moduleParm().lodOn && kindSwitch && lodScene) {
    auto* lod = new osg::LOD;
    lod->addChild(child, 0.0f, range);
    parent->addChild(lod);
  } else {
    parent->addChild(child);
  }
}

void segmentSkipped(const char* file, int record, int seg) {
  char text[128];
  std::snprintf(text, sizeof text, "%s: record %d names segment %d, skipped", file, record, seg);
  TukSysClass::tukBox(7, 0, 1, text);
}

std::string objectName(const char* kind, int number) {
  // The number is padded to five digits: kind CMS and number 42 give v~CMS00042.
  char name[32];
  std::snprintf(name, sizeof name, "v~%s%05d", kind, number);
  return name;
}

}  // namespace kvo1make
