#pragma once
// Indicators and headlights of the user car: moving off without the left
// indicator (5), lane change (6) and turn at a crossing (7) without
// indicating, an indicator left on (8), no dipped headlights (33) and main
// beam (35) in the city. Silent while the CheckLights setting is off.
#include <vorncar/RuleChecker.h>

#include <cstdint>

#include "rules/RuleMeasure.h"

class LightsRuleChecker : public RuleChecker {
 public:
  // Seconds an indicator still counts after it was switched off.
  static constexpr double kIndicatorMemory = 7.0;
  static constexpr double kIndicatorOnLimit = 30.0;
  static constexpr double kDippedGrace = 6.0;

  LightsRuleChecker() = default;
  LightsRuleChecker(const LightsRuleChecker&) = default;
  LightsRuleChecker& operator=(const LightsRuleChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

  // 0 none, 1 left, 2 right: the indicator that counts now.
  std::int32_t getLastIndicator() const { return lastIndicator; }

 protected:
  ~LightsRuleChecker() override = default;

 private:
  // Attribute code of a street with a bus lane.
  static constexpr short kBusLaneCode = 1101;

  void checkMovingOff(RulesContext* context, const rules::CarView& car);
  void rememberIndicator(const rules::CarView& car);
  void checkLaneChange(RulesContext* context, const rules::CarView& car, const zelvutils::VornStreetSegment* segment,
                       bool flag);
  void checkTurn(RulesContext* context, const rules::CarView& car, const zelvutils::VornStreetSegment* segment,
                 bool order);
  void checkIndicatorOn(RulesContext* context, const rules::CarView& car);
  void checkHeadlights(RulesContext* context, const rules::CarView& car, const zelvutils::VornStreetSegment* segment);

  bool movedOff = false;
  std::int32_t lastIndicator = 0;
  double lastIndicatorTime = 0.0;
  bool laneTracking = false;
  std::int32_t trackedLane = 0;
  rules::TurnWatch turnWatch;  // the street before a crossing
  rules::CheckerTimer indicatorTimer;
  bool dippedReported = false;
  bool mainBeamReported = false;
  rules::CheckerTimer dippedTimer;
};
