// The sounds of the demo installation that no car folder brings: rain,
// crowd, scrape and the shared car and apparatus sounds, made as short
// tones and noises (16-bit mono wav, 22050 Hz).
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "DemoWriter.h"
#include "SoundShapes.h"
#include "kvo/rand15.h"

namespace {

using demo::edges;
using demo::noise;
using demo::tone;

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
    auto r = rumble(0.15);
    w.wav("_kvo_snd/crowd2.wav", 3.0, [&](double t) { return 0.8 * r(t) * edges(t, 3.0); });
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
  w.wav(car + "chpok01.wav", 0.2, [](double t) { return 0.8 * tone(t, 300) * std::exp(-25 * t) * edges(t, 0.2, 0.002); });
  w.wav(car + "skrip01.wav", 0.6, [](double t) { return 0.5 * noise() * tone(t, 5.0) * edges(t, 0.6); });
  w.wav(car + "fdshtraf.wav", 0.6, [](double t) { return 0.5 * tone(t, t < 0.3 ? 440 : 330) * edges(t, 0.6); });
  w.wav(car + "FlagDown1.wav", 0.4, [](double t) { return 0.6 * noise() * std::exp(-10 * t) * edges(t, 0.4, 0.002); });
  w.wav(car + "FlagDown2.wav", 0.5, [](double t) { return 0.6 * noise() * std::exp(-8 * t) * edges(t, 0.5, 0.002); });
  w.wav(car + "fall01.wav", 0.5, [](double t) { return 0.7 * tone(t, 120) * std::exp(-9 * t) * edges(t, 0.5, 0.002); });
}

// Late: it draws from the shared generator, so it must not shift the
// numbers other parts draw.
const bool registered = demo::registerStep("sound", 900, &writeSounds);

}  // namespace
