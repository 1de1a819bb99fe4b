#pragma once
// Records the state of a run frame by frame and replays it.
//
// A frame is an untyped little-endian byte stream: every object that changes
// during a run appends its values while it updates and, during a replay,
// reads them back in the same order. Two recordings are kept: the manual one
// (started and stopped with a key, saved as "recordf2.b") and the continuous
// one that always holds the last 10 seconds of the run (saved as "record.b").
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class VornHUD;

class FramePacker;

// One recorded frame.
//
// A closed frame of a recording is kept packed (compressed, see FramePacker)
// and unpacked into data only while a replay reads it; its bytes are the
// same either way.
class FrameState : public osg::Referenced {
 public:
  // Size of the buffer a frame being recorded gets.
  static constexpr size_t kRecordSize = 65000;
  // Zero bytes kept behind the written data of a closed or loaded frame.
  static constexpr size_t kSpare = 100;

  // A frame for recording: kRecordSize zero bytes, position 0.
  explicit FrameState(double time);
  // A frame made from recorded bytes: the bytes, then kSpare zeros.
  FrameState(double time, const void* bytes, size_t size);

  double time = 0.0;
  // The frame being recorded, or the written bytes and kSpare zeros of a
  // closed frame; empty while a packed frame is not read.
  std::vector<std::uint8_t> data;
  std::int32_t position = 0;  // write position, or read position in a replay
  // Bytes of recorded data: set when the frame is closed or loaded. A
  // record file stores this, not the read position a replay left behind.
  std::int32_t written = 0;

  // Keeps only the written bytes (and the spare zeros): a closed frame
  // never grows again, so the rest of the recording buffer is let go.
  void shrinkToWritten();

  // The last key frame unpacked, for reading a recording in order.
  struct KeyCache {
    osg::ref_ptr<const FrameState> key;
    std::vector<std::uint8_t> bytes;
  };
  // The written bytes, unpacked if the frame is packed.
  std::vector<std::uint8_t> bytes() const;
  void unpack(std::vector<std::uint8_t>& out, KeyCache* cache = nullptr) const;
  // Memory the frame's bytes take: its buffer and its packed form.
  size_t keptBytes() const;
  bool isPacked() const { return packed_; }
  // A packed frame lets go of its unpacked bytes (a replay moved past it);
  // the next read unpacks them again.
  void unload();

  // A read of a packed frame unpacks it first.
  bool put(const void* bytes, size_t size, const char* failLine);
  bool get(void* bytes, size_t size, const char* failLine);

 protected:
  ~FrameState() override = default;

 private:
  friend class FramePacker;
  bool packed_ = false;
  std::vector<std::uint8_t> packedBytes_;
  // Set when the packed bytes are the difference to this key frame's.
  osg::ref_ptr<const FrameState> key_;
};

// Packs the closed frames of one recording, in order. A key frame is stored
// compressed as it is; the frames after it, up to kKeyEvery of them and
// while their size stays the same, store the compressed difference (xor) to
// it, which is mostly zeros: what stands still is zero, what moves changes
// only its low bytes. Any frame unpacks with at most its key frame, which it
// holds, so a continuous recording can drop its oldest frames freely.
class FramePacker {
 public:
  static constexpr int kKeyEvery = 60;

  FramePacker();
  FramePacker(const FramePacker& other);
  FramePacker& operator=(const FramePacker& other);
  ~FramePacker();

  // Closes a recorded frame (written = position) and packs it.
  void pack(FrameState& frame);
  // Loads a frame from recorded bytes, packed.
  osg::ref_ptr<FrameState> packed(double time, const void* bytes, size_t size);
  // The next frame starts a new key (a new recording).
  void reset();

 private:
  struct Context;
  // False (nothing packed) when the compressor fails.
  bool packBytes(FrameState& frame, const std::uint8_t* bytes, size_t size);

  std::unique_ptr<Context> context;
  osg::ref_ptr<const FrameState> key;
  std::vector<std::uint8_t> keyBytes;
  int sinceKey = 0;
  std::vector<std::uint8_t> delta;
};

// A sound event of a recording (32 bytes in a record file).
struct RecordedSound {
  std::int32_t id = 0;
  std::int32_t parameter = 0;
  double time = 0.0;
  float pos[3] = {0.f, 0.f, 0.f};
  std::uint8_t played = 0;
};

// A parked car of the record header (56 bytes in a record file).
struct RecordedStaticCar {
  float pos[3] = {0.f, 0.f, 0.f};
  double rot[4] = {0.0, 0.0, 0.0, 1.0};  // x, y, z, w
  std::int32_t type = 0;
};

class StateRecorder : public osg::Referenced {
 public:
  typedef std::list<osg::ref_ptr<FrameState>> FrameList;

  static constexpr std::int32_t kVersion = 1;
  static constexpr double kContinuousWindow = 10.0;

  // The process-wide recorder, made (and the record files loaded) on the
  // first call.
  static StateRecorder* instance();
  // Replaces the process-wide recorder (tests); null makes the next
  // instance() build a fresh one.
  static void setInstanceForTest(StateRecorder* recorder);

  // Loads "record.b" / "recordf2.b" from the working folder when their
  // marker files are present.
  StateRecorder();
  StateRecorder(const StateRecorder& other);
  StateRecorder& operator=(const StateRecorder& other);

  void startFrame(double t);

  void setHUD(VornHUD* hud);
  VornHUD* getHUD() const;

  // ---- writing values into the current frame(s) ----
  void putInt(std::int32_t v);
  void putDouble(double v);
  void putVec3(const osg::Vec3f& v);
  void putQuat(const osg::Quat& q);

  // ---- reading values back during a replay ----
  std::int32_t getInt();
  double getInterpolatedDouble();
  osg::Vec3f getInterpolatedVec3();
  osg::Quat getInterpolatedQuat();

  // ---- record header ----
  void putCarType(const std::string& name);
  int getNumCars() const { return static_cast<int>(carTypes.size()); }
  std::string getCarType(int i) const;
  void putStaticCarData(const osg::Vec3f& pos, const osg::Quat& rot, int type);
  int getNumStaticCars() const { return static_cast<int>(staticCars.size()); }
  bool getStaticCarData(int i, osg::Vec3f& pos, osg::Quat& rot, int& type) const;
  int getNumBipeds() const { return numBipeds; }
  void setNumBipeds(int n) { numBipeds = n; }
  bool fromFileMode() const { return continuousFromFile || manualFromFile; }

  // ---- sound events ----
  void putSound(double time, int id, int parameter, const osg::Vec3f& pos);
  bool getCurrentSound(int& id, int& parameter, osg::Vec3f& pos);

  // ---- manual recording and replay ----
  // The previous record files stay while a recording runs; stopping a
  // recording that holds frames writes it whole to "recordf2.b" and only
  // then removes "record.b" and the markers. A failed write is reported
  // (message 4, a red text) and keeps the previous file.
  void startManualRecord();
  void stopManualRecord();
  void startManualReplay();
  void stopManualReplay();
  double getCurrentManualRecordTime() const;
  double getCurrentManualReplayTime() const;
  double getManualRecordLength() const;

  // ---- continuous recording and replay ----
  void startContinuousRecording();
  void stopContinuousRecording();
  void flushContinuousRecording();
  void startContinuousReplaying();
  void stopContinuousReplaying();
  void updateRecordFromFile();

  // ---- flags ----
  bool isRecording() const { return manualRecording || continuousRecording; }
  bool isReplaying() const { return manualReplaying || continuousReplaying; }
  bool isManualRecording() const { return manualRecording; }
  bool isManualReplaying() const { return manualReplaying; }
  bool isContinuousRecording() const { return continuousRecording; }
  bool isContinuousReplaying() const { return continuousReplaying; }
  bool isJustStartRecord() const { return justStartRecord; }
  bool isJustStopRecord() const { return justStopRecord; }
  bool isJustStartReplay() const { return justStartReplay; }
  bool isJustStopReplay() const { return justStopReplay; }
  void ignoreCurrentFrame() { ignoreFrame = true; }
  void setStarted(bool v) { started = v; }
  bool getStarted() const { return started; }
  void setKeyboardEnabled(bool v) { keyboardEnabled = v; }
  // Closed frames are packed; off keeps them plain (tests compare the two).
  void setPackFrames(bool v) { packFrames = v; }
  bool getKeyboardEnabled() const { return keyboardEnabled; }

  // ---- read-only views (tests, benchmarks, the demo generator) ----
  const FrameList& getManualFrames() const { return manualFrames; }
  const FrameList& getContinuousFrames() const { return continuousFrames; }
  const std::vector<RecordedSound>& getManualSounds() const { return manualSounds; }
  const std::vector<RecordedSound>& getContinuousSounds() const { return continuousSounds; }
  bool isManualFromFile() const { return manualFromFile; }
  bool isContinuousFromFile() const { return continuousFromFile; }
  bool isManualSaved() const { return manualSaved; }
  bool isContinuousSaved() const { return continuousSaved; }

  // The bytes of a record file holding the header and frames (what
  // writeToFile writes).
  std::string serialize(const FrameList& frames) const;
  // Parses record-file bytes: the header into this recorder, the frames
  // appended to frames. False when the bytes are refused (another version);
  // a file cut short, or a count or size beyond its end, keeps what was
  // read before that point. name only labels the messages.
  bool parse(const std::string& bytes, const std::string& name, FrameList& frames);

 protected:
  ~StateRecorder() override;

  // False when the file could not be written whole (the old file is kept).
  bool writeToFile(const std::string& name, const FrameList& frames);
  // False when the file could not be opened or was refused.
  bool readFromFile(const std::string& name, FrameList& frames);

 private:
  void writeValue(const void* bytes, size_t size, const char* failLine);
  void closeFrame(FrameState& frame, FramePacker& packer);
  void setReplayFrames(FrameState* prev, FrameState* next);
  bool replayFramesMissing(const char* failLine) const;
  double replayTime() const;
  double replayWeight() const;
  void selectReplayFrames(const FrameList& frames, double r);
  void handOutSound(std::vector<RecordedSound>& sounds, double r);
  void showTimed(const std::string& text);
  void clearReplayText();
  void showEndOfReplay();

  bool manualRecording = false;
  bool manualReplaying = false;
  bool continuousRecording = false;
  bool continuousReplaying = false;
  bool flushPending = false;
  bool justStartRecord = false;
  bool justStopRecord = false;
  bool justStartReplay = false;
  bool justStopReplay = false;
  osg::ref_ptr<FrameState> prevFrame;
  osg::ref_ptr<FrameState> nextFrame;
  osg::ref_ptr<VornHUD> hud;
  RecordedSound currentSound;
  bool soundPending = false;
  bool ignoreFrame = false;
  bool started = false;
  bool keyboardEnabled = false;
  double now = 0.0;
  osg::ref_ptr<FrameState> manualFrame;
  FrameList manualFrames;
  double manualRecordStart = 0.0;
  double manualReplayStart = 0.0;
  bool manualFromFile = false;
  bool manualSaved = false;
  bool endMessageShown = false;
  std::vector<RecordedSound> manualSounds;
  osg::ref_ptr<FrameState> continuousFrame;
  FrameList continuousFrames;
  double continuousReplayStart = 0.0;
  bool continuousFromFile = false;
  bool continuousSaved = false;
  std::vector<RecordedSound> continuousSounds;
  std::vector<std::string> carTypes;
  std::vector<RecordedStaticCar> staticCars;
  std::int32_t numBipeds = 0;
  bool packFrames = true;
  FramePacker manualPacker;
  FramePacker continuousPacker;
};
