#pragma once
// How the user car passes junctions: red lights and the left-turn section
// of a light, stop signs, direction signs and lane arrows, turns from a
// lane that does not allow them and the lane taken after a right turn.
#include <vorncar/RuleChecker.h>

#include <cstdint>
#include <osg/Vec2d>

namespace zelvutils {
class VornStreetCorner;
class VornStreetSign;
struct VornStreetArrow;
}  // namespace zelvutils

namespace rules {

// Which turns a lane of a segment allows, for one direction flag: from its
// lane arrows, else its suspended lane signs, else its position (leftmost
// lane left, rightmost lane right); a right turn into a roundabout always.
struct TurnPermissions {
  bool left = false;
  bool right = false;
};
TurnPermissions turnPermissions(const zelvutils::VornStreetSegment* segment, bool flag, std::int32_t lane);

}  // namespace rules

// Rule 17 (red light passed) and rule 3 (left turn on green against the
// left-turn section of the light).
class RedLightRuleChecker : public RuleChecker {
 public:
  RedLightRuleChecker();

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

  // A green passage of a light with a left-turn section, judged once the
  // car has left the junction by where it went.
  struct LeftTurnWatch {
    bool pending = false;
    std::int32_t pendingSegmentId = 0;
    std::int32_t leftRedArrow = -1;
    std::int32_t leftGreenArrow = -1;
    std::int32_t arrowState = -1;  // when the car passed the stop line
    osg::Vec2d pointA;             // approach end at the junction
    osg::Vec2d pointB;             // its other end
    osg::Vec2d exitPoint;          // far end of the street taken
    void clear();
  };
  const LeftTurnWatch& leftTurnWatch() const { return watch; }

 protected:
  ~RedLightRuleChecker() override = default;

 private:
  const zelvutils::VornStreetSegment* approachSegment;
  bool reported;
  LeftTurnWatch watch;
};

// Rule 19: no stop before a stop sign.
class StopSignsRuleChecker : public RuleChecker {
 public:
  StopSignsRuleChecker();

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~StopSignsRuleChecker() override = default;

 private:
  bool watching;
  bool stopped;
  const zelvutils::VornStreetSign* sign;
  const zelvutils::VornStreetSegment* segment;
  bool order;
};

// Rules 21 and 22: a turn the direction sign or lane arrow ahead does not
// allow (22 when a temporary sign forbade it).
class DirectionSignsRuleChecker : public RuleChecker {
 public:
  DirectionSignsRuleChecker();

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~DirectionSignsRuleChecker() override = default;

 private:
  void arm(const zelvutils::VornStreetSegment* segment, bool order, std::int32_t lane, osg::Vec2f position);

  bool watching;
  const zelvutils::VornStreetSign* sign;
  const zelvutils::VornStreetSegment* segment;
  bool order;
  std::int32_t lane;
  const zelvutils::VornStreetArrow* arrow;
};

// Rule 16: a turn from a lane that does not allow it.
class WrongLineTurnChecker : public RuleChecker {
 public:
  WrongLineTurnChecker();

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~WrongLineTurnChecker() override = default;

 private:
  const zelvutils::VornStreetSegment* segment;
  bool order;
  std::int32_t lane;
};

// Rule 40: out of the right lane after a right turn from the rightmost one.
class TurnRightLineChecker : public RuleChecker {
 public:
  TurnRightLineChecker();

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~TurnRightLineChecker() override = default;

 private:
  const zelvutils::VornStreetSegment* segment;
  bool order;
  std::int32_t lane;
  const zelvutils::VornStreetCorner* corner;
  bool rightTurnAllowed;
};
