// The rule table: penalty points and the longest time the spoken message
// of each rule may play, in id order.
#include <vorncar/RulesManager.h>

#include <sound/VornSound.h>

#include <iostream>

namespace {

struct Row {
  std::int32_t penalty;
  double duration;
};

// Rows without a checker stay in the table with their message files.
constexpr Row kRows[RulesManager::kNumRules] = {
    {0, 8},  {0, 7}, {0, 8}, {5, 7}, {0, 6}, {3, 6}, {3, 6}, {3, 7}, {1, 6}, {5, 7},  // 0-9
    {1, 6},  {1, 7}, {1, 7}, {5, 6}, {1, 6}, {5, 6}, {5, 9}, {5, 5}, {1, 3}, {5, 5},  // 10-19
    {5, 5},  {5, 5}, {5, 9}, {5, 3}, {1, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {0, 6},  // 20-29
    {1, 3},  {0, 4}, {1, 4}, {3, 4}, {3, 5}, {1, 4}, {1, 4}, {5, 6}, {0, 4}, {0, 9},  // 30-39
    {5, 7},  {3, 5}, {5, 5}, {5, 6}, {5, 8}, {5, 10},                                  // 40-45
};

}  // namespace

void RulesManager::initRules() {
  rules.clear();
  for (const Row& row : kRows) {
    RuleDescription d;
    d.penalty = row.penalty;
    d.duration = row.duration;
    rules.push_back(d);
  }
  std::cout << "RulesManager: number of rules " << rules.size() << std::endl;
}
