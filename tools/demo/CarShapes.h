#pragma once
// Shapes of the generated car models, in a car body's frame (x forward, y
// left, z up; the ground lies 0.35 below, where the body's height offset
// puts it): the small saloon the default car and the computer cars share,
// its wheel and lamps, and boxes and cylinders for other bodies.
#include <osg/Geode>
#include <osg/Node>
#include <osg/ref_ptr>

#include <string>

namespace demo {

class DemoWriter;

// The saloon's measures in scene units, matching the default car's data file.
constexpr float kRear = -1.47f, kFront = 1.8f;  // bumpers
constexpr float kHalfWidth = 0.6f;
constexpr float kSill = -0.2f, kBelt = 0.3f, kRoof = 0.75f;
constexpr float kCabinRear = -0.8f, kCabinFront = 0.72f;

void addBox(osg::Geode* g, const osg::Vec3& lo, const osg::Vec3& hi, const osg::Vec4& colour);
// A flat quad from corner along two edges; its front faces along x up.
void addPane(osg::Geode* g, const osg::Vec3& corner, const osg::Vec3& along, const osg::Vec3& up,
             const osg::Vec4& colour);
// A cylinder of the given radius and length lying along the axis.
void addCylinder(osg::Geode* g, const osg::Vec3& centre, float radius, float length, const osg::Vec3& axis,
                 const osg::Vec4& colour);

// The saloon's body in the given paint: cabin, windows, wheel arches.
osg::ref_ptr<osg::Node> saloonBody(const osg::Vec4& paint);
// One wheel, centred at its hub with its axle along Y.
osg::ref_ptr<osg::Node> carWheel();
// The indicators of one side (side 1 left, -1 right), front and rear.
osg::ref_ptr<osg::Node> indicatorLamps(float side, bool lit);
// Both rear lamps; lit ones glow whatever the scene's light.
osg::ref_ptr<osg::Node> rearLamps(bool lit);

// A car folder's wheel ("00carkol.ive") and its indicator and rear lamp
// models, off and lit.
void writeWheelAndLamps(DemoWriter& w, const std::string& folder);

}  // namespace demo
