// The car sound until the car's assembly brings the slots and the playing
// side: named states and events are held and started as asked, and every
// request is listed so a car's steps can be checked without a sound device.
#include <VornSound.h>
#include <vorncar/VornCarSound.h>

#include <algorithm>
#include <string>

VornCarSound::VornCarSound(int modelNumber, float factor) : modelNumber_(modelNumber), factor_(factor) {}

VornCarSound::VornCarSound(const VornCarSound& other)
    : osg::Group(other),
      modelNumber_(other.modelNumber_),
      factor_(other.factor_),
      playing_(other.playing_),
      soundStates(other.soundStates),
      soundEvents(other.soundEvents),
      gearSoundOn_(other.gearSoundOn_),
      gearGain_(other.gearGain_),
      requests_(other.requests_) {}

VornCarSound::~VornCarSound() = default;

// A full list loses its older half in one go, so the costly shift at the front of the vector comes
// once per kMaxRequests / 2 entries and not with each request.
void VornCarSound::note(const std::string& request) {
  // Only the latest requests are kept: the engine asks every frame.
  if (requests_.size() >= kMaxRequests) requests_.erase(requests_.begin(), requests_.begin() + kMaxRequests / 2);
  requests_.push_back(request);
}

void VornCarSound::init() {}

// The factory gets the name with the model number added, while the map keeps the plain name:
// "alarm" of model 3 is created as "alarm3" and found as "alarm". Adding a name again replaces the
// state held under it.
void VornCarSound::addSoundState(const std::string& name, const std::string& file) {
  osgAudio::SoundState* s = VornSoundFactory::instance()->createSoundState(
      name + std::to_string(modelNumber_), file, 1.f, 1.f, 1.f, 1.f, false);
  soundStates[name] = new VornSoundState(s);
}

void VornCarSound::addSoundEvent(const std::string& name, const std::string& file, double length) {
  osgAudio::SoundState* s = VornSoundFactory::instance()->createSoundState(
      name + std::to_string(modelNumber_), file, 1.f, 1.f, 1.f, 1.f, false);
  soundEvents[name] = new VornSoundEvent(s, static_cast<float>(length));
}

VornSoundState* VornCarSound::getSoundState(const std::string& name) const {
  auto it = soundStates.find(name);
  return it == soundStates.end() ? nullptr : it->second.get();
}

VornSoundEvent* VornCarSound::getSoundEvent(const std::string& name) const {
  auto it = soundEvents.find(name);
  return it == soundEvents.end() ? nullptr : it->second.get();
}

// The request and the playing mark are set before the lookup, so a name that was never added still
// counts as playing. The lookup with [] leaves a null entry for such a name, and getSoundState
// goes on answering null for it.
void VornCarSound::playSoundState(const std::string& name, bool loop) {
  note("state " + name);
  playing_[name] = true;
  if (VornSoundState* s = soundStates[name].get()) s->play(loop);
}

void VornCarSound::playSoundState(const std::string& name, double gain, bool loop) {
  note("state " + name);
  playing_[name] = true;
  if (VornSoundState* s = soundStates[name].get()) s->play(static_cast<float>(gain), loop);
}

void VornCarSound::stopSoundState(const std::string& name) {
  note("stop " + name);
  playing_[name] = false;
  if (VornSoundState* s = soundStates[name].get()) s->stop();
}

// Answers from the requests, not from the sound itself: a state started without a loop counts as
// playing until stopSoundState is called for it. Using find keeps a mere question from adding an
// entry.
bool VornCarSound::isSoundStatePlaying(const std::string& name) {
  auto it = playing_.find(name);
  return it != playing_.end() && it->second;
}

// Events are listed but leave playing_ alone, so isSoundStatePlaying knows nothing of them.
void VornCarSound::playSoundEvent(const std::string& name) {
  note("event " + name);
  if (VornSoundEvent* e = getSoundEvent(name)) e->playEvent();
}

void VornCarSound::playPeriodSoundEvent(const std::string& name) {
  note("event " + name);
  if (VornSoundEvent* e = getSoundEvent(name)) e->playEventWithPeriod();
}

void VornCarSound::playGearSound(VornCarState* state, double throttle, double speed, double rpm, int gear,
                                 int numGears, double dt, int place) {
  // The gain follows the throttle by at most 0.02 per 16 ms.
  const double step = 0.02 * dt / 0.016;
  const double target = std::min(1.0, std::max(0.05, throttle));
  // The difference is clamped both ways, so the gain rises and falls at the same rate. At dt 0.032
  // the step is 0.04: with full throttle a gain of 0.5 becomes 0.54, and one of 0.98 stops at 1.
  gearGain_ += std::max(-step, std::min(step, target - gearGain_));
  gearSoundOn_ = true;
  note("engine " + std::to_string(place));
}

void VornCarSound::playGearSoundFalling(double dt, int gear) {
  note("engine falling");
  const double step = 0.02 * dt / 0.016;
  // Falls at the rate playGearSound uses, down to 0.05. The sound goes off below 0.1, before that
  // floor is reached: at 16 ms a gain of 0.13 gives 0.11, still on, then 0.09, off.
  gearGain_ = std::max(0.05, gearGain_ - step);
  if (gearGain_ < 0.1) gearSoundOn_ = false;
}

void VornCarSound::startGearSound() {
  note("gear start");
  gearSoundOn_ = true;
}

void VornCarSound::stopGearSound() {
  note("gear stop");
  gearSoundOn_ = false;
}

void VornCarSound::playStarter() { note("starter"); }

void VornCarSound::playUdar(UdarType type) { note("udar " + std::to_string(static_cast<int>(type))); }

void VornCarSound::playCrash(osg::Vec3f position, int index) { note("crash " + std::to_string(index)); }

void VornCarSound::playPkr(int n) { note("pkr " + std::to_string(n)); }

void VornCarSound::playKmz(int n) { note("kmz " + std::to_string(n)); }
