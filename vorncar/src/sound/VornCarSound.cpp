// The car's sound: slots filled by the factory, the sound states made from
// them, and the engine, starter, impact and crash playing every frame.
#include <params/Kvo2ParmClass.h>
#include <sound/VornSound.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>

#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundNode.h>
#include <osgAudio/SoundState.h>

#include <string>

namespace {

// The starter, impact and crash timings are all differences between two readings of this clock,
// compared with a slot's length.
double now() { return osgAudio::SoundManager::instance()->now(); }

// Looks up a slot by number and checks the range against N, which the compiler takes from the
// array, so the bound follows the array's declared size.
template <size_t N>
const VornCarSound::Slot& slotAt(const VornCarSound::Slot (&slots)[N], int n) {
  // Static because a reference to it is returned: it has to outlive the call, and every bad number
  // shares it.
  static const VornCarSound::Slot empty;
  return n >= 0 && static_cast<size_t>(n) < N ? slots[n] : empty;
}

}  // namespace

VornCarSound::VornCarSound(int carNumber, float factor) : modelNumber_(carNumber), factor_(factor) {
  // Asked once: the engine update runs every frame for every car.
  Kvo2ParmClass parm;
  truck_ = parm.isVodez();
}

// Each member is copied by hand, so a new field has to be added here too. The sound states are
// held by pointer and the group copies its children shallowly, so the copy plays through the same
// states as the original. The busy flags and times are plain values and go their own way
// afterwards.
VornCarSound::VornCarSound(const VornCarSound& other)
    : osg::Group(other),
      active_(other.active_),
      modelNumber_(other.modelNumber_),
      factor_(other.factor_),
      truck_(other.truck_),
      starter_(other.starter_),
      rpm_(other.rpm_),
      backGear_(other.backGear_),
      crashes_(other.crashes_),
      starterState_(other.starterState_),
      engine_(other.engine_),
      crashStates_(other.crashStates_),
      backGearState_(other.backGearState_),
      soundStates(other.soundStates),
      soundEvents(other.soundEvents),
      starting_(other.starting_),
      starterTime_(other.starterTime_),
      crashBusy_(other.crashBusy_),
      crashTime_(other.crashTime_),
      lastCrash_(other.lastCrash_),
      udarBusy_(other.udarBusy_),
      udarTime_(other.udarTime_),
      lastUdar_(other.lastUdar_),
      requests_(other.requests_) {
  for (int i = 0; i < 3; ++i) {
    udar_[i] = other.udar_[i];
    udarStates_[i] = other.udarStates_[i];
  }
  // tts_, pkr_ and kmz_ are plain arrays, which the initialiser list cannot copy from another
  // object, hence the loops.
  for (int i = 0; i < kNumTts; ++i) tts_[i] = other.tts_[i];
  for (int i = 0; i < kNumPkr; ++i) pkr_[i] = other.pkr_[i];
  for (int i = 0; i < kNumKmz; ++i) kmz_[i] = other.kmz_[i];
  for (int i = 0; i < kNumTts; ++i) ttsPrompts_[i] = other.ttsPrompts_[i];
  for (int i = 0; i < kNumPkr; ++i) pkrPrompts_[i] = other.pkrPrompts_[i];
  for (int i = 0; i < kNumKmz; ++i) kmzPrompts_[i] = other.kmzPrompts_[i];
}

VornCarSound::~VornCarSound() = default;

// Once the list is full the older half goes in one erase, so it isn't trimmed on every call and
// never grows past kMaxRequests.
void VornCarSound::note(const std::string& request) {
  // Only the latest requests are kept: the engine asks every frame.
  if (requests_.size() >= kMaxRequests) requests_.erase(requests_.begin(), requests_.begin() + kMaxRequests / 2);
  requests_.push_back(request);
}

// ---- slots ----

void VornCarSound::addCrash(const std::string& file, float length) {
  Slot s;
  set(s, file, length);
  // The order of the calls gives the index that playCrash and getCrashState take later.
  crashes_.push_back(s);
}

// A number out of range is ignored here, while the getters below answer it with the shared empty
// slot.
void VornCarSound::setTts(int n, const std::string& file, float length) {
  if (n >= 0 && n < kNumTts) set(tts_[n], file, length);
}
void VornCarSound::setPkr(int n, const std::string& file, float length) {
  if (n >= 0 && n < kNumPkr) set(pkr_[n], file, length);
}
void VornCarSound::setKmz(int n, const std::string& file, float length) {
  if (n >= 0 && n < kNumKmz) set(kmz_[n], file, length);
}
const VornCarSound::Slot& VornCarSound::getTts(int n) const { return slotAt(tts_, n); }
const VornCarSound::Slot& VornCarSound::getPkr(int n) const { return slotAt(pkr_, n); }
const VornCarSound::Slot& VornCarSound::getKmz(int n) const { return slotAt(kmz_, n); }

// ---- sound states ----

osgAudio::SoundState* VornCarSound::makeState(const std::string& name, const Slot& slot, float gain,
                                              float referenceDistance, bool play) {
  osgAudio::SoundManager* m = osgAudio::SoundManager::instance();
  osg::ref_ptr<osgAudio::SoundState> s = new osgAudio::SoundState(name);
  s->setSample(m->getSample(slot.file, true));
  s->setGain(gain);
  s->setPitch(1.f);
  s->setRolloffFactor(2.f);
  s->setReferenceDistance(referenceDistance);
  // Every state made here starts as looping; playUdar and playCrash turn that off just before they
  // play.
  s->setLooping(true);
  s->setPlay(play);
  m->addSoundState(s.get());
  // release() gives up the reference without deleting the object, so the caller has to take the
  // raw pointer into a ref_ptr.
  return s.release();
}

// Runs after the slots are filled, since a slot without a file gets no state and the play methods
// then skip it. Call it once: a second call would add new nodes beside those already in the group.
void VornCarSound::init() {
  VornSoundFactory* factory = VornSoundFactory::instance();
  // Added to the state names to tell the cars apart: model number 7 gives "starter7" and "crash 0
  // 7".
  const std::string number = std::to_string(modelNumber_);
  auto addNode = [this](osgAudio::SoundState* s) {
    osg::ref_ptr<osgAudio::SoundNode> node = new osgAudio::SoundNode;
    node->setSoundState(s);
    addChild(node.get());
  };
  if (!starter_.file.empty()) {
    starterState_ = factory->createSoundState("starter" + number, starter_.file, 1.f, 1.f, 1.f, 1.f, false);
    addNode(starterState_.get());
  }
  if (!rpm_.file.empty()) {
    osgAudio::SoundState* s = factory->createSoundState("rpm" + number, rpm_.file, 1.f, 1.f, 1.f, 1.f, false);
    addNode(s);
    engine_ = new VornSoundState(s);
  }
  // Crash sounds are placed where the crash happens: no node.
  crashStates_.clear();
  for (size_t i = 0; i < crashes_.size(); ++i) {
    const std::string name = "crash " + std::to_string(i) + " " + number;
    // An empty slot still takes a null place, so that crashStates_ and crashes_ keep the same
    // indexes.
    crashStates_.push_back(crashes_[i].file.empty() ? nullptr : makeState(name, crashes_[i], 5.f * factor_, 10.f, false));
  }
  if (!backGear_.file.empty()) {
    // Made with play on, unlike the crash and impact states.
    backGearState_ = makeState("backGear" + number, backGear_, factor_, 0.5f, true);
    addNode(backGearState_.get());
  }
  // The order has to follow UdarType, whose values index udar_ and udarStates_.
  static const char* const kUdarNames[3] = {"udarHigh", "udarMid", "udarLow"};
  for (int i = 0; i < 3; ++i) {
    if (udar_[i].file.empty()) continue;
    udarStates_[i] = makeState(kUdarNames[i] + number, udar_[i], factor_, 10.f, false);
    addNode(udarStates_[i].get());
  }
}

osgAudio::SoundState* VornCarSound::getStarterState() const { return starterState_.get(); }
osgAudio::SoundState* VornCarSound::getEngineState() const {
  return engine_.valid() ? engine_->getSoundState() : nullptr;
}
osgAudio::SoundState* VornCarSound::getCrashState(int index) const {
  return index >= 0 && static_cast<size_t>(index) < crashStates_.size() ? crashStates_[index].get() : nullptr;
}
osgAudio::SoundState* VornCarSound::getBackGearState() const { return backGearState_.get(); }
osgAudio::SoundState* VornCarSound::getUdarState(UdarType type) const {
  return type >= UDAR_HIGH && type <= UDAR_LOW ? udarStates_[type].get() : nullptr;
}

// ---- named states and events ----

void VornCarSound::addSoundState(const std::string& name, const std::string& file) {
  osgAudio::SoundState* s = VornSoundFactory::instance()->createSoundState(
      name + std::to_string(modelNumber_), file, 2.f, 1.f, 10.f, 2.f, false);
  osg::ref_ptr<osgAudio::SoundNode> node = new osgAudio::SoundNode;
  node->setSoundState(s);
  addChild(node.get());
  // The map key is the bare name, without the car number, and callers use that. Adding a name
  // again replaces the entry, but the node added earlier stays a child.
  soundStates[name] = new VornSoundState(s);
}

void VornCarSound::addSoundEvent(const std::string& name, const std::string& file, double period) {
  osgAudio::SoundState* s = VornSoundFactory::instance()->createSoundState(
      name + std::to_string(modelNumber_), file, 2.f, 1.f, 10.f, 2.f, false);
  osg::ref_ptr<osgAudio::SoundNode> node = new osgAudio::SoundNode;
  node->setSoundState(s);
  addChild(node.get());
  soundEvents[name] = new VornSoundEvent(s, static_cast<float>(period));
}

VornSoundState* VornCarSound::getSoundState(const std::string& name) const {
  auto it = soundStates.find(name);
  return it == soundStates.end() ? nullptr : it->second.get();
}

VornSoundEvent* VornCarSound::getSoundEvent(const std::string& name) const {
  auto it = soundEvents.find(name);
  return it == soundEvents.end() ? nullptr : it->second.get();
}

// The request is noted before the lookup, so an unknown name is recorded too and then plays
// nothing.
void VornCarSound::playSoundState(const std::string& name, bool loop) {
  note("state " + name);
  if (VornSoundState* s = getSoundState(name)) s->play(loop);
}

void VornCarSound::playSoundState(const std::string& name, double gain, bool loop) {
  note("state " + name);
  if (VornSoundState* s = getSoundState(name)) s->play(static_cast<float>(gain), loop);
}

void VornCarSound::stopSoundState(const std::string& name) {
  note("stop " + name);
  if (VornSoundState* s = getSoundState(name)) s->stop();
}

bool VornCarSound::isSoundStatePlaying(const std::string& name) {
  VornSoundState* s = getSoundState(name);
  return s && s->getSoundState() && s->getSoundState()->isPlaying();
}

void VornCarSound::playSoundEvent(const std::string& name) {
  note("event " + name);
  if (VornSoundEvent* e = getSoundEvent(name)) e->playEvent();
}

void VornCarSound::playSoundEvent(const std::string& name, const osg::Vec3f& position) {
  note("event " + name);
  if (VornSoundEvent* e = getSoundEvent(name)) e->playEvent(position);
}

void VornCarSound::playPeriodSoundEvent(const std::string& name) {
  note("event " + name);
  if (VornSoundEvent* e = getSoundEvent(name)) e->playEventWithPeriod();
}

// ---- engine ----

void VornCarSound::stepGain(double target, double dt) {
  // Callers must have checked that the engine and its state exist.
  osgAudio::SoundState* s = engine_->getSoundState();
  // A dt of 0.016 gives a step of 0.02, and 0.032 gives 0.04.
  const float step = static_cast<float>(dt * 0.02 / 0.016);
  const float c = s->getGain();
  // Moves by whole steps and stays put within one step of the target, so
  // the fade speed does not depend on the frame rate.
  if (target > c + step) s->setGain(c + step);
  else if (target < c - step) s->setGain(c - step);
}

void VornCarSound::playGearSound(VornCarState* state, double throttle, double speed, double rpm, int gear,
                                 int numGears, double dt, int place) {
  note("engine " + std::to_string(place));
  // While the starter runs, gain and pitch are left alone. The call that starts the loop returns
  // as well, so the first adjustment comes with the next call.
  if (starting_) {
    // The engine loop starts once the starter has run its full length.
    if (now() - starterTime_ > starter_.length) {
      starting_ = false;
      if (engine_.valid()) engine_->play(true);
    }
    return;
  }
  if (!engine_.valid() || !engine_->getSoundState()) return;
  const bool cityCar = !truck_ && place == 1;
  // With factor_ 1 the target runs from 0.5 at no throttle to 1.5 at full. In top gear that 1.5
  // becomes 0.9, or 0.3 for a city car.
  double target = factor_ * (throttle + 0.5);
  if (gear == numGears) target *= cityCar ? 0.2 : 0.6;
  stepGain(target, dt);

  double pitch;
  if (cityCar) {
    // Squeezes the revs towards 1000: 3000 rpm gives 1.8 instead of 3.
    pitch = ((rpm - 1000.0) * 0.4 + 1000.0) / 1000.0;
  } else if (rpm <= 1000.0) {
    pitch = 1.0;
  } else {
    // Joins the idle pitch of 1.0 without a jump and flattens out below 2.25: 2000 rpm gives
    // 1.625.
    pitch = 1.0 + (rpm - 1000.0) / (0.8 * rpm);
    if (state && state->isAutoGearBox() && gear >= 1 && gear <= 5) pitch += 0.1 * gear;
  }
  static const double kSpeedDivisor[5] = {30.0, 40.0, 50.0, 60.0, 70.0};
  // A missing state counts as a manual gearbox. The same speed adds less in a higher gear: 30 adds
  // 1.0 in first and 0.6 in third. The gear check also keeps the index inside the table.
  if (!(state && state->isAutoGearBox()) && gear >= 1 && gear <= 5) pitch += speed / kSpeedDivisor[gear - 1];
  engine_->getSoundState()->setPitch(static_cast<float>(pitch));
}

void VornCarSound::playGearSoundFalling(double dt, int /*gear*/) {
  note("engine falling");
  if (!engine_.valid() || !engine_->getSoundState() || !engine_->isPlaying()) return;
  // The target lies below the stop limit of 0.1 on purpose, because stepGain rests within one step
  // of it. With a step of 0.02 the gain comes to rest at 0.07 or less, so the stop below is
  // reached.
  stepGain(0.05, dt);
  if (engine_->getSoundState()->getGain() < 0.1f) engine_->stop();
}

void VornCarSound::startGearSound() {
  note("gear start");
  if (engine_.valid()) engine_->play(true);
}

void VornCarSound::stopGearSound() {
  note("gear stop");
  if (engine_.valid()) engine_->stop();
}

void VornCarSound::playStarter() {
  note("starter");
  if (!starterState_.valid()) return;
  starterState_->setPlay(true);
  starterState_->setLooping(false);
  osgAudio::SoundManager::instance()->pushSoundEvent(starterState_.get(), 100);
  // From here playGearSound has to keep being called, as it is what notices the starter's end and
  // starts the engine loop.
  starting_ = true;
  starterTime_ = now();
}

void VornCarSound::playUdar(UdarType type) {
  note("udar " + std::to_string(static_cast<int>(type)));
  if (type < UDAR_HIGH || type > UDAR_LOW) return;
  // All three impact sounds must exist, or none is played.
  for (const auto& s : udarStates_)
    if (!s.valid()) return;
  const double t = now();
  // One impact at a time: calls of any type wait for the last one's end.
  if (udarBusy_ && t - udarTime_ > udar_[lastUdar_].length) udarBusy_ = false;
  // The wait uses the length of the impact that sounded last, not of the one asked for. A dropped
  // call leaves udarTime_ alone, so steady calls do not prolong the wait.
  if (udarBusy_) return;
  osgAudio::SoundState* s = udarStates_[type].get();
  s->setPlay(true);
  s->setLooping(false);
  osgAudio::SoundManager::instance()->pushSoundEvent(s, 100);
  udarBusy_ = true;
  udarTime_ = t;
  lastUdar_ = type;
}

void VornCarSound::playCrash(osg::Vec3f position, int index) {
  note("crash " + std::to_string(index));
  if (index < 0 || static_cast<size_t>(index) >= crashStates_.size()) return;
  lastCrash_ = index;
  const double t = now();
  // With a length of 2, calls at 0, 1.5 and 3 sound only once, since each one restarts the wait; a
  // call at 5.5 sounds again. The length is that of the crash now asked for.
  if (crashBusy_) {
    // A contact that goes on keeps the block alive: the crash sounds once.
    if (crashes_[index].length < t - crashTime_) crashBusy_ = false;
    else crashTime_ = t;
    if (crashBusy_) return;
  }
  osgAudio::SoundState* s = crashStates_[index].get();
  if (!s) return;
  s->setPlay(true);
  s->setLooping(false);
  // The crash states have no node to place them, so the position is set before the event is
  // pushed.
  s->setPosition(position);
  osgAudio::SoundManager::instance()->pushSoundEvent(s, 100);
  crashBusy_ = true;
  crashTime_ = t;
}

void VornCarSound::checkVicinityWithUser(const osg::Vec3f& car, const osg::Vec3f& user) {
  if (!engine_.valid()) return;
  const float d2 = (car - user).length2();
  // The limits are squared distances, 15 to stop and 10 to start. Between them the engine stays as
  // it is, so a car hovering around one limit does not switch on and off.
  if (d2 > 225.f && engine_->isPlaying()) engine_->stop();
  else if (d2 < 100.f && !engine_->isPlaying()) engine_->play(true);
}
