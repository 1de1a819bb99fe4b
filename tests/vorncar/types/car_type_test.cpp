/*
 * Checks how a car folder becomes a CarNodesTypeDescription: which model file lands in which node,
 * how the text files set numbers, and which input is refused. The fixture tests work in a folder
 * of their own, write models or text below car/, load it and compare the fields with defaults or
 * planted values. Models are empty groups named after their file, so a node's name tells where it
 * came from. Files stay between the loads of one test, so loops rewrite or remove them before the
 * next case. Refusals are judged by the message on stderr together with the fields that kept their
 * values.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorncar/CarNodesTypeDescription.h>

#include <osg/MatrixTransform>
#include <osg/PolygonOffset>
#include <osgDB/WriteFile>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "test_util.h"

namespace {

// The default angles are compared with EXPECT_EQ, so this has to round to the same double as the
// loader's own value.
constexpr double kPi = 3.14159265358979323846;

// A working folder with the default wiper and an empty car folder "car".
class CarTypeTest : public ::testing::Test {
 protected:
  // Entering the folder comes first because all later paths are relative to it. A fatal failure
  // here skips the test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(dir_.enter());
    ASSERT_EQ(0, std::system("mkdir -p vornData/vornCarData/defaultCar car"));
    // The name differs from any file name, so a test can tell the shared default from a wiper.ive
    // of the car itself.
    model("vornData/vornCarData/defaultCar/wiper.ive", "defaultWiper");
  }
  void TearDown() override { dir_.leave(); }

  // Writes an empty group, since the loader's sorting into nodes can be checked by name without
  // geometry. A failed ASSERT returns from this helper only; the calling test is marked as failed
  // but goes on.
  static void model(const std::string& path, const std::string& name) {
    osg::ref_ptr<osg::Group> g = new osg::Group;
    g->setName(name);
    ASSERT_TRUE(osgDB::writeNodeFile(*g, path)) << path;
  }
  static void carModel(const std::string& file) { model("car/" + file, file); }
  // The path is relative to the working folder, not to the car folder: Scene000.ist lies beside
  // "car", so callers write "car/" themselves.
  static void text(const std::string& file, const std::string& content) { kvotest::writeText(file, content); }
  // The cabin flag decides whether the indicator groups are built; the outside flag decides
  // whether data2.txt is read. Both are off unless a test depends on them.
  static CarNodesTypeDescription load(bool cabin = false, bool outside = false) {
    return loadCarNodesTypeDescription("car", cabin, outside);
  }

  kvotest::WorkFolder dir_;
};

// Turns a null node into a printable word, so a missing model shows up as a failed comparison
// instead of a crash.
std::string nameOf(const osg::Node* n) { return n ? n->getName() : std::string("null"); }

// The values a description keeps when no text file of the folder sets them. They are compared
// exactly, because nothing has been parsed or computed on the way.
void expectDefaults(const CarNodesTypeDescription& d) {
  EXPECT_EQ(1500.0, d.mass);
  EXPECT_EQ(0.82, d.height);
  EXPECT_EQ(0.35, d.heightCG);
  EXPECT_FALSE(d.hasRearWheelDist2);
  EXPECT_EQ((std::vector<double>{30000, 18000, 13000, 9000, 7000}), d.gearForces);
  EXPECT_EQ(osg::Vec3f(0.173f, 0.24f, 0.5f), d.driverPosition);
  EXPECT_EQ(kPi / 2.0, d.arrowsPlaneAngle);
  EXPECT_EQ(3.0 * kPi / 4.0, d.wiperEndAngle);
  EXPECT_EQ(1, d.probability);
  EXPECT_FALSE(d.isTramway);
  EXPECT_EQ("vornData/carSounds/default_car/acc1001_default.wav", d.soundFile);
  EXPECT_EQ(-1.0, d.speedArrowAngleFactor);  // derived only after a data.txt
}

}  // namespace

// List-like parts come back as valid groups without children, so users can walk them without a
// null check; parts for one model come back null. The wiper is the exception and falls back to the
// shared default.
TEST_F(CarTypeTest, EmptyFolderWithAndWithoutCabin) {
  for (bool cabin : {false, true}) {
    SCOPED_TRACE(cabin ? "cabin" : "no cabin");
    const CarNodesTypeDescription d = load(cabin);
    expectDefaults(d);
    ASSERT_TRUE(d.bodies.valid());
    EXPECT_EQ(0u, d.bodies->getNumChildren());
    // The interior holds one transform even without cabin models. Cabin models go below that
    // transform, not directly below the interior.
    ASSERT_EQ(1u, d.interior->getNumChildren());
    auto* inside = dynamic_cast<osg::MatrixTransform*>(d.interior->getChild(0));
    ASSERT_NE(nullptr, inside);
    EXPECT_EQ(0u, inside->getNumChildren());
    EXPECT_EQ(0u, d.numbers->getNumChildren());
    EXPECT_EQ(0u, d.flashingLight->getNumChildren());
    EXPECT_EQ("defaultWiper", nameOf(d.wiper.get()));
    for (const osg::Node* n : {d.staticBody.get(), d.wheel.get(), d.steeringWheel.get(), d.rearLampsOn.get(),
                               d.rearLampsOff.get(), d.dimmedHeadlights.get(), d.maslo.get(), d.kvaziDr.get(),
                               d.frontDoor.get(), d.backDoor.get(), d.hideScreen.get()})
      EXPECT_EQ(nullptr, n);
    EXPECT_EQ(nullptr, d.speedArrow.get());
    EXPECT_EQ(nullptr, d.tachoArrow.get());
    for (const osg::Node* n : {d.leftIndicatorOn.get(), d.leftIndicatorOff.get(), d.rightIndicatorOn.get(),
                               d.rightIndicatorOff.get()}) {
      // Without the cabin flag the four indicator nodes are not created at all, which differs from
      // a cabin whose indicator models are missing.
      if (!cabin) {
        EXPECT_EQ(nullptr, n);
        continue;
      }
      const osg::Group* g = n ? n->asGroup() : nullptr;
      ASSERT_NE(nullptr, g);
      // The transform for the arrow exists even with no arrow model. With a lamp model present it
      // comes second, as the next test shows; here it is the sole child.
      ASSERT_EQ(1u, g->getNumChildren());
      const auto* t = dynamic_cast<const osg::MatrixTransform*>(g->getChild(0));
      ASSERT_NE(nullptr, t);
      EXPECT_EQ(0u, t->getNumChildren());
    }
  }
}

// The files are written with 02 before 01 and tmvnum01 before tmvnum00, so the ascending order
// checked below can't come from the order of creation.
TEST_F(CarTypeTest, ModelsTakeTheirPlaces) {
  for (const char* f : {"02carbod.ive", "01carbod.ive", "tmvnum01.ive", "tmvnum00.ive", "00carint.ive",
                        "wo_light.ive", "00carkol.ive", "arwspeed.ive", "migalka_on.ive", "wiper.ive",
                        "00migl_1.ive", "00arwl_1.ive", "00torped.ive", "door_front.ive"})
    carModel(f);
  const CarNodesTypeDescription d = load(true);
  // Listings go by name, whatever order the folder keeps.
  ASSERT_EQ(2u, d.bodies->getNumChildren());
  EXPECT_EQ("01carbod.ive", d.bodies->getChild(0)->getName());
  EXPECT_EQ("02carbod.ive", d.bodies->getChild(1)->getName());
  // The loader gives each body a polygon offset; the planted groups carry no state set, so finding
  // one proves that the loader added it.
  const osg::StateSet* ss = d.bodies->getChild(0)->getStateSet();
  ASSERT_NE(nullptr, ss);
  EXPECT_NE(nullptr, ss->getAttribute(osg::StateAttribute::POLYGONOFFSET));
  ASSERT_EQ(2u, d.numbers->getNumChildren());
  EXPECT_EQ("tmvnum00.ive", d.numbers->getChild(0)->getName());
  const osg::Group* inside = d.interior->getChild(0)->asGroup();
  ASSERT_EQ(2u, inside->getNumChildren());
  EXPECT_EQ("00carint.ive", inside->getChild(0)->getName());
  EXPECT_EQ("wo_light.ive", inside->getChild(1)->getName());
  EXPECT_EQ("00carkol.ive", nameOf(d.wheel.get()));
  EXPECT_EQ("wiper.ive", nameOf(d.wiper.get()));
  EXPECT_EQ("door_front.ive", nameOf(d.frontDoor.get()));
  EXPECT_EQ("00torped.ive", nameOf(d.hideScreen.get()));
  ASSERT_TRUE(d.speedArrow.valid());
  EXPECT_EQ("arwspeed.ive", d.speedArrow->getChild(0)->getName());
  // Turning (0, 0, 1) by -90 degrees about x gives y = -sin(-90) = 1, so the needle's up axis ends
  // along y.
  const osg::Vec3d up = d.speedArrow->getAttitude() * osg::Vec3d(0, 0, 1);
  EXPECT_NEAR(1.0, up.y(), 1e-9);  // -90 degrees about x
  // Only the lit flashing light exists: it is the one child, dark.
  ASSERT_EQ(1u, d.flashingLight->getNumChildren());
  EXPECT_FALSE(d.flashingLight->getValue(0));
  const osg::Group* leftOn = d.leftIndicatorOn->asGroup();
  ASSERT_EQ(2u, leftOn->getNumChildren());
  EXPECT_EQ("00migl_1.ive", leftOn->getChild(0)->getName());
  // The arrow sits one level deeper than the lamp, inside its own transform, so it can be placed
  // without moving the lamp.
  EXPECT_EQ("00arwl_1.ive", leftOn->getChild(1)->asGroup()->getChild(0)->getName());
  // Copies share the models.
  const CarNodesTypeDescription copy = d;
  EXPECT_EQ(d.bodies.get(), copy.bodies.get());
}

// data.txt is read in pairs: a line containing a key, then a line with its value. Each row covers
// one rule of that format and names the fields it must and must not touch.
TEST_F(CarTypeTest, DataTxtKeysAndValues) {
  struct Case {
    const char* name;
    const char* data;
    std::function<void(const CarNodesTypeDescription&)> check;
  };
  const Case cases[] = {
      {"key inside a longer word", "TotalMass of the car\n900\n", [](auto& d) { EXPECT_EQ(900.0, d.mass); }},
      {"HeightCG before Height", "HeightCG\n0.5\n",
       [](auto& d) {
         // The line "HeightCG" also contains "Height", so the longer key has to win. If the
         // shorter one were tried first, 0.5 would end up in the height.
         EXPECT_EQ(0.5, d.heightCG);
         EXPECT_EQ(0.82, d.height);
       }},
      {"Height", "Height\n1.4\n", [](auto& d) { EXPECT_EQ(1.4, d.height); }},
      {"RearWheelDist2 sets the flag", "RearWheelDist2\n-1.5\n",
       [](auto& d) {
         // A negative distance is accepted here. The flag records that the key was present,
         // because the number alone can't tell a given value from a default.
         EXPECT_EQ(-1.5, d.rearWheelDist2);
         EXPECT_TRUE(d.hasRearWheelDist2);
       }},
      {"RearWheelDist alone", "RearWheelDist\n0.9\n",
       [](auto& d) {
         EXPECT_EQ(0.9, d.rearWheelDist);
         EXPECT_FALSE(d.hasRearWheelDist2);
       }},
      {"ProbabilityMagistral before Probability", "ProbabilityMagistral\n4\nProbability\n7\n",
       [](auto& d) {
         // Again one key contains the other: the first pair must give 4 to the longer key and
         // leave the shorter one free for the 7.
         EXPECT_EQ(4, d.probabilityMagistral);
         EXPECT_EQ(7, d.probability);
       }},
      {"lower-case true is no tram", "IsTramway\ntrue\n", [](auto& d) { EXPECT_FALSE(d.isTramway); }},
      {"True makes a tram", "IsTramway\nTrue\n", [](auto& d) { EXPECT_TRUE(d.isTramway); }},
      {"degrees become radians", "ArrowsPlaneAngle\n90\nZeroSpeedAngle\n180\n",
       [](auto& d) {
         // 90 * pi / 180 = pi / 2 and 180 * pi / 180 = pi. The comparison allows a few last-place
         // units for the conversion.
         EXPECT_DOUBLE_EQ(kPi / 2.0, d.arrowsPlaneAngle);
         EXPECT_DOUBLE_EQ(kPi, d.zeroSpeedAngle);
       }},
      {"max wheel angle stays in degrees", "MaxWheelAngle\n35\n", [](auto& d) { EXPECT_EQ(35.0, d.maxWheelAngle); }},
      {"switches are integers above 0", "CenterMirrorOn\n0\nLeftMirrorOn\n-1\nUseSpeedArrow\n1\n",
       [](auto& d) {
         EXPECT_FALSE(d.centerMirrorOn);
         EXPECT_FALSE(d.leftMirrorOn);
         EXPECT_TRUE(d.useSpeedArrow);
       }},
      {"no number reads as 0", "Length\nabc\n", [](auto& d) { EXPECT_EQ(0.0, d.length); }},
      // The physics divides by the moment of inertia: 0 is refused.
      {"no moment of inertia", "Inertia\nabc\n", [](auto& d) { EXPECT_EQ(500.0, d.inertia); }},
      {"sound file without its line end", "SoundFile\nvornData/carSounds/x.wav\r\n",
       [](auto& d) { EXPECT_EQ("vornData/carSounds/x.wav", d.soundFile); }},
      {"three numbers", "DriverPosition\n0.1 0.2 0.3\n",
       [](auto& d) { EXPECT_EQ(osg::Vec3f(0.1f, 0.2f, 0.3f), d.driverPosition); }},
      {"a short line keeps the rest", "SpeedPos\n0.9\nRainDropLeftRectangleSize\n0.8\n",
       [](auto& d) {
         // Only the first component is given, so y and z keep their defaults 0.285 and 0.36
         // instead of becoming 0.
         EXPECT_EQ(osg::Vec3f(0.9f, 0.285f, 0.36f), d.speedPos);
         EXPECT_EQ(osg::Vec2f(0.8f, 0.37f), d.rainDropLeftRectangleSize);
       }},
      {"cabin light numbers that parse", "CabinLightIntensity\n0.2 0.3 x\n",
       [](auto& d) {
         // Parsing stops at the x: the first two numbers are stored and the third keeps its
         // default of 1.
         EXPECT_EQ(0.2, d.cabinLightIntensity[0]);
         EXPECT_EQ(0.3, d.cabinLightIntensity[1]);
         EXPECT_EQ(1.0, d.cabinLightIntensity[2]);
       }},
      {"key on the last line sets nothing", "Mass\n1200\nWidth", [](auto& d) {
         // "Width" has no following line to take a value from, so the default 1.21 stays.
         EXPECT_EQ(1200.0, d.mass);
         EXPECT_EQ(1.21, d.width);
       }},
      {"a value line is not a key line", "Length\nWidth\nMass\n1100\n",
       [](auto& d) {
         // The line after "Length" is used up as its value. "Width" holds no number and reads as
         // 0, it does not start a pair of its own, and reading goes on with "Mass" as the next
         // key.
         EXPECT_EQ(0.0, d.length);
         EXPECT_EQ(1100.0, d.mass);
         EXPECT_EQ(1.21, d.width);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole file is replaced and the folder loaded again, so no value carries over from the
    // row before.
    text("car/data.txt", c.data);
    c.check(load());
  }
}

// A needle factor is radians per unit of speed or RPM. A negative factor, such as the default -1,
// means that it is derived from the angle and the reference value; a given 0 is kept as it is.
TEST_F(CarTypeTest, NeedleFactors) {
  struct Case {
    const char* data;
    double speedFactor, tachoFactor, upSpeed;
  };
  // A quarter turn over the default reference of 110: 1.5708 / 110 is about 0.01428 radians per
  // unit. In the third row below, 270 degrees over 220 gives (3 pi / 2 - pi / 2) / 220 = pi / 220,
  // for the speed needle alone.
  const double derived = (kPi - kPi / 2.0) / 110.0;
  const Case cases[] = {
      {"Mass\n1\n", derived, derived, 110.0},
      {"SpeedArrowAngleFactor\n0\nTachoArrowAngleFactor\n-2\n", 0.0, derived, 110.0},
      {"SpeedArrowUpSpeed\n220\nZeroSpeedAngle\n270\n", kPi / 220.0, derived, 220.0},
      // A reference of 0 would divide by zero: 110 is kept.
      {"SpeedArrowUpSpeed\n0\nTachoArrowUpRPM\n0\n", derived, derived, 110.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    text("car/data.txt", c.data);
    const CarNodesTypeDescription d = load();
    EXPECT_DOUBLE_EQ(c.speedFactor, d.speedArrowAngleFactor);
    EXPECT_DOUBLE_EQ(c.tachoFactor, d.tachoArrowAngleFactor);
    // The reference itself must also stay at 110 when 0 is refused, not merely the factor computed
    // from it.
    EXPECT_EQ(c.upSpeed, d.speedArrowUpSpeed);
    EXPECT_EQ(110.0, d.tachoArrowUpRPM);
    EXPECT_TRUE(std::isfinite(d.speedArrowAngleFactor));
  }
}

// Three loads of one folder. Without data.txt the override is ignored; with it the override wins;
// an override with one number replaces x alone, and y and z come from data.txt, not from the
// defaults.
TEST_F(CarTypeTest, OverrideOnlyAfterDataTxt) {
  text("car/override.txt", "0.3 0.4 0.6\n");
  EXPECT_EQ(osg::Vec3f(0.173f, 0.24f, 0.5f), load().driverPosition);
  text("car/data.txt", "DriverPosition\n0.1 0.2 0.3\n");
  EXPECT_EQ(osg::Vec3f(0.3f, 0.4f, 0.6f), load().driverPosition);
  text("car/override.txt", "0.7\n");
  EXPECT_EQ(osg::Vec3f(0.7f, 0.2f, 0.3f), load().driverPosition);
}

// data1.txt holds the maximum force and five gear forces, forces.txt percentages for the brake and
// the five gears. Each counts only when at least six numbers can be read; fewer leave all the
// fields as they were.
TEST_F(CarTypeTest, ForceAndGearFiles) {
  struct Case {
    const char* name;
    const char* data1;  // null: no file
    const char* forces;
    double maxForce, brake;
    std::vector<double> gears;
  };
  // In the percentage rows 50 gives a brake factor of 0.5 and the sixth number scales the fifth
  // gear: 7000 * 200 / 100 = 14000. With data1.txt present its forces are scaled instead: 500 * 2
  // = 1000.
  const Case cases[] = {
      {"five numbers change nothing", "1 2 3 4 5", nullptr, 10000.0, 1.0, {30000, 18000, 13000, 9000, 7000}},
      {"six numbers replace all", "9000\n100 200 300 400 500\n", nullptr, 9000.0, 1.0, {100, 200, 300, 400, 500}},
      {"percentages scale the defaults", nullptr, "50\n100\n100\n100\n100\n200\n1\n100\n", 10000.0, 0.5,
       {30000, 18000, 13000, 9000, 14000}},
      {"percentages scale data1.txt", "9000 100 200 300 400 500", "50\n100\n100\n100\n100\n200\n1\n100\n", 9000.0,
       0.5, {100, 200, 300, 400, 1000}},
      {"five percentages change nothing", nullptr, "50\n100\n100\n100\n100\n", 10000.0, 1.0,
       {30000, 18000, 13000, 9000, 7000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null entry means that the file must be absent, so what the previous row wrote has to go
    // first.
    std::remove("car/data1.txt");
    std::remove("car/forces.txt");
    if (c.data1) text("car/data1.txt", c.data1);
    if (c.forces) text("car/forces.txt", c.forces);
    const CarNodesTypeDescription d = load();
    EXPECT_EQ(c.maxForce, d.maxForce);
    EXPECT_EQ(c.brake, d.brakeFactor);
    EXPECT_EQ(c.gears, d.gearForces);
  }
  text("car/data2.txt", "0.5 2.5\n");
  // The same file is ignored without the outside flag, so the factor stays at 1.
  EXPECT_EQ(1.0, load(false, false).gravityFactor);
  const CarNodesTypeDescription outside = load(false, true);
  EXPECT_EQ(0.5, outside.gravityFactor);
  EXPECT_EQ(2.5, outside.force1Factor);
  text("car/data3.txt", "1\n1\n");
  EXPECT_EQ(1, load().gear1Mode);
  EXPECT_EQ(1, load().gear2Mode);
  // With one number of two, even the mode that could be read stays 0: both are taken or neither.
  text("car/data3.txt", "1\n");
  EXPECT_EQ(0, load().gear1Mode);
}

// For a tram the second number of Scene000.ist replaces the probability from data.txt, cut down to
// an integer: 3.7 becomes 3. With fewer than two numbers the value from data.txt, 5, stays.
TEST_F(CarTypeTest, TramCountFromTheScene) {
  text("Scene000.ist", "2.0 3.7\n");
  text("car/data.txt", "Probability\n5\n");
  EXPECT_EQ(5, load().probability);  // no tram: the scene file is not read
  text("car/data.txt", "Probability\n5\nIsTramway\nTrue\n");
  EXPECT_EQ(3, load().probability);
  text("Scene000.ist", "2.0\n");
  EXPECT_EQ(5, load().probability);
  // Read as the simulator reads the factor: a byte-order mark is no part
  // of the text, the numbers may stand on two lines.
  text("Scene000.ist", "\xEF\xBB\xBF" "1.5\n4\n");
  // The string above is written in two pieces because a digit straight after \xBF would be read as
  // part of the hex escape.
  EXPECT_EQ(4, load().probability);
}

// Values the physics cannot use (it divides by the mass, the moment of
// inertia, the wheel radius, the track and the wheel base; a number that is
// none, or too large, reaches the car's position) are refused at loading
// with message 7 naming the file and the key: the field keeps its value.
TEST_F(CarTypeTest, ValuesThePhysicsCannotUseAreRefused) {
  struct Case {
    const char* file;
    const char* text;
    const char* named;  // in the message
    std::function<void(const CarNodesTypeDescription&)> check;
  };
  // The expected values come from a default-constructed description. The checks hold it by
  // reference, so it must outlive the table.
  const CarNodesTypeDescription def;
  // The Mass rows cover zero, not a number, a negative and an overflow to infinity. 1e-320 is
  // above zero, yet dividing by it would overflow, and 99999999999 does not fit into an int.
  const Case cases[] = {
      {"data.txt", "Mass\n0\n", "Mass", [&](auto& d) { EXPECT_EQ(def.mass, d.mass); }},
      {"data.txt", "Mass\nnan\n", "Mass", [&](auto& d) { EXPECT_EQ(def.mass, d.mass); }},
      {"data.txt", "Mass\n-1350\n", "Mass", [&](auto& d) { EXPECT_EQ(def.mass, d.mass); }},
      {"data.txt", "Mass\n1e400\n", "Mass", [&](auto& d) { EXPECT_EQ(def.mass, d.mass); }},
      {"data.txt", "Inertia\n0\n", "Inertia", [&](auto& d) { EXPECT_EQ(def.inertia, d.inertia); }},
      {"data.txt", "WheelRadius\n-0.3\n", "WheelRadius", [&](auto& d) { EXPECT_EQ(def.wheelRadius, d.wheelRadius); }},
      {"data.txt", "LateralWheelDist\n0\n", "LateralWheelDist",
       [&](auto& d) { EXPECT_EQ(def.lateralWheelDist, d.lateralWheelDist); }},
      {"data.txt", "FrontWheelDist\n-1\nRearWheelDist\n0.5\n", "FrontWheelDist + RearWheelDist",
       [&](auto& d) {
         // The sum is what counts: -1 + 0.5 = -0.5 is no usable wheel base. Both distances go back
         // to their defaults, since keeping one of them would mix two sources.
         EXPECT_EQ(def.frontWheelDist, d.frontWheelDist);
         EXPECT_EQ(def.rearWheelDist, d.rearWheelDist);
       }},
      {"data.txt", "CarMaxSpeed\ninf\n", "CarMaxSpeed", [&](auto& d) { EXPECT_EQ(def.carMaxSpeed, d.carMaxSpeed); }},
      {"data.txt", "MaxEngineRPM\n0\n", "MaxEngineRPM", [&](auto& d) { EXPECT_EQ(def.maxEngineRpm, d.maxEngineRpm); }},
      {"data.txt", "DriverPosition\nnan 0.2 0.3\n", "DriverPosition",
       [&](auto& d) { EXPECT_EQ(def.driverPosition, d.driverPosition); }},
      {"data.txt", "SpeedArrowUpSpeed\n1e-320\n", "SpeedArrowUpSpeed",
       [&](auto& d) { EXPECT_TRUE(std::isfinite(d.speedArrowAngleFactor)); }},
      {"data.txt", "Probability\n99999999999\n", "Probability", [&](auto& d) { EXPECT_EQ(1, d.probability); }},
      {"data1.txt", "nan 1 2 3 4 5", "data1.txt", [&](auto& d) {
         // One bad number refuses the whole file, including the five good ones after it.
         EXPECT_EQ(def.maxForce, d.maxForce);
         EXPECT_EQ(def.gearForces, d.gearForces);
       }},
      {"data1.txt", "9000 100 -200 300 400 500", "data1.txt", [&](auto& d) { EXPECT_EQ(def.gearForces, d.gearForces); }},
      {"data1.txt", "9000 100 200 300 400 1e400", "data1.txt", [&](auto& d) { EXPECT_EQ(def.gearForces, d.gearForces); }},
      {"data2.txt", "nan 1", "data2.txt", [&](auto& d) { EXPECT_EQ(def.gravityFactor, d.gravityFactor); }},
      {"forces.txt", "-50\n100\n100\n100\n100\n100\n", "forces.txt", [&](auto& d) { EXPECT_EQ(1.0, d.brakeFactor); }},
      {"data3.txt", "2\n1\n", "data3.txt", [&](auto& d) { EXPECT_EQ(0, d.gear1Mode); }},
      {"override.txt", "inf 0 0\n", "override.txt", [&](auto& d) {
         EXPECT_EQ(osg::Vec3f(0.1f, 0.2f, 0.3f), d.driverPosition);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text);
    for (const char* f : {"data.txt", "override.txt", "data1.txt", "data2.txt", "forces.txt", "data3.txt"})
      std::remove((std::string("car/") + f).c_str());
    // override.txt is read only when data.txt exists, so the other files get a valid one beside
    // them. Its position is what the override.txt row expects to survive.
    if (std::string(c.file) != "data.txt") text("car/data.txt", "DriverPosition\n0.1 0.2 0.3\n");
    text(std::string("car/") + c.file, c.text);
    testing::internal::CaptureStderr();
    // The outside flag is needed here, or data2.txt would not be read and no message would appear.
    const CarNodesTypeDescription d = load(false, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(err, 7, c.named)) << err;
    c.check(d);
  }
}

// What a hostile user leaves in a car folder: a file that is no regular
// file, or larger than its format, is said with message 5 and read as
// missing; a model that is no regular file is not read at all.
TEST_F(CarTypeTest, HostileFilesAreRefusedUnread) {
  for (const char* f : {"data.txt", "override.txt", "data1.txt", "data2.txt", "forces.txt", "data3.txt"}) {
    const std::string path = std::string("car/") + f;
    struct Case {
      const char* what;
      std::function<bool()> plant;
    };
    // The lambdas hold path by reference and run within the same round of the outer loop. The last
    // row writes 107200 characters, twice 53600.
    const Case cases[] = {
        {"a link to /dev/zero", [&] { return kvotest::plant(path, kvotest::NotAFile::DevZero); }},
        {"a FIFO", [&] { return kvotest::plant(path, kvotest::NotAFile::Fifo); }},
        {"a folder", [&] { return kvotest::plant(path, kvotest::NotAFile::Folder); }},
        {"twice the limit", [&] { return kvotest::plantSized(path, 2 * 2 * 67 * 2 * 200, '9'); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(path + " " + c.what);
      // Without a data.txt the override would never be opened, and the row would see no message.
      if (std::string(f) == "override.txt") text("car/data.txt", "Mass\n1200\n");
      ASSERT_TRUE(c.plant());
      // Capturing starts just before the load and ends right after it, so the text holds this
      // load's messages alone. A loader that opened the FIFO in the usual blocking way would hang
      // here.
      testing::internal::CaptureStderr();
      const CarNodesTypeDescription d = load(false, true);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(kvotest::saysMessage(err, 5, path)) << err;
      // For override.txt the mass of 1200 shows that refusing one file does not discard the
      // data.txt read before it.
      EXPECT_EQ(std::string(f) == "override.txt" ? 1200.0 : 1500.0, d.mass);
      EXPECT_EQ((std::vector<double>{30000, 18000, 13000, 9000, 7000}), d.gearForces);
      EXPECT_EQ(osg::Vec3f(0.173f, 0.24f, 0.5f), d.driverPosition);
      // The planted thing may be a folder or a link and has to be gone before the next one takes
      // the same path.
      kvotest::removeAny(path);
      std::remove("car/data.txt");
    }
    // Empty, one byte short of its numbers: read as the format says.
    text(path, "");
    EXPECT_EQ(1500.0, load(false, true).mass);
    std::remove(path.c_str());
  }
  text("car/data1.txt", "9000 100 200 300 400 5");
  // The last byte is the sixth number, so the file counts and the fifth gear becomes 5. Without it
  // five numbers remain, and the default 7000 stays.
  EXPECT_EQ(5.0, load().gearForces[4]);
  text("car/data1.txt", "9000 100 200 300 400 ");
  EXPECT_EQ(7000.0, load().gearForces[4]);
  std::remove("car/data1.txt");
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant("car/00carkol.ive", k));
    ASSERT_TRUE(kvotest::plant("car/01carbod.ive", k));
    const CarNodesTypeDescription d = load(true);
    // The result equals that of a missing file: a null wheel and an empty but valid list of
    // bodies.
    EXPECT_FALSE(d.wheel.valid());
    EXPECT_EQ(0u, d.bodies->getNumChildren());
  }
}

// Needs no working folder, because the names are judged as text. The refused ones are empty, made
// of dots, or contain a separator of either kind, a double dot or a drive colon; for these the
// folder comes back empty.
TEST(CarTypeNames, PathsAreRefused) {
  EXPECT_EQ("vornData/vornCarData/usercars/defaultCar", userCarFolder("defaultCar"));
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "x..y", "c:car"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(isSafeCarName(bad));
    EXPECT_EQ("", userCarFolder(bad));
  }
}
