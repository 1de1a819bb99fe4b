// One frame of the helicopter's flight: engine and rotors, attitude, lift,
// speeds, position and the cockpit instruments.
#include <manipulators/VertMan.h>

#include <algorithm>
#include <cmath>

#include <osgAudio/SoundState.h>

#include "helicopter/HelicopterParts.h"

namespace heli {
namespace {

// A new angle is taken below the tilt limit; at the limit the angle stays
// and the warning shows once. Answers whether the warning changed.
enum class Tilt { Taken, Refused };
Tilt tiltStep(float& angle, float rate) {
  const float next = angle + rate;
  // The test is on the sum, so a refused angle can still come back: at 59.9 a rate of 0.2 gives
  // 60.1 and is refused, while -0.2 gives 59.7 and is taken. Exactly 60 is refused.
  if (std::fabs(next) < kTiltLimit) {
    angle = next;
    return Tilt::Taken;
  }
  return Tilt::Refused;
}

void switchPair(osg::Switch& a, osg::Switch& b, bool on) {
  if (on) {
    a.setAllChildrenOn();
    b.setAllChildrenOn();
  } else {
    a.setAllChildrenOff();
    b.setAllChildrenOff();
  }
}

}  // namespace
}  // namespace heli

void VertMan::calcMovement(double time) {
  HelicopterState& s = helicopterState();
  advanceRocket();

  // dt scales the move near the end; the roll, pitch and yaw rates are degrees per call and are
  // added without it.
  const double dt = time - _lastFrameTime;
  _lastFrameTime = time;

  // From a counter of 0, one hundred calls raise it and the next sets state 1, whose rotor branch
  // below runs in that same call.
  if (s.engineState == -1) {
    if (s.startFrames < heli::kStartFrames)
      ++s.startFrames;
    else
      s.engineState = 1;
  }

  osg::PositionAttitudeTransform* body = _helicopter.get();

  if (s.rollRate != 0.f || s.pitchRate != 0.f || s.yawRate != 0.f) {
    // The horizon ball shows the attitude before this frame's change.
    osg::MatrixTransform& ball = *s.globe;
    const osg::Vec3d m = ball.getBound().center();
    ball.setMatrix(osg::Matrixd::translate(-m) *
                   osg::Matrixd::rotate(s.horizonBaseRotation * heli::turn(s.roll, osg::X_AXIS) *
                                        heli::turn(s.pitch, osg::Y_AXIS)) *
                   osg::Matrixd::translate(m));

    // Near level, small rates are ignored: with roll 0.1 a rate of 0.1 changes nothing, while a
    // rate of 0.5 gives 0.6 and ends the level state, after which small rates count again.
    if (!(s.rollLevel && std::fabs(s.rollRate) <= heli::kRollDeadBand)) {
      if (heli::tiltStep(s.roll, s.rollRate) == heli::Tilt::Taken) {
        if (s.rollWarningOn) {
          s.rollWarningOn = false;
          hcHUDmsg3(false);
        }
      } else if (!s.rollWarningOn) {
        s.rollWarningOn = true;
        hcHUDmsg3(true);
      }
    }
    if (heli::tiltStep(s.pitch, s.pitchRate) == heli::Tilt::Taken) {
      if (s.pitchWarningOn) {
        s.pitchWarningOn = false;
        hcHUDmsg2(false);
      }
    } else if (!s.pitchWarningOn) {
      s.pitchWarningOn = true;
      hcHUDmsg2(true);
    }
    s.heading += s.yawRate;
    s.rollLevel = std::fabs(s.roll) < heli::kRollDeadBand;
    const float usedRoll = s.rollLevel ? 0.f : s.roll;
    if (body)
      body->setAttitude(heli::turn(usedRoll, osg::X_AXIS) * heli::turn(s.pitch, osg::Y_AXIS) *
                        heli::turn(s.heading + 90.0, osg::Z_AXIS));
  }

  const osg::Quat attitude = body ? body->getAttitude() : osg::Quat();
  const osg::Vec3d up = attitude * osg::Vec3d(0, 0, 1);
  const osg::Vec3d side = attitude * osg::Vec3d(0, 1, 0);
  const osg::Vec3d nose = attitude * osg::Vec3d(1, 0, 0);

  // Lift from the collective in whole key steps, so that 30 presses are
  // exactly the hover and not a rounding error below it.
  double g = double(s.collectiveSteps) / heli::kCollectiveSteps;
  const double t = std::max(std::fabs(s.roll), std::fabs(s.pitch));
  s.longitudinalSpeed = s.lateralSpeed = 0.0;
  const double k = g >= 0.001 ? 0.3 : 0.45;
  // Level flight with 30 steps gives 20 * (0.3 - 0.3 - 0) = 0, the hover; 100 steps climb at 14,
  // and no collective sinks at 9, as k is then 0.45. Tilt costs lift twice, through the cosine and
  // through t / 60: at 30 degrees full collective leaves about 1.3.
  s.verticalSpeed = 20.0 * (std::cos(heli::degrees(t)) * g - k - t / heli::kTiltLimit);
  if (s.verticalSpeed > 0.0) s.onGround = false;
  // On the ground a sinking speed becomes 0 and the two horizontal speeds keep the zeros set
  // above, so the body does not slide.
  if (s.verticalSpeed < 0.0 && s.onGround) {
    s.verticalSpeed = 0.0;
  } else {
    // Without collective the horizontal speeds are worked out as at the hover: pitch 30 gives 150
    // * 0.3 * 0.5 = 22.5 and pitch -30 gives -22.5. For roll the sign is reversed.
    if (g < 0.001) g = 0.3;
    if (s.pitch != 0.f) {
      s.longitudinalSpeed = 150.0 * g * std::sin(heli::degrees(std::fabs(s.pitch)));
      if (s.pitch < 0.f) s.longitudinalSpeed = -s.longitudinalSpeed;
    }
    if (s.roll != 0.f) {
      s.lateralSpeed = 150.0 * g * std::sin(heli::degrees(std::fabs(s.roll)));
      if (s.roll > 0.f) s.lateralSpeed = -s.lateralSpeed;
    }
  }

  if (body) {
    const float lat = float(s.lateralSpeed), lon = float(s.longitudinalSpeed), fdt = float(dt);
    const osg::Vec3f move((lat * float(side.x()) + lon * float(nose.x())) * fdt,
                          (lat * float(side.y()) + lon * float(nose.y())) * fdt,
                          float(s.verticalSpeed) * float(up.z()) * fdt);
    body->setPosition(body->getPosition() + osg::Vec3d(move));
  }

  if (s.engineState == 2) {
    // Runs 1, 2, 3, 4, 1. Frames 1 and 3 put out all four switches, 2 lights 6 and 8, 4 lights 5
    // and 7, so each pair follows a dark frame that cleared the other.
    s.blurFrame = static_cast<std::int16_t>(s.blurFrame % 4 + 1);
    if (s.blurFrame == 1 || s.blurFrame == 3) {
      heli::switchPair(*s.sw[5], *s.sw[6], false);
      heli::switchPair(*s.sw[7], *s.sw[8], false);
    } else if (s.blurFrame == 2) {
      heli::switchPair(*s.sw[6], *s.sw[8], true);
    } else {
      heli::switchPair(*s.sw[5], *s.sw[7], true);
    }
  } else if (s.engineState == 1) {
    // The turn per call itself grows by 0.05 degrees: from 0 the main rotor needs about 600 calls
    // to pass 30, while the tail rotor stops growing at 25.
    if (s.mainRotorStep > heli::kRunningRotorStep) {
      s.sw[2]->setAllChildrenOff();
      s.sw[3]->setAllChildrenOff();
      s.sw[5]->setAllChildrenOn();
      s.sw[7]->setAllChildrenOn();
      s.sw[9]->setAllChildrenOn();
      if (!_startSound1.valid()) heli::fatalPart("VertMan(2): _startSound1 is not valid");
      if (!_workSound.valid()) heli::fatalPart("VertMan(1): _workSound is not valid");
      _startSound1->setPlay(false);
      _workSound->setPlay(true);
      s.engineState = 2;
    } else {
      s.mainRotorStep += heli::kRotorSpinUp;
      s.tailRotorStep = std::min(s.tailRotorStep + heli::kRotorSpinUp, heli::kMaxTailRotorStep);
      heli::turnAboutCentre(*s.mainRotor, heli::turn(-s.mainRotorStep, osg::Z_AXIS));
      heli::turnAboutCentre(*s.tailRotor, heli::turn(s.tailRotorStep, osg::Y_AXIS));
    }
  }

  if (heli::keyboardLever() && std::fabs(s.shownCollective - s.collective) > 1.f) {
    s.shownCollective = s.collective;
    osg::MatrixTransform& lever = *s.indicator;
    const double r = lever.getBound().radius();
    // The share of full collective: at 1 the matrix is the identity, at 0.5 the part has half its
    // z size and moves up by half of r.
    const double c = s.collective / heli::kFullCollective;
    const osg::Vec3d m(s.indicatorCentre);
    lever.setMatrix(osg::Matrixd::translate(-m) * osg::Matrixd::scale(1, 1, c) *
                    osg::Matrixd::translate(m.x(), m.y(), m.z() + r * (1 - c)));
  }
}
