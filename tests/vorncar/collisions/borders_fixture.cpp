#include "borders_fixture.h"

#include <osgAudio/SoundManager.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "kvo/files.h"

namespace kvotest {

BorderCar::BorderCar() : TestCarModel(VornCarState::USER_CAR, true) {
  setLength(4.0);
  setWidth(1.8);
  setFrontWheelDist(1.3);
  setRearWheelDist(1.3);
  setLateralWheelDist(0.75);
  setWheelRadius(0.3);
  setMaxWheelAngle(0.5);
  finishInitialization();
}

void BorderCar::place(float x, float y, double headingDeg) {
  position.set(x, y, 0.f);
  rotation = osg::Quat(headingDeg * M_PI / 180.0, osg::Vec3d(0, 0, 1));
}

osg::Vec3f BorderCar::wheelAt(int i) const { return position + rotation * getWheelRelPosition(i); }

void BordersTest::SetUp() {
  RoadnetTest::SetUp();
  ::setenv("KVO_NO_AUDIO", "1", 1);
  osgAudio::SoundManager* sounds = osgAudio::SoundManager::instance();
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

void BordersTest::buildKerbs(const scenegen::Network& net) {
  build(net);
  m().initExtraLanes(&model_);
  for (zelvutils::VornStreetSegment* s : m().getSegments()) {
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }
}

}  // namespace kvotest
