// Computer cars, the streams of every variant, and repeatability of
// scripted runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cluster/DataConverter.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <kvo/rand15.h>
#include <test_util.h>
#include <vorncar/ExamGroundState.h>

#include "physics_fixture.h"

using kvotest::DriverInput;
using kvotest::makeUserCar;
using kvotest::UserCar;

namespace {

using kvotest::kPi;

// Checks that computer cars ignore driver input, that a car's pose survives the cluster stream and
// the recorder, and that a scripted drive repeats exactly. Computer cars are built here in a fixed
// order: the state is attached, initialization is finished, and only then is the car placed, at a
// pose away from the origin so that an unwanted reset would show. The tests share process-wide
// state, namely the exam ground, the recorder, the car type and the random generator. A test that
// installs an exam ground or a recorder clears it again at its end.
osg::ref_ptr<VornCarPhysicsComp> compCar() {
  osg::ref_ptr<VornCarPhysicsComp> car = new VornCarPhysicsComp;
  osg::ref_ptr<VornCarState> state = new VornCarState;
  car->setCarState(state.get());
  car->finishInitialization();
  car->setNewPositionAndInit(osg::Vec3f(5, 6, 0), osg::Quat(0.3, osg::Vec3d(0, 0, 1)));
  return car;
}

TEST(ComputerCar, InputLeavesTheCarAsItIs) {
  osg::ref_ptr<VornCarPhysicsComp> car = compCar();
  // The speed goes straight into the state, past the model, so that the later setSpeed(99) and
  // stop() would both be visible as a change from 7.
  car->getCarState()->setSpeed(7);
  car->turnWheels(1);
  car->applyForce(1, 1, 1, 1);
  car->setGearNum(3);
  car->setStartedLong(true, 1);
  car->setSpeed(99);
  car->stop();
  car->reSetup();
  // The step comes after all the inputs, so an input that was merely stored would get its chance
  // to move the car here.
  car->update(0.1);
  VornCarState* s = car->getCarState();
  EXPECT_EQ(car->getPosition(), osg::Vec3f(5, 6, 0));
  EXPECT_EQ(car->getRotation(), osg::Quat(0.3, osg::Vec3d(0, 0, 1)));
  EXPECT_DOUBLE_EQ(s->getSpeed(), 7);
  EXPECT_EQ(s->getGearNum(), 0);
  EXPECT_EQ(s->getHandBrake(), 0);
  EXPECT_DOUBLE_EQ(car->getWheelAngle(), 0);

  // Only the started flag is taken over; the gear 2 and the stall reason passed along with it must
  // not reach the state.
  car->setStarted(true, false, 2, VornCarState::ENGINE_STALLED);
  EXPECT_TRUE(s->isStarted());
  EXPECT_DOUBLE_EQ(s->getRpm(), 0);
  EXPECT_EQ(s->getGearNum(), 0);
  EXPECT_EQ(s->getDisabledEngineReason(), VornCarState::ENGINE_NOT_DISABLED);
  EXPECT_DOUBLE_EQ(car->getSkidVelocity(), 0);
}

TEST(CarStreams, ClusterStreamCarriesPoseAndOrientationExactly) {
  // A user car of each variant and a computer car, moved and turned, then
  // read into a fresh car of the same variant.
  Kvo2ParmClass().TukSetUcarTip(0);
  vorn::ExamGroundState::setInstanceForTest(new vorn::ExamGroundState);
  // The tilted axis gives the quaternion four nonzero components, so a component lost or swapped
  // in the stream cannot go unnoticed.
  const osg::Quat turned(0.7, osg::Vec3d(0.1, 0.2, 1.0));
  // Variant 0 is the city car, 1 the outside car and 2 the computer car.
  for (int variant = 0; variant < 3; ++variant) {
    osg::ref_ptr<VornCarModel> from, to;
    UserCar a, b;
    if (variant == 2) {
      from = compCar();
      to = compCar();
    } else {
      a = makeUserCar(variant == 0 ? static_cast<VornCarPhysicsOldBase*>(new VornCarPhysicsOld5)
                                   : new VornCarPhysicsOld4,
                      false);
      b = makeUserCar(variant == 0 ? static_cast<VornCarPhysicsOldBase*>(new VornCarPhysicsOld5)
                                   : new VornCarPhysicsOld4,
                      false);
      from = a.model;
      to = b.model;
      a.model->setSpeed(12);
      a.model->turnWheels(0.3);
      // Half a second of driving with the wheels turned moves the sender away from its initial
      // values, so the receiver cannot match it just by being new.
      for (int i = 0; i < 30; ++i) a.model->update(1.0 / 60);
    }
    from->setRotation(turned);
    from->setPosition(osg::Vec3f(1.25f, -3.5f, 0.125f));
    // This writes the state only and leaves the sender's velocity vector as it was. The receiver's
    // velocity is therefore compared below with heading times 12.5 and not with the sender's own
    // velocity.
    from->getCarState()->setSpeed(12.5);
    DataConverter out;
    from->write(&out);
    DataConverter in;
    in.load(out.bytes());
    to->read(&in);
    // Nothing left over and no overrun together mean that read takes exactly the bytes write
    // produced. A field added to one side only breaks one of the two.
    EXPECT_EQ(in.remaining(), 0u) << variant;
    EXPECT_FALSE(in.overrun());
    EXPECT_EQ(to->getPosition(), from->getPosition());
    EXPECT_EQ(to->getRotation(), from->getRotation());
    EXPECT_DOUBLE_EQ(to->getCarState()->getSpeed(), 12.5);
    if (variant < 2) {
      auto* f = static_cast<VornCarPhysicsOldBase*>(from.get());
      auto* t = static_cast<VornCarPhysicsOldBase*>(to.get());
      EXPECT_EQ(t->getTilt(), f->getTilt());
      // The speed is applied through setSpeed: along the car's heading.
      const osg::Vec3d along = turned * osg::Vec3d(1, 0, 0) * 12.5;
      EXPECT_NEAR((osg::Vec3d(t->getVelocity()) - along).length(), 0, 1e-5);
    } else {
      EXPECT_EQ(to->getVelocity(), osg::Vec3f());
    }
  }
  vorn::ExamGroundState::setInstanceForTest(nullptr);
}

TEST(CarStreams, RecordedComputerCarReplaysItsPoseAndRotation) {
  kvotest::WorkFolder dir;
  ASSERT_TRUE(dir.enter());
  osg::ref_ptr<StateRecorder> rec = new StateRecorder;
  StateRecorder::setInstanceForTest(rec.get());
  rec->setStarted(true);

  osg::ref_ptr<VornCarPhysicsComp> car = compCar();
  rec->startFrame(0.0);
  rec->startManualRecord();
  const osg::Quat r1(0.5, osg::Vec3d(0, 0, 1)), r2(0.9, osg::Vec3d(0, 0, 1));
  car->setRotation(r1);
  car->setPosition(osg::Vec3f(1, 2, 0));
  car->record();
  rec->startFrame(0.1);
  car->setRotation(r2);
  car->setPosition(osg::Vec3f(3, 4, 0));
  car->record();
  rec->startFrame(0.2);
  rec->stopManualRecord();

  osg::ref_ptr<VornCarPhysicsComp> replayed = compCar();
  rec->startManualReplay();
  // Replay starts at the time recording stopped, so the frames at 0.2 and 0.3 must bring back the
  // samples recorded at 0.0 and 0.1.
  rec->startFrame(0.2);
  replayed->replay(0.1);
  EXPECT_EQ(replayed->getPosition(), osg::Vec3f(1, 2, 0));
  // For a turn about z, component 2 is sin(angle / 2) and component 3 is cos(angle / 2): 0.247 for
  // the first rotation and 0.900 for the second.
  EXPECT_NEAR(replayed->getRotation().asVec4()[2], r1.asVec4()[2], 1e-12);
  rec->startFrame(0.3);
  replayed->replay(0.1);
  EXPECT_EQ(replayed->getPosition(), osg::Vec3f(3, 4, 0));
  EXPECT_NEAR(replayed->getRotation().asVec4()[3], r2.asVec4()[3], 1e-12);

  // The recorder was installed by raw pointer, so it is taken out before rec goes out of scope.
  StateRecorder::setInstanceForTest(nullptr);
  ASSERT_TRUE(dir.leave());
}

// A drive with every control in use: start, pull away, shift, steer,
// brake, reverse.
std::vector<DriverInput> script() {
  std::vector<DriverInput> s;
  for (int i = 0; i < 30; ++i) s.push_back({0, 0, 1, 0, 1, 0, i < 10});
  // The clutch comes up evenly over the first 40 frames, from 1 to 0, while the gas is already at
  // 0.7.
  for (int i = 0; i < 120; ++i) s.push_back({0.7, 0, i < 40 ? 1.0 - i / 40.0 : 0, 0, 1, 0.2});
  for (int i = 0; i < 20; ++i) s.push_back({0, 0, 1, 0, 2, 0.2});
  // The steering sweeps from -0.5 to just under 0.5 within two seconds, so this part covers both
  // directions and the free play between them.
  for (int i = 0; i < 120; ++i) s.push_back({0.8, 0, 0, 0, 2, -0.5 + i / 120.0});
  for (int i = 0; i < 90; ++i) s.push_back({0, 0.6, 1, 0, 0, 0});
  for (int i = 0; i < 90; ++i) s.push_back({0.4, 0, i < 30 ? 1.0 : 0.3, 0, -1, 0.8});
  return s;
}

std::vector<double> drive(bool outside, unsigned seed) {
  // Seeding comes before the car is built, so that draws made during construction repeat as well.
  kvo::srand15(seed);
  vorn::ExamGroundState::setInstanceForTest(new vorn::ExamGroundState);
  UserCar car = makeUserCar(outside ? static_cast<VornCarPhysicsOldBase*>(new VornCarPhysicsOld4)
                                    : new VornCarPhysicsOld5,
                            true);
  // Declared outside the branch so that the ground lives through the whole drive and not just
  // through its setup.
  kvotest::Landscape land;
  if (outside) {
    land = kvotest::makeLandscape(
        [](double x, double y) { return 0.3 * std::sin(x * 0.2) * std::cos(y * 0.15); }, -60, 60, -60, 60, 2);
    car.model->setLandscape(land.root.get());
    car.model->setCarNode(land.carNode.get());
  } else {
    car.model->setCollisionActive(true);
    car.model->setCheckGroundCallback(new kvotest::FlatGround({1}));
  }
  car.model->setGear1Mode(VornCarState::GEAR_MODE_CREEP);
  std::vector<double> states;
  for (const DriverInput& in : script()) {
    car.frame(in, 1.0 / 60);
    // The state is stored after every frame, so a difference is found at the frame where it first
    // appears, even if the runs meet again later.
    std::vector<double> s = kvotest::snapshot(car.model.get());
    states.insert(states.end(), s.begin(), s.end());
  }
  vorn::ExamGroundState::setInstanceForTest(nullptr);
  return states;
}

TEST(ScriptedRuns, TheSameScriptTwiceGivesIdenticalStates) {
  Kvo2ParmClass().TukSetUcarTip(1);
  for (bool outside : {false, true}) {
    const std::vector<double> first = drive(outside, 7);
    // Both runs share one process, so anything the first drive leaves behind that affects the
    // physics shows up as a difference in the second.
    const std::vector<double> second = drive(outside, 7);
    ASSERT_EQ(first.size(), second.size());
    // Values are compared exactly, without a tolerance: with the same seed and inputs even the
    // last bit has to agree.
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << (outside ? "outside " : "city ") << i;
    // The script really drives: the car left its start (position x and y
    // lead each snapshot).
    const size_t last = first.size() - first.size() / script().size();
    // The total length divided by the number of script frames is the length of one snapshot, so
    // last is the index where the final snapshot begins.
    EXPECT_GT(std::hypot(first[last], first[last + 3]), 5.0) << (outside ? "outside" : "city");
  }
  Kvo2ParmClass().TukSetUcarTip(-1);
}

}  // namespace
