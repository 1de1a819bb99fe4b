/*
 * Writes sine tones to wav files and measures the level of sound files through libsndfile, each
 * function opening and closing its own file and telling failure by its return value.
 */
#include "sound_util.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace soundtest {

bool writeTone(const std::string& path, double seconds, double frequency, int rate, int channels,
               double amplitude) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const long n = static_cast<long>(seconds * rate);
  std::vector<short> data(static_cast<std::size_t>(n * channels));
  for (long i = 0; i < n; ++i) {
    const short v = static_cast<short>(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate));
    for (int c = 0; c < channels; ++c) data[static_cast<std::size_t>(i * channels + c)] = v;
  }
  const bool ok = sf_writef_short(f, data.data(), n) == n;
  // sf_close() stands first so that it runs after a short write too; with the operands swapped a
  // false ok would skip it and leave the file open.
  return sf_close(f) == 0 && ok;
}

double rmsLevel(const std::string& path, long* frames, int* rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return -1.0;
  std::vector<double> block(4096 * static_cast<std::size_t>(info.channels));
  double sum = 0.0;
  long count = 0, total = 0;
  for (;;) {
    const sf_count_t got = sf_readf_double(f, block.data(), 4096);
    if (got <= 0) break;
    total += got;
    // Values of all channels go into one mean, while total counts frames. A long sine of amplitude
    // 0.5 gives about 0.354 with one channel or two.
    for (sf_count_t i = 0; i < got * info.channels; ++i) {
      sum += block[static_cast<std::size_t>(i)] * block[static_cast<std::size_t>(i)];
      ++count;
    }
  }
  sf_close(f);
  if (frames) *frames = total;
  if (rate) *rate = info.samplerate;
  return count ? std::sqrt(sum / count) : 0.0;
}

}  // namespace soundtest
