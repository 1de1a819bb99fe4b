/*
 * Builds the world for the ground-check tests in layers: each SetUp runs its base's first, then
 * adds sound files, a fresh global state, the car with its driver, and for BoardTest the board's
 * points. A board test calls board() to set up the training area, and run() to collect what the
 * calls print.
 */
#include "borders_fixture.h"

#include <osgAudio/SoundManager.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <kvo/files.h>

namespace kvotest {

BorderCar::BorderCar() : TestCarModel(VornCarState::USER_CAR, true) {
  initSmallCar();
  // getWheelRelPosition() answers from this copy, so a test can move one wheel alone.
  for (int i = 0; i < kMaxWheels; ++i) wheels_[i] = wheelRelPositions[i];
  sound()->setUdarHigh(toneFile(), 1.f);
  sound()->setUdarMid(toneFile(), 1.f);
  sound()->setUdarLow(toneFile(), 1.f);
  sound()->init();
}

void BorderCar::place(float x, float y, double headingDeg) {
  position.set(x, y, 0.f);
  // Radians about z: 90 degrees becomes pi/2 and turns the car's +x to +y.
  rotation = osg::Quat(headingDeg * M_PI / 180.0, osg::Vec3d(0, 0, 1));
}

void BordersTest::SetUp() {
  RoadnetTest::SetUp();
  ::setenv("KVO_NO_AUDIO", "1", 1);
  osgAudio::SoundManager* sounds = osgAudio::SoundManager::instance();
  // The manager is a singleton that outlives a test, so a later test finds it initialized.
  if (!sounds->initialized()) sounds->init(128, 343.0f, false);
  std::filesystem::create_directories("vornData/carSounds");
  for (const char* name : {"vornData/carSounds/fall01.wav", "vornData/carSounds/fdshtraf.wav"})
    std::filesystem::copy_file(toneFile(), name, std::filesystem::copy_options::overwrite_existing);
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  car_ = new BorderCar;
  driver_ = new JoltDriver;
  car_->setCarDriver(driver_.get());
  check_ = new CheckBordersCallback;
}

void BordersTest::TearDown() {
  GlobalCarSimState::setInstanceForTest(nullptr);
  RoadnetTest::TearDown();
}

void BoardTest::SetUp() {
  BordersTest::SetUp();
  // Four pairs across the board: foot, top, top, foot. Each ramp rises 0.15 over 0.5, as from
  // -39.127 to -39.627.
  const float board[8][3] = {{-39.127f, 5.233f, 0},     {-39.127f, 5.533f, 0},     {-39.627f, 5.533f, 0.15f},
                             {-39.627f, 5.233f, 0.15f}, {-46.627f, 5.533f, 0.15f}, {-46.627f, 5.233f, 0.15f},
                             {-47.127f, 5.233f, 0},     {-47.127f, 5.533f, 0}};
  for (int i = 0; i < 8; ++i) {
    model_.rdos_x[i] = board[i][0];
    model_.rdos_y[i] = board[i][1];
    model_.rdos_z[i] = board[i][2];
  }
  model_.l_rdos = 8;
}

void BoardTest::board(int x, int y, bool recording) {
  kvotest::writeText(path("_figdrxy.txt"), "1\n" + std::to_string(x) + "\n" + std::to_string(y) + "\n");
  area().init(&model_);
  // A failure leaves only board(); the calling test runs on.
  ASSERT_TRUE(area().isFigurPlaneExist());
  area().reInit();
  area().setLastFigurErrorTime(0);
  area().setFigurRecording(recording);
}

// Only one stdout capture can be open, so calls must not start another.
std::string BoardTest::run(const std::function<void()>& calls) {
  ::testing::internal::CaptureStdout();
  calls();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace kvotest
