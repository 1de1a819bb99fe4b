// The frame update's judge runs every city checker once per frame, in a
// fixed order: incidents of one frame are scored and spoken in that order.
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>
#include <vector>

#include <vorncar/GlobalCarSimState.h>
#include <vorncar/RulesManager.h>
#include <vorncar/VornCarManagerUpdate.h>

#include "rules/CityCheckers.h"
#include "rules/JunctionCheckers.h"
#include "rules/LaneCheckers.h"
#include "rules/LightsRuleChecker.h"
#include "rules/TramRouteCheckers.h"
#include "rules/VehicleCheckers.h"

namespace {

// The expected sequence, compared position by position, so a new checker must be entered here at
// the place where it runs, not just appended. type_index is used because type_info itself cannot
// be copied into a vector.
const std::vector<std::type_index>& runOrder() {
  static const std::vector<std::type_index> order = {
      typeid(CounterLaneRuleChecker),      typeid(RedLightRuleChecker),
      typeid(StopSignsRuleChecker),        typeid(DirectionSignsRuleChecker),
      typeid(CrashRuleChecker),            typeid(SpeedExcessRuleChecker),
      typeid(LightsRuleChecker),           typeid(BipedsChecker),
      typeid(WrongLineTurnChecker),        typeid(RoutesChecker),
      typeid(SafetyBeltChecker),           typeid(CarStalledChecker),
      typeid(CarFlippingChecker),          typeid(NotNeededStopChecker),
      typeid(NotNeededHornChecker),        typeid(BackMoveChecker),
      typeid(SolidLineBeforeStopLineChecker), typeid(TurnRightLineChecker),
      typeid(BetweenLinesMovementChecker), typeid(BorderCollisionChecker),
      typeid(BusLaneChecker),              typeid(TramwayStopChecker),
      typeid(TramwayChecker)};
  return order;
}

// Sizes are compared first, so the loop cannot index past the end of runOrder. A failed ASSERT
// leaves only this helper, not the test that called it.
void expectRunOrder(const RulesManager& manager) {
  const auto& checkers = manager.getCheckers();
  ASSERT_EQ(checkers.size(), runOrder().size());
  for (std::size_t i = 0; i < checkers.size(); ++i) {
    ASSERT_TRUE(checkers[i].valid()) << "checker " << i;
    // Dereferencing gives the object's dynamic type, so a class derived from the expected checker
    // would not match.
    EXPECT_EQ(std::type_index(typeid(*checkers[i])), runOrder()[i]) << "checker " << i;
  }
}

// The checkers' timers read the global state's clock.
class CityCheckers : public ::testing::Test {
 protected:
  // Each test gets a fresh global state before its body creates any checkers, and TearDown removes
  // it so that no time carries over into the next test.
  void SetUp() override { GlobalCarSimState::setInstanceForTest(new GlobalCarSimState); }
  void TearDown() override { GlobalCarSimState::setInstanceForTest(nullptr); }
};

TEST_F(CityCheckers, RegisterAddsEachCheckerOnceInRunOrder) {
  osg::ref_ptr<RulesManager> manager = new RulesManager;
  registerCityCheckers(*manager);
  expectRunOrder(*manager);
}

// Checks the list that a newly constructed update already holds, without registering anything or
// running a frame. The null check is an ASSERT because the next line dereferences the manager.
TEST_F(CityCheckers, FrameUpdateJudgesWithEveryChecker) {
  osg::ref_ptr<VornCarManagerUpdate> update = new VornCarManagerUpdate;
  ASSERT_NE(update->getRulesManager(), nullptr);
  expectRunOrder(*update->getRulesManager());
}

}  // namespace
