/*
 * Follows one vehicle through the road graph as a current element, a distance t along it and the
 * element to enter next. setRoadElement places the vehicle, progress moves it, and getPosition
 * turns the state into a point. At a fork no successor is chosen by itself; setNextElement has to
 * name one. A lane change lays a separate polyline that replaces t as the source of position until
 * it is used up, after which the vehicle continues on the neighbouring lane.
 */
#include <roadnet/RoadElementPosition.h>

#include <cmath>
#include <iostream>

#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

namespace {
// The only next element of e; none at a fork or a dead end.
RoadElement* successor(const RoadElement* e) {
  if (!e || e->nextSize() != 1) return nullptr;
  return e->next(0);
}
}  // namespace

RoadElementPosition::RoadElementPosition(int id, double length, double width)
    : id(id), length(length), width(width), effectiveLength(length) {}

RoadElementPosition::RoadElementPosition(const RoadElementPosition& other) = default;
RoadElementPosition& RoadElementPosition::operator=(const RoadElementPosition& other) = default;
RoadElementPosition::~RoadElementPosition() = default;

// Also ends a lane change in progress. The next element is worked out afresh, so a choice made at
// a fork must be set again afterwards. Returns true only if the element differs, and only then is
// prevElement updated.
bool RoadElementPosition::setRoadElement(RoadElement* element, double newT) {
  laneChanging = false;
  bool changed = false;
  if (element != roadElement.get()) {
    prevElement = roadElement;
    changed = true;
  }
  roadElement = element;
  t = newT;
  nextElement = successor(element);
  return changed;
}

// Accepts only a direct successor of the current element; otherwise the earlier choice stays and
// an error is logged.
void RoadElementPosition::setNextElement(RoadElement* element) {
  if (roadElement.valid() && element) {
    for (unsigned i = 0; i < roadElement->nextSize(); ++i)
      if (roadElement->next(i) == element) {
        nextElement = element;
        return;
      }
  }
  std::cerr << "RoadElementPosition::setNextElement: wrong nextElement" << std::endl;
}

RoadElement* RoadElementPosition::parallelOf(const RoadElement* e) const {
  if (!laneChanging || !e) return nullptr;
  // Lane numbers grow to the right.
  const int lane = changeTurnType == TurnRight ? e->lane() + 1 : e->lane() - 1;
  const bool line = const_cast<RoadElement*>(e)->toLine() != nullptr;
  return RoadElementManager::instance()->findElement(e->segment(), e->order(), lane, line);
}

RoadElement* RoadElementPosition::getParallelElement() const { return parallelOf(roadElement.get()); }

RoadElement* RoadElementPosition::getNextParallelElement() const { return parallelOf(nextElement.get()); }

bool RoadElementPosition::progress(double newSpeed, double dt) {
  speed = newSpeed;
  if (!roadElement.valid()) return false;
  // Past the end with nowhere to go, the vehicle stays where it is.
  if (roadElement->getLength() < t && !nextElement.valid() && !laneChanging) return false;

  double T = t + newSpeed * dt;
  osg::ref_ptr<RoadElement> e = roadElement;
  osg::ref_ptr<RoadElement> n = nextElement;
  if (laneChanging) {
    trackPosition += newSpeed * dt;
    // Distance left over carries on along the new lane: at 41 on a track of 40 that ends at 12 on
    // the lane, T becomes 13.
    if (trackPosition > trackLength) {
      laneChanging = false;
      e = laneChangeElement;
      T = trackPosition - trackLength + laneChangeEndT;
      n = successor(e.get());
    } else {
      // While changing, t is found by projecting the track position onto the old lane, so the
      // element still advances along with the vehicle.
      T = e->getT(getPosition(0));
    }
  }
  // The remainder carries over: 52 on an element 50 long becomes 2 on the next. At an undecided
  // fork T stays beyond the end, and the check above holds the vehicle on the next call.
  while (e->getLength() < T && n.valid()) {
    T -= e->getLength();
    e = n;
    n = successor(e.get());
  }
  bool entered = false;
  if (e != roadElement) {
    prevElement = roadElement;
    entered = true;
  }
  t = T;
  roadElement = e;
  nextElement = n;
  return entered;
}

bool RoadElementPosition::tryLaneChange(double changeLength, TurnType turnType) {
  track.clear();
  changeTurnType = turnType;
  if (!roadElement.valid()) return false;
  const int target = turnType == TurnRight ? roadElement->lane() + 1 : roadElement->lane() - 1;
  const double h = turnType == TurnRight ? 1.0 : -1.0;

  RoadElementManager* graph = RoadElementManager::instance();
  // If no lane lies beside the current element, the one beside the next element is tried.
  osg::ref_ptr<RoadElement> p = graph->findElement(roadElement->segment(), roadElement->order(), target, true);
  if (!p.valid() && nextElement.valid())
    p = graph->findElement(nextElement->segment(), nextElement->order(), target, true);
  if (!p.valid()) {
    std::cerr << "RoadElementPosition::tryLaneChange: failed to find parallel element" << std::endl;
    return false;
  }

  // The track is laid in the target lane's coordinates. Moving right, the old lane lies one width
  // to the left, hence the offset +w, which then shrinks to 0.
  const double s0 = p->getT(roadElement->getXYPosition(t, 0));
  const double w = p->segment() ? p->segment()->getLaneWidth() : 0.0;
  track.push_back(p->getXYPosition(s0, h * w));
  // A straight run of the car's own length first: the track starts at its
  // rear, so the front turns off at once and the whole car is over after
  // its length and the change length. The drivers size the change to end
  // before what stands ahead (the user car, an obstacle, a dead end).
  double s = s0 + length + 0.5;
  track.push_back(p->getXYPosition(s, h * w));

  // The offset falls by 2w/changeLength per point; counted from the step
  // number rather than summed, so it reaches 0 exactly after changeLength.
  for (int k = 1, last = 0; !last; ++k) {
    s += 2.0;
    // With w = 3 and changeLength = 10 the offsets are 2.4, 1.8, 1.2, 0.6 and 0.
    double o = w * (1.0 - 2.0 * k / changeLength);
    if (o <= 0) {
      o = 0;
      last = 1;
    }
    // The track can run over several elements and takes the first successor at a fork.
    while (s > p->getLength()) {
      RoadElement* after = p->nextSize() > 0 ? p->next(0) : nullptr;
      if (!after) {
        std::cerr << "RoadElement has no next elements" << std::endl;
        return false;
      }
      s -= p->getLength();
      p = after;
    }
    track.push_back(p->getXYPosition(s, h * o));
  }

  trackLength = 0;
  // Summed along the straight pieces, just as getPosition walks them, so both agree on where the
  // track ends.
  for (std::size_t i = 1; i < track.size(); ++i) trackLength += (track[i] - track[i - 1]).length();
  laneChangeElement = p;
  // After the loop s is the distance along p at which the track ends.
  laneChangeEndT = s;
  trackPosition = 0;
  laneChanging = true;
  return true;
}

osg::Vec3f RoadElementPosition::getPosition(double ahead) const {
  const RoadElement* e = roadElement.get();
  const RoadElement* n = nextElement.get();
  double a = t + ahead;
  if (laneChanging) {
    a = trackPosition + ahead;
    for (std::size_t i = 0; i + 1 < track.size(); ++i) {
      osg::Vec3f v = track[i + 1] - track[i];
      const double l = v.length();
      if (a < l) {
        v.normalize();
        return track[i] + v * static_cast<float>(a);
      }
      a -= l;
    }
    e = laneChangeElement.get();
    // Beyond the track's end the remaining distance continues on the target lane.
    a += laneChangeEndT;
    n = successor(e);
  }
  if (!e) return osg::Vec3f();
  // Where no successor is known, the rest of the distance is passed on beyond the element's end.
  while (a > e->getLength() && n) {
    a -= e->getLength();
    e = n;
    n = successor(e);
  }
  return e->getXYPosition(a, 0);
}

osg::Quat RoadElementPosition::getRotation() const {
  // The heading runs from the rear to a point one vehicle length ahead, so it turns gradually
  // through bends and lane changes. Only x and y count; slope is ignored.
  osg::Vec3f v = getPosition(length) - getPosition(0);
  v.normalize();
  return osg::Quat(std::atan2(v.y(), v.x()), osg::Vec3f(0, 0, 1));
}

double RoadElementPosition::getSegmentT() const {
  if (!roadElement.valid() || !roadElement->segment()) return 0.0;
  // Uses the actual point, so the result also follows the track during a lane change.
  const osg::Vec3f p = getPosition(0);
  return roadElement->segment()->getDistance(osg::Vec2f(p.x(), p.y()), roadElement->order());
}

}  // namespace zelvutils
