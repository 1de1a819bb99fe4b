/*
 * Loads the cars and sounds of the demo installation and checks that its data files really take
 * effect. Each test gets its own copy as the working folder, because the loader and the sound
 * samples use paths relative to it. The expected numbers mostly differ from the loader's defaults,
 * so a file that is missing or not read shows up as a failure. Changing the demo data therefore
 * means changing the numbers here.
 */
#include <gtest/gtest.h>
#include <osgAudio/Sample.h>
#include <unistd.h>
#include <vorncar/CarNodesTypeDescription.h>

#include <climits>
#include <string>

#include <kvo/files.h>
#include "demo_install.h"
#include "test_util.h"

namespace {

// A copy of the demo installation as the working folder.
class DemoCarsTest : public ::testing::Test {
 protected:
  // The copy is made before the folder is entered. If either step fails, the test body is skipped,
  // so no test runs against a partial installation.
  void SetUp() override {
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    ASSERT_TRUE(dir_.enter());
  }
  void TearDown() override { dir_.leave(); }

  kvotest::WorkFolder dir_;
};

}  // namespace

TEST_F(DemoCarsTest, TrainingCarsLoadTheirDataAndTuning) {
  for (const char* name : {"mini__01", "v2107blu", "mini__02", "vw____01", "vw____02", "6mazda01", "6mazda02"}) {
    SCOPED_TRACE(name);
    const std::string folder = userCarFolder(name);
    // Each car carries its data in four variants, and each variant must have a line ending in the
    // key Mass.
    for (const char* variant : {"m1n", "m3n", "m1p", "m3p"})
      EXPECT_TRUE(kvotest::readText(folder + "/data_" + variant + ".txt").find("Mass\n") != std::string::npos);
    const CarNodesTypeDescription d = loadCarNodesTypeDescription(folder, true, false);
    // 1500 is the default mass, so any other value proves that the car's data was read. In the
    // same way the needle factor starts at -1 and must have become positive.
    EXPECT_NE(1500.0, d.mass);
    EXPECT_TRUE(d.leftMirrorOn);  // the single-monitor variant
    EXPECT_EQ(5u, d.gearForces.size());
    EXPECT_EQ(1, d.gear1Mode);
    EXPECT_FALSE(d.isTramway);
    EXPECT_GT(d.speedArrowAngleFactor, 0.0);
  }
  // The outside flag is set for this car because force1Factor comes from data2.txt, which is
  // skipped without it.
  const CarNodesTypeDescription lada = loadCarNodesTypeDescription(userCarFolder("v2107blu"), true, true);
  EXPECT_EQ(osg::Vec3f(0.173f, 0.26f, 0.51f), lada.driverPosition);  // override.txt
  EXPECT_DOUBLE_EQ(0.9, lada.brakeFactor);                            // forces.txt
  EXPECT_EQ(10000.0, lada.maxForce);                                  // data1.txt
  EXPECT_EQ(0.5, lada.force1Factor);                                  // data2.txt
  const CarNodesTypeDescription mazda = loadCarNodesTypeDescription(userCarFolder("6mazda02"), true, false);
  // The fifth gear: 8000 * 1.2 = 9600. Neither the base nor the scale is a default, so both must
  // have come from the car's files.
  EXPECT_DOUBLE_EQ(8000.0 * 1.2, mazda.gearForces[4]);
}

TEST_F(DemoCarsTest, ComputerCarsAndTheTram) {
  const std::string dir = "drive_d/dat_qvkvo/kvo_dat04/";
  // For a car that is no tram the probability comes from its own data; the tram below takes 2 from
  // the scene file in the working folder.
  EXPECT_EQ(3, loadCarNodesTypeDescription(dir + "sedan_red", false, false).probability);
  const CarNodesTypeDescription tram = loadCarNodesTypeDescription(dir + "tram_71", false, false);
  EXPECT_TRUE(tram.isTramway);
  EXPECT_EQ(2, tram.probability);  // Scene000.ist
  EXPECT_FALSE(loadCarNodesTypeDescription(dir + "BUS_liaz", false, false).isTramway);
  // Every type the factory deals has a body, a wheel and its lamps; the
  // tram its doors and a route plate per route.
  for (const char* name : {"sedan_red", "sedan_blue", "sedan_white", "hatch_green", "BUS_liaz", "tram_71"}) {
    const CarNodesTypeDescription d = loadCarNodesTypeDescription(dir + name, false, false);
    // A fatal check, because the next line goes through the pointer.
    ASSERT_TRUE(d.bodies) << name;
    EXPECT_EQ(1u, d.bodies->getNumChildren()) << name;
    EXPECT_TRUE(d.wheel) << name;
    EXPECT_TRUE(d.rearLampsOn && d.rearLampsOff) << name;
  }
  EXPECT_TRUE(tram.frontDoor && tram.backDoor);
  ASSERT_TRUE(tram.numbers);
  EXPECT_EQ(2u, tram.numbers->getNumChildren());
  EXPECT_EQ(4u, kvo::listDirectory("drive_d/dat_qvkvo/kvo_dat03", "*.ive", kvo::ListKind::Files).size());
}

// Compares each sound's length with the expected seconds to within a millisecond, so replacing a
// file by one of another length fails here.
TEST_F(DemoCarsTest, CarSoundsLastTheirSlotsLengths) {
  const struct {
    const char* file;
    double seconds;
  } sounds[] = {
      {"vornData/carSounds/default_car/starter.wav", 0.7},
      {"vornData/carSounds/default_car/acc1001_default.wav", 1.247},
      {"vornData/carSounds/default_car/ZadniXod.wav", 0.776},
      {"vornData/carSounds/default_car/amb_udar_high.wav", 1.99},
      {"vornData/carSounds/default_car/amb_udar_mid.wav", 1.218},
      {"vornData/carSounds/default_car/amb_udar_low.wav", 0.87},
      {"vornData/carSounds/default_car/cragnn.wav", 0.8},
      {"vornData/carSounds/default_car/cragnnLoud.wav", 0.8},
      {"vornData/carSounds/default_car/impact_kas_1.wav", 3.305},
      {"vornData/carSounds/default_car/impact_kas_2.wav", 4.135},
      {"vornData/carSounds/default_car/Ruchnik_one_step.wav", 0.115},
      {"vornData/carSounds/default_car/gudok_long.wav", 3.698},
      {"vornData/carSounds/skrip02.wav", 0.737},
  };
  for (const auto& s : sounds) {
    SCOPED_TRACE(s.file);
    osg::ref_ptr<osgAudio::Sample> sample = new osgAudio::Sample(s.file);
    // The duration is worth reading only for a sample that loaded; otherwise the test stops and
    // prints the sample's own error.
    ASSERT_TRUE(sample->valid()) << sample->error();
    EXPECT_NEAR(s.seconds, sample->getDuration(), 1e-3);
  }
  // For these sounds the length does not matter here; they only have to load.
  for (const char* f : {"skid.wav", "turn.wav", "turnStill.wav", "shesterni.wav", "shutDown.wav", "alarm2.wav"})
    EXPECT_TRUE(osg::ref_ptr<osgAudio::Sample>(new osgAudio::Sample(std::string("vornData/carSounds/default_car/") + f))
                    ->valid())
        << f;
  // The key line must be followed directly by a line with just 0, the same pairing of key and
  // value as in the car data.
  EXPECT_NE(std::string::npos, kvotest::readText("profileKeyboard.txt").find("SteerLuft\n0\n"));
}
