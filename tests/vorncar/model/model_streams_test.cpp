/*
 * Sends a moving car along the two ways its data leaves the model: the cluster stream, by write
 * and read, and the frame recorder, by record and replay. For each variant the raw bytes are first
 * checked for size and order, then a new car takes them in and is compared with the original. Both
 * sides must handle the items in the same order, since the sizes leave no room for tags between
 * them.
 */
#include <cluster/DataConverter.h>
#include <gtest/gtest.h>

#include <cstring>

#include "model_fixture.h"
#include "recorder_fixture.h"

namespace {

// Counts its calls and the time steps it was given.
class CountingCallback : public CarModelCallback {
 public:
  void operator()(VornCarModel* model, double dt) override {
    ++calls;
    lastModel = model;
    lastDt = dt;
  }
  int calls = 0;
  VornCarModel* lastModel = nullptr;
  double lastDt = 0.0;
};

// A user car in motion, every streamed value set.
osg::ref_ptr<TestCarModel> movingCar(bool backMove, const osg::Vec3f& pos, const osg::Quat& rot) {
  osg::ref_ptr<TestCarModel> car = new TestCarModel(VornCarState::USER_CAR);
  VornCarState* s = car->getCarState();
  s->setPowerEnabled(true);
  s->setLight(VornCarState::INDICATOR_1, true);
  // Speeds with digits a float cannot hold: -2.5000000000000004 would come back as -2.5 if it
  // passed through one. Going backwards, speed and gear are negative to match the flag.
  s->setSpeed(backMove ? -2.5000000000000004 : 13.333333333333334);
  s->setRpm(1777.7);
  s->setGearNum(backMove ? -1 : 3);
  car->setPosition(pos);
  car->setRotation(rot);
  car->setWheelAxisAngle(12.345678901234567);
  car->setWheelAngle(-0.123456789);
  car->setSteeringWheelAngle(2.2);
  car->setBackMove(backMove);
  return car;
}

struct Variant {
  bool backMove;
  osg::Vec3f pos;
  osg::Quat rot;
};

// A tilted pose given by components, a car backing far from the origin, and the default position
// without rotation.
const Variant kVariants[] = {
    {false, osg::Vec3f(1.1f, -2.2f, 3.3f), osg::Quat(0.1, 0.2, 0.3, 0.9273618495495704)},
    {true, osg::Vec3f(-1234.567f, 89.012f, 0.001f), osg::Quat(0.7, osg::Vec3d(0, 0, 1))},
    {false, osg::Vec3f(0, 0, -5), osg::Quat()},
};

}  // namespace

TEST(CarModelStreams, ClusterStreamRoundTripsExactly) {
  for (const Variant& v : kVariants) {
    osg::ref_ptr<TestCarModel> master = movingCar(v.backMove, v.pos, v.rot);
    DataConverter out;
    master->write(&out);
    // The state's 82 bytes, position, speed, wheel axis angle, backward
    // flag, then the variant's rotation.
    ASSERT_EQ(82u + 12 + 8 + 8 + 4 + 32, out.size());
    // Reads the model's own items behind the state's part. Position is three floats (12 bytes),
    // speed and axis angle a double each, the flag 4 bytes and the rotation four doubles (32), 146
    // bytes with the state.
    DataConverter peek;
    peek.load(out.bytes().substr(82));
    EXPECT_EQ(v.pos, peek.readVec3());
    EXPECT_EQ(master->getCarState()->getSpeed(), peek.read8());
    EXPECT_EQ(12.345678901234567, peek.read8());
    EXPECT_EQ(v.backMove ? 1 : 0, peek.read4());

    osg::ref_ptr<TestCarModel> slave = new TestCarModel(VornCarState::USER_CAR);
    DataConverter in;
    in.load(out.bytes());
    slave->read(&in);
    // Nothing left over and nothing read past the end: read takes exactly what write has put out.
    EXPECT_EQ(0u, in.remaining());
    EXPECT_FALSE(in.overrun());
    EXPECT_EQ(v.pos, slave->getPosition());
    EXPECT_EQ(v.rot, slave->getRotation());
    EXPECT_EQ(master->getWheelAxisAngle(), slave->getWheelAxisAngle());
    EXPECT_EQ(v.backMove, slave->isBackMove());
    EXPECT_EQ(master->getCarState()->getSpeed(), slave->getCarState()->getSpeed());
    EXPECT_TRUE(slave->getCarState()->getLight(VornCarState::INDICATOR_1));
    // The speed went through setSpeed (read before the rotation here, so
    // along the slave's rotation at that moment).
    EXPECT_NEAR(master->getCarState()->getSpeed(), slave->getVelocity().x(), 1e-5);
    // Writing the slave out again must give the same bytes, which also covers streamed values not
    // compared by name above.
    DataConverter again;
    slave->write(&again);
    EXPECT_EQ(out.bytes(), again.bytes());
  }
}

TEST_F(RecorderTest, CarModelRecordRoundTripsAndRunsTheCollisionCheck) {
  for (const Variant& v : kVariants) {
    fresh();
    StateRecorder* r = rec();
    osg::ref_ptr<TestCarModel> car = movingCar(v.backMove, v.pos, v.rot);
    recordTwoFrames([&] { car->record(); });
    const FrameState* f = r->getManualFrames().front().get();
    // Rotation (w, z, y, x), the state's nine values, position (z, y, x),
    // three angles, backward flag.
    ASSERT_EQ(32 + 44 + 24 + 24 + 4, f->written);
    // The 128 bytes split into rotation at 0, state at 32, position at 76, angles at 100 and flag
    // at 124. The values are copied out with memcpy because an offset such as 76 is no multiple of
    // 8 and a double may not be read there directly.
    const std::vector<std::uint8_t> bytes = f->bytes();
    double d[4];
    std::memcpy(d, bytes.data(), sizeof d);
    EXPECT_EQ(v.rot.w(), d[0]);
    EXPECT_EQ(v.rot.x(), d[3]);
    std::memcpy(d, bytes.data() + 32 + 44, 3 * sizeof(double));
    // The recorder keeps the position as doubles, z first, where the cluster stream has floats, x
    // first. Widening a float is exact, so equality holds.
    EXPECT_EQ(static_cast<double>(v.pos.z()), d[0]);
    EXPECT_EQ(static_cast<double>(v.pos.x()), d[2]);
    std::memcpy(d, bytes.data() + 32 + 44 + 24, 3 * sizeof(double));
    EXPECT_EQ(12.345678901234567, d[0]);
    EXPECT_EQ(-0.123456789, d[1]);
    EXPECT_EQ(2.2, d[2]);

    // Each pass takes a new car and a new callback, so the number of calls is 1 or 0 for this
    // replay alone.
    for (bool active : {true, false}) {
      osg::ref_ptr<TestCarModel> replayed = new TestCarModel(VornCarState::USER_CAR);
      osg::ref_ptr<CountingCallback> cb = new CountingCallback;
      replayed->setCheckCollisionCallback(cb.get());
      replayed->setCollisionActive(active);
      r->startManualReplay();
      r->startFrame(2.0);
      // The car was not changed while its frames were recorded, so replaying between them must
      // give the original values exactly.
      replayed->replay(0.31);
      r->stopManualReplay();
      EXPECT_EQ(v.pos, replayed->getPosition());
      EXPECT_EQ(v.rot, replayed->getRotation());
      EXPECT_EQ(12.345678901234567, replayed->getWheelAxisAngle());
      EXPECT_EQ(-0.123456789, replayed->getWheelAngle());
      EXPECT_EQ(2.2, replayed->getSteeringWheelAngle());
      EXPECT_EQ(v.backMove, replayed->isBackMove());
      EXPECT_EQ(car->getCarState()->getSpeed(), replayed->getCarState()->getSpeed());
      EXPECT_TRUE(replayed->getCarState()->getLight(VornCarState::INDICATOR_1));
      EXPECT_EQ(active ? 1 : 0, cb->calls);
      if (active) {
        EXPECT_EQ(replayed.get(), cb->lastModel);
        EXPECT_EQ(0.31, cb->lastDt);
      }
      // The replay advanced the blink phase by its step: the recorded phase
      // (off) toggled once.
      EXPECT_TRUE(replayed->getCarState()->isLightsOn());
    }
  }
}
