/*
 * Decodes sound files, from disk or memory, into interleaved 16-bit samples and puts them into an
 * OpenAL buffer on demand. Both loading constructors open a libsndfile handle and pass it to
 * decode, which closes it on every path and returns an empty string on success. Any other text
 * goes to fail, which empties the sample, so a sample has either data or an error. The device
 * buffer is made at the first buffer() call that finds a device and is given up in releaseBuffer,
 * which the destructor also calls.
 */
#include <osgAudio/Sample.h>

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include <kvo/files.h>
#include "Device.h"

namespace osgAudio {

namespace {

// Bytes in memory as a sound-file source.
struct MemoryFile {
  const unsigned char* data;
  sf_count_t size;
  sf_count_t pos;
};

sf_count_t memLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->size;
  sf_count_t to = base + offset;
  // The position just past the last byte is allowed; a read there returns 0, which marks the end.
  if (to < 0 || to > m->size) return -1;
  m->pos = to;
  return m->pos;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  // A request beyond the end is cut to what is left: with 100 bytes, position 90 and count 64, ten
  // are copied.
  sf_count_t n = std::max<sf_count_t>(0, std::min(count, m->size - m->pos));
  if (n > 0) std::memcpy(ptr, m->data + m->pos, static_cast<std::size_t>(n));
  m->pos += n;
  return n;
}

// The source is read-only, so nothing is ever accepted for writing.
sf_count_t memWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

}  // namespace

// Decodes an open sound file into 16-bit frames; frees the handle.
static std::string decode(SNDFILE* f, const SF_INFO& info, std::vector<std::int16_t>& out,
                          int& channels, int& rate) {
  std::string why;
  // The rate is checked before the length, so the division by it cannot meet zero.
  if (info.channels < 1 || info.channels > 64) why = "bad channel count";
  else if (info.samplerate < 1000 || info.samplerate > 384000) why = "bad sample rate";
  else if (info.frames < 0 || double(info.frames) / info.samplerate > Sample::kMaxSeconds)
    why = "sound too long";
  if (!why.empty()) {
    sf_close(f);
    return why;
  }
  const int inCh = info.channels;
  channels = inCh <= 2 ? inCh : 1;
  rate = info.samplerate;
  // Read in blocks: a header may claim more frames than the file holds.
  std::vector<short> block(4096 * static_cast<std::size_t>(inCh));
  const sf_count_t limit = sf_count_t(Sample::kMaxSeconds * rate) + 1;
  sf_count_t total = 0;
  for (;;) {
    sf_count_t got = sf_readf_short(f, block.data(), 4096);
    if (got <= 0) break;
    total += got;
    // The header's length is not relied on, so the frames really read are counted as well. The
    // value limit can bite first: 96 kHz stereo reaches 57,600,000 values after 300 seconds. The
    // test comes before the block is appended, so out never grows past the limit.
    if (total > limit || out.size() + static_cast<std::size_t>(got) * (inCh <= 2 ? inCh : 1) > Sample::kMaxValues) {
      sf_close(f);
      out.clear();
      return "sound too long";
    }
    for (sf_count_t i = 0; i < got; ++i) {
      const short* fr = &block[static_cast<std::size_t>(i * inCh)];
      if (inCh <= 2) {
        out.insert(out.end(), fr, fr + inCh);
      } else {
        long sum = 0;
        for (int c = 0; c < inCh; ++c) sum += fr[c];
        // Dividing by the channel count keeps the mean in 16-bit range: six channels adding up to
        // 9000 give 1500.
        out.push_back(static_cast<std::int16_t>(sum / inCh));
      }
    }
  }
  sf_close(f);
  if (out.empty()) return "no sound data";
  return "";
}

Sample::Sample(const std::string& path) : name_(path) {
  // A FIFO or a device in a sound file's place would block the decoder or
  // never end: only a regular file is opened.
  if (!kvo::isRegularFile(path)) {
    fail(kvo::fileExists(path) ? "no regular file" : "missing");
    return;
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    fail(sf_strerror(nullptr));
    return;
  }
  std::string why = decode(f, info, data_, channels_, rate_);
  if (!why.empty()) fail(why);
}

Sample::Sample(const void* data, std::size_t size, const std::string& name) : name_(name) {
  // The handle keeps a pointer to this local, which works because decode closes the handle before
  // the constructor returns.
  MemoryFile m{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0};
  SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
  SF_INFO info{};
  SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &m);
  if (!f) {
    fail(sf_strerror(nullptr));
    return;
  }
  std::string why = decode(f, info, data_, channels_, rate_);
  if (!why.empty()) fail(why);
}

Sample::Sample(std::vector<std::int16_t> frames, int channels, int rate, const std::string& name)
    : name_(name), channels_(channels), rate_(rate), data_(std::move(frames)) {
  // The channel test comes first and so guards the remainder. Five values in two channels are
  // refused as an incomplete frame.
  if (channels_ < 1 || channels_ > 2 || rate_ < 1000 || data_.empty() || data_.size() % channels_)
    fail("bad sample data");
}

Sample::~Sample() { releaseBuffer(); }

void Sample::fail(const std::string& why) {
  // The text must not be empty, because valid() reads an empty error as success.
  error_ = why.empty() ? "unreadable" : why;
  data_.clear();
  channels_ = 0;
  rate_ = 0;
}

unsigned Sample::buffer() {
  if (buffer_ || !valid() || !device::open()) return buffer_;
  device::makeCurrent();
  ALuint b = 0;
  // Clears an older error, so that the check below sees only the result of alGenBuffers.
  alGetError();
  alGenBuffers(1, &b);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(b, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data_.data(),
               static_cast<ALsizei>(data_.size() * sizeof(std::int16_t)), rate_);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    // buffer_ is still 0 here, so a later call tries again.
    return 0;
  }
  buffer_ = b;
  device::trackBuffer(this);
  return buffer_;
}

void Sample::releaseBuffer() {
  // Makes repeated calls harmless and pairs each untrackBuffer with an earlier trackBuffer.
  if (!buffer_) return;
  device::untrackBuffer(this);
  if (device::open()) {
    device::makeCurrent();
    ALuint b = buffer_;
    alDeleteBuffers(1, &b);
  }
  // Without an open device the id is simply forgotten; the samples stay, so buffer() can make a
  // new one later.
  buffer_ = 0;
}

}  // namespace osgAudio
