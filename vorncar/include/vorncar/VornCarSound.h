#pragma once
// The sounds of one car: a group holding its sound nodes, the named sound
// states (looping) and sound events (one-shot) that its state and physics
// start and stop, the engine, starter and impact sounds, and the exam
// ground's voice prompts.
#include <osg/Group>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class VornCarState;
class VornSoundEvent;
class VornSoundState;

class VornCarSound : public osg::Group {
 public:
  enum UdarType { UDAR_HIGH = 0, UDAR_MID = 1, UDAR_LOW = 2 };

  VornCarSound(int modelNumber, float factor);
  VornCarSound(const VornCarSound& other);

  int getModelNumber() const { return modelNumber_; }

  // Makes the sound objects of the filled slots.
  void init();

  // ---- named states and events ----
  void addSoundState(const std::string& name, const std::string& file);
  void addSoundEvent(const std::string& name, const std::string& file, double length);
  VornSoundState* getSoundState(const std::string& name) const;
  VornSoundEvent* getSoundEvent(const std::string& name) const;
  void playSoundState(const std::string& name, bool loop);
  void playSoundState(const std::string& name, double gain, bool loop);
  void stopSoundState(const std::string& name);
  bool isSoundStatePlaying(const std::string& name);
  void playSoundEvent(const std::string& name);
  void playPeriodSoundEvent(const std::string& name);

  // ---- engine, starter, impacts ----
  void playGearSound(VornCarState* state, double throttle, double speed, double rpm, int gear, int numGears,
                     double dt, int place);
  void playGearSoundFalling(double dt, int gear);
  void startGearSound();
  void stopGearSound();
  void playStarter();
  void playUdar(UdarType type);
  void playCrash(osg::Vec3f position, int index);

  // ---- voice prompts ----
  void playPkr(int n);
  void playKmz(int n);

  // What the car asked of its sound, latest last ("state brake", "stop
  // brake", "event pff", "pkr 3", "kmz 16", "udar 0", "starter", "crash 2",
  // "engine 1" for an engine update in the city, "engine 2" outside it,
  // "engine falling"); the oldest go beyond kMaxRequests. Tests read it to
  // see what a step asked.
  static constexpr size_t kMaxRequests = 4096;
  const std::vector<std::string>& getRequests() const { return requests_; }
  void clearRequests() { requests_.clear(); }

 protected:
  ~VornCarSound() override;

 private:
  void note(const std::string& request);

  int modelNumber_ = 0;
  float factor_ = 0.f;
  // Names of the states asked to play and not stopped since.
  std::map<std::string, bool> playing_;
  std::map<std::string, osg::ref_ptr<VornSoundState>> soundStates;
  std::map<std::string, osg::ref_ptr<VornSoundEvent>> soundEvents;
  bool gearSoundOn_ = false;
  double gearGain_ = 0.0;
  std::vector<std::string> requests_;
};
