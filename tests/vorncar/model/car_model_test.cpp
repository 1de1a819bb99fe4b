/*
 * Checks the base car model through a minimal subclass: defaults, links to other objects, copying,
 * wheel geometry, repositioning, and the choice of brake and motor sounds. A test sets inputs on a
 * fresh car, calls the method in question and compares what the car then holds. The wheel tests
 * need their order of calls: distances first, then finishInitialization to turn them into
 * positions relative to the car, then computeWheelsPositions to join those with the car's
 * position, rotation and wheel angles into matrices. The sound tests read the list of requests the
 * car's sound object has gathered.
 */
#include <params/Kvo2ParmClass.h>
#include <gtest/gtest.h>
#include <osg/Group>
#include <vorncar/Units.h>

#include <cmath>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

const osg::Vec3d kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// OSG multiplies row vectors from the left, so the zero vector times the matrix leaves just its
// translation: the point where the wheel's centre lands.
osg::Vec3d origin(const osg::Matrixd& m) { return osg::Vec3d(0, 0, 0) * m; }
// Uses the 3x3 part alone. The translation stays out, so a turned axis can be compared with one
// turned by quaternions.
osg::Vec3d direction(const osg::Vec3d& v, const osg::Matrixd& m) { return osg::Matrixd::transform3x3(v, m); }

// Matrices and quaternions reach the same vector by different arithmetic, so each component may
// differ by 1e-6; the text in what names the wheel when one fails.
void expectNear(const osg::Vec3d& want, const osg::Vec3d& got, const std::string& what) {
  EXPECT_NEAR(want.x(), got.x(), 1e-6) << what;
  EXPECT_NEAR(want.y(), got.y(), 1e-6) << what;
  EXPECT_NEAR(want.z(), got.z(), 1e-6) << what;
}

// The four lengths all differ, so a wheel on the wrong axle, side or height cannot match by
// chance. Setting them places nothing yet: tests that look at wheels call finishInitialization
// themselves.
osg::ref_ptr<TestCarModel> geometryCar() {
  osg::ref_ptr<TestCarModel> car = new TestCarModel;
  car->setFrontWheelDist(2.0);
  car->setRearWheelDist(1.5);
  car->setLateralWheelDist(0.8);
  car->setWheelRadius(0.3);
  return car;
}

}  // namespace

TEST(Units, FactorsAndConversions) {
  EXPECT_EQ(4.0 / 3.0, Units::getScaleFactor());
  // The factor is the double next below 0.8, and it is compared exactly: a literal 0.8 would fail
  // here.
  EXPECT_EQ(std::nextafter(0.8, 0.0), Units::_speedFactor);
  EXPECT_EQ(Units::_speedFactor, Units::getSpeedFactor());
  // One unit per second is 0.8 m/s, and 0.8 * 3.6 = 2.88 km/h. The tolerance absorbs the factor's
  // last-digit difference from 0.8.
  EXPECT_NEAR(2.88, Units::getRealSpeedKMH(1.0), 1e-12);
  EXPECT_EQ(1.0 * Units::_speedFactor, Units::getRealSpeedMS(1.0));
  // With the scale 4/3, 3 units make 4 m and 4 m make 3 units again.
  EXPECT_EQ(4.0, Units::getMeters(3.0));
  EXPECT_EQ(3.0, Units::getUnits(4.0));
}

TEST(CarModel, FreshModelDefaults) {
  osg::ref_ptr<TestCarModel> car = new TestCarModel;
  EXPECT_EQ(4, car->getNumWheels());
  EXPECT_FALSE(car->hasRearWheelDist2());
  EXPECT_EQ(osg::Vec3f(0, 0, -5), car->getPosition());
  EXPECT_EQ(5, car->getNumOfGears());
  EXPECT_EQ((std::vector<double>{30000, 18000, 13000, 9000, 7000}), car->getGearForces());
  EXPECT_EQ(3.2, car->getFinalDriveRatio());
  EXPECT_EQ(44.4, car->getCarMaxSpeed());
  EXPECT_EQ(10000.0, car->getMaxForce());
  EXPECT_EQ(0.5, car->getMaxWheelAngle());
  EXPECT_EQ("noname", car->getModelName());
  EXPECT_EQ(VornCarModel::WEATHER_DRY, car->getWeatherMode());
  EXPECT_EQ(VornCarState::GEAR_MODE_STALL, car->getGear1Mode());
  EXPECT_EQ(9.8, VornCarModel::G);
  const CarPhysicsProfile* p = car->getProfile();
  ASSERT_NE(nullptr, p);
  // This default follows the parameter class, so the expected value is asked from a new instance
  // instead of being written down as a constant.
  Kvo2ParmClass parm;
  EXPECT_EQ(parm.isVodez(), p->QuadraticSteer);
  EXPECT_EQ(0.0, p->GasLuft);
  EXPECT_EQ(0.5, p->ClutchLuft);
  EXPECT_EQ(0.0, p->BrakeLuft);
  EXPECT_EQ(10.0, p->SteerLuft);
  EXPECT_EQ(25.0, p->WheelMaxAngle);
  EXPECT_EQ(15.0, p->SteerLuftPerak);
  EXPECT_EQ(25.0, p->WheelMaxAnglePerak);
  EXPECT_EQ(1.0, p->CarAccelerationTurnCoef);
  EXPECT_EQ(0.1, p->ActiveWheelForceCoef);
  // Runs over kMaxWheels, not over the four wheels in use, so the entries of the absent second
  // rear axle must start out as identity and zero too.
  for (int i = 0; i < VornCarModel::kMaxWheels; ++i) {
    EXPECT_EQ(osg::Matrixd(), car->getWheelMatrix(i));
    EXPECT_EQ(0.0, car->getWheelHeight(i));
  }
}

TEST(CarModel, WeakLinksForgetWhatIsGoneAndSameLinksKeepOneReference) {
  osg::ref_ptr<TestCarModel> car = new TestCarModel;
  {
    osg::ref_ptr<osg::Group> node = new osg::Group;
    osg::ref_ptr<osg::Referenced> driver = new osg::Referenced;
    car->setCarNode(node.get());
    car->setCarDriver(driver.get());
    EXPECT_EQ(node.get(), car->getCarNode());
    EXPECT_EQ(driver.get(), car->getCarDriver());
    // The local pointer is the one owner: setCarNode has added no reference, so the car cannot
    // keep its node alive.
    EXPECT_EQ(1, node->referenceCount());
  }
  // The block has released both objects, and the links answer null instead of an old address.
  EXPECT_EQ(nullptr, car->getCarNode());
  EXPECT_EQ(nullptr, car->getCarDriver());

  VornCarState* state = car->getCarState();
  const int refs = state->referenceCount();
  // Setting the state the car already holds must leave the count as it was; one reference too many
  // would leak the state, one too few would delete it early.
  car->setCarState(state);
  EXPECT_EQ(refs, state->referenceCount());
  osg::ref_ptr<CarModelCallback> cb = new CarModelCallback;
  car->setCheckGroundCallback(cb.get());
  car->setCheckGroundCallback(cb.get());
  // One reference is cb's, the other the model's. The second call with the same callback adds
  // none, and setting null gives the model's back.
  EXPECT_EQ(2, cb->referenceCount());
  car->setCheckGroundCallback(nullptr);
  EXPECT_EQ(1, cb->referenceCount());
}

TEST(CarModel, CopySharesProfileStateAndCallbacks) {
  osg::ref_ptr<TestCarModel> car = geometryCar();
  CarPhysicsProfile shared;
  // The profile is handed over by address, and the copy takes over that address, so both models
  // read this one local object.
  car->setProfile(&shared);
  car->setID(7);
  osg::ref_ptr<TestCarModel> copy = new TestCarModel(*car);
  EXPECT_EQ(&shared, copy->getProfile());
  EXPECT_EQ(car->getCarState(), copy->getCarState());
  EXPECT_EQ(7, copy->getID());
  EXPECT_EQ(2.0, copy->getFrontWheelDist());
  // The profile a model made for itself outlives the model in its copies.
  osg::ref_ptr<TestCarModel> a = new TestCarModel;
  // The default is 10.0, so a 3.0 read through b can come from a's profile alone, not from a new
  // one made for b.
  a->getProfile()->SteerLuft = 3.0;
  osg::ref_ptr<TestCarModel> b = new TestCarModel(*a);
  a = nullptr;
  EXPECT_EQ(3.0, b->getProfile()->SteerLuft);
}

TEST(CarModel, SecondRearAxleMakesSixWheelsHoweverOftenItIsSet) {
  osg::ref_ptr<TestCarModel> car = new TestCarModel;
  car->setRearWheelDist2(3.0);
  EXPECT_EQ(6, car->getNumWheels());
  // Adding two wheels per call would give 10 after three calls. The count stays 6, and the last
  // distance, 4.0, wins.
  car->setRearWheelDist2(3.5);
  car->setRearWheelDist2(4.0);
  EXPECT_EQ(6, car->getNumWheels());
  EXPECT_TRUE(car->hasRearWheelDist2());
  EXPECT_EQ(4.0, car->getRearWheelDist2());
}

TEST(CarModel, WheelPlacement) {
  osg::ref_ptr<TestCarModel> car = geometryCar();
  car->setRearWheelDist2(3.0);
  car->finishInitialization();
  // Wheels come in pairs: front, rear, second rear. The even index is the right side (y = -0.8),
  // the odd one the left. Rear distances are given as positive lengths and enter x negated, and z
  // is the wheel radius.
  const osg::Vec3f want[6] = {{2.f, -0.8f, 0.3f},  {2.f, 0.8f, 0.3f},  {-1.5f, -0.8f, 0.3f},
                              {-1.5f, 0.8f, 0.3f}, {-3.f, -0.8f, 0.3f}, {-3.f, 0.8f, 0.3f}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(want[i], car->getWheelRelPosition(i)) << i;

  // Four wheels: the first placement writes all six, a new position only
  // the four in use.
  osg::ref_ptr<TestCarModel> four = new TestCarModel;
  four->finishInitialization();
  // No length was set on this car, so the defaults of 1 show: one behind, one aside and one up,
  // also for the axle it does not have.
  EXPECT_EQ(osg::Vec3f(-1, -1, 1), four->getWheelRelPosition(4));
  EXPECT_EQ(osg::Vec3f(-1, 1, 1), four->getWheelRelPosition(5));
  four->setRearWheelDist(2.0);
  four->setWheelRadius(0.5);
  four->setNewPositionAndInit(osg::Vec3f(1, 2, 3), osg::Quat());
  // Wheel 2 takes the new distance 2 and radius 0.5, while wheel 4 keeps its old height of 1.
  EXPECT_EQ(osg::Vec3f(-2, -1, 0.5), four->getWheelRelPosition(2));
  EXPECT_EQ(osg::Vec3f(-1, -1, 1), four->getWheelRelPosition(4));
  // With six wheels a new position writes them all.
  car->setRearWheelDist2(2.5);
  car->setNewPositionAndInit(osg::Vec3f(), osg::Quat());
  EXPECT_EQ(osg::Vec3f(-2.5f, 0.8f, 0.3f), car->getWheelRelPosition(5));
}

TEST(CarModel, NewPositionStopsTheCarAndHandlesTheEngineByMode) {
  osg::ref_ptr<TestCarModel> user = new TestCarModel(VornCarState::USER_CAR, true);
  // These values are moved away from rest first, so the zeros checked below come from
  // setNewPositionAndInit and not from the constructor.
  user->getCarState()->setSpeed(9.0);
  user->setBlocked(true);
  user->setBackMove(true);
  user->setLateralForce(osg::Vec3f(1, 2, 3));
  user->setLateralTorque(4.0);
  user->setWheelHeight(3, 0.7);
  user->setWheelAngle(0.2);
  const osg::Quat q(0.3, kZ);
  user->setNewPositionAndInit(osg::Vec3f(5, 6, 7), q);
  EXPECT_EQ(osg::Vec3f(5, 6, 7), user->getPosition());
  EXPECT_EQ(osg::Vec3f(), user->getVelocity());
  EXPECT_EQ(0.0, user->getCarState()->getSpeed());
  EXPECT_FALSE(user->isBlocked() || user->isBackMove() || user->isFlipping());
  EXPECT_EQ(osg::Vec3f(), user->getLateralForce());
  EXPECT_EQ(0.0, user->getLateralTorque());
  EXPECT_EQ(0.0, user->getWheelHeight(3));
  EXPECT_EQ(0.0, user->getWheelAngle());
  // The entry reads started 0, quiet 1, then gear 0 and reason 0: the user's engine is switched
  // off once and quietly, which is why the sound has no requests either.
  EXPECT_EQ(std::vector<std::string>{"01 0 0"}, user->ignition);
  EXPECT_TRUE(user->sound()->getRequests().empty());

  osg::ref_ptr<TestCarModel> comp = new TestCarModel(VornCarState::COMP_CAR, true);
  comp->setNewPositionAndInit(osg::Vec3f(), osg::Quat());
  // A computer car's setStarted is not called at all; its sound is asked for "gear start" instead.
  EXPECT_TRUE(comp->ignition.empty());
  EXPECT_EQ(std::vector<std::string>{"gear start"}, comp->sound()->getRequests());
  // Without a sound nothing is started.
  osg::ref_ptr<TestCarModel> silent = new TestCarModel(VornCarState::COMP_CAR);
  silent->setNewPositionAndInit(osg::Vec3f(), osg::Quat());
  EXPECT_TRUE(silent->ignition.empty());
}

TEST(CarModel, WheelMatricesPlaceTurnSteerAndSpinEachWheel) {
  osg::ref_ptr<TestCarModel> car = geometryCar();
  car->finishInitialization();
  const osg::Vec3d pos(10, 20, 1);
  car->setPosition(osg::Vec3f(pos));
  car->setRotation(osg::Quat(osg::PI_2, kZ));
  const double steer = 0.3, spin = 0.7;
  car->setWheelAngle(steer);
  car->setWheelAxisAngle(spin);
  car->computeWheelsPositions();

  const osg::Quat carRot = car->rotation;
  // Expected directions are built by turning a vector step by step with q * v, which leaves no
  // doubt about the order in which OSG multiplies quaternions.
  const osg::Quat spinQ(spin, kY), spinBackQ(-spin, kY), steerQ(steer, kZ), flipQ(osg::PI, kZ);
  // Each wheel's own rotations, applied in order to a vector.
  auto turn = [&](int i, osg::Vec3d v) {
    switch (i) {
      case 0:
        v = steerQ * (spinQ * v);
        break;
      case 1:
        // Left wheels are turned half round about z, which points their own y axis the other way.
        // Spinning by -spin about that axis then rolls them in the same direction as the right
        // wheels.
        v = flipQ * (steerQ * (spinBackQ * v));
        break;
      case 2:
        // Rear wheels spin but do not steer.
        v = spinQ * v;
        break;
      default:
        v = flipQ * (spinBackQ * v);
    }
    return carRot * v;
  };
  for (int i = 0; i < 4; ++i) {
    const osg::Matrixd m = car->getWheelMatrix(i);
    const std::string w = "wheel " + std::to_string(i);
    expectNear(pos + carRot * osg::Vec3d(car->getWheelRelPosition(i)), origin(m), w);
    // The x and z axes are the ones a spin about y moves, so checking them shows a wrong sign of
    // the spin.
    expectNear(turn(i, kX), direction(kX, m), w + " x");
    expectNear(turn(i, kZ), direction(kZ, m), w + " z");
  }
  // The front left wheel sits at (2, 0.8) ahead and aside: turned a quarter
  // about z it lies at x - 0.8, y + 2.
  expectNear(osg::Vec3d(9.2, 22, 1.3), origin(car->getWheelMatrix(1)), "front left");
  // Without a second axle wheels 4 and 5 keep their matrices.
  EXPECT_EQ(osg::Matrixd(), car->getWheelMatrix(4));

  car->setRearWheelDist2(3.0);
  // Placement is run again after the axle is added, so that wheels 4 and 5 stand 3.0 behind before
  // their matrices are computed.
  car->finishInitialization();
  car->computeWheelsPositions();
  for (int i = 4; i < 6; ++i) {
    const osg::Matrixd m = car->getWheelMatrix(i);
    expectNear(pos + carRot * osg::Vec3d(car->getWheelRelPosition(i)), origin(m), "axle 2");
    // The second rear axle turns like the first: i - 2 maps wheel 4 to the right rear case and 5
    // to the flipped left one.
    expectNear(turn(i - 2, kZ), direction(kZ, m), "axle 2 z");
  }
}

TEST(CarModel, WheelRealHeightFollowsTheCarsTilt) {
  osg::ref_ptr<TestCarModel> car = geometryCar();
  car->finishInitialization();
  car->setPosition(osg::Vec3f(3, 4, 1));
  // Nose down by 30 degrees: the front axle 1 lower, the rear 0.75 higher.
  car->setRotation(osg::Quat(osg::PI / 6, kY));
  // The car is at height 1. In front 1 - 2.0 * sin 30° = 0, behind 1 + 1.5 * sin 30° = 1.75.
  EXPECT_NEAR(0.0f, car->getWheelRealHeight(0), 1e-6f);
  EXPECT_NEAR(1.75f, car->getWheelRealHeight(3), 1e-6f);
  car->setRotation(osg::Quat());
  // Level, the answer is the car's own height. The wheel radius of 0.3 does not enter, or this
  // would be 1.3.
  EXPECT_EQ(1.0f, car->getWheelRealHeight(2));
}

TEST(CarModel, BrakeSquealStartsKeepsAndStops) {
  // One call of calcBrakeSound: the inputs, whether the squeal was on before, the requests it must
  // make and whether it is on afterwards. realSpeed is in m/s, not in the state's units.
  struct Case {
    const char* name;
    bool engine;
    int hand;
    double brake, realSpeed;
    bool playingBefore;
    std::vector<std::string> asked;
    bool playingAfter;
  };
  // Starting asks for more than going on: at 10 m/s, or at brake 0.8, a playing squeal continues
  // but a silent one stays silent. These middle values are therefore run from both starting
  // states.
  const Case cases[] = {
      {"hard brake fast starts", true, 0, 0.9, 16.0, false, {"state brake"}, true},
      {"already playing is not restarted", true, 0, 0.9, 16.0, true, {}, true},
      {"slow stops", true, 0, 0.9, 1.9, true, {"stop brake"}, false},
      {"middle speed keeps playing", true, 0, 0.9, 10.0, true, {}, true},
      {"middle speed does not start", true, 0, 0.9, 10.0, false, {}, false},
      {"engine off stops", false, 0, 0.9, 16.0, true, {"stop brake"}, false},
      {"hand brake starts", true, 3, 0.0, 16.0, false, {"state brake"}, true},
      {"brake backwards counts", true, 0, -0.9, 16.0, false, {"state brake"}, true},
      {"0.8 does not start", true, 0, 0.8, 16.0, false, {}, false},
      {"0.8 keeps", true, 0, 0.8, 16.0, true, {}, true},
      {"light brake stops", true, 0, 0.5, 16.0, true, {"stop brake"}, false},
      {"silent and slow asks nothing", true, 0, 0.0, 1.0, false, {}, false},
  };
  for (const Case& c : cases) {
    osg::ref_ptr<TestCarModel> car = new TestCarModel(VornCarState::USER_CAR, true);
    VornCarState* s = car->getCarState();
    s->setStarted(c.engine);
    s->setHandBrake(c.hand);
    // The state holds model units, so the real speed is divided by the factor: 16 m/s becomes
    // about 20.
    s->setSpeed(c.realSpeed / Units::_speedFactor);
    if (c.playingBefore) car->sound()->playSoundState("brake", true);
    // Drops the request made by the line above, so that the list compared below holds
    // calcBrakeSound's own.
    car->sound()->clearRequests();
    car->calcBrakeSound(c.brake);
    EXPECT_EQ(c.asked, car->sound()->getRequests()) << c.name;
    EXPECT_EQ(c.playingAfter, car->sound()->isSoundStatePlaying("brake")) << c.name;
  }
  osg::ref_ptr<TestCarModel> silent = new TestCarModel;
  silent->getCarState()->setStarted(true);
  silent->calcBrakeSound(1.0);  // no sound object: nothing to do
}

// One car goes through three situations and the requests gather in order: running without a
// landscape asks for "engine 1", with a landscape for "engine 2", and switched off for "engine
// falling", although the landscape is still set.
TEST(CarModel, MotorSoundByEngineAndPlace) {
  osg::ref_ptr<TestCarModel> car = new TestCarModel(VornCarState::USER_CAR, true);
  car->getCarState()->setStarted(true);
  car->calcMotorSound(0.016);
  car->setLandscape(new osg::Group);
  car->calcMotorSound(0.016);
  car->getCarState()->setStarted(false);
  car->calcMotorSound(0.016);
  EXPECT_EQ((std::vector<std::string>{"engine 1", "engine 2", "engine falling"}), car->sound()->getRequests());
}

TEST(CarModel, ForcesAndHeights) {
  osg::ref_ptr<TestCarModel> car = new TestCarModel;
  car->setCrashForce(osg::Vec3f(1, 2, 3), osg::Vec3f(4, 5, 6));
  EXPECT_EQ(osg::Vec3f(1, 2, 3), car->getCrashForce());
  EXPECT_EQ(osg::Vec3f(4, 5, 6), car->getCrashPoint());
  car->setLateralForce(osg::Vec3f(1, 1, 0));
  car->addLateralForce(osg::Vec3f(0.5f, -2, 1));
  EXPECT_EQ(osg::Vec3f(1.5f, -1, 1), car->getLateralForce());
  car->setLateralTorque(2.0);
  car->addLateralTorque(-0.5);
  EXPECT_EQ(1.5, car->getLateralTorque());
  // Index 5 is accepted on a four-wheel car: the range is that of the storage, not of the wheels
  // in use.
  car->setWheelHeight(5, 0.25);
  EXPECT_EQ(0.25, car->getWheelHeight(5));
  // Indices beyond the six wheels read as nothing and write nothing.
  car->setWheelHeight(6, 1.0);
  car->setWheelHeight(-1, 1.0);
  EXPECT_EQ(0.0, car->getWheelHeight(6));
  EXPECT_EQ(0.0, car->getWheelHeight(-1));
  EXPECT_EQ(osg::Matrixd(), car->getWheelMatrix(9));
  EXPECT_EQ(osg::Vec3f(), car->getWheelRelPosition(-2));
  // The list is replaced whole, even by one shorter than the five default forces.
  car->setGearForces({1.0, 2.0});
  EXPECT_EQ((std::vector<double>{1.0, 2.0}), car->getGearForces());
}
