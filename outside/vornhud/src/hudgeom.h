#pragma once
// Shapes of the head-up display (internal).
#include <osg/Geometry>
#include <osg/Image>

namespace vornhud {

// A filled rectangle between two corners at depth z.
osg::Geometry* makeQuad(double x0, double y0, double x1, double y1, double z, const osg::Vec4f& colour);
// Moves a rectangle made by makeQuad or makeFrame to new corners.
void setCorners(osg::Geometry* g, double x0, double y0, double x1, double y1, double z);
// The outline of a rectangle.
osg::Geometry* makeFrame(double x0, double y0, double x1, double y1, const osg::Vec4f& colour);
// A line between two points.
osg::Geometry* makeLine(const osg::Vec2f& a, const osg::Vec2f& b, const osg::Vec4f& colour);
void setLine(osg::Geometry* g, const osg::Vec2f& a, const osg::Vec2f& b);
// A rectangle showing an image (white when the image is null).
osg::Geometry* makeImageQuad(double x0, double y0, double x1, double y1, osg::Image* image);

}  // namespace vornhud
