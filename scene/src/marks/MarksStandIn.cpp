// Stand-in bodies of the road arrows, crossing-line objects and speed bumps:
// no marking is built and the arrays stay empty.
#include "Kvo1MakeClass.h"

bool Kvo1MakeClass::KVOmakeRAC(bool*, osg::MatrixTransform*) {
  l_mac = -1;
  return true;
}
bool Kvo1MakeClass::KVOmakeCMS(bool*, osg::MatrixTransform*) { return true; }
bool Kvo1MakeClass::KVOmakeIDN(bool*, osg::MatrixTransform*) {
  l_mdn = -1;
  return true;
}
osg::Geode* Kvo1MakeClass::KVOcreateRAC(int, float, float, float) { return nullptr; }
osg::Geometry* Kvo1MakeClass::makeRacTriangle(int, float, float, float, std::uint32_t) {
  return nullptr;
}
osg::Geometry* Kvo1MakeClass::makeRacBar(int, float, float, float, std::uint32_t) {
  return nullptr;
}
osg::Geometry* Kvo1MakeClass::makeRacQuad(int, float, float, float, std::uint32_t) {
  return nullptr;
}
