/*
 * Records values step by step and plays them back, blending between recorded frames. startFrame
 * drives it: a call closes the open frame and opens the next, or picks the frames around the
 * replay time. Between calls, written values go to the open frames and reads come from the picked
 * pair; values carry no tags, so both sides must keep one order. Manual and continuous modes have
 * their own frame lists and packers but share the replay pair. Closed frames can be kept
 * compressed, and serialize and parse turn a list into a record file and back.
 */
#include <roadnet/StateRecorder.h>

#include <hud/VornHUD.h>
#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>

#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Loading asks for both a record and its .b1 marker; of the marker, only the existence is tested.
const char* const kRecordFile = "record.b";
const char* const kRecordMarker = "record.b1";
const char* const kManualFile = "recordf2.b";
const char* const kManualMarker = "recordf2.b1";

const std::int32_t kCarsMarker = 0x11111111;
const std::int32_t kStaticCarsMarker = 0x22222222;
const std::int32_t kBipedsMarker = 0x33333333;
const std::int32_t kSoundsMarker = 0x44444444;
const std::int32_t kFramesMarker = 0x55555555;
const std::int32_t kFrameMarker = 0x66666666;

// Size in the file, padding included: id 4, parameter 4, time 8, position 12, played flag 1 and 3
// zero bytes make 32. parse checks counts against these sizes before it loops, so they must follow
// a change in serialize.
const size_t kSoundBytes = 32;
// Position 12, padding 4, rotation 32, type 4 and padding 4 make 56.
const size_t kStaticCarBytes = 56;
const size_t kFrameHeadBytes = 16;  // marker, time, size

const osg::Vec4f kYellow(1.f, 1.f, 0.f, 1.f);
const osg::Vec4f kRed(1.f, 0.f, 0.f, 1.f);
const double kTextSize = 24.0;

const char* const kNoInfo = "Нет информации для просмотра";

osg::ref_ptr<StateRecorder>& theInstance() {
  return kvo::World::current().slot<osg::ref_ptr<StateRecorder>>();
}

// A count of items of itemBytes each must fit in what is left of the file.
bool countFits(const kvo::ByteReader& c, std::int32_t count, size_t itemBytes, const std::string& name, const char* what) {
  // A zero or negative count passes, since the loop that follows it then does not run.
  if (count <= 0) return true;
  // The product is taken in 64 bits, as 2147483647 items of 56 bytes would not fit in 32. For 100
  // such items, 5600 bytes have to remain.
  if (static_cast<std::uint64_t>(count) * itemBytes <= c.remaining()) return true;
  std::cerr << "ERROR: Record file " << name << ": " << what << " " << count
            << " exceeds the rest of the file" << std::endl;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// FrameState

FrameState::FrameState(double t) : time(t), data(kRecordSize, 0), position(0) {}

// Builds a finished frame from known bytes, with the position at the start for reading. The kSpare
// zero bytes behind them let get run a little past the written end and yield zeros, the same tail
// that shrinkToWritten leaves.
FrameState::FrameState(double t, const void* bytes, size_t size)
    : time(t), data(size + kSpare, 0), position(0), written(static_cast<std::int32_t>(size)) {
  if (size > 0) std::memcpy(data.data(), bytes, size);
}

// Closes a frame that stays plain: the write position becomes its length, and the recording buffer
// is replaced where a smaller one will do. A new vector is swapped in because a resize would keep
// the old capacity.
void FrameState::shrinkToWritten() {
  written = position;
  const size_t keep = static_cast<size_t>(position) + kSpare;
  if (data.size() <= keep) return;
  std::vector<std::uint8_t> smaller(keep, 0);
  std::memcpy(smaller.data(), data.data(), static_cast<size_t>(position));
  data.swap(smaller);
}

// Gives the written bytes in plain form. A packed frame is decompressed and, if it was stored as a
// difference, XORed with the bytes of its key frame. A key frame is stored whole and has no key of
// its own, so the recursion goes one level deep.
void FrameState::unpack(std::vector<std::uint8_t>& out, KeyCache* cache) const {
  const size_t size = static_cast<size_t>(written);
  if (!packed_) {
    out.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(size, data.size())));
    return;
  }
  out.resize(size);
  if (size > 0) {
    const size_t n = ZSTD_decompress(out.data(), size, packedBytes_.data(), packedBytes_.size());
    // Packed here from exactly these bytes: anything else is a broken build.
    if (ZSTD_isError(n) || n != size) {
      std::cerr << "ERROR: recorded frame cannot be unpacked: " << ZSTD_getErrorName(n) << std::endl;
      // Zeros keep the size the caller expects, and the early return skips the XOR, which would
      // turn them into the key's values.
      std::fill(out.begin(), out.end(), std::uint8_t(0));
      return;
    }
  }
  if (!key_) return;
  std::vector<std::uint8_t> own;
  const std::vector<std::uint8_t>* keyBytes = &own;
  // Neighbouring frames tend to share a key, so with a cache the key is decompressed once for a
  // run of frames instead of once per frame.
  if (cache && cache->key == key_) {
    keyBytes = &cache->bytes;
  } else if (cache) {
    key_->unpack(cache->bytes);
    cache->key = key_;
    keyBytes = &cache->bytes;
  } else {
    key_->unpack(own);
  }
  const size_t n = std::min(size, keyBytes->size());
  const std::uint8_t* k = keyBytes->data();
  std::uint8_t* o = out.data();
  for (size_t i = 0; i < n; ++i) o[i] ^= k[i];
}

std::vector<std::uint8_t> FrameState::bytes() const {
  std::vector<std::uint8_t> out;
  unpack(out);
  return out;
}

size_t FrameState::keptBytes() const { return data.capacity() + packedBytes_.capacity(); }

// Drops the plain bytes of a packed frame, which get can rebuild. A frame that is not packed has
// no other copy of them and keeps them.
void FrameState::unload() {
  if (packed_) std::vector<std::uint8_t>().swap(data);
}

// A value goes in whole or not at all: the buffer does not grow, and a value that does not fit
// leaves both the buffer and the position as they were.
bool FrameState::put(const void* bytes, size_t size, const char* failLine) {
  if (position < 0 || static_cast<size_t>(position) + size > data.size()) {
    std::cerr << failLine << std::endl;
    return false;
  }
  std::memcpy(data.data() + position, bytes, size);
  position += static_cast<std::int32_t>(size);
  return true;
}

bool FrameState::get(void* bytes, size_t size, const char* failLine) {
  // A packed frame is unpacked on its first read and stays so until unload. The resize restores
  // the zero tail that a plain frame has.
  if (packed_ && data.empty()) {
    unpack(data);
    data.resize(static_cast<size_t>(written) + kSpare, 0);
  }
  if (position < 0 || static_cast<size_t>(position) + size > data.size()) {
    std::cerr << failLine << std::endl;
    return false;
  }
  std::memcpy(bytes, data.data() + position, size);
  position += static_cast<std::int32_t>(size);
  return true;
}

// ---------------------------------------------------------------------------
// FramePacker

struct FramePacker::Context {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  std::vector<std::uint8_t> out;
  // Parameters stay on a zstd context, so setting the level once serves the later frames too.
  // Level 1 favours speed over size, and recorded frames are packed inside startFrame.
  Context() { ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 1); }
  ~Context() { ZSTD_freeCCtx(cctx); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

FramePacker::FramePacker() : context(new Context) {}
// A copy gets a zstd context of its own and takes over the key state. delta is scratch space,
// filled anew before it is used, and is not copied.
FramePacker::FramePacker(const FramePacker& o)
    : context(new Context), key(o.key), keyBytes(o.keyBytes), sinceKey(o.sinceKey) {}
FramePacker& FramePacker::operator=(const FramePacker& o) {
  key = o.key;
  keyBytes = o.keyBytes;
  sinceKey = o.sinceKey;
  return *this;
}
FramePacker::~FramePacker() = default;

// With no key, the next frame is stored whole and becomes the key. Both recordings call this when
// they start, so that a new list does not build on a frame of the previous one.
void FramePacker::reset() {
  key = nullptr;
  std::vector<std::uint8_t>().swap(keyBytes);
  sinceKey = 0;
}

// The plain buffer is released once the packed form exists. If packing fails, the frame stays
// readable as plain bytes cut to their length.
void FramePacker::pack(FrameState& frame) {
  frame.written = frame.position;
  if (packBytes(frame, frame.data.data(), static_cast<size_t>(frame.written)))
    std::vector<std::uint8_t>().swap(frame.data);
  else
    frame.shrinkToWritten();
}

osg::ref_ptr<FrameState> FramePacker::packed(double time, const void* bytes, size_t size) {
  osg::ref_ptr<FrameState> frame = new FrameState(time, bytes, size);
  if (packBytes(*frame, frame->data.data(), size)) std::vector<std::uint8_t>().swap(frame->data);
  return frame;
}

// Stores a frame whole, as a new key, or as its XOR with the current key, which is mostly zeros
// when little has changed and so compresses well. With key bytes 5 7 and frame bytes 5 6 the
// difference is 0 1, and unpack gets 5 6 back from it. On failure the frame is left untouched.
bool FramePacker::packBytes(FrameState& frame, const std::uint8_t* bytes, size_t size) {
  // The XOR needs equal lengths, so a frame of another size becomes a new key. So does the frame
  // after kKeyEvery differences, which bounds how many frames hang on one key.
  const bool difference = key && keyBytes.size() == size && sinceKey < kKeyEvery;
  const std::uint8_t* source = bytes;
  if (difference) {
    delta.resize(size);
    for (size_t i = 0; i < size; ++i) delta[i] = bytes[i] ^ keyBytes[i];
    source = delta.data();
  }
  std::vector<std::uint8_t>& out = context->out;
  out.resize(ZSTD_compressBound(size));
  const size_t n = ZSTD_compress2(context->cctx, out.data(), out.size(), source, size);
  if (ZSTD_isError(n)) {
    // Not expected with a bound-sized buffer; the frame then stays plain.
    std::cerr << "ERROR: recorded frame cannot be packed: " << ZSTD_getErrorName(n) << std::endl;
    return false;
  }
  frame.packedBytes_.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  frame.packed_ = true;
  if (difference) {
    frame.key_ = key;
    ++sinceKey;
  } else {
    // The plain bytes are kept beside the key, because the callers release the key frame's own
    // buffer as soon as this returns true.
    keyBytes.assign(bytes, bytes + size);
    key = &frame;
    sinceKey = 0;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Life

StateRecorder* StateRecorder::instance() {
  osg::ref_ptr<StateRecorder>& r = theInstance();
  // The first use in a World builds the recorder, and its constructor reads the record files from
  // the working directory.
  if (!r) r = new StateRecorder();
  return r.get();
}

void StateRecorder::setInstanceForTest(StateRecorder* recorder) { theInstance() = recorder; }

StateRecorder::StateRecorder() {
  if (kvo::fileExists(kRecordFile) && kvo::fileExists(kRecordMarker)) {
    // Only a file that was actually read makes the continuous recording the
    // loaded one; a refused file leaves the recorder as if it were absent.
    continuousFromFile = readFromFile(kRecordFile, continuousFrames);
  }
  // Both loads fill the same car types, static cars and sounds, so the manual record is read only
  // when no continuous one was.
  if (kvo::fileExists(kManualFile) && kvo::fileExists(kManualMarker) && !continuousFromFile) {
    manualFromFile = readFromFile(kManualFile, manualFrames);
  }
}

StateRecorder::StateRecorder(const StateRecorder&) = default;

StateRecorder& StateRecorder::operator=(const StateRecorder&) = default;

StateRecorder::~StateRecorder() = default;

void StateRecorder::setHUD(VornHUD* h) { hud = h; }
VornHUD* StateRecorder::getHUD() const { return hud.get(); }

// ---------------------------------------------------------------------------
// Texts

void StateRecorder::showTimed(const std::string& text) {
  if (hud)
    hud->addTextTimeout(3.0, "stateRecorderText", 512, 350, text, kYellow, kTextSize,
                        osgText::TextBase::CENTER_CENTER, osgText::Text::NONE);
}

void StateRecorder::clearReplayText() {
  if (hud)
    hud->addText("stateReplayText", 512, 350, "", kYellow, kTextSize, osgText::TextBase::LEFT_BASE_LINE,
                 osgText::Text::NONE);
}

void StateRecorder::showEndOfReplay() {
  std::string text;
  if (manualReplaying)
    text = "Конец повтора\nДля возврата в режим вождения нажмите клавишу 'q'\n или повторите просмотр (клавиша F3)";
  else if (continuousReplaying)
    text = "Конец повтора\nДля возврата в режим вождения нажмите клавишу 'q'\n или повторите просмотр (клавиша z)";
  else
    text = "Конец повтора\nДля возврата в режим вождения нажмите клавишу 'q'\n или повторите просмотр еще раз";
  if (hud)
    hud->addText("stateReplayText", 512, 450, text, kYellow, kTextSize, osgText::TextBase::CENTER_CENTER,
                 osgText::Text::NONE);
}

// ---------------------------------------------------------------------------
// Frame step

void StateRecorder::selectReplayFrames(const FrameList& frames, double r) {
  FrameState* prev = nullptr;
  FrameState* next = nullptr;
  // Finds the last frame at or before r and the first at or after it, relying on ascending times.
  // With frames at 0.0, 0.1 and 0.2, r = 0.15 gives 0.1 and 0.2, while r = 0.1 gives one frame in
  // both roles, and the getters then skip the blend. If either side is missing, the former pair
  // stays.
  for (const osg::ref_ptr<FrameState>& f : frames) {
    if (f->time <= r) prev = f.get();
    if (!next && f->time >= r) next = f.get();
  }
  if (prev && next) setReplayFrames(prev, next);
}

// A frame that is in both the old and the new pair keeps its plain bytes, so moving on by one
// frame unpacks one frame and not two.
void StateRecorder::setReplayFrames(FrameState* prev, FrameState* next) {
  // Only the two frames a replay reads stay unpacked.
  for (FrameState* old : {prevFrame.get(), nextFrame.get()})
    if (old && old != prev && old != next) old->unload();
  prevFrame = prev;
  nextFrame = next;
}

void StateRecorder::closeFrame(FrameState& frame, FramePacker& packer) {
  if (packFrames)
    packer.pack(frame);
  else
    frame.shrinkToWritten();
}

// Hands out at most one sound per step, searching from the end of the list. With unplayed sounds
// at 1.0 and 1.2 and r = 1.3, this step gives the one at 1.2 and the next step the one at 1.0. A
// sound is marked played at once, so if getCurrentSound does not fetch it before the next step,
// this replay does not offer it again.
void StateRecorder::handOutSound(std::vector<RecordedSound>& sounds, double r) {
  soundPending = false;
  for (auto it = sounds.rbegin(); it != sounds.rend(); ++it) {
    if (!it->played && it->time < r) {
      it->played = 1;
      currentSound = *it;
      soundPending = true;
      break;
    }
  }
}

// Has to run before the step's values are written or read. A recorded frame enters its list one
// call after it was opened, when its values are complete. If ignoreFrame is set or started is not,
// the open frame is dropped and a new one takes its place.
void StateRecorder::startFrame(double t) {
  now = t;

  if (manualRecording) {
    if (manualFrame && !ignoreFrame && started) {
      closeFrame(*manualFrame, manualPacker);
      manualFrames.push_back(manualFrame);
    }
    // Manual frames count from the start of their recording, while continuous frames below carry
    // the absolute time; the two replay branches differ for that reason.
    manualFrame = new FrameState(now - manualRecordStart);
  } else if (manualReplaying) {
    const double r = now - manualReplayStart;
    if (!manualFrames.empty() && r >= 0 && manualFrames.back()->time >= r) {
      selectReplayFrames(manualFrames, r);
    } else if (!endMessageShown) {
      // Past the end the last chosen pair stays, so the getters still have frames to read. The
      // flag makes the message go out once per replay.
      showEndOfReplay();
      endMessageShown = true;
    }
    // One pair may serve several steps, and each step reads its values from the beginning, so both
    // frames are rewound every time.
    if (prevFrame) prevFrame->position = 0;
    if (nextFrame) nextFrame->position = 0;
    handOutSound(manualSounds, r);
  }

  if (continuousRecording) {
    if (continuousFrame && !ignoreFrame && started) {
      closeFrame(*continuousFrame, continuousPacker);
      continuousFrames.push_back(continuousFrame);
      // The list is a sliding window: frames older than kContinuousWindow before now leave at the
      // front, so a long drive does not grow it without end.
      const double cut = now - kContinuousWindow;
      while (!continuousFrames.empty() && continuousFrames.front()->time < cut) continuousFrames.pop_front();
      for (auto it = continuousSounds.begin(); it != continuousSounds.end(); ++it) {
        if (it->time < cut) {
          // The erase invalidates the iterator, so the loop has to end here. One expired sound at
          // most leaves per step.
          continuousSounds.erase(it);
          break;
        }
      }
    }
    continuousFrame = new FrameState(now);
  } else if (continuousReplaying) {
    const double r = now - continuousReplayStart;
    const double first = continuousFrames.empty() ? 0.0 : continuousFrames.front()->time;
    const double last = continuousFrames.empty() ? 0.0 : continuousFrames.back()->time;
    // Continuous frames carry absolute times, so the replay clock is added to the first one: with
    // frames from 40 to 100 and r = 12, T is 52. replayTime must form the same sum, or the blend
    // weight would not fit the chosen pair.
    const double T = first + r;
    if (!continuousFrames.empty() && r >= 0 && r < last - first) {
      selectReplayFrames(continuousFrames, T);
    } else if (!endMessageShown) {
      showEndOfReplay();
      endMessageShown = true;
    }
    if (prevFrame) prevFrame->position = 0;
    if (nextFrame) nextFrame->position = 0;
    handOutSound(continuousSounds, T);
  }

  // Requested by stopManualReplay. Continuous recording begins again with an empty list, unless
  // its frames came from a file, so what it gathered during the replay does not stay.
  if (flushPending) {
    flushContinuousRecording();
    flushPending = false;
  }
  // A start or stop raises its flag between two calls, and it can be seen until the next call
  // clears it here.
  justStartRecord = justStopRecord = justStartReplay = justStopReplay = false;
  ignoreFrame = false;
}

// ---------------------------------------------------------------------------
// Values

void StateRecorder::writeValue(const void* bytes, size_t size, const char* failLine) {
  // Both recordings may run together, so one value can go to two frames. With neither running it
  // is dropped without a message, and callers need not ask first.
  if (manualRecording && manualFrame) manualFrame->put(bytes, size, failLine);
  if (continuousRecording && continuousFrame) continuousFrame->put(bytes, size, failLine);
}

void StateRecorder::putInt(std::int32_t v) { writeValue(&v, 4, "write4: out of bounds"); }

void StateRecorder::putDouble(double v) { writeValue(&v, 8, "write8: out of bounds"); }

void StateRecorder::putVec3(const osg::Vec3f& v) {
  // Stored as doubles with z first: (1, 2, 3) is written as 3, 2, 1, and readVec turns it round
  // again. putQuat and readQuat do the same with w first.
  const double d[3] = {v.z(), v.y(), v.x()};
  writeValue(d, sizeof d, "write vec: out of bounds");
}

void StateRecorder::putQuat(const osg::Quat& q) {
  const double d[4] = {q.w(), q.z(), q.y(), q.x()};
  writeValue(d, sizeof d, "write quat: out of bounds");
}

bool StateRecorder::replayFramesMissing(const char* failLine) const {
  if (prevFrame && nextFrame) return false;
  std::cout << failLine << std::endl;
  return true;
}

double StateRecorder::replayTime() const {
  if (manualReplaying) return now - manualReplayStart;
  const double first = continuousFrames.empty() ? 0.0 : continuousFrames.front()->time;
  return first + (now - continuousReplayStart);
}

// Gives the share of the later frame, from 0 to 1: with frames at 2.0 and 4.0 and a replay time of
// 2.5 it is 0.25. The clamp holds the nearer frame's value when the time lies outside the pair.
// Both frames must be set, which the getters make sure of through replayFramesMissing.
double StateRecorder::replayWeight() const {
  const double span = nextFrame->time - prevFrame->time;
  // Two frames with the same time stamp: the earlier one's value holds.
  if (!(span > 0.0)) return 0.0;
  double w = (replayTime() - prevFrame->time) / span;
  if (w < 0.0) w = 0.0;
  if (w > 1.0) w = 1.0;
  return w;
}

// Integers are not blended; the earlier frame's value holds until the replay reaches the next
// frame.
std::int32_t StateRecorder::getInt() {
  if (replayFramesMissing("Failed read int")) return 0;
  std::int32_t a = 0;
  if (!prevFrame->get(&a, 4, "read4: out of bounds")) a = 0;
  // The later value is read and discarded to keep both positions in step; otherwise the next
  // blended value would mix different offsets. One frame in both roles is read once, as a second
  // read would skip a value.
  if (nextFrame != prevFrame) {
    std::int32_t b = 0;
    nextFrame->get(&b, 4, "read4: out of bounds");
  }
  return a;
}

double StateRecorder::getInterpolatedDouble() {
  if (replayFramesMissing("Failed read double")) return 0.0;
  double a = 0.0;
  if (!prevFrame->get(&a, 8, "read8: out of bounds")) a = 0.0;
  if (nextFrame == prevFrame) return a;
  double b = 0.0;
  if (!nextFrame->get(&b, 8, "read8: out of bounds")) b = 0.0;
  const double w = replayWeight();
  // For a = 10, b = 20 and w = 0.25 this gives 12.5.
  return (1.0 - w) * a + w * b;
}

namespace {
osg::Vec3f readVec(FrameState* f) {
  double d[3];
  if (!f->get(d, sizeof d, "read vec: out of bounds")) return osg::Vec3f(0.f, 0.f, 0.f);
  return osg::Vec3f(static_cast<float>(d[2]), static_cast<float>(d[1]), static_cast<float>(d[0]));
}
osg::Quat readQuat(FrameState* f) {
  double d[4];
  if (!f->get(d, sizeof d, "read quat: out of bounds")) return osg::Quat(0, 0, 0, 1);
  return osg::Quat(d[3], d[2], d[1], d[0]);
}
}  // namespace

osg::Vec3f StateRecorder::getInterpolatedVec3() {
  if (replayFramesMissing("Failed read vec3")) return osg::Vec3f(0.f, 0.f, 0.f);
  const osg::Vec3f a = readVec(prevFrame.get());
  if (nextFrame == prevFrame) return a;
  const osg::Vec3f b = readVec(nextFrame.get());
  const float w = static_cast<float>(replayWeight());
  return a * (1.0f - w) + b * w;
}

osg::Quat StateRecorder::getInterpolatedQuat() {
  if (replayFramesMissing("Failed read quat")) return osg::Quat(0, 0, 0, 1);
  const osg::Quat a = readQuat(prevFrame.get());
  if (nextFrame == prevFrame) return a;
  const osg::Quat b = readQuat(nextFrame.get());
  osg::Quat r;
  // Rotations are blended by slerp, which keeps unit length where a mean of the components would
  // not.
  r.slerp(replayWeight(), a, b);
  return r;
}

// ---------------------------------------------------------------------------
// Header and sounds

void StateRecorder::putCarType(const std::string& name) { carTypes.push_back(name); }

std::string StateRecorder::getCarType(int i) const {
  if (i < 0 || i >= static_cast<int>(carTypes.size())) return std::string();
  return carTypes[static_cast<size_t>(i)];
}

void StateRecorder::putStaticCarData(const osg::Vec3f& pos, const osg::Quat& rot, int type) {
  RecordedStaticCar c;
  for (int k = 0; k < 3; ++k) c.pos[k] = pos[k];
  for (int k = 0; k < 4; ++k) c.rot[k] = rot[k];
  c.type = type;
  staticCars.push_back(c);
}

bool StateRecorder::getStaticCarData(int i, osg::Vec3f& pos, osg::Quat& rot, int& type) const {
  if (i < 0 || i >= static_cast<int>(staticCars.size())) return false;
  const RecordedStaticCar& c = staticCars[static_cast<size_t>(i)];
  pos.set(c.pos[0], c.pos[1], c.pos[2]);
  rot.set(c.rot[0], c.rot[1], c.rot[2], c.rot[3]);
  type = c.type;
  return true;
}

// Stores the sound in the time base of each running recording. With a manual recording started at
// 30, a sound at 42.5 is kept as 12.5 in the manual list and as 42.5 in the continuous one.
void StateRecorder::putSound(double time, int id, int parameter, const osg::Vec3f& pos) {
  RecordedSound s;
  s.id = id;
  s.parameter = parameter;
  for (int k = 0; k < 3; ++k) s.pos[k] = pos[k];
  s.played = 0;
  if (manualRecording) {
    s.time = time - manualRecordStart;
    manualSounds.push_back(s);
  }
  if (continuousRecording) {
    s.time = time;
    continuousSounds.push_back(s);
  }
}

// Gives the sound that startFrame picked, and gives it once: a second call in the same step
// returns false and leaves the arguments alone.
bool StateRecorder::getCurrentSound(int& id, int& parameter, osg::Vec3f& pos) {
  if (!soundPending) return false;
  id = currentSound.id;
  parameter = currentSound.parameter;
  pos.set(currentSound.pos[0], currentSound.pos[1], currentSound.pos[2]);
  soundPending = false;
  return true;
}

// ---------------------------------------------------------------------------
// Manual recording and replay

void StateRecorder::startManualRecord() {
  if (manualRecording) return;
  manualRecordStart = now;
  manualRecording = true;
  manualFrames.clear();
  manualPacker.reset();
  // The first frame has time 0 and takes the values written before the next startFrame.
  manualFrame = new FrameState(0.0);
  manualSounds.clear();
  justStartRecord = true;
  manualSaved = false;
  // The previous record files stay until this recording is written whole.
}

void StateRecorder::stopManualRecord() {
  if (!manualRecording) return;
  manualRecording = false;
  // The open frame is dropped, so the recording ends with the last frame that startFrame closed.
  manualFrame = nullptr;
  justStopRecord = true;
  // Nothing recorded (the car never started): the previous files stay.
  if (manualFrames.empty()) return;
  manualSaved = writeToFile(kManualFile, manualFrames);
  if (!manualSaved) return;
  // The new record replaces the old ones: the continuous record and the
  // markers that would load an older record at the next start go.
  std::remove(kRecordFile);
  std::remove(kRecordMarker);
  std::remove(kManualMarker);
}

void StateRecorder::startManualReplay() {
  if (continuousReplaying) return;
  if (manualFrames.empty()) {
    showTimed(kNoInfo);
    return;
  }
  clearReplayText();
  manualReplayStart = now;
  manualReplaying = true;
  endMessageShown = false;
  // The first frame takes both roles, so reads before the next startFrame already find a pair. One
  // reset of the position is enough, as the two are the same frame.
  setReplayFrames(manualFrames.front().get(), manualFrames.front().get());
  prevFrame->position = 0;
  // The marks left by an earlier replay are cleared, or its sounds would stay silent this time.
  for (RecordedSound& s : manualSounds) s.played = 0;
  // Tries the save again if the one at the end of the recording failed. After a success, repeating
  // the replay does not write the file again.
  if (!manualSaved) manualSaved = writeToFile(kManualFile, manualFrames);
  justStartReplay = true;
}

void StateRecorder::stopManualReplay() {
  if (!manualReplaying) return;
  manualReplaying = false;
  justStopReplay = true;
  flushPending = true;
  clearReplayText();
}

double StateRecorder::getCurrentManualRecordTime() const { return manualRecording ? now - manualRecordStart : 0.0; }

double StateRecorder::getCurrentManualReplayTime() const { return manualReplaying ? now - manualReplayStart : 0.0; }

double StateRecorder::getManualRecordLength() const {
  if (manualFrames.size() < 2) return 0.0;
  return manualFrames.back()->time - manualFrames.front()->time;
}

// ---------------------------------------------------------------------------
// Continuous recording and replay

void StateRecorder::startContinuousRecording() {
  clearReplayText();
  // A record loaded from a file is not added to, so recording does not start while one is held.
  if (continuousRecording || continuousFromFile) return;
  continuousRecording = true;
  continuousPacker.reset();
  continuousFrame = new FrameState(now);
}

void StateRecorder::stopContinuousRecording() {
  continuousRecording = false;
  continuousFrame = nullptr;
}

// Clearing continuousRecording has to come before the last call, because startContinuousRecording
// returns early while it is set.
void StateRecorder::flushContinuousRecording() {
  continuousReplaying = false;
  continuousRecording = false;
  if (!continuousFromFile) continuousFrames.clear();
  continuousSounds.clear();
  continuousSaved = false;
  startContinuousRecording();
}

void StateRecorder::startContinuousReplaying() {
  if (manualReplaying) return;
  if (continuousFrames.empty()) {
    showTimed(kNoInfo);
    return;
  }
  clearReplayText();
  // startFrame tests recording before replay, so the replay branch would not run with recording
  // still on. The frames already closed stay in the list and are what is replayed.
  stopContinuousRecording();
  continuousReplayStart = now;
  continuousReplaying = true;
  endMessageShown = false;
  setReplayFrames(continuousFrames.front().get(), continuousFrames.front().get());
  prevFrame->position = 0;
  for (RecordedSound& s : continuousSounds) s.played = 0;
  if (!continuousSaved && !continuousFromFile) continuousSaved = writeToFile(kRecordFile, continuousFrames);
  justStartReplay = true;
  std::cout << "set cont replay on" << std::endl;
}

void StateRecorder::stopContinuousReplaying() {
  if (!continuousReplaying) return;
  continuousReplaying = false;
  justStopReplay = true;
  flushContinuousRecording();
}

void StateRecorder::updateRecordFromFile() {
  if (kvo::fileExists(kManualFile) && kvo::fileExists(kManualMarker) && !continuousFromFile) {
    // parse appends to the list, so the old frames have to go first. If the read fails, the list
    // stays empty.
    manualFrames.clear();
    manualFromFile = readFromFile(kManualFile, manualFrames);
  } else {
    std::cout << "Can't load recordf2.b because of record.b and record.b1 files" << std::endl;
  }
}

// ---------------------------------------------------------------------------
// Record files

std::string StateRecorder::serialize(const FrameList& frames) const {
  std::string out;
  kvo::ByteWriter w(out);
  // The order and widths from here on are the file format, and parse reads them back field by
  // field. The markers let it report where a file goes out of step.
  w.i32(kVersion);
  w.i32(kCarsMarker);
  w.i32(static_cast<std::int32_t>(carTypes.size()));
  for (const std::string& name : carTypes) {
    // The length counts the closing zero: abc is written as 4 and then four bytes.
    w.i32(static_cast<std::int32_t>(name.size() + 1));
    w.bytes(name.c_str(), name.size() + 1);
  }
  w.i32(kStaticCarsMarker);
  w.i32(static_cast<std::int32_t>(staticCars.size()));
  for (const RecordedStaticCar& c : staticCars) {
    for (float v : c.pos) w.f32(v);
    w.zeros(4);
    for (double v : c.rot) w.f64(v);
    w.i32(c.type);
    w.zeros(4);
  }
  w.i32(kBipedsMarker);
  w.i32(numBipeds);
  w.i32(kSoundsMarker);
  w.i32(static_cast<std::int32_t>(continuousSounds.size()));
  for (const RecordedSound& s : continuousSounds) {
    w.i32(s.id);
    w.i32(s.parameter);
    w.f64(s.time);
    for (float v : s.pos) w.f32(v);
    w.u8(s.played);
    w.zeros(3);
  }
  w.i32(kFramesMarker);
  w.i32(static_cast<std::int32_t>(frames.size()));
  FrameState::KeyCache cache;
  std::vector<std::uint8_t> bytes;
  for (const osg::ref_ptr<FrameState>& f : frames) {
    w.i32(kFrameMarker);
    w.f64(f->time);
    const std::int32_t size = f->written;
    w.i32(size);
    // An empty frame leaves just its head in the file. It is part of the frame count, and parse
    // steps over it.
    if (size <= 0) continue;
    f->unpack(bytes, &cache);
    w.bytes(bytes.data(), static_cast<size_t>(size));
  }
  return out;
}

bool StateRecorder::writeToFile(const std::string& name, const FrameList& frames) {
  if (!kvo::writeFileAtomic(name, serialize(frames))) {
    std::cout << "Failed open file " << name << std::endl;
    // A full disk or a folder that cannot be written: the previous file is
    // kept; the trainee and the log are told.
    TukSysClass::tukBox(4, 0, 1, name.c_str());
    if (hud)
      hud->addTextTimeout(5.0, "stateRecorderText", 512, 350, "ОШИБКА: запись не сохранена в файл " + name, kRed,
                          kTextSize, osgText::TextBase::CENTER_CENTER, osgText::Text::NONE);
    return false;
  }
  return true;
}

// Returns false only for a wrong version, before anything is changed. A file that ends early still
// gives true, and what was read up to that point is kept. A wrong marker is logged and reading
// goes on.
bool StateRecorder::parse(const std::string& bytes, const std::string& name, FrameList& frames) {
  kvo::ByteReader c(bytes);
  const std::int32_t version = c.i32();
  if (version != kVersion) {
    std::cerr << "ERROR: Wrong version of record file. File version: " << version << ". Need version " << kVersion
              << std::endl;
    return false;
  }

  if (c.i32() != kCarsMarker) std::cerr << "ERROR: Wrong cars marker in record file" << std::endl;
  carTypes.clear();
  const std::int32_t n = c.i32();
  std::cout << "Record file: " << n << " cars read" << std::endl;
  // Four bytes is the least a car type takes: its length field alone.
  if (!countFits(c, n, 4, name, "car-type count")) return true;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t len = c.i32();
    if (len > 0 && static_cast<size_t>(len) > c.remaining()) {
      std::cerr << "ERROR: Record file " << name << ": car-type length " << len << " exceeds the rest of the file"
                << std::endl;
      return true;
    }
    std::string text;
    if (len > 0) {
      const std::string_view v = c.view(static_cast<size_t>(len));
      // Cuts the name at the first zero. Without one, find gives npos and the whole text is taken.
      text.assign(v.substr(0, v.find('\0')));
    }
    carTypes.push_back(text);
  }

  if (c.i32() != kStaticCarsMarker) std::cerr << "ERROR: Wrong static cars marker in record file" << std::endl;
  const std::int32_t m = c.i32();
  std::cout << "Record file: " << m << " static cars read" << std::endl;
  staticCars.clear();
  if (!countFits(c, m, kStaticCarBytes, name, "static-car count")) return true;
  for (std::int32_t i = 0; i < m; ++i) {
    RecordedStaticCar car;
    for (float& v : car.pos) v = c.f32();
    c.skip(4);
    for (double& v : car.rot) v = c.f64();
    car.type = c.i32();
    c.skip(4);
    staticCars.push_back(car);
  }

  if (c.i32() != kBipedsMarker) std::cerr << "ERROR: Wrong bipeds marker in record file" << std::endl;
  {
    const std::int32_t b = c.i32();
    // If the number could not be read, the former one stays.
    if (c.ok()) numBipeds = b;
  }
  std::cout << "Record file: " << numBipeds << " bipeds read" << std::endl;

  if (c.i32() != kSoundsMarker) std::cerr << "ERROR: Wrong messages marker in record file" << std::endl;
  const std::int32_t k = c.i32();
  std::cout << "Record file: " << k << " messages read" << std::endl;
  continuousSounds.clear();
  if (!countFits(c, k, kSoundBytes, name, "message count")) return true;
  for (std::int32_t i = 0; i < k; ++i) {
    RecordedSound s;
    s.id = c.i32();
    s.parameter = c.i32();
    s.time = c.f64();
    for (float& v : s.pos) v = c.f32();
    s.played = c.u8();
    c.skip(3);
    continuousSounds.push_back(s);
  }

  if (c.i32() != kFramesMarker) std::cerr << "ERROR: Wrong frames marker in record file" << std::endl;
  const std::int32_t f = c.i32();
  std::cout << "Record file: " << f << " frames read" << std::endl;
  if (!countFits(c, f, kFrameHeadBytes, name, "frame count")) return true;
  // A packer of its own makes the first loaded frame a key and leaves the state of the two
  // recording packers alone.
  FramePacker packer;
  for (std::int32_t i = 0; i < f; ++i) {
    if (c.i32() != kFrameMarker) std::cerr << "ERROR: Wrong single frame marker in record file" << std::endl;
    const double time = c.f64();
    const std::int32_t size = c.i32();
    if (!c.ok()) continue;  // a frame whose size cannot be read is skipped
    if (size <= 0) continue;
    // size is positive here, so the cast keeps its value.
    if (static_cast<size_t>(size) > c.remaining()) {
      std::cerr << "ERROR: Record file " << name << ": frame size " << size << " exceeds the rest of the file"
                << std::endl;
      return true;
    }
    const std::string_view data = c.view(static_cast<size_t>(size));
    if (packFrames)
      frames.push_back(packer.packed(time, data.data(), data.size()));
    else
      frames.push_back(new FrameState(time, data.data(), data.size()));
  }
  return true;
}

// False covers both a file that could not be read and one of a wrong version, and callers store
// the result in their FromFile flags. A refused file also raises a message box, while other read
// failures go to the log alone.
bool StateRecorder::readFromFile(const std::string& name, FrameList& frames) {
  std::string bytes;
  kvo::ReadFault fault;
  if (!kvo::readFile(name, bytes, kvo::kReadLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, name.c_str());
    std::cout << "Failed open file " << name << std::endl;
    return false;
  }
  return parse(bytes, name, frames);
}
