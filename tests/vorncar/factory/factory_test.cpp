#include <scene/Kvo1MakeClass.h>
#include <params/Kvo2ParmClass.h>
#include <SceneGen.h>
#include "scene_network.h"
#include <roadnet/StateRecorder.h>
#include <cluster/VornCluster.h>
#include <roadnet/VornStreetManager.h>
#include <gtest/gtest.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include <unistd.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarFactory.h>
#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarPhysicsOld5.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornSizeVisitor.h>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgDB/WriteFile>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "factory/CarChoice.h"
#include "demo_install.h"
#include "cluster_pair.h"
#include "test_util.h"

namespace {

// A geode whose box is (lo, hi).
osg::Geode* boxGeode(const osg::Vec3& lo, const osg::Vec3& hi) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back(lo);
  v->push_back(hi);
  g->setVertexArray(v.get());
  g->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  return geode.release();
}

osg::Group* named(const std::string& name) {
  osg::Group* g = new osg::Group;
  g->setName(name);
  return g;
}

// A type held in memory with the given number of body variants.
CarNodesTypeDescription typeWithBodies(unsigned bodies) {
  CarNodesTypeDescription d;
  d.bodies = new osg::Group;
  for (unsigned k = 0; k < bodies; ++k) d.bodies->addChild(named("body" + std::to_string(k)));
  return d;
}

// A working folder with its drive D, the selector files and the monitor
// file, and fresh run-wide state; the factory registers with a single
// master of its own.
class CarFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.enter());
    ::setenv("KVO_NO_AUDIO", "1", 1);
    ::setenv("KVO_DRIVE_D", (dir_ / "drive_d").c_str(), 1);
    kvo::resetPathRoots();
    kvotest::writeText("__monitor.txt", "1\n0\n0\n");
    Kvo2ParmClass().KVO2setSceneType(1);
    // A plain run state and a recorder made in the test's folder, both
    // taken by the fixture's World.
    GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
    StateRecorder::instance();
  }
  void TearDown() override { dir_.leave(); }

  static void model(const std::string& path, osg::Node* node) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(osgDB::writeNodeFile(*node, path)) << path;
  }
  // A computer-car type folder: data.txt and its body variants.
  static void compType(const std::string& name, const std::string& data, unsigned bodies = 1) {
    const std::string f = "drive_d/dat_qvkvo/kvo_dat04/" + name + "/";
    for (unsigned k = 0; k < bodies; ++k) {
      osg::ref_ptr<osg::Group> body = named(name + std::to_string(k));
      model(f + "0" + std::to_string(k) + "carbod.ive", body.get());
    }
    kvotest::writeText(f + "data.txt", data);
  }
  static void compTypes() { kvotest::writeText("_p_dat04.txt", "D\n"); }

  VornCarFactory* factory() {
    if (!factory_.valid()) factory_ = new VornCarFactory(cluster_);
    return factory_.get();
  }
  // Keeps the car alive as long as the test (the cluster holds it too).
  VornCarEntity* keep(VornCarEntity* car) {
    if (car) cars_.push_back(car);
    return car;
  }
  static std::string nameOf(const VornCarEntity* car) {
    return car ? car->getPhysics()->getModelName() : std::string("none");
  }

  kvotest::WorkFolder dir_;
  // The test's run state and recorder; they go after its cars and factory.
  kvo::World world_;
  VornCluster cluster_;
  std::vector<osg::ref_ptr<VornCarEntity>> cars_;
  osg::ref_ptr<VornCarFactory> factory_;
};

}  // namespace

TEST(SizeVisitor, MeasuresGeodesInWorldCoordinates) {
  const auto under = [](osg::Group* parent, osg::Node* child) {
    parent->addChild(child);
    return parent;
  };
  const auto moved = [](const osg::Matrix& m) { return new osg::MatrixTransform(m); };
  osg::ref_ptr<osg::Camera> view = new osg::Camera;  // a relative camera inside the model
  view->setViewMatrix(osg::Matrix::translate(100, 100, 100));
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->addChild(under(view.get(), moved(osg::Matrix::translate(10, 0, 0))));
  under(static_cast<osg::Group*>(view->getChild(0)), boxGeode({-1, -2, 0}, {1, 2, 3}));

  const struct {
    const char* what;
    osg::ref_ptr<osg::Node> node;
    osg::Vec3 lo, hi;
  } cases[] = {
      {"translated", under(moved(osg::Matrix::translate(10, 0, 0)), boxGeode({-1, -2, 0}, {1, 2, 3})), {9, -2, 0},
       {11, 2, 3}},
      // Only the two corners turn: (-1, -2) goes to (2, -1), (1, 2) to (-2, 1).
      {"turned", under(moved(osg::Matrix::rotate(osg::PI_2, 0, 0, 1)), boxGeode({-1, -2, 0}, {1, 2, 3})),
       {-2, -1, 0}, {2, 1, 3}},
      {"two geodes", under(under(new osg::Group, boxGeode({0, 0, 0}, {1, 1, 1})), boxGeode({5, 5, 5}, {6, 6, 6})),
       {0, 0, 0}, {6, 6, 6}},
      {"camera on the way", root, {9, -2, 0}, {11, 2, 3}},
  };
  for (const auto& c : cases) {
    VornSizeVisitor v;
    c.node->accept(v);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.lo[i], v.getBoundingBox()._min[i], 1e-5) << c.what << " min " << i;
      EXPECT_NEAR(c.hi[i], v.getBoundingBox()._max[i], 1e-5) << c.what << " max " << i;
    }
  }

  // Neither an empty group nor an empty geode gives a box; the plan
  // editor's name is the same visitor.
  osg::ref_ptr<osg::Group> empty = new osg::Group;
  empty->addChild(new osg::Geode);
  empty->addChild(new osg::Group);
  SizeVisitor none;
  empty->accept(none);
  EXPECT_EQ(osg::Vec3(FLT_MAX, FLT_MAX, FLT_MAX), none.getBoundingBox()._min);
  EXPECT_EQ(osg::Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX), none.getBoundingBox()._max);
}

TEST(CarChoice, WeightedChoiceAndVariants) {
  const struct {
    std::vector<std::int32_t> weights;
    int n;
    std::vector<int> expected;  // for i = 0 .. n-1
  } cases[] = {
      {{1, 3}, 4, {0, 1, 1, 1}},
      {{0, 0}, 3, {-1, -1, -1}},
      {{-5, 1}, 2, {1, 1}},  // a negative weight counts as 0
      {{2, 0, 2}, 4, {0, 0, 2, 2}},
      // i*W overflows 32 bits: the third of four cars still gets the second type
      {{1 << 30, 1 << 30}, 4, {0, 0, 1, 1}},
      {{INT32_MAX, INT32_MAX, INT32_MAX}, 3, {0, 1, 2}},
      {{1}, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<int> got;
    for (int i = 0; i < c.n; ++i) got.push_back(vorncar::chooseWeighted(c.weights, i, c.n));
    EXPECT_EQ(c.expected, got) << "n " << c.n;
  }
  EXPECT_EQ(-1, vorncar::chooseWeighted({1}, 0, 0));  // no division by n = 0
  EXPECT_EQ(-1, vorncar::chooseWeighted({0, 1}, -1, 2));

  EXPECT_EQ(-1, vorncar::bodyVariant(5, 0));
  EXPECT_EQ(2, vorncar::bodyVariant(5, 3));

  // Trams: route = tram counter modulo the routes; fewer bodies than routes
  // give the last body; no routes or no bodies give none.
  const struct {
    std::uint32_t counter;
    unsigned routes, variants;
    int body;
    bool fewer;
  } trams[] = {{0, 2, 3, 0, false}, {1, 2, 3, 1, false}, {2, 2, 3, 0, false}, {0, 3, 2, 1, true},
               {4, 3, 2, 1, true},  {0, 0, 3, -1, false}, {0, 2, 0, -1, false}};
  for (const auto& t : trams) {
    const vorncar::TramBody b = vorncar::tramBody(t.counter, t.routes, t.variants);
    EXPECT_EQ(t.body, b.body) << t.counter << " " << t.routes << " " << t.variants;
    EXPECT_EQ(t.fewer, b.fewerBodies) << t.counter << " " << t.routes << " " << t.variants;
  }
}

TEST_F(CarFactoryTest, ParkedModelsAreMeasuredInListingOrder) {
  kvotest::writeText("_p_dat03.txt", "D\n");
  const std::string f = "drive_d/dat_qvkvo/kvo_dat03/";
  osg::ref_ptr<osg::Node> big = boxGeode({-2.5f, -1.0f, 0.0f}, {2.5f, 1.0f, 1.5f});
  osg::ref_ptr<osg::Node> small = boxGeode({-1.5f, -0.75f, 0.0f}, {1.5f, 0.75f, 1.0f});
  model(f + "b_van.ive", big.get());
  model(f + "a_mini.ive", small.get());
  kvotest::writeText(f + "notes.txt", "not a model\n");

  VornCarFactory* factory = this->factory();
  ASSERT_EQ(2, factory->getNumStaticCarTypes());
  EXPECT_DOUBLE_EQ(3.0, factory->buildStaticCar(0).length);
  EXPECT_DOUBLE_EQ(1.5, factory->buildStaticCar(0).width);
  EXPECT_DOUBLE_EQ(5.0, factory->buildStaticCar(1).length);
  EXPECT_DOUBLE_EQ(2.0, factory->buildStaticCar(1).width);
  EXPECT_EQ("D:\\dat_qvkvo\\kvo_dat03/", factory->getStaticCarsFolder());
}

TEST_F(CarFactoryTest, MissingSelectorsOrFoldersMeanNoCarsOfThatKind) {
  // No selector files at all.
  EXPECT_EQ(0, factory()->getNumStaticCarTypes());
  EXPECT_FALSE(factory()->areStaticCarsEnabled());
  EXPECT_EQ(nullptr, keep(factory()->buildCompCar(0, 1)));
  EXPECT_FALSE(factory()->areDynamicCarsEnabled());

  // Selectors naming a drive without the folders.
  factory_ = nullptr;
  kvotest::writeText("_p_dat03.txt", "D\n");
  compTypes();
  EXPECT_EQ(0, factory()->getNumStaticCarTypes());
  EXPECT_FALSE(factory()->areStaticCarsEnabled());
  EXPECT_EQ(nullptr, keep(factory()->buildCompCar(0, 1)));
  EXPECT_FALSE(factory()->areDynamicCarsEnabled());
}

TEST_F(CarFactoryTest, WeightsDealTheTypesInNameOrder) {
  compTypes();
  compType("b", "Probability\n3\n");
  compType("a", "Probability\n1\n");
  // Never dealt: the patrol folder, a tram while the streets have no tram
  // route, a file and a hidden folder.
  compType("patrol", "Probability\n100\n");
  compType("c_tram", "Probability\n100\nIsTramway\nTrue\n");
  compType(".hidden", "Probability\n100\n");
  kvotest::writeText("drive_d/dat_qvkvo/kvo_dat04/d_file", "Probability\n100\n");

  std::vector<std::string> got;
  for (int i = 0; i < 4; ++i) got.push_back(nameOf(keep(factory()->buildCompCar(i, 4))));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "b", "b"}), got);
  EXPECT_EQ(3u, factory()->getCompCarTypes().size());  // a, b, c_tram
  // The choices are recorded for a replay.
  StateRecorder* recorder = StateRecorder::instance();
  ASSERT_EQ(4, recorder->getNumCars());
  EXPECT_EQ("a", recorder->getCarType(0));
  EXPECT_EQ("b", recorder->getCarType(3));
  // Computer cars take the computer physics and every car its own number.
  ASSERT_EQ(4u, cars_.size());
  for (size_t k = 0; k < cars_.size(); ++k) {
    EXPECT_NE(nullptr, dynamic_cast<VornCarPhysicsComp*>(cars_[k]->getPhysics()));
    EXPECT_EQ(static_cast<int>(k), cars_[k]->getPhysics()->getID());
    EXPECT_EQ(VornCarState::COMP_CAR, cars_[k]->getState()->getCarMode());
  }
  EXPECT_EQ(4u, cluster_.activeObjectCount());

  // Asked by name: the patrol is refused, unknown names too, and a tram
  // without tram routes makes no car.
  EXPECT_EQ(nullptr, keep(factory()->buildCompCar("patrol", VornCarState::COMP_CAR)));
  EXPECT_EQ(nullptr, keep(factory()->buildCompCar("nothing", VornCarState::COMP_CAR)));
  EXPECT_EQ(nullptr, keep(factory()->buildCompCar("c_tram", VornCarState::COMP_CAR)));
  EXPECT_EQ(0u, factory()->getTramCounter());
}

TEST_F(CarFactoryTest, ZeroWeightsGiveNoCar) {
  compTypes();
  compType("a", "Probability\n0\n");
  compType("b", "Probability\n0\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, keep(factory()->buildCompCar(i, 3))) << i;
  EXPECT_EQ(0, StateRecorder::instance()->getNumCars());
  EXPECT_EQ(0u, cluster_.activeObjectCount());
}

TEST_F(CarFactoryTest, AReplayTakesTheRecordedTypesAndStopsAtTheRecordsEnd) {
  {
    osg::ref_ptr<StateRecorder> writer = new StateRecorder;
    writer->putCarType("b");
    kvotest::writeText("recordf2.b", writer->serialize(StateRecorder::FrameList()));
    kvotest::writeText("recordf2.b1", "");
  }
  StateRecorder::setInstanceForTest(new StateRecorder);
  ASSERT_TRUE(StateRecorder::instance()->fromFileMode());
  compTypes();
  compType("a", "Probability\n1\n");
  compType("b", "Probability\n1\n");
  EXPECT_EQ("b", nameOf(keep(factory()->buildCompCar(0, 2))));
  // The record holds one car: the second is reported and not built.
  EXPECT_EQ(nullptr, keep(factory()->buildCompCar(1, 2)));
  EXPECT_EQ(2u, factory()->getReplayCarCounter());
  EXPECT_EQ(1u, cluster_.activeObjectCount());
}

TEST_F(CarFactoryTest, OnlyUpperCaseBusMakesABus) {
  const struct {
    const char* name;
    VornCarState::CarType type;
  } cases[] = {{"BUS_liaz", VornCarState::BUS}, {"minibus", VornCarState::CAR},
               {"a_BUS", VornCarState::BUS},    {"Bus", VornCarState::CAR}};
  for (const auto& c : cases) {
    CarNodesTypeDescription d = typeWithBodies(1);
    VornCarEntity* car = keep(factory()->buildCar(c.name, d, VornCarState::COMP_CAR));
    ASSERT_NE(nullptr, car) << c.name;
    EXPECT_EQ(c.type, car->getState()->getCarType()) << c.name;
  }
}

TEST_F(CarFactoryTest, BodyVariantsFollowTheBuildCount) {
  CarNodesTypeDescription d = typeWithBodies(3);
  std::vector<int> got;
  for (int k = 0; k < 4; ++k) {
    ASSERT_NE(nullptr, keep(factory()->buildCar("sedan", d, VornCarState::COMP_CAR)));
    const VornCarFactory::ShellParts& p = factory()->getLastShellParts();
    got.push_back(p.bodyIndex);
    EXPECT_EQ(d.bodies->getChild(static_cast<unsigned>(p.bodyIndex)), p.body.get());
    // The interior is drawn near the eye only; a computer car has no needles.
    ASSERT_TRUE(p.interior.valid());
    EXPECT_EQ(-1, p.tramRoute);
    EXPECT_FALSE(p.speedArrow.valid());
  }
  EXPECT_EQ((std::vector<int>{1, 2, 0, 1}), got);
  EXPECT_EQ(4, d.buildCount);
}

TEST_F(CarFactoryTest, TypesThatCannotMakeACarAreReportedAndBuildNothing) {
  CarNodesTypeDescription noGroup;  // the group itself missing
  noGroup.bodies = nullptr;
  CarNodesTypeDescription noBodies = typeWithBodies(0);
  CarNodesTypeDescription tram = typeWithBodies(2);
  tram.isTramway = true;  // the streets have no tram route
  struct Case {
    const char* what;
    CarNodesTypeDescription* type;
    VornCarState::CarMode mode;
  } cases[] = {{"no body group", &noGroup, VornCarState::COMP_CAR},
               {"no body", &noBodies, VornCarState::COMP_CAR},
               {"user car without body", &noBodies, VornCarState::USER_CAR},
               {"tram without routes", &tram, VornCarState::COMP_CAR}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, keep(factory()->buildCar(c.what, *c.type, c.mode))) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("message 7:")) << c.what << ": " << err;
    EXPECT_EQ(0, c.type->buildCount) << c.what;
  }
  EXPECT_EQ(0u, factory()->getTramCounter());
  EXPECT_EQ(0u, cluster_.activeObjectCount());
}

TEST_F(CarFactoryTest, TheUserCarIsReadFromItsFolderWithItsCabinAndSound) {
  const std::string f = "vornData/vornCarData/usercars/v2107/";
  osg::ref_ptr<osg::Group> body = named("body");
  model(f + "00carbod.ive", body.get());
  kvotest::writeText(f + "data.txt", "Mass\n1350\nUseSpeedArrow\n1\nMaxEngineRPM\n5500\n");
  osg::ref_ptr<osg::Group> figure = named("figure");
  model(f + "kvazi_dr.ive", figure.get());
  kvotest::writeText("_figdrxy.txt", "1\n0 0\n");

  VornCarEntity* car = keep(factory()->buildUserCar("v2107"));
  ASSERT_NE(nullptr, car);
  auto* physics = dynamic_cast<VornCarPhysicsOld5*>(car->getPhysics());
  ASSERT_NE(nullptr, physics);
  EXPECT_EQ(1350.0, physics->getMass());
  EXPECT_EQ(5500.0, physics->getMaxEngineRpm());
  EXPECT_EQ(car->getShell(), physics->getCarNode());
  EXPECT_EQ(VornCarState::USER_CAR, car->getState()->getCarMode());
  // Without a needle model the speed needle is drawn; no tacho is asked for.
  const VornCarFactory::ShellParts& p = factory()->getLastShellParts();
  EXPECT_TRUE(p.speedArrow.valid());
  EXPECT_FALSE(p.tachoArrow.valid());
  EXPECT_EQ(0, p.bodyIndex);
  ASSERT_TRUE(p.kvaziDr.valid());  // the scene has a training area
  EXPECT_EQ("figure", p.kvaziDr->getName());
  EXPECT_TRUE(car->getShell()->getPAT()->containsNode(p.kvaziDr.get()));
  // A single master leads the run: the car is heard, with the user car's slots.
  ASSERT_NE(nullptr, car->getSound());
  EXPECT_EQ(car->getSound(), car->getState()->getSound());
  EXPECT_EQ("vornData/carSounds/default_car/starter.wav", car->getSound()->getStarter().file);
  EXPECT_EQ(4u, car->getSound()->getCrashes().size());
  EXPECT_EQ(1u, cluster_.activeObjectCount());

  // Outside the city the user car takes the outside physics.
  GlobalCarSimState::instance()->setOutsideCityMode(true);
  VornCarEntity* outside = keep(factory()->buildUserCar("v2107"));
  ASSERT_NE(nullptr, outside);
  EXPECT_NE(nullptr, dynamic_cast<VornCarPhysicsOld4*>(outside->getPhysics()));
  EXPECT_EQ(1, outside->getPhysics()->getID());
  // Without a training area in the scene there is no training figure.
  kvotest::writeText("_figdrxy.txt", "0\n");
  ASSERT_NE(nullptr, keep(factory()->buildUserCar("v2107")));
  EXPECT_FALSE(factory()->getLastShellParts().kvaziDr.valid());

  // A name that leaves the car folder is refused.
  EXPECT_EQ(nullptr, keep(factory()->buildUserCar("../v2107")));
  EXPECT_EQ(nullptr, keep(factory()->buildUserCar("missing")));
}

TEST_F(CarFactoryTest, OnlyTheLeadingProcessHearsItsCars) {
  VornCluster primary, slave;
  ASSERT_TRUE(kvotest::pairOnLoopback(primary, slave, vorn::Role::Slave));
  osg::ref_ptr<VornCarFactory> onPrimary = new VornCarFactory(primary);
  osg::ref_ptr<VornCarFactory> onSlave = new VornCarFactory(slave);
  CarNodesTypeDescription d = typeWithBodies(1);
  VornCarEntity* heard = keep(onPrimary->buildCar("sedan", d, VornCarState::COMP_CAR));
  VornCarEntity* silent = keep(onSlave->buildCar("sedan", d, VornCarState::COMP_CAR));
  ASSERT_NE(nullptr, heard);
  ASSERT_NE(nullptr, silent);
  EXPECT_NE(nullptr, heard->getSound());
  EXPECT_EQ(heard->getSound(), heard->getState()->getSound());
  EXPECT_EQ(nullptr, silent->getSound());
  EXPECT_EQ(nullptr, silent->getState()->getSound());
  // Both processes register the car all the same.
  EXPECT_EQ(1u, primary.activeObjectCount());
  EXPECT_EQ(1u, slave.activeObjectCount());
  slave.close();
  primary.close();
}

namespace {

// The process's street network with one tram route; an empty one again
// when the test ends.
struct EmptyNetwork : zelvutils::VornStreetManager {};

class TramRouteNetwork {
 public:
  TramRouteNetwork() {
    scenegen::Network net = scenegen::straightRoad(2);
    net.code(1, 2001);
    net.link();
    ok_ = kvotest::writeAndReadNetwork(scene_, net.bytes()) == 0;
    if (!ok_) return;
    saved_ = scene_;
    zelvutils::VornStreetManager::instance()->init(&scene_);
    zelvutils::VornStreetManager::instance()->initTramRoutes(&scene_);
  }
  ~TramRouteNetwork() {
    *zelvutils::VornStreetManager::instance() = EmptyNetwork();
    if (!ok_) return;
    scene_ = saved_;
    scene_.KVOfreeSt();
  }
  bool ok() const { return ok_; }

 private:
  Kvo1MakeClass scene_, saved_;
  bool ok_ = false;
};

osg::Node* childOf(osg::Group* g, unsigned k = 0) {
  return g && g->getNumChildren() > k ? g->getChild(k) : nullptr;
}

}  // namespace

TEST_F(CarFactoryTest, TheDemoDefaultCarGetsItsPartsInItsBody) {
  // The installation in a folder of its own, its drives with it.
  const std::string demo = dir_ / "demo";
  ASSERT_TRUE(kvotest::copyDemoInstallation(demo));
  ASSERT_EQ(0, ::chdir(demo.c_str()));
  ::setenv("KVO_DRIVE_D", (dir_ / "demo/drive_d").c_str(), 1);
  kvo::resetPathRoots();
  const std::string folder = userCarFolder("defaultCar");
  const CarNodesTypeDescription d = loadCarNodesTypeDescription(folder, true, false);
  ASSERT_TRUE(d.bodies.valid() && d.bodies->getNumChildren() > 0) << folder;

  VornCarEntity* car = keep(factory()->buildUserCar("defaultCar"));
  ASSERT_NE(nullptr, car);
  VornCarShell* shell = car->getShell();
  const VornCarFactory::ShellParts& p = factory()->getLastShellParts();
  ASSERT_TRUE(p.body.valid());
  EXPECT_EQ(p.body.get(), childOf(shell->getBodySwitch()));
  EXPECT_EQ(d.z0, shell->getZ0());
  EXPECT_EQ(p.interior.get(), shell->getInterior());
  ASSERT_EQ(4, shell->getNumWheelTransforms());
  for (int i = 0; i < 4; ++i) EXPECT_NE(nullptr, childOf(shell->getWheelTransform(i))) << i;
  // The steering wheel turns about the car's x axis at its data position.
  ASSERT_NE(nullptr, shell->getSteeringWheelTransform());
  EXPECT_NE(nullptr, childOf(shell->getSteeringWheelTransform()));
  EXPECT_EQ(osg::Vec3d(d.steeringWheelPos), shell->getSteeringWheelTransform()->getPosition());
  EXPECT_EQ(osg::Vec3f(1.f, 0.f, 0.f), shell->getSteeringWheelAxis());
  for (osg::Switch* lamp : {shell->getLeftIndicatorSwitch(), shell->getRightIndicatorSwitch(),
                            shell->getRearLampSwitch()}) {
    ASSERT_NE(nullptr, lamp);
    EXPECT_EQ(2u, lamp->getNumChildren());
  }
  ASSERT_NE(nullptr, shell->getSpeedArrow());
  ASSERT_NE(nullptr, shell->getTachoArrow());
  EXPECT_EQ(p.speedArrow.get(), childOf(shell->getSpeedArrow()));
  EXPECT_EQ(p.tachoArrow.get(), childOf(shell->getTachoArrow()));
  EXPECT_EQ(d.speedArrowUpSpeed, shell->getSpeedArrowUpSpeed());
  EXPECT_EQ(d.tachoArrowAngleFactor, shell->getTachoArrowAngleFactor());
  ASSERT_NE(nullptr, shell->getWipers());
  EXPECT_EQ(2u, shell->getWipers()->getNumChildren());
  EXPECT_EQ(d.wiperLeftPos, shell->getWiperLeftPos());
  // The set-up data the eye, mirrors and rain drops are placed by.
  EXPECT_EQ(d.driverPosition, shell->getDriverPosition());
  EXPECT_EQ(d.centerMirrorOn, shell->isCenterMirror());
  EXPECT_EQ(d.leftMirrorPos, shell->getLeftMirrorPos());
  EXPECT_EQ(d.rightRTTCamZAngle, shell->getRightRTTCamZAngle());
  EXPECT_EQ(d.rainDropFrontPos, shell->getRainDropFrontPos());
  EXPECT_EQ(d.rainDropRightRectangleSize, shell->getRainDropRightRectangleSize());
  // The sound moves with the body.
  ASSERT_NE(nullptr, car->getSound());
  EXPECT_TRUE(shell->getPAT()->containsNode(car->getSound()));
}

TEST_F(CarFactoryTest, ATramGetsItsDoorsPlateAndRouteAndNoCabin) {
  TramRouteNetwork network;
  ASSERT_TRUE(network.ok());
  ASSERT_EQ(1u, zelvutils::VornStreetManager::instance()->getMaxTramRoutes());
  CarNodesTypeDescription d = typeWithBodies(2);
  d.isTramway = true;
  d.z0 = -0.6;
  d.wheel = named("wheel");
  d.staticBody = named("static");
  d.frontDoor = named("front door");
  d.backDoor = named("back door");
  d.numbers = new osg::Group;
  d.numbers->addChild(named("plate 7"));
  d.dimmedHeadlights = named("dimmed");
  d.maslo = named("oil");
  d.steeringWheel = named("steering wheel");
  d.useSteeringWheel = d.useSpeedArrow = true;  // a computer car shows no cabin

  VornCarEntity* tram = keep(factory()->buildCar("tram_71", d, VornCarState::COMP_CAR));
  ASSERT_NE(nullptr, tram);
  VornCarShell* shell = tram->getShell();
  ASSERT_NE(nullptr, shell->getFrontDoor());
  ASSERT_NE(nullptr, shell->getBackDoor());
  EXPECT_EQ(d.frontDoor.get(), childOf(shell->getFrontDoor()));
  EXPECT_EQ(d.backDoor.get(), childOf(shell->getBackDoor()));
  EXPECT_EQ(d.numbers->getChild(0), shell->getNumber());
  EXPECT_EQ(0, shell->getTramRouteNumber());
  EXPECT_EQ(d.bodies->getChild(0), childOf(shell->getBodySwitch(), 0));
  EXPECT_EQ(d.staticBody.get(), childOf(shell->getBodySwitch(), 1));
  EXPECT_EQ(-0.6, shell->getZ0());
  EXPECT_EQ(4, shell->getNumWheelTransforms());
  EXPECT_EQ(d.dimmedHeadlights.get(), childOf(shell->getDimmedHeadlightsSwitch()));
  EXPECT_EQ(d.maslo.get(), childOf(shell->getMasloSwitch()));
  EXPECT_EQ(nullptr, shell->getSteeringWheelTransform());
  EXPECT_EQ(nullptr, shell->getSpeedArrow());
  EXPECT_EQ(nullptr, shell->getWipers());
  EXPECT_TRUE(shell->getPAT()->containsNode(tram->getSound()));

  // Doors belong to trams only.
  d.isTramway = false;
  VornCarEntity* bus = keep(factory()->buildCar("BUS_liaz", d, VornCarState::COMP_CAR));
  ASSERT_NE(nullptr, bus);
  EXPECT_EQ(nullptr, bus->getShell()->getFrontDoor());
  EXPECT_EQ(nullptr, bus->getShell()->getNumber());
  EXPECT_EQ(-1, bus->getShell()->getTramRouteNumber());
}
