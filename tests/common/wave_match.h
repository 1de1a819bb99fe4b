#pragma once
// Waves for the sound tests: writing small ones, and finding spoken
// messages in a recorded mix (the tests that drive the program read the
// audio layer's wave-writer output and look for each message in it).
#include <cstdint>
#include <string>
#include <vector>

namespace kvotest {

struct Wave {
  int rate = 0;
  std::vector<float> samples;  // mono: the channels averaged
};

// Reads 16-bit, 8-bit or float PCM. A data chunk whose size was never
// written (a writer still open) runs to the end of the file.
Wave readWave(const std::string& path);

// A wave's samples at another rate (linear interpolation).
std::vector<float> resampled(const Wave& from, int rate);

// Where a spoken message lies in a mix: the best normalised correlation of
// its waveform with the mix over starts from `from` to `to` (samples of the
// mix), and that start. Engine hum and street sound hardly correlate with
// a voice; another message of the same voice does, but less.
struct Match {
  double score = 0;
  long at = -1;
};
Match findMessage(const std::vector<float>& mix, const std::vector<float>& message, long from, long to);

// The bytes of a 16-bit mono PCM wave holding `samples` at `rate`.
std::string pcmWave(int rate, const std::vector<std::int16_t>& samples);

// A square tone of 3000 amplitude, 200 Hz at 8000 samples a second.
std::vector<std::int16_t> squareTone(std::uint32_t frames);

// The ids of an exercise log's 24-byte records, in order.
std::vector<std::int32_t> loggedIds(const std::string& bytes);

// One 24-byte record of an exercise log: message, exercise, start, time
// and the seconds since the record before.
std::string logRecord(std::int32_t msg, std::int32_t exs, std::int16_t start, std::int64_t t, std::int32_t delta);

}  // namespace kvotest
