/*
 * Finds kerb contacts of the four wheels and turns them into a force, a torque and wheel heights
 * on the car model. Each call starts from zero force, handles the wheels one by one, and ends with
 * the bump check. A wheel without a kerb is handed to the board check where a figure plane exists,
 * and is otherwise set to height 0. Kerbs are looked up in a grid that is built on first use and
 * rebuilt when the street manager's index token changes.
 */
#include <vorncar/CheckBordersCallback.h>

#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornDriver.h>

#include <algorithm>

#include "collisions/CheckBordersShared.h"
#include "collisions/CollisionSound.h"
#include "collisions/KerbGrid.h"

using zelvutils::TrainingArea;
using zelvutils::VornStreetManager;
using namespace vorn::borders;

namespace {

constexpr double kKerbStiffness = 600000.0;  // per unit of depth
constexpr double kKerbHeight = 0.1;

}  // namespace

CheckBordersCallback::CheckBordersCallback()
    : fallSound_(vorn::collisionSound("doskaFall", "vornData/carSounds/fall01.wav")),
      penaltySound_(vorn::collisionSound("doskaPenaltySound", "vornData/carSounds/fdshtraf.wav")) {}

// A copy shares the kerb grid with its source until one of them meets a new token and builds its
// own.
CheckBordersCallback::CheckBordersCallback(const CheckBordersCallback& other) = default;

CheckBordersCallback& CheckBordersCallback::operator=(const CheckBordersCallback& other) = default;

CheckBordersCallback::~CheckBordersCallback() = default;

osgAudio::SoundState* CheckBordersCallback::getFallSound() const { return fallSound_.get(); }
osgAudio::SoundState* CheckBordersCallback::getPenaltySound() const { return penaltySound_.get(); }

CheckBordersCallback::KerbContact CheckBordersCallback::findKerb(osg::Vec2f wheel, bool& islandFound) {
  const VornStreetManager* m = VornStreetManager::instance();
  if (fullScan_) return vorn::KerbGrid::findLinear(m->getSegments(), m->getCorners(), wheel, islandFound);
  const std::weak_ptr<const void> token = m->getIndexToken();
  // Two weak pointers have the same owner when neither orders before the other. This works on an
  // expired token too, and the kept weak pointer holds its control block, so a new index cannot be
  // mistaken for the old one.
  if (!grid_ || token.owner_before(gridToken_) || gridToken_.owner_before(token)) {
    grid_ = std::make_shared<vorn::KerbGrid>(m->getSegments(), m->getCorners());
    gridToken_ = token;
  }
  return grid_->find(wheel, islandFound);
}

void CheckBordersCallback::operator()(VornCarModel* model, double) {
  if (!model) return;
  GlobalCarSimState* global = GlobalCarSimState::instance();
  // The results of the last frame are cleared before the flipping test, so a car that is turning
  // over carries no old kerb push.
  global->setBorderCollision(false);
  model->setLateralForce(osg::Vec3f());
  model->setLateralTorque(0.0);
  if (model->isFlipping()) return;

  const osg::Quat rotation = model->getRotation();
  const osg::Vec3f xAxis = rotation * osg::Vec3f(1, 0, 0), yAxis = rotation * osg::Vec3f(0, 1, 0);
  const TrainingArea* area = VornStreetManager::instance()->getTrainingArea();
  bool islandFound = false;
  for (int i = 0; i < 4; ++i) {
    const osg::Vec3f w = wheelPoint(model, rotation, i);
    const KerbContact k = findKerb(osg::Vec2f(w.x(), w.y()), islandFound);
    if (k.found())
      kerbForce(model, i, k.depth, k.normal, xAxis, yAxis);
    else if (area && area->isFigurPlaneExist())
      checkDoska(model);
    else
      model->setWheelHeight(i, 0.0);
  }
  // This has to follow the loop, which would otherwise set the wheels on a bump back to 0.
  checkIDN(model);
}

void CheckBordersCallback::kerbForce(VornCarModel* model, int wheel, double depth, osg::Vec2f normal,
                                     osg::Vec3f xAxis, osg::Vec3f yAxis) {
  const osg::Vec3f n(normal.x(), normal.y(), 0.f);
  const osg::Vec3f v = model->getVelocity();
  const double vn = v * n;
  const osg::Vec3f vt = v - n * static_cast<float>(vn);
  // A spring into the kerb and a damper against moving into it; never a
  // pull towards the kerb.
  double f = std::clamp(kKerbStiffness * depth - kDamping * vn, 0.0, kMaxPush);
  f *= steeringReduction(model, wheel);
  const osg::Vec3f push = n * static_cast<float>(f);
  applyPush(model, wheel, xAxis * push - kDrag * (xAxis * vt), yAxis * push);

  GlobalCarSimState* global = GlobalCarSimState::instance();
  global->setBorderCollision(true);
  // With several wheels on a kerb, the last one handled stays as the reported number.
  global->setBorderCollisionWheelNum(wheel);
  // The driver's bump needs the wheel's height from before the contact, so it comes ahead of
  // setWheelHeight. Other kinds of driver get no bump.
  if (VornUserDriver* driver = dynamic_cast<VornUserDriver*>(model->getCarDriver()))
    driver->bump(wheel, model->getWheelHeight(wheel), kKerbHeight);
  model->setWheelHeight(wheel, kKerbHeight);
}

