// A trainee's first drive in the demo town, made as a new user makes it:
// _kvo01con on the demo installation, in its window, driven only by keys
// its F1 pages name: 2 (the cabin), the ignition and the starter, a gear,
// F2 to record, the gas held ten seconds and the brake, then a turn to the
// left off the standing car with the wheel held at full lock; F3 writes
// the record, Esc twice ends the run. The car leaves its start, covers
// 50 m without a collision, the run's distance reaches db5.out and a
// screenshot shows the road ahead. The same keys with the frame rate held
// at 10 and at 50 frames a second ($OSG_RUN_MAX_FRAME_RATE) turn the wheel
// as fast and the car as far.
//
// The keys reach the program at its frames, later than the test sends them
// by up to a frame, and a loaded machine draws fewer frames than asked
// for: what is compared is read from the record of the program's own
// frames (recordf2.b, each car's pose and wheels in every frame) and does
// not hang on when a key came: the wheel's angle between frames while the
// key is held, and the car's heading per metre over the first metres it
// covers with the wheel at full lock.
//
// The run has no computer cars (the instructor's traffic level none): what
// is under test is the trainee's keys, not how the traffic gives way to a
// car whose driver does not look where it goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include "program_util.h"
#include "wave_match.h"

namespace {

// The key schedule's own time: a key held, the gap between two keys, as a
// trainee keeps them. What the test compares is read from the program's
// frames, so a loaded machine changes what happens, not what is checked.
using kvotest::sleepFor;

// ---- the record --------------------------------------------------------------------

// The user car in one recorded frame.
struct CarFrame {
  double time = 0;
  double x = 0, y = 0;
  double heading = 0;  // degrees, 0 east, counter-clockwise
  double speed = 0;    // scene units a second
  double wheel = 0;    // the front wheels' angle
  bool engineOn = false;
};

// The recorder's file: a header (car types, parked cars, figures, sounds),
// then the frames, each its time and its bytes. In a frame the car
// manager's block leads its car list with 0x13131313 and the count, and
// each car with 0x14141414; the user car comes last. A computer car's
// record is 128 bytes, the user car's 160: its attitude (two quaternions
// w, z, y, x), its state (power, engine speed, speed, six lamps), its
// place (z, y, x) and its wheels (the axle's turn, the front wheels'
// angle, the steering wheel's angle).
constexpr std::int32_t kCarList = 0x13131313, kCar = 0x14141414;
constexpr std::size_t kCompCarBytes = 128, kUserCarBytes = 160;

bool readCarFrame(kvo::ByteReader frame, CarFrame& out) {
  // The car list: the first place where its marker and a plausible count
  // stand.
  std::size_t at = 0;
  std::int32_t count = 0;
  for (; at + 8 <= frame.size(); ++at) {
    if (frame.i32At(at) != kCarList) continue;
    count = frame.i32At(at + 4);
    if (count > 0 && count < 10000 && frame.i32At(at + 8) == kCar) break;
  }
  if (count <= 0 || at + 8 > frame.size()) return false;
  std::size_t car = at + 8;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    if (frame.i32At(car + 4 + kCompCarBytes) == kCar)
      car += 4 + kCompCarBytes;
    else if (frame.i32At(car + 4 + kUserCarBytes) == kCar)
      car += 4 + kUserCarBytes;
    else
      return false;
  }
  const double w = frame.f64At(car + 4), z = frame.f64At(car + 12), y = frame.f64At(car + 20),
               x = frame.f64At(car + 28);
  out.heading = std::atan2(2 * (x * y + w * z), 1 - 2 * (y * y + z * z)) * 180 / M_PI;
  out.engineOn = frame.f64At(car + 72) > 100.0;
  out.speed = frame.f64At(car + 80);
  out.y = frame.f64At(car + 120);
  out.x = frame.f64At(car + 128);
  out.wheel = frame.f64At(car + 144);
  return frame.ok();
}

std::vector<CarFrame> readTrack(const std::string& bytes) {
  std::vector<CarFrame> track;
  kvo::ByteReader r(bytes);
  r.i32();  // version
  if (r.i32() != 0x11111111) return track;
  for (std::int32_t n = r.i32(); n > 0 && r.ok(); --n) r.skip(static_cast<std::size_t>(r.i32()));
  if (r.i32() != 0x22222222) return track;
  r.skip(static_cast<std::size_t>(r.i32()) * 56);
  if (r.i32() != 0x33333333) return track;
  r.i32();
  if (r.i32() != 0x44444444) return track;
  r.skip(static_cast<std::size_t>(r.i32()) * 32);
  if (r.i32() != 0x55555555) return track;
  for (std::int32_t n = r.i32(); n > 0 && r.ok(); --n) {
    if (r.i32() != 0x66666666) break;
    CarFrame f;
    f.time = r.f64();
    const std::int32_t size = r.i32();
    if (size < 0 || !r.has(static_cast<std::size_t>(size))) break;
    if (readCarFrame(r.sub(static_cast<std::size_t>(size)), f)) track.push_back(f);
  }
  return track;
}

// The turn between two headings, in (-180, 180].
double turn(double from, double to) {
  double d = std::fmod(to - from, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// ---- the run -----------------------------------------------------------------------

// The length of a way, in scene units.
double units(const std::vector<CarFrame>& track, std::size_t from, std::size_t to) {
  double s = 0;
  for (std::size_t i = from + 1; i <= to && i < track.size(); ++i)
    s += std::hypot(track[i].x - track[i - 1].x, track[i].y - track[i - 1].y);
  return s;
}
constexpr double kMetresPerUnit = 4.0 / 3.0;

// Whether the car stands still in a frame.
bool standing(const CarFrame& f) { return std::fabs(f.speed) < 0.05; }

struct Drive {
  std::vector<CarFrame> track;       // from F2 to F3
  std::vector<std::int32_t> events;  // the exercise log
  std::string distance;              // db5.out
  std::string carCount;              // the computer cars the run made
  int exitCode = -1;
  std::string shot;      // the road ahead during the drive
  double road = 0;       // the share of road grey in front of the car in it
  double frameRate = 0;  // of the recorded frames
  std::size_t stop = 0;  // the frame the ten seconds' drive stood again
  double driven = 0;     // metres to there
  double lock = 0;       // the front wheels' angle at full lock
  double wheelRate = 0;  // of the wheel turned by the key, in locks a second
  double backRate = 0;   // of the wheel coming back once the key is let go
  double turnWay = 0;    // metres covered at full lock, up to kTurnMetres
  double turnRate = 0;   // degrees a metre over them
};

// The turn is measured over this much of its way, and over no less than
// the least: a loaded machine's few frames may move the car less in the
// moment of gas.
constexpr double kTurnMetres = 2.0, kLeastTurnMetres = 0.5;

// What the record says of the run: where the drive ended, how fast the
// held key turned the wheel, and how far the car turned at full lock.
void readDrive(Drive& d) {
  const std::vector<CarFrame>& t = d.track;
  if (t.size() < 2) return;
  const double span = t.back().time - t.front().time;
  if (span > 0) d.frameRate = static_cast<double>(t.size() - 1) / span;
  // The drive: from the start to the first frame the car stands again
  // after it went 20 m.
  for (std::size_t i = 1; i < t.size() && d.stop == 0; ++i)
    if (standing(t[i]) && units(t, 0, i) * kMetresPerUnit > 20.0) d.stop = i;
  if (d.stop == 0) return;
  d.driven = units(t, 0, d.stop) * kMetresPerUnit;
  // The wheel turned while the car stands. A frame that sees the key
  // turns the wheel for the whole time since the frame before, so the
  // angle rises in proportion to the frames' times from the last frame
  // before the key to the last one short of the lock.
  for (std::size_t i = d.stop; i < t.size(); ++i) d.lock = std::max(d.lock, t[i].wheel);
  std::size_t straight = 0, last = 0;
  for (std::size_t i = d.stop; i < t.size(); ++i) {
    if (t[i].wheel <= 1e-6) {
      straight = i;
      continue;
    }
    if (t[i].wheel < 0.999 * d.lock) last = i;
    else break;
  }
  if (straight > 0 && last > straight && d.lock > 0)
    d.wheelRate = (t[last].wheel - t[straight].wheel) / d.lock / (t[last].time - t[straight].time);
  // The turn at full lock: the heading per metre over the first
  // kTurnMetres of the way, or what of it the car covered while the wheel
  // stood at full lock. Between two frames the car goes along a circle's
  // arc: the arc is its chord lengthened by (a / 2) / sin(a / 2) for a turn
  // of a, and the heading turns in proportion to the way along it.
  std::size_t off = last;
  while (off + 1 < t.size() && standing(t[off + 1])) ++off;
  double way = 0, turned = 0;
  for (std::size_t i = off + 1; i < t.size() && t[i].wheel >= 0.999 * d.lock; ++i) {
    const double before = turn(t[off].heading, t[i - 1].heading), after = turn(t[off].heading, t[i].heading);
    const double half = std::fabs(after - before) * M_PI / 360.0;
    const double chord = std::hypot(t[i].x - t[i - 1].x, t[i].y - t[i - 1].y) * kMetresPerUnit;
    const double arc = half > 1e-9 ? chord * half / std::sin(half) : chord;
    if (way + arc >= kTurnMetres) {
      turned = before + (after - before) * (kTurnMetres - way) / arc;
      way = kTurnMetres;
      break;
    }
    way += arc;
    turned = after;
  }
  d.turnWay = way;
  if (way >= kLeastTurnMetres) d.turnRate = turned / way;
  // The wheel let go at last comes back as evenly to straight: from the
  // last frame at full lock to the last one short of straight.
  std::size_t held = t.size() - 1;
  while (held > off && t[held].wheel < 0.999 * d.lock) --held;
  std::size_t back = 0;
  for (std::size_t i = held + 1; i < t.size() && t[i].wheel > 1e-6; ++i) back = i;
  if (back > held && d.lock > 0)
    d.backRate = (t[held].wheel - t[back].wheel) / d.lock / (t[back].time - t[held].time);
}

class FirstDrive : public simtest::WindowDrive {
 protected:
  FirstDrive() : WindowDrive(true) {}
  void TearDown() override {
    WindowDrive::TearDown();
    ::unsetenv("OSG_RUN_MAX_FRAME_RATE");
  }

  // A trainee's run at a frame rate of at most `rate`.
  Drive drive(int rate, const std::string& name) {
    Drive d;
    // A trainee's run (the exercise log and the journal's result files),
    // with the instructor's traffic level none.
    kvotest::writeText(file("db2.out"), "");
    kvotest::writeText(file("tkrmode5.out"), "0\n0\n0\n");
    for (const char* f : {"db3c.out", "db5.out", "recordf2.b"}) std::remove(file(f).c_str());
    ::setenv("OSG_RUN_MAX_FRAME_RATE", std::to_string(rate).c_str(), 1);
    const std::string output = tmp() + "/" + name + ".out";
    const bool launched = launch("_kvo01con", output);
    EXPECT_TRUE(launched);
    if (!launched) return d;
    // The run's progress: its log and output.
    const std::vector<std::string> evidence = runEvidence();
    const bool found = findWindow();
    EXPECT_TRUE(found) << "no window named _kvo01con";
    if (!found) return d;
    // The world is built behind a black backdrop in the first frames.
    const std::string wait = tmp() + "/wait.png";
    const bool shown = kvotest::waitUntil(
        [&] {
          if (window.picture(wait) && kvotest::pictureMean(wait) > 0.02) return true;
          sleepFor(1);
          return false;
        },
        evidence);
    EXPECT_TRUE(shown) << "the town never showed";
    sleepFor(2);

    // The keys of the F1 pages: 2 (the free view's) to the cabin; the
    // ignition, the starter held; F2 records; a gear up.
    window.key("2");
    sleepFor(2);
    window.key("grave");
    sleepFor(1);
    window.hold("grave", 2);
    sleepFor(2);
    window.key("F2");
    sleepFor(1);
    window.key("greater");
    sleepFor(1);
    // The gas held ten seconds, then the brake.
    window.keys("keydown Up");
    sleepFor(8);
    d.shot = tmp() + "/" + name + ".png";
    window.picture(d.shot);
    sleepFor(2);
    window.keys("keyup Up keydown Down");
    sleepFor(4);
    window.keys("keyup Down");
    // The left arrow held: the wheel turns (at 0.3 a second: 3.3 s to full
    // lock) while the car stands; then, the wheel still at full lock, the
    // gas for a moment and the brake.
    window.keys("keydown Left");
    sleepFor(4.5);
    window.keys("keydown Up");
    sleepFor(2);
    window.keys("keyup Up keydown Down");
    sleepFor(3);
    window.keys("keyup Down keyup Left");
    sleepFor(1);
    window.key("F3");
    kvotest::waitUntil(
        [&] {
          sleepFor(0.2);
          d.track = readTrack(kvotest::readText(file("recordf2.b")));
          return !d.track.empty();
        },
        evidence);
    d.exitCode = end();

    d.events = kvotest::loggedIds(kvotest::readText(file("db3c.out")));
    d.distance = kvotest::readText(file("db5.out"));
    const std::string out = kvotest::readText(output);
    const std::size_t cars = out.find("Number of cars: ");
    if (cars != std::string::npos) {
      const std::size_t from = cars + std::strlen("Number of cars: ");
      d.carCount = out.substr(from, out.find('\n', from) - from);
    }
    // The road ahead: asphalt grey in the windscreen's middle below the
    // horizon, the car's own lane (the kerb's shelters and poles pass to
    // the right of it).
    d.road = kvotest::pictureMean(d.shot, {"-resize", "1024x768!", "-crop", "200x40+330+425", "+repage", "-fx",
                                           "abs(r-g)<0.08 && abs(g-b)<0.08 && r>0.2 && r<0.7"});
    readDrive(d);
    std::printf("%s: %zu frames at %.1f a second; drove %.1f m; the wheel at %.3f locks a second, back at %.3f; "
                "turned by %.2f degrees a metre over %.1f m at full lock; road %.2f; db5.out \"%s\"\n",
                name.c_str(), d.track.size(), d.frameRate, d.driven, d.wheelRate, d.backRate, d.turnRate, d.turnWay,
                d.road, d.distance.c_str());
    if (const char* dir = std::getenv("KVO_TEST_SHOTS"))
      kvo::copyFile(d.shot, std::string(dir) + "/first-drive-" + name + ".png");
    return d;
  }
};

TEST_F(FirstDrive, TheKeysOfTheHelpPagesDriveTheCarOffTheSameAtTenAndFiftyFrames) {
  const Drive slow = drive(10, "ten");
  const Drive fast = drive(50, "fifty");

  for (const Drive* d : {&slow, &fast}) {
    SCOPED_TRACE(d == &slow ? "10 frames a second" : "50 frames a second");
    EXPECT_EQ(d->exitCode, 0);
    EXPECT_EQ(d->carCount, "0") << "traffic level none";
    ASSERT_GT(d->track.size(), 10u) << "no record of the drive";
    const CarFrame& start = d->track.front();
    EXPECT_TRUE(start.engineOn) << "the engine runs when the recording starts";
    // Away from the start, over 50 m, and standing again.
    ASSERT_GT(d->stop, 0u) << "the car never drove 20 m and stood";
    const CarFrame& stop = d->track[d->stop];
    EXPECT_GT(d->driven, 50.0);
    EXPECT_GT(std::hypot(stop.x - start.x, stop.y - start.y) * kMetresPerUnit, 50.0)
        << "from (" << start.x << ", " << start.y << ") to (" << stop.x << ", " << stop.y << ")";
    // Without a collision: none in the exercise log (rule 2), and the
    // engine, which a collision stops, still runs.
    EXPECT_EQ(std::count(d->events.begin(), d->events.end(), 2), 0) << "a collision";
    EXPECT_TRUE(d->track.back().engineOn) << "the engine stopped";
    // The trainee's journal gets the distance.
    EXPECT_GT(std::atof(d->distance.c_str()), 50.0) << "db5.out: \"" << d->distance << "\"";
    // The road ahead is open: grey asphalt fills the middle of the
    // windscreen.
    EXPECT_GT(d->road, 0.6) << d->shot;
    // The rate is held where it was asked for (the faster run draws as fast
    // as the machine lets it, up to 50).
    EXPECT_LT(d->frameRate, d == &slow ? 11.0 : 51.0);
    // The held key turns the wheel at 0.3 a second of the program's clock,
    // whatever its frames, and let go the wheel comes back at 1 a second.
    EXPECT_NEAR(d->wheelRate, 0.3, 0.03);
    EXPECT_NEAR(d->backRate, 1.0, 0.1);
    EXPECT_GE(d->turnWay, kLeastTurnMetres) << "the car hardly moved at full lock";
    EXPECT_GT(d->turnRate, 2.5) << "the car turned to the left";
  }
  // The same lock turns the car as far at either rate.
  EXPECT_GT(slow.lock, 0.0);
  EXPECT_NEAR(fast.lock, slow.lock, 1e-3 * slow.lock);
  EXPECT_NEAR(fast.turnRate, slow.turnRate, 0.1 * slow.turnRate);
}

}  // namespace
