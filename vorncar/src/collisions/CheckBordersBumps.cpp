/*
 * Lifts the user car's wheels over the road bumps of its current street segment, brakes them on
 * the way up and plays a knock by speed. Positions are compared as distances along the segment in
 * the car's driving direction, so a bump spans the whole road width. The pass runs after the kerb
 * and board checks, whose wheel heights it overrides for wheels on a bump.
 */
#include <vorncar/CheckBordersCallback.h>

#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

#include <algorithm>
#include <cmath>

#include "collisions/CheckBordersShared.h"

using namespace vorn::borders;
using zelvutils::VornStreetSegment;

namespace {
constexpr double kBumpHeight = 0.07;
constexpr double kBumpHalfWidth = 0.2;  // a ridge 0.4 wide
}  // namespace

bool CheckBordersCallback::checkIDN(VornCarModel* model) {
  if (!model) return false;
  const StreetPosition& where = GlobalCarSimState::instance()->getUserCarStreetPosition();
  const VornStreetSegment* segment = where.segment;
  if (!segment) return false;
  const bool dir = where.order;
  const osg::Quat rotation = model->getRotation();
  double along[4];
  for (int i = 0; i < 4; ++i) {
    const osg::Vec3f w = wheelPoint(model, rotation, i);
    along[i] = segment->getDistance(osg::Vec2f(w.x(), w.y()), dir);
  }
  const std::vector<double>& bumps = segment->getIDN(dir);
  // The first bump in the list with a wheel within 0.2 is the one handled in this call; the others
  // are left alone.
  const auto under = std::find_if(bumps.begin(), bumps.end(), [&](double d) {
    return std::any_of(along, along + 4, [d](double a) { return std::fabs(d - a) < kBumpHalfWidth; });
  });
  if (under == bumps.end()) return false;
  const double bump = *under;

  const osg::Vec3f xAxis = rotation * osg::Vec3f(1, 0, 0), yAxis = rotation * osg::Vec3f(0, 1, 0);
  for (int i = 0; i < 4; ++i) {
    const double off = bump - along[i];
    // A wheel that is not on the chosen bump keeps the height set earlier in the frame.
    if (!(std::fabs(off) < kBumpHalfWidth)) continue;
    // Braked on the rising flank only while the wheel is still down.
    if (off > 0 && model->getWheelRealHeight(i) < kBumpHeight / 2)
      computeForce(model, segment, dir, i, off, xAxis, yAxis);
    // The ridge is a triangle: for a bump at 50.0 a wheel at 49.9 is half way up and gets 0.035,
    // one at 50.0 the full 0.07.
    model->setWheelHeight(i, kBumpHeight * (1 - std::fabs(off) / kBumpHalfWidth));
  }

  VornCarState* state = model->getCarState();
  const double speed = state ? state->getSpeed() : 0.0;
  // Speed is signed, so a car standing still or reversing makes no knock.
  if (speed > 0.1) {
    const double kmh = speed * Units::getSpeedFactor() * 3.6;
    if (VornCarSound* sound = state->getSound())
      sound->playUdar(kmh < 20 ? VornCarSound::UDAR_LOW : kmh < 50 ? VornCarSound::UDAR_MID : VornCarSound::UDAR_HIGH);
  }
  return true;
}

// The normal points against the driving direction, so vn is negative while the car runs into the
// bump. A closing speed of 1 gives 80000, and from 1.25 on the limit of 100000 holds; moving away
// gives 0.
void CheckBordersCallback::computeForce(VornCarModel* model, const VornStreetSegment* segment, bool dir, int wheel,
                                        double, osg::Vec3f xAxis, osg::Vec3f yAxis) const {
  if (!model || !segment) return;
  const osg::Vec2f back = -segment->getDir(dir);
  const osg::Vec3f n(back.x(), back.y(), 0.f);
  const osg::Vec3f v = model->getVelocity();
  const double vn = v * n;
  const osg::Vec3f vt = v - n * static_cast<float>(vn);
  // Only a damper against running into the bump; its depth does not count.
  double f = std::clamp(-kDamping * vn, 0.0, kMaxPush);
  // Crossing straight on, the car's side axis is at right angles to n and the push is halved; a
  // car lying sideways gets all of it.
  f *= (std::fabs(yAxis * n) + 1) / 2;
  f *= steeringReduction(model, wheel);
  const osg::Vec3f push = n * static_cast<float>(f);
  // Only a tenth of the push acts along the car. Straight on at speed 1, that is 4000 of the 40000
  // left after halving.
  applyPush(model, wheel, 0.1 * (xAxis * push) - kDrag * (xAxis * vt), yAxis * push);
}
