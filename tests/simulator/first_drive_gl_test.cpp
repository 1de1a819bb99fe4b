// A trainee's first drive in the demo town, made as a new user makes it:
// _kvo01con on the demo installation, in its window, driven only by keys
// its F1 pages name: 2 (the cabin), the ignition and the starter, a gear,
// turns out of the parking line at the kerb, the gas held ten seconds and
// the brake; F2 records it, F3 replays it (which writes the record), q, and
// Esc twice end the run. The car leaves its start, covers 50 m without a
// collision, the run's distance reaches db5.out and a screenshot shows the
// road ahead; and the same keys with the frame rate held at 10 and at 50
// frames a second ($OSG_RUN_MAX_FRAME_RATE) turn the car as far.
//
// Where the car went is read from the record the replay writes
// (recordf2.b): every frame of it holds each car's pose.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kvo/bytes.h"
#include "kvo/process.h"
#include "program_util.h"
#include "wave_match.h"

namespace {

std::string capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool haveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

void pause(double s) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(s * 1000))); }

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
// place (z, y, x) and its wheels.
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

struct Drive {
  std::vector<CarFrame> pullOut;     // the turns out of the parking line
  CarFrame inLane;                   // where the car then stood
  std::vector<CarFrame> run;         // the ten seconds' drive and the stop
  std::vector<std::int32_t> events;  // the exercise log
  std::string distance;              // db5.out
  int exitCode = -1;
  std::string shot;      // the road ahead during the drive
  double road = 0;       // the share of road grey in front of the car in it
  double frameRate = 0;  // of the drive's recorded frames
  double turned = 0;     // the largest turn to the left while pulling out
};

// Whether the car stands still in a frame.
bool standing(const CarFrame& f) { return std::fabs(f.speed) < 0.05; }

// The place the car must keep to in the avenue's left lane: clear of the
// cars parked at the kerb (y -12.8) and of the lawn's kerb in the middle.
constexpr double kLaneRight = -11.0, kLaneLeft = -7.6;

class FirstDrive : public simtest::DemoInstall {
 protected:
  void SetUp() override {
    DemoInstall::SetUp();
    if (!haveTool("xdotool") || !haveTool("import") || !haveTool("convert") || std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "needs a display, xdotool and ImageMagick";
    ::unsetenv("KVO_TEST_ESC_AFTER_FRAMES");
  }
  void TearDown() override {
    if (pid_ > 0) kvotest::waitForExit(pid_, 0);
    ::unsetenv("OSG_RUN_MAX_FRAME_RATE");
    DemoInstall::TearDown();
  }

  // xdotool takes several key actions in one call: they reach the window
  // together, so the program sees them in the same frame.
  void keys(const std::string& actions) { std::system(("xdotool " + actions).c_str()); }
  void key(const std::string& k) { keys("key " + k); }
  void hold(const std::string& k, double s) {
    keys("keydown " + k);
    pause(s);
    keys("keyup " + k);
  }
  // The mean of a picture after ImageMagick's operations.
  static double meanOf(const std::string& shot, const std::string& operations) {
    const std::string v = capture("convert " + shot + " " + operations + " -format '%[fx:mean]' info: 2>/dev/null");
    return v.empty() ? 0.0 : std::atof(v.c_str());
  }

  // A turn out of a standing start: the wheel turned to the side for
  // `seconds` while the car stands (4.5: to full lock), then off with the
  // gas as the wheel is let go, and a stop. With the lock full how far the
  // car turns depends on the car alone, not on when the keys came: the
  // lock is full whatever the frames, the gas and the let-go come in one
  // frame, and the wheel is straight again long before the stop.
  void turnOff(const std::string& side, double seconds = 4.5) {
    hold(side, seconds);
    keys("keydown Up keyup " + side);
    pause(1.5);
    keys("keyup Up keydown Down");
    pause(2);
    keys("keyup Down");
    pause(0.5);
  }

  // F3 ends the recording that F2 began, writes it and replays it: the
  // track, once the replay has run to its end, where the car stands, and q
  // has gone back to driving.
  std::vector<CarFrame> recorded() {
    const std::string path = file("recordf2.b");
    key("F3");
    std::vector<CarFrame> track;
    for (int i = 0; i < 600 && track.empty(); ++i) {
      pause(0.2);
      track = readTrack(kvotest::readText(path));
    }
    if (!track.empty()) pause(track.back().time - track.front().time + 1.5);
    key("q");
    pause(0.5);
    std::remove(path.c_str());
    // After a replay the car waits for the gas before it moves: a touch of
    // it, and the brake, so that the next turn starts as the others did.
    hold("Up", 0.4);
    hold("Down", 1.0);
    pause(0.5);
    return track;
  }
  // Where the car stands: a moment's recording.
  CarFrame probe() {
    key("F2");
    pause(0.8);
    const std::vector<CarFrame> track = recorded();
    return track.empty() ? CarFrame() : track.back();
  }

  // A trainee's run at a frame rate of at most `rate`.
  Drive drive(int rate, const std::string& name) {
    Drive d;
    // A trainee's run: the exercise log and the journal's result files.
    kvotest::writeText(file("db2.out"), "");
    for (const char* f : {"db3c.out", "db5.out", "recordf2.b"}) std::remove(file(f).c_str());
    ::setenv("OSG_RUN_MAX_FRAME_RATE", std::to_string(rate).c_str(), 1);
    kvo::ProcessOptions o;
    o.stdoutFile = tmp() + "/" + name + ".out";
    o.workDir = demo();
    pid_ = kvo::startProcess(simtest::binDir() + "/_kvo01con", {}, o);
    EXPECT_GT(pid_, 0);
    if (pid_ <= 0) return d;
    window_.clear();
    for (int i = 0; i < 240 && window_.empty(); ++i) {
      window_ = capture("xdotool search --onlyvisible --name '^_kvo01con$' 2>/dev/null | head -n 1");
      if (window_.empty()) pause(0.5);
    }
    EXPECT_FALSE(window_.empty()) << "no window named _kvo01con";
    if (window_.empty()) return d;
    keys("windowfocus --sync " + window_);
    // The world is built behind a black backdrop in the first frames.
    const std::string wait = tmp() + "/wait.png";
    bool shown = false;
    for (int i = 0; i < 240 && !shown; ++i) {
      std::system(("import -window " + window_ + " " + wait + " 2>/dev/null").c_str());
      shown = meanOf(wait, "") > 0.02;
      if (!shown) pause(1);
    }
    EXPECT_TRUE(shown) << "the town never showed";
    pause(2);

    // The keys of the F1 pages: 2 (the free view's) to the cabin; the
    // ignition, the starter held; F2 records; a gear up.
    key("2");
    pause(2);
    key("grave");
    pause(1);
    hold("grave", 2);
    pause(2);
    key("F2");
    pause(1);
    key("greater");
    pause(1);
    // Out of the parking line at the kerb into the lane on the left: two
    // turns off to the left, two to the right.
    for (int i = 0; i < 2; ++i) turnOff("Left");
    d.pullOut = recorded();
    for (const CarFrame& f : d.pullOut) d.turned = std::max(d.turned, turn(d.pullOut.front().heading, f.heading));
    for (int i = 0; i < 2; ++i) turnOff("Right");
    // Along the lane within a degree.
    d.inLane = probe();
    for (int i = 0; i < 4 && std::fabs(d.inLane.heading) > 1.0; ++i) {
      turnOff(d.inLane.heading > 0 ? "Right" : "Left", std::fabs(d.inLane.heading) > 2.5 ? 4.5 : 2.5);
      d.inLane = probe();
    }
    std::printf("%s: in the lane at (%.2f, %.2f) heading %.2f\n", name.c_str(), d.inLane.x, d.inLane.y,
                d.inLane.heading);

    // The gas held ten seconds, then the brake.
    if (d.inLane.y > kLaneRight && d.inLane.y < kLaneLeft) {
      key("F2");
      pause(0.5);
      keys("keydown Up");
      pause(8);
      d.shot = tmp() + "/" + name + ".png";
      std::system(("import -window " + window_ + " " + d.shot + " 2>/dev/null").c_str());
      pause(2);
      keys("keyup Up keydown Down");
      pause(4);
      keys("keyup Down");
      key("F3");
      for (int i = 0; i < 600 && d.run.empty(); ++i) {
        pause(0.2);
        d.run = readTrack(kvotest::readText(file("recordf2.b")));
      }
    }
    key("Escape");
    pause(0.3);
    key("Escape");
    d.exitCode = kvotest::waitForExit(pid_, 180000);
    pid_ = -1;

    d.events = kvotest::loggedIds(kvotest::readText(file("db3c.out")));
    d.distance = kvotest::readText(file("db5.out"));
    // The road ahead: asphalt grey across the middle of the windscreen.
    if (!d.shot.empty())
      d.road = meanOf(d.shot, "-resize 1024x768! -crop 308x46+358+407 +repage "
                              "-fx 'abs(r-g)<0.08 && abs(g-b)<0.08 && r>0.2 && r<0.7'");
    if (d.run.size() > 1) {
      const double span = d.run.back().time - d.run.front().time;
      if (span > 0) d.frameRate = (d.run.size() - 1) / span;
    }
    std::printf("%s: turned out by %.2f degrees; %zu frames at %.1f a second; road %.2f; db5.out \"%s\"\n",
                name.c_str(), d.turned, d.run.size(), d.frameRate, d.road, d.distance.c_str());
    if (const char* dir = std::getenv("KVO_TEST_SHOTS"))
      if (!d.shot.empty())
        std::system(("cp " + d.shot + " " + std::string(dir) + "/first-drive-" + name + ".png").c_str());
    return d;
  }

  pid_t pid_ = -1;
  std::string window_;
};

// The length of the way the car went, in metres (a scene unit is 4/3 m).
double metres(const std::vector<CarFrame>& track) {
  double s = 0;
  for (std::size_t i = 1; i < track.size(); ++i)
    s += std::hypot(track[i].x - track[i - 1].x, track[i].y - track[i - 1].y);
  return s * 4.0 / 3.0;
}

TEST_F(FirstDrive, TheKeysOfTheHelpPagesDriveTheCarOffTheSameAtTenAndFiftyFrames) {
  const Drive slow = drive(10, "ten");
  const Drive fast = drive(50, "fifty");

  for (const Drive* d : {&slow, &fast}) {
    SCOPED_TRACE(d == &slow ? "10 frames a second" : "50 frames a second");
    EXPECT_EQ(d->exitCode, 0);
    ASSERT_GT(d->pullOut.size(), 2u) << "no record of the turns out";
    const CarFrame& start = d->pullOut.front();
    EXPECT_TRUE(start.engineOn) << "the engine runs when the recording starts";
    ASSERT_GT(d->inLane.y, kLaneRight) << "the turns left the car in the parking line";
    ASSERT_LT(d->inLane.y, kLaneLeft) << "the turns took the car onto the lawn's kerb";
    ASSERT_GT(d->run.size(), 10u) << "no record of the drive";
    const CarFrame& end = d->run.back();
    // Away from the start, over 50 m in the ten seconds.
    EXPECT_GT(metres(d->run), 50.0) << "from (" << d->run.front().x << ", " << d->run.front().y << ") to ("
                                    << end.x << ", " << end.y << ")";
    EXPECT_GT(std::hypot(end.x - start.x, end.y - start.y) * 4.0 / 3.0, 50.0);
    // Without a collision: none in the exercise log (rule 2), and the
    // engine, which a collision stops, still runs.
    EXPECT_EQ(std::count(d->events.begin(), d->events.end(), 2), 0) << "a collision";
    EXPECT_TRUE(end.engineOn) << "the engine stopped";
    EXPECT_TRUE(standing(end));
    // The trainee's journal gets the distance.
    EXPECT_GT(std::atof(d->distance.c_str()), 50.0) << "db5.out: \"" << d->distance << "\"";
    // The road ahead is open: grey asphalt fills the middle of the
    // windscreen (a car in front fills it instead).
    EXPECT_GT(d->road, 0.4) << d->shot;
  }
  // The same keys turn the car as far at either rate.
  ASSERT_GT(slow.turned, 4.0);
  EXPECT_NEAR(fast.turned, slow.turned, 0.1 * slow.turned);
  // The rate was held where it was asked for (the faster run draws as fast
  // as the machine lets it, up to 50).
  EXPECT_LT(slow.frameRate, 11.0);
  EXPECT_LT(fast.frameRate, 51.0);
}

}  // namespace
