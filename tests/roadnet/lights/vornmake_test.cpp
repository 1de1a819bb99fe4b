// The road-network library's main object over a generated four-way junction:
// crossing file, light heads, lamps, record and cluster streams.
#include <roadnet/VornMakeClass.h>

#include <roadnet/StateRecorder.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "recorder_fixture.h"
#include "scene_network.h"

#include <cluster/DataConverter.h>
#include <kvo/files.h>
#include <osg/FrameStamp>
#include <osg/Geode>
#include <osgParticle/FluidProgram>
#include <osgParticle/ModularEmitter>
#include <osgParticle/ParticleSystemUpdater>
#include <osgParticle/RadialShooter>
#include <osgParticle/RandomRateCounter>
#include <osgUtil/UpdateVisitor>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

using zelvutils::TrafficLight;
using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

namespace {

// Stands in for the model files on disk: it hands back an empty geode that carries the requested
// path as its name. A light head built from it has no drawables, which is enough here, because the
// tests look heads up by node name and read their switches.
osg::Node* namedModel(const std::string& path) {
  osg::Geode* g = new osg::Geode;
  g->setName(path);
  return g;
}

// A crossing record of one segment end in the scene builder's layout.
CrossingRecord crossing(int seg, int end, int paired, float x, float y) {
  // Both positions, at 64/68 and 92/96, get the same point, and the offsets are bytes into a
  // 260-byte record. A test that needs another case changes single fields of the result
  // afterwards, as the one without signals does with bytes 88 and 18.
  CrossingRecord r;
  r.setI32(0, seg);
  r.setI32(4, end);
  r.setI32(8, paired);
  r.setF32(64, x);
  r.setF32(68, y);
  r.setU8(88, 1);
  r.setF32(92, x);
  r.setF32(96, y);
  r.setF32(100, 4.f);
  r.setF32(104, 5.f);
  r.setU8(116, 1);
  r.setU8(117, paired > 0 ? 1 : 0);
  r.setF32(184, 2.5f);
  return r;
}

// Depth-first search that visits children of switches whether they are on or off. The skip count
// drops only on a name match, since the comparison before it short-circuits: with skip 1 the first
// match takes it to 0 and the second is returned. Null means there were too few matches.
osg::Node* findNamed(osg::Node* n, const std::string& name, int skip = 0) {
  struct Finder : osg::NodeVisitor {
    Finder(const std::string& n, int s) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(n), skip(s) {}
    void apply(osg::Node& node) override {
      if (!found && node.getName() == name && skip-- == 0) found = &node;
      traverse(node);
    }
    std::string name;
    int skip;
    osg::Node* found = nullptr;
  } f(name, skip);
  n->accept(f);
  return f.found;
}

// True only with child 0 on and child 1 off. A false result therefore also covers both on or both
// off.
bool lit(osg::Switch* s) { return s->getValue(0) && !s->getValue(1); }

// Gives each test its own work folder, a network read into the street manager and a new recorder.
// The manager is a singleton, so SetUp initialises it again for every test and no segment ends or
// lights carry over from the test before.
class VornMakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.enter());
    // 1 from the west and 3 from the south end at the junction, 2 to the
    // east and 4 to the north begin there.
    const scenegen::Network net = scenegen::crossing(2);
    ASSERT_EQ(kvotest::writeAndReadNetwork(model_, net.bytes()), 0);
    VornStreetManager::instance()->init(&model_);
    StateRecorder::setInstanceForTest(new StateRecorder());
  }
  void TearDown() override {
    StateRecorder::setInstanceForTest(nullptr);
    dir_.leave();
  }
  // Writes the records back to back and drops the last cut bytes. Four records make 1040 bytes; a
  // cut of 100 leaves 940, which is three whole records and 160 bytes of the fourth. The cut must
  // not exceed the total, or the unsigned subtraction wraps.
  void writeCrossings(const std::vector<CrossingRecord>& records, size_t cut = 0) {
    std::string bytes;
    for (const CrossingRecord& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), 260);
    bytes.resize(bytes.size() - cut);
    ASSERT_TRUE(kvo::writeFileAtomic("Scene000.x02", bytes));
  }
  void load(VornMakeClass& vm) {
    std::FILE* f = std::fopen("Scene000.x02", "rb");
    ASSERT_NE(nullptr, f);
    vm.loadZeboutFromFile(f);
    std::fclose(f);
  }
  VornStreetSegment* seg(int id) { return VornStreetManager::instance()->getSegmentById(id); }
  // Only the reference time is set; the simulation time stays 0. Code driven by simulation time
  // would see no time pass in these tests.
  static osg::ref_ptr<osg::FrameStamp> stamp(unsigned frame, double t) {
    osg::ref_ptr<osg::FrameStamp> fs = new osg::FrameStamp;
    fs->setFrameNumber(frame);
    fs->setReferenceTime(t);
    return fs;
  }
  void updateFrame(osg::Node* n, unsigned frame, double t) {
    const osg::ref_ptr<osg::FrameStamp> fs = stamp(frame, t);
    osgUtil::UpdateVisitor uv;
    uv.setFrameStamp(fs.get());
    n->accept(uv);
  }
  // Runs the head's cull callback directly with a plain visitor, so no camera or viewer is needed.
  // The light itself is not advanced here; that takes updateFrame first.
  void cullHead(osg::Node* head, unsigned frame, double t) {
    const osg::ref_ptr<osg::FrameStamp> fs = stamp(frame, t);
    osg::NodeVisitor nv;
    nv.setFrameStamp(fs.get());
    osg::Callback* cb = head->getCullCallback();
    ASSERT_NE(nullptr, cb);
    cb->run(head, &nv);
  }

  kvotest::WorkFolder dir_;
  Kvo1MakeClass model_;
};

}  // namespace

TEST_F(VornMakeTest, CrossingFileFillsTheSegmentEnds) {
  ASSERT_EQ(4u, VornStreetManager::instance()->getSegments().size());
  // End 2 fills a segment's end and end 1 its beginning. Segment 99 is not among the four of the
  // network, so its record has nowhere to go and must not upset the load.
  writeCrossings({crossing(1, 2, 2, -5, 0), crossing(2, 1, 1, 5, 0), crossing(99, 1, 0, 0, 0),
                  crossing(3, 2, 4, 0, -5)},
                 100);  // the last record is cut short
  VornMakeClass vm;
  load(vm);
  EXPECT_NE(nullptr, seg(1)->getEndZebout(true));
  EXPECT_EQ(nullptr, seg(1)->getBeginZebout(true));
  EXPECT_NE(nullptr, seg(2)->getBeginZebout(true));
  EXPECT_EQ(nullptr, seg(3)->getEndZebout(true));  // cut short: not read
  // Stop lines are distances along the segment. A crossing at x = -5 lies 95 along segment 1,
  // which runs towards the junction, and one at x = 5 lies 5 along segment 2, which starts there.
  EXPECT_NEAR(95.0, seg(1)->info().endStopline, 1e-4);
  EXPECT_NEAR(5.0, seg(2)->info().beginStopline, 1e-4);
}

TEST_F(VornMakeTest, HeadsFollowTheJunctionsLightAndItsStreams) {
  writeCrossings({crossing(1, 2, 2, -5, 0), crossing(3, 2, 4, 0, -5)});
  VornMakeClass vm;
  vm.setModelLoader(namedModel);
  load(vm);
  // The argument true makes this the primary master, whose node gets the update callback that
  // advances the lights. The crossings must be loaded before this call, as the heads are built
  // from them.
  osg::ref_ptr<osg::Node> lights = vm.makeTrafficLights(true);
  const auto& corners = VornStreetManager::instance()->getCorners();
  ASSERT_EQ(corners.size(), lights->asGroup()->getNumChildren());
  TrafficLight* light = nullptr;
  for (auto* c : corners)
    if (c->hasTrafficLight()) light = c->getTrafficLight();
  ASSERT_NE(nullptr, light);
  EXPECT_EQ(57.0, light->getCycle());
  // The crossing roads get the two different directions 0 and 1. Which road gets 0 is left open,
  // so the checks below branch on it.
  EXPECT_EQ(light->getDirNumber(seg(1)), 1 - light->getDirNumber(seg(3)));

  auto* front1 = dynamic_cast<TrafficLightPAT*>(findNamed(lights.get(), "svetf_1_2"));
  // Two heads share one name, so the second is reached by skipping one match.
  auto* back1 = dynamic_cast<TrafficLightPAT*>(findNamed(lights.get(), "svetf_1_2", 1));
  ASSERT_NE(nullptr, front1);
  ASSERT_NE(nullptr, back1);
  EXPECT_NE(nullptr, findNamed(lights.get(), "svetf_3_2"));
  EXPECT_NE(nullptr, findNamed(lights.get(), "psvetf_1_2"));

  // The primary master's update advances the light; the heads follow.
  updateFrame(lights.get(), 1, 16.0);
  const int d1 = light->getDirNumber(seg(1));
  EXPECT_EQ(1, light->getState()[0]);  // direction 0 blinks green at 16 s
  cullHead(front1, 1, 16.0);
  cullHead(back1, 1, 16.0);
  if (d1 == 0) {
    EXPECT_FALSE(lit(front1->getGreen()));  // blinking, first half second
    // Only the cull time moves on, with no update between, so the blink must come from the head's
    // own frame stamp: dark at 16.0, lit at 16.7 in the second half of the second.
    cullHead(front1, 2, 16.7);
    EXPECT_TRUE(lit(front1->getGreen()));
  } else {
    EXPECT_TRUE(lit(front1->getRed()));
  }

  // Cluster stream: the junction count, six states for the junction with a
  // light, two zeros for every other.
  DataConverter out;
  vm.write(&out);
  std::vector<std::int32_t> expected{std::int32_t(corners.size())};
  for (auto* c : corners) {
    if (c->hasTrafficLight()) {
      for (int k = 0; k < 6; ++k) expected.push_back(c->getTrafficLight()->getState()[k]);
    } else {
      expected.push_back(0);
      expected.push_back(0);
    }
  }
  EXPECT_EQ(expected, recordedInts(out.bytes()));
  // Puts the light at time 0 between write and read, so that the state checked below is the one
  // the stream brings back.
  light->update(0);
  DataConverter in;
  in.load(out.bytes());
  vm.read(&in);
  // Index 1 is the first value after the count. It is the light's state only while the junction
  // with the light comes first among the corners.
  EXPECT_EQ(expected[1 + 0], light->getState()[0]);

  // Record stream of a frame.
  StateRecorder* r = StateRecorder::instance();
  r->setStarted(true);
  // The order matters: a frame is opened, recording starts, the update writes into that frame, and
  // the next startFrame closes it before the recording stops.
  r->startFrame(0);
  r->startManualRecord();
  updateFrame(lights.get(), 3, 0.0);
  r->startFrame(1);
  r->stopManualRecord();
  const FrameState* f = r->getManualFrames().front().get();
  const std::vector<std::uint8_t> bytes = f->bytes();
  std::vector<std::int32_t> rec = recordedInts(std::string(bytes.begin(), bytes.end()));
  ASSERT_GE(rec.size(), 2u);
  EXPECT_EQ(0x12121212, rec[0]);
  EXPECT_EQ(std::int32_t(corners.size()), rec[1]);
}

TEST_F(VornMakeTest, AMissingStopSignEndsTheProcess) {
  writeCrossings({crossing(1, 2, 2, -5, 0)});
  VornMakeClass vm;
  // Every other model loads as an empty group, so the stop sign alone can cause the exit.
  vm.setModelLoader([](const std::string& p) -> osg::Node* {
    return p == "_kvo_data/_sv_stop.ive" ? nullptr : new osg::Group;
  });
  load(vm);
  // The call runs in a child process, so its exit does not end the test run. The text is matched
  // against the child's standard error.
  EXPECT_EXIT(vm.makeTrafficLights(true), testing::ExitedWithCode(2), "Not found _sv_stop.ive");
}

TEST_F(VornMakeTest, AJunctionWithoutSignalsGetsNoLight) {
  CrossingRecord a = crossing(1, 2, 2, -5, 0), b = crossing(3, 2, 4, 0, -5);
  // The two approaches lose their signal in different ways: one has byte 88 cleared, the other
  // keeps it but has byte 18 set. Neither may give the junction a light.
  a.setU8(88, 0);
  b.setU8(18, 1);
  writeCrossings({a, b});
  VornMakeClass vm;
  vm.setModelLoader(namedModel);
  load(vm);
  osg::ref_ptr<osg::Node> lights = vm.makeTrafficLights(false);
  EXPECT_EQ(nullptr, lights->getUpdateCallback());  // only the primary master advances lights
  for (auto* c : VornStreetManager::instance()->getCorners()) EXPECT_FALSE(c->hasTrafficLight());
  EXPECT_EQ(nullptr, findNamed(lights.get(), "svetf_1_2"));
  EXPECT_NE(nullptr, findNamed(lights.get(), "psvetf_3_2"));  // pedestrian head A stands on byte 88 only
  DataConverter out;
  vm.write(&out);
  const size_t n = VornStreetManager::instance()->getCorners().size();
  // Without lights each corner writes two zeros after the count: three corners would give 3 and
  // then six zeros.
  std::vector<std::int32_t> expected(1 + 2 * n, 0);
  expected[0] = std::int32_t(n);
  EXPECT_EQ(expected, recordedInts(out.bytes()));
}

TEST(Fountain, EmitterProgramSystemAndUpdater) {
  VornMakeClass vm;
  osg::ref_ptr<osg::Node> node = vm.makeFontans();
  osg::Group* g = node->asGroup();
  ASSERT_EQ(4u, g->getNumChildren());
  auto* emitter = dynamic_cast<osgParticle::ModularEmitter*>(g->getChild(0));
  ASSERT_NE(nullptr, emitter);
  auto* counter = dynamic_cast<osgParticle::RandomRateCounter*>(emitter->getCounter());
  ASSERT_NE(nullptr, counter);
  // The counter draws its rate between minimum and maximum, so equal bounds make it a constant 100
  // particles a second.
  EXPECT_EQ(100.f, counter->getRateRange().minimum);
  EXPECT_EQ(100.f, counter->getRateRange().maximum);
  auto* shooter = dynamic_cast<osgParticle::RadialShooter*>(emitter->getShooter());
  ASSERT_NE(nullptr, shooter);
  // 0.19635 is pi/16, or 11.25 degrees, measured from the z axis: the jet is a narrow upright
  // cone.
  EXPECT_FLOAT_EQ(0.19635f, shooter->getThetaRange().maximum);
  EXPECT_EQ(9.f, shooter->getInitialSpeedRange().minimum);
  osgParticle::ParticleSystem* ps = emitter->getParticleSystem();
  ASSERT_NE(nullptr, ps);
  // At 100 particles a second, a life of 2 s keeps about 200 alive. Thrown straight up at 9,
  // without drag, one falls back after 2 * 9 / 9.80665, about 1.84 s, so it lives just long enough
  // to land.
  EXPECT_EQ(2.0, ps->getDefaultParticleTemplate().getLifeTime());
  EXPECT_FLOAT_EQ(0.05f, ps->getDefaultParticleTemplate().getMass());
  auto* program = dynamic_cast<osgParticle::FluidProgram*>(g->getChild(1));
  ASSERT_NE(nullptr, program);
  EXPECT_FLOAT_EQ(-9.80665f, program->getAcceleration().z());
  EXPECT_NE(nullptr, g->getChild(2)->asGeode());
  EXPECT_NE(nullptr, dynamic_cast<osgParticle::ParticleSystemUpdater*>(g->getChild(3)));
}
