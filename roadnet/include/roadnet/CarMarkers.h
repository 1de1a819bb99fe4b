#pragma once
// Small coloured marker nodes for debugging: a sphere, a cylinder, a box,
// a box laid between two ground points, and the outline of one lane
// element with its id. Each call returns a new node the caller owns.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/Vec4f>

namespace zelvutils {
class RoadElement;
}

// A sphere of the given radius centred at (0, 0, height), unlit.
osg::Geode* buildMarker(double radius, double height, osg::Vec4f colour);
osg::Geode* buildCylinderMarker(double radius, double height, osg::Vec3f centre, osg::Vec4f colour);
// A box centred at the origin with these full edge lengths.
osg::Geode* buildBarMarker(double lengthX, double lengthY, double lengthZ, osg::Vec4f colour);
// A box along from -> to, shifted sideOffset to the left and lifted to z.
osg::MatrixTransform* buildBarMarker(osg::Vec2f from, osg::Vec2f to, double width, double height,
                                     double sideOffset, double z, osg::Vec4f colour);
// The element's centre line (blue inside junctions, red elsewhere) and id.
osg::Geode* buildRoadElementDebugNode(zelvutils::RoadElement* element);
