// The sounds of the user car's collision check: a hit pedestrian's thud
// and the screams, a scraped parked car's alarm (16-bit mono wav, 22050 Hz).
// A generator of their own keeps the other sounds' noise as it was.
#include <cmath>
#include <string>

#include <kvo/rand15.h>
#include "DemoWriter.h"
#include "SoundShapes.h"

namespace {

using demo::edges;
using demo::noise;
using demo::tone;

// A scream: a voiced tone sliding down from `from` Hz with vibrato.
void scream(demo::DemoWriter& w, const std::string& name, double from, double len) {
  w.wav("_kvo_snd/" + name, len, [from, len](double t) {
    const double hz = from * (1.0 - 0.35 * t / len) + 12.0 * tone(t, 6.0);
    return 0.45 * (tone(t, hz) + 0.4 * tone(t, 2 * hz) + 0.1 * noise()) * edges(t, len, 0.03);
  });
}

void writeCollisionSounds(demo::DemoWriter& w) {
  kvo::srand15(1913);
  w.wav("_kvo_snd/impactBiped.wav", 0.35,
        [](double t) { return 0.8 * (0.6 * noise() + tone(t, 90)) * std::exp(-14 * t) * edges(t, 0.35, 0.002); });
  scream(w, "screamMan.wav", 420, 1.2);
  scream(w, "screamMan2.wav", 360, 1.0);
  scream(w, "screamWoman.wav", 900, 1.2);
  scream(w, "screamWoman2.wav", 780, 1.0);
  scream(w, "screamWoman3.wav", 1050, 0.9);
  // Car alarms: a two-tone siren and a rising whoop.
  w.wav("_kvo_snd/signalAlarm.wav", 3.0,
        [](double t) { return 0.45 * tone(t, std::fmod(t, 0.6) < 0.3 ? 1100 : 800) * edges(t, 3.0); });
  w.wav("_kvo_snd/signalAlarm2.wav", 3.0, [](double t) {
    const double phase = std::fmod(t, 0.75) / 0.75;
    return 0.45 * tone(t, 600 + 900 * phase) * edges(t, 3.0);
  });
}

const bool collisionSoundsRegistered = demo::registerStep("collision sounds", 905, &writeCollisionSounds);

}  // namespace
