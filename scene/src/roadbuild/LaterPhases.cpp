// Phases and services the road builder calls whose work is not built yet:
// each answers "nothing to do" (no node, no record), so a build yields the
// carriageway edges, curbs and pavement strips alone. Each body is
// replaced where its work is built.
#include <osg/MatrixTransform>

#include "Kvo1MakeClass.h"
#include "RoadBuildState.h"

using namespace kvo1make;

// Central-partition chains and their drawing.
void Kvo1MakeClass::KVOreorgWCP() {}
osg::Node* Kvo1MakeClass::KVOdrawWCP() { return nullptr; }

// Tram rails and wires.
void Kvo1MakeClass::KVOtmvAddOneSTways(int, osg::MatrixTransform*) {}

// Lawn and tree attachments.
void Kvo1MakeClass::KVOattachG00(int) {}
void Kvo1MakeClass::KVOattachT00(int) {}

// Additional markings and surfaces of the sign and marking editor.
osg::Node* Kvo1MakeClass::KVOdrawLD12() { return new osg::MatrixTransform; }
