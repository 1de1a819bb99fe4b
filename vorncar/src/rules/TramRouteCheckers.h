#pragma once
// The user car against trams and against the set route: a left turn
// across the tracks while a tram comes (43, 44), passing a tram standing
// at its stop (45), and the start (38), end (39) and leaving (23) of the
// route.
#include <vorncar/RuleChecker.h>

#include <osg/observer_ptr>

#include <cstdint>

#include <roadnet/RoadElement.h>
#include <roadnet/VornStreetSegment.h>
#include "rules/RuleMeasure.h"

class TramwayChecker : public RuleChecker {
 public:
  enum State { ARMED = 1, IDLE = 2 };

  TramwayChecker() = default;
  TramwayChecker(const TramwayChecker&) = default;
  TramwayChecker& operator=(const TramwayChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

  // Trams near the end of a track element: on it within 20 units before
  // its end, and anywhere on its successors that do not turn left.
  int countOnElement(zelvutils::LineRoadElement* track) const;

  std::int32_t getState() const { return state; }

 protected:
  ~TramwayChecker() override = default;

 private:
  // The straight tram track of a segment in a direction, or null.
  static zelvutils::LineRoadElement* trackOf(const zelvutils::VornStreetSegment* segment, bool order);

  std::int32_t state = IDLE;
  const zelvutils::VornStreetCorner* corner = nullptr;
  const zelvutils::VornStreetSegment* segment = nullptr;
  bool order = false;
  osg::observer_ptr<zelvutils::LineRoadElement> ownTrack;
  osg::observer_ptr<zelvutils::LineRoadElement> oncomingTrack;
};

class TramwayStopChecker : public RuleChecker {
 public:
  // Seconds after a report before the next one.
  static constexpr double kQuiet = 10.0;

  TramwayStopChecker() = default;
  TramwayStopChecker(const TramwayStopChecker&) = default;
  TramwayStopChecker& operator=(const TramwayStopChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~TramwayStopChecker() override = default;

 private:
  static const zelvutils::StopStationType kTramStop;

  bool reported = false;
  double reportTime = 0.0;
};

class RoutesChecker : public RuleChecker {
 public:
  // Seconds off the route on a street before the route counts as left.
  static constexpr double kOffRouteLimit = 5.0;

  RoutesChecker() = default;
  RoutesChecker(const RoutesChecker&) = default;
  RoutesChecker& operator=(const RoutesChecker&) = default;

  void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                 bool order, bool along, std::int32_t lane) override;
  void reset() override;

 protected:
  ~RoutesChecker() override = default;

 private:
  // A message in the middle of the display for 3 s.
  static void showText(const char* text);

  bool offRouteReported = false;
  rules::CheckerTimer offRouteTimer;
  bool started = false;
};
