// The car list, start positions, restart, headlights and the slaves'
// stream of the car manager.
#include <osg/Light>

#include <cstdlib>

#include <params/Kvo2ParmClass.h>

#include <cluster/DataConverter.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornMakeClass.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include <vorncar/VornCompDriver3.h>
#include <vorncar/VornTramwayDriver.h>

#include <vorncar/CheckCollisionCallback.h>

#include "area_fixture.h"
#include "demo_install.h"
#include "manager_fixture.h"

namespace {

// A training area that counts what a restart does to it.
class CountingArea : public zelvutils::TrainingArea {
 public:
  explicit CountingArea(bool figurePlane) : figurePlane(figurePlane) {}
  bool isFigurPlaneExist() const override { return figurePlane; }
  void setDoskaProgress(int p) override { calls += "progress" + std::to_string(p) + " "; }
  void setDoskaFail(bool f) override { calls += std::string("fail") + (f ? "1 " : "0 "); }
  void resetFlags() override { calls += "flags "; }
  void resetFlagsPerak0() override { calls += "flags0 "; }
  void standUpApparatus() override { calls += "stand "; }

  bool figurePlane;
  // Each override appends its own word and a space, so comparing this one string checks which
  // calls came, with what values and in what order.
  std::string calls;

 protected:
  ~CountingArea() override = default;
};

class CarManagerTest : public ManagerTest {
 protected:
  // Three computer cars and the user car, as the car-creation action adds
  // them.
  void addCars() {
    // The computer cars go in first and take indexes 0 to 2, which leaves index 3 for the user
    // car; the list test relies on this order.
    for (int i = 0; i < 3; ++i) {
      comp_.push_back(makeCar(true));
      manager_->addCar(comp_.back().get());
    }
    user_ = makeCar(false);
    manager_->userCar = user_;
    manager_->addCar(user_.get());
  }

  std::vector<osg::ref_ptr<VornCarEntity>> comp_;
  osg::ref_ptr<VornCarEntity> user_;
};

TEST_F(CarManagerTest, CarListAndNumberOfCars) {
  manager_->init(true);
  addCars();
  EXPECT_EQ(manager_->getNumCars(), 4u);
  EXPECT_EQ(manager_->getCarIndex(comp_[1].get()), 1);
  EXPECT_EQ(manager_->getCarIndex(user_.get()), 3);
  osg::ref_ptr<VornCarEntity> stranger = makeCar(true);
  EXPECT_EQ(manager_->getCarIndex(stranger.get()), -1);
  EXPECT_EQ(manager_->getCarsGroup()->getNumChildren(), 4u);

  // Each step asks for a number; the answer is the cars in the traffic.
  struct Step {
    int ask;
    int current;
  };
  // The steps run on one manager, so each starts from the traffic the last one left: 4 cars, then
  // 2, 4, 1 and 3. Asking for 10 gives 4 because no new cars are made.
  const Step steps[] = {
      {2, 2},   // the first two computer cars go
      {10, 4},  // only the hidden ones come back
      {0, 1},   // the user car has no computer driver: it stays
      {3, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ask);
    manager_->setNumberOfCars(s.ask);
    EXPECT_EQ(manager_->getCurrentNumberOfCars(), s.current);
    EXPECT_EQ(manager_->getCarsGroup()->getNumChildren(), static_cast<unsigned>(s.current));
    int enabled = 0;
    for (const auto& car : manager_->getCars()) {
      const bool inGroup = manager_->getCarsGroup()->containsNode(car->getShell());
      EXPECT_EQ(inGroup, car->getShell()->isEnabled());
      if (auto* d = dynamic_cast<StubCompDriver*>(car->getDriver())) {
        // Taken-out cars have their driver reset.
        if (!inGroup) {
          EXPECT_FALSE(d->init);
        }
      }
      enabled += inGroup ? 1 : 0;
    }
    EXPECT_EQ(enabled, s.current);
    EXPECT_TRUE(manager_->getCarsGroup()->containsNode(user_->getShell()));
  }
  // A car brought back waits below the ground for the swarm.
  manager_->setNumberOfCars(4);
  // The last step left 3 cars, so going to 4 brings back one computer car. Others brought back
  // earlier may still stand at the same point, hence at least one and not exactly one.
  int below = 0;
  for (const auto& car : comp_)
    if (car->getPhysics()->getPosition() == osg::Vec3f(0, 0, -10)) ++below;
  EXPECT_GE(below, 1);
}

TEST_F(CarManagerTest, SetHomePosRefusesIndexesOutsideTheList) {
  // Two entries make 0 and 1 the valid indexes. Index 2 equals the size and is the first refused,
  // and UINT_MAX would become -1 if the check were made on a signed int.
  manager_->setHomePositions({{osg::Vec3f(1, 0, 0), osg::Quat()}, {osg::Vec3f(2, 0, 0), osg::Quat()}});
  const struct {
    unsigned index;
    bool accepted;
  } cases[] = {{0, true}, {1, true}, {2, false}, {UINT_MAX, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const osg::Vec3f p(5, 6, 0);
    const osg::Quat q(0.5, osg::Vec3d(0, 0, 1));
    if (c.accepted) {
      manager_->setHomePos(c.index, p, q);
      EXPECT_EQ(manager_->getHomePositions()[c.index], p);
      EXPECT_EQ(manager_->getHomeRotations()[c.index], q);
    } else {
      // The refusal is thrown as a plain C string, so the handler must name that type; one for
      // std::exception would not catch it.
      try {
        manager_->setHomePos(c.index, p, q);
        ADD_FAILURE() << "no throw";
      } catch (const char* what) {
        EXPECT_STREQ(what, "Index of homePos is out of range");
      }
    }
  }
  EXPECT_EQ(manager_->getNumHomePositions(), 2u);
}

TEST_F(CarManagerTest, ReInitPlacesTheCarOnlyOnThePrimaryAndAKnownIndex) {
  // The car is placed only when init got true and the index is below 2. The area calls then depend
  // on the ground: a figure plane gets the progress, fail and stand calls, while outside mode
  // gives flags0 with marker 0, flags with no marker and nothing with marker 1.
  const struct {
    bool withUpdate;
    unsigned index;
    bool outside;
    int marker;  // the exam-ground marker file: 0, 1, -1 none
    bool figurePlane;
    bool placed;
    const char* areaCalls;
  } cases[] = {
      {true, 1, false, -1, false, true, ""},
      {true, 0, false, -1, true, true, "progress0 fail0 stand "},
      {true, 1, true, 0, false, true, "flags0 "},
      {true, 1, true, -1, false, true, "flags "},
      {true, 1, true, 1, false, true, ""},
      {true, 2, false, -1, true, false, ""},   // no such start position
      {false, 1, false, -1, true, false, ""},  // a slave
  };
  // The global state, the exam state, the recorder and the marker files carry over from case to
  // case. Each pass therefore sets or clears what it depends on and compares counters with their
  // values just before the restart.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.withUpdate) + " " + std::to_string(c.index) + " " + std::to_string(c.marker));
    std::remove("_perak0.txt");
    std::remove("_perak1.txt");
    if (c.marker >= 0) kvo::writeFileAtomic("_perak" + std::to_string(c.marker) + ".txt", "");
    manager_ = new VornCarManager();
    VornCarManager::setInstanceForTest(manager_.get());
    osg::ref_ptr<CountingArea> area = new CountingArea(c.figurePlane);
    zelvutils::VornStreetManager::instance()->setTrainingArea(area.get());
    manager_->init(c.withUpdate);
    global_->setOutsideCityMode(c.outside);
    // (9, 9, 9) is none of the start positions, so a car that was not moved can be told from one
    // that was placed.
    user_ = makeCar(false, osg::Vec3f(9, 9, 9));
    osg::ref_ptr<CountingUserDriver> driver = new CountingUserDriver();
    user_->setDriver(driver.get());
    manager_->userCar = user_;
    manager_->addCar(user_.get());
    manager_->setHomePositions({{osg::Vec3f(1, 0, 0), osg::Quat()}, {osg::Vec3f(2, 3, 0), osg::Quat(1.0, osg::Vec3d(0, 0, 1))}});
    // The recording, the started flag and the penalty of 7 give the restart something to undo;
    // without them the checks below would prove nothing.
    rec()->startManualRecord();
    rec()->setStarted(true);
    global_->setPenalty(7);
    const int restarts = exam_->restartCounter;
    const int areaReInits = area->getReInitCount();

    manager_->reInit(c.index);

    // Every restart resets the run and counts.
    EXPECT_EQ(global_->getPenalty(), -1);
    EXPECT_EQ(exam_->restartCounter, restarts + 1);
    const osg::Vec3f expected = c.placed ? manager_->getHomePositions()[c.index] : osg::Vec3f(9, 9, 9);
    EXPECT_EQ(user_->getPhysics()->getPosition(), expected);
    // A refused index must not be remembered: after asking for 2 the number is still the 0 of a
    // new manager.
    EXPECT_EQ(manager_->getPositionNum(), c.placed ? c.index : 0u);
    EXPECT_EQ(area->getReInitCount(), areaReInits + (c.placed ? 1 : 0));
    EXPECT_EQ(driver->reInits, c.placed ? 1 : 0);
    EXPECT_EQ(rec()->isManualRecording(), !c.placed);
    EXPECT_EQ(rec()->getStarted(), !c.placed);
    EXPECT_EQ(area->calls, c.areaCalls);
    // A restart that placed nothing leaves the recording running, and the next case starts its
    // own.
    if (rec()->isManualRecording()) rec()->stopManualRecord();
  }
}

TEST_F(CarManagerTest, ARestartAfterAKnockedConeStandsTheFigureGroundUp) {
  ::setenv("KVO_NO_AUDIO", "1", 1);
  areatest::writeAreaSounds();
  areatest::writePositionFile();
  areatest::FigureGround ground;
  testing::internal::CaptureStderr();
  osg::ref_ptr<zelvutils::TrainingArea> area = new zelvutils::TrainingArea;
  testing::internal::GetCapturedStderr();
  area->init(ground.make.get());
  ASSERT_TRUE(area->isFigurPlaneExist());
  zelvutils::VornStreetManager::instance()->setTrainingArea(area.get());
  manager_->init(true);
  addCars();
  manager_->setHomePositions({{osg::Vec3f(130, 50, 0), osg::Quat()}});

  // The figure exercise: the user car, heading west along the slalom's
  // line, drives into its first cone; the board and a gate go wrong too.
  area->setFigurRecording(true);
  VornCarModel* car = user_->getPhysics();
  car->setLength(4.0);
  car->setWidth(2.0);
  // The half turn points the car's x axis to the world's -x, which matches the falling x of the
  // drive below.
  car->setRotation(osg::Quat(osg::PI, osg::Vec3d(0, 0, 1)));
  car->setCollisionActive(true);
  testing::internal::CaptureStderr();
  osg::ref_ptr<CheckCollisionCallback> check = new CheckCollisionCallback;
  testing::internal::GetCapturedStderr();
  // The car moves 0.25 at a time and is checked at each stop, so that it does not jump over the
  // cone. The loop ends at the fall, or after 56 steps from 110 down to 96.25, and in that case
  // the next assertion fails.
  for (float x = 110; x > 96 && area->isZmeikaFallen(0) == 0; x -= 0.25f) {
    car->setPosition(osg::Vec3f(x, 50, 0));
    (*check)(car, 0.02);
  }
  // The damage must be there before the restart: the fallen flag, the moved cone and 97 points
  // instead of 100. Otherwise the checks after reInit could pass without showing a reset.
  ASSERT_EQ(1, area->isZmeikaFallen(0));
  ASSERT_FALSE(areatest::isIdentity(area->getZmeikaMT(0)));
  ASSERT_EQ(97, area->getFigurBalls());
  area->setDoskaProgress(2);
  area->setDoskaFail(true);
  area->setFGateAngle(1, 0.785f);
  // The gate's angle and its matrix are separate values, so both are set here and both are checked
  // after the restart.
  area->getFGateMT(1)->setMatrix(osg::Matrixd::rotate(0.785, 0, 0, 1));

  testing::internal::CaptureStdout();
  manager_->reInit(0);
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(0, area->isZmeikaFallen(0));
  EXPECT_TRUE(areatest::isIdentity(area->getZmeikaMT(0)));
  EXPECT_EQ(0.0f, area->getFGateAngle(1));
  EXPECT_TRUE(areatest::isIdentity(area->getFGateMT(1)));
  EXPECT_EQ(0, area->getDoskaProgress());
  EXPECT_FALSE(area->isDoskaFail());
  EXPECT_EQ(100, area->getFigurBalls());
  EXPECT_FALSE(area->isFigurRecording());
  EXPECT_EQ(osg::Vec3f(130, 50, 0), car->getPosition());
}

TEST_F(CarManagerTest, HeadlightsFollowTheModeAndTheElectrics) {
  manager_->init(true);
  addCars();
  osg::ref_ptr<osg::StateSet> stateSet = new osg::StateSet;
  osg::ref_ptr<osg::Group> lit = new osg::Group;
  lit->addChild(new osg::Group);
  manager_->initLights(stateSet.get());
  manager_->initLight2(lit.get());
  VornCarState* state = user_->getState();
  EXPECT_EQ(state->getHeadlight(), VornCarState::HEADLIGHT_OFF);
  ASSERT_NE(manager_->getUserCarLightUniform(), nullptr);
  EXPECT_EQ(stateSet->getUniform("userCarLight"), manager_->getUserCarLightUniform());
  EXPECT_EQ(user_->getShell()->getLightSource(), manager_->getUserLight1());
  EXPECT_TRUE(user_->getShell()->containsNode(manager_->getUserLight2()));

  // Full is the mode that needs the electrics. With them its beam is more tightly focused than the
  // dipped one (exponent 30 against 25) and fades more slowly with distance (linear attenuation
  // 0.02 against 0.1); without them it is dark.
  const struct {
    bool power;
    VornCarState::HeadlightMode mode;
    bool shining;
    float exponent;
    float linear;
  } cases[] = {
      {true, VornCarState::HEADLIGHT_DIPPED, true, 25.0f, 0.1f},
      {true, VornCarState::HEADLIGHT_FULL, true, 30.0f, 0.02f},
      {false, VornCarState::HEADLIGHT_DIPPED, true, 25.0f, 0.1f},  // dipped shine without the electrics
      {false, VornCarState::HEADLIGHT_FULL, false, 0, 0},
      {true, VornCarState::HEADLIGHT_OFF, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.power) + " " + std::to_string(c.mode));
    // The electrics are set first so that setUserLight decides with this case's power and not with
    // the last one's.
    state->setPowerEnabled(c.power);
    manager_->setUserLight(c.mode);
    EXPECT_EQ(state->getHeadlight(), c.mode);
    // Starts as the opposite of the expected value, so a get that writes nothing fails the check.
    bool uniform = !c.shining;
    manager_->getUserCarLightUniform()->get(uniform);
    EXPECT_EQ(uniform, c.shining);
    // Two lights must switch together: light 1 in the state set given to initLights, and light 2
    // on the child of the group given to initLight2.
    const osg::StateAttribute::GLModeValue want = c.shining ? osg::StateAttribute::ON : osg::StateAttribute::OFF;
    EXPECT_EQ(stateSet->getMode(GL_LIGHT0 + 1), want);
    EXPECT_EQ(lit->getChild(0)->getStateSet()->getMode(GL_LIGHT0 + 2), want);
    if (c.shining) {
      const osg::Light* l = manager_->getUserLight2()->getLight();
      EXPECT_FLOAT_EQ(l->getSpotExponent(), c.exponent);
      EXPECT_FLOAT_EQ(l->getLinearAttenuation(), c.linear);
      EXPECT_FLOAT_EQ(l->getSpotCutoff(), 40.0f);
      EXPECT_EQ(l->getAmbient(), osg::Vec4(2, 2, 2, 1));
    }
  }
}

TEST_F(CarManagerTest, CompCarsLightsTakeTheStateGiven) {
  manager_->init(true);
  addCars();
  // True and false each come twice in a row to show that the call sets the state and does not
  // toggle it: a toggle would be off again after the second true.
  const struct {
    bool argument;
    bool enabled;
  } calls[] = {{true, true}, {true, true}, {false, false}, {false, false}, {true, true}};
  for (const auto& c : calls) {
    manager_->setCompCarsLightsEnabled(c.argument);
    EXPECT_EQ(manager_->isCompCarsLighstEnabled(), c.enabled);
    for (const auto& car : comp_)
      EXPECT_EQ(car->getState()->getHeadlight(),
                c.enabled ? VornCarState::HEADLIGHT_DIPPED : VornCarState::HEADLIGHT_OFF);
    EXPECT_EQ(user_->getState()->getHeadlight(), VornCarState::HEADLIGHT_OFF);
  }
}

TEST_F(CarManagerTest, BodiesAreShownHereAndOnTheSlaves) {
  manager_->init(true);
  addCars();
  manager_->showStaticUserCarBody();
  EXPECT_TRUE(global_->isCameraOutside());
  // One message is written after each of the two requests and a third after none. The third must
  // hold 0 and 0, which shows that a request is sent once and that write clears it.
  DataConverter first;
  manager_->write(&first);
  manager_->showNormalUserCarBody();
  EXPECT_FALSE(global_->isCameraOutside());
  DataConverter second;
  manager_->write(&second);
  DataConverter third;
  manager_->write(&third);
  // That is 4 + 16 = 20 bytes before the two body numbers, so adding a car to addCars moves the
  // offset.
  const size_t flags = 4 + 4 * 4;  // parked-car flag and the four cars
  for (auto [c, inside, outside] : {std::tuple<DataConverter*, int, int>{&first, 0, 1}, {&second, 1, 0}, {&third, 0, 0}}) {
    c->load(c->bytes());
    std::string skip(flags, '\0');
    c->readBytes(&skip[0], flags);
    EXPECT_EQ(c->read4(), inside);
    EXPECT_EQ(c->read4(), outside);
  }
}

}  // namespace

TEST_F(CarManagerTest, ComputerCarsOfTheDemoGetTheirDriversOnlyWhereTheFrameRuns) {
  ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
  ::setenv("KVO_NO_AUDIO", "1", 1);
  Kvo2ParmClass().KVO2setSceneType(1);
  for (const bool primary : {true, false}) {
    SCOPED_TRACE(primary ? "primary master" : "slave");
    // Each pass needs its own manager, because the counts below expect five cars and not the sum
    // of both passes.
    manager_ = new VornCarManager();
    VornCarManager::setInstanceForTest(manager_.get());
    manager_->init(primary);
    testing::internal::CaptureStdout();
    manager_->createCars(5);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Number of cars: 5"));
    ASSERT_EQ(5u, manager_->getNumCars());
    // A slave gets the same five started cars with their bodies in the group, but no computer
    // driver, so there the first cast must give null.
    for (const auto& car : manager_->getCars()) {
      EXPECT_TRUE(car->getState()->isStarted());
      // No tram routes here: every car is a city car.
      EXPECT_EQ(primary, dynamic_cast<VornCompDriver3*>(car->getDriver()) != nullptr);
      EXPECT_FALSE(dynamic_cast<VornTramwayDriver*>(car->getDriver()));
    }
    EXPECT_EQ(5u, manager_->getCarsGroup()->getNumChildren());
  }
}
