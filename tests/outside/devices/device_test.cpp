// Devices with none attached, and against SDL's virtual joystick.
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <cluster/VornCluster.h>
#include <devices/ClusterDevices.h>
#include <kvo/files.h>
#include "hostile_files.h"
#include "test_util.h"
#include "virtual_wheel.h"

namespace {

using cluster::DeviceEvent;
using cluster::DeviceManager;

// DeviceManager is one instance for the whole process, so this fixture releases it both before and
// after the test body; devices found by one test would otherwise show up in the next. The dummy
// drivers are set with overwrite on, so SDL needs neither a screen nor a sound card whatever the
// caller's environment says.
class Devices : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DeviceManager::instance()->release();
  }
  void TearDown() override { DeviceManager::instance()->release(); }
};

TEST_F(Devices, NothingFailsWithoutADevice) {
  DeviceManager* m = DeviceManager::instance();
  // An attached controller would make the null answers expected below wrong, so the test is
  // skipped there instead of failing.
  if (!m->getDeviceList().empty()) GTEST_SKIP() << "a controller is attached to this machine";
  EXPECT_TRUE(m->getRecordList().empty());
  EXPECT_EQ(m->getDeviceById(0, 0), nullptr);
  EXPECT_EQ(m->getDeviceById(0, 1), nullptr);
  kvotest::WorkFolder dir;
  // The work folder is new and the file is written only afterwards, so this call covers a missing
  // file; the next one has a readable file but no controller to bind it to.
  EXPECT_EQ(m->createDeviceFromFile(nullptr, 0, (dir / "_devconfig.txt").c_str()), nullptr);
  kvotest::writeText(dir / "_devconfig.txt", "index 0\naxis wheel 0\n");
  EXPECT_EQ(m->createDeviceFromFile(nullptr, 0, (dir / "_devconfig.txt").c_str()), nullptr);
  kvotest::writeText(dir / "_devconfig_handbreak.txt", "index 1\nspeed 9\n");
  EXPECT_EQ(m->createDeviceFromFile(nullptr, 0, (dir / "_devconfig_handbreak.txt").c_str()), nullptr);
  m->update();
  // The second release meets a manager that is already empty, and TearDown adds a third, so
  // release must bear being repeated.
  m->release();
  m->release();
}

TEST(DeviceConfig, SettingsAndFaults) {
  cluster::Device::Config c;
  int line = 0;
  std::string why;
  // No index line is given, so index 0 below is the default. The name loses its outer blanks but
  // keeps the inner one, and axis -1 is accepted as "no axis".
  ASSERT_TRUE(DeviceManager::parseConfig(
      "# wheel\nname  Racing Wheel \naxis wheel 0\naxis throttle 2\naxis brake 3\naxis clutch -1\n"
      "invert brake\nmode 2\ndelegate 1\n",
      c, line, why));
  EXPECT_EQ(c.index, 0);
  EXPECT_EQ(c.name, "Racing Wheel");
  EXPECT_EQ(c.axis[cluster::Device::Wheel], 0);
  EXPECT_EQ(c.axis[cluster::Device::Throttle], 2);
  EXPECT_EQ(c.axis[cluster::Device::Brake], 3);
  EXPECT_EQ(c.axis[cluster::Device::Clutch], -1);
  EXPECT_TRUE(c.invert[cluster::Device::Brake]);
  EXPECT_EQ(c.mode, 2);
  EXPECT_TRUE(c.delegate);

  // The same c is parsed into again: the wheel axis goes from 0 to -1 and the throttle from 2 to
  // 0, so nothing of an earlier parse survives into the next.
  ASSERT_TRUE(DeviceManager::parseConfig("index 1\n", c, line, why));
  EXPECT_EQ(c.axis[cluster::Device::Throttle], 0) << "a lever reads its first axis";
  EXPECT_EQ(c.axis[cluster::Device::Wheel], -1);

  struct Case {
    const char* text;
    int line;
  } cases[] = {{"index 2\n", 1},       {"\naxis pedal 1\n", 2}, {"axis wheel 9\n", 1},
               {"invert\n", 1},        {"mode x\n", 1},         {"delegate 1 2\n", 1},
               {"name\n", 1},          {"colour red\n", 1},     {"axis wheel 1 2\n", 1}};
  for (const Case& k : cases) {
    EXPECT_FALSE(DeviceManager::parseConfig(k.text, c, line, why)) << k.text;
    EXPECT_EQ(line, k.line) << k.text;
  }
}

// What a hostile user puts in a device file's place: one that is no
// regular file or larger than a device's settings is refused unread with
// message 5; numbers that are none, negative or too large with message 7.
TEST_F(Devices, HostileDeviceFilesAreRefused) {
  DeviceManager* m = DeviceManager::instance();
  kvotest::WorkFolder dir;
  const std::string path = dir / "_devconfig.txt";
  // Builds a closure that writes the file only when the loop calls plant(). It holds its own
  // copies of the text and path, as it outlives the call that made it.
  auto text = [&](std::string t) { return [t, path] { return kvo::writeFileAtomic(path, t); }; };
  std::vector<kvotest::HostileCase> cases = kvotest::unreadableFiles(path, DeviceManager::kConfigLimit);
  cases.insert(cases.end(), {
      {"one value short", text("axis wheel\n"), 7},
      {"one value too many", text("index 0 1\n"), 7},
      {"negative", text("mode -1\n"), 7},
      {"not a number", text("axis wheel nan\n"), 7},
      {"huge", text("axis brake 99999999999999999999\n"), 7},
  });
  for (const kvotest::HostileCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Checked before stderr is captured, so that a failed plant does not return with the capture
    // still running.
    ASSERT_TRUE(k.plant());
    testing::internal::CaptureStderr();
    // Null alone proves little, since a good file also gives null when no controller is attached;
    // the message on stderr is what shows the refusal.
    EXPECT_EQ(m->createDeviceFromFile(nullptr, 0, path.c_str()), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(err, k.message, "_devconfig.txt")) << err;
    // All cases share one path, so each must clear it for the next, whatever kind of thing was
    // planted.
    kvotest::removeAny(path);
  }
}

// The virtual wheel and lever.
class VirtualDevices : public Devices {
 protected:
  void SetUp() override {
    Devices::SetUp();
    // A fatal failure here makes gtest skip the test body, so no test runs with the null joysticks
    // below; TearDown still runs.
    ASSERT_EQ(sticks_.attach(), "");
    wheelIndex_ = sticks_.wheelIndex;
    leverIndex_ = sticks_.leverIndex;
    wheel_ = sticks_.wheel;
    lever_ = sticks_.lever;
  }
  void TearDown() override {
    // The manager lets go of its devices before the joysticks behind them are detached, the
    // reverse of SetUp.
    DeviceManager::instance()->release();
    sticks_.detach();
  }
  kvotest::VirtualWheel sticks_;
  int wheelIndex_ = -1, leverIndex_ = -1;
  // Copies of the handles in sticks_, which attaches and detaches them. Tests set buttons and axes
  // through them, and the manager reads the result.
  SDL_Joystick* wheel_ = nullptr;
  SDL_Joystick* lever_ = nullptr;
};

TEST_F(VirtualDevices, TheLayerFindsTheWheelAndTheLever) {
  DeviceManager* m = DeviceManager::instance();
  const int node = VornCluster::instance()->getId();
  cluster::Device* w = m->getDeviceById(node, 0);
  cluster::Device* l = m->getDeviceById(node, 1);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(w->getName(), "Test Racing Wheel");
  EXPECT_EQ(l->getName(), "Test Hand Brake");
  EXPECT_FALSE(m->getDeviceList().empty());
  EXPECT_TRUE(m->getRecordList().empty());
  EXPECT_FALSE(w->isPolled());
  EXPECT_EQ(l->getMode(), 1);
  // Devices are kept by node as well as by number, so another node's id finds none.
  EXPECT_EQ(m->getDeviceById(node + 1, 0), nullptr);
  // Without haptics there is no force feedback and no effect.
  EXPECT_FALSE(w->supportsForceFeedback());
  EXPECT_EQ(w->createConstantEffect(), nullptr);
  EXPECT_EQ(w->createConditionalEffect(3), nullptr);
}

TEST_F(VirtualDevices, EventsInOrderWithRawAxes) {
  DeviceManager* m = DeviceManager::instance();
  cluster::Device* w = m->getDeviceById(VornCluster::instance()->getId(), 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getAccumulatedState(), nullptr) << "not read yet";
  w->initAccumulatedState();
  ASSERT_NE(w->getAccumulatedState(), nullptr);
  // Raw axes are SDL's value plus 32768: a centred wheel, 0, reads 32768, and a throttle at 32767
  // reads 65535, which is a released pedal.
  EXPECT_EQ(w->getAccumulatedState()->wheel, 32768);
  EXPECT_EQ(w->getAccumulatedState()->throttle, 65535);
  // Drops whatever is already queued, so the counts below start from nothing.
  w->takeEvents();

  // Three reads of the controllers, then the events of all three.
  SDL_JoystickSetVirtualButton(wheel_, 8, SDL_PRESSED);  // button 9: first gear
  m->update();
  SDL_JoystickSetVirtualAxis(wheel_, 0, -32768);  // wheel full left
  SDL_JoystickSetVirtualAxis(wheel_, 1, 0);       // throttle half way
  // Both axes moved since the last read, so they arrive together as one Axes event.
  m->update();
  SDL_JoystickSetVirtualHat(wheel_, 0, SDL_HAT_RIGHT);
  // No update follows the hat change: takeEvents makes the third read itself before handing over
  // the queue.
  auto events = w->takeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]->type, DeviceEvent::Pressed);
  EXPECT_EQ(events[0]->button, 9);
  EXPECT_TRUE(events[0]->isButtonPressed(9));
  EXPECT_EQ(events[1]->type, DeviceEvent::Axes);
  EXPECT_EQ(events[1]->wheel, 0);
  EXPECT_EQ(events[1]->throttle, 32768);
  EXPECT_EQ(events.back()->type, DeviceEvent::Hat);
  // Hundredths of a degree clockwise from up, so right is 9000.
  EXPECT_EQ(events.back()->hat, 9000);

  SDL_JoystickSetVirtualButton(wheel_, 8, SDL_RELEASED);
  events = w->takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->type, DeviceEvent::Released);
  EXPECT_EQ(events[0]->button, 9);
  EXPECT_FALSE(events[0]->isButtonPressed(9));
  EXPECT_TRUE(w->takeEvents().empty());

  // A copy as an accumulated state.
  osg::ref_ptr<DeviceEvent> copy = new DeviceEvent(*w->getAccumulatedState(), DeviceEvent::State);
  EXPECT_EQ(copy->wheel, 0);
  EXPECT_EQ(copy->hat, 9000);
}

TEST_F(VirtualDevices, ADeviceFileRebindsAxesAndDelegatesBumps) {
  kvotest::WorkFolder dir;
  kvotest::writeText(dir / "_devconfig_handbreak.txt",
                     "index 1\nname hand brake\naxis throttle 0\ninvert throttle\nmode 1\n");
  // Without an index line this file is for device 0, the wheel. It alone has delegate 1, which is
  // why one record is expected below.
  kvotest::writeText(dir / "_devconfig.txt", "name racing\naxis wheel 0\naxis brake 1\ndelegate 1\n");
  DeviceManager* m = DeviceManager::instance();
  cluster::Device* l = m->createDeviceFromFile(nullptr, 2, (dir / "_devconfig_handbreak.txt").c_str());
  cluster::Device* w = m->createDeviceFromFile(nullptr, 2, (dir / "_devconfig.txt").c_str());
  ASSERT_NE(l, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(m->getDeviceById(2, 1), l);
  EXPECT_EQ(m->getDeviceById(2, 0), w);
  ASSERT_EQ(m->getRecordList().size(), 1u);
  m->getRecordList()[0]->side = 1;
  m->getRecordList()[0]->pending = true;
  SDL_JoystickSetVirtualAxis(lever_, 0, 32767);  // pulled
  SDL_JoystickSetVirtualAxis(wheel_, 1, -32768);
  auto events = l->takeEvents();
  // Checked before the wheel is asked: the lever's takeEvents is enough for the pending record to
  // be taken over.
  EXPECT_FALSE(m->getRecordList()[0]->pending) << "taken over by the layer";
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->type, DeviceEvent::Axes);
  // Pulled gives 32767 + 32768 = 65535, and the inversion turns that into 65535 - 65535 = 0.
  EXPECT_EQ(events[0]->throttle, 0);
  events = w->takeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->brake, 0);
  // One above the highest raw value, 65535, so a pedal without an axis differs from one that is
  // read.
  EXPECT_EQ(events[0]->clutch, 65536) << "no axis: a released pedal";
}

}  // namespace
