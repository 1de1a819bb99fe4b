#pragma once
// The process's sound manager: the audio device, the pool of sources, the
// listener, the environment (distance model, Doppler factor, speed of
// sound), cached samples and the registered sound states.
//
// Every call works without an audio device: the manager then runs silently
// and keeps each state's play position from its clock, so isPlaying
// answers as a real source would. Set KVO_NO_AUDIO=1 to never open a device.
#include <osg/Matrixd>
#include <osg/Referenced>
#include <osg/Vec3>
#include <osg/ref_ptr>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <osgAudio/Sample.h>
#include <osgAudio/SoundState.h>

namespace osgAudio {

class AudioEnvironment {
 public:
  enum DistanceModel {
    None = 0,
    InverseDistance = 1,
    InverseDistanceClamped = 2,
    Linear = 3,
    LinearClamped = 4,
    Exponent = 5,
    ExponentClamped = 6
  };
  void setDistanceModel(int model);
  int getDistanceModel() const { return model_; }
  void setDopplerFactor(float factor);
  float getDopplerFactor() const { return doppler_; }
  void setSoundVelocity(float velocity);
  float getSoundVelocity() const { return velocity_; }
  void apply() const;  // hands the values to the device

 private:
  int model_ = InverseDistanceClamped;
  float doppler_ = 1.0f;
  float velocity_ = 343.3f;
};

class Listener {
 public:
  void setPosition(const osg::Vec3& p);
  const osg::Vec3& getPosition() const { return position_; }
  void setOrientation(const osg::Vec3& at, const osg::Vec3& up);
  const osg::Vec3& getAt() const { return at_; }
  const osg::Vec3& getUp() const { return up_; }
  void setVelocity(const osg::Vec3& v);
  const osg::Vec3& getVelocity() const { return velocity_; }
  void setGain(float gain);
  float getGain() const { return gain_; }
  // Place and orientation from a camera's view matrix.
  void setFromViewMatrix(const osg::Matrixd& view);
  void apply() const;

 private:
  osg::Vec3 position_;
  osg::Vec3 at_{0, 0, -1};
  osg::Vec3 up_{0, 1, 0};
  osg::Vec3 velocity_;
  float gain_ = 1.0f;
};

class SoundManager : public osg::Referenced {
 public:
  static SoundManager* instance();

  // Opens the audio device with up to numSources sources. Without a device
  // (or with KVO_NO_AUDIO set) the manager runs silently with numSources
  // silent sources. Always true: sound never stops a program.
  bool init(unsigned numSources, float soundVelocity = 343.3f, bool displayInitMsgs = false);
  // Stops every sound and closes the device; the manager runs silently
  // afterwards. Safe to call more than once.
  void shutdown();
  bool initialized() const { return initialized_; }
  // True when sound reaches a device.
  bool hasDevice() const;

  AudioEnvironment* getEnvironment() { return &environment_; }
  Listener* getListener() { return &listener_; }

  // The sample of a sound file, or null when it cannot be read (reported
  // once per file on standard error). With cache the sample is kept and
  // handed out again for the same path.
  Sample* getSample(const std::string& path, bool cache = true);

  void addSoundState(SoundState* state);
  bool removeSoundState(SoundState* state);
  SoundState* findSoundState(const std::string& name) const;
  std::size_t numSoundStates() const { return states_.size(); }

  // Plays the state once from its beginning as an event with the priority.
  void pushSoundEvent(SoundState* state, int priority = 0);

  // Once per frame (the sound root does it): gives back the sources of
  // sounds that ended.
  void update();

  unsigned numSources() const { return static_cast<unsigned>(voices_.size()); }
  unsigned numSourcesInUse() const;
  // The device source behind a voice of the pool (0 when silent).
  unsigned sourceOfVoice(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < voices_.size() ? voices_[static_cast<std::size_t>(index)].source : 0;
  }

  // Seconds on the manager's clock; tests can replace the clock.
  double now() const;
  void setClockForTest(std::function<double()> clock);
  // Samples are cached by the path asked for; a test that gives the same
  // relative names to other files in another folder starts afresh.
  void forgetSamplesForTest();

 protected:
  SoundManager();
  ~SoundManager() override;

 private:
  friend class SoundState;
  struct Voice {
    unsigned source = 0;  // device source; 0 when silent
    SoundState* owner = nullptr;
  };
  int acquireVoice(SoundState* state);
  void releaseVoice(int index);
  void makeSilentVoices(unsigned n);
  Voice& voice(int index) { return voices_[static_cast<std::size_t>(index)]; }

  bool initialized_ = false;
  AudioEnvironment environment_;
  Listener listener_;
  std::vector<Voice> voices_;
  std::map<std::string, osg::ref_ptr<Sample>> samples_;
  std::set<std::string> reported_;
  std::vector<osg::ref_ptr<SoundState>> states_;
  std::function<double()> clock_;
};

}  // namespace osgAudio
