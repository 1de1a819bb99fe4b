/*
 * Tests an aircraft's hatch, its four propellers, the handler that reacts to the car's distance
 * and the Q key, and the scene assembly that wires them together. The timing tests step the update
 * callbacks on a clock the test moves, so a minute of animation needs no real waiting. The stream
 * tests pass angles through a DataConverter from one callback to another, as from a master to a
 * slave. The key tests send events to a handler wired by hand, while the island tests let
 * buildIslandAircraft do the wiring, with and without the demo's models.
 */
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/LOD>
#include <osg/ShapeDrawable>
#include <osgAudio/SoundNode.h>
#include <osgViewer/CompositeViewer>

#include <osgAudio/SoundManager.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include <params/Kvo2ParmClass.h>
#include "aircraft/Aircraft.h"
#include "demo_install.h"
#include "no_actions.h"
#include "sim_test_util.h"
#include "still_car.h"
#include "wave_match.h"
#include "world/StaticScene.h"
#include "world/WorldState.h"

namespace {

// Opening turns the hatch towards negative angles, so open means at or below kOpen and closed
// means at or above 0.
constexpr float kOpen = aircraft::kHatchOpenAngle;

// Seconds on a clock the test moves, as timer ticks.
struct TestClock {
  double now = 0;
  // The lambda keeps a pointer to this clock, so the clock must stay in place and outlive every
  // callback given the source.
  aircraft::TickSource source() {
    return [this] {
      return static_cast<osg::Timer_t>(std::llround(now / osg::Timer::instance()->getSecondsPerTick()));
    };
  }
};

// Runs an update callback every dt seconds for the given time.
void runFor(osg::NodeCallback* cb, TestClock& clock, double seconds, double dt = 0.05) {
  osg::ref_ptr<osg::Group> node = new osg::Group;
  osg::NodeVisitor nv(osg::NodeVisitor::UPDATE_VISITOR, osg::NodeVisitor::TRAVERSE_NONE);
  // The 1e-9 absorbs the rounding that builds up in t: twenty additions of 0.05 may end just below
  // 1.0, and without the margin a run of one second could take a 21st step. A call for 0.05 s
  // makes exactly one step.
  for (double t = 0; t < seconds - 1e-9; t += dt) {
    clock.now += dt;
    (*cb)(node.get(), &nv);
  }
}

// A model whose bounding sphere is centred on c.
osg::ref_ptr<osg::Node> ballAt(const osg::Vec3& c) {
  // The bounding sphere's centre is the point a propeller turns about, so the tests choose that
  // pivot through c.
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(new osg::ShapeDrawable(new osg::Sphere(c, 1.f)));
  return g;
}

// The transform takes its own reference to the model, so a caller may pass the raw pointer of a
// temporary ref_ptr.
osg::ref_ptr<osg::MatrixTransform> holding(osg::Node* model) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  t->addChild(model);
  return t;
}

void expectNear(const osg::Vec3d& a, const osg::Vec3d& b, const char* what, double within = 1e-4) {
  EXPECT_NEAR((a - b).length(), 0.0, within) << what << ": (" << a.x() << ", " << a.y() << ", " << a.z() << ")";
}

// --- timings ---

TEST(AircraftTimings, HatchAcceleratesOpensToItsStopAndClosesBack) {
  TestClock clock;
  osg::ref_ptr<osg::MatrixTransform> hinge = new osg::MatrixTransform;
  osg::ref_ptr<AircraftHedgeUpdate> hatch = new AircraftHedgeUpdate(hinge.get(), true, clock.source());
  hatch->hatchOpening = true;

  // -1 means not reached yet. It also fails the time checks below if the loop runs out, since 400
  // steps of 0.05 s end after 20 s.
  double topSpeedAt = -1, openAt = -1;
  for (int i = 0; i < 400 && openAt < 0; ++i) {
    runFor(hatch.get(), clock, 0.05);
    // Reaching 0.1 rad/s evenly in 5 s means gaining 0.02 rad/s each second, and half of 0.02
    // times 5 squared gives the 0.25 rad counted below.
    if (topSpeedAt < 0 && hatch->hatchSpeed >= 0.1f) topSpeedAt = clock.now;
    if (hatch->hatchAngle <= kOpen) openAt = clock.now;
  }
  EXPECT_NEAR(topSpeedAt, 5.0, 0.1);
  // The remaining 3.1 s at 0.1 rad/s add 0.31 rad, which puts the stop at about 0.56 rad in all.
  EXPECT_NEAR(openAt, 8.1, 0.15);  // 0.25 rad in 5 s, the rest at 0.1 rad/s
  const float stopped = hatch->hatchAngle;
  // One step at full speed is 0.05 s times 0.1 rad/s, or 0.005 rad, so the hatch passes its stop
  // by less than 0.01.
  EXPECT_GT(stopped, kOpen - 0.01f);
  runFor(hatch.get(), clock, 3);
  EXPECT_EQ(hatch->hatchAngle, stopped);
  EXPECT_EQ(hinge->getMatrix(), aircraft::hingeMatrix(stopped));

  hatch->hatchOpening = false;
  double closedAt = -1;
  for (int i = 0; i < 400 && closedAt < 0; ++i) {
    runFor(hatch.get(), clock, 0.05);
    // The clock is not set back, so the opening time and the 3 s spent at the stop are taken off
    // to get the closing time alone.
    if (hatch->hatchAngle >= 0) closedAt = clock.now - openAt - 3;
  }
  // About 0.56 rad at 0.1 rad/s takes 5.6 s; a new acceleration from rest would take some 8.1 s
  // and fail.
  EXPECT_NEAR(closedAt, -kOpen / 0.1, 0.3);  // at the speed reached while opening
  const float closed = hatch->hatchAngle;
  EXPECT_LT(closed, 0.01f);  // the last step may pass 0 slightly
  runFor(hatch.get(), clock, 2);
  EXPECT_EQ(hatch->hatchAngle, closed);
}

TEST(AircraftTimings, HingeTurnsAboutItsLine) {
  const osg::Matrix m = aircraft::hingeMatrix(kOpen);
  // OSG multiplies a row vector from the left, so the point stands before the matrix. Points with
  // y 3.373 and z 1 lie on the hinge line and must not move, whatever their x.
  expectNear(osg::Vec3d(5, 3.373, 1) * m, osg::Vec3d(5, 3.373, 1), "on the hinge");
  // One unit along y from the hinge swings in the y-z plane. With an opening angle near -0.56 the
  // sine is about -0.53, so the point sinks from z 1 to about 0.47.
  expectNear(osg::Vec3d(0, 4.373, 1) * m, osg::Vec3d(0, 3.373 + std::cos(kOpen), 1 + std::sin(kOpen)),
             "a unit in front of it");
}

TEST(AircraftTimings, PropellersSpinUpIn57sAndRunDownIn38s) {
  for (float direction : {1.f, -1.f}) {
    SCOPED_TRACE(direction);
    TestClock clock;
    osg::ref_ptr<osg::MatrixTransform> axle = holding(ballAt(osg::Vec3(3, 0, 5)).get());
    osg::ref_ptr<AircraftPropellerUpdate> p =
        new AircraftPropellerUpdate(axle.get(), direction, true, clock.source());
    p->running = true;
    runFor(p.get(), clock, 1);
    EXPECT_GT(p->propellerAngle * direction, 0.f);  // turns its own way

    double topAt = -1;
    for (int i = 0; i < 2000 && topAt < 0; ++i) {
      runFor(p.get(), clock, 0.05);
      // The angle is kept within one turn in either sign, as a float would lose precision if it
      // grew over a long run. The 1e-4 allows for rounding.
      ASSERT_LE(std::fabs(p->propellerAngle), 2 * M_PI + 1e-4);
      if (p->propellerSpeed >= 50) topAt = clock.now;
    }
    EXPECT_NEAR(topAt, 57.0, 0.2);
    runFor(p.get(), clock, 10);
    EXPECT_LT(p->propellerSpeed, 50.1f);  // held at the top

    p->running = false;
    // The clock goes on from the spin-up, so the run-down is measured from here.
    const double stopFrom = clock.now;
    double stillAt = -1;
    for (int i = 0; i < 2000 && stillAt < 0; ++i) {
      runFor(p.get(), clock, 0.05);
      ASSERT_LE(std::fabs(p->propellerAngle), 2 * M_PI + 1e-4);
      if (p->propellerSpeed <= 0) stillAt = clock.now - stopFrom;
    }
    EXPECT_NEAR(stillAt, 38.0, 0.2);
    const float angle = p->propellerAngle;
    runFor(p.get(), clock, 5);
    EXPECT_EQ(p->propellerAngle, angle);
    EXPECT_EQ(axle->getMatrix(), aircraft::propellerMatrix(angle, osg::Vec3(3, 0, 5)));
  }
}

TEST(AircraftTimings, OnlyTheLeadingProcessAnimates) {
  TestClock clock;
  osg::ref_ptr<osg::MatrixTransform> hinge = new osg::MatrixTransform;
  // With false the callback does not lead: it makes no hatch sound and does not move with the
  // clock. Its angle is then left to what read takes from the stream.
  osg::ref_ptr<AircraftHedgeUpdate> hatch = new AircraftHedgeUpdate(hinge.get(), false, clock.source());
  osg::ref_ptr<AircraftPropellerUpdate> p =
      new AircraftPropellerUpdate(holding(ballAt(osg::Vec3()).get()).get(), 1, false, clock.source());
  EXPECT_FALSE(hatch->hatchSound.valid());
  hatch->hatchOpening = true;
  p->running = true;
  runFor(hatch.get(), clock, 10);
  runFor(p.get(), clock, 10);
  EXPECT_EQ(hatch->hatchAngle, 0.f);
  EXPECT_EQ(p->propellerAngle, 0.f);
  EXPECT_EQ(p->propellerSpeed, 0.f);
}

// --- streams ---

TEST(AircraftStream, MasterAngleReachesTheSlave) {
  const osg::Vec3 centre(3, 0, 5);
  osg::ref_ptr<osg::MatrixTransform> slaveAxle = holding(ballAt(centre).get());
  osg::ref_ptr<AircraftPropellerUpdate> master =
      new AircraftPropellerUpdate(holding(ballAt(centre).get()).get(), 1, true);
  osg::ref_ptr<AircraftPropellerUpdate> slave = new AircraftPropellerUpdate(slaveAxle.get(), 1, false);
  master->propellerAngle = 1.0f;
  DataConverter out;
  master->write(&out);
  // The message is a single four-byte float, the angle. Speed and the running flag do not travel.
  ASSERT_EQ(out.size(), 4u);
  DataConverter in;
  in.load(out.bytes());
  // read sets the angle and the transform's matrix at once; no update callback runs before the
  // matrix is checked.
  slave->read(&in);
  EXPECT_EQ(slave->propellerAngle, 1.0f);
  // One radian about the centre: the centre stays, a point beside it turns.
  const osg::Matrix m = slaveAxle->getMatrix();
  expectNear(osg::Vec3d(centre) * m, centre, "centre");
  // Propellers turn about the y axis. One radian takes the offset (1, 0, 0) to about (0.54, 0,
  // -0.84), so the tip ends near (3.54, 0, 4.16).
  expectNear(osg::Vec3d(centre + osg::Vec3(1, 0, 0)) * m,
             centre + osg::Quat(1.0, osg::Vec3(0, 1, 0)) * osg::Vec3(1, 0, 0), "blade tip");

  osg::ref_ptr<osg::MatrixTransform> hinge = new osg::MatrixTransform;
  // Both hatches are built as not leading. Writing does not depend on that role, so one of them
  // can still play the master.
  osg::ref_ptr<AircraftHedgeUpdate> hatchMaster = new AircraftHedgeUpdate(new osg::MatrixTransform, false);
  osg::ref_ptr<AircraftHedgeUpdate> hatchSlave = new AircraftHedgeUpdate(hinge.get(), false);
  hatchMaster->hatchAngle = -0.3f;
  // The converter is reused, so the propeller's angle has to go first; otherwise the slave would
  // read 1.0 instead of the hatch's angle.
  out.reset();
  hatchMaster->write(&out);
  in.load(out.bytes());
  hatchSlave->read(&in);
  EXPECT_EQ(hatchSlave->hatchAngle, -0.3f);
  EXPECT_EQ(hinge->getMatrix(), aircraft::hingeMatrix(-0.3f));
}

// A broken master must not leave a part with an undefined matrix: the
// slave keeps the last good angle.
TEST(AircraftStream, NonFiniteOrMissingAngleIsIgnored) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  osg::ref_ptr<osg::MatrixTransform> axle = holding(ballAt(osg::Vec3(1, 2, 3)).get());
  osg::ref_ptr<osg::MatrixTransform> hinge = new osg::MatrixTransform;
  osg::ref_ptr<AircraftPropellerUpdate> p = new AircraftPropellerUpdate(axle.get(), 1, false);
  osg::ref_ptr<AircraftHedgeUpdate> hatch = new AircraftHedgeUpdate(hinge.get(), false);
  // Angle and matrix are set by hand to the same good state, because assigning the angle field
  // does not move the transform by itself.
  p->propellerAngle = 0.5f;
  hatch->hatchAngle = -0.2f;
  axle->setMatrix(aircraft::propellerMatrix(0.5f, osg::Vec3(1, 2, 3)));
  hinge->setMatrix(aircraft::hingeMatrix(-0.2f));
  const osg::Matrix axleBefore = axle->getMatrix(), hingeBefore = hinge->getMatrix();

  std::vector<std::string> streams;
  for (float f : bad) {
    DataConverter c;
    c.write4(f);
    streams.push_back(c.bytes());
  }
  streams.push_back("");  // a short stream
  for (const std::string& s : streams) {
    DataConverter in;
    in.load(s);
    p->read(&in);
    // Loaded again because the propeller's read has already gone through the stream.
    in.load(s);
    hatch->read(&in);
    EXPECT_EQ(p->propellerAngle, 0.5f);
    EXPECT_EQ(hatch->hatchAngle, -0.2f);
    EXPECT_EQ(axle->getMatrix(), axleBefore);
    EXPECT_EQ(hinge->getMatrix(), hingeBefore);
  }
}

// --- the key and the distance ---

// A vehicle that only stands where the test puts it.
class StandingCar : public kvotest::StillCar {
 public:
  double getSkidVelocity() override { return 0; }
};

// A silent 16-bit mono wav of a second at 22050 Hz.
void writeSilence(const std::string& rel) {
  std::filesystem::create_directories(std::filesystem::path(rel).parent_path());
  kvotest::writeText(rel, kvotest::pcmWave(22050, std::vector<std::int16_t>(22050)));
}

// The sound manager runs silently on a clock that stands still, so a
// started sound stays playing.
class AircraftKeys : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    // With time fixed at 100, a one-second sound does not reach its end, so getPlay tells only
    // what the handler and the hatch asked for.
    osgAudio::SoundManager::instance()->setClockForTest([] { return 100.0; });
    osgAudio::SoundManager::instance()->init(16, 343.0f, false);
    for (const char* f : {"air01_hatch_open", "air01_start_engine", "air01_work_engine", "air01_shutdown"})
      writeSilence(std::string("_kvo_data/_aircraft/") + f + ".wav");
    make(false);
  }
  void TearDown() override {
    // Handler and hatch hold sound states, so they are let go before the manager shuts down. The
    // manager is a singleton, so its clock is put back for later tests.
    handler = nullptr;
    hatch = nullptr;
    osgAudio::SoundManager::instance()->shutdown();
    osgAudio::SoundManager::instance()->setClockForTest(nullptr);
    WorkFolder::TearDown();
  }
  // Builds a fresh handler, hatch and propellers and may be called again within a test. The car
  // and the clock are kept, so earlier positions and times carry over.
  void make(bool helicopter) {
    plane = new osg::MatrixTransform(osg::Matrix::translate(plateAt));
    handler = new AircraftInputHandler(plane.get(), true, helicopter, clock.source());
    hatch = new AircraftHedgeUpdate(new osg::MatrixTransform, true, clock.source());
    handler->setHatch(hatch.get());
    for (int i = 0; i < 4; ++i) {
      props[i] = new AircraftPropellerUpdate(holding(ballAt(osg::Vec3()).get()).get(), i % 2 ? -1.f : 1.f, true,
                                             clock.source());
      handler->setPropeller(props[i].get(), i);
    }
    handler->userCarModel = car.get();
  }
  bool send(osgGA::GUIEventAdapter::EventType type, int key = 0) {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(type);
    ea->setKey(key);
    return handler->handle(*ea, aa);
  }
  void carAt(double d) {
    // The direction (0.6, 0.8) has length 1, so d is the distance itself: 10 gives the offset (6,
    // 8, 0). The handler notices the new place on the FRAME event that follows.
    car->setPosition(plateAt + osg::Vec3(0.6f * d, 0.8f * d, 0));
    EXPECT_FALSE(send(osgGA::GUIEventAdapter::FRAME));
  }
  bool q() { return send(osgGA::GUIEventAdapter::KEYDOWN, 'Q'); }
  std::vector<bool> running() const {
    std::vector<bool> r;
    for (const auto& p : props) r.push_back(p->running);
    return r;
  }

  const osg::Vec3 plateAt{100, 200, 5};
  // Declared before the handler, the hatch and the propellers that read it, so it is destroyed
  // after them.
  TestClock clock;
  kvotest::NoActions aa;
  osg::ref_ptr<VornCarModel> car = new StandingCar;
  osg::ref_ptr<osg::MatrixTransform> plane;
  osg::ref_ptr<AircraftInputHandler> handler;
  osg::ref_ptr<AircraftHedgeUpdate> hatch;
  osg::ref_ptr<AircraftPropellerUpdate> props[4];
};

TEST_F(AircraftKeys, HatchFollowsTheCarsDistance) {
  // The state depends on the way the car came. The hatch opens somewhere between 60 and 49 and
  // closes only past 70, so 60 alone leaves it closed while 40 then 60 keeps it open. After
  // closing at 80, a return to 60 is not enough, but 30 opens it again.
  const struct {
    std::vector<double> path;
    bool opening;
  } cases[] = {
      {{80}, false},           {{60}, false},     {{49}, true},      {{40, 60}, true},
      {{40, 70}, true},        {{40, 71}, false}, {{40, 80, 60}, false}, {{40, 80, 30}, true},
  };
  for (const auto& c : cases) {
    // Each path needs a hatch without a past, since the last path's state would decide the
    // distances in between.
    make(false);
    std::string trace;
    for (double d : c.path) {
      trace += std::to_string(static_cast<int>(d)) + " ";
      carAt(d);
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(hatch->hatchOpening, c.opening);
    EXPECT_EQ(hatch->hatchSound->getPlay(), c.opening);
  }
}

TEST_F(AircraftKeys, ComingBackRestartsTheHatchFromClosed) {
  carAt(10);
  hatch->hatchAngle = -0.4f;
  hatch->hatchSpeed = 0.1f;
  carAt(100);
  hatch->hatchAngle = -0.2f;  // half-way closed
  carAt(10);
  // Opening starts over from the closed position although the hatch stood at -0.2, and it
  // accelerates from 0 again.
  EXPECT_EQ(hatch->hatchAngle, 0.f);
  EXPECT_EQ(hatch->hatchSpeed, 0.f);
  // Without a car nothing is watched.
  handler->userCarModel = nullptr;
  // 500 is well past the closing distance, so the hatch would close if the handler still had a
  // car.
  car->setPosition(plateAt + osg::Vec3(500, 0, 0));
  send(osgGA::GUIEventAdapter::FRAME);
  EXPECT_TRUE(hatch->hatchOpening);
}

TEST_F(AircraftKeys, QStartsAndStopsTheEnginesWithTheirSounds) {
  EXPECT_FALSE(send(osgGA::GUIEventAdapter::KEYUP, 'Q'));
  EXPECT_FALSE(send(osgGA::GUIEventAdapter::KEYDOWN, 'q'));
  EXPECT_EQ(running(), std::vector<bool>(4, false));

  clock.now = 1;
  EXPECT_FALSE(q());
  EXPECT_EQ(running(), std::vector<bool>(4, true));
  EXPECT_TRUE(handler->startSound->getPlay());
  EXPECT_FALSE(handler->shutdownSound->getPlay());
  // The propellers share one clock, so these four runs take it from 1 to 41 s, still short of the
  // 57 s a full start needs.
  for (auto& p : props) runFor(p.get(), clock, 10);
  const float speed = props[2]->propellerSpeed;
  EXPECT_GT(speed, 8.f);

  // Again during the start: they slow down from where they were.
  EXPECT_FALSE(q());
  EXPECT_EQ(running(), std::vector<bool>(4, false));
  EXPECT_EQ(props[2]->propellerSpeed, speed);
  EXPECT_FALSE(handler->startSound->getPlay());
  EXPECT_TRUE(handler->shutdownSound->getPlay());

  // A new start begins from standstill.
  EXPECT_FALSE(q());
  // The start resets the speed at the key press itself, before any update runs.
  EXPECT_EQ(props[2]->propellerSpeed, 0.f);
  EXPECT_FALSE(handler->shutdownSound->getPlay());
}

TEST_F(AircraftKeys, WorkSoundFollowsTheStartAfter57s) {
  clock.now = 100;
  q();
  // The start is at 100, so these are 10 s and 56.5 s into it. The propellers are not updated
  // here, so the sound goes by the time since the key and not by their speed.
  for (double t : {110.0, 156.5}) {
    clock.now = t;
    send(osgGA::GUIEventAdapter::MOVE);
    EXPECT_FALSE(handler->workSound->getPlay()) << t;
  }
  clock.now = 157.5;
  // This is 57.5 s after the start. A mouse move is enough to trigger the check, so it does not
  // wait for a FRAME event.
  send(osgGA::GUIEventAdapter::MOVE);
  EXPECT_TRUE(handler->workSound->getPlay());
  q();
  EXPECT_FALSE(handler->workSound->getPlay());
}

TEST_F(AircraftKeys, QBelongsToTheHelicopterInItsMode) {
  make(true);
  EXPECT_FALSE(q());
  EXPECT_EQ(running(), std::vector<bool>(4, false));
  EXPECT_FALSE(handler->startSound->getPlay());
}

// --- the island's assembly, from the demo's models ---

class IslandAircraft : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    w.parm = &parm;
    w.cluster = &cluster;
    w.perakBaseNode = new osg::Group;
  }
  osg::LOD* build() {
    // The member keeps the result alive; the returned LOD is only a borrowed pointer, null if the
    // node is of another type.
    node = buildIslandAircraft(w);
    return dynamic_cast<osg::LOD*>(node.get());
  }
  VornCluster cluster;  // a single master leads
  Kvo2ParmClass parm;
  WorldState w;
  osg::ref_ptr<osg::Node> node;
};

const osg::MatrixTransform* transformAt(const osg::Group* g, unsigned i) {
  return i < g->getNumChildren() ? dynamic_cast<const osg::MatrixTransform*>(g->getChild(i)) : nullptr;
}

TEST_F(IslandAircraft, DemoModelsAreWiredToTheHandler) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(root()));
  const size_t objectsBefore = cluster.activeObjectCount();
  osg::LOD* lod = build();
  ASSERT_NE(lod, nullptr);
  ASSERT_EQ(lod->getNumChildren(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    // Both children share the range 0 to 1500, so they appear and vanish together instead of
    // replacing each other.
    EXPECT_EQ(lod->getMinRange(i), 0.f);
    EXPECT_EQ(lod->getMaxRange(i), 1500.f);
  }
  const osg::MatrixTransform* plane = transformAt(lod, 0);
  ASSERT_NE(plane, nullptr);
  // The position is scaled along with the model: (-5547, 3226, 50) times 1.4 is (-7765.8, 4516.4,
  // 70).
  expectNear(osg::Vec3d(0, 0, 0) * plane->getMatrix(), osg::Vec3d(-5547, 3226, 50) * 1.4, "anchor", 1e-3);
  expectNear(osg::Vec3d(1, 0, 0) * plane->getMatrix() - osg::Vec3d(0, 0, 0) * plane->getMatrix(),
             osg::Vec3d(1.4, 0, 0), "scale");
  EXPECT_EQ(transformAt(lod, 1)->getMatrix(), plane->getMatrix());
  EXPECT_EQ(transformAt(lod, 1)->getChild(0)->getName(), "air_box");
  // The same node hangs under the LOD and under this group, so a change to its matrix shows in
  // both.
  EXPECT_EQ(w.perakBaseNode->getChild(0), plane);

  AircraftInputHandler* h = w.aircraftHandler.get();
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->hatch.valid());
  EXPECT_EQ(h->hatch->hatchTransform->getChild(0)->getName(), "air01hat");
  // The callback sits on the model below the transform, so updating the model drives the transform
  // above it.
  EXPECT_EQ(h->hatch->hatchTransform->getChild(0)->getUpdateCallback(), h->hatch.get());
  const struct {
    const char* name;
    float direction;
  } props[] = {{"air01_lf", 1}, {"air01_ln", -1}, {"air01_rf", -1}, {"air01_rn", 1}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(h->propellers[i].valid()) << i;
    EXPECT_EQ(h->propellers[i]->propellerTransform->getChild(0)->getName(), props[i].name);
    EXPECT_EQ(h->propellers[i]->direction, props[i].direction);
  }
  // One hatch and four propellers make the 5 active objects.
  EXPECT_EQ(cluster.activeObjectCount(), objectsBefore + 5);
  // The demo's sounds are found and hang under the aircraft.
  for (osgAudio::SoundState* s : {h->startSound.get(), h->workSound.get(), h->shutdownSound.get(),
                                  h->hatch->hatchSound.get()})
    EXPECT_NE(s->getSample(), nullptr) << s->getName();
  EXPECT_TRUE(h->workSound->getLooping());
  int soundNodes = 0;
  for (unsigned i = 0; i < plane->getNumChildren(); ++i)
    soundNodes += dynamic_cast<const osgAudio::SoundNode*>(plane->getChild(i)) != nullptr;
  EXPECT_EQ(soundNodes, 3);

  // A slave's turn of one radian keeps the demo propeller's hub in place.
  AircraftPropellerUpdate* p = h->propellers[0].get();
  const osg::Vec3 hub = p->propellerTransform->getChild(0)->getBound().center();
  DataConverter c;
  c.write4(1.0f);
  c.load(c.bytes());
  p->read(&c);
  expectNear(osg::Vec3d(hub) * p->propellerTransform->getMatrix(), hub, "hub");
}

TEST_F(IslandAircraft, MissingModelsLeaveEmptyTransformsAndAHandler) {
  osg::ref_ptr<AircraftInputHandler> earlier = new AircraftInputHandler(nullptr, false, false);
  w.aircraftHandler = earlier;
  const size_t objectsBefore = cluster.activeObjectCount();
  osg::LOD* lod = build();
  ASSERT_NE(lod, nullptr);
  // No models were copied here. The two transforms are still made, so the scene keeps its shape.
  EXPECT_EQ(lod->getNumChildren(), 2u);
  EXPECT_EQ(transformAt(lod, 1)->getNumChildren(), 0u);
  ASSERT_TRUE(w.aircraftHandler.valid());
  EXPECT_NE(w.aircraftHandler, earlier);
  EXPECT_FALSE(w.aircraftHandler->hatch.valid());
  EXPECT_EQ(cluster.activeObjectCount(), objectsBefore);

  // Only the latest handler stays on the main view.
  osg::ref_ptr<osgViewer::CompositeViewer> viewer = new osgViewer::CompositeViewer;
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  viewer->addView(view.get());
  view->addEventHandler(earlier.get());
  // The earlier handler has to be dropped, and the second call must not add the current one twice.
  attachAircraftHandler(w, viewer.get());
  attachAircraftHandler(w, viewer.get());
  ASSERT_EQ(view->getEventHandlers().size(), 1u);
  EXPECT_EQ(view->getEventHandlers().front(), w.aircraftHandler);

  // Keys and frames without parts or car do nothing harmful.
  kvotest::NoActions aa;
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
  ea->setKey('Q');
  EXPECT_FALSE(w.aircraftHandler->handle(*ea, aa));
  ea->setEventType(osgGA::GUIEventAdapter::FRAME);
  EXPECT_FALSE(w.aircraftHandler->handle(*ea, aa));
}

TEST_F(IslandAircraft, IslandStaticSceneHoldsTheAircraft) {
  w.is_relief = true;
  // buildStaticScene has to make this group itself, as the checks below expect the plane in it.
  w.perakBaseNode = nullptr;
  osg::ref_ptr<osg::Group> g = buildStaticScene(w);
  ASSERT_TRUE(w.perakBaseNode.valid());
  ASSERT_TRUE(w.aircraftHandler.valid());
  osg::LOD* lod = nullptr;
  for (unsigned i = 0; i < g->getNumChildren() && !lod; ++i) lod = dynamic_cast<osg::LOD*>(g->getChild(i));
  ASSERT_NE(lod, nullptr);
  // The plane drawn near is the one the ground checks see first.
  ASSERT_GE(w.perakBaseNode->getNumChildren(), 1u);
  EXPECT_EQ(w.perakBaseNode->getChild(0), lod->getChild(0));
}

}  // namespace
