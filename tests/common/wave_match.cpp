/*
 * Turns wave bytes into mono float samples and back, and finds one stretch of samples inside a
 * longer one. A message and a mix both come in through readWave; findMessage compares them sample
 * by sample and knows no rates, so resampled has to bring the message to the mix's rate first. The
 * readers copy numbers in the machine's own byte order, which must be little-endian for RIFF,
 * while pcmWave places each byte by shifts. loggedIds and logRecord share one 24-byte record
 * layout and must change together.
 */
#include "wave_match.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kvotest {

namespace {

// Copied rather than cast, since a field in the bytes need not be aligned for its type.
std::uint32_t u32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, &b[at], 2);
  return v;
}

}  // namespace

Wave readWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wave w;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  int channels = 0, bits = 0, format = 0;
  // The format chunk has to come before the data chunk: with channels and bits still 0, the data
  // branch returns a wave without samples.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    std::size_t size = u32(b, at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      format = u16(b, body);
      channels = u16(b, body + 2);
      w.rate = static_cast<int>(u32(b, body + 4));
      bits = u16(b, body + 14);
      // The extensible format keeps the real format code in the first two bytes of its sub-format,
      // 24 bytes into the chunk.
      if (format == 0xfffe && size >= 26) format = u16(b, body + 24);
    } else if (id == "data") {
      if (size == 0 || body + size > b.size()) size = b.size() - body;
      const int bytes = bits / 8;
      if (channels <= 0 || bytes <= 0) return w;
      const std::size_t frames = size / (bytes * channels);
      w.samples.resize(frames);
      for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
          const std::size_t p = body + (f * channels + c) * bytes;
          if (format == 3 && bits == 32) {
            float v;
            std::memcpy(&v, &b[p], 4);
            sum += v;
          } else if (bits == 16) {
            sum += static_cast<std::int16_t>(u16(b, p)) / 32768.0f;
          } else if (bits == 8) {
            // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0.
            sum += (static_cast<unsigned char>(b[p]) - 128) / 128.0f;
          }
        }
        w.samples[f] = sum / channels;
      }
      return w;
    }
    // Chunks are padded to an even length: one of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  return w;
}

std::vector<float> resampled(const Wave& from, int rate) {
  std::vector<float> out;
  if (from.rate <= 0 || rate <= 0 || from.samples.size() < 2) return out;
  const double step = static_cast<double>(from.rate) / rate;
  // t + 1 stays below the size so that samples[i + 1] exists. From 8000 to 16000 the step is 0.5,
  // and two samples a, b give a and their midpoint.
  for (double t = 0; t + 1 < from.samples.size(); t += step) {
    const std::size_t i = static_cast<std::size_t>(t);
    const double f = t - i;
    out.push_back(static_cast<float>(from.samples[i] * (1 - f) + from.samples[i + 1] * f));
  }
  return out;
}

Match findMessage(const std::vector<float>& mix, const std::vector<float>& message, long from, long to) {
  double mm = 0;
  for (float v : message) mm += double(v) * v;
  Match best;
  if (message.empty() || mm <= 0) return best;
  // A mix shorter than the message makes this negative: the loop does not run and the match keeps
  // at = -1.
  to = std::min(to, static_cast<long>(mix.size()) - static_cast<long>(message.size()));
  for (long o = std::max(0L, from); o <= to; ++o) {
    double xm = 0, xx = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
      const double x = mix[static_cast<std::size_t>(o) + i];
      xm += x * message[i];
      xx += x * x;
    }
    // Dividing by both energies makes the score independent of loudness. Silent stretches are
    // skipped, and of equal scores the earliest start stays.
    if (xx > 0 && xm / std::sqrt(xx * mm) > best.score) best = {xm / std::sqrt(xx * mm), o};
  }
  return best;
}

std::string pcmWave(int rate, const std::vector<std::int16_t>& samples) {
  std::string wav;
  auto u32 = [&wav](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&wav](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
  };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  wav += "RIFF";
  // The bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data header, then
  // the samples.
  u32(36 + bytes);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  wav += "data";
  u32(bytes);
  for (std::int16_t v : samples) u16(static_cast<std::uint16_t>(v));
  return wav;
}

std::vector<std::int16_t> squareTone(std::uint32_t frames) {
  std::vector<std::int16_t> s(frames);
  for (std::uint32_t i = 0; i < frames; ++i) s[i] = (i % 40) < 20 ? 3000 : -3000;
  return s;
}

std::vector<std::int32_t> loggedIds(const std::string& bytes) {
  std::vector<std::int32_t> ids;
  for (std::size_t at = 0; at + 24 <= bytes.size(); at += 24) {
    std::int32_t id;
    std::memcpy(&id, &bytes[at], 4);
    ids.push_back(id);
  }
  return ids;
}

std::string logRecord(std::int32_t msg, std::int32_t exs, std::int16_t start, std::int64_t t, std::int32_t delta) {
  // Bytes 10 and 11 stay zero: they pad start so that t begins at 12.
  std::string r(24, '\0');
  std::memcpy(&r[0], &msg, 4);
  std::memcpy(&r[4], &exs, 4);
  std::memcpy(&r[8], &start, 2);
  std::memcpy(&r[12], &t, 8);
  std::memcpy(&r[20], &delta, 4);
  return r;
}

}  // namespace kvotest
