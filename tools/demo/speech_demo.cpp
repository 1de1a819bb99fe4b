// The spoken messages of the rule checking, one per rule id: the instructor's
// words from the rule table, read by espeak-ng's Russian voice into
// "vornData/carSounds/ErrMsg01/<id>.wav". Each fits the seconds its rule
// may play before it is cut off; the ids without a checker get a text too.
#include <string>
#include <vector>

#include <vorncar/RulesManager.h>

#include "DemoWriter.h"
#include "Speech.h"

namespace {

void writeRuleMessages(demo::DemoWriter& w) {
  std::vector<demo::SpokenText> texts;
  for (std::int32_t id = 0; id < RulesManager::kNumRules; ++id)
    texts.push_back({"vornData/carSounds/ErrMsg01/" + std::to_string(id) + ".wav", RulesManager::ruleMessage(id)});
  demo::speak(w, texts);
}

const bool speechRegistered = demo::registerStep("speech", 910, &writeRuleMessages);

}  // namespace
