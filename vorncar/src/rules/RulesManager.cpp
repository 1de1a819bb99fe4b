// The city judge: runs the checkers, turns their incidents into points,
// lines, log records, recorded sound events and spoken messages, and
// replays the recorded messages and sums during a replay.
#include <vorncar/RulesManager.h>

#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>
#include <osgDB/FileUtils>

#include <iostream>
#include <string>

#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <sound/VornSound.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarState.h>

namespace {

const char* const kSoundFolder = "vornData/carSounds/ErrMsg01/";

void logRule(std::int32_t id) {
  Kvo2ParmClass().KVO2_wrt_fdbc(id, 0, vorn::ExamGroundState::instance()->restartCounter);
}

// The checker's own words, when it has any, then the rule's message.
std::string incidentLine(const Incident& incident, const RuleDescription& rule) {
  std::string line = "Incident " + std::to_string(incident.id) + ": " + incident.text;
  if (!incident.text.empty() && !rule.message.empty()) line += " — ";
  return line + rule.message;
}

void reportUnknown(std::int32_t id) { std::cerr << "Rules: there is no such rule " << id << std::endl; }

bool figurRecording() {
  const zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
  return area && area->isFigurRecording();
}

}  // namespace

// Rules come first because initSounds walks the table and stores a sound in its rows.
RulesManager::RulesManager() : context(new RulesContext) {
  initRules();
  initSounds();
  reset();
}

RulesManager::RulesManager(const RulesManager&) = default;

RulesManager& RulesManager::operator=(const RulesManager&) = default;

RulesManager::~RulesManager() = default;

// The row number links rule and file: rule 6 loads 6.wav from the sound folder. A missing file
// leaves that rule's sound null; the rule still scores, and startNextMessage passes over its
// message.
void RulesManager::initSounds() {
  osgAudio::SoundManager* manager = osgAudio::SoundManager::instance();
  for (std::size_t n = 0; n < rules.size(); ++n) {
    const std::string path = kSoundFolder + std::to_string(n) + ".wav";
    if (!osgDB::fileExists(path)) {
      std::cerr << "Failed to find sound for rule " << n << std::endl;
      continue;
    }
    osg::ref_ptr<osgAudio::SoundState> state = new osgAudio::SoundState("errmsg " + std::to_string(n));
    state->setSample(manager->getSample(path, true));
    state->setGain(10.0f);
    state->setPitch(1.0f);
    state->setRolloffFactor(2.0f);
    state->setReferenceDistance(10.0f);
    state->setPlay(false);
    state->setLooping(false);
    manager->addSoundState(state.get());
    rules[n].sound = new VornSoundState(state.get());
  }
}

void RulesManager::addChecker(RuleChecker* checker) { checkers.push_back(checker); }

// Each call takes one of two paths. During a replay the checkers stay idle and recorded events
// feed the queue; otherwise the checkers fill the context and their incidents are scored, logged,
// recorded and queued. Playing the queues is left to updateSounds.
void RulesManager::check(VornCarEntity* userCar, const StreetPosition& position) {
  ++checks;
  StateRecorder* recorder = StateRecorder::instance();
  GlobalCarSimState* global = GlobalCarSimState::instance();

  if (recorder->isReplaying()) {
    if (!inReplay) {
      // Saved once on entering the replay, before recorded sums overwrite it, and put back on the
      // first call after the replay.
      savedPenalty = global->getPenalty();
      inReplay = true;
    }
    if (recorder->isJustStartReplay()) {
      stopMessage();
      normalQueue.clear();
      urgentQueue.clear();
      normalPlaying = urgentPlaying = false;
      global->setPenalty(0);
      global->clearRuleNotice();
    }
    int id = 0, parameter = 0;
    osg::Vec3f where;
    if (recorder->getCurrentSound(id, parameter, where)) {
      normalQueue.push_back(id);
      // The recorded parameter is the running sum stored by putSound below, not one rule's points,
      // so it replaces the penalty instead of being added.
      global->setPenalty(parameter);
      // A recorded id may be anything: only a rule of the table is shown.
      if (knownRule(id)) global->noteRule(id, rule(id).message);
    }
    return;
  }
  if (inReplay) {
    global->setPenalty(savedPenalty);
    inReplay = false;
  }

  // A block stops new incidents only; updateSounds can still play queued messages.
  if (global->isIncidentGlobalBlock() || global->isReplayGlobalBlock() || figurRecording() || blocked ||
      maxPenaltyReached || !position.segment)
    return;

  for (const osg::ref_ptr<RuleChecker>& checker : checkers)
    if (checker.valid())
      checker->checkRule(context.get(), userCar, position.segment, position.order, position.headingAlong,
                         position.lane);

  VornCarModel* model = userCar ? userCar->getPhysics() : nullptr;
  const osg::Vec3f carPosition = model ? model->getPosition() : osg::Vec3f();
  for (const Incident& incident : context->getPushedRules()) {
    if (!knownRule(incident.id)) {
      // A checker's id beyond the table would score and speak nothing real.
      reportUnknown(incident.id);
      continue;
    }
    const RuleDescription& broken = rule(incident.id);
    const std::string line = incidentLine(incident, broken);
    std::cout << line << std::endl;
    // A negative sum counts as zero first: from -1, a rule of 3 points gives 3, not 2.
    if (global->getPenalty() < 0) global->setPenalty(0);
    global->setPenalty(global->getPenalty() + broken.penalty);
    TukSysClass::log("rules: " + line + " (+" + std::to_string(broken.penalty) + ", sum " +
                     std::to_string(global->getPenalty()) + ")");
    global->noteRule(incident.id, broken.message);
    logRule(incident.id);
    (incident.urgent ? urgentQueue : normalQueue).push_back(incident.id);
    // Stored after the addition, so a replay shows the sum with this incident included.
    recorder->putSound(global->now(), incident.id, global->getPenalty(), carPosition);
    // A fatal incident ends recording and blocks judging and the car, yet the loop goes on, so
    // other incidents from the same call are still scored.
    if (incident.fatal) {
      recorder->stopContinuousRecording();
      recorder->stopManualRecord();
      global->setIncidentGlobalBlock(true);
      blocked = true;
      if (model) {
        model->setBlocked(true);
        model->setStarted(false, false, 0, VornCarState::ENGINE_STOPPED_BY_RULES);
      }
    }
  }
  // Without this the same incidents would be scored again on the next call.
  context->clear();

  // Runs after the incidents of this call are added. Rules 5 and 6 carry 3 points each: the first
  // leaves 3, the second gives 6 and triggers this. It happens once, since blocked ends later
  // calls early until reset.
  if (global->getCheckMaxPenalty() && !maxPenaltyReached && global->getPenalty() >= 5) {
    maxPenaltyReached = true;
    blocked = true;
    normalQueue.push_back(kMaxPenaltyRule);
    logRule(kMaxPenaltyRule);
    TukSysClass::log("rules: rule " + std::to_string(kMaxPenaltyRule) + ": " + rule(kMaxPenaltyRule).message +
                     " (sum " + std::to_string(global->getPenalty()) + ")");
    global->noteRule(kMaxPenaltyRule, rule(kMaxPenaltyRule).message);
    // A fatal incident in the same call may have stopped the car already.
    if (model && !model->isBlocked()) {
      model->setBlocked(true);
      model->setStarted(false, false, 1, VornCarState::ENGINE_STOPPED_BY_RULES);
    }
  }
}

// A message stays at the front of its queue while it plays and is popped when it ends; the playing
// flags tell which queue that is. New ids go to the back, so front() remains the playing one.
void RulesManager::updateSounds(VornCarEntity* userCar) {
  if (normalQueue.empty() && urgentQueue.empty()) return;
  GlobalCarSimState* global = GlobalCarSimState::instance();
  VornCarModel* model = userCar ? userCar->getPhysics() : nullptr;
  const osg::Vec3f carPosition = model ? model->getPosition() : osg::Vec3f();
  const double elapsed = global->now() - messageStart;
  auto follow = [&] {
    if (currentMessage.valid() && currentMessage->getSoundState())
      currentMessage->getSoundState()->setPosition(carPosition);
  };

  if (normalPlaying) {
    follow();
    // A normal message ends when its time is up or an urgent one waits. Another normal one also
    // cuts it, but only with the maximum-penalty check off. A cut message is dropped, not resumed.
    const bool cut = elapsed > rule(normalQueue.front()).duration ||
                     !urgentQueue.empty() || (normalQueue.size() > 1 && !global->getCheckMaxPenalty());
    if (cut) {
      normalPlaying = false;
      normalQueue.pop_front();
      stopMessage();
    }
  }
  if (urgentPlaying) {
    follow();
    if (elapsed > rule(urgentQueue.front()).duration) {
      urgentPlaying = false;
      urgentQueue.pop_front();
      stopMessage();
    }
  }
  if (normalPlaying || urgentPlaying) return;
  startNextMessage(userCar);
}

// Urgent entries go first. A rule without a sound is skipped within this call, whereas an unknown
// id is dropped and ends it, leaving the rest to the next updateSounds.
void RulesManager::startNextMessage(VornCarEntity* userCar) {
  for (;;) {
    const bool urgent = !urgentQueue.empty();
    std::deque<std::int32_t>& queue = urgent ? urgentQueue : normalQueue;
    if (queue.empty()) return;
    const std::int32_t id = queue.front();
    if (!knownRule(id)) {
      // A recorded id may be anything, negative too: never index with it.
      reportUnknown(id);
      queue.pop_front();
      return;
    }
    VornSoundState* sound = rule(id).sound.get();
    if (!sound) {
      // Its file was missing (said at start): nothing to play, so nothing
      // to wait for.
      queue.pop_front();
      continue;
    }
    messageStart = GlobalCarSimState::instance()->now();
    (urgent ? urgentPlaying : normalPlaying) = true;
    currentMessage = sound;
    VornCarModel* model = userCar ? userCar->getPhysics() : nullptr;
    currentMessage->play(model ? model->getPosition() : osg::Vec3f(), false);
    return;
  }
}

void RulesManager::stopMessage() {
  if (currentMessage.valid()) currentMessage->stop();
}

// Also run by the constructor, before checkers are added. The rule table, its sounds and the
// global penalty sum are left as they are. Checkers are reset too, so that lanes, streets and
// timers remembered before a restart are not used after it.
void RulesManager::reset() {
  stopMessage();
  currentMessage = nullptr;
  normalQueue.clear();
  urgentQueue.clear();
  blocked = false;
  maxPenaltyReached = false;
  inReplay = false;
  savedPenalty = 0;
  normalPlaying = urgentPlaying = false;
  for (const osg::ref_ptr<RuleChecker>& checker : checkers)
    if (checker.valid()) checker->reset();
}
