// The car world's part that comes with the judging: until then the rules
// check nothing.
#include <vorncar/RulesManager.h>

void RulesManager::updateSounds(VornCarEntity*) {}

void RulesManager::check(VornCarEntity*, const StreetPosition&) { ++checks; }

void RulesManager::reset() { ++resets; }
