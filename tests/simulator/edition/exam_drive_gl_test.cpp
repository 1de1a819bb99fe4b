// perak_1 on the demo installation, driven through the U-turn by keys sent
// to its window: the start and the end of the exercise reach the exam log
// and are heard in what the sound device mixed, the run ends with two Esc.
//
// The keys act in real time, and under a software renderer the distance a
// press of the gas key gives varies from run to run; so the test drives as
// an instructor watching the car would: in short steps, reading where the
// car stands after each with the start-position key "=", which writes the
// car's place to "perakpos.txt". What the judge makes of the car it reads
// from the exam log, and it counts the run's frames in its frame log: a
// loaded machine draws few frames, and keys must span some to act.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

using Clock = std::chrono::steady_clock;

struct Pose {
  bool ok = false;
  double x = 0, y = 0, heading = 0;  // heading in degrees, 0 east, counter-clockwise
};

// The U-turn of the demo ground: the start line across x 0 in the southern
// lane (y 31..39), the finish line across x -4 in the northern lane
// (y 41..49). The car starts west of the start line, heading east.
constexpr double kStartX = -4.5, kLaneY = 35;
// The judge takes a car on a line when the line lies within half the car's
// length (1.5 to 1.8 for the demo's cars) of the car's middle, once the car
// has stood there for its seconds. The U-turn is begun from the east half
// of the start line, so that the car comes round well east of the finish
// line; the finish is aimed at the finish line's middle.
constexpr double kTurnFromX = 0.2, kTurnAimX = 0.7, kTurnToX = 1.2, kFinishAimX = -3.5;
// The turn ahead ends facing nearly west; it is squared in reverse.
constexpr double kRoundHeading = 160, kSquareDegrees = 6;
constexpr double kStartSeconds = 2, kFinishSeconds = 4;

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
    ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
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
    ::unsetenv("KVO_TEST_VIEW_LOG");
  }

  // What the judge said so far: the exam log takes each prompt as it is
  // spoken.
  std::vector<std::int32_t> logged() const { return loggedIds(kvotest::readText(file("db3a.out"))); }
  bool said(std::int32_t id) const {
    const std::vector<std::int32_t> ids = logged();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  std::string saidText() const {
    std::string text = "logged:";
    for (std::int32_t id : logged()) text += " " + std::to_string(id);
    return text;
  }

  // The number of the last frame the run drew.
  long lastFrame() const { return std::atol(kvotest::readText(file("views.txt.frame")).c_str()); }
  // Waits until the run has drawn n frames more: a key sent before has
  // been taken, and the frames after it have acted on it.
  void frames(long n) {
    const long until = lastFrame() + n;
    kvotest::waitUntil(
        [&] {
          if (lastFrame() >= until) return true;
          sleepFor(0.05);
          return false;
        },
        runEvidence(), kvotest::Limits{60, 120});
  }
  // Waits s seconds, then two frames: what the program does by its clock
  // in that time (the wheels turning) has been done.
  void settle(double s) {
    sleepFor(s);
    frames(2);
  }

  // Where the car is: "=" writes the place the judge last saw it at, read
  // once the file is whole. The key is handled in a frame before that
  // frame's judge, so an answer also says that the judge is at that frame.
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
  // The place once the car stands; since: when it was first seen there,
  // which is no earlier than the judge began counting it as standing.
  // Notes how long a frame takes meanwhile.
  Pose standing(Clock::time_point* since = nullptr) {
    const Clock::time_point from = Clock::now();
    const long firstFrame = lastFrame();
    Pose last = probe();
    Clock::time_point seen = Clock::now();
    for (int i = 0; i < 20; ++i) {
      sleepFor(0.4);
      const Pose p = probe();
      if (p.ok && last.ok && std::hypot(p.x - last.x, p.y - last.y) < 0.01) break;
      last = p;
      seen = Clock::now();
    }
    if (since) *since = seen;
    const std::chrono::duration<double> took = Clock::now() - from;
    frameSeconds_ = took.count() / static_cast<double>(std::max(1L, lastFrame() - firstFrame));
    return last;
  }
  // The judge takes a car that has stood on a line of the exercise for its
  // seconds, counted by its own clock. Those seconds are waited out from
  // when the car was seen standing, then two answers more: the frame of the
  // first judged the car after them, the second comes once that judge is
  // done. A car on the line has then been taken, its prompt logged.
  void judgeHadItsTime(Clock::time_point since, double seconds) {
    std::this_thread::sleep_until(since + std::chrono::milliseconds(static_cast<long>(seconds * 1000) + 500));
    probe();
    probe();
  }
  // A push of about `want` units (ahead; back, in reverse, when negative),
  // gas then the brake, and the place where the car then stands. How far a
  // press of the gas takes the car depends on the frame rate, and on a
  // loaded machine on how the press falls between slow frames, so the next
  // press with that gas is scaled by how far this one went against what
  // was wanted (the phases of the drive keep gases of their own).
  // The gas is held for its time, and for a frame and a half at least: a
  // press and its release taken in one frame give no gas at all, and a
  // longer hold gives a loaded machine's slow frames pushes far too long
  // (the gas pedal goes down as long as the key is held). It is one call
  // of the key tool, which keeps the time it is held (each start of the
  // tool can take a second on a loaded machine). Even so a frame that
  // stalls while the gas is held now and then makes a push several times
  // too long: the drive takes its corrections in reverse where a push too
  // long could bring the car onto the finish line. The brake is held
  // until the car stands. handBrake: the hand brake (F6, a toggle) is put
  // on as the car brakes, after the brake pedal (a pedal pressed with the
  // hand brake on stalls the engine), so that it is on before the car
  // stands still; the next push lets it go first (release).
  Pose nudge(const Pose& from, double want, double& gas, bool release = false, bool handBrake = false,
             Clock::time_point* since = nullptr) {
    if (release) window.key("F6");
    if ((want < 0) != reverse_) {
      reverse_ = want < 0;
      window.key(reverse_ ? "B" : "F");
    }
    want = std::fabs(want);
    char push[200];
    std::snprintf(push, sizeof push, "keydown Up sleep %.2f keyup Up sleep 0.3 keydown Down%s",
                  std::max(gas, 1.5 * frameSeconds_), handBrake ? " sleep 0.3 key F6" : "");
    window.keys(push);
    const Pose p = standing(since);
    window.keys("keyup Down");
    const double moved = std::hypot(p.x - from.x, p.y - from.y);
    // A push that moved nothing at all was lost, not too weak: growing the
    // gas for it would send the next press that lands far past the mark.
    if (moved > 0.05 && moved < 0.5 * want) gas = std::min(1.2, gas * 1.25);
    if (moved > 1.5 * want) gas = std::max(0.1, gas * std::max(0.5, want / moved));
    std::printf("pushed %s to x %.2f y %.2f heading %.1f (a frame %.2f s)\n", reverse_ ? "back" : "ahead", p.x,
                p.y, p.heading, frameSeconds_);
    return p;
  }
  // A push's length for a distance to go: at least `least`, at most `most`,
  // its sign kept.
  static double toward(double distance, double least, double most) {
    return std::copysign(std::min(most, std::max(least, std::fabs(distance))), distance);
  }

  // The seconds of sound the device has mixed: its wave writer writes as
  // it mixes, in real time.
  double mixedSeconds() const {
    std::ifstream in(wave_, std::ios::binary);
    char head[32] = {};
    in.read(head, sizeof head);
    std::uint32_t bytesPerSecond = 0;
    std::memcpy(&bytesPerSecond, head + 28, 4);
    std::error_code error;
    const auto size = std::filesystem::file_size(wave_, error);
    if (!in || error || bytesPerSecond == 0 || size < 44) return 0;
    return static_cast<double>(size - 44) / bytesPerSecond;
  }

  std::string wave_;
  double approachGas_ = 0.4, turnGas_ = 0.4, squareGas_ = 0.4, finishGas_ = 0.4;
  bool reverse_ = false;
  double frameSeconds_ = 0;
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
  Pose p = standing();
  ASSERT_NEAR(p.x, kStartX, 0.5) << "the car does not stand at the start position";
  ASSERT_NEAR(p.y, kLaneY, 0.5);

  // The cabin view, ignition, the starter held.
  window.key("2");
  frames(2);
  window.key("grave");
  frames(2);
  window.hold("grave", 1.5);
  frames(2);

  // Up to the start line, onto its east half (back onto it after a push
  // too long). The judge begins the U-turn (27) once the car has stood on
  // the line for its seconds, maybe already between two pushes of the way
  // there.
  Clock::time_point since;
  for (int i = 0; i < 40 && !said(27); ++i) {
    if (p.x >= kTurnFromX && p.x <= kTurnToX)
      judgeHadItsTime(since, kStartSeconds);
    else
      p = nudge(p, toward(kTurnAimX - p.x, 0.3, p.x < -1.5 ? 1.2 : 0.8), approachGas_, false, false, &since);
  }
  ASSERT_TRUE(said(27)) << saidText() << ", the car at x " << p.x << ": never stood on the start line";

  // Full lock to the left while standing, then round in pushes until the
  // car faces nearly west, about 14 degrees a unit. The finish wants it
  // square to the line (within about ten degrees): that is made in short
  // pushes in reverse, the wheels to the right to turn further left, to
  // the left to turn back, so that the car, which stands between pushes
  // for as long as finding its place takes, keeps off the finish line: the
  // judge would take a car standing there, skew or without the hand brake.
  std::string lock;
  auto steer = [&](const std::string& side) {
    if (side == lock) return;
    if (!lock.empty()) window.keys("keyup " + lock);
    window.keys("keydown " + side);
    lock = side;
    settle(4);  // the wheels turn to full lock
  };
  steer("Left");
  for (int i = 0; i < 40 && p.heading < kRoundHeading; ++i)
    p = nudge(p, p.heading < 135 ? 1.2 : 0.5, turnGas_);
  for (int i = 0; i < 40 && std::fabs(p.heading - 180) > kSquareDegrees; ++i) {
    steer(p.heading < 180 ? "Right" : "Left");
    p = nudge(p, -toward(std::fabs(p.heading - 180) / 14, 0.2, 0.6), squareGas_);
  }
  window.keys("keyup " + lock);
  ASSERT_LT(std::fabs(p.heading - 180), kSquareDegrees) << "x " << p.x << " y " << p.y;
  ASSERT_EQ((std::vector<std::int32_t>{-101, 27}), logged()) << "the turn was judged before its end";
  settle(1.5);  // the wheels come straight

  // West onto the finish line, the hand brake on: the U-turn is done (28).
  // Every push here ends with the hand brake on, and the brake is let go
  // for the next push only once the judge has had its seconds on the car
  // standing braked: a car it did not take then is off the line, where
  // standing without the brake as the push begins does no harm. A push too
  // long is taken back in reverse.
  for (int i = 0; i < 30 && logged().size() == 2; ++i) {
    p = nudge(p, toward(p.x - kFinishAimX, 0.3, 1.2), finishGas_, i > 0, true, &since);
    judgeHadItsTime(since, kFinishSeconds);
  }
  ASSERT_TRUE(said(28)) << saidText() << ", the car at x " << p.x << " y " << p.y << " heading " << p.heading;
  EXPECT_LT(p.x, -2.0);
  EXPECT_GT(p.x, -6.0);
  EXPECT_GT(p.y, 41.0);
  EXPECT_LT(p.y, 49.0);
  // The prompt is heard: the device mixes it in the next seconds.
  const double heard = mixedSeconds() + 2.5;
  EXPECT_TRUE(kvotest::waitUntil(
      [&] {
        sleepFor(0.2);
        return mixedSeconds() >= heard;
      },
      {wave_}))
      << "the sound device stopped mixing at " << mixedSeconds() << " s";

  const std::string shot = tmp() + "/exam-uturn.png";
  window.picture(shot);
  EXPECT_GT(kvotest::readText(shot).size(), 10000u) << "screenshot";
  if (const char* dir = std::getenv("KVO_TEST_SHOTS"))
    kvo::copyFile(shot, std::string(dir) + "/exam-uturn.png");
  EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/stdout.txt");

  // The exam log: the start event, the U-turn's start and end, the end event.
  const std::vector<std::int32_t> ids = logged();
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
