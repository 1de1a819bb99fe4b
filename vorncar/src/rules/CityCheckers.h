#pragma once
// The city judge's checkers as the frame update runs them.
class RulesManager;

// Adds one new instance of each city rule checker to the manager, in the
// order in which they run every frame.
void registerCityCheckers(RulesManager& manager);
