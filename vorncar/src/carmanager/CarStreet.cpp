// Where the cars stand on the street network: the start positions moved to
// the kerb, and the segment, direction and lane under a car.
#include <vorncar/VornCarManager.h>

#include <roadnet/RoadElement.h>
#include <roadnet/VornStreetManager.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include <vorncar/GlobalCarSimState.h>

#include "carmanager/CarStreetGrid.h"

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

namespace {
// Lateral offset of a car's centre that leaves 0.1 between its side and
// the road edge on the right of direction o.
double kerbOffset(const VornStreetSegment* s, bool o, double half) {
  const double side = s->getTotalLanes(o) * s->getLaneWidth() + s->getDemarcationHalfWidth();
  return half - side + 0.1;
}

osg::Quat headingOf(const osg::Vec3f& dir) { return osg::Quat(std::atan2(dir.y(), dir.x()), osg::Vec3d(0, 0, 1)); }
}  // namespace

void VornCarManager::adjustCarPosition(double width) {
  if (GlobalCarSimState::instance()->isOutsideCityMode()) return;
  VornStreetManager* streets = VornStreetManager::instance();
  const double half = width / 2;
  for (size_t i = 0; i < homePositions.size() && i < homeRotations.size(); ++i) {
    const osg::Vec2f p(homePositions[i].x(), homePositions[i].y());
    bool order = true;
    VornStreetSegment* s = streets->findNearestSegment(p, order);
    if (!s) {
      std::cout << "Failed find street segment for start pos " << i << std::endl;
      continue;
    }
    const double d = s->getDistance(p, order);
    const double begin = s->getStreetBegin(order), end = s->getStreetEnd(order);
    if (d < begin || d > end) {
      const bool atBegin = d < begin;
      VornStreetCorner* corner = atBegin ? s->getBeginCorner(order) : s->getEndCorner(order);
      VornStreetSegment* other = corner && !corner->isCross() ? corner->getAnotherSegment(s) : nullptr;
      if (other) {
        const bool otherOut = corner->getOutOrder(other);
        const double dot = s->getDir(order) * other->getDir(otherOut);
        if (dot < 0.99) {
          // The arc of the outermost lane round the bend, at the kerb offset.
          const double off = kerbOffset(s, order, half), otherOff = kerbOffset(other, otherOut, half);
          const bool arcOrder = atBegin ? !order : order;
          osg::ref_ptr<zelvutils::ArcRoadElement> arc = new zelvutils::ArcRoadElement(
              s, arcOrder, atBegin ? -off : off, s->getTotalLanes(arcOrder) - 1, other, otherOut,
              atBegin ? -otherOff : otherOff, other->getTotalLanes(otherOut) - 1, false, zelvutils::TurnStraight,
              false);
          // Along the arc by as far as the position lies past the arc's
          // start (for the begin corner the arc leaves the street backwards).
          const osg::Vec3f start = arc->startPoint();
          const double a0 = s->getDistance(osg::Vec2f(start.x(), start.y()), order);
          const double t = std::min(arc->getLength(), atBegin ? a0 - d : d - a0);
          if (arc->isValidArc() && t > 0) {
            const osg::Vec3f at = arc->getXYPosition(t, 0);
            osg::Vec3f dir = arc->getDir(t);
            // The backward arc runs against the car's direction.
            if (atBegin) dir = -dir;
            homePositions[i] = osg::Vec3f(at.x(), at.y(), 0.0f);
            homeRotations[i] = headingOf(dir);
            continue;
          }
        }
      }
    }
    const osg::Vec2f q = s->convertFromStreetCoord(osg::Vec2f(static_cast<float>(d), static_cast<float>(kerbOffset(s, order, half))), order);
    homePositions[i] = osg::Vec3f(q.x(), q.y(), 0.0f);
  }
}

VornStreetSegment* VornCarManager::calcCarStreet(const VornCarEntity* car, bool& order, int& lane,
                                                 bool& sameDirection) const {
  if (!car || !car->getPhysics()) return nullptr;
  const VornCarModel* model = car->getPhysics();
  const osg::Vec3f pos = model->getPosition();
  const std::vector<VornStreetSegment*>& segments = VornStreetManager::instance()->getSegments();
  if (!streetGrid || !streetGrid->builtFor(segments)) streetGrid = std::make_shared<vorn::CarStreetGrid>(segments);
  lane = -100;
  VornStreetSegment* s = streetGrid->locate(osg::Vec2f(pos.x(), pos.y()), order, lane);
  if (!s) return nullptr;

  if (s->isOneWay() && s->getOneWayOrder() != order) {
    order = s->getOneWayOrder();
    lane = -lane - 1;
  }
  osg::Vec3f h3 = model->getRotation() * osg::Vec3f(1, 0, 0);
  osg::Vec2f heading(h3.x(), h3.y());
  if (heading.length() > 0) heading.normalize();
  const double c = heading * s->getDir(order);
  const double angle = c > 0.99 ? 0.0 : c < -0.99 ? osg::PI : std::acos(c);
  sameDirection = angle < osg::PI_2;
  if (lane == VornStreetSegment::centerLane && !sameDirection) {
    order = !order;
    sameDirection = true;
  }
  return s;
}
