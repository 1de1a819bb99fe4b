/*
 * Prepares sound states and starts them in two ways. VornSoundState sets the play flag of the
 * state itself, while VornSoundEvent pushes the state to the manager as a one-shot event and notes
 * the manager's time for the period test. Both wrappers do nothing when they hold no state.
 */
#include <sound/VornSound.h>

#include <kvo/world.h>

#include <osgAudio/SoundManager.h>

using osgAudio::SoundManager;

VornSoundFactory* VornSoundFactory::instance() {
  return &kvo::World::current().slot<VornSoundFactory>([] { return VornSoundFactory(); });
}

osgAudio::SoundState* VornSoundFactory::createSoundState(const std::string& name, const std::string& file,
                                                         float gain, float pitch, float referenceDistance,
                                                         float rolloffFactor, bool looping) {
  SoundManager* m = SoundManager::instance();
  auto* state = new osgAudio::SoundState(name);
  state->setSample(m->getSample(file, true));
  state->setGain(gain);
  state->setPitch(pitch);
  state->setReferenceDistance(referenceDistance);
  state->setRolloffFactor(rolloffFactor);
  state->setLooping(looping);
  state->setPlay(false);
  state->allocateSource(100, true);
  return state;
}

VornSoundState::VornSoundState(osgAudio::SoundState* state) : state_(state) {}

void VornSoundState::play(bool looping) {
  if (!state_.valid()) return;
  state_->setLooping(looping);
  state_->setPlay(true);
}

void VornSoundState::play(float gain, bool looping) {
  if (!state_.valid()) return;
  // The gain stays on the state, so a later play(looping) uses it too.
  state_->setGain(gain);
  play(looping);
}

void VornSoundState::play(const osg::Vec3f& position, bool looping) {
  if (!state_.valid()) return;
  state_->setPosition(position);
  play(looping);
}

void VornSoundState::stop() {
  if (state_.valid()) state_->setPlay(false);
}

bool VornSoundState::isPlaying() const { return state_.valid() && state_->isPlaying(); }

VornSoundEvent::VornSoundEvent(osgAudio::SoundState* state, float period) : state_(state), period_(period) {}

void VornSoundEvent::playEvent() {
  if (!state_.valid()) return;
  // The state may have been left looping by another user, and an event has to end by itself.
  state_->setLooping(false);
  SoundManager::instance()->pushSoundEvent(state_.get(), 100);
  started_ = true;
  // Noted for direct calls too, so they also hold back playEventWithPeriod.
  lastStart_ = SoundManager::instance()->now();
}

void VornSoundEvent::playEvent(const osg::Vec3f& position) {
  if (!state_.valid()) return;
  state_->setPosition(position);
  playEvent();
}

void VornSoundEvent::playEventWithPeriod() {
  if (!state_.valid()) return;
  // With a period of 2 and a start at 10.0, a call at 11.5 is dropped and one at 12.0 plays. The
  // first call is not held back, as started_ is still false.
  if (started_ && SoundManager::instance()->now() - lastStart_ < period_) return;
  playEvent();
}
