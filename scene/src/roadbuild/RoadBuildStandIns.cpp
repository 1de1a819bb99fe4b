// The crossing maker the axis-line phase calls, whose full work is not
// built yet: no crossing is placed.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <cmath>

#include "GridEnv.h"
#include "Kvo1MakeClass.h"
#include "RoadBuildState.h"
#include "SceneGrid.h"
#include "SceneStateSets.h"

using namespace kvo1make;

bool Kvo1MakeClass::KVOaddZebra(int, std::FILE*, osg::MatrixTransform*, int, int, int, double,
                                double, double, double, double, double, double, double, double*,
                                double*) {
  return false;
}
