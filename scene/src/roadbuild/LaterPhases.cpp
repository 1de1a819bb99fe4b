// Services the road builder calls whose work belongs to the sign and
// marking editor: each answers "nothing to do" (no node, no record) until
// that work is built.
#include <osg/MatrixTransform>

#include "Kvo1MakeClass.h"
#include "RoadBuildState.h"

using namespace kvo1make;

// Additional markings and surfaces of the sign and marking editor.
osg::Node* Kvo1MakeClass::KVOdrawLD12() { return new osg::MatrixTransform; }
