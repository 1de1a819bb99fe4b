#pragma once
// Sound states made from a file in one call, a wrapper that plays and stops
// a state, and one-shot sound events with a minimum period.
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <string>

#include <osgAudio/SoundState.h>

class VornSoundFactory {
 public:
  static VornSoundFactory* instance();

  // A state named name with the file's sample (none when the file cannot
  // be read: the state is then silent), the given values, not playing, a
  // source priority of 100, registered with the sound manager. Never null.
  osgAudio::SoundState* createSoundState(const std::string& name, const std::string& file, float gain,
                                         float pitch, float referenceDistance, float rolloffFactor,
                                         bool looping);
};

class VornSoundState : public osg::Referenced {
 public:
  explicit VornSoundState(osgAudio::SoundState* state);

  // Starts the sound (from its beginning unless it already plays).
  void play(bool looping);
  void play(float gain, bool looping);
  void play(const osg::Vec3f& position, bool looping);
  void stop();
  bool isPlaying() const;
  osgAudio::SoundState* getSoundState() const { return state_.get(); }

 private:
  osg::ref_ptr<osgAudio::SoundState> state_;
};

class VornSoundEvent : public osg::Referenced {
 public:
  explicit VornSoundEvent(osgAudio::SoundState* state, float period = 0.0f);

  void setPeriod(float seconds) { period_ = seconds; }
  float getPeriod() const { return period_; }

  // Plays the sound once from its beginning (at a place).
  void playEvent();
  void playEvent(const osg::Vec3f& position);
  // Plays it only when the period has passed since it last started here.
  void playEventWithPeriod();

  osgAudio::SoundState* getSoundState() const { return state_.get(); }

 private:
  osg::ref_ptr<osgAudio::SoundState> state_;
  float period_;
  bool started_ = false;
  double lastStart_ = 0.0;
};
