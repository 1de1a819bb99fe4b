// The trainer cabins' drivers against the device stand-in: a scripted
// drive checked on both sides of the socket, and each misbehaviour of the
// device with its message, link state and fallback.
#include <gtest/gtest.h>

#include <kvo01sys/TukSysClass.h>

#include <cmath>
#include <functional>
#include <vector>

#include <kvo/files.h>
#include "cabin_fixture.h"
#include "hostile_files.h"
#include "test_util.h"

namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& x : v)
    if (x == s) return true;
  return false;
}

class TrenerLinkTest : public CabinTest {};

TEST_F(TrenerLinkTest, UsbScriptedDrive) {
  kvotest::writeText(dir_ / "device_log.txt", "old\n");
  installDevice("vuvezaVazezo2.exe",
                "frame 1 ignition=1\n"
                "frame 3 starter=1\n"
                "frame 5 starter=0\n"
                "frame 6 clutch=644 gear=1 left=1\n"
                "frame 8 gas=347 clutch=33 horn=1 wiperslow=1 belt=1\n"
                "frame 10 main=1\n");
  osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
  track(*d->shared);
  ASSERT_TRUE(d->linkUp());
  VornCarState* s = car_->getCarState();
  for (int frame = 0; frame < 14; ++frame) {
    if (frame == 12) {
      s->setSpeed(10);
      s->setRpm(2000);
    }
    d->update(nextFrame());
    ASSERT_TRUE(d->linkUp()) << frame;
    if (frame == 1) { EXPECT_TRUE(s->isPowerEnabled()); }
    if (frame == 6) {
      EXPECT_EQ(d->gearLever, 1);
      EXPECT_TRUE(s->getLight(VornCarState::INDICATOR_0));
    }
    if (frame == 8) {
      EXPECT_NEAR(car_->forces.back().gas, 0.5, 1e-6);
      EXPECT_NEAR(car_->forces.back().clutch, 0.0, 1e-6);
      EXPECT_TRUE(s->isHornPressed());
      EXPECT_EQ(s->getWiperState(), VornCarState::WIPERS_SLOW);
    }
  }
  EXPECT_TRUE(has(car_->calls, "started 11 0 1"));
  EXPECT_TRUE(has(car_->calls, "gear 1"));
  EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_FULL);
  EXPECT_NEAR(d->steering, 0.0, 1e-6);
  EXPECT_EQ(car_->updates.size(), 14u);
  const pid_t child = d->shared->link.child();
  d = nullptr;
  EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);

  const auto panels = deviceLines("trener.log", "panel ");
  ASSERT_EQ(panels.size(), 15u);  // fourteen frames and the goodbye
  const char* const want[] = {
      "panel 0 speed=0.00 rpm=0 left=0 right=0 dipped=1 main=0 ignition=0 handbrake=0 warning=0 warning2=0",
      "panel 2 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=0 ignition=1 handbrake=0 warning=1 warning2=1",
      "panel 4 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=0 ignition=1 handbrake=0 warning=0 warning2=0",
      "panel 11 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=1 ignition=1 handbrake=0 warning=0 warning2=0",
      "panel 13 speed=28.80 rpm=2000 left=0 right=0 dipped=0 main=1 ignition=1 handbrake=0 warning=0 warning2=0",
      "panel 14 speed=0.00 rpm=0 left=0 right=0 dipped=0 main=0 ignition=0 handbrake=0 warning=0 warning2=0",
  };
  for (const char* line : want) EXPECT_TRUE(has(panels, line)) << line;
  EXPECT_EQ(deviceLines("trener.log", "simulator gone").size(), 1u);
  const std::string log = kvotest::readText(dir_ / "device_log.txt");
  EXPECT_EQ(log.find("old"), std::string::npos);
  for (const char* line : {"vuvezaVazezo2.exe\n", "Device is ready to use\n", "Stop connection with trener device\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The stand-in's script in hostile hands: no regular file is no script (the
// stand-in says so and serves its defaults), and numbers that are none or
// too large are refused line by line; the link comes up at once either way.
TEST_F(TrenerLinkTest, HostileStandInScriptsAreRefused) {
  struct Case {
    const char* what;
    std::function<bool()> plant;
    const char* said;
  };
  const std::string path = dir_ / "cabinstandin.txt";
  auto text = [&](std::string t) { return [t, path] { return kvo::writeFileAtomic(path, t); }; };
  auto odd = [&](kvotest::NotAFile k) { return [k, path] { return kvotest::plant(path, k); }; };
  const std::vector<Case> cases = {
      {"a link to /dev/zero", odd(kvotest::NotAFile::DevZero), "no script"},
      {"a FIFO", odd(kvotest::NotAFile::Fifo), "no script"},
      {"a folder", odd(kvotest::NotAFile::Folder), "no script"},
      {"twice the limit", [&] { return kvotest::plantSized(path, 128 << 10, '#'); }, "no script"},
      {"not a number", text("late nan\nframe 1 gas=nan\n"), "line 1 refused"},
      {"huge", text("late 1e300\n"), "line 1 refused"},
      {"negative", text("ready -3\nframe -1 gas=1\n"), "line 2 refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    installDevice("vuvezaVazezo2.exe", "");
    ASSERT_TRUE(c.plant());
    osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
    const bool up = d->linkUp();
    const pid_t child = d->shared->link.child();
    d = nullptr;
    EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);
    // The stand-in's output, its errors included, goes to its log.
    const std::string log = kvotest::readText(dir_ / "trener.log");
    EXPECT_TRUE(up);
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    kvotest::removeAny(path);
  }
}

struct Misbehaviour {
  const char* name;
  const char* script;
  const char* message;  // in device_log.txt, and naming the fault when the cabin is lost
  bool linkUp;          // after the frames
  bool powerOff;        // the all-zero record switched the electrics off
  double scale = 1;     // of the device waits: quick ones for the cases that run them out
};

// Six frames, or for a device that goes quiet as many as it takes to give
// up on it; a lost cabin is told on the display, as a numbered message and
// in the exercise log, once. The cases that run a wait out shorten it.
TEST_F(TrenerLinkTest, UsbMisbehaviours) {
  const char* drive = "frame 0 ignition=1 gear=2 wheel=200\n";
  const Misbehaviour cases[] = {
      {"ready byte 0", "ready 0\n", "Failed to init device\n", false, false},
      {"ready byte 2", "ready 2\n", "Failed to init device\n", false, false},
      {"ready byte too late", "slow 3\n", "TrenerDriver: ReadFile failed (11)\n", false, false, 0.01},
      {"short record", "fault 3 short\n", "ReadFile from pipe failed. GLE=90", false, true},
      {"oversized record", "fault 3 long\n", "ReadFile from pipe failed. GLE=90", false, true},
      {"silence", "fault 3 silent\n", "ReadFile from pipe failed. GLE=110", false, true, 0.2},
      {"hang-up", "fault 3 hangup\n", "ReadFile from pipe failed. GLE=32", false, true},
      {"one late answer", "fault 3 late\n", "Device is ready to use", true, false},
      {"wheel not a number", "fault 3 nan\n", "Device is ready to use", true, false},
      {"gear outside the table", "fault 3 badgear\n", "Device is ready to use", true, false},
  };
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(c.name);
    kvotest::writeText(dir_ / "device_log.txt", "");
    installDevice("vuvezaVazezo2.exe", std::string(drive) + c.script);
    scaleWaits(c.scale);
    car_ = new CabinCar;
    osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
    const pid_t child = d->shared->link.child();
    std::size_t frames = 0;
    // A frame waits at most a tenth of what a silent device is given.
    while (frames < 6 || (d->linkUp() && frames < 40 && std::string(c.script).find("silent") != std::string::npos)) {
      d->update(nextFrame());
      ++frames;
    }
    EXPECT_EQ(d->linkUp(), c.linkUp);
    EXPECT_EQ(car_->updates.size(), frames);  // the car is advanced whatever the link does
    const std::string log = kvotest::readText(dir_ / "device_log.txt");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    const LostReport lost = takeLostReport();
    EXPECT_EQ(lost.onScreen, !c.linkUp);
    EXPECT_EQ(lost.marks, c.linkUp ? 0 : 1);
    ASSERT_EQ(lost.messages.size(), c.linkUp ? 0u : 1u);
    if (!c.linkUp) {
      std::string why = c.message;
      if (why.back() == '\n') why.pop_back();
      EXPECT_EQ(lost.messages[0].rfind("302: ", 0), 0u) << lost.messages[0];
      EXPECT_NE(lost.messages[0].find(why), std::string::npos) << lost.messages[0];
    }
    if (c.powerOff) {
      EXPECT_FALSE(car_->getCarState()->isPowerEnabled());
      EXPECT_TRUE(has(car_->calls, "started 01 0 1"));
    }
    if (c.linkUp) {
      // The bad field kept the previous record's value.
      EXPECT_EQ(d->gearLever, 2);
      EXPECT_NEAR(d->steering, 1 - 2 * (200.0 - 80) / (796 - 80), 1e-6);
    }
    if (std::string(c.script).rfind("ready", 0) == 0) { EXPECT_TRUE(car_->forces.empty()); }
    d = nullptr;
    EXPECT_NE(kvotest::waitForExit(child, 10000), -2);
  }
}

// A device program slow to open its cabin sends its ready byte seconds
// after it has taken the connection: the driver waits for it and the
// cabin works; so does the Halvet cabin, whose identity follows the byte.
TEST_F(TrenerLinkTest, SlowReadyByteKeepsTheCabin) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  installDevice("vuvezaVazezo2.exe", "slow 2\nframe 1 gas=347\n");
  osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
  track(*d->shared);
  ASSERT_TRUE(d->linkUp()) << kvotest::readText(dir_ / "device_log.txt");
  for (int frame = 0; frame < 3; ++frame) d->update(nextFrame());
  EXPECT_TRUE(d->linkUp());
  EXPECT_NEAR(d->gas, 0.5, 1e-6);
  EXPECT_EQ(deviceLines("trener.log", "connected").size(), 1u);
  EXPECT_TRUE(takeLostReport().messages.empty());

  kvotest::writeText(dir_ / "halvet_conf.txt", "COM3");
  installDevice("Simulator.exe", "slow 2\n");
  osg::ref_ptr<HalvetDriver> h = new HalvetDriver(car_.get());
  track(*h->shared);
  EXPECT_TRUE(h->linkUp());
  EXPECT_TRUE(h->scrambler.setUp);  // the identity came after the late byte
}

TEST_F(TrenerLinkTest, UsbLateSocketIsNeverReached) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  installDevice("vuvezaVazezo2.exe", "late 6\n");
  osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
  const pid_t child = d->shared->link.child();
  EXPECT_FALSE(d->linkUp());
  const std::string log = kvotest::readText(dir_ / "device_log.txt");
  EXPECT_NE(log.find("TrenerDriver: hPipe == INVALID_HANDLE_VALUE\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TrenerDriver: CreateFile failed with"), std::string::npos);
  kvotest::waitForExit(child, 0);
  d->update(nextFrame());
  const LostReport lost = takeLostReport();
  ASSERT_EQ(lost.messages.size(), 1u);
  EXPECT_NE(lost.messages[0].find("(TrenerDriver: hPipe == INVALID_HANDLE_VALUE)"), std::string::npos);
  EXPECT_TRUE(lost.onScreen);
  EXPECT_EQ(lost.marks, 1);
}

// The cars are made before the run has its display: the message and the
// exercise log's mark come with the first frame, the line once the display
// is there; for the serial cabin as for the USB one.
TEST_F(TrenerLinkTest, MissingDeviceProgramLeavesTheLinkDown) {
  global_->setHUD(nullptr);
  kvotest::writeText(dir_ / "device_log.txt", "");
  osg::ref_ptr<UsbDriver> d = new UsbDriver(car_.get());
  EXPECT_FALSE(d->linkUp());
  EXPECT_NE(kvotest::readText(dir_ / "device_log.txt").find("TrenerDriver: CreateProcess failed\n"),
            std::string::npos);
  d->update(nextFrame());
  EXPECT_EQ(car_->updates.size(), 1u);
  LostReport lost = takeLostReport();
  EXPECT_EQ(lost.messages, std::vector<std::string>{"302: " + std::string(TukSysClass::text(302)) +
                                                    " (TrenerDriver: CreateProcess failed)"});
  EXPECT_EQ(lost.marks, 1);
  EXPECT_FALSE(lost.onScreen);
  global_->setHUD(hud_.get());
  d->update(nextFrame());
  d->update(nextFrame());
  lost = takeLostReport();
  EXPECT_TRUE(lost.onScreen);
  EXPECT_TRUE(lost.messages.empty());
  EXPECT_EQ(lost.marks, 0);

  osg::ref_ptr<ComDriver> com = new ComDriver(car_.get());
  EXPECT_FALSE(com->ready);
  com->update(nextFrame());
  lost = takeLostReport();
  EXPECT_EQ(lost.messages.size(), 1u);
  EXPECT_TRUE(lost.onScreen);
  EXPECT_EQ(lost.marks, 1);
}

TEST_F(TrenerLinkTest, SerialCabinUsesTheNewestRecord) {
  installDevice("vuvezaVazezo.exe", "frame 0 ignition=1 gear=8\nframe 10 gas=663\n");
  osg::ref_ptr<ComDriver> d = new ComDriver(car_.get());
  const pid_t child = d->shared->link.child();
  ASSERT_TRUE(d->ready);
  // The stand-in logs a record just before it sends it: once record 11 is
  // logged, record 10 is waiting.
  ASSERT_TRUE(waitForDeviceLine("trener.log", "record 11 "));
  d->update(nextFrame());
  EXPECT_DOUBLE_EQ(d->gas, 1.0);  // not the first record waiting, the newest
  EXPECT_EQ(d->gearLever, -1);
  EXPECT_TRUE(has(car_->calls, "gear -1"));
  EXPECT_TRUE(car_->getCarState()->isPowerEnabled());
  const std::size_t calls = car_->calls.size();
  d->update(nextFrame());
  d->update(nextFrame());
  EXPECT_DOUBLE_EQ(d->gas, 1.0);
  EXPECT_EQ(car_->calls.size(), calls + 2);  // only the gear again, no edge fires twice
  d = nullptr;
  EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);
  EXPECT_EQ(deviceLines("trener.log", "simulator gone").size(), 1u);
  EXPECT_TRUE(takeLostReport().messages.empty());
}

// The serial cabin reads without waiting and drops what is not a whole
// record; only its program's end loses the cabin.
TEST_F(TrenerLinkTest, SerialCabinIsLostWhenItsProgramEnds) {
  installDevice("vuvezaVazezo.exe", "frame 0 gas=663\nfault 2 short\nfault 6 hangup\n");
  osg::ref_ptr<ComDriver> d = new ComDriver(car_.get());
  ASSERT_TRUE(d->ready);
  EXPECT_EQ(kvotest::waitForExit(d->shared->link.child(), 10000), 0);
  d->update(nextFrame());
  EXPECT_DOUBLE_EQ(d->gas, 1.0);  // the whole records before the end, not the short one
  d->update(nextFrame());
  const LostReport lost = takeLostReport();
  ASSERT_EQ(lost.messages.size(), 1u);
  EXPECT_NE(lost.messages[0].find("TrenerDriver: the device program has closed its link"), std::string::npos);
  EXPECT_TRUE(lost.onScreen);
  EXPECT_EQ(lost.marks, 1);
}

}  // namespace
