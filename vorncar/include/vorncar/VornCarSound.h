#pragma once
// The sounds of one car: a group holding its sound nodes (so positional
// sound follows the car), the starter, the running engine whose gain and
// pitch follow throttle, engine speed, road speed and gear, the impacts and
// crashes, the back-gear sound, the named sound states (looping) and sound
// events (one-shot) that the car's state, physics and drivers play by name,
// and the slots of the exam ground's voice prompts.
//
// Times are seconds of the sound manager's clock, so the starter phase and
// the busy blocks of impacts and crashes run on the same clock as the
// sounds themselves.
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
namespace osgAudio {
class SoundState;
}

class VornCarSound : public osg::Group {
 public:
  enum UdarType { UDAR_HIGH = 0, UDAR_MID = 1, UDAR_LOW = 2 };

  // A sound file and its running time in seconds.
  struct Slot {
    std::string file;
    double length = 0.0;
  };
  static constexpr int kNumTts = 11;
  static constexpr int kNumPkr = 39;
  static constexpr int kNumKmz = 19;

  // carNumber tells this car's sound states apart from other cars'; factor
  // is the base gain of its sounds.
  VornCarSound(int carNumber, float factor);
  VornCarSound(const VornCarSound& other);

  int getModelNumber() const { return modelNumber_; }
  float getFactor() const { return factor_; }
  bool isActive() const { return active_; }
  void setActive(bool active) { active_ = active; }

  // ---- slots: stored now, made into sounds by init ----
  void setStarter(const std::string& file, float length) { set(starter_, file, length); }
  void setRpm(const std::string& file, float value) { set(rpm_, file, value); }
  void addCrash(const std::string& file, float length);
  void setBackGear(const std::string& file, float value) { set(backGear_, file, value); }
  void setUdarHigh(const std::string& file, float length) { set(udar_[UDAR_HIGH], file, length); }
  void setUdarMid(const std::string& file, float length) { set(udar_[UDAR_MID], file, length); }
  void setUdarLow(const std::string& file, float length) { set(udar_[UDAR_LOW], file, length); }
  // Prompt n; numbers outside the slots are ignored.
  void setTts(int n, const std::string& file, float length);
  void setPkr(int n, const std::string& file, float length);
  void setKmz(int n, const std::string& file, float length);
  void setTts00(const std::string& file, float length) { setTts(0, file, length); }
  void setTts01(const std::string& file, float length) { setTts(1, file, length); }
  void setTts02(const std::string& file, float length) { setTts(2, file, length); }
  void setTts03(const std::string& file, float length) { setTts(3, file, length); }
  void setTts04(const std::string& file, float length) { setTts(4, file, length); }
  void setTts05(const std::string& file, float length) { setTts(5, file, length); }
  void setTts06(const std::string& file, float length) { setTts(6, file, length); }
  void setTts07(const std::string& file, float length) { setTts(7, file, length); }
  void setTts08(const std::string& file, float length) { setTts(8, file, length); }
  void setTts09(const std::string& file, float length) { setTts(9, file, length); }
  void setTts10(const std::string& file, float length) { setTts(10, file, length); }
  void setPkr00(const std::string& file, float length) { setPkr(0, file, length); }
  void setPkr01(const std::string& file, float length) { setPkr(1, file, length); }
  void setPkr02(const std::string& file, float length) { setPkr(2, file, length); }
  void setPkr03(const std::string& file, float length) { setPkr(3, file, length); }
  void setPkr04(const std::string& file, float length) { setPkr(4, file, length); }
  void setPkr05(const std::string& file, float length) { setPkr(5, file, length); }
  void setPkr06(const std::string& file, float length) { setPkr(6, file, length); }
  void setPkr07(const std::string& file, float length) { setPkr(7, file, length); }
  void setPkr08(const std::string& file, float length) { setPkr(8, file, length); }
  void setPkr09(const std::string& file, float length) { setPkr(9, file, length); }
  void setPkr10(const std::string& file, float length) { setPkr(10, file, length); }
  void setPkr11(const std::string& file, float length) { setPkr(11, file, length); }
  void setPkr12(const std::string& file, float length) { setPkr(12, file, length); }
  void setPkr13(const std::string& file, float length) { setPkr(13, file, length); }
  void setPkr14(const std::string& file, float length) { setPkr(14, file, length); }
  void setPkr15(const std::string& file, float length) { setPkr(15, file, length); }
  void setPkr16(const std::string& file, float length) { setPkr(16, file, length); }
  void setPkr17(const std::string& file, float length) { setPkr(17, file, length); }
  void setPkr18(const std::string& file, float length) { setPkr(18, file, length); }
  void setPkr19(const std::string& file, float length) { setPkr(19, file, length); }
  void setPkr20(const std::string& file, float length) { setPkr(20, file, length); }
  void setPkr21(const std::string& file, float length) { setPkr(21, file, length); }
  void setPkr22(const std::string& file, float length) { setPkr(22, file, length); }
  void setPkr23(const std::string& file, float length) { setPkr(23, file, length); }
  void setPkr24(const std::string& file, float length) { setPkr(24, file, length); }
  void setPkr25(const std::string& file, float length) { setPkr(25, file, length); }
  void setPkr26(const std::string& file, float length) { setPkr(26, file, length); }
  void setPkr27(const std::string& file, float length) { setPkr(27, file, length); }
  void setPkr28(const std::string& file, float length) { setPkr(28, file, length); }
  void setPkr29(const std::string& file, float length) { setPkr(29, file, length); }
  void setPkr30(const std::string& file, float length) { setPkr(30, file, length); }
  void setPkr31(const std::string& file, float length) { setPkr(31, file, length); }
  void setPkr32(const std::string& file, float length) { setPkr(32, file, length); }
  void setPkr33(const std::string& file, float length) { setPkr(33, file, length); }
  void setPkr34(const std::string& file, float length) { setPkr(34, file, length); }
  void setPkr35(const std::string& file, float length) { setPkr(35, file, length); }
  void setPkr36(const std::string& file, float length) { setPkr(36, file, length); }
  void setPkr37(const std::string& file, float length) { setPkr(37, file, length); }
  void setPkr38(const std::string& file, float length) { setPkr(38, file, length); }
  void setKmz00(const std::string& file, float length) { setKmz(0, file, length); }
  void setKmz01(const std::string& file, float length) { setKmz(1, file, length); }
  void setKmz02(const std::string& file, float length) { setKmz(2, file, length); }
  void setKmz03(const std::string& file, float length) { setKmz(3, file, length); }
  void setKmz04(const std::string& file, float length) { setKmz(4, file, length); }
  void setKmz05(const std::string& file, float length) { setKmz(5, file, length); }
  void setKmz06(const std::string& file, float length) { setKmz(6, file, length); }
  void setKmz07(const std::string& file, float length) { setKmz(7, file, length); }
  void setKmz08(const std::string& file, float length) { setKmz(8, file, length); }
  void setKmz09(const std::string& file, float length) { setKmz(9, file, length); }
  void setKmz10(const std::string& file, float length) { setKmz(10, file, length); }
  void setKmz11(const std::string& file, float length) { setKmz(11, file, length); }
  void setKmz12(const std::string& file, float length) { setKmz(12, file, length); }
  void setKmz13(const std::string& file, float length) { setKmz(13, file, length); }
  void setKmz14(const std::string& file, float length) { setKmz(14, file, length); }
  void setKmz15(const std::string& file, float length) { setKmz(15, file, length); }
  void setKmz16(const std::string& file, float length) { setKmz(16, file, length); }
  void setKmz17(const std::string& file, float length) { setKmz(17, file, length); }
  void setKmz18(const std::string& file, float length) { setKmz(18, file, length); }

  const Slot& getStarter() const { return starter_; }
  const Slot& getRpm() const { return rpm_; }
  const std::vector<Slot>& getCrashes() const { return crashes_; }
  const Slot& getBackGear() const { return backGear_; }
  const Slot& getUdar(UdarType type) const { return udar_[type]; }
  // An empty slot for numbers outside the slots.
  const Slot& getTts(int n) const;
  const Slot& getPkr(int n) const;
  const Slot& getKmz(int n) const;

  // Makes the sounds of the filled slots; once, after the setters and the
  // named sounds.
  void init();

  // The sounds init made (null for an empty slot).
  osgAudio::SoundState* getStarterState() const;
  osgAudio::SoundState* getEngineState() const;
  VornSoundState* getEngine() const { return engine_.get(); }
  osgAudio::SoundState* getCrashState(int index) const;
  osgAudio::SoundState* getBackGearState() const;
  osgAudio::SoundState* getUdarState(UdarType type) const;
  bool isStarting() const { return starting_; }

  // ---- named states and events; names are suffixed with the car number ----
  void addSoundState(const std::string& name, const std::string& file);
  void addSoundEvent(const std::string& name, const std::string& file, double period);
  VornSoundState* getSoundState(const std::string& name) const;
  VornSoundEvent* getSoundEvent(const std::string& name) const;
  void playSoundState(const std::string& name, bool loop);
  void playSoundState(const std::string& name, double gain, bool loop);
  void stopSoundState(const std::string& name);
  bool isSoundStatePlaying(const std::string& name);
  void playSoundEvent(const std::string& name);
  void playSoundEvent(const std::string& name, const osg::Vec3f& position);
  void playPeriodSoundEvent(const std::string& name);

  // ---- engine, starter, impacts ----
  // Every frame while the engine runs; place is 1 in the city, 2 on a
  // landscape.
  void playGearSound(VornCarState* state, double throttle, double speed, double rpm, int gear, int numGears,
                     double dt, int place);
  // Every frame while the engine is off: fades the engine out.
  void playGearSoundFalling(double dt, int gear);
  void startGearSound();
  void stopGearSound();
  void playStarter();
  void playUdar(UdarType type);
  void playCrash(osg::Vec3f position, int index);
  // Another car's engine is heard only near the user car: on within 10
  // units, off beyond 15.
  void checkVicinityWithUser(const osg::Vec3f& car, const osg::Vec3f& user);

  // ---- voice prompts ----
  // Make the sound states, nodes and events of the filled prompt slots:
  // the test and exam-ground prompts, and the truck's.
  void vinit();
  void kmz_vinit();
  // Test prompt n; nothing is logged.
  void playTts(int n);
  // The exam-ground log's record first (36 after a tolerated error of the
  // current exercise is logged as minus its kind; a negative n is a log
  // event only), then prompt n.
  void playPkr(int n);
  // The log record, then truck prompt n.
  void playKmz(int n);
  // The prompt's event, null for an empty slot or before vinit.
  VornSoundEvent* getTtsEvent(int n) const;
  VornSoundEvent* getPkrEvent(int n) const;
  VornSoundEvent* getKmzEvent(int n) const;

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
  static void set(Slot& slot, const std::string& file, float length) {
    slot.file = file;
    slot.length = length;
  }
  void note(const std::string& request);
  osgAudio::SoundState* makeState(const std::string& name, const Slot& slot, float gain, float referenceDistance,
                                  bool play);
  // One gain step toward target, proportional to the frame time.
  void stepGain(double target, double dt);

  bool active_ = false;
  int modelNumber_ = 0;
  float factor_ = 0.f;
  bool truck_ = false;
  Slot starter_, rpm_, backGear_;
  std::vector<Slot> crashes_;
  Slot udar_[3];
  Slot tts_[kNumTts], pkr_[kNumPkr], kmz_[kNumKmz];
  struct Prompt {
    osg::ref_ptr<osgAudio::SoundState> state;
    osg::ref_ptr<VornSoundEvent> event;
  };
  void makePrompt(Prompt& prompt, const char* prefix, int n, const Slot& slot);
  Prompt ttsPrompts_[kNumTts], pkrPrompts_[kNumPkr], kmzPrompts_[kNumKmz];

  osg::ref_ptr<osgAudio::SoundState> starterState_;
  osg::ref_ptr<VornSoundState> engine_;
  std::vector<osg::ref_ptr<osgAudio::SoundState>> crashStates_;
  osg::ref_ptr<osgAudio::SoundState> backGearState_;
  osg::ref_ptr<osgAudio::SoundState> udarStates_[3];
  std::map<std::string, osg::ref_ptr<VornSoundState>> soundStates;
  std::map<std::string, osg::ref_ptr<VornSoundEvent>> soundEvents;

  bool starting_ = false;
  double starterTime_ = 0.0;
  bool crashBusy_ = false;
  double crashTime_ = 0.0;
  int lastCrash_ = -1;
  bool udarBusy_ = false;
  double udarTime_ = 0.0;
  int lastUdar_ = 0;
  std::vector<std::string> requests_;
};
