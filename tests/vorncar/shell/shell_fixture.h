#pragma once
// A small generated car: a box body, box wheels longer than they are wide
// (so a steered wheel shows from above), unlit lamp boxes whose lit and dark
// models differ in colour, and the shell the factory would fill from them.
#include <osg/Geode>
#include <osg/Vec4>
#include <osg/ref_ptr>

#include <vorncar/VornCarShell.h>

#include "model_fixture.h"

namespace shelltest {

// Car measures, metres in the car's frame (x forward, y left, z up).
constexpr double kWheelBase = 1.2;   // each axle's distance from the centre
constexpr double kTrack = 0.7;       // each wheel's distance from the axis
constexpr double kWheelRadius = 0.3;
constexpr double kBodyHalfLength = 1.5, kBodyHalfWidth = 0.6;

const osg::Vec4 kBodyColour(0.f, 0.8f, 0.f, 1.f);
const osg::Vec4 kWheelColour(0.9f, 0.9f, 0.9f, 1.f);
const osg::Vec4 kRearOffColour(0.3f, 0.f, 0.f, 1.f);
const osg::Vec4 kRearOnColour(1.f, 0.f, 0.f, 1.f);

// An unlit box of the given centre and half sizes.
osg::ref_ptr<osg::Geode> box(const osg::Vec3& centre, const osg::Vec3& half, const osg::Vec4& colour);

struct TestCar {
  osg::ref_ptr<TestCarModel> model;
  osg::ref_ptr<VornCarShell> shell;
  osg::ref_ptr<osg::Node> body, wheel, rearOff, rearOn;
  VornCarState* state() const { return model->getCarState(); }
};

// The car of the given mode with body, wheels and the six lamp models.
TestCar makeTestCar(VornCarState::CarMode mode = VornCarState::USER_CAR);

// One update traversal of the shell at simulation time t.
void updateAt(osg::Node* node, double t);

}  // namespace shelltest
