/*
 * Hands the city rule checkers to a rules manager. One function allocates a new object of each
 * type and passes the raw pointer straight on, so it keeps no copy and frees nothing itself. Each
 * call passes a whole new set, with no memory of earlier calls.
 */
#include "rules/CityCheckers.h"

#include <vorncar/RulesManager.h>

#include "rules/JunctionCheckers.h"
#include "rules/LaneCheckers.h"
#include "rules/LightsRuleChecker.h"
#include "rules/TramRouteCheckers.h"
#include "rules/VehicleCheckers.h"

void registerCityCheckers(RulesManager& manager) {
  // Order matters: incidents of one frame are scored, logged and spoken in
  // the order the checkers push them.
  manager.addChecker(new CounterLaneRuleChecker);
  manager.addChecker(new RedLightRuleChecker);
  manager.addChecker(new StopSignsRuleChecker);
  manager.addChecker(new DirectionSignsRuleChecker);
  manager.addChecker(new CrashRuleChecker);
  manager.addChecker(new SpeedExcessRuleChecker);
  manager.addChecker(new LightsRuleChecker);
  manager.addChecker(new BipedsChecker);
  manager.addChecker(new WrongLineTurnChecker);
  manager.addChecker(new RoutesChecker);
  manager.addChecker(new SafetyBeltChecker);
  manager.addChecker(new CarStalledChecker);
  manager.addChecker(new CarFlippingChecker);
  manager.addChecker(new NotNeededStopChecker);
  manager.addChecker(new NotNeededHornChecker);
  manager.addChecker(new BackMoveChecker);
  manager.addChecker(new SolidLineBeforeStopLineChecker);
  manager.addChecker(new TurnRightLineChecker);
  manager.addChecker(new BetweenLinesMovementChecker);
  manager.addChecker(new BorderCollisionChecker);
  manager.addChecker(new BusLaneChecker);
  manager.addChecker(new TramwayStopChecker);
  // A checker added below this one comes last, so its incidents follow all others of the same
  // frame.
  manager.addChecker(new TramwayChecker);
}
