/*
 * Builds a fresh, silent world for each collision test and gives the tests short ways to place
 * cars in it. SetUp() puts nine sound files into a directory, enters it and calls reset(), which a
 * test may call again between cases. reset() takes the old world down through release() before
 * building the next, so remembered jolts and alarmed cars do not carry over. placeUser() has to
 * follow it, since crashes() reads the car it makes.
 */
#include "collisions_fixture.h"

#include <unistd.h>

#include <osgAudio/SoundManager.h>

#include <cstdlib>
#include <filesystem>

#include <roadnet/BipedManager.h>
#include <roadnet/StateRecorder.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarSound.h>

double CollisionTest::clock = 0.0;

osg::Quat heading(double degrees) { return osg::Quat(osg::DegreesToRadians(degrees), osg::Vec3d(0, 0, 1)); }

void CollisionTest::SetUp() {
  ::setenv("KVO_NO_AUDIO", "1", 1);
  std::filesystem::create_directories(dir_ / "_kvo_snd");
  for (const char* name : {"screamWoman", "screamWoman2", "screamWoman3", "screamMan", "screamMan2", "impactBiped",
                           "signalAlarm", "signalAlarm2", "skrip"})
    std::filesystem::copy_file(toneFile(), dir_ / (std::string("_kvo_snd/") + name + ".wav"));
  ASSERT_TRUE(dir_.enter());
  reset();
}

// The sound manager gets its clock and is initialised before the callback, which registers its
// sounds when constructed.
void CollisionTest::reset() {
  release();
  clock = 100.0;
  osgAudio::SoundManager::instance()->setClockForTest([] { return clock; });
  osgAudio::SoundManager::instance()->init(128, 343.0f, false);
  world_.emplace();
  // A plain run state, without the settings files a program reads.
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  StateRecorder::instance();
  VornCarManager::instance();
  zelvutils::BipedManager::instance();
  std::srand(7);
  cb_ = new CheckCollisionCallback;
  jolt_ = new JoltDriver;
}

// Also runs on empty members, as in the first reset(). The callback and user car are let go before
// the sound manager shuts down.
void CollisionTest::release() {
  cb_ = nullptr;
  user_ = nullptr;
  jolt_ = nullptr;
  world_.reset();
  osgAudio::SoundManager::instance()->shutdown();
  osgAudio::SoundManager::instance()->setClockForTest(nullptr);
}

void CollisionTest::TearDown() {
  release();
  dir_.leave();
}

osg::ref_ptr<CrashCarModel> CollisionTest::makeCar(osg::Vec3f pos, double degrees, VornCarState::CarMode mode,
                                                   double length, double width) {
  osg::ref_ptr<CrashCarModel> m = new CrashCarModel(mode);
  m->setLength(length);
  m->setWidth(width);
  m->setPosition(pos);
  m->setRotation(heading(degrees));
  return m;
}

void CollisionTest::placeUser(double speed, osg::Vec3f at) {
  user_ = makeCar(at, 0.0, VornCarState::USER_CAR);
  user_->setSpeed(speed);
  user_->getCarState()->setStarted(true);
  user_->setCarDriver(jolt_.get());
}

osg::ref_ptr<VornCarEntity> CollisionTest::entity(CrashCarModel* model, VornDriver* driver) {
  osg::ref_ptr<VornCarEntity> e = new VornCarEntity;
  e->setPhysics(model);
  e->setState(model->getCarState());
  e->setDriver(driver);
  return e;
}

StaticCarDescription CollisionTest::parked(osg::Vec3f pos, double degrees, double length) {
  StaticCarDescription d;
  d.position = pos;
  d.rotation = d.attitude = heading(degrees);
  d.length = length;
  d.width = 2.0;
  // Half of the fixed width 2.0, so the two must change together. At heading 0 and length 4 the
  // corners are (2, 1), (2, -1), (-2, -1), (-2, 1) from pos, clockwise from the front left.
  const float l = static_cast<float>(length / 2), w = 1.f;
  const osg::Vec3f local[4] = {{l, w, 0}, {l, -w, 0}, {-l, -w, 0}, {-l, w, 0}};
  for (int i = 0; i < 4; ++i) d.corners[i] = pos + d.rotation * local[i];
  return d;
}

std::vector<std::string> CollisionTest::crashes() const {
  std::vector<std::string> out;
  for (const std::string& r : user_->sound()->getRequests())
    if (r.rfind("crash ", 0) == 0) out.push_back(r);
  return out;
}
