#pragma once
// A sound file loaded whole: 16-bit samples, one or two channels.
#include <osg/Referenced>

#include <cstdint>
#include <string>
#include <vector>

namespace osgAudio {

class Sample : public osg::Referenced {
 public:
  // Reads a sound file (any format the sound-file library knows). Files
  // with more than two channels are mixed down to one. Check valid().
  explicit Sample(const std::string& path);
  // The same from bytes in memory (name is only for messages).
  Sample(const void* data, std::size_t size, const std::string& name);
  // Samples made by a program: interleaved 16-bit frames.
  Sample(std::vector<std::int16_t> frames, int channels, int rate, const std::string& name);

  bool valid() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& getFileName() const { return name_; }

  int channels() const { return channels_; }
  int rate() const { return rate_; }
  std::size_t frames() const { return channels_ > 0 ? data_.size() / channels_ : 0; }
  const std::vector<std::int16_t>& data() const { return data_; }
  // Running time in seconds at pitch 1.
  double getDuration() const { return rate_ > 0 ? double(frames()) / rate_ : 0.0; }

  // The device buffer holding the data (0 without a device); made on demand.
  unsigned buffer();
  void releaseBuffer();

  // Longest sound accepted: longer files are refused, not truncated.
  static constexpr double kMaxSeconds = 600.0;
  // Most 16-bit values held (ten minutes of 48 kHz stereo).
  static constexpr std::size_t kMaxValues = 600u * 48000u * 2u;

 protected:
  ~Sample() override;

 private:
  void fail(const std::string& why);
  std::string name_;
  std::string error_;
  int channels_ = 0;
  int rate_ = 0;
  std::vector<std::int16_t> data_;
  unsigned buffer_ = 0;
};

}  // namespace osgAudio
