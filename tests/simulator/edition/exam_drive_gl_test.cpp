// perak_1 on the demo installation, driven through the U-turn by keys sent
// to its window: the start and the end of the exercise reach the exam log
// and are heard in what the sound device mixed, the run ends with two Esc.
//
// The keys act in real time, and under a software renderer the distance a
// press of the gas key gives varies from run to run; so the test drives as
// an instructor watching the car would: in short steps, reading where the
// car stands after each with the start-position key "=", which writes the
// car's place to "perakpos.txt".
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <kvo/files.h>
#include <kvo/process.h>
#include "program_util.h"
#include "wave_match.h"

namespace {

using kvotest::findMessage;
using kvotest::loggedIds;
using kvotest::Match;

using kvotest::sleepFor;

// Mono samples of a wave at `rate`.
std::vector<float> waveAt(const std::string& path, int rate) { return kvotest::resampled(kvotest::readWave(path), rate); }

// ---- the run ---------------------------------------------------------------------

struct Pose {
  bool ok = false;
  double x = 0, y = 0, heading = 0;  // heading in degrees, 0 east, counter-clockwise
};

// The U-turn of the demo ground: the start line across x 0 in the southern
// lane (y 31..39), the finish line across x -4 in the northern lane
// (y 41..49). The car starts west of the start line, heading east.
constexpr double kStartX = -4.5, kLaneY = 35;

class ExamGroundDrive : public simtest::WindowDrive {
 protected:
  // Its pushes are timed keys: on a screen of its own, small enough for
  // quick frames on a loaded machine.
  ExamGroundDrive() : WindowDrive(true, "640x480") {}
  void SetUp() override {
    WindowDrive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The sound device writes what it mixes to a wave file.
    ::unsetenv("KVO_NO_AUDIO");
    wave_ = tmp() + "/out.wav";
    kvotest::writeText(tmp() + "/alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + wave_ + "\n");
    ::setenv("ALSOFT_CONF", (tmp() + "/alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    // The instructor's choice: the exam ground, all exercises; a trainee's
    // run, so the exam log is kept; the stored start position before the
    // U-turn.
    kvotest::writeText(file("tkrmode1.out"), "1\n11111\n");
    kvotest::writeText(file("db2.out"), "");
    char pos[128];
    std::snprintf(pos, sizeof pos, "%f\n%f\n0\n0\n0\n0\n1\n", kStartX, kLaneY);
    kvotest::writeText(file("perakpos.txt"), pos);
  }
  void TearDown() override {
    WindowDrive::TearDown();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    ::unsetenv("ALSOFT_CONF");
    ::unsetenv("ALSOFT_DRIVERS");
  }

  // Where the car is: "=" writes its place, read once the file is whole.
  Pose probe() {
    const std::string path = file("perakpos.txt");
    std::remove(path.c_str());
    window.key("equal");
    Pose p;
    // The file comes within a few frames; a key the program missed is given
    // up after what many frames cost.
    kvotest::Limits answer;
    answer.workS = 6;
    kvotest::waitUntil(
        [&] {
          sleepFor(0.1);
          std::istringstream in(kvotest::readText(path));
          double v[7];
          int n = 0;
          while (n < 7 && in >> v[n]) ++n;
          if (n == 7) {
            p.ok = true;
            p.x = v[0];
            p.y = v[1];
            p.heading = 2 * std::atan2(v[5], v[6]) * 180 / M_PI;
            if (p.heading < -90) p.heading += 360;
          }
          return p.ok;
        },
        {path}, answer);
    return p;
  }
  // The place once the car stands.
  Pose standing() {
    Pose last = probe();
    for (int i = 0; i < 20; ++i) {
      sleepFor(0.4);
      const Pose p = probe();
      if (p.ok && last.ok && std::hypot(p.x - last.x, p.y - last.y) < 0.01) return p;
      last = p;
    }
    return last;
  }
  // A push of about `want` units, gas then the brake, and the place where
  // the car then stands. How far a press of the gas takes the car depends
  // on the frame rate, and on a loaded machine on how the press falls
  // between two slow frames, so the next press is scaled by how far this
  // one went against what was wanted.
  // release: the hand brake (F6) is on and let go first; brakeAfter: it is
  // put on once the car is braked. F6 toggles, so each toggle stands a
  // pause apart from the other keys: the viewer may take a release and a
  // press of one time stamp for a held key's repeat and drop them.
  // The push is one call of the key tool: on a loaded machine each start of
  // the tool can take a second, and the judge takes a car that stands on
  // the finish line for four seconds as it finds it, hand brake or none.
  Pose nudge(const Pose& from, double want, bool release = false, bool brakeAfter = false) {
    char push[200];
    std::snprintf(push, sizeof push, "%skeydown Up sleep %.2f keyup Up sleep 0.3 keydown Down sleep 0.8 keyup Down%s",
                  release ? "key F6 sleep 0.2 " : "", gas_, brakeAfter ? " sleep 0.2 key F6" : "");
    window.keys(push);
    const Pose p = standing();
    const double moved = std::hypot(p.x - from.x, p.y - from.y);
    // A push that moved nothing at all was lost between two slow frames,
    // not too weak: growing the gas for it would send the next press that
    // lands far past the mark.
    if (moved > 0.05 && moved < 0.5 * want) gas_ = std::min(1.2, gas_ * 1.25);
    if (moved > 1.5 * want) gas_ = std::max(0.1, gas_ * std::max(0.5, want / moved));
    std::printf("pushed to x %.2f y %.2f heading %.1f\n", p.x, p.y, p.heading);
    return p;
  }

  std::string wave_;
  double gas_ = 0.4;
};

}  // namespace

TEST_F(ExamGroundDrive, UTurnByKeysIsLoggedAndHeard) {
  ASSERT_TRUE(start("perak_1")) << "no window named perak_1";
  // The world is built in the first frames behind a black backdrop; the
  // car stands at the stored start position once the ground shows. ("="
  // before that would store the place of a car not yet there.)
  const bool shown = kvotest::waitUntil(
      [&] {
        const std::string wait = tmp() + "/wait.png";
        if (window.picture(wait) && kvotest::pictureMean(wait) > 0.02) return true;
        sleepFor(1);
        return false;
      },
      runEvidence());
  ASSERT_TRUE(shown) << "the exam ground never showed";
  sleepFor(3);
  Pose p = probe();
  ASSERT_NEAR(p.x, kStartX, 0.5) << "the car does not stand at the start position";
  ASSERT_NEAR(p.y, kLaneY, 0.5);

  // The cabin view, ignition, the starter held.
  window.key("2");
  sleepFor(0.5);
  window.key("grave");
  window.hold("grave", 1.5);
  sleepFor(0.5);

  // Up to the start line and stand on it: the U-turn begins (27).
  for (int i = 0; i < 40 && p.x < -1.5; ++i) p = nudge(p, p.x < -3.0 ? 1.2 : 0.5);
  ASSERT_GT(p.x, -2.0) << "short of the start line";
  ASSERT_LT(p.x, 2.0) << "past the start line";
  sleepFor(3);

  // Full lock to the left while standing, then round in pushes until the
  // car faces west: the finish wants it square to the line (within about
  // ten degrees), so the last pushes are short. At full lock the car turns
  // about 14 degrees a unit. A push that a slow frame stretched past the
  // square is taken back at full lock the other way, as a driver would.
  std::string lock;
  auto steer = [&](const std::string& side) {
    if (side == lock) return;
    if (!lock.empty()) window.keys("keyup " + lock);
    window.keys("keydown " + side);
    lock = side;
    sleepFor(4);
  };
  for (int i = 0; i < 60 && (p.heading < 174 || p.heading > 186); ++i) {
    steer(p.heading < 174 ? "Left" : "Right");
    p = nudge(p, p.heading < 135 ? 1.2 : p.heading < 160 || p.heading > 200 ? 0.35 : 0.2);
  }
  window.keys("keyup " + lock);
  ASSERT_GT(p.heading, 170) << "x " << p.x << " y " << p.y;
  ASSERT_LT(p.heading, 190) << "x " << p.x << " y " << p.y;
  sleepFor(1.5);  // the wheels come straight

  // West onto the finish line, the hand brake on: the U-turn is done (28).
  // The turn keeps clear of the finish line, so only from here does the car
  // stand between pushes with the hand brake on: the judge takes a car that
  // stands on the line for four seconds as finished, and on a loaded
  // machine finding where the car stands may take longer than that. After
  // every push the car stands braked until the judge would have taken it
  // (the line is reached by the car's front, well before its middle
  // crosses it), before a further push lets the brake go: a release within
  // the judge's four seconds has it take a car without the brake.
  for (int i = 0; i < 40 && p.x > -3.0; ++i) {
    p = nudge(p, p.x > -0.5 ? 1.2 : 0.5, i > 0, true);
    sleepFor(5);
  }
  EXPECT_LT(p.x, -2.0);
  EXPECT_GT(p.x, -6.0);
  EXPECT_GT(p.y, 41.0);
  EXPECT_LT(p.y, 49.0);
  sleepFor(6);

  const std::string shot = tmp() + "/exam-uturn.png";
  window.picture(shot);
  EXPECT_GT(kvotest::readText(shot).size(), 10000u) << "screenshot";
  if (const char* dir = std::getenv("KVO_TEST_SHOTS"))
    kvo::copyFile(shot, std::string(dir) + "/exam-uturn.png");
  EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/stdout.txt");

  // The exam log: the start event, the U-turn's start and end, the end event.
  const std::vector<std::int32_t> ids = loggedIds(kvotest::readText(file("db3a.out")));
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.front(), -101);
  EXPECT_EQ(ids.back(), -102);
  EXPECT_EQ((std::vector<std::int32_t>{-101, 27, 28, -102}), ids);

  // Both prompts are in the mix, 28 after 27, each matching there better
  // than the other. The engine runs under the voice, so the match is far
  // from whole: about 0.35 on a quiet machine, down to 0.14 on a loaded one
  // whose late frames break the voice up. What tells the prompts apart is
  // each one's match against the other's.
  constexpr int kRate = 5512;
  const std::vector<float> mix = waveAt(wave_, kRate);
  ASSERT_GT(mix.size(), static_cast<std::size_t>(kRate)) << "no sound written";
  auto message = [&](const char* name) {
    std::vector<float> m = waveAt(file(std::string("tukSound/pkrSound/") + name + ".wav"), kRate);
    m.resize(std::min(m.size(), static_cast<std::size_t>(1.5 * kRate)));
    return m;
  };
  const std::vector<float> begun = message("rzv_beg(27)"), done = message("rzv_end(28)");
  const long all = static_cast<long>(mix.size());
  const Match m27 = findMessage(mix, begun, 0, all);
  const Match m28 = findMessage(mix, done, m27.at + 1, all);
  std::printf("the prompts matched at %.3f and %.3f\n", m27.score, m28.score);
  EXPECT_GT(m27.score, 0.1);
  EXPECT_GT(m28.score, 0.1);
  EXPECT_GT(m27.score, findMessage(mix, done, m27.at - kRate / 4, m27.at + kRate / 4).score);
  EXPECT_GT(m28.score, findMessage(mix, begun, m28.at - kRate / 4, m28.at + kRate / 4).score);
}
