#pragma once
// The judge of the user car in the city: runs its rule checkers every
// frame and scores, prints, logs, records and speaks what they find.
#include <osg/Referenced>
#include <osg/ref_ptr>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <vorncar/RuleChecker.h>

struct StreetPosition;
class VornCarEntity;
class VornSoundState;

// One row of the rule table, indexed by rule id.
struct RuleDescription {
  std::string name;
  std::int32_t penalty = 0;
  double duration = 0.0;  // seconds the spoken message may play
  // The words of the spoken message: a trainee who missed it reads them on
  // the display, and the run's output and log name the rule by them.
  std::string message;
  osg::ref_ptr<VornSoundState> sound;  // null when its file was missing
};

class RulesManager : public osg::Referenced {
 public:
  static constexpr std::int32_t kNumRules = 46;
  // Said when the exam-mode penalty maximum is reached.
  static constexpr std::int32_t kMaxPenaltyRule = 1;
  // The words of rule id's spoken message, as the table holds them; "" for
  // an id outside the table. (The demo's recorded speech says these words.)
  static const char* ruleMessage(std::int32_t id);

  RulesManager();
  // Copies share the context, the checkers and the current message.
  RulesManager(const RulesManager& other);
  RulesManager& operator=(const RulesManager& other);

  // Checkers run every frame in the order added.
  void addChecker(RuleChecker* checker);

  void updateSounds(VornCarEntity* userCar);
  void check(VornCarEntity* userCar, const StreetPosition& position);
  void reset();

  // ---- read-only views (tests, the frame update) ----
  const std::vector<RuleDescription>& getRules() const { return rules; }
  RulesContext* getContext() const { return context.get(); }
  const std::vector<osg::ref_ptr<RuleChecker>>& getCheckers() const { return checkers; }
  const std::deque<std::int32_t>& getNormalQueue() const { return normalQueue; }
  const std::deque<std::int32_t>& getUrgentQueue() const { return urgentQueue; }
  VornSoundState* getCurrentMessage() const { return currentMessage.get(); }
  bool isNormalPlaying() const { return normalPlaying; }
  bool isUrgentPlaying() const { return urgentPlaying; }
  bool isBlocked() const { return blocked; }
  bool isMaxPenaltyReached() const { return maxPenaltyReached; }
  int getCheckCount() const { return checks; }

 protected:
  ~RulesManager() override;

  void initRules();
  void initSounds();

 private:
  bool knownRule(std::int32_t id) const { return id >= 0 && id < static_cast<std::int32_t>(rules.size()); }
  const RuleDescription& rule(std::int32_t id) const { return rules[static_cast<std::size_t>(id)]; }
  void stopMessage();
  // Starts the next queued message, urgent ones first.
  void startNextMessage(VornCarEntity* userCar);

  osg::ref_ptr<RulesContext> context;
  std::vector<RuleDescription> rules;
  std::vector<osg::ref_ptr<RuleChecker>> checkers;
  std::deque<std::int32_t> normalQueue;
  std::deque<std::int32_t> urgentQueue;
  osg::ref_ptr<VornSoundState> currentMessage;
  bool normalPlaying = false;
  bool urgentPlaying = false;
  double messageStart = 0.0;  // seconds of the global state's clock
  bool blocked = false;
  bool maxPenaltyReached = false;
  bool inReplay = false;
  std::int32_t savedPenalty = 0;
  int checks = 0;  // frames handed to check
};
