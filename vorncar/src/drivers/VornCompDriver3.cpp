/*
 * Adds braking rules, bus stops, a crash horn and body motion to the base traffic driver. The base
 * update first calls updateStep, whose tests feed target speeds and obstacle gaps into the shared
 * following model. It then advances roadPosition, unless the car is crashed or blocked, and calls
 * updatePosition to turn that place into a body pose. The pose builds on the last frame through
 * bodyRear, bodyFront and bodyPitch, so setStartPosition has to seed them before the first update.
 */
#include <vorncar/VornCompDriver3.h>

#include <osg/Quat>

#include <algorithm>
#include <cmath>

#include <roadnet/VornStreetSegment.h>
#include <vorncar/TrafficManager.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

using zelvutils::RoadElement;
using zelvutils::VornStreetSegment;

namespace {
constexpr double kSharpArc = 1.0;         // rad: a sharper arc is taken slower
constexpr double kArcFactor = 0.75;
constexpr double kStopMargin = 4.0;       // units between the front and the stop
constexpr double kStopWait = 10.0;        // s a bus stands at its stop
constexpr double kStopRegister = 10.0;    // units: a bus this near counts as standing
constexpr double kMinGap = 0.001;         // units: an obstacle zone is never reached
constexpr double kBumpAhead = 20.0;       // units before a bump the car slows
constexpr double kBumpSpeed = 5.0;        // m/s over a bump
constexpr double kBumpReach = 0.2;        // units around a bump that lift an axle
constexpr double kBumpHeight = 0.07;      // units
constexpr double kHornDelay = 2.0;        // s after the crash
constexpr double kJunctionAim = 0.4;      // of the length: the body's aim point
constexpr double kPitchDecay = 2.0;       // 1/s
constexpr double kPitchGain = 0.05;
constexpr double kPitchTravel = 0.25;     // of the wheel radius
constexpr double kNoPitchLength = 10.0;   // units: longer vehicles never pitch

osg::Vec2f planeOf(const osg::Vec3f& p) { return osg::Vec2f(p.x(), p.y()); }

bool finite(const osg::Vec3f& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
}  // namespace

// The base constructor runs first and draws desiredSpeed, so laneChangeSpeed can be seeded from it
// here.
VornCompDriver3::VornCompDriver3(VornCarModel* model)
    : VornTrafficBaseCompDriver(model), laneChangeSpeed(desiredSpeed), stopStartTime(now()) {}

bool VornCompDriver3::isBus() const {
  const VornCarState* state = carModel ? carModel->getCarState() : nullptr;
  return state && state->getCarType() == VornCarState::BUS;
}

void VornCompDriver3::setCrashed(bool flag) {
  // A repeated crash report must not restart the horn delay or sound the horn again.
  if (flag == crashed) return;
  crashed = flag;
  if (flag) {
    crashTime = currentTick();
    hornSounded = false;
  }
}

void VornCompDriver3::setStartPosition(VornStreetSegment* segment, bool order, int lane, double distance) {
  VornTrafficBaseCompDriver::setStartPosition(segment, order, lane, distance);
  // The base refuses a placement by clearing init; the road position may then have no element to
  // take the body's ends from.
  if (!init) return;
  bodyRear = roadPosition->getPosition(0);
  bodyFront = roadPosition->getPosition(carModel->getLength());
  bodyPitch = 0.0;
  atStop = false;
  stopServed = false;
}

void VornCompDriver3::updateStep() {
  // This resets the acceleration, so it has to come before the tests, whose braking it would
  // otherwise wipe out.
  setInitialAcc();
  // Must precede handleIntersection, which reads carAheadFound and carAheadDistance before it
  // registers the car at a junction.
  testCarAhead();
  testUserCar();
  testBusStops();
  testLaneChange();
  testObstacles();
  testBipeds();
  testIDN();
  testDeadEnd();
  handleIntersection();
}

void VornCompDriver3::postUpdate() {
  if (!crashed || hornSounded) return;
  if (osg::Timer::instance()->delta_s(crashTime, currentTick()) <= kHornDelay) return;
  if (VornCarState* state = carModel->getCarState())
    if (VornCarSound* sound = state->getSound()) sound->playSoundEvent("horn");
  // Set even when the car has no sound, so the horn is tried once per crash.
  hornSounded = true;
}

void VornCompDriver3::setInitialAcc() {
  RoadElement* element = roadPosition->getRoadElement();
  double desired;
  if (zelvutils::ArcRoadElement* arc = element ? element->toArc() : nullptr)
    desired = arc->getAngle() > kSharpArc ? desiredSpeed * kArcFactor : desiredSpeed;
  else
    desired = getSpeedLimit() / Units::_scaleFactor;
  if (roadPosition->isLaneChanging()) desired = laneChangeSpeed;
  following.resetAcceleration();
  following.applyFreeRoad(desired);
}

void VornCompDriver3::onRoadElementChange(RoadElement* previous, RoadElement* current) {
  // Elements of one segment share its stop, so the flag survives a change between them and a bus
  // does not serve the stop twice. A new segment, or a placement (previous is null), clears it.
  if (!previous || !current || previous->segment() != current->segment()) stopServed = false;
}

void VornCompDriver3::testBusStops() {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element || !element->toLine() || element->isIntersection()) return;
  const VornStreetSegment* segment = element->segment();
  const bool order = element->order();
  if (!segment || !segment->hasStopStation(order)) return;
  const double stop = segment->getStopStationT(order);
  // Street coordinate of the element's start: stop - s is then the stop measured along the
  // element, comparable with front.
  const double s = segment->convertToStreetCoord(planeOf(element->startPoint()), order).x();
  const double front = roadPosition->getT() + roadPosition->getEffectiveLength();
  const int type = static_cast<int>(segment->getStopStationType());
  TrafficManager* traffic = TrafficManager::instance();

  if (!isBus()) {
    if (type != 1) return;
    const double gap = stop - s - kStopMargin - front;
    double speed = 0.0;
    if (gap > 0.0 && traffic->findCarOnElement(element, speed)) following.applyObstacle(gap, speed);
    return;
  }
  if (type != 0) return;
  // The bus aims 4 units past the stop so that its front crosses it, which is what starts the
  // wait. With stop 100, s 40 and front 58 the gap is 6 and the bus registers on the segment; at
  // front 60.5 the gap is 3.5 and the 10 s begin.
  const double gap = stop - s + kStopMargin - front;
  debugText += " bb ";
  debugText += atStop ? "1" : "0";
  // Tested before the obstacle is applied: once the wait is over the bus gets no more braking from
  // this stop and can pull away.
  if (stopServed && now() - stopStartTime > kStopWait) {
    atStop = false;
    traffic->removeSegmentPosition(roadPosition.get());
    return;
  }
  if (gap <= 0.0) return;
  following.applyObstacle(gap, 0.0);
  if (gap < kStopRegister) traffic->addSegmentPosition(roadPosition.get());
  if (front > stop - s && !stopServed) {
    stopServed = true;
    atStop = true;
    stopStartTime = now();
  }
}

void VornCompDriver3::testObstacles() {
  RoadElement* element = roadPosition->getRoadElement();
  zelvutils::LineRoadElement* line = element ? element->toLine() : nullptr;
  if (!line || !line->hasObstacles() || roadPosition->isLaneChanging()) return;
  const double t = roadPosition->getT();
  if (t >= line->endObstacles()) return;
  // A front already inside the zone gives a negative gap: start 50, length 5 and t 47 make -2,
  // which the next line raises to 0.001 so that the car still brakes for a standing obstacle just
  // ahead.
  const double gap = line->startObstacles() - roadPosition->getEffectiveLength() - t;
  following.applyObstacle(std::max(gap, kMinGap), 0.0);
}

void VornCompDriver3::testIDN() {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element || element->isIntersection() || !element->segment()) return;
  const VornStreetSegment* segment = element->segment();
  const double d = segment->getDistance(planeOf(roadPosition->getPosition(roadPosition->getEffectiveLength())),
                                        element->order());
  const double slow = kBumpSpeed / Units::_scaleFactor;
  for (double b : segment->getIDN(element->order())) {
    // The first bump beyond the front decides and the loop ends, so the list has to be in
    // ascending order for it to be the nearest one.
    if (b <= d) continue;
    if (b - d < kBumpAhead && following.getSpeed() > slow) following.applyFreeRoad(slow);
    return;
  }
}

void VornCompDriver3::updatePosition(double dt) {
  RoadElement* element = roadPosition->getRoadElement();
  if (!element || !carModel) return;
  const double L = carModel->getLength();
  const double wf = carModel->getFrontWheelDist();
  const double wr = carModel->getRearWheelDist();
  const double t = roadPosition->getT();
  const RoadElement* next = roadPosition->getNextElement();

  // 1. The body's axis.
  osg::Vec3f rear, front;
  // Also true while the rear is still on the lane but the front already reaches into the junction.
  bool junction = element->isIntersection() || (L + t > element->getLength() && next && next->isIntersection());
  if (!junction) {
    const osg::Vec3f F = roadPosition->getPosition(L);
    osg::Vec3f axis = bodyFront - bodyRear;
    axis.normalize();
    const osg::Vec3f h = F - bodyFront;
    // c is how far the new front lies to the side of the last axis, a how far it lies along it
    // from the old front.
    const double c = std::fabs(axis.y() * h.x() - h.y() * axis.x());
    const double a = h * axis;
    // A track jump wider than the body leaves no rear on the last axis:
    // the body is then aimed like on a junction.
    if (c < L) {
      // Pythagoras puts the rear on the last axis at distance L from the new front, so the rear
      // trails the front without slipping sideways. With L 5, c 3 and a 1, k is 3: the rear lies 3
      // behind the old front, hence 4 along and 3 across from the new one, which is 5 again.
      const double k = std::sqrt(L * L - c * c) - a;
      rear = bodyFront - axis * k;
      front = F;
      junction = !finite(rear) || !finite(front);
    } else {
      junction = true;
    }
  }
  if (junction) {
    // Here the rear stays on the track and the front is projected along the aim line, so the front
    // may leave the track in a turn but the body keeps its length.
    const osg::Vec3f A = roadPosition->getPosition(0);
    osg::Vec3f axis = roadPosition->getPosition(kJunctionAim * L) - A;
    axis.normalize();
    rear = A;
    front = A + axis * L;
  }
  // Kept for the next frame, whose axis starts from these two points.
  bodyRear = rear;
  bodyFront = front;
  osg::Vec3f centre = (rear + front) * 0.5f;

  // 2. Speed bumps under an axle.
  double bump = 0.0;
  bool frontHit = false, hit = false;
  const VornStreetSegment* segment = element->segment();
  if (!element->isIntersection() && segment) {
    const double x = segment->getDistance(planeOf(centre), element->order());
    const double xr = x - wr, xf = x + wf;
    for (double b : segment->getIDN(element->order())) {
      if (std::fabs(b - xr) < kBumpReach) {
        // The lift falls linearly from the bump's middle: 0.1 units away gives half of 0.07, or
        // 0.035.
        bump = (1.0 - std::fabs(b - xr) / kBumpReach) * kBumpHeight;
        hit = true;
      } else if (std::fabs(b - xf) < kBumpReach) {
        bump = (1.0 - std::fabs(b - xf) / kBumpReach) * kBumpHeight;
        hit = frontHit = true;
      }
      if (hit) break;
    }
  }

  // 3. Yaw.
  osg::Vec3f axis = front - rear;
  axis.normalize();
  const osg::Quat yaw(std::atan2(axis.y(), axis.x()), osg::Vec3f(0.f, 0.f, 1.f));

  // 4. The bounce; without a wheelbase, or over a bump higher than it, the
  // body does not tilt.
  const double base = wf + wr;
  double bumpPitch = 0.0;
  if (hit && base > 0.0 && bump <= base) {
    bumpPitch = std::asin(bump / base);
    if (L > 0.0) centre.z() += static_cast<float>(bump * (frontHit ? wr : wf) / L);
  }

  // 5. Pitch from braking and accelerating.
  double limit = base > 0.0 ? carModel->getWheelRadius() * kPitchTravel / base : 0.0;
  if (L > kNoPitchLength || !std::isfinite(limit)) limit = 0.0;
  const double acc = following.getAcceleration();
  const double sign = acc < 0.0 ? -1.0 : 1.0;
  // Braking pushes the pitch up, accelerating pushes it down, and the decay pulls it back to 0. At
  // a steady -4 it would settle near 0.05 rad (0.05 * 2 / 2) in small steps if the clamp did not
  // cut it first.
  bodyPitch = bodyPitch * std::exp(-kPitchDecay * dt) - dt * sign * kPitchGain * std::sqrt(std::fabs(acc));
  if (!std::isfinite(bodyPitch)) bodyPitch = 0.0;
  bodyPitch = std::clamp(bodyPitch, -limit, limit);

  // 6. Rotation, 7. height from the pitch.
  const osg::Quat rotation = osg::Quat(bodyPitch + bumpPitch, osg::Vec3f(0.f, 1.f, 0.f)) * yaw;
  // A positive pitch dips the nose, so the centre sinks by pitch times its distance to the rear
  // axle, which keeps its height; a negative one does the same about the front axle. Pitch 0.02
  // with wr 1.5 lowers the centre by 0.03.
  if (bodyPitch > 0.0)
    centre.z() -= static_cast<float>(bodyPitch * wr);
  else
    centre.z() += static_cast<float>(bodyPitch * wf);

  // 8. Wheels.
  const double radius = carModel->getWheelRadius();
  // A crashed or blocked car is not advanced by the base update, though the following model may
  // still hold a speed, so its wheels must not roll either.
  if (!crashed && !carModel->isBlocked() && radius > 0.0)
    carModel->setWheelAxisAngle(carModel->getWheelAxisAngle() + dt * following.getSpeed() / radius);

  carModel->setPosition(centre);
  carModel->setRotation(rotation);
}
