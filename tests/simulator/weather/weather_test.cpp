// The weather handler on a test clock, without a graphics context.
#include <osg/Light>
#include <osg/LightSource>
#include <osg/Uniform>
#include <osgGA/EventQueue>

#include <cmath>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include <cluster/DataConverter.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/GlobalCarSimState.h>
#include "no_actions.h"
#include "test_clock.h"
#include "weather/WeatherHandler.h"
#include "world/WorldState.h"

namespace {

// Drives the weather handler with made-up key and frame events on a clock the tests move by hand,
// then reads the sky and storm uniforms, the fog, the sun and the street lamps. A key starts a
// blend, and the clock and the frames carry it on. Sky and storm move in uniform callbacks, which
// the helpers call when a value is read, while fog and sun are looked at after running frames. The
// stream tests join two such processes on one clock and pass the master's bytes to the slave.
const double kDeg = osg::PI / 180;

using kvotest::TestClock;

// One process's world with its sky uniforms, sun and weather handler.
struct WeatherProcess {
  // Held by reference, so that several processes can share one time. The clock must outlive the
  // process.
  TestClock& clock;
  Kvo2ParmClass parm;
  WorldState w;
  osg::ref_ptr<WeatherHandler> weather;
  osg::ref_ptr<osgGA::EventQueue> events = new osgGA::EventQueue;
  osgGA::GUIActionAdapter* aa = nullptr;

  WeatherProcess(TestClock& c, bool night, bool lampFlag) : clock(c) {
    parm.night = night;
    parm.lamps = lampFlag;
    // The world points at the parameters inside the same struct, and the handler is built on that
    // world, so a WeatherProcess must not be copied or moved.
    w.parm = &parm;
    // Both uniforms start at 0.7, between the values the keys lead to, so a blend up and a blend
    // down both show.
    w.skyIntensityUniform = new osg::Uniform("skyIntensity", 0.7f);
    w.stormUniform = new osg::Uniform("storm", 0.7f);
    w.sunLightSource = new osg::LightSource;
    // The handler asks this function for the time instead of reading a real timer. The lambda
    // refers to the caller's clock, not to the constructor's parameter, and so stays valid after
    // the constructor returns.
    weather = new WeatherHandler(w, [&c] { return c.now; });
  }
  bool send(osgGA::GUIEventAdapter* ea) {
    kvotest::NoActions action;
    return weather->handle(*ea, action);
  }
  bool key(int code) {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
    ea->setKey(code);
    return send(ea.get());
  }
  bool frame() {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::FRAME);
    return send(ea.get());
  }
  // Runs frames at 60 Hz for the given time.
  void run(double seconds) {
    // Rounding instead of truncating keeps a single frame, run(1.0 / 60), from becoming none
    // through floating-point error. The clock moves before each frame, so the handler sees the new
    // time.
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) {
      clock.advance(1.0 / 60);
      frame();
    }
  }
  static float value(osg::Uniform* u) {
    // No viewer runs the update traversal here, so the callback is called by hand. Reading
    // therefore also stores the blended value in the uniform. A null uniform must not be passed
    // in.
    if (auto* cb = dynamic_cast<osg::UniformCallback*>(u->getUpdateCallback())) (*cb)(u, nullptr);
    float v = 0;
    u->get(v);
    return v;
  }
  float sky() { return value(w.skyIntensityUniform.get()); }
  float storm() { return value(w.stormUniform.get()); }
  // Reads the density as it stands without triggering anything, unlike sky() and storm(); tests of
  // a fog blend run frames first.
  float fog() { return weather->getFog()->getDensity(); }
};

TEST(Weather, NewFogIsThinGreyExponential) {
  TestClock clock;
  WeatherProcess p(clock, false, false);
  const osg::Fog* fog = p.weather->getFog();
  EXPECT_EQ(fog->getMode(), osg::Fog::EXP);
  EXPECT_EQ(fog->getDensity(), 0.0f);
  EXPECT_EQ(fog->getColor(), osg::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_FALSE(p.weather->isFogBlendActive());
  EXPECT_FALSE(p.weather->isSunBlendActive());
}

// Blends are linear from the start value: after 5 of 10 seconds 'O' has the sky at (0.7 + 0.4) / 2
// = 0.55 and the storm at 0.35. The fog keys 'L' and 'K' change the storm but leave the sky at
// 0.7.
TEST(Weather, DayKeysBlendSkyAndStormOverTenSeconds) {
  struct Case {
    int key;
    float sky, storm;  // where the blends end; the sky stays for fog keys
  };
  for (const Case& c : {Case{'I', 1.0f, 1.0f}, Case{'O', 0.4f, 0.0f}, Case{'L', 0.7f, 0.0f},
                        Case{'K', 0.7f, 1.0f}}) {
    SCOPED_TRACE(c.key);
    TestClock clock;
    WeatherProcess p(clock, false, false);
    EXPECT_FALSE(p.key(c.key));  // never consumes the key
    clock.advance(5);
    EXPECT_NEAR(p.sky(), (0.7f + c.sky) / 2, 1e-5);
    EXPECT_NEAR(p.storm(), (0.7f + c.storm) / 2, 1e-5);
    clock.advance(5);
    EXPECT_FLOAT_EQ(p.sky(), c.sky);
    EXPECT_FLOAT_EQ(p.storm(), c.storm);
    // Long after the end the value must stay put, so the blend has to stop at its target and not
    // extrapolate.
    clock.advance(30);
    EXPECT_FLOAT_EQ(p.storm(), c.storm);
  }
}

TEST(Weather, ClearDuringOvercastStartsFromTheIntermediateSky) {
  TestClock clock;
  WeatherProcess p(clock, false, false);
  p.w.skyIntensityUniform->set(1.0f);
  p.w.stormUniform->set(1.0f);
  p.key('O');
  clock.advance(5);
  // Halfway from 1 to 0.4 the sky is 0.7, and the storm is 0.5 on its way to 0. The next key
  // starts a fresh ten seconds from these values, so five seconds later they are 0.85 and 0.75.
  const float sky = p.sky(), storm = p.storm();
  EXPECT_NEAR(sky, 0.7f, 1e-5);
  EXPECT_NEAR(storm, 0.5f, 1e-5);
  p.key('I');
  clock.advance(5);
  EXPECT_NEAR(p.sky(), (sky + 1) / 2, 1e-5);
  EXPECT_NEAR(p.storm(), (storm + 1) / 2, 1e-5);
  clock.advance(5);
  EXPECT_FLOAT_EQ(p.sky(), 1.0f);
  EXPECT_FLOAT_EQ(p.storm(), 1.0f);
}

TEST(Weather, OtherKeysAndMissingUniformsChangeNothing) {
  TestClock clock;
  WeatherProcess p(clock, false, false);
  // The keys are case-sensitive: the lower-case letters of the four weather keys must do nothing.
  for (int key : {'i', 'o', 'l', 'k', 'R', '1'}) EXPECT_FALSE(p.key(key));
  clock.advance(10);
  EXPECT_FLOAT_EQ(p.sky(), 0.7f);
  EXPECT_FLOAT_EQ(p.storm(), 0.7f);
  EXPECT_EQ(p.w.skyIntensityUniform->getUpdateCallback(), nullptr);
  EXPECT_FALSE(p.weather->isFogBlendActive());

  // Without uniforms the keys must still be harmless. Eleven seconds of frames outlast the
  // ten-second fog blend they start, and the lighting switch must still set the fog.
  p.w.skyIntensityUniform = nullptr;
  p.w.stormUniform = nullptr;
  for (int key : {'I', 'O', 'L', 'K'}) p.key(key);
  p.run(11);
  EXPECT_FALSE(p.weather->isFogBlendActive());
  p.weather->setLightingFlag(true);
  EXPECT_FLOAT_EQ(p.fog(), 0.005f);
}

TEST(Weather, NightKeysMoveTheSunInTwoSeconds) {
  struct Case {
    int key;
    double from, to, ambient;  // degrees; the light when the movement ends
  };
  for (const Case& c : {Case{'I', 95, 85, 0.35}, Case{'O', 85, 95, 0.1}}) {
    SCOPED_TRACE(c.key);
    TestClock clock;
    WeatherProcess p(clock, true, false);
    p.w.sunAngle = c.from * kDeg;
    p.frame();
    p.key(c.key);
    // the sky uniforms are the sun's, not blended at night
    EXPECT_EQ(p.w.skyIntensityUniform->getUpdateCallback(), nullptr);
    EXPECT_TRUE(p.weather->isSunBlendActive());
    // Ten degrees in two seconds is 5 degrees a second, so after one second the sun stands at 90
    // degrees in both cases.
    p.run(1);
    EXPECT_NEAR(p.w.sunAngle, (c.from + c.to) / 2 * kDeg, 1e-6);
    // ends in the frame that passes the target, about a second later,
    // without clamping: at most one frame's step beyond it
    int frames = 0;
    // The limit of 200 frames turns a movement that never ends into a failed check instead of an
    // endless loop.
    while (p.weather->isSunBlendActive() && frames < 200) {
      p.run(1.0 / 60);
      ++frames;
    }
    // One second is left, which is 60 frames. Rounding decides whether the 60th frame already
    // passes the target or the 61st does.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    // The step has the sign of the movement, -1/12 degree a frame for 'I' and +1/12 for 'O'.
    // Dividing by it makes an overshoot positive in both directions, counted in frames.
    const double step = (c.to - c.from) / 120 * kDeg;
    const double past = (p.w.sunAngle - c.to * kDeg) / step;
    EXPECT_GT(past, 0.0);
    EXPECT_LE(past, 1.0001);  // a frame lasts whole timer ticks
    const double after = p.w.sunAngle;
    p.run(1);
    EXPECT_EQ(p.w.sunAngle, after);
    const osg::Light* light = p.w.sunLightSource->getLight();
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->getAmbient().x(), c.ambient, 0.01);
  }
}

TEST(Weather, FogComesInAndAKeyDuringTheBlendRestartsItFromTheCurrentDensity) {
  TestClock clock;
  WeatherProcess p(clock, true, false);  // fog keys are the same at night
  p.key('L');
  p.run(5);
  // Fog goes linearly from 0 to 0.005 in ten seconds, so half the time gives 0.0025.
  EXPECT_NEAR(p.fog(), 0.0025f, 1e-6);
  p.run(5);
  EXPECT_FLOAT_EQ(p.fog(), 0.005f);
  p.run(1);
  EXPECT_FALSE(p.weather->isFogBlendActive());
  EXPECT_FLOAT_EQ(p.fog(), 0.005f);

  p.key('L');
  p.run(1);
  EXPECT_FLOAT_EQ(p.fog(), 0.005f);  // from where it stands to where it goes
  p.key('K');
  p.run(2.5);
  // A quarter of the way out from 0.005 leaves 0.00375. The blend back in then starts there and
  // reaches 0.004375 after half its time.
  EXPECT_NEAR(p.fog(), 0.00375f, 1e-6);
  p.key('L');  // back in from the intermediate density
  p.run(5);
  EXPECT_NEAR(p.fog(), (0.00375f + 0.005f) / 2, 1e-6);
  p.key('K');
  p.run(11);
  EXPECT_FLOAT_EQ(p.fog(), 0.0f);
  EXPECT_FALSE(p.weather->isFogBlendActive());
}

TEST(Weather, RainLightingSwitchesAtOnce) {
  struct Case {
    bool night, on;
    float fog, storm;
  };
  // By day the switch sets the fog to 0.005 or 0; at night it must leave it alone. The storm goes
  // to 0 or 1 by day and night alike.
  for (const Case& c : {Case{false, true, 0.005f, 0.0f}, Case{false, false, 0.0f, 1.0f},
                        Case{true, true, 0.002f, 0.0f}, Case{true, false, 0.002f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.night << c.on);
    TestClock clock;
    WeatherProcess p(clock, c.night, false);
    // A density that is neither end value, so that fog left untouched at night can be told from
    // fog that was set.
    p.weather->getFog()->setDensity(0.002f);
    p.weather->setLightingFlag(c.on);
    EXPECT_FLOAT_EQ(p.fog(), c.fog);
    EXPECT_FLOAT_EQ(p.storm(), c.storm);
    EXPECT_EQ(p.w.stormUniform->getUpdateCallback(), nullptr);
    EXPECT_FALSE(p.weather->isFogBlendActive());
    // no request flag: nothing travels
    DataConverter out;
    p.weather->write(&out);
    DataConverter in;
    in.load(out.bytes());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(in.read4(), 0);
  }
}

class WeatherLamps : public ::testing::Test {
 protected:
  void SetUp() override {
    state = new GlobalCarSimState;
    // Puts a fresh state in place of the global one for each test. TearDown takes it out again
    // while the member still holds it, so the global pointer never refers to a deleted object.
    GlobalCarSimState::setInstanceForTest(state.get());
  }
  void TearDown() override { GlobalCarSimState::setInstanceForTest(nullptr); }
  osg::ref_ptr<GlobalCarSimState> state;
};

TEST_F(WeatherLamps, BarTogglesLampsOnlyInDriveModeWithTheLampFlagAndLamps) {
  struct Case {
    bool drive, flag, lamps, toggles;
  };
  // The first row meets all three conditions; each other row lacks exactly one, so each condition
  // is shown to be needed.
  for (const Case& c : {Case{true, true, true, true}, Case{false, true, true, false},
                        Case{true, false, true, false}, Case{true, true, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.drive << c.flag << c.lamps);
    TestClock clock;
    WeatherProcess p(clock, false, c.flag);
    state->setDriveModeEnabled(c.drive);
    if (c.lamps) p.w.streetLamps = new zelvutils::StreetLamps;
    EXPECT_FALSE(p.key('|'));
    if (c.lamps) {
      EXPECT_EQ(p.w.streetLamps->getState(), c.toggles);
    }
    // A second press puts the lamps out again where the first lit them. In the other rows they
    // were never lit and stay dark; without lamps the key just has to pass without a crash.
    EXPECT_FALSE(p.key('|'));
    if (c.lamps) {
      EXPECT_FALSE(p.w.streetLamps->getState());
    }
  }
}

// The master's and a slave's stream, one frame after another.
struct Cluster {
  // Declared before the two processes, because members are built in this order and both take a
  // reference to it.
  TestClock clock;
  WeatherProcess master{clock, false, true};
  // The slave has no lamp flag of its own, which shows that its lamps obey the master's field
  // rather than its own parameters.
  WeatherProcess slave{clock, false, false};
  std::string last;
  // Master writes, slave reads; answers the five integers sent.
  std::vector<std::int32_t> step() {
    DataConverter out;
    master.weather->write(&out);
    last = out.bytes();
    DataConverter in;
    in.load(last);
    slave.weather->read(&in);
    // The slave's reading has consumed the converter, so the same bytes are loaded again to look
    // at the five fields.
    in.load(last);
    std::vector<std::int32_t> v;
    for (int i = 0; i < 5; ++i) v.push_back(in.read4());
    EXPECT_EQ(in.remaining(), 0u);
    return v;
  }
};

TEST(WeatherStream, EachMasterChangeReachesTheSlaveOnce) {
  using V = std::vector<std::int32_t>;
  struct Case {
    int key;
    V sent;
  };
  for (const Case& c : {Case{'I', {1, 0, 0, 0, 0}}, Case{'O', {0, 1, 0, 0, 0}},
                        Case{'L', {0, 0, 1, 0, 0}}, Case{'K', {0, 0, 0, 1, 0}}}) {
    SCOPED_TRACE(c.key);
    Cluster net;
    // Round brackets make V(5, 0) five zeros; with braces it would be a list of the two numbers 5
    // and 0.
    EXPECT_EQ(net.step(), V(5, 0));
    net.master.key(c.key);
    EXPECT_EQ(net.step(), c.sent);
    EXPECT_EQ(net.last.size(), 20u);
    // Writing clears the requests. If they stayed set, the slave would restart its blend with each
    // frame and not get to the end.
    EXPECT_EQ(net.step(), V(5, 0));  // sent once
    // the slave runs the same change and ends where the master ends
    net.master.run(10);
    // Both processes share the clock, so the master's run has already taken it ten seconds on when
    // the slave's frames begin. That suits the comparison of end values but not one of values
    // midway.
    net.slave.run(10);
    EXPECT_FLOAT_EQ(net.slave.sky(), net.master.sky());
    EXPECT_FLOAT_EQ(net.slave.storm(), net.master.storm());
    EXPECT_FLOAT_EQ(net.slave.fog(), net.master.fog());
    // the slave's own requests are never sent by it (it only reads)
    EXPECT_EQ(net.step(), V(5, 0));
  }
}

TEST(WeatherStream, SeveralChangesInOneFrameRunInFieldOrder) {
  Cluster net;
  net.master.key('K');
  net.master.key('L');
  net.master.key('O');
  net.master.key('I');
  // The fields are flags and do not carry the order of the key presses, here 'K', 'L', 'O', 'I'.
  // The slave applies them as clear, overcast, fog in, fog out.
  EXPECT_EQ(net.step(), std::vector<std::int32_t>({1, 1, 1, 1, 0}));
  net.slave.run(10);
  // clear then overcast: overcast wins; fog in then fog out: fog out wins
  EXPECT_FLOAT_EQ(net.slave.sky(), 0.4f);
  // The four changes aim the storm at 1, 0, 0 and 1 in turn, and the last of them, fog out,
  // decides.
  EXPECT_FLOAT_EQ(net.slave.storm(), 1.0f);
  EXPECT_FLOAT_EQ(net.slave.fog(), 0.0f);
}

TEST(WeatherStream, LampFieldFollowsTheMastersLitLamps) {
  Cluster net;
  net.master.w.streetLamps = new zelvutils::StreetLamps;
  net.slave.w.streetLamps = new zelvutils::StreetLamps;
  EXPECT_EQ(net.step()[4], 0);
  net.master.w.streetLamps->setState(true);
  // Unlike the four requests, the lamp field is a state and not a one-time event: it is 1 when the
  // master has lamps, they are lit and its lamp flag is set.
  EXPECT_EQ(net.step()[4], 1);
  EXPECT_TRUE(net.slave.w.streetLamps->getState());
  // a master without the lamp flag puts the slave's lamps out
  net.master.parm.lamps = false;
  EXPECT_EQ(net.step()[4], 0);
  EXPECT_FALSE(net.slave.w.streetLamps->getState());
  // a master without lamps, too
  net.master.parm.lamps = true;
  // Lit again by hand, since the step before put them out; otherwise the next check would pass
  // without the field doing anything.
  net.slave.w.streetLamps->setState(true);
  net.master.w.streetLamps = nullptr;
  EXPECT_EQ(net.step()[4], 0);
  EXPECT_FALSE(net.slave.w.streetLamps->getState());
  // a slave without lamps reads the field and does nothing
  net.master.w.streetLamps = new zelvutils::StreetLamps;
  net.master.w.streetLamps->setState(true);
  net.slave.w.streetLamps = nullptr;
  EXPECT_EQ(net.step()[4], 1);
}

TEST(WeatherStream, ShortStreamLeavesTheMissingFieldsAlone) {
  TestClock clock;
  WeatherProcess slave(clock, false, false);
  slave.w.streetLamps = new zelvutils::StreetLamps;
  slave.w.streetLamps->setState(true);
  DataConverter out;
  // One integer, four bytes of the usual twenty. A missing field must be treated differently from
  // a zero, because a lamp field of 0 would put the slave's lamps out.
  out.write4(std::int32_t(1));
  DataConverter in;
  in.load(out.bytes());
  slave.weather->read(&in);
  clock.advance(10);
  EXPECT_FLOAT_EQ(slave.sky(), 1.0f);  // the clear field came
  EXPECT_FALSE(slave.weather->isFogBlendActive());
  EXPECT_TRUE(slave.w.streetLamps->getState());  // no lamp field: lamps stay lit
}

}  // namespace
