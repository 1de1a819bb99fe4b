/*
 * Moves a car along its heading from summed forces and a steering angle, then fits the body to the
 * landscape with ray probes and wheel springs. update passes the frame to runFrame with a sub-step
 * length, and updatePhysics computes one step. checkTerrain hands a single TerrainProbes through
 * its stages, where earlier stages fill in the wheel forces that later ones use. Stalls,
 * overturning, hard landings and contacts also change the shared ExamGroundState, so driving and
 * exam marking cannot be altered separately. The rest places the car on the ground and reads its
 * profile from a file.
 */
#include <vorncar/VornCarPhysicsOld4.h>

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <vorncar/ExamGroundState.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornDriver.h>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "physics/PhysicsMath.h"

using vorn::physics::clampAbs;
using vorn::physics::kPi;

namespace {

// A front surface steeper than 25 degrees is an obstacle.
constexpr double kSteep = 0.4363323129985824;

// The car node leaves the landscape tests while they run; its mask comes
// back afterwards.
class MaskedNode {
 public:
  explicit MaskedNode(osg::Node* node) : node_(node), mask_(node->getNodeMask()) { node_->setNodeMask(0); }
  ~MaskedNode() { node_->setNodeMask(mask_); }
  // A copy would restore the mask a second time, possibly while another guard still needs the node
  // hidden.
  MaskedNode(const MaskedNode&) = delete;
  MaskedNode& operator=(const MaskedNode&) = delete;

 private:
  osg::Node* node_;
  osg::Node::NodeMask mask_;
};

osg::ref_ptr<osgUtil::LineSegmentIntersector> segment(const osg::Vec3d& from, const osg::Vec3d& to) {
  return new osgUtil::LineSegmentIntersector(from, to);
}

// The first hit of a probe, if any.
bool firstHit(osgUtil::LineSegmentIntersector* probe, osgUtil::LineSegmentIntersector::Intersection& hit) {
  if (!probe || !probe->containsIntersections()) return false;
  hit = probe->getFirstIntersection();
  return true;
}

// Whether the surface the front probe hit is steeper than an obstacle's.
bool steepAhead(const osg::Vec3d& up, const osgUtil::LineSegmentIntersector::Intersection& frontHit) {
  osg::Vec3d n = frontHit.getWorldIntersectNormal();
  osg::Vec3d u = up;
  n.y() = 0;
  u.y() = 0;
  if (n.length() > 0) n.normalize();
  if (u.length() > 0) u.normalize();
  const double dot = n * u;
  // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives NaN.
  // Above 0.999, which is about 2.6 degrees, the angle simply counts as zero.
  double angle = dot > 0.999 ? 0.0 : std::acos(std::max(-1.0, dot));
  if (n.z() * u.x() - n.x() * u.z() < 0) angle = -angle;
  return angle > kSteep;
}

// Profile values whose use divides by zero: a pedal's dead zone or free
// play of the whole travel, a steering free play of half a turn.
// A profile holds ten key lines, each with its value line, read 1024 bytes
// a line; room is left for as many lines again (keys it does not know).
constexpr std::size_t kProfileLimit = 2 * 10 * 2 * 1024;

bool profileValueRefused(const std::string& key, double value) {
  // This test has to come first: a NaN compares false with the limits below and would be accepted.
  if (!std::isfinite(value)) return true;
  if (key == "GasLuft" || key == "BrakeLuft" || key == "ClutchLuft") return value >= 1.0;
  if (key == "SteerLuftPerak") return value >= 180.0;
  return false;
}

}  // namespace

VornCarPhysicsOld4::VornCarPhysicsOld4() {
  // pressWheels draws a circle of radius 40 around each of these two points, which come to about
  // (-7764.4, 4517.8) and (-7901.6, 3525.2).
  examPoint1 = osg::Vec3d(-5546, 3227, 0) * 1.4;
  examPoint2 = osg::Vec3d(-5644, 2518, 0) * 1.4;
  // The truck flag first: the scene type is asked only for the truck.
  truckExam = parm.isVodez() && parm.KVO2getSceneType() == 3;
  vorn::ExamGroundState::instance()->constructionReset(truckExam);
}

void VornCarPhysicsOld4::setNewPositionAndInit(osg::Vec3f pos, osg::Quat rot) {
  rotation = rot;
  VornCarPhysicsOldBase::setNewPositionAndInit(pos, rot);
}

osg::Vec3f VornCarPhysicsOld4::getWheelRelPosition(int i) const {
  osg::Vec3f p = VornCarModel::getWheelRelPosition(i);
  // The lift raises a pressed wheel towards the body. Probes and spring forces read
  // wheelRelPositions directly, so the lift does not feed back into them.
  p.z() += static_cast<float>(wheelLifts[i]);
  return p;
}

void VornCarPhysicsOld4::TUK_update_pkr0() { ::TUK_update_pkr0(this); }

void VornCarPhysicsOld4::TUK_update_kmz0() { ::TUK_update_kmz0(this); }

int VornCarPhysicsOld4::TUK_pkr_chk_stopline(int i) { return ::TUK_pkr_chk_stopline(this, i); }
bool VornCarPhysicsOld4::TUK_pkr_chk_needline(int i) { return ::TUK_pkr_chk_needline(this, i); }
bool VornCarPhysicsOld4::TUK_pkr_chk_framline(int first, int last) { return ::TUK_pkr_chk_framline(this, first, last); }
int VornCarPhysicsOld4::TUK_pkr_checkfin() { return ::TUK_pkr_checkfin(this); }

// ---------------------------------------------------------------- frame

void VornCarPhysicsOld4::update(double dt) { runFrame(dt, kSubStep); }

void VornCarPhysicsOld4::updatePhysics(double dt, double) {
  VornCarState* cs = carState.get();
  const osg::Vec3d fwd = rotation * osg::Vec3d(1, 0, 0);
  const osg::Vec3d left = rotation * osg::Vec3d(0, 1, 0);
  const osg::Vec3d up = rotation * osg::Vec3d(0, 0, 1);

  if (std::fabs(cs->getSpeed()) < 1 && cs->getHandBrake() > 0) stop();
  const osg::Vec3d vel(velocity);
  const osg::Vec3f v(static_cast<float>(vel * fwd), static_cast<float>(vel * left), 0.f);

  if (truckExam) {
    // Set to 0 in each step, so the later tests for examGround == 0 hold for the truck as well.
    examGround = 0;
    TUK_update_kmz0();
  } else {
    // -99 stands for not asked yet; the parameter's answer then replaces it.
    if (examGround == -99) examGround = parm.KVO2Perak();
    if (examGround == 0) TUK_update_pkr0();
  }

  double force = getTractionForce(v).x();
  // On a slope the traction grows with the tilt: at 0.1 rad it is multiplied by 1 + 0.1 *
  // force1Factor. Tilts under about 0.8 degrees count as level.
  if (up.z() < 0.9999) force = (std::acos(std::min(up.z(), 1.0)) * force1Factor + 1) * force;
  if (lurchDirection != 0 && std::fabs(cs->getSpeed()) < 0.1) {
    cs->setSpeed(cs->getSpeed() + 2 * lurchDirection);
    if (lurchDirection < 0) force = -force;
  }
  force += osg::Vec3d(getGravityForce()) * fwd + crashForce.x();
  force += getHandBrakeForce(v).x() + getBrakeForce(v).x() + getFrictionForce(v).x();
  double aLong = force / mass;

  // Steering: free play, then a fifth of the range over the first half
  // turn and the rest up to full lock, all shrinking with speed.
  CarPhysicsProfile defaults;
  const CarPhysicsProfile& prof = profile ? *profile : defaults;
  const double w = prof.WheelMaxAnglePerak * kPi / 180;
  maxWheelAngle = w;
  double luft = prof.SteerLuftPerak * kPi / 180;
  // Written as a negation so that a NaN falls back to the default too. A free play of half a turn
  // would make the divisor kPi - luft zero.
  if (!(luft < kPi)) luft = defaults.SteerLuftPerak * kPi / 180;
  double speed = cs->getSpeed();
  // Steering weakens with speed: at speed 50 the factor is about 0.61, at 100 about 0.37.
  const double j = std::exp(-std::fabs(speed) / 100);
  const double sigma = steeringWheelAngle;
  const double sgn = sigma >= 0 ? 1.0 : -1.0;
  // The pieces meet without a jump: the angle is 0 at the edge of the free play and 0.2 * j * w at
  // half a turn from either side. At 1.75 * kPi it is 0.6 * j * w, and at 2.5 * kPi it reaches j *
  // w. Nothing here limits a larger sigma.
  double delta;
  if (std::fabs(sigma) < luft)
    delta = 0.0;
  else if (std::fabs(sigma) < kPi)
    delta = j * 0.2 * w / (kPi - luft) * (sigma - sgn * luft);
  else
    delta = j * 0.8 * w / (1.5 * kPi) * (sigma - sgn * kPi) + j * 0.2 * w * sgn;
  wheelAngle = delta;

  // Turning circle; straight wheels run straight. Turned wheels scrub a
  // little speed, alike to either side.
  const double sinDelta = std::sin(delta);
  speed *= 1 - dt * std::fabs(sinDelta);
  double turn = 0.0;
  double radius = 0.0;
  if (sinDelta != 0.0) {
    // The radius carries the sign of the steering angle, so a positive turn goes left. A wheelbase
    // of 2.5 at 30 degrees gives radius 5; speed 10 over 0.01 s then turns the car by 0.02 rad.
    radius = (frontWheelDist + rearWheelDist) / sinDelta;
    turn = dt * speed / radius;
  }
  double ds = speed * dt + 0.5 * aLong * dt * dt;

  const int gear = cs->getGearNum();
  const double clutch = cs->getClutch();
  // A step against the driving direction is cut to a standstill, so that brakes and friction
  // cannot push the car through zero into reverse. With a manual gearbox this needs a gear in that
  // direction and a clutch value below 0.4; an automatic stops whatever the clutch.
  bool halt = (gear > 0 && !backMove && ds < 0 && clutch < 0.4) ||
              (gear == -1 && backMove && ds > 0 && clutch < 0.4) ||
              (cs->getHandBrake() > 0 && std::fabs(speed) < 1);
  if (cs->isAutoGearBox()) halt = halt || (!backMove && ds < 0) || (backMove && ds > 0);
  if (halt) {
    // The acceleration is cleared too, or the speed update below would set the car moving again
    // and the weight transfer would still see it.
    aLong = 0.0;
    speed = 0.0;
    velocity = osg::Vec3f();
    ds = 0.0;
  }

  // velocity takes the speed before this step's acceleration is added, while the car state
  // receives the later value.
  velocity = osg::Vec3f(fwd * speed);
  const osg::Vec3d d = (fwd * std::cos(turn) + left * std::sin(turn)) * ds;
  if (!terrainHold) {
    position += osg::Vec3f(d);
    speed += aLong * dt;
  }
  // The limit applies to the scaled speed: a carMaxSpeed of 40 allows a speed of about 50.
  if (std::fabs(speed) * Units::_speedFactor > carMaxSpeed)
    speed = (speed < 0 ? -carMaxSpeed : carMaxSpeed) / Units::_speedFactor;
  // The value is exactly 1.0, which the stop at the top of the step, meant for speeds below 1,
  // does not catch.
  if (cs->getHandBrake() > 0 && gear == 1 && cs->getThrottle() > 0.9) speed = 1.0;
  cs->setSpeed(speed);

  const double dvx = crashForce.x() * dt / mass;
  const double dvy = crashForce.y() * dt / mass;
  // The crash push is applied outside the terrainHold test, so a held car can still be shoved.
  position += osg::Vec3f((fwd * dvx + left * dvy) * dt);

  if (!terrainHold) {
    const double spin = dt * dt * (crashPoint.x() * crashForce.y() - crashPoint.y() * crashForce.x()) / inertia / 10;
    // The right-hand factor is applied after the existing rotation, so its axis must be given in
    // world space, as up is.
    rotation = rotation * osg::Quat(turn + spin, up);
    wheelAxisAngle += dt * speed / wheelRadius;
  }

  // radius stays 0 on straight wheels, so the threshold also guards this division.
  const double aLat = std::fabs(delta) > 0.001 ? speed * speed / radius : 0.0;
  if (landscape.valid())
    checkTerrain(aLong, aLat, dt);
  else
    updateSprings(aLong, aLat, dt);
  calculateRpm(cs->getThrottle(), cs->getSpeed(), dt, force);
  if (collisionActive && checkCollisionCallback.valid()) (*checkCollisionCallback)(this, dt);
}

// ---------------------------------------------------------------- terrain

void VornCarPhysicsOld4::failExamByGroundCheck(VornCarSound* sound) {
  vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
  if (!exam->failureAnnounced) {
    if (truckExam)
      sound->playKmz(16);
    else
      sound->playPkr(0);
  }
  // An exercise number of zero or below lands in slot 0, and one past the table in the last slot.
  exam->lastPrompt[std::min(std::max(exam->currentExercise, 0), vorn::ExamGroundState::kSlots - 1)] = 0;
  exam->examOver = true;
  exam->abortState = 1;
  exam->failureAnnounced = true;
  if (!truckExam) resetExamFlags();
}

// The probes of one terrain check and what the steps hand on: the pose at
// the start of the sub-step and the vertical force on each wheel.
struct VornCarPhysicsOld4::TerrainProbes {
  osg::Vec3d pos, up, fwd;
  double speed = 0;
  int exercise = 0;
  VornCarSound* sound = nullptr;
  osg::ref_ptr<osgUtil::IntersectorGroup> group = new osgUtil::IntersectorGroup;
  osg::Vec3d wheelPos[4];
  // Probes that the current speed does not call for stay null, and firstHit treats null as a miss.
  osg::ref_ptr<osgUtil::LineSegmentIntersector> wheel[4], front, rear, side[2], centre;
  // Forces point along the body's up axis: pressWheels writes the spring part, and moveWeight then
  // subtracts the weight, so a car at rest on level ground sums to about zero.
  double f[4] = {0, 0, 0, 0};
  int contacts = 0;

  void add(osg::ref_ptr<osgUtil::LineSegmentIntersector>& probe, const osg::Vec3d& from,
           const osg::Vec3d& to) {
    probe = segment(from, to);
    // Gathering the probes in one group lets a single pass over the landscape answer them all.
    group->addIntersector(probe.get());
  }
};

void VornCarPhysicsOld4::checkTerrain(double aLong, double aLat, double dt) {
  osg::Node* car = getCarNode();
  if (!landscape.valid() || !car) return;
  // The order matters. Tilting and vertical motion need the wheel forces that pressWheels and
  // moveWeight complete, and holdIfOverturned must set terrainHold before rotateBody and
  // moveVertically test it. The last two stages use hits taken before the body moved.
  TerrainProbes t;
  probeTerrain(*car, t);
  pressWheels(t);
  moveWeight(t, aLong, aLat);
  tiltBody(t, dt);
  holdIfOverturned(t);
  rotateBody(dt);
  moveVertically(t, dt);
  stopAtObstacle(t);
  touchAtSide(t);
}

// Probes: under the four wheels, ahead or behind, both sides, centre; the
// car itself is out of the test.
void VornCarPhysicsOld4::probeTerrain(osg::Node& car, TerrainProbes& t) {
  const vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
  t.exercise = std::min(std::max(exam->currentExercise, 0), vorn::ExamGroundState::kSlots - 1);
  t.pos = osg::Vec3d(position);
  t.up = rotation * osg::Vec3d(0, 0, 1);
  t.fwd = rotation * osg::Vec3d(1, 0, 0);
  t.speed = carState->getSpeed();
  t.sound = carState->getSound();
  const osg::Vec3d& pos = t.pos;
  const osg::Vec3d& up = t.up;
  for (int i = 0; i < 4; ++i) {
    t.wheelPos[i] = pos + rotation * osg::Vec3d(wheelRelPositions[i]);
    // The ray starts one unit above the wheel centre, so a wheel that has sunk a little into the
    // ground still finds the surface.
    t.add(t.wheel[i], t.wheelPos[i] + up, t.wheelPos[i] - up * 1000.0);
  }
  // The probe looks only the way the car moves. With a length of 4 it ends 2.3 ahead of the body
  // origin, 0.3 past the bumper.
  if (t.speed > 0) t.add(t.front, pos + up, pos + rotation * osg::Vec3d(length * 0.5 + 0.3, 0, 0) + up);
  if (t.speed < 0) t.add(t.rear, pos + up, pos + rotation * osg::Vec3d(-length * 0.5 - 0.3, 0, 0) + up);
  if (std::fabs(t.speed) > 0.5) {
    for (int k = 0; k < 2; ++k) {
      // The side rays end 0.05 inside the body's edge: for a width of 1.8 they reach 0.85 to each
      // side.
      const double y = (k == 0 ? -1 : 1) * (width * 0.5 - 0.05);
      t.add(t.side[k], pos + up * 1.5, pos + rotation * osg::Vec3d(0, y, 0) + up * 1.5);
    }
  }
  t.add(t.centre, pos + up, pos - up * 1000.0);
  MaskedNode masked(&car);
  osgUtil::IntersectionVisitor visitor(t.group.get());
  landscape->accept(visitor);
}

// The gap under each wheel, its lift and its spring force.
void VornCarPhysicsOld4::pressWheels(TerrainProbes& t) {
  // Cleared first, because a wheel whose probe misses is skipped below; it then has no lift and no
  // force but keeps its last height.
  std::fill(std::begin(wheelLifts), std::end(wheelLifts), 0.0);
  const double d1 = osg::Vec2d(t.pos.x() - examPoint1.x(), t.pos.y() - examPoint1.y()).length();
  const double d2 = osg::Vec2d(t.pos.x() - examPoint2.x(), t.pos.y() - examPoint2.y()).length();
  for (int i = 0; i < 4; ++i) {
    osgUtil::LineSegmentIntersector::Intersection hit;
    if (!firstHit(t.wheel[i].get(), hit)) continue;
    // Negative means pressed into the ground. A centre 0.28 above the surface with radius 0.3
    // gives -0.02, a spring force of 12000 before damping and a lift of 0.02.
    double gap = (t.wheelPos[i] - hit.getWorldIntersectPoint()) * t.up - wheelRadius;
    // Near the exam points a sudden depth beyond 0.5 is not taken as contact depth; the wheel
    // keeps its previous height, so the springs do not throw the car up.
    if ((d1 < 40 || d2 < 40) && gap < -0.5) gap = wheelHeights[i];
    wheelHeights[i] = gap;
    if (gap < 0) {
      ++t.contacts;
      wheelLifts[i] = std::min(-gap, 0.3 * wheelRadius);
      const osg::Vec3f& p = wheelRelPositions[i];
      // The bracket is the vertical speed of this wheel's mounting point, from roll, pitch and the
      // body's own motion. Damping opposes it, so a fast-rising wheel can even get a negative
      // force.
      t.f[i] = -600000 * gap -
               80000 * (p.y() * angularVelocity.x() - angularVelocity.y() * p.x() + verticalSpeed);
    }
  }
  if (numWheels > 4) {
    wheelHeights[4] = wheelHeights[2];
    wheelHeights[5] = wheelHeights[3];
    wheelLifts[4] = wheelLifts[2];
    wheelLifts[5] = wheelLifts[3];
  }
}

// Weight on the axles, then the weight moved by braking and turning.
void VornCarPhysicsOld4::moveWeight(TerrainProbes& t, double aLong, double aLat) {
  double* f = t.f;
  const osg::Vec3d& up = t.up;
  const double base = frontWheelDist + rearWheelDist;
  // Each axle carries the share given by the other axle's distance. With mass 1000, front 1 and
  // rear 1.5, a front wheel gets 3000 and a rear wheel 2000, together 10000. Gravity counts as 10
  // here, as in getGravityForce.
  const double frontLoad = mass * 10 * 0.5 * rearWheelDist / base * up.z();
  const double rearLoad = mass * 10 * 0.5 * frontWheelDist / base * up.z();
  f[0] -= frontLoad;
  f[1] -= frontLoad;
  f[2] -= rearLoad;
  f[3] -= rearLoad;
  const double coef = profile ? profile->CarAccelerationTurnCoef : 1.0;
  double a = (aLong < 0 ? -1 : 1) * std::min(std::fabs(aLong), 5.0);
  // On slopes steeper than 0.1 rad no weight moves between the axles.
  if (up.z() < 0.9999 && std::acos(std::max(-1.0, up.z())) > 0.1) a = 0.0;
  const double k = parm.isVodez() ? 1.5 : 0.75;
  const double xTransfer = a * k * mass / base * coef;
  const double yTransfer = coef * mass * 0.5 * 0.25 / (2 * lateralWheelDist) * aLat;
  // Forward acceleration pushes the nose up, braking pushes it down, and a left turn raises the
  // left side. The four transfers cancel in the sum, so they tilt the body without changing its
  // vertical force.
  f[0] += xTransfer - yTransfer;
  f[1] += xTransfer + yTransfer;
  f[2] += -xTransfer - yTransfer;
  f[3] += -xTransfer + yTransfer;
}

// The wheels' forces turn the body about its axes.
void VornCarPhysicsOld4::tiltBody(const TerrainProbes& t, double dt) {
  const double* f = t.f;
  const double xs[4] = {frontWheelDist, frontWheelDist, -rearWheelDist, -rearWheelDist};
  const double ys[4] = {-lateralWheelDist, lateralWheelDist, -lateralWheelDist, lateralWheelDist};
  osg::Vec3d torque;
  for (int i = 0; i < 4; ++i) torque += osg::Vec3d(ys[i] * f[i], -xs[i] * f[i], 0);
  // When every wheel force points down, the body falls without gaining tilt.
  if (f[0] < 0 && f[1] < 0 && f[2] < 0 && f[3] < 0) torque = osg::Vec3d();
  if (!terrainHold) {
    angularVelocity.x() += dt * torque.x() / 5000;
    angularVelocity.y() += dt * torque.y() / 5000;
  }
}

// Overturned: on its side or roof the car is held with the engine off.
void VornCarPhysicsOld4::holdIfOverturned(const TerrainProbes& t) {
  // As fwd is perpendicular to up, this equals the vertical part of up, which turns negative once
  // the body leans past 90 degrees.
  const double upright = (osg::Vec3d(0, 0, 1) - t.fwd * t.fwd.z()) * t.up;
  if (upright >= 0 || terrainHold) return;
  VornCarState* cs = carState.get();
  VornCarSound* sound = t.sound;
  stop();
  // Passed as quiet, so switching the engine off here is not counted as a stall. The terrainHold
  // set next makes later calls return early, and the prompt is not repeated.
  setStarted(false, true, cs->getGearNum(), VornCarState::ENGINE_STOPPED_BY_EXAM);
  terrainHold = true;
  vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
  if (exam->currentExercise > 0) {
    if (sound) sound->playPkr(3);
    exam->lastPrompt[t.exercise] = 3;
    if (!truckExam) resetExamFlags();
  }
}

void VornCarPhysicsOld4::rotateBody(double dt) {
  const double wl = osg::Vec2d(angularVelocity.x(), angularVelocity.y()).length();
  if (!terrainHold && wl >= 0.001) {
    // The angular velocity is kept in body axes and has to be turned into world space here. The
    // lower limit on wl keeps the division away from zero.
    const osg::Vec3d axis = rotation * (osg::Vec3d(angularVelocity.x(), angularVelocity.y(), 0) / wl);
    rotation = rotation * osg::Quat(dt * wl, axis);
  }
}

// Vertical motion, jumps and hard landings.
void VornCarPhysicsOld4::moveVertically(const TerrainProbes& t, double dt) {
  const double sum = t.f[0] + t.f[1] + t.f[2] + t.f[3];
  const double av = sum / mass;
  osgUtil::LineSegmentIntersector::Intersection centreHit;
  if (firstHit(t.centre.get(), centreHit) && (t.pos - centreHit.getWorldIntersectPoint()) * t.up > 1.6 &&
      sum < 0)
    airborne = true;
  // An upward acceleration above 100, ten times the gravity used here, marks a hard landing. The
  // airborne flag is cleared even if no sound follows, so one jump gives at most one impact.
  if (av > 100 && airborne) {
    airborne = false;
    VornCarSound* sound = t.sound;
    if (std::fabs(realSpeed()) < 10 && sound) {
      vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
      if (exam->currentExercise > 0) {
        sound->playPkr(3);
        exam->lastPrompt[t.exercise] = 3;
        if (!truckExam) resetExamFlags();
      }
      sound->playUdar(VornCarSound::UDAR_HIGH);
    }
  }
  if (!terrainHold) {
    // The wheels' damping of the vertical speed is taken implicitly: taken
    // as it stands, a car below about 1600 kg bounces higher every 10 ms.
    const double c = 80000.0 * t.contacts;
    // Adding c * verticalSpeed removes the damping already in sum, and the divisor applies it to
    // the new speed instead. With mass 1000, four contacts and dt 0.01, c * dt / mass is 3.2:
    // damping taken directly would multiply the speed by -2.2, this way by about 0.24. Without
    // contacts c is 0 and a plain step remains.
    verticalSpeed = (verticalSpeed + dt * (sum + c * verticalSpeed) / mass) / (1 + dt * c / mass);
    position += osg::Vec3f(t.up * (verticalSpeed * dt));
  }
}

// Obstacles ahead or behind.
void VornCarPhysicsOld4::stopAtObstacle(const TerrainProbes& t) {
  osgUtil::LineSegmentIntersector::Intersection frontHit, rearHit;
  const bool frontHits = firstHit(t.front.get(), frontHit);
  const bool rearHits = firstHit(t.rear.get(), rearHit);
  const bool steep = frontHits && steepAhead(t.up, frontHit);
  const double speed = t.speed;
  // Going forward, the surface must also be steep, so that a drivable ramp does not stop the car.
  // In reverse any hit is enough.
  if (!(((speed > 0 && frontHits) || (speed < 0 && rearHits)) && (rearHits || steep))) return;
  VornCarState* cs = carState.get();
  if (VornCarSound* sound = t.sound) {
    if (examGround == 0) failExamByGroundCheck(sound);
    if (speed > 0.1) {
      const double kmhNow = realSpeed() * 3.6;
      sound->playUdar(kmhNow >= 20 && kmhNow < 50 ? VornCarSound::UDAR_MID : VornCarSound::UDAR_HIGH);
    }
  }
  VornUserDriver* driver = dynamic_cast<VornUserDriver*>(getCarDriver());
  const osg::Vec3d last(lastBumpPosition[0], lastBumpPosition[1], lastBumpPosition[2]);
  // A new bump needs more than one unit of travel since the last, so a car pressed against a wall
  // does not shake the driver in every step.
  if (driver && (osg::Vec3d(position) - last).length2() > 1) {
    lastBumpPosition[0] = position.x();
    lastBumpPosition[1] = position.y();
    lastBumpPosition[2] = position.z();
    bumpSide = kvo::rand15() % 2;
    driver->bump(bumpSide, 0, 0.1);
  }
  if (std::fabs(cs->getSpeed()) > 0.1)
    setStarted(false, false, cs->getGearNum(), VornCarState::ENGINE_STOPPED_BY_EXAM);
  stop();
}

// A side touching something.
void VornCarPhysicsOld4::touchAtSide(const TerrainProbes& t) {
  VornCarSound* sound = t.sound;
  osgUtil::LineSegmentIntersector::Intersection sideHit;
  // Without a sound object nothing happens here, and the exam is not failed either.
  if (!(std::fabs(t.speed) > 0.5 &&
        (firstHit(t.side[0].get(), sideHit) || firstHit(t.side[1].get(), sideHit)) && sound))
    return;
  if (examGround != 0) {
    sound->playSoundEvent("clunch");
  } else if (!vorn::ExamGroundState::instance()->failureAnnounced) {
    sound->playSoundEvent("clunch");
    failExamByGroundCheck(sound);
  }
}

osg::Vec3f VornCarPhysicsOld4::getGravityForce() {
  if (!landscape.valid()) return osg::Vec3f();
  const osg::Vec3d u = rotation * osg::Vec3d(0, 0, 1);
  const double h = osg::Vec2d(u.x(), u.y()).length();
  // h is the sine of the tilt, and the horizontal part of up points downhill. With mass 1000 and a
  // tilt of 0.1 rad the pull is about 998 times gravityFactor.
  const double g = h * mass * 10 * gravityFactor;
  osg::Vec3d n(u.x(), u.y(), 0);
  if (h > 0) n /= h;
  if (carState.valid() && !carState->isAutoGearBox()) {
    const int gear = carState->getGearNum();
    const double speed = carState->getSpeed();
    if ((gear > 0 && speed < 0 && n.x() < 0) || (gear == -1 && speed > 0 && n.x() > 0)) n.x() = 0;
  }
  return osg::Vec3f(n * g);
}

void VornCarPhysicsOld4::reSetup() {
  VornCarPhysicsOldBase::reSetup();
  osg::Node* car = getCarNode();
  if (!landscape.valid() || !car) return;
  const osg::Vec3d pos(position);
  // The ray runs from high above downwards, so the topmost surface at this spot counts. On a miss
  // the pose stays as the base class left it.
  osg::ref_ptr<osgUtil::LineSegmentIntersector> probe =
      segment(pos + osg::Vec3d(0, 0, 1000), pos - osg::Vec3d(0, 0, 1000));
  {
    MaskedNode masked(car);
    osgUtil::IntersectionVisitor visitor(probe.get());
    landscape->accept(visitor);
  }
  osgUtil::LineSegmentIntersector::Intersection hit;
  if (!firstHit(probe.get(), hit)) return;
  position.z() = static_cast<float>(hit.getWorldIntersectPoint().z());
  osg::Quat onto;
  // Turns the present up axis onto the ground normal by the shortest rotation, which leaves the
  // heading as little changed as possible.
  onto.makeRotate(rotation * osg::Vec3d(0, 0, 1), osg::Vec3d(hit.getWorldIntersectNormal()));
  rotation = rotation * onto;
}

// ---------------------------------------------------------------- exam

void VornCarPhysicsOld4::setStarted(bool started, bool quiet, int gear,
                                    VornCarState::DisabledEngineReason reason) {
  vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
  if (quiet) {
    exam->stallAccountingSuspended = false;
    exam->stallCounted = false;
  } else if (!started && !exam->stallAccountingSuspended && exam->currentExercise > 0 && !exam->examOver &&
             !exam->failureAnnounced && !exam->stallCounted) {
    // currentExercise is known to be above 0 here, so only the upper end needs a limit.
    const int k = std::min(exam->currentExercise, vorn::ExamGroundState::kSlots - 1);
    VornCarSound* sound = carState.valid() ? carState->getSound() : nullptr;
    // The first stall in an exercise is tolerated if at most one point stands: 1 becomes 4 and the
    // exam goes on. With 2 points, or on another stall in the same exercise, the exam ends.
    if (exam->threePointError[k] == 0 && exam->examPoints <= 1) {
      if (sound) sound->playPkr(13);
      exam->threePointError[k] = 1;
    } else {
      if (sound) sound->playPkr(17);
      exam->lastPrompt[k] = 17;
      exam->failureKind[k] = 1;
      exam->examOver = true;
      exam->failureAnnounced = true;
    }
    exam->exerciseResult[k] += 3;
    exam->examPoints += 3;
    // Keeps repeated stop calls from charging the same stall again; a quiet call clears the flag.
    exam->stallCounted = true;
  }
  VornCarPhysicsOldBase::setStarted(started, quiet, gear, reason);
}

// ---------------------------------------------------------------- sounds

void VornCarPhysicsOld4::calcTurnSound() {
  if (!carState.valid() || !carState->hasSound()) return;
  VornCarSound* sound = carState->getSound();
  // Separate start and stop limits avoid flicker. At speed 20 an angle of 0.2 gives 4 and can
  // start the sound, 0.12 gives 2.4 and lets it run on, and 0.08 gives 1.6 and ends it.
  const double b = std::fabs(carState->getSpeed() * wheelAngle);
  const double real = realSpeed();
  const bool playing = sound->isSoundStatePlaying("turn");
  if (b > 3 && real > 15) {
    if (!playing) sound->playSoundState("turn", 1.0, true);
  } else if ((b < 2 || real < 10) && playing) {
    sound->stopSoundState("turn");
  }
}

// ---------------------------------------------------------------- profiles

CarPhysicsProfile* VornCarPhysicsOld4::readCarPhysicsProfile(const std::string& fileName) {
  // The result is never null: a file that cannot be read gives the defaults. The object is
  // allocated here and handed over as a raw pointer, so the caller has to see to its deletion.
  CarPhysicsProfile* profile = new CarPhysicsProfile;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFile(kvo::nativePath(fileName), text, kProfileLimit, &fault)) {
    // One that is there but refused (no regular file, too large) is also
    // said with its number.
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, fileName.c_str());
    std::cout << "Failed to read profile file " << fileName << std::endl;
    return profile;
  }
  kvo::LineReader lines(text);
  std::string keyLine, valueLine;
  // Lines are taken in pairs, so a skipped key or unreadable number does not shift the pairs after
  // it. A last key without a value line ends the loop unused.
  while (lines.next(1024, keyLine) && lines.next(1024, valueLine)) {
    char key[64] = {0};
    // The width of 63 leaves room for the closing zero in key.
    if (std::sscanf(keyLine.c_str(), "%63s", key) != 1) continue;
    float value = 0.f;
    if (std::sscanf(valueLine.c_str(), "%f", &value) != 1) continue;
    const std::string name(key);
    if (profileValueRefused(name, value)) {
      std::cerr << "Profile file " << fileName << ": " << name << " " << value
                << " refused (it would divide by zero); the default stays" << std::endl;
      continue;
    }
    // Unknown keys match no branch and are ignored; if a key appears twice, the later accepted
    // value wins.
    if (name == "GasLuft") profile->GasLuft = value;
    else if (name == "ClutchLuft") profile->ClutchLuft = value;
    else if (name == "BrakeLuft") profile->BrakeLuft = value;
    else if (name == "SteerLuft") profile->SteerLuft = value;
    else if (name == "SteerLuftPerak") profile->SteerLuftPerak = value;
    else if (name == "WheelMaxAngle") profile->WheelMaxAngle = value;
    else if (name == "WheelMaxAnglePerak") profile->WheelMaxAnglePerak = value;
    else if (name == "QuadraticSteer") profile->QuadraticSteer = value > 0;
    else if (name == "CarAccelerationTurnCoef") profile->CarAccelerationTurnCoef = value;
    else if (name == "ActiveWheelForceCoef") profile->ActiveWheelForceCoef = value;
  }
  return profile;
}
