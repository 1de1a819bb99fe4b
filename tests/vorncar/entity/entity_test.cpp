// The car entity holds its five parts by counted reference and streams
// exactly its model; the driver bases answer for a car off the network.
#include <cluster/DataConverter.h>
#include <gtest/gtest.h>

#include <vorncar/VornCarEntity.h>

#include "model_fixture.h"

namespace {

// Checks that an entity shares its parts by reference count, that its stream is byte for byte that
// of its physics model, and what the driver bases report without a road network. Two probe drivers
// make the bases usable here: one fills in the computer driver's interface with plain fields, the
// other exposes inner values of the user driver. A shared helper builds the car whose state goes
// through the stream. Each test builds its own objects, so they can run in any order.
class CompDriverProbe : public VornBaseCompDriver {
 public:
  void update(const osg::FrameStamp*) override {}
  const zelvutils::VornStreetSegment* getCurrentSegment() const override { return nullptr; }
  bool getCurrentOrder() const override { return false; }
  int getCurrentLane() const override { return lane; }
  bool isInit() const override { return init; }
  void setInit(bool v) override { init = v; }
  void setCrashed(bool) override {}
  bool isDeadEnd() const override { return false; }
  void setStartPosition(zelvutils::VornStreetSegment*, bool, int l, double) override { lane = l; }
  bool init = false;
  int lane = 0;
};

// Overrides nothing, so the tests see the base's own behaviour; the two readers only hand out its
// lever values from inside a derived class.
class UserDriverProbe : public VornUserDriver {
 public:
  double handBrakeRead() const { return handBrake; }
  int gearLeverRead() const { return gearLever; }
};

// The coordinates are exact in binary floating point (10.5, -3.25, 0.75), so a position sent
// through the stream can be compared with plain equality.
osg::ref_ptr<TestCarModel> movingCar() {
  osg::ref_ptr<TestCarModel> car = new TestCarModel(VornCarState::USER_CAR, true);
  car->getCarState()->setPowerEnabled(true);
  car->getCarState()->setGearNum(3);
  car->setPosition(osg::Vec3f(10.5f, -3.25f, 0.75f));
  car->setRotation(osg::Quat(0.3, osg::Vec3d(0, 0, 1)));
  car->setSpeed(12.5);
  return car;
}

TEST(CarEntity, EmptyEntityIsValidAndStreamsNothing) {
  osg::ref_ptr<VornCarEntity> e = new VornCarEntity;
  EXPECT_EQ(e->getShell(), nullptr);
  EXPECT_EQ(e->getPhysics(), nullptr);
  EXPECT_EQ(e->getState(), nullptr);
  EXPECT_EQ(e->getDriver(), nullptr);
  EXPECT_EQ(e->getSound(), nullptr);
  DataConverter out;
  e->write(&out);
  EXPECT_EQ(out.size(), 0u);
  DataConverter in;
  // Bytes are loaded so that a read which took any would move the position; with nothing to read,
  // a position of 0 would prove little.
  in.load(std::string("abcd"));
  e->read(&in);
  EXPECT_EQ(in.position(), 0u);
}

TEST(CarEntity, HoldsOneReferenceEachAndCopiesShareThem) {
  osg::ref_ptr<TestCarModel> car = movingCar();
  osg::ref_ptr<VornCarShell> shell = new VornCarShell(car.get());
  osg::ref_ptr<UserDriverProbe> driver = new UserDriverProbe;
  osg::ref_ptr<VornCarSound> sound = car->sound();
  osg::ref_ptr<VornCarState> state = car->getCarState();
  {
    osg::ref_ptr<VornCarEntity> e = new VornCarEntity;
    e->setShell(shell.get());
    e->setPhysics(car.get());
    e->setState(state.get());
    e->setSound(sound.get());
    // Setting the same driver twice must not count it twice: the local pointer and the entity make
    // 2.
    for (int i = 0; i < 2; ++i) e->setDriver(driver.get());
    EXPECT_EQ(driver->referenceCount(), 2);
    EXPECT_EQ(shell->referenceCount(), 2);

    osg::ref_ptr<VornCarEntity> copy = new VornCarEntity(*e);
    EXPECT_EQ(copy->getShell(), shell.get());
    EXPECT_EQ(copy->getPhysics(), car.get());
    EXPECT_EQ(copy->getState(), state.get());
    EXPECT_EQ(copy->getDriver(), driver.get());
    EXPECT_EQ(copy->getSound(), sound.get());
    EXPECT_EQ(driver->referenceCount(), 3);

    // Assignment goes to an entity that already exists, a separate path from the copy constructor
    // above; the driver then has the local pointer and three entities, 4 in all.
    osg::ref_ptr<VornCarEntity> other = new VornCarEntity;
    *other = *e;
    EXPECT_EQ(other->getSound(), sound.get());
    EXPECT_EQ(driver->referenceCount(), 4);
    // Clearing the driver of one entity gives up that entity's reference only, so the count falls
    // from 4 to 3 and the copies keep theirs.
    e->setDriver(nullptr);
    EXPECT_EQ(driver->referenceCount(), 3);
  }
  // The three entities died with the block, so just the local pointers remain; a higher count here
  // would mean a leaked reference.
  EXPECT_EQ(driver->referenceCount(), 1);
  EXPECT_EQ(shell->referenceCount(), 1);
}

TEST(CarEntity, StreamIsExactlyTheModels) {
  osg::ref_ptr<TestCarModel> car = movingCar();
  osg::ref_ptr<VornCarEntity> e = new VornCarEntity;
  e->setPhysics(car.get());
  e->setShell(new VornCarShell(car.get()));
  e->setDriver(new UserDriverProbe);
  e->setSound(car->sound());

  DataConverter fromEntity, fromModel;
  e->write(&fromEntity);
  car->write(&fromModel);
  // Without this, two empty streams would pass the comparison below.
  ASSERT_GT(fromEntity.size(), 0u);
  EXPECT_EQ(fromEntity.bytes(), fromModel.bytes());

  osg::ref_ptr<TestCarModel> copyCar = new TestCarModel(VornCarState::USER_CAR);
  osg::ref_ptr<VornCarEntity> slave = new VornCarEntity;
  slave->setPhysics(copyCar.get());
  DataConverter in;
  in.load(fromEntity.bytes());
  slave->read(&in);
  // The reader must take exactly what the writer put in: bytes left over or a read past the end
  // would shift whatever follows in a shared stream.
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_FALSE(in.overrun());
  EXPECT_EQ(copyCar->getPosition(), car->getPosition());
  EXPECT_EQ(copyCar->getCarState()->getGearNum(), 3);
  // Writing the received model out again covers the streamed fields that are not compared one by
  // one.
  DataConverter again;
  copyCar->write(&again);
  EXPECT_EQ(again.bytes(), fromModel.bytes());
}

TEST(DriverBases, UserDriverIsOffTheNetworkAndStartsUnread) {
  osg::ref_ptr<UserDriverProbe> d = new UserDriverProbe;
  EXPECT_TRUE(d->isEnabled());
  EXPECT_EQ(d->getCurrentSegment(), nullptr);
  EXPECT_EQ(d->getNextSegment(), nullptr);
  EXPECT_TRUE(d->getCurrentOrder());
  EXPECT_EQ(d->getCurrentLane(), 0);
  EXPECT_TRUE(d->isTurning());
  // Negative start values differ from a lever reading of 0, so a driver that has read nothing yet
  // can be told from one that read zero.
  EXPECT_EQ(d->handBrakeRead(), -1.0);
  EXPECT_EQ(d->gearLeverRead(), -2);
  d->bump(1, 0.0, 0.1);
  d->reInit();
  d->update(nullptr);

  d->setEnabled(false);
  osg::ref_ptr<UserDriverProbe> copy = new UserDriverProbe(*d);
  EXPECT_FALSE(copy->isEnabled());
  // The copy takes over the enabled flag but not the count: it starts with its own, held by this
  // one pointer.
  EXPECT_EQ(copy->referenceCount(), 1);
}

TEST(DriverBases, ComputerDriverIsADriverTheEntityHolds) {
  osg::ref_ptr<CompDriverProbe> d = new CompDriverProbe;
  d->setStartPosition(nullptr, true, 2, 5.0);
  d->setInit(true);
  osg::ref_ptr<VornCarEntity> e = new VornCarEntity;
  e->setDriver(d.get());
  // The entity hands out its driver by a general base type, so the cast is how a caller gets at
  // the computer driver's own calls; for a driver of the other kind it yields null, as the last
  // check shows.
  VornBaseCompDriver* comp = dynamic_cast<VornBaseCompDriver*>(e->getDriver());
  ASSERT_NE(comp, nullptr);
  EXPECT_TRUE(comp->isInit());
  EXPECT_EQ(e->getDriver()->getCurrentLane(), 2);
  EXPECT_EQ(dynamic_cast<VornUserDriver*>(e->getDriver()), nullptr);
}

}  // namespace
