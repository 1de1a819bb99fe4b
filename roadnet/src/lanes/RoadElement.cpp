/*
 * Models the pieces of a lane, straight lines and arcs, that vehicles can follow from one to the
 * next. A place on a piece is given by t, the distance along it, and d, the distance to the left
 * of travel. Pieces refer to each other through next and prev lists that own nothing. Each link
 * also sits in a chain kept by its target, so a destroyed piece can clear the links that point to
 * it. Connecting a line to an arc moves the line's end, so arcs have to be built before the lines
 * are joined to them.
 */
#include <roadnet/RoadElement.h>

#include <cmath>

#include <roadnet/VornStreetSegment.h>

namespace zelvutils {

namespace {
constexpr double kTwoPi = 6.283185307179586;

osg::Vec3f onGround(const osg::Vec2f& p) { return osg::Vec3f(p.x(), p.y(), 0.0f); }
}  // namespace

// Shared by all elements and raised only by the constructors that make a new one. A copy keeps the
// id of its original, so an id can occur more than once.
int RoadElement::_count = 0;

// ---- RoadElement -----------------------------------------------------------

RoadElement::RoadElement()
    : id_(_count++),
      segment_(nullptr),
      order_(true),
      d_(0),
      lane_(0),
      isIntersection_(false),
      intersectionTurnType_(TurnStraight) {}

RoadElement::RoadElement(const VornStreetSegment* segment, bool order, double d, int lane,
                         bool isIntersection, TurnType turnType)
    : id_(_count++),
      segment_(segment),
      order_(order),
      d_(d),
      lane_(lane),
      isIntersection_(isIntersection),
      intersectionTurnType_(turnType) {}

// A copy is another element: it links to what the original links to,
// while links to the original stay with it.
RoadElement::RoadElement(const RoadElement& other)
    : osg::Referenced(other),
      id_(other.id_),
      segment_(other.segment_),
      order_(other.order_),
      d_(other.d_),
      lane_(other.lane_),
      isIntersection_(other.isIntersection_),
      intersectionTurnType_(other.intersectionTurnType_),
      startPoint_(other.startPoint_),
      endPoint_(other.endPoint_),
      chainIndex_(other.chainIndex_) {
  // The links are made anew rather than copied, because each one needs its own place in its
  // target's chain.
  for (unsigned i = 0; i < other.next_.size(); ++i) link(next_, other.next_.get(i));
  for (unsigned i = 0; i < other.prev_.size(); ++i) link(prev_, other.prev_.get(i));
}

RoadElement& RoadElement::operator=(const RoadElement& other) {
  // Without this test, a self-assignment would empty the lists below before reading them.
  if (this == &other) return *this;
  osg::Referenced::operator=(other);
  id_ = other.id_;
  segment_ = other.segment_;
  order_ = other.order_;
  d_ = other.d_;
  lane_ = other.lane_;
  isIntersection_ = other.isIntersection_;
  intersectionTurnType_ = other.intersectionTurnType_;
  startPoint_ = other.startPoint_;
  endPoint_ = other.endPoint_;
  chainIndex_ = other.chainIndex_;
  // The old links have to leave their targets' chains before new ones are added. Links from other
  // elements to this one stay valid, as its address does not change.
  unlink(next_);
  unlink(prev_);
  for (unsigned i = 0; i < other.next_.size(); ++i) link(next_, other.next_.get(i));
  for (unsigned i = 0; i < other.prev_.size(); ++i) link(prev_, other.prev_.get(i));
  return *this;
}

RoadElement::~RoadElement() {
  // Links to this element read null from now on (a link of its own to
  // itself among them)...
  for (Link* l = incoming_; l; l = l->nextToTarget) l->target = nullptr;
  // ...and its own links leave the chains of the elements still there.
  unlink(next_);
  unlink(prev_);
}

// ---- links -----------------------------------------------------------------

RoadElement::Link** RoadElement::chainSlot(const Link* l) {
  // Finds the pointer that leads to l, either the head of the chain or a predecessor's
  // nextToTarget, so that the caller can redirect or bypass it. l has to be in its target's chain,
  // or the walk would run past the end. The cost grows with the number of links to that target.
  Link** at = &l->target->incoming_;
  while (*at != l) at = &(*at)->nextToTarget;
  return at;
}

// Adds a slot and returns it with its contents unset for the caller, so link() writes both fields.
// The reference holds only until the list grows again.
RoadElement::Link& RoadElement::Links::append() {
  if (size_ == capacity_) {
    Link* grown = new Link[capacity_ * 2];
    Link* from = data();
    for (std::uint32_t i = 0; i < size_; ++i) {
      grown[i] = from[i];
      // Chains store the addresses of links, so a moved link has to be re-entered at its new
      // address. Copying and redirecting one entry at a time also keeps a chain whole when several
      // links in this list share a target.
      if (from[i].target) *chainSlot(&from[i]) = &grown[i];
    }
    // The old array is freed only now, because chains could still run through it during the loop.
    // The inline storage is part of the object and is not freed.
    if (capacity_ != kInline) delete[] heap_;
    heap_ = grown;
    capacity_ *= 2;
  }
  return data()[size_++];
}

// A null target takes up a place in the list but joins no chain. Other links go in at the head of
// the chain, which needs no search.
void RoadElement::link(Links& list, RoadElement* target) {
  Link& l = list.append();
  l.target = target;
  l.nextToTarget = nullptr;
  if (target) {
    l.nextToTarget = target->incoming_;
    target->incoming_ = &l;
  }
}

// Takes each live link out of its target's chain by making its predecessor point past it. Links
// whose target has gone are already null and are skipped.
void RoadElement::unlink(Links& list) {
  Link* at = list.data();
  for (unsigned i = 0; i < list.size(); ++i)
    if (at[i].target) *chainSlot(&at[i]) = at[i].nextToTarget;
  list.clear();
}

// True only if the segment ends at a crossroads in this direction. A free end or a plain bend
// gives false.
bool RoadElement::hasConnection() const {
  if (!segment_) return false;
  const VornStreetCorner* c = segment_->getEndCorner(order_);
  return c && c->isCross();
}

// ---- LineRoadElement -------------------------------------------------------

LineRoadElement::LineRoadElement(const VornStreetSegment* segment, bool order, double d, int lane,
                                 bool isIntersection, TurnType turnType, double startIndent,
                                 double endIndent)
    : RoadElement(segment, order, d, lane, isIntersection, turnType) {
  const osg::Vec2f b = segment->getBeginPoint(order);
  const osg::Vec2f dir = segment->getDir(order);
  const osg::Vec2f n = segment->getNorm(order);
  const float fd = static_cast<float>(d);
  // The indents shorten the line at both ends. With the straight part from 10 to 90, a start
  // indent of 2 and an end indent of 3, it runs from 12 to 87.
  const float from = static_cast<float>(segment->getStreetBegin(order) + startIndent);
  const float to = static_cast<float>(segment->getStreetEnd(order) - endIndent);
  startPoint_ = onGround(b + dir * from + n * fd);
  endPoint_ = onGround(b + dir * to + n * fd);
  update();
}

// The given points are used as they are; d is only stored and does not shift them.
LineRoadElement::LineRoadElement(const VornStreetSegment* segment, bool order, double d, int lane,
                                 bool isIntersection, TurnType turnType, const osg::Vec3f& start,
                                 const osg::Vec3f& end)
    : RoadElement(segment, order, d, lane, isIntersection, turnType) {
  startPoint_ = start;
  endPoint_ = end;
  update();
}

// Recomputes what follows from the two end points, so it has to run after each change to either.
// The normal is the direction turned 90 degrees to the left and kept level.
void LineRoadElement::update() {
  const osg::Vec3f v = endPoint_ - startPoint_;
  length_ = v.length();
  dir_ = v;
  dir_.normalize();
  norm_ = osg::Vec3f(-v.y(), v.x(), 0.0f);
  norm_.normalize();
}

// initStaticCarsIndent sets values but resets none, so an earlier result stays until this is
// called.
void LineRoadElement::clearIndent() {
  hasIndent_ = false;
  indentStart_ = indentFullStart_ = indentFullEnd_ = indentEnd_ = indentWidth_ = 0;
  hasObstacles_ = false;
  startObstacles_ = endObstacles_ = 0;
}

// Concerns only the rightmost lane, the one beside the parked cars. The results are distances from
// the current start point, so it has to run after addPrevConnection has moved that point.
void LineRoadElement::initStaticCarsIndent() {
  const bool o = order_;
  if (!segment_ || !segment_->isObstacles(o) || lane_ != segment_->getRightLaneNumber(o)) return;
  const double x = segment_->getDistance(osg::Vec2f(startPoint_.x(), startPoint_.y()), o);
  const double b = segment_->getBeginObstacles(o);
  const double e = segment_->getEndObstacles(o);
  if (segment_->getTotalLanes(o) == 1) {
    // No lane to change to: swerve around the parked cars.
    hasIndent_ = true;
    // With a lane 4 wide, cars from 30 to 50 and a start at 10, the line moves 0.4 to the left: it
    // eases out from t = 12 to 20, holds until 40 and is back at 48.
    indentWidth_ = 0.1 * segment_->getLaneWidth();
    indentStart_ = b - 8 - x;
    indentFullStart_ = b - x;
    indentFullEnd_ = e - x;
    indentEnd_ = e + 8 - x;
  } else {
    // With another lane available the line stays straight and only the blocked stretch is
    // recorded.
    hasObstacles_ = true;
    startObstacles_ = b - x;
    endObstacles_ = e - x;
  }
}

double LineRoadElement::swerve(double t) const {
  if (!hasIndent_ || t <= indentStart_ || t >= indentEnd_) return 0.0;
  // Rises linearly over the 8 units before the cars: with a start at 12 and a full width of 0.4
  // from 20, t = 16 gives 0.2.
  if (t <= indentFullStart_) return indentWidth_ * (t - indentStart_) / (indentFullStart_ - indentStart_);
  if (t < indentFullEnd_) return indentWidth_;
  return indentWidth_ * (indentEnd_ - t) / (indentEnd_ - indentFullEnd_);
}

osg::Vec3f LineRoadElement::getXYPosition(double t, double d) const {
  const double shift = d + swerve(t);
  return startPoint_ + dir_ * static_cast<float>(t) + norm_ * static_cast<float>(shift);
}

// The product is a dot product. A sideways shift at t = 0 does not change the result, as it is at
// right angles to dir_.
double LineRoadElement::getT(const osg::Vec3f& p) const { return dir_ * (p - getXYPosition(0, 0)); }

double LineRoadElement::getD(const osg::Vec3f& p) const { return norm_ * (p - getXYPosition(0, 0)); }

// The line gives way to the arc: its end moves to the arc's start so that no gap remains, and its
// length and direction follow.
void LineRoadElement::addNextConnection(ArcRoadElement* a) {
  endPoint_ = a->startPoint();
  update();
  appendNext(a);
}

// Two lines are linked as they stand, without moving any end point.
void LineRoadElement::addNextConnection(LineRoadElement* l) { appendNext(l); }

void LineRoadElement::addPrevConnection(ArcRoadElement* a) {
  startPoint_ = a->endPoint();
  update();
  appendPrev(a);
}

void LineRoadElement::addPrevConnection(LineRoadElement* l) { appendPrev(l); }

// ---- ArcRoadElement --------------------------------------------------------

ArcRoadElement::ArcRoadElement(const VornStreetSegment* segment1, bool order1, double d1, int lane1,
                               const VornStreetSegment* segment2, bool order2, double d2, int lane2,
                               bool isIntersection, TurnType turnType, bool isTram)
    : RoadElement(segment1, order1, d1, lane1, isIntersection, turnType) {
  const VornStreetCorner* corner = segment1->getEndCorner(order1);
  SegmentConnectionArc arc;
  if (corner) {
    // The corner counts offsets to the right of travel.
    arc = isTram ? corner->getArcTram(segment1, -d1, segment2, -d2)
                 : corner->getArc(segment1, -d1, segment2, -d2);
  } else {
    arc.valid = false;  // a free end has no turn
  }
  setArc(arc);
}

ArcRoadElement::ArcRoadElement(const VornStreetSegment* segment, bool order, double d, int lane,
                               bool isIntersection, TurnType turnType, const SegmentConnectionArc& arc)
    : RoadElement(segment, order, d, lane, isIntersection, turnType) {
  setArc(arc);
}

// Shifts the end angle by a full turn where needed, so that going evenly from start to end follows
// the direction of the turn. Counter-clockwise from 6.0 to 0.5 becomes 6.0 to 6.783.
void ArcRoadElement::setArc(const SegmentConnectionArc& arc) {
  arc_ = arc;
  if (arc_.counterClockwise && arc_.startAngle > arc_.endAngle) arc_.endAngle += kTwoPi;
  if (!arc_.counterClockwise && arc_.startAngle < arc_.endAngle) arc_.endAngle -= kTwoPi;
  // Needs the shifted angles: for that example with radius 10 the length is 7.83, where the raw
  // angles would give 55.
  arc_.length = std::fabs(arc_.startAngle - arc_.endAngle) * arc_.radius;
  startPoint_ = onGround(arc_.startPoint);
  endPoint_ = onGround(arc_.endPoint);
}

// Turns the distance t into an angle in proportion to the arc length, so the length must not be
// zero. The sign from sense() makes the normal point to the left of travel.
osg::Vec3f ArcRoadElement::getNorm(double t) const {
  const double theta = arc_.startAngle + (arc_.endAngle - arc_.startAngle) * t / arc_.length;
  const double s = sense();
  return osg::Vec3f(static_cast<float>(s * std::cos(theta)), static_cast<float>(s * std::sin(theta)), 0.0f);
}

// The normal turned 90 degrees clockwise, which keeps positive d on the left as on a line.
osg::Vec3f ArcRoadElement::getDir(double t) const {
  const osg::Vec3f n = getNorm(t);
  return osg::Vec3f(n.y(), -n.x(), 0.0f);
}

osg::Vec3f ArcRoadElement::getXYPosition(double t, double d) const {
  const osg::Vec3f n = getNorm(t);
  const osg::Vec3f c(arc_.center.x(), arc_.center.y(), 0.0f);
  // sense() is also a factor of n, so with values of plus or minus 1 it cancels for the radius: d
  // = 0 lies on the arc itself, whichever way it turns.
  return c + n * static_cast<float>(d + sense() * arc_.radius);
}

double ArcRoadElement::getT(const osg::Vec3f& p) const {
  const double a = std::atan2(p.y() - arc_.center.y(), p.x() - arc_.center.x());
  return (a - arc_.startAngle) * arc_.length / (arc_.endAngle - arc_.startAngle);
}

// The inverse of d in getXYPosition: with radius 10, a point 12 from the centre is 2 outside the
// arc, and sense() tells whether that is left or right.
double ArcRoadElement::getD(const osg::Vec3f& p) const {
  const osg::Vec3f c(arc_.center.x(), arc_.center.y(), 0.0f);
  return sense() * ((p - c).length() - arc_.radius);
}

// Arcs are not linked to arcs, so this call has no effect.
void ArcRoadElement::addNextConnection(ArcRoadElement*) {}
// The arc keeps its shape; it is the line's own connection methods that fit the line to it.
void ArcRoadElement::addNextConnection(LineRoadElement* l) { appendNext(l); }
void ArcRoadElement::addPrevConnection(ArcRoadElement*) {}
void ArcRoadElement::addPrevConnection(LineRoadElement* l) { appendPrev(l); }

}  // namespace zelvutils
