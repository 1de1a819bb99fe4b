#pragma once
// Checkers of the user car's own state rather than its place on the
// street: crashes, kerbs and obstacles, speed, belt, stalling, overturning,
// needless stops, the horn, reversing and pedestrians hit. Several read the
// flags the collision and ground checks leave in the global state.
#include <osg/Vec3f>

#include <cstdint>

#include <vorncar/RuleChecker.h>

#include "rules/RuleMeasure.h"

// A crash with a car or a parked car: the first one only.
class CrashRuleChecker : public RuleChecker {
 public:
  CrashRuleChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  // Forgets the reported crash only.
  void reset() override;

  std::int32_t getCrashType() const { return crashType; }
  osg::Vec3f getCrashPos() const { return crashPos; }

 protected:
  ~CrashRuleChecker() override = default;

  std::int32_t crashType = 0;  // of the reported crash; 0 none yet
  osg::Vec3f crashPos;
};

// A kerb rubbed while moving, at most every 5 s; an island post or a
// similar obstacle ends the run.
class BorderCollisionChecker : public RuleChecker {
 public:
  BorderCollisionChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~BorderCollisionChecker() override = default;

  rules::CheckerTimer borderTimer;  // since the last kerb report or the reset
};

// More than 5 km/h over the limit: at once, then every 15 s until the car
// is back under the limit.
class SpeedExcessRuleChecker : public RuleChecker {
 public:
  SpeedExcessRuleChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  // Forgets the excess only; its times are overwritten by the next one.
  void reset() override;

  bool isOver() const { return over; }

 protected:
  ~SpeedExcessRuleChecker() override = default;

  bool over = false;
  double firstTime = 0.0;
  double lastReport = 0.0;
};

// Driving unbelted: once, then fatally 30 s later.
class SafetyBeltChecker : public RuleChecker {
 public:
  SafetyBeltChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~SafetyBeltChecker() override = default;

  bool reported = false;
  double reportTime = 0.0;
};

// The engine stalled: once until it runs again.
class CarStalledChecker : public RuleChecker {
 public:
  CarStalledChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~CarStalledChecker() override = default;

  bool reported = false;
};

// Overturned: judged when the car comes to rest again.
class CarFlippingChecker : public RuleChecker {
 public:
  CarFlippingChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~CarFlippingChecker() override = default;

  bool flipping = false;  // seen flipping, not yet at rest
};

// Standing on the carriageway for more than 3 s without hazard lights and
// without a reason: a red light ahead, a crossing, a car in front.
class NotNeededStopChecker : public RuleChecker {
 public:
  NotNeededStopChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~NotNeededStopChecker() override = default;

  // The car has a reason to stand where it stands.
  static bool excused(const rules::CarView& view, const VornCarEntity* car, const zelvutils::VornStreetSegment* s,
                      bool order);

  bool armed = false;   // driven off since the last report
  bool timing = false;  // standing without a reason
  rules::CheckerTimer timer;
};

// Every press of the horn.
class NotNeededHornChecker : public RuleChecker {
 public:
  NotNeededHornChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~NotNeededHornChecker() override = default;

  bool reported = false;  // for the press still held
};

// Reversing anywhere but in the rightmost lane, once per manoeuvre.
class BackMoveChecker : public RuleChecker {
 public:
  BackMoveChecker() { reset(); }
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~BackMoveChecker() override = default;

  bool reported = false;
};

// A pedestrian hit ends the run.
class BipedsChecker : public RuleChecker {
 public:
  BipedsChecker() = default;
  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override {}

 protected:
  ~BipedsChecker() override = default;
};
