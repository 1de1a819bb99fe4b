#pragma once
// Where the car drives across the width of the street: the counter lane,
// one-way streets and the centre line; the bus lane's line, full-length
// solid lane lines and the solid pieces before stop lines; driving astride
// a lane line; driving in the bus lane.
#include <vorncar/RuleChecker.h>

#include <cstdint>

#include "rules/RuleMeasure.h"

// Rules 37 (counter lane), 13 and 15 (centre line), 21 (one way).
class CounterLaneRuleChecker : public RuleChecker {
 public:
  CounterLaneRuleChecker() { reset(); }
  CounterLaneRuleChecker(const CounterLaneRuleChecker&) = default;
  CounterLaneRuleChecker& operator=(const CounterLaneRuleChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~CounterLaneRuleChecker() override = default;

 private:
  void checkTwoWay(RulesContext* context, const rules::CarView& car, const zelvutils::VornStreetSegment* segment,
                   bool flag);

  rules::CheckerTimer oneWayTimer;   // running: timing against a one-way street
  rules::CheckerTimer counterTimer;  // running: timing in the counter lane
  bool counterReported = false;
  bool singleLineReported = false;  // the single solid and the demarcation line
  bool doubleLineReported = false;
  // The segment the car was last seen on and whether it came in at the
  // segment's begin: code 942 moves the line for cars from the end.
  // Cleared by reset, so a restart elsewhere measures the entry afresh.
  std::int32_t lastSegmentId = -1;
  bool enteredAtBegin = true;
};

// Rule 13 on the bus lane's line, on full-length solid lane lines and on
// the solid pieces before stop lines.
class SolidLineBeforeStopLineChecker : public RuleChecker {
 public:
  SolidLineBeforeStopLineChecker() { reset(); }
  SolidLineBeforeStopLineChecker(const SolidLineBeforeStopLineChecker&) = default;
  SolidLineBeforeStopLineChecker& operator=(const SolidLineBeforeStopLineChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~SolidLineBeforeStopLineChecker() override = default;

 private:
  void checkFullLengthLines(RulesContext* context, const rules::CarView& car,
                            const zelvutils::VornStreetSegment* segment, bool flag);

  bool initialised = false;
  double previousDeviation = 0.0;
  bool laneTracking = false;
  bool insideLane = false;
  std::int32_t trackedLane = 0;
};

// Rule 41: driving astride a lane line for more than 8 s.
class BetweenLinesMovementChecker : public RuleChecker {
 public:
  BetweenLinesMovementChecker() { reset(); }
  BetweenLinesMovementChecker(const BetweenLinesMovementChecker&) = default;
  BetweenLinesMovementChecker& operator=(const BetweenLinesMovementChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~BetweenLinesMovementChecker() override = default;

 private:
  const zelvutils::VornStreetSegment* trackedSegment = nullptr;  // null: not tracking
  std::int32_t trackedLane = 0;
  rules::CheckerTimer astrideTimer;  // running: timing astride a line
};

// Rule 42: driving in the bus lane between the junctions' windows.
class BusLaneChecker : public RuleChecker {
 public:
  BusLaneChecker() { reset(); }
  BusLaneChecker(const BusLaneChecker&) = default;
  BusLaneChecker& operator=(const BusLaneChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~BusLaneChecker() override = default;

 private:
  rules::CheckerTimer timer;  // running: timing in the bus lane
};
