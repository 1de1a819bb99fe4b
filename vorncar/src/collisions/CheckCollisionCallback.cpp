// The collision check's sounds, its step order and the traffic checks:
// other cars, parked cars, pedestrians and island posts.
#include <vorncar/CheckCollisionCallback.h>

#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <params/Kvo2ParmClass.h>
#include <roadnet/BipedManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <sound/VornSound.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>
#include <vorncar/VornDriver.h>

#include "collisions/CollisionSound.h"

namespace {

// The file comes first here, while collisionSound takes the name first; loadSound swaps them.
struct SoundFile {
  const char* file;
  const char* name;
};
const SoundFile kScreams[CheckCollisionCallback::kNumScreams] = {
    {"_kvo_snd/screamWoman.wav", "screamWoman"},   {"_kvo_snd/screamWoman2.wav", "screamWoman2"},
    {"_kvo_snd/screamWoman3.wav", "screamWoman3"}, {"_kvo_snd/screamMan.wav", "screamMan"},
    {"_kvo_snd/screamMan2.wav", "screamMan2"}};
const SoundFile kImpact = {"_kvo_snd/impactBiped.wav", "impactBiped"};
const SoundFile kAlarms[] = {{"_kvo_snd/signalAlarm.wav", "signalAlarm"},
                             {"_kvo_snd/signalAlarm2.wav", "signalAlarm2"}};

// Bodies farther than this (squared) from the car are not examined.
constexpr float kNearBody2 = 100.f;
// A parked car whose alarm sounded lies within this of a stored position.
constexpr float kSameParkedCar = 0.1f;
// Compared with the car state's speed directly, with no conversion of units.
constexpr double kScrapeSpeed = 3.0;
constexpr double kHardCrashSpeed = 20.0;

osgAudio::SoundState* loadSound(const SoundFile& f) { return vorn::collisionSound(f.name, f.file); }

// Crash forces and points are checked with this before they reach a car model, so that an infinite
// or undefined value does not enter its motion.
bool finite(const osg::Vec3f& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

}  // namespace

CheckCollisionCallback::CheckCollisionCallback() {
  for (int i = 0; i < kNumScreams; ++i) screams_[i] = loadSound(kScreams[i]);
  impact_ = loadSound(kImpact);
  for (const SoundFile& f : kAlarms) alarms_.push_back(loadSound(f));
  osgAudio::SoundState* skrip =
      VornSoundFactory::instance()->createSoundState("skrip", "_kvo_snd/skrip.wav", 2.f, 1.f, 1.f, 1.f, false);
  scrape_ = new VornSoundEvent(skrip);
  scrape_->setPeriod(2.447f);
}

CheckCollisionCallback::CheckCollisionCallback(const CheckCollisionCallback& other) = default;

CheckCollisionCallback& CheckCollisionCallback::operator=(const CheckCollisionCallback& other) = default;

CheckCollisionCallback::~CheckCollisionCallback() = default;

// One of three paths is taken per call. A manual replay only applies recorded flag events and
// makes no contact checks. In city mode come traffic, pedestrians and posts, then the figure
// apparatus. Outside the city only the flag check runs, on the ground chosen by perak_.
void CheckCollisionCallback::operator()(VornCarModel* model, double t) {
  if (!model) return;
  StateRecorder* recorder = StateRecorder::instance();
  if (recorder->isManualReplaying()) {
    playRec(model, recorder->getCurrentManualReplayTime());
    return;
  }
  const bool recording = recorder->isManualRecording();
  if (!GlobalCarSimState::instance()->isOutsideCityMode()) {
    testOtherCars(model, t);
    testStaticCars(model, t);
    testBipeds(model, t);
    testObstacles(model, t);
    const zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
    // The figure checks use the area without testing it again, so this condition is their guard.
    if (area && area->isFigurRecording() && area->isFigurPlaneExist()) {
      testZmeika(model, t);
      testDuga(model, t);
      testGate(model, t);
    }
    return;
  }
  // -99 marks a value not read yet. It is read at the first call that gets here and kept from then
  // on; a value other than -1 or 0 runs no flag check.
  if (perak_ == -99) perak_ = Kvo2ParmClass().KVO2Perak();
  if (perak_ == -1)
    testGroundTrainingFlags(model, t, recording);
  else if (perak_ == 0)
    testGroundTrainingFlagsPerak0(model, t, recording);
}

// ---- the cars' side of a contact ------------------------------------------------------

void CheckCollisionCallback::disable(VornCarModel* model) {
  // The full penalty of a frontal collision: the car halts, its engine is off and it stays
  // blocked.
  model->stop();
  model->setStarted(false, false, 0, VornCarState::ENGINE_STOPPED_BY_EXAM);
  model->setBlocked(true);
}

// Sounds 2 and 3 are the glancing ones, picked at random; 0 and 1 are the soft and hard crash,
// split at a speed of 20. Without a car state nothing is played.
void CheckCollisionCallback::playCrash(VornCarModel* model, int type, const osg::Vec3f& point) {
  const VornCarState* state = model->getCarState();
  VornCarSound* sound = state ? state->getSound() : nullptr;
  int index;
  if (type == CRASH_GLANCING)
    index = 2 + std::rand() % 2;
  else
    index = state && state->getSpeed() > kHardCrashSpeed ? 1 : 0;
  if (sound) sound->playCrash(point, index);
}

// A negative gain leaves the sound's own gain as it is. The state object is reused, so its
// position is set again for each event.
void CheckCollisionCallback::playOnce(osgAudio::SoundState* state, const osg::Vec3f& position, float gain) {
  if (!state) return;
  state->setPlay(true);
  state->setLooping(false);
  state->setPosition(position);
  if (gain >= 0.f) state->setGain(gain);
  osgAudio::SoundManager::instance()->pushSoundEvent(state, 100);
}

void CheckCollisionCallback::wheelJolt(VornCarModel* model) {
  VornUserDriver* driver = dynamic_cast<VornUserDriver*>(model->getCarDriver());
  if (!driver) return;
  const osg::Vec3f p = model->getPosition();
  const double dx = p.x() - lastJoltX_, dy = p.y() - lastJoltY_, dz = p.z() - lastJoltZ_;
  // Contact can last many frames, so the next jolt waits until the car is more than 1 away from
  // where the last one happened. Offsets of 0.6 and 0.6 give 0.72 and no jolt; 0.8 and 0.8 give
  // 1.28 and one. A position that is not a number gives none either.
  if (!(dx * dx + dy * dy + dz * dz > 1.0)) return;
  lastJoltKind_ = std::rand() % 2;
  lastJoltX_ = p.x();
  lastJoltY_ = p.y();
  lastJoltZ_ = p.z();
  // The random 0 or 1 goes in as the wheel, so the jolt comes from either of the first two.
  driver->bump(lastJoltKind_, 0.0, 0.1);
}

// Takes the contact in the car's frame and returns its point in the world. The incident is
// registered in any case, but the model receives the force only if both vectors are finite. They
// stay in the car's frame for that, which is why a copy of the point is converted.
osg::Vec3f CheckCollisionCallback::crashAt(VornCarModel* model, int type, const osg::Vec3f& pos,
                                           const osg::Quat& rot, const osg::Vec3f& point,
                                           const osg::Vec3f& force) const {
  osg::Vec3f world = point;
  convertFromModelRF(pos, rot, world);
  GlobalCarSimState::instance()->setCrashIncident(type, world);
  if (finite(force) && finite(point))
    model->setCrashForce(force, point);
  else
    std::printf("Model crash infinity\n");
  return world;
}

// ---- other cars ------------------------------------------------------------------------

void CheckCollisionCallback::testOtherCars(VornCarModel* model, double t) {
  // The list is passed in, so the check itself depends only on the cars it is given.
  testOtherCars(model, t, VornCarManager::instance()->getCars());
}

// Handles one contact at most: the first car found touching is stopped and pushed, and the loop
// ends there. Cars come by a cheap distance test first, then by the outline test.
void CheckCollisionCallback::testOtherCars(VornCarModel* model, double t,
                                           const std::vector<osg::ref_ptr<VornCarEntity>>& cars) {
  (void)t;
  const osg::Vec3f pos = model->getPosition();
  const osg::Quat rot = model->getRotation();
  const double a = model->getLength() / 2.0;
  const double b = model->getWidth() / 2.0;
  for (const osg::ref_ptr<VornCarEntity>& car : cars) {
    VornCarModel* other = car.valid() ? car->getPhysics() : nullptr;
    if (!other || other == model) continue;
    const osg::Vec3f otherPos = other->getPosition();
    // The limit is squared, so cars 10 or more away are passed over. Written this way, a position
    // that is not a number is passed over too.
    if (!((otherPos - pos).length2() < kNearBody2)) continue;
    // A computer car not yet placed stands nowhere.
    VornBaseCompDriver* comp = dynamic_cast<VornBaseCompDriver*>(car->getDriver());
    if (comp && !comp->isInit()) continue;

    const float hl = static_cast<float>(other->getLength() / 2.0);
    const float hw = static_cast<float>(other->getWidth() / 2.0);
    const osg::Quat otherRot = other->getRotation();
    // The corners run round the outline: front left, front right, rear right, rear left, with +y
    // on the left.
    osg::Vec3f corners[4] = {otherPos + otherRot * osg::Vec3f(hl, hw, 0.f),
                             otherPos + otherRot * osg::Vec3f(hl, -hw, 0.f),
                             otherPos + otherRot * osg::Vec3f(-hl, -hw, 0.f),
                             otherPos + otherRot * osg::Vec3f(-hl, hw, 0.f)};
    const osg::Vec3f h3 = otherRot * osg::Vec3f(1.f, 0.f, 0.f);
    osg::Vec2f otherDir(h3.x(), h3.y());
    // The heading loses length when the other car is tilted, so it is brought back to 1; a car
    // standing on end has none and stays at zero.
    if (otherDir.length() > 0.f) otherDir.normalize();
    osg::Vec3f point, force;
    if (!testOneCar(model, a, b, otherPos, otherDir, hl, hw, corners, point, force)) continue;

    const int type = checkCrashType(model, otherPos, otherDir, point);
    other->stop();
    // A collision switches off both cars. In a milder contact the user car can drive on, and a
    // computer driver is only told that it crashed.
    if (type == CRASH_COLLISION) {
      disable(model);
      disable(other);
    } else if (comp) {
      comp->setCrashed(true);
    }
    const osg::Vec3f world = crashAt(model, type, pos, rot, point, force);

    // The opposite push, through the world into the other car's frame.
    osg::Vec3f otherForce = rot * -force;
    osg::Vec3f otherPoint = world;
    // The force is a direction, so it is turned with a zero origin, while the point also needs the
    // other car's position.
    const bool framed = convertToModelRF(osg::Vec3f(), otherRot, otherForce) &&
                        convertToModelRF(otherPos, otherRot, otherPoint);
    if (framed && finite(otherForce) && finite(otherPoint))
      other->setCrashForce(otherForce, otherPoint);
    else
      std::printf("Crash infinity 2\n");

    playCrash(model, type, point);
    wheelJolt(model);
    return;
  }
}

// ---- parked cars -----------------------------------------------------------------------

void CheckCollisionCallback::testStaticCars(VornCarModel* model, double t) {
  testStaticCars(model, t, VornCarManager::instance()->getStaticCarDescriptions());
}

// Unlike the check of moving cars, this one goes on after a hit, so two parked cars touched in one
// frame both count.
void CheckCollisionCallback::testStaticCars(VornCarModel* model, double t,
                                            const std::vector<StaticCarDescription>& parked) {
  (void)t;
  const osg::Vec3f pos = model->getPosition();
  const osg::Quat rot = model->getRotation();
  const double a = model->getLength() / 2.0;
  const double b = model->getWidth() / 2.0;
  std::vector<const StaticCarDescription*> near;
  // The pointers refer into the caller's list, which has to stay unchanged until the loop below is
  // done.
  for (const StaticCarDescription& d : parked)
    if ((d.position - pos).length2() < kNearBody2) near.push_back(&d);

  for (const StaticCarDescription* d : near) {
    const osg::Vec3f h3 = d->rotation * osg::Vec3f(1.f, 0.f, 0.f);
    const osg::Vec2f dir(h3.x(), h3.y());
    osg::Vec3f corners[4] = {d->corners[0], d->corners[1], d->corners[2], d->corners[3]};
    osg::Vec3f point, force;
    if (!testOneCar(model, a, b, d->position, dir, d->length / 2.0, d->width / 2.0, corners, point, force))
      continue;

    bool alarmed = false;
    // Parked cars are recognised by position alone, within 0.1, so one whose alarm has sounded
    // stays quiet at later touches.
    for (const osg::Vec3f& p : alarmedCars_)
      if ((p - d->position).length() < kSameParkedCar) alarmed = true;
    const int type = checkCrashType(model, d->position, dir, point);
    // Only the user car is switched off; a parked car is a description without a model to stop.
    if (type == CRASH_COLLISION) disable(model);
    // A parked car with a broken outline must not throw the car away.
    const osg::Vec3f world = crashAt(model, type, pos, rot, point, force);

    playCrash(model, type, point);
    if (type == CRASH_GLANCING) {
      const VornCarState* state = model->getCarState();
      // The scrape belongs to slow contact below 3, and as speed is signed, reversing counts as
      // slow at any pace.
      if (state && state->getSpeed() < kScrapeSpeed && scrape_.valid()) {
        if (scrape_->getSoundState()) scrape_->getSoundState()->setPosition(world);
        scrape_->playEventWithPeriod();
      }
      if (!alarmed && !alarms_.empty()) {
        // The position is stored together with starting the alarm, so the following frames of the
        // same contact find it.
        alarmedCars_.push_back(d->position);
        playOnce(alarms_[static_cast<size_t>(std::rand()) % alarms_.size()].get(), world, 3.f);
      }
    }
    wheelJolt(model);
  }
}

// ---- pedestrians -----------------------------------------------------------------------

void CheckCollisionCallback::testBipeds(VornCarModel* model, double t) {
  (void)t;
  zelvutils::BipedManager* bipeds = zelvutils::BipedManager::instance();
  if (!bipeds || !bipeds->isInit()) return;
  const osg::Vec3f pos = model->getPosition();
  const osg::Vec2f h = getCarHeading(model);
  const float a = static_cast<float>(model->getLength() / 2.0);
  // The middle of the front edge: at (10, 5) with heading (1, 0) and length 4 it is (12, 5). The
  // impact test gets this line from the centre and the car's full width.
  const osg::Vec3f front(pos.x() + h.x() * a, pos.y() + h.y() * a, pos.z());
  osg::Vec3f hit;
  if (!bipeds->checkImpact(pos, front, model->getWidth(), hit)) return;
  std::printf("You've killed biped!!!!!!! %f %f\n", hit.x(), hit.y());
  GlobalCarSimState::instance()->addKnockedBiped();
  // Both sounds are placed at the victim, not at the car, and keep their own gain.
  playOnce(impact_.get(), hit, -1.f);
  playOnce(screams_[std::rand() % kNumScreams].get(), hit, -1.f);
  wheelJolt(model);
}

// ---- island sign posts -----------------------------------------------------------------

void CheckCollisionCallback::testObstacles(VornCarModel* model, double t) {
  (void)t;
  GlobalCarSimState* global = GlobalCarSimState::instance();
  // Cleared before the early returns, so a contact from an earlier frame does not linger when the
  // engine is off or the car has left the street.
  global->setObstacleCollision(false);
  const VornCarState* state = model->getCarState();
  if (!state || !state->isStarted()) return;
  const zelvutils::VornStreetSegment* segment = global->getUserCarStreetPosition().segment;
  if (!segment) return;

  const osg::Vec3f pos = model->getPosition();
  const osg::Vec2f car(pos.x(), pos.y());
  // A missing corner is never the nearer one: the post at the other end
  // of a segment with a free end is still checked.
  auto distance = [&car](const zelvutils::VornStreetCorner* c) {
    return c ? static_cast<double>((c->getCenterPosition() - car).length()) : HUGE_VAL;
  };
  zelvutils::VornStreetCorner* begin = segment->getBeginCorner(true);
  zelvutils::VornStreetCorner* end = segment->getEndCorner(true);
  // On equal distances the end corner is taken. With both missing this gives null, and the check
  // stops.
  zelvutils::VornStreetCorner* corner = distance(begin) < distance(end) ? begin : end;
  if (!corner) return;

  const double a = model->getLength() / 2.0;
  const double b = model->getWidth() / 2.0;
  // Posts of every segment meeting at the corner are tried, not just those of the car's own, since
  // the car may be turning across another one.
  for (const zelvutils::VornStreetSegment* s : corner->getSegments()) {
    const bool dir = !corner->getOutOrder(s);
    if (!s->hasIsland(dir)) continue;
    const osg::Vec2f sign = s->getIslandSignCoords(dir);
    osg::Vec3f p(sign.x(), sign.y(), 0.f);
    // Once in the car's frame, the post can be tested against a plain rectangle of half sizes a
    // and b.
    convertToModelRF(pos, model->getRotation(), p);
    osg::Vec3f point, force;
    if (!examinePoint(a, b, p.x(), p.y(), point, force)) continue;
    global->setObstacleCollision(true);
    if (VornCarSound* sound = state->getSound())
      sound->playCrash(point, state->getSpeed() > kHardCrashSpeed ? 1 : 0);
    // One post is enough for the flag and the sound, so the remaining segments are not tried.
    return;
  }
}
