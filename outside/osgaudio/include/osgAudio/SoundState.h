#pragma once
// A sound state: one sample with its gain, pitch, looping, distance
// attenuation and place, and whether it plays.
//
// A state sounds through one of the sound manager's sources, taken when it
// starts and given back when it stops or ends; a state of higher priority
// may take the source of a lower one when none is free. A state without a
// sample (missing file) is silent: it never reports playing.
#include <osg/Object>
#include <osg/Vec3>
#include <osg/ref_ptr>

#include <string>

#include <osgAudio/Sample.h>

namespace osgAudio {

class SoundManager;

class SoundState : public osg::Object {
 public:
  explicit SoundState(const std::string& name = "");
  SoundState(const SoundState& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
  META_Object(osgAudio, SoundState)

  void setSample(Sample* sample);
  Sample* getSample() const { return sample_.get(); }

  void setGain(float gain);
  float getGain() const { return gain_; }
  void setPitch(float pitch);
  float getPitch() const { return pitch_; }
  void setLooping(bool looping);
  bool getLooping() const { return looping_; }
  void setReferenceDistance(float distance);
  float getReferenceDistance() const { return referenceDistance_; }
  void setRolloffFactor(float factor);
  float getRolloffFactor() const { return rolloff_; }
  // An ambient sound sits at the listener: no attenuation, no direction.
  void setAmbient(bool ambient);
  bool getAmbient() const { return ambient_; }
  void setPosition(const osg::Vec3& position);
  const osg::Vec3& getPosition() const { return position_; }
  void setVelocity(const osg::Vec3& velocity);
  const osg::Vec3& getVelocity() const { return velocity_; }

  // true: starts the sound from its beginning unless it already plays.
  // false: stops it. A sound that is not looping ends by itself and then
  // reads as not playing with the play flag off.
  void setPlay(bool play);
  bool getPlay() const { return play_; }
  bool isPlaying() const;
  // Starts the sound from its beginning, whether it plays or not.
  void restart();

  // The priority with which the state takes a source; with reg the state
  // is also registered with the sound manager. False when no source could
  // be had at this moment (the state still works, silently).
  bool allocateSource(int priority = 0, bool reg = true);
  int getPriority() const { return priority_; }
  // True while the state holds a source.
  bool hasSource() const { return voice_ >= 0; }

 protected:
  ~SoundState() override;

 private:
  friend class SoundManager;
  void start();
  void stopVoice();
  void applyAll();
  bool poll();               // advances the play position; false once ended
  double elapsedSeconds() const;

  osg::ref_ptr<Sample> sample_;
  float gain_ = 1.0f;
  float pitch_ = 1.0f;
  bool looping_ = false;
  float referenceDistance_ = 1.0f;
  float rolloff_ = 1.0f;
  bool ambient_ = false;
  osg::Vec3 position_;
  osg::Vec3 velocity_;
  bool play_ = false;
  int priority_ = 0;
  int voice_ = -1;
  // Without a device the play position is kept from the clock: seconds of
  // the sample played up to clockAt_.
  mutable double played_ = 0.0;
  mutable double clockAt_ = 0.0;
};

}  // namespace osgAudio
