// Phases and services the road builder calls whose work is not built yet:
// each answers "nothing to do" (no node, no record), so a build yields the
// carriageway edges, curbs and pavement strips alone. Each body is
// replaced where its work is built.
#include <osg/MatrixTransform>

#include "Kvo1MakeClass.h"
#include "RoadBuildState.h"

using namespace kvo1make;

// Phase 9: lane divider end points and drawing.
void Kvo1MakeClass::KVOlaneDividers(int) {}

// Additional markings and surfaces of the sign and marking editor.
osg::Node* Kvo1MakeClass::KVOdrawLD12() { return new osg::MatrixTransform; }
