#pragma once
// What the helicopter's source files share: the fixed values of the flight
// and the fatal end of a missing part or sound.
#include <manipulators/VertMan.h>

namespace heli {

constexpr float kFullCollective = 65534.f;
constexpr float kCollectiveStep = 655.34f;  // one key press, 1 % of full
constexpr int kCollectiveSteps = 100;        // key steps from 0 to full
constexpr double kPi = 3.141592653;
constexpr double kTiltLimit = 60.0;  // degrees; also the tilt term's divisor
constexpr double kRollDeadBand = 0.2;
constexpr int kStartFrames = 100;
constexpr float kRotorSpinUp = 0.05f;
constexpr float kRunningRotorStep = 30.f;
constexpr float kMaxTailRotorStep = 25.f;
constexpr double kRocketSpeed = 300.0;
constexpr double kRocketRange = 100000.0;

extern const char* const kRocketModel;

inline double degrees(double d) { return d * kPi / 180.0; }
inline osg::Quat turn(double deg, const osg::Vec3d& axis) { return osg::Quat(osg::DegreesToRadians(deg), axis); }

// The indicator of the collective is on the keyboard when the lever device
// is missing or the keyboard is bound to it.
bool keyboardLever();

// Message 55 with the text, then the end of the process.
[[noreturn]] void fatalPart(const char* text);

// A transform's matrix turned by rotation about its own bounding-sphere
// centre, on top of the rotation it has.
void turnAboutCentre(osg::MatrixTransform& part, const osg::Quat& step);

}  // namespace heli
