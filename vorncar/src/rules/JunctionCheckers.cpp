/*
 * Judges how the car passes a junction by remembering the approach and comparing it with what
 * follows. Each checker runs once a frame and keeps a small state: the segment, direction flag and
 * lane or sign seen before the junction. Later frames set that against the position, the heading
 * or the street taken, push a rule if needed and then clear the state. The saved flag belongs with
 * the saved segment, since distances and corners are looked up by both. The two turn checkers
 * share turnPermissions.
 */
#include "rules/JunctionCheckers.h"

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetRecords.h>
#include <roadnet/VornStreetSegment.h>

#include <cmath>
#include <iostream>

#include "rules/RuleMeasure.h"

using zelvutils::VornStreetArrow;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;
using zelvutils::VornStreetSign;

namespace junctionrules {
namespace {

// Between the segment's two stop lines, not in either junction.
bool betweenStopLines(const VornStreetSegment* s, osg::Vec2f p) {
  // The distances are signed: one goes negative once the car is beyond that stop line, while a car
  // exactly on it still counts as between.
  return s->getDistanceToStopline(true, p) >= 0.0 && s->getDistanceToStopline(false, p) >= 0.0;
}

double signDistance(const VornStreetSegment* s, const VornStreetSign* sign, bool flag) {
  return s->getDistance(osg::Vec2f(sign->x, sign->y), flag);
}

// Other stands for a street that is none of the corner's three turns. The test in Allows has no
// case for it, so it comes out as not allowed.
enum class Way { Straight, Left, Right, Other };

struct Allows {
  bool straight, left, right;
  bool operator()(Way w) const {
    return (w == Way::Straight && straight) || (w == Way::Left && left) || (w == Way::Right && right);
  }
};

// Lane arrow kinds and the codes of the kind-20 lane plates.
Allows arrowAllows(int kind) {
  switch (kind) {
    case 1: return {true, false, false};
    case 2: return {false, false, true};
    case 3: return {false, true, false};
    case 4: return {true, false, true};
    case 5: return {true, true, false};
    default: return {false, false, false};
  }
}

// Direction plates of kind 4 that a sign for all lanes carries.
Allows directionPlatesAllow(const VornStreetSign* sign) {
  Allows a{false, false, false};
  struct Plate {
    int code;
    Allows allows;
  };
  // The plates of one sign add up: codes 1 and 3 together allow straight and left. The codes must
  // match the list in isDirectionSign, because a code found only there would be watched and then
  // allow nothing.
  static const Plate plates[] = {{1, {true, false, false}}, {2, {false, false, true}}, {3, {false, true, false}},
                                 {4, {true, false, true}},  {5, {true, true, false}},  {6, {false, true, true}},
                                 {10, {false, false, true}}};
  for (const Plate& p : plates)
    if (sign->hasSign(4, static_cast<char>(p.code))) {
      a.straight = a.straight || p.allows.straight;
      a.left = a.left || p.allows.left;
      a.right = a.right || p.allows.right;
    }
  return a;
}

Allows lanePlatesAllow(const VornStreetSign* sign) {
  Allows a{false, false, false};
  for (int c = 1; c <= 5; ++c)
    if (sign->hasSign(20, static_cast<char>(c))) {
      const Allows p = arrowAllows(c);
      a.straight = a.straight || p.straight;
      a.left = a.left || p.left;
      a.right = a.right || p.right;
    }
  return a;
}

bool isDirectionSign(const VornStreetSign* sign) {
  if (!sign) return false;
  for (int c : {1, 2, 3, 4, 5, 6, 10})
    if (sign->hasSign(4, static_cast<char>(c))) return true;
  return false;
}

}  // namespace
}  // namespace junctionrules

namespace rules {

// Takes the first source the segment has, even if that source says nothing about the lane: on a
// segment with arrows, a lane without one gets no turn, apart from the roundabout case at the end.
TurnPermissions turnPermissions(const VornStreetSegment* s, bool flag, std::int32_t lane) {
  TurnPermissions t;
  if (s->hasArrows()) {
    for (const VornStreetArrow* a : s->getArrows(flag)) {
      if (a->lane != lane) continue;
      if (a->type == 2 || a->type == 4) t.right = true;
      if (a->type == 3 || a->type == 5) t.left = true;
    }
  } else if (s->hasSuspendedSigns(flag, lane)) {
    const osg::Vec2f begin = s->getBeginPoint(flag);
    t.right = s->findSuspendedSign(begin, flag, 20, 2, lane) || s->findSuspendedSign(begin, flag, 20, 4, lane);
    t.left = s->findSuspendedSign(begin, flag, 20, 3, lane) || s->findSuspendedSign(begin, flag, 20, 5, lane);
  } else {
    // Lanes of a one-way street count down below zero towards the left: 2 lanes plus 1 extra lane
    // put the leftmost at -3. On a two-way street it is lane 0.
    const std::int32_t leftmost = s->isOneWay() ? -(s->getLanes() + s->getExtraLanesNum(!s->getOneWayOrder())) : 0;
    t.left = lane == leftmost;
    t.right = lane == s->getRightLaneNumber(flag);
  }
  const VornStreetCorner* end = s->getEndCorner(flag);
  if (end && end->isCross()) {
    // Only adds a permission: a right turn into a roundabout overrides arrows, signs and lane
    // position.
    const VornStreetSegment* next = end->getSegment(s, zelvutils::TurnRight);
    if (next && next->isCircus()) t.right = true;
  }
  return t;
}

}  // namespace rules

// ---- stop sign ------------------------------------------------------------

StopSignsRuleChecker::StopSignsRuleChecker() { reset(); }

void StopSignsRuleChecker::reset() {
  watching = false;
  stopped = false;
  sign = nullptr;
  segment = nullptr;
  order = false;
}

void StopSignsRuleChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* current,
                                     bool currentOrder, bool /*along*/, std::int32_t /*lane*/) {
  if (!current) return;
  const rules::CarView view = rules::viewCar(car);
  const osg::Vec2f p = view.position;
  if (!watching) {
    if (!junctionrules::betweenStopLines(current, p)) return;
    const VornStreetCorner* end = current->getEndCorner(currentOrder);
    if (!end || !end->isCross() || end->getTrafficLight()) return;
    const VornStreetSign* nearest = current->getNearestSign(p, currentOrder);
    if (!nearest || !nearest->hasSign(2, 7)) return;
    // The margin of 5 keeps a sign the car is already at or has passed from being watched: with
    // the sign at 100 the car must be short of 95.
    if (junctionrules::signDistance(current, nearest, currentOrder) - 5.0 > current->getDistance(p, currentOrder)) {
      watching = true;
      stopped = false;
      sign = nearest;
      segment = current;
      order = currentOrder;
    }
    return;
  }
  // Measured on the saved segment, not on current, which may already be another street when the
  // car passes the sign.
  const double dCar = segment->getDistance(p, order);
  const double dSign = junctionrules::signDistance(segment, sign, order);
  if (dSign < dCar) {
    watching = false;
    if (!stopped) context->pushRule(19, "", false, false);
  } else if (dCar > dSign - (view.length / 2.0 + 2.0) && std::fabs(view.speed) < 0.01) {
    // The stop must fall within half the car's length plus 2 before the sign: for a car 4 long and
    // a sign at 100, beyond 96 and up to 100. Once made, it holds until the sign is passed.
    stopped = true;
  }
}

// ---- direction signs and lane arrows ----------------------------------------

DirectionSignsRuleChecker::DirectionSignsRuleChecker() { reset(); }

void DirectionSignsRuleChecker::reset() {
  watching = false;
  sign = nullptr;
  segment = nullptr;
  order = false;
  lane = VornStreetSign::nolane;
  arrow = nullptr;
}

// Arms on the approach with an arrow or sign, then judges once the car is between the stop lines
// of the next segment. The frame of a lane change drops the old watch and falls through to arm for
// the new lane at once.
void DirectionSignsRuleChecker::checkRule(RulesContext* context, const VornCarEntity* car,
                                          const VornStreetSegment* current, bool currentOrder, bool /*along*/,
                                          std::int32_t currentLane) {
  if (!current) return;
  const osg::Vec2f p = rules::viewCar(car).position;
  if (watching && current == segment && currentLane != lane) {
    // A lane change before the junction: that lane's arrow or sign rules.
    watching = false;
  } else if (watching) {
    if (!junctionrules::betweenStopLines(current, p) || current == segment) return;
    const VornStreetCorner* corner = segment->getEndCorner(order);
    if (corner != current->getBeginCorner(currentOrder)) {
      watching = false;
      return;
    }
    junctionrules::Way way = junctionrules::Way::Other;
    if (current == corner->getSegment(segment, zelvutils::TurnStraight))
      way = junctionrules::Way::Straight;
    else if (current == corner->getSegment(segment, zelvutils::TurnLeft))
      way = junctionrules::Way::Left;
    else if (current == corner->getSegment(segment, zelvutils::TurnRight))
      way = junctionrules::Way::Right;

    bool allowed;
    if (arrow) {
      allowed = junctionrules::arrowAllows(arrow->type)(way);
      std::cout << (allowed ? "Right arrow\n" : "Wrong arrow\n");
    } else if (sign->lane == VornStreetSign::nolane) {
      allowed = junctionrules::directionPlatesAllow(sign)(way);
    } else {
      allowed = junctionrules::lanePlatesAllow(sign)(way);
      std::cout << (allowed ? "Correct sign\n" : "Wrong sign direction\n");
    }
    watching = false;
    if (!allowed) {
      if (sign && sign->temporary)
        context->pushRule(22, "", false, false);
      else
        context->pushRule(21, "Direction sign", false, false);
    }
    return;
  }
  arm(current, currentOrder, currentLane, p);
}

// Arrows come first, then suspended signs, then the nearest signs. With the first two, a lane that
// has no match is left unwatched instead of trying the next source.
void DirectionSignsRuleChecker::arm(const VornStreetSegment* current, bool currentOrder, std::int32_t currentLane,
                                    osg::Vec2f p) {
  if (!junctionrules::betweenStopLines(current, p) || !current->getEndCorner(currentOrder)) return;
  const VornStreetArrow* foundArrow = nullptr;
  const VornStreetSign* foundSign = nullptr;
  if (current->hasArrows()) {
    for (const VornStreetArrow* a : current->getArrows(currentOrder))
      if (a->lane == currentLane) {
        foundArrow = a;
        break;
      }
    if (!foundArrow) return;
  } else if (current->hasSuspendedSigns()) {
    for (const VornStreetSign* s : current->getSigns())
      if (s->lane == currentLane && s->order == currentOrder && s->groups[0] == 20 && s->numbers[0] >= 1 &&
          s->numbers[0] <= 5) {
        foundSign = s;
        break;
      }
    if (!foundSign) return;
  } else {
    const VornStreetSign* permanent = current->getNearestSign(p, currentOrder);
    const VornStreetSign* temporary = current->getNearestTempSign(p, currentOrder);
    const bool permanentCounts = junctionrules::isDirectionSign(permanent),
               temporaryCounts = junctionrules::isDirectionSign(temporary);
    if (!permanentCounts && !temporaryCounts) return;
    // A temporary sign overrides the permanent one.
    foundSign = temporaryCounts ? temporary : permanent;
    double reference = junctionrules::signDistance(current, foundSign, currentOrder);
    if (permanentCounts && temporaryCounts)
      reference = std::fmin(junctionrules::signDistance(current, permanent, currentOrder),
                            junctionrules::signDistance(current, temporary, currentOrder));
    // The car must still be ahead of both signs by the margin: with them at 80 and 90 the nearer
    // one decides, and the car must be short of 75.
    if (!(reference - 5.0 > current->getDistance(p, currentOrder))) return;
  }
  // From here exactly one of sign and arrow is set; checkRule relies on this when it reads sign
  // without an arrow.
  watching = true;
  sign = foundSign;
  arrow = foundArrow;
  segment = current;
  order = currentOrder;
  lane = currentLane;
}

// ---- turn from the wrong lane -----------------------------------------------

WrongLineTurnChecker::WrongLineTurnChecker() { reset(); }

void WrongLineTurnChecker::reset() {
  segment = nullptr;
  order = false;
  lane = 0;
}

// Outside junctions each frame overwrites the saved approach, so inside one the lane judged is the
// last one held before the stop line.
void WrongLineTurnChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* current,
                                     bool currentOrder, bool /*along*/, std::int32_t currentLane) {
  if (!current) return;
  const rules::CarView view = rules::viewCar(car);
  const osg::Vec2f p = view.position;
  const VornStreetCorner* end = current->getEndCorner(currentOrder);
  const VornStreetCorner* begin = current->getBeginCorner(currentOrder);
  // Only cross corners count. The car may be past the line at the end of its segment or not yet
  // over the one at the begin of the new segment, so the passage covers both.
  const bool inJunction = (end && end->isCross() && current->getDistanceToStopline(currentOrder, p) < 0.0) ||
                          (begin && begin->isCross() && current->getDistanceToStopline(!currentOrder, p) < 0.0);
  if (!inJunction) {
    segment = current;
    order = currentOrder;
    lane = currentLane;
    return;
  }
  if (!segment) return;
  const rules::Turn turn = rules::detectTurn(segment, order, view.heading);
  // Going round a roundabout turns left at each of its corners.
  if (turn == rules::Turn::Left && segment->isCircus()) return;
  const rules::TurnPermissions allowed = rules::turnPermissions(segment, order, lane);
  if ((turn == rules::Turn::Left && !allowed.left) || (turn == rules::Turn::Right && !allowed.right)) {
    context->pushRule(16, "", false, false);
    segment = nullptr;  // once per junction passage
  }
}

// ---- lane after a right turn -------------------------------------------------

TurnRightLineChecker::TurnRightLineChecker() { reset(); }

void TurnRightLineChecker::reset() {
  segment = nullptr;
  order = false;
  lane = 0;
  corner = nullptr;
  rightTurnAllowed = false;
}

// Works in three steps: save the segment while on the street, save corner and lane on leaving it,
// and judge when the car is on another street. Judging clears the state, and the next frame on a
// street saves the new segment.
void TurnRightLineChecker::checkRule(RulesContext* context, const VornCarEntity* car, const VornStreetSegment* current,
                                     bool currentOrder, bool /*along*/, std::int32_t currentLane) {
  if (!current) return;
  const osg::Vec2f p = rules::viewCar(car).position;
  if (rules::onStreetProper(current, currentOrder, p)) {
    if (!segment) {
      segment = current;
      order = currentOrder;
      lane = currentLane;
    }
    if (corner && current != segment) {
      // Judged only if the car left from the rightmost lane, could turn right from it and did. A
      // negative lane on a two-way street, the other side of the centre line, is not reported.
      if (rightTurnAllowed && current == corner->getSegment(segment, zelvutils::TurnRight) &&
          currentLane != current->getRightLaneNumber(currentOrder) && (currentLane >= 0 || current->isOneWay()) &&
          lane == segment->getRightLaneNumber(order))
        context->pushRule(40, "Not right lane", false, false);
      segment = nullptr;
      corner = nullptr;
    }
    if (segment != current) {
      segment = nullptr;
      corner = nullptr;
    }
    return;
  }
  if (!segment || corner) return;
  lane = currentLane;
  corner = segment->getEndCorner(order);
  if (!corner) return;
  rightTurnAllowed = rules::turnPermissions(segment, order, lane).right;
}
