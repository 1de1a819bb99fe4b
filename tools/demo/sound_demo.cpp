// The sounds of the demo installation that no car folder brings: rain,
// crowd, scrape and the shared car and apparatus sounds, made as short
// tones, noises and voices (16-bit mono wav, 22050 Hz).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <kvo/rand15.h>
#include "DemoWriter.h"
#include "SoundShapes.h"

namespace {

using demo::edges;
using demo::noise;
using demo::tone;

constexpr double kRate = 22050;  // the writer's sample rate

// Far-off talk: a few voices, each a run of syllables with pauses between
// phrases. A syllable is a buzz at the voice's pitch whose harmonics are
// weighted by the two formants of a vowel; the sum is softened by a
// low pass, as heard from the street.
std::vector<double> crowdMurmur(double seconds) {
  const std::size_t n = static_cast<std::size_t>(seconds * kRate);
  std::vector<double> out(n, 0.0);
  static const double vowels[5][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};
  auto uniform = [](double lo, double hi) { return lo + (hi - lo) * (noise() + 1.0) / 2.0; };
  for (int voice = 0; voice < 7; ++voice) {
    const double pitch = uniform(95, 230);
    const double gain = uniform(0.5, 1.0);
    double t = uniform(0.0, 0.6), phase = 0.0;
    while (t < seconds) {
      const int syllables = 2 + static_cast<int>(uniform(0, 6));
      for (int s = 0; s < syllables && t < seconds; ++s) {
        const double len = uniform(0.12, 0.3);
        const double* f = vowels[static_cast<int>(uniform(0, 4.99))];
        const double f0 = pitch * uniform(0.9, 1.15);
        const std::size_t from = static_cast<std::size_t>(t * kRate);
        const std::size_t to = std::min(n, static_cast<std::size_t>((t + len) * kRate));
        for (std::size_t i = from; i < to; ++i) {
          const double u = (i - from) / (len * kRate);
          const double hz = f0 * (1.0 - 0.1 * u);  // falling a little
          phase += 2.0 * M_PI * hz / kRate;
          double v = 0.0;
          for (int k = 1; k * hz < 3000.0; ++k) {
            const double h = k * hz;
            const double a = 1.0 / (1.0 + std::pow((h - f[0]) / 90.0, 2)) +
                             0.6 / (1.0 + std::pow((h - f[1]) / 120.0, 2)) + 0.03;
            v += a / k * std::sin(k * phase);
          }
          out[i] += gain * v * std::pow(std::sin(M_PI * u), 2);
        }
        t += len + uniform(0.0, 0.05);
      }
      t += uniform(0.3, 1.2);  // between phrases
    }
  }
  double low = 0.0, peak = 1e-9;
  for (double& v : out) peak = std::max(peak, std::abs(v = low += 0.35 * (v + 0.02 * noise() - low)));
  for (double& v : out) v *= 0.7 / peak;
  return out;
}

void writeSounds(demo::DemoWriter& w) {
  kvo::srand15(4711);
  // Low-passed noise: a one-pole filter over the generator.
  auto rumble = [](double k) {
    return [k, y = 0.0](double) mutable { return y += k * (noise() - y); };
  };

  {
    auto r = rumble(0.02);
    w.wav("_kvo_snd/thunder-storm_mono2.wav", 4.0,
             [&](double t) { return 3.0 * r(t) * (0.6 + 0.4 * tone(t, 0.5)) * edges(t, 4.0); });
  }
  {
    const std::vector<double> murmur = crowdMurmur(6.0);
    std::size_t i = 0;
    w.wav("_kvo_snd/crowd2.wav", 6.0, [&](double t) { return murmur[i++] * edges(t, 6.0, 0.05); });
  }
  w.wav("_kvo_snd/skrip.wav", 0.6, [](double t) { return 0.5 * noise() * tone(t, 7.0) * edges(t, 0.6); });

  const std::string car = "vornData/carSounds/";
  {
    auto r = rumble(0.3);
    w.wav(car + "skid.wav", 1.0, [&](double t) { return 0.4 * (r(t) + 0.5 * tone(t, 1800)) * edges(t, 1.0); });
  }
  w.wav(car + "turn.wav", 1.0, [](double t) { return 0.4 * tone(t, 1200 + 80 * tone(t, 9)) * edges(t, 1.0); });
  w.wav(car + "turnStill.wav", 1.0, [](double t) { return 0.3 * tone(t, 900 + 60 * tone(t, 7)) * edges(t, 1.0); });
  w.wav(car + "shesterni.wav", 0.3, [](double t) { return 0.6 * noise() * std::exp(-12 * t) * edges(t, 0.3, 0.002); });
  w.wav(car + "shutDown.wav", 0.8, [](double t) { return 0.6 * tone(t, 60 - 40 * t) * (1 - t / 0.8) * edges(t, 0.8); });
  w.wav(car + "alarm2.wav", 2.0, [](double t) { return 0.5 * tone(t, std::fmod(t, 0.5) < 0.25 ? 800 : 600) * edges(t, 2.0); });
  w.wav(car + "gudok_long.wav", 1.0, [](double t) { return 0.35 * (tone(t, 400) + tone(t, 500)) * edges(t, 1.0); });
  w.wav(car + "wipersSlow.wav", 1.6, [](double t) { return 0.3 * noise() * std::max(0.0, tone(t, 0.625)) * edges(t, 1.6); });
  w.wav(car + "wipersFast.wav", 0.8, [](double t) { return 0.3 * noise() * std::max(0.0, tone(t, 1.25)) * edges(t, 0.8); });
  w.wav(car + "fall01.wav", 0.5, [](double t) { return 0.7 * tone(t, 120) * std::exp(-9 * t) * edges(t, 0.5, 0.002); });
}

// The training area's sounds: the street network loads them as it is
// made, and the steps that read the town make one; with a noise of their
// own, as they come before the shared generator's turn.
void writeTrainingAreaSounds(demo::DemoWriter& w) {
  const std::string car = "vornData/carSounds/";
  demo::OwnNoise own(91u);
  w.wav(car + "chpok01.wav", 0.2, [](double t) { return 0.8 * tone(t, 300) * std::exp(-25 * t) * edges(t, 0.2, 0.002); });
  w.wav(car + "skrip01.wav", 0.6, [&](double t) { return 0.5 * own() * tone(t, 5.0) * edges(t, 0.6); });
  w.wav(car + "fdshtraf.wav", 0.6, [](double t) { return 0.5 * tone(t, t < 0.3 ? 440 : 330) * edges(t, 0.6); });
  w.wav(car + "FlagDown1.wav", 0.4, [&](double t) { return 0.6 * own() * std::exp(-10 * t) * edges(t, 0.4, 0.002); });
  w.wav(car + "FlagDown2.wav", 0.5, [&](double t) { return 0.6 * own() * std::exp(-8 * t) * edges(t, 0.5, 0.002); });
}

// Late: it draws from the shared generator, so it must not shift the
// numbers other parts draw.
const bool soundRegistered = demo::registerStep("sound", 900, &writeSounds);
const bool trainingAreaSoundsRegistered = demo::registerStep("training area sounds", 34, &writeTrainingAreaSounds);

}  // namespace
