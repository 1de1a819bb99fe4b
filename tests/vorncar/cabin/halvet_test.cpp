// The Halvet cabin: its link scrambler, its packets' bits, and a drive
// against the device stand-in, which cannot follow the scrambling.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <vector>

#include <kvo/rand15.h>

#include "cabin_fixture.h"
#include "hostile_files.h"
#include "test_util.h"

namespace {

using namespace halvet;

bool sameEntry(const Transform& a, const Transform& b) { return a.scramble == b.scramble && a.undo == b.undo; }

// The device's identity as it sends it: id 0x1234, protocol 3, board 2.
std::vector<std::uint8_t> identity() {
  Scrambler s;
  std::vector<std::uint8_t> p = {1, 2, 0x35, 0x34, 0x12, 3, 2, 0, 0, 0};
  rotateTransforms(s, static_cast<std::uint8_t>(p[0] + p[1]));
  for (std::size_t i = 3; i < p.size(); ++i) p[i] = s.table[5].scramble(p[i], p[2]);
  return p;
}

Scrambler setUp() {
  Scrambler s;
  std::vector<std::uint8_t> id = identity();
  initScrambler(s, id.data(), id.size());
  return s;
}

TEST(HalvetScrambler, EveryOperationUndoesItsPartner) {
  const Scrambler s;
  for (const Transform& t : s.table)
    for (int key : {0, 1, 5, 7, 8, 0x5D, 255})
      for (int v = 0; v < 256; ++v)
        ASSERT_EQ(t.undo(t.scramble(static_cast<std::uint8_t>(v), key), key), v) << "key " << key;
  EXPECT_EQ(opRotateRight(0x01, 1), 0x80);
  EXPECT_EQ(opRotateLeft(0x81, 9), 0x03);  // three low bits of the key only
  EXPECT_EQ(opFlipBit(0x00, 0x0B), 0x08);
  EXPECT_EQ(opSubtract(0x01, 2), 0xFF);
}

TEST(HalvetScrambler, RotationAndIdentity) {
  const Scrambler start;
  for (int r : {0, 1, 5, 6, 255}) {
    Scrambler s;
    rotateTransforms(s, static_cast<std::uint8_t>(r));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(sameEntry(s.table[i], start.table[(r + i) % 6])) << r << " " << i;
  }
  Scrambler s = setUp();
  EXPECT_TRUE(s.setUp);
  EXPECT_EQ(s.seed, 0x1234);
  EXPECT_EQ(s.firstLength, 10u);
  // A second first packet turns the scrambling off for good.
  std::vector<std::uint8_t> again = identity();
  initScrambler(s, again.data(), again.size());
  EXPECT_EQ(s.mismatches, 100);
}

// A device that follows: it unscrambles the panel with its own copy of the
// state and answers with bytes scrambled under the frame's counter.
TEST(HalvetScrambler, RoundTripsWithAFollowingDevice) {
  kvo::srand15(7);
  Scrambler s = setUp();
  std::vector<std::uint8_t> previousPanel;
  for (int frame = 0; frame < 4; ++frame) {
    Scrambler device = s;  // what the device knows before the packet
    std::uint8_t panel[12] = {1, 2, 3, 4, 255, 0, 0x41, 0, 0, 0, 0, 0};
    const std::uint8_t plain[12] = {1, 2, 3, 4, 255, 0, 0x41, 0, 0, 0, 0, 0};
    scrambleOutput(s, panel, 12);
    // Unscramble as the device would, knowing the key the driver drew.
    Transform* table = device.table;
    if (device.counter == 0) rotateTransforms(device, s.lastKey & 7);
    std::uint8_t t = table[0].scramble(device.lastKey, s.lastKey);
    t = table[1].scramble(device.counter, t);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(table[2].undo(panel[i], t), plain[i]) << frame << " " << i;
    const std::vector<std::uint8_t> now(panel, panel + 12);
    EXPECT_NE(now, previousPanel) << "an unchanged panel still changes on the wire";
    previousPanel = now;

    std::uint8_t in[10] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0};
    for (int i = 0; i < 9; ++i) in[i] = s.table[5].scramble(in[i], static_cast<std::uint8_t>(s.counter - 1));
    in[9] = s.expected;
    unscrambleInput(s, in, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(in[i], 10 * (i + 1));
    EXPECT_EQ(s.mismatches, 0);
  }
}

TEST(HalvetScrambler, CounterWrapsAndPacketZeroTurnsTheTable) {
  Scrambler s = setUp();
  s.counter = 255;
  std::uint8_t data[12] = {};
  scrambleOutput(s, data, 12);
  EXPECT_EQ(s.counter, 0);
  const Scrambler before = s;
  kvo::srand15(99);
  const int k = kvo::rand15() % 256;
  const int r = kvo::rand15() % 8;
  kvo::srand15(99);
  scrambleOutput(s, data, 12);
  EXPECT_EQ(s.lastKey, (k & ~7) | r);
  EXPECT_EQ(s.counter, 1);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(sameEntry(s.table[i], before.table[(r + i) % 6]));
  // Only packet zero turns it.
  const Scrambler after = s;
  scrambleOutput(s, data, 12);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(sameEntry(s.table[i], after.table[i]));
}

TEST(HalvetScrambler, ThreeMismatchesEndTheScrambling) {
  Scrambler s = setUp();
  for (int i = 0; i < 3; ++i) {
    std::uint8_t data[12] = {};
    scrambleOutput(s, data, 12);
    std::uint8_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, static_cast<std::uint8_t>(s.expected + 1)};
    unscrambleInput(s, in, 9);
    EXPECT_EQ(in[0], 1) << "a mismatching packet is taken as it came";
  }
  EXPECT_EQ(s.mismatches, 3);
  std::uint8_t data[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  scrambleOutput(s, data, 12);
  for (std::uint8_t b : data) EXPECT_EQ(b, 9);
  std::uint8_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, s.expected};
  unscrambleInput(s, in, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(in[i], i + 1) << "a fourth, matching packet is not unscrambled";
  // Without a first packet nothing is ever scrambled.
  Scrambler never;
  std::uint8_t plain[12] = {5};
  scrambleOutput(never, plain, 12);
  EXPECT_EQ(plain[0], 5);
  EXPECT_EQ(never.mismatches, 100);
}

TEST(HalvetPackets, PlainPanelAndInputBits) {
  Scrambler s;
  Panel p;
  p.tacho = 0x1234;
  p.speed = 0x0156;
  p.fuel = 255;
  p.rightL = p.farL = p.lamps = true;
  std::uint8_t out[14];
  buildOutputPacket(s, p, out, 14, nullptr);
  const std::uint8_t want[14] = {255, 0x12, 0x34, 0x01, 0x56, 255, 0, 0x89, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 14), std::vector<std::uint8_t>(want, want + 14));

  struct Case {
    std::uint8_t byte5, byte6;
    int gear;
    bool horn;
    int wiper;
    bool nearL, leftL, rightL, farLout, ignition, starter, belt;
  } const cases[] = {
      {0x00, 0x0A, 1, true, 0, false, false, false, false, false, false, false},
      {0x00, 0x40, 0, false, 1, false, false, false, false, false, false, false},
      {0x00, 0x80, 0, false, 2, false, false, false, false, false, false, false},
      {0x00, 0xD1, -1, false, 3, false, false, false, false, false, false, true},
      {0x7E, 0x07, 6, false, 0, true, true, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte6));
    std::uint8_t in[10] = {7, 0x34, 0x02, 8, 9, c.byte5, c.byte6, 11, 0x1C, 0};
    Input v;
    parseInputPacket(s, v, in, 10, nullptr);
    EXPECT_EQ(v.gas, 7);
    EXPECT_EQ(v.wheel, 0x0234);
    EXPECT_EQ(v.brake, 8);
    EXPECT_EQ(v.clunch, 9);
    EXPECT_EQ(v.handbrake, 11);
    EXPECT_TRUE(v.farLin && v.siren && v.flasher);
    EXPECT_EQ(v.gear, c.gear);
    EXPECT_EQ(v.sound, c.horn);
    EXPECT_EQ(v.wiper, c.wiper);
    EXPECT_EQ(v.belt, c.belt);
    EXPECT_EQ(v.nearL, c.nearL);
    EXPECT_EQ(v.leftL, c.leftL);
    EXPECT_EQ(v.rightL, c.rightL);
    EXPECT_EQ(v.farLout, c.farLout);
    EXPECT_EQ(v.ignition, c.ignition);
    EXPECT_EQ(v.starter, c.starter);
  }
}

class HalvetLinkTest : public CabinTest {
 protected:
  // The device answers a packet ahead; wait till its record is there, as a
  // frame's time would.
  void waitForRecord(HalvetDriver* d) {
    pollfd p = {d->shared->link.fd(), POLLIN, 0};
    if (p.fd >= 0) ::poll(&p, 1, 2000);
  }
  std::string deviceLog() const { return kvotest::readText(dir_ / "device_log.txt"); }
};

// Wipers and horn through the driver: code 1 leaves the wipers off.
TEST_F(HalvetLinkTest, WiperCodesAndHornWithoutALink) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  osg::ref_ptr<HalvetDriver> d = new HalvetDriver(car_.get());
  EXPECT_FALSE(d->linkUp());
  EXPECT_NE(deviceLog().find("Failed open file halvet_conf.txt\n"), std::string::npos);
  EXPECT_EQ(d->shared->link.child(), -1);
  VornCarState* s = car_->getCarState();
  struct Case {
    int wiper;
    VornCarState::WiperState state;
  } const cases[] = {{2, VornCarState::WIPERS_SLOW},
                     {1, VornCarState::WIPERS_OFF},
                     {3, VornCarState::WIPERS_FAST},
                     {0, VornCarState::WIPERS_OFF}};
  for (const Case& c : cases) {
    Input in;
    in.wiper = c.wiper;
    in.sound = c.wiper == 3;
    d->interpret(in, time_ += 0.02);
    EXPECT_EQ(s->getWiperState(), c.state) << c.wiper;
    EXPECT_EQ(s->isHornPressed(), c.wiper == 3);
  }
  // Held main beam released with the dipped beam still on keeps it.
  Input in;
  in.nearL = true;
  d->interpret(in, time_ += 0.02);
  EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_DIPPED);
  in.farLout = true;
  d->interpret(in, time_ += 0.02);
  EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_FULL);
  in.farLout = false;
  d->interpret(in, time_ += 0.02);
  EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_FULL);
}

// The cabin's own files in hostile hands: the port file, the log switch and
// the profile that are no regular file are said with message 5 and read as
// missing; the driver is built at once and drives on the base's values.
TEST_F(HalvetLinkTest, HostileConfigurationFilesAreSaidAndReadAsMissing) {
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    for (const char* f : {"halvet_conf.txt", "device_log.txt", "profileTrenerHalvet.txt"})
      ASSERT_TRUE(kvotest::plant(dir_ / f, k));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    osg::ref_ptr<HalvetDriver> d = new HalvetDriver(car_.get());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(d->linkUp());
    EXPECT_EQ(d->shared->link.child(), -1);
    for (const char* f : {"halvet_conf.txt", "device_log.txt", "profileTrenerHalvet.txt"})
      EXPECT_TRUE(kvotest::saysMessage(err, 5, f)) << f << "\n" << err;
    EXPECT_NE(out.find("Failed open file halvet_conf.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("Failed to read profile file profileTrenerHalvet.txt"), std::string::npos) << out;
  }
}

TEST_F(HalvetLinkTest, ScriptedDriveThroughTheStandIn) {
  kvotest::writeText(dir_ / "device_log.txt", "");
  kvotest::writeText(dir_ / "halvet_conf.txt", "COM3\r\n");
  installDevice("Simulator.exe",
                "frame 1 ignition=1 dipped=1 handbrake=200\n"
                "frame 2 starter=1 handbrake=0\n"
                "frame 3 starter=0 gearcode=2 gas=51 wheel=256 horn=1 wiper=2 left=1\n"
                "frame 5 main=1 wiper=1 horn=0 left=0 belt=1\n");
  kvo::srand15(12345);
  osg::ref_ptr<HalvetDriver> d = new HalvetDriver(car_.get());
  const pid_t child = d->shared->link.child();
  ASSERT_TRUE(d->linkUp());
  EXPECT_TRUE(d->scrambler.setUp);
  EXPECT_EQ(d->scrambler.seed, 0x1234);
  VornCarState* s = car_->getCarState();
  for (int frame = 0; frame < 8; ++frame) {
    waitForRecord(d.get());
    d->update(nextFrame());
    ASSERT_TRUE(d->linkUp()) << frame;
    if (frame == 1) {
      EXPECT_TRUE(s->isPowerEnabled());
      EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_DIPPED);
    }
    if (frame == 3) {
      EXPECT_NEAR(d->gas, 0.2, 1e-6);
      EXPECT_NEAR(d->steering, 1 - 2 * 256.0 / 1023, 1e-6);
      EXPECT_EQ(d->gearLever, 1);
      EXPECT_TRUE(s->isHornPressed());
      EXPECT_EQ(s->getWiperState(), VornCarState::WIPERS_SLOW);
      EXPECT_TRUE(s->getLight(VornCarState::INDICATOR_0));
    }
    if (frame == 5) {
      EXPECT_FALSE(s->isHornPressed());
      EXPECT_EQ(s->getWiperState(), VornCarState::WIPERS_OFF);
      EXPECT_EQ(s->getHeadlight(), VornCarState::HEADLIGHT_FULL);
      EXPECT_FALSE(s->getLight(VornCarState::INDICATOR_0));
      EXPECT_TRUE(s->getSafetyBeltState());
    }
  }
  // The stand-in's check bytes never match: plain after the third packet.
  EXPECT_EQ(d->scrambler.mismatches, 3);
  EXPECT_EQ(car_->forces.size(), 8u);
  EXPECT_NEAR(car_->forces.back().gas, 0.2, 1e-6);
  d = nullptr;
  EXPECT_EQ(kvotest::waitForExit(child, 3000), 0);

  const auto panels = deviceLines("halvet.log", "panel ");
  // The last frame's panel meets the device's end at the lock: on a loaded
  // machine the device may end before it logs it.
  ASSERT_GE(panels.size(), 8u);
  EXPECT_LE(panels.size(), 9u);
  EXPECT_EQ(panels[0], "panel 0 start=0 tacho=0 speed=0 fuel=0 temp=0 lamps=0 rest=0,0,0,0,0 end=0");
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(panels[n].rfind("panel " + std::to_string(n) + " start=255 ", 0), 0u) << panels[n];
    EXPECT_NE(panels[n].find(" end=0"), std::string::npos);
  }
  // Panel 3 is frame 2's, after frame 1's ignition and hand brake: scrambled.
  EXPECT_NE(panels[3], "panel 3 start=255 tacho=0 speed=0 fuel=255 temp=0 lamps=208 rest=0,0,0,0,0 end=0");
  // From frame 3 on the lamps are plain: ignition (panel) with the engine
  // started; main beam after frame 5.
  EXPECT_EQ(panels[4], "panel 4 start=255 tacho=0 speed=0 fuel=255 temp=0 lamps=64 rest=0,0,0,0,0 end=0");
  EXPECT_EQ(panels[7], "panel 7 start=255 tacho=0 speed=0 fuel=255 temp=0 lamps=72 rest=0,0,0,0,0 end=0");
  EXPECT_NE(kvotest::readText(dir_ / "halvet.log").find("args COM3 14 10 0\n"), std::string::npos);
  const std::string log = deviceLog();
  EXPECT_NE(log.find("Simulator.exe COM3 14 10 0\n"), std::string::npos);
  EXPECT_NE(log.find("COM-port COM3 is opened and ready to use\n"), std::string::npos);
  EXPECT_NE(log.find("DeviceId 4660 ProtocolVer 3 boardVer 2\n"), std::string::npos);
  EXPECT_NE(log.find("Input data: gas 51 wheel 256 brake 0 clunch 0 gabL 0 nearL 1 rightL 0 leftL 1 farLout 0 "
                     "ignition 1 starter 0 emergency 0 gear 1 sound 1 belt 0 wiper 2 handbrake 0"),
            std::string::npos);
  EXPECT_NE(log.find("Stop connection with Halvet device\n"), std::string::npos);
}

// A device not ready, a short packet and silence: the driver's message,
// the link down, the controls of the last whole packet, and the run told
// once that it has lost its cabin.
TEST_F(HalvetLinkTest, Misbehaviours) {
  struct Case {
    const char* name;
    const char* script;
    const char* message;
    bool upAfterStart;
  } const cases[] = {
      {"ready 2", "ready 2\n", "Failed to open COM-port COM3\n", false},
      {"short", "frame 0 gas=51 ignition=1 gearcode=3\nfault 2 short\n", "Simulator: ReadFile returned 5 bytes\n",
       true},
      {"oversized", "frame 0 gas=51 ignition=1 gearcode=3\nfault 2 long\n", "Simulator: ReadFile failed (90)\n",
       true},
      {"silent", "frame 0 gas=51 ignition=1 gearcode=3\nfault 2 silent\n", "Simulator: ReadFile failed (11)\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvotest::writeText(dir_ / "device_log.txt", "");
    kvotest::writeText(dir_ / "halvet_conf.txt", "COM3");
    installDevice("Simulator.exe", c.script);
    car_ = new CabinCar;
    osg::ref_ptr<HalvetDriver> d = new HalvetDriver(car_.get());
    const pid_t child = d->shared->link.child();
    EXPECT_EQ(d->linkUp(), c.upAfterStart);
    for (int frame = 0; frame < 4; ++frame) {
      // The faulty packet (or none) is what the device has sent by then.
      if (frame == 2 && c.upAfterStart) { ASSERT_TRUE(waitForDeviceLine("halvet.log", "fault 2 ")); }
      if (d->linkUp() && (frame != 2 || std::string(c.name) != "silent")) waitForRecord(d.get());
      d->update(nextFrame());
      if (c.upAfterStart && frame < 2) {
        EXPECT_TRUE(d->linkUp());
      }
    }
    EXPECT_FALSE(d->linkUp());
    EXPECT_NE(deviceLog().find(c.message), std::string::npos) << deviceLog();
    if (c.upAfterStart) {
      // The failed frame still has the last whole packet, never a mix.
      EXPECT_NEAR(d->gas, 0.2, 1e-6);
      EXPECT_EQ(d->gearLever, 2);
      EXPECT_TRUE(car_->getCarState()->isPowerEnabled());
    }
    EXPECT_EQ(car_->updates.size(), 4u);
    const LostReport lost = takeLostReport();
    EXPECT_EQ(lost.messages.size(), 1u);
    EXPECT_TRUE(lost.onScreen);
    EXPECT_EQ(lost.marks, 1);
    d = nullptr;
    EXPECT_NE(kvotest::waitForExit(child, 3000), -2);
  }
}

}  // namespace
