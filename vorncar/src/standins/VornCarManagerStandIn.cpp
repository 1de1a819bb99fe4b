// The car manager until the computer traffic arrives: it holds the user car
// and its home positions; re-placing resets the run and moves the car.
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

namespace {
// The static is built on the first call, so there is no start-up order to keep. The ref_ptr holds
// a counted reference, and assigning another manager gives up the reference to the former one.
osg::ref_ptr<VornCarManager>& slot() {
  static osg::ref_ptr<VornCarManager> manager;
  return manager;
}
}  // namespace

VornCarManager* VornCarManager::instance() {
  if (!slot().valid()) slot() = new VornCarManager();
  return slot().get();
}

void VornCarManager::setInstanceForTest(VornCarManager* manager) { slot() = manager; }

void VornCarManager::setHomePositions(std::vector<HomePosition> positions) { homePositions = std::move(positions); }

// The run is reset before the index is checked: with 3 home positions, index 3 still resets it,
// but leaves positionNum and the car as they were.
void VornCarManager::reInit(unsigned positionIndex) {
  GlobalCarSimState::instance()->reset();
  if (positionIndex >= homePositions.size()) return;
  positionNum = positionIndex;
  if (userCar.valid() && userCar->getPhysics())
    userCar->getPhysics()->setNewPositionAndInit(homePositions[positionIndex].first,
                                                 homePositions[positionIndex].second);
}

void VornCarManager::setUserLight(VornCarState::HeadlightMode mode) {
  if (!userCar.valid() || !userCar->getState()) return;
  VornCarState* state = userCar->getState();
  // An equal mode ends here, so setHeadlight and its effect on the parking light are not repeated.
  if (state->getHeadlight() == mode) return;
  state->setHeadlight(mode);
}

void VornCarManager::showNormalUserCarBody() {
  if (userCar.valid() && userCar->getShell()) userCar->getShell()->showInsideBody();
}

void VornCarManager::showStaticUserCarBody() {
  if (userCar.valid() && userCar->getShell()) userCar->getShell()->showOutsideBody();
}
