/*
 * Shares a pool of voices among sound states, each voice backed by an OpenAL source or, when no
 * device is open, by no source at all. A state takes a voice index from acquireVoice() and hands
 * it back through releaseVoice(), while update() polls the owners so that finished sounds free
 * theirs. The device and its context live in one process-wide DeviceState that every OpenAL call
 * here depends on. Environment and listener keep their values while it is closed, and init() sends
 * them once it is open.
 */
#include <osgAudio/SoundManager.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <osg/Timer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include "Device.h"

namespace osgAudio {

namespace {

struct DeviceState {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // Plain pointers that own nothing; shutdown() uses them to release the buffers while the context
  // still exists.
  std::set<Sample*> buffers;
};

// Never destroyed: samples held by static objects may give back their
// buffers after main().
DeviceState& dev() {
  static DeviceState* d = new DeviceState;
  return *d;
}

// Unset, empty and "0" leave audio on; any other value, even "no", turns it off.
bool audioDisabled() {
  const char* v = std::getenv("KVO_NO_AUDIO");
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

namespace device {
bool open() { return dev().context != nullptr; }
// OpenAL calls act on whichever context is current, so this runs before them in case other code
// has switched it.
void makeCurrent() {
  if (dev().context && alcGetCurrentContext() != dev().context) alcMakeContextCurrent(dev().context);
}
void trackBuffer(Sample* s) { dev().buffers.insert(s); }
void untrackBuffer(Sample* s) { dev().buffers.erase(s); }
}  // namespace device

// ---------------------------------------------------------------------------

void AudioEnvironment::setDistanceModel(int model) {
  model_ = model;
  apply();
}
void AudioEnvironment::setDopplerFactor(float factor) {
  doppler_ = factor;
  apply();
}
void AudioEnvironment::setSoundVelocity(float velocity) {
  velocity_ = velocity;
  apply();
}

// A value out of range is not sent, so OpenAL keeps the setting it had. Model 2, for example,
// picks AL_INVERSE_DISTANCE_CLAMPED, while 7 changes nothing. A Doppler factor of 0 is valid, but
// the speed of sound must be above 0.
void AudioEnvironment::apply() const {
  if (!device::open()) return;
  device::makeCurrent();
  static const ALenum models[] = {AL_NONE,           AL_INVERSE_DISTANCE, AL_INVERSE_DISTANCE_CLAMPED,
                                  AL_LINEAR_DISTANCE, AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE,
                                  AL_EXPONENT_DISTANCE_CLAMPED};
  if (model_ >= 0 && model_ <= 6) alDistanceModel(models[model_]);
  if (doppler_ >= 0.0f) alDopplerFactor(doppler_);
  if (velocity_ > 0.0f) alSpeedOfSound(velocity_);
}

void Listener::setPosition(const osg::Vec3& p) {
  position_ = p;
  apply();
}
void Listener::setOrientation(const osg::Vec3& at, const osg::Vec3& up) {
  at_ = at;
  up_ = up;
  apply();
}
void Listener::setVelocity(const osg::Vec3& v) {
  velocity_ = v;
  apply();
}
void Listener::setGain(float gain) {
  gain_ = gain;
  apply();
}

// Takes position and both direction vectors from the view matrix and sends them in one apply().
// Velocity is left alone, since one matrix cannot tell it.
void Listener::setFromViewMatrix(const osg::Matrixd& view) {
  osg::Vec3d eye, centre, up;
  view.getLookAt(eye, centre, up, 1.0);
  position_ = eye;
  osg::Vec3d at = centre - eye;
  at.normalize();
  at_ = at;
  up_ = up;
  apply();
}

void Listener::apply() const {
  if (!device::open()) return;
  device::makeCurrent();
  alListener3f(AL_POSITION, position_.x(), position_.y(), position_.z());
  alListener3f(AL_VELOCITY, velocity_.x(), velocity_.y(), velocity_.z());
  // OpenAL expects the "at" vector first and "up" after it in one array.
  const ALfloat orient[6] = {at_.x(), at_.y(), at_.z(), up_.x(), up_.y(), up_.z()};
  alListenerfv(AL_ORIENTATION, orient);
  alListenerf(AL_GAIN, gain_);
}

// ---------------------------------------------------------------------------

SoundManager* SoundManager::instance() {
  // The process's one: the device it drives is the process's. Never
  // destroyed: states held by static objects may outlive main().
  return kvo::World::process().slot<SoundManager*>([] {
    auto* m = new SoundManager;
    m->ref();
    return m;
  });
}

// Silent voices exist from the start, so states can play, timed by the clock, before init() is
// called.
SoundManager::SoundManager() { makeSilentVoices(128); }

SoundManager::~SoundManager() { shutdown(); }

void SoundManager::makeSilentVoices(unsigned n) {
  voices_.assign(n, Voice{});
}

// Starts from a clean state by shutting down first, which stops every playing sound. Running
// silently also counts as success, so callers learn about the device from hasDevice(), not from
// the result.
bool SoundManager::init(unsigned numSources, float soundVelocity, bool displayInitMsgs) {
  shutdown();
  initialized_ = true;
  // The device is closed at this point, so this only stores the value; environment_.apply() below
  // sends it.
  environment_.setSoundVelocity(soundVelocity);
  if (numSources == 0) numSources = 1;
  DeviceState& d = dev();
  if (!audioDisabled()) d.device = alcOpenDevice(nullptr);
  if (d.device) {
    d.context = alcCreateContext(d.device, nullptr);
    // A half-opened device is undone completely, because a null context is what marks silent
    // running everywhere else.
    if (!d.context || !alcMakeContextCurrent(d.context)) {
      if (d.context) alcDestroyContext(d.context);
      d.context = nullptr;
      alcCloseDevice(d.device);
      d.device = nullptr;
    }
  }
  if (!d.context) {
    if (!audioDisabled()) std::fprintf(stderr, "sound: no audio device; running silently\n");
    makeSilentVoices(numSources);
    return true;
  }
  voices_.clear();
  // Clears any older error, so the check in the loop sees only that of alGenSources.
  alGetError();
  for (unsigned i = 0; i < numSources; ++i) {
    ALuint s = 0;
    alGenSources(1, &s);
    // A device may offer fewer sources than asked: if the 33rd fails, the pool stays at 32 voices.
    if (alGetError() != AL_NO_ERROR) break;
    // Gains above 1 keep their proportions (the mix is clamped later).
    alSourcef(s, AL_MAX_GAIN, 16.0f);
    alGetError();
    voices_.push_back(Voice{s, nullptr});
  }
  if (voices_.empty()) {
    std::fprintf(stderr, "sound: the audio device gives no sources; running silently\n");
    // shutdown() resets initialized_ and shrinks the pool to one voice, so both are set again
    // afterwards.
    shutdown();
    initialized_ = true;
    makeSilentVoices(numSources);
    return true;
  }
  environment_.apply();
  listener_.apply();
  if (displayInitMsgs) {
    const ALCchar* name = alcGetString(d.device, ALC_DEVICE_SPECIFIER);
    std::fprintf(stderr, "sound: device \"%s\", %u sources\n", name ? name : "", numSources);
  }
  return true;
}

// The order matters: owners let go of their voices first, then sources are deleted, then buffers,
// then the context, and the device last.
void SoundManager::shutdown() {
  for (Voice& v : voices_) {
    if (!v.owner) continue;
    // Copied because stopVoice() ends in releaseVoice(), which clears v.owner.
    SoundState* owner = v.owner;
    owner->stopVoice();
    owner->play_ = false;
  }
  DeviceState& d = dev();
  if (d.context) {
    device::makeCurrent();
    for (Voice& v : voices_) {
      if (!v.source) continue;
      alSourceStop(v.source);
      // OpenAL refuses to delete a buffer that is still attached to a source.
      alSourcei(v.source, AL_BUFFER, 0);
      alDeleteSources(1, &v.source);
    }
    // Walks a copy, so that an untrackBuffer() during the loop cannot invalidate the iterator.
    std::set<Sample*> held = d.buffers;
    for (Sample* s : held) s->releaseBuffer();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    d.context = nullptr;
  }
  if (d.device) {
    alcCloseDevice(d.device);
    d.device = nullptr;
  }
  // Keeps the pool's size, but with at least one voice and no source handles, so silent playing
  // still works after a shutdown.
  makeSilentVoices(static_cast<unsigned>(std::max<std::size_t>(voices_.size(), 1)));
  initialized_ = false;
}

bool SoundManager::hasDevice() const { return device::open(); }

// The cache key is the path as given, so two spellings of one file load twice. A cached sample is
// returned even when cache is false. Failures are not cached: each call tries the file again, but
// the message appears once per path.
Sample* SoundManager::getSample(const std::string& path, bool cache) {
  auto it = samples_.find(path);
  if (it != samples_.end()) return it->second.get();
  const std::string native = kvo::nativePath(path);
  osg::ref_ptr<Sample> s;
  std::string why;
  if (!kvo::fileExists(native)) {
    why = "no such file";
  } else {
    s = new Sample(native);
    if (!s->valid()) why = s->error();
  }
  if (!why.empty()) {
    if (reported_.insert(path).second)
      std::fprintf(stderr, "sound: cannot read \"%s\": %s\n", path.c_str(), why.c_str());
    return nullptr;
  }
  // Uncached, release() below gives up the reference without deleting, so the caller must put the
  // pointer into a ref_ptr.
  if (cache) samples_[path] = s;
  // Without the cache the caller's reference keeps the sample alive.
  return cache ? s.get() : s.release();
}

void SoundManager::addSoundState(SoundState* state) {
  if (!state) return;
  for (const auto& s : states_)
    if (s.get() == state) return;
  states_.push_back(state);
}

bool SoundManager::removeSoundState(SoundState* state) {
  auto it = std::find_if(states_.begin(), states_.end(), [&](const osg::ref_ptr<SoundState>& s) { return s.get() == state; });
  if (it == states_.end()) return false;
  states_.erase(it);
  return true;
}

// With duplicate names the state added first wins; null when none matches.
SoundState* SoundManager::findSoundState(const std::string& name) const {
  for (const auto& s : states_)
    if (s->getName() == name) return s.get();
  return nullptr;
}

void SoundManager::pushSoundEvent(SoundState* state, int priority) {
  if (!state) return;
  // Set before restart(), since acquireVoice() compares priorities when the pool is full.
  state->priority_ = priority;
  state->restart();
}

void SoundManager::update() {
  for (Voice& v : voices_)
    if (v.owner) v.owner->poll();
}

unsigned SoundManager::numSourcesInUse() const {
  unsigned n = 0;
  for (const Voice& v : voices_)
    if (v.owner) ++n;
  return n;
}

// Silent playback and the velocities of nodes and listener all run on this clock, in seconds.
double SoundManager::now() const {
  if (clock_) return clock_();
  return osg::Timer::instance()->time_s();
}

void SoundManager::setClockForTest(std::function<double()> clock) { clock_ = std::move(clock); }

void SoundManager::forgetSamplesForTest() {
  samples_.clear();
  reported_.clear();
}

// Returns a voice index or -1. With owners of priority 5, 2 and 2, a state of priority 3 takes
// index 1, the first of the lowest; a state of priority 2 gets -1, as equals are never displaced.
int SoundManager::acquireVoice(SoundState* state) {
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (v.owner) v.owner->poll();  // gives the source back when its sound ended
    if (!v.owner) {
      v.owner = state;
      return static_cast<int>(i);
    }
  }
  // All busy: take the source of the lowest priority below ours.
  int victim = -1;
  // The first pass returned at any free voice, so every owner is non-null here.
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    const int p = voices_[i].owner->priority_;
    if (p < state->priority_ && (victim < 0 || p < voices_[static_cast<std::size_t>(victim)].owner->priority_))
      victim = static_cast<int>(i);
  }
  if (victim < 0) return -1;
  Voice& v = voice(victim);
  SoundState* old = v.owner;
  // Must come before the new owner is set, because it clears v.owner on its way through
  // releaseVoice().
  old->stopVoice();
  old->play_ = false;
  v.owner = state;
  return victim;
}

// Clears only the manager's side; SoundState::stopVoice() resets the state's own index.
void SoundManager::releaseVoice(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= voices_.size()) return;
  Voice& v = voice(index);
  if (v.source && device::open()) {
    device::makeCurrent();
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
  }
  v.owner = nullptr;
}

}  // namespace osgAudio
