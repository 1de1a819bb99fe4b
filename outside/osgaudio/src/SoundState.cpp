/*
 * Plays one sample through a voice borrowed from the SoundManager. Setters store their value and,
 * when the voice has a device source, pass it on at once; start() sends the whole set through
 * applyAll(). Without a source the sound is silent, and its progress is reckoned from the
 * manager's clock and the pitch. The end of a sound is noticed only when poll() runs, through
 * isPlaying() or the manager, and that is when the voice goes back.
 */
#include <osgAudio/SoundState.h>

#include <AL/al.h>

#include <osgAudio/SoundManager.h>
#include "Device.h"

namespace osgAudio {

SoundState::SoundState(const std::string& name) { setName(name); }

// The copy starts stopped and does not take over voice_, since a voice has one owner.
SoundState::SoundState(const SoundState& other, const osg::CopyOp& op)
    : osg::Object(other, op),
      sample_(other.sample_),
      gain_(other.gain_),
      pitch_(other.pitch_),
      looping_(other.looping_),
      referenceDistance_(other.referenceDistance_),
      rolloff_(other.rolloff_),
      ambient_(other.ambient_),
      position_(other.position_),
      velocity_(other.velocity_),
      play_(false),
      priority_(other.priority_) {}

// Gives the voice back so the manager is not left with an owner that no longer exists.
SoundState::~SoundState() { stopVoice(); }

// The device source of the held voice, 0 when silent or none.
static unsigned sourceOf(int voice);

void SoundState::setSample(Sample* sample) {
  if (sample == sample_.get()) return;
  // Asked before stopVoice(), which would make the answer false. A playing state starts the new
  // sample from its beginning.
  const bool wasPlaying = isPlaying();
  stopVoice();
  sample_ = sample;
  if (wasPlaying) start();
  else play_ = false;
}

void SoundState::setGain(float gain) {
  gain_ = gain;
  if (unsigned s = sourceOf(voice_)) alSourcef(s, AL_GAIN, gain_);
}

void SoundState::setPitch(float pitch) {
  if (voice_ >= 0) elapsedSeconds();  // account the time played at the old pitch
  pitch_ = pitch;
  if (unsigned s = sourceOf(voice_)) alSourcef(s, AL_PITCH, pitch_ > 0.0f ? pitch_ : 1.0f);
}

void SoundState::setLooping(bool looping) {
  if (voice_ >= 0 && !sourceOf(voice_) && looping_ && !looping) {
    // A silent loop that stops looping goes on from where it is in the pass.
    const double d = sample_.valid() ? sample_->getDuration() : 0.0;
    double played = elapsedSeconds();
    // Drops the full passes: with a 2 s sample and 7 s played, three passes go and 1 s remains, so
    // the sound ends one second later at pitch 1.
    if (d > 0.0) played_ = played - d * static_cast<long long>(played / d);
  }
  looping_ = looping;
  if (unsigned s = sourceOf(voice_)) alSourcei(s, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
}

void SoundState::setReferenceDistance(float distance) {
  referenceDistance_ = distance;
  if (unsigned s = sourceOf(voice_)) alSourcef(s, AL_REFERENCE_DISTANCE, referenceDistance_);
}

void SoundState::setRolloffFactor(float factor) {
  rolloff_ = factor;
  if (unsigned s = sourceOf(voice_)) alSourcef(s, AL_ROLLOFF_FACTOR, rolloff_);
}

void SoundState::setAmbient(bool ambient) {
  ambient_ = ambient;
  // Ambient affects several source settings together, so all are sent again.
  if (voice_ >= 0) applyAll();
}

void SoundState::setPosition(const osg::Vec3& position) {
  position_ = position;
  if (unsigned s = sourceOf(voice_))
    if (!ambient_) alSource3f(s, AL_POSITION, position_.x(), position_.y(), position_.z());
}

void SoundState::setVelocity(const osg::Vec3& velocity) {
  velocity_ = velocity;
  if (unsigned s = sourceOf(voice_))
    if (!ambient_) alSource3f(s, AL_VELOCITY, velocity_.x(), velocity_.y(), velocity_.z());
}

// Asking a playing sound to play changes nothing; restart() is the way to begin again.
void SoundState::setPlay(bool play) {
  if (!play) {
    play_ = false;
    stopVoice();
    return;
  }
  if (isPlaying()) return;
  start();
}

void SoundState::restart() {
  stopVoice();
  start();
}

// The cast is needed because poll() gives the voice back when the sound has ended.
bool SoundState::isPlaying() const { return const_cast<SoundState*>(this)->poll(); }

// Takes no voice, so a true answer is no reservation; another state may get it before start().
bool SoundState::allocateSource(int priority, bool reg) {
  priority_ = priority;
  if (reg) SoundManager::instance()->addSoundState(this);
  // Sources are taken when a sound starts: report whether one is to be had.
  SoundManager* m = SoundManager::instance();
  if (voice_ >= 0) return true;
  if (m->numSourcesInUse() < m->numSources()) return true;
  for (const auto& v : m->voices_)
    if (v.owner && v.owner->priority_ < priority) return true;
  return false;
}

void SoundState::start() {
  play_ = true;
  if (!sample_.valid() || !sample_->valid() || sample_->frames() == 0) {
    play_ = false;  // nothing to play: silent
    return;
  }
  SoundManager* m = SoundManager::instance();
  // A voice already held is reused; otherwise this may displace a sound of lower priority.
  if (voice_ < 0) voice_ = m->acquireVoice(this);
  if (voice_ < 0) {
    play_ = false;  // every source busy with sounds that matter more
    return;
  }
  played_ = 0.0;
  clockAt_ = m->now();
  if (unsigned s = sourceOf(voice_)) {
    // OpenAL does not accept a new buffer on a playing source, so it is stopped first. Settings
    // follow before the play call, so the sound begins with them.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(sample_->buffer()));
    applyAll();
    alSourcePlay(s);
  }
}

void SoundState::stopVoice() {
  if (voice_ < 0) return;
  SoundManager::instance()->releaseVoice(voice_);
  voice_ = -1;
}

void SoundState::applyAll() {
  const unsigned s = sourceOf(voice_);
  if (!s) return;
  alSourcef(s, AL_GAIN, gain_);
  alSourcef(s, AL_PITCH, pitch_ > 0.0f ? pitch_ : 1.0f);
  alSourcei(s, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
  alSourcef(s, AL_REFERENCE_DISTANCE, referenceDistance_);
  alSourcef(s, AL_ROLLOFF_FACTOR, rolloff_);
  if (ambient_) {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // Overrides the rolloff sent above; with the relative zero position, the sound stays at the
    // listener.
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
  } else {
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(s, AL_POSITION, position_.x(), position_.y(), position_.z());
    alSource3f(s, AL_VELOCITY, velocity_.x(), velocity_.y(), velocity_.z());
  }
}

// Adds the clock time since the last call, scaled by pitch: 3 s at pitch 2 count as 6 s of sample.
// A clock that steps back adds nothing.
double SoundState::elapsedSeconds() const {
  const double t = SoundManager::instance()->now();
  if (t > clockAt_) played_ += (t - clockAt_) * (pitch_ > 0.0f ? pitch_ : 1.0f);
  clockAt_ = t;
  return played_;
}

// A paused source still counts as sounding and keeps its voice. A silent one ends when the time
// played reaches the sample's duration, unless it loops.
bool SoundState::poll() {
  if (voice_ < 0) return false;
  bool sounding;
  if (unsigned s = sourceOf(voice_)) {
    ALint st = AL_STOPPED;
    alGetSourcei(s, AL_SOURCE_STATE, &st);
    sounding = st == AL_PLAYING || st == AL_PAUSED;
  } else {
    const double played = elapsedSeconds();
    sounding = looping_ || !sample_.valid() || played < sample_->getDuration();
  }
  if (!sounding) {
    play_ = false;
    stopVoice();
  }
  return sounding;
}

// Also makes the context current, so callers can issue OpenAL calls on the result directly.
static unsigned sourceOf(int voice) {
  if (voice < 0 || !device::open()) return 0;
  SoundManager* m = SoundManager::instance();
  if (static_cast<unsigned>(voice) >= m->numSources()) return 0;
  device::makeCurrent();
  return m->sourceOfVoice(voice);
}

}  // namespace osgAudio
