#pragma once
// The car manager as far as the keyboard and tuning keys use it: the user
// car, its home positions and its headlights. The traffic itself comes
// with the computer cars.
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <utility>
#include <vector>

#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarState.h>

class VornCarManager : public osg::Referenced {
 public:
  typedef std::pair<osg::Vec3f, osg::Quat> HomePosition;

  static VornCarManager* instance();
  // Replaces the process's manager (tests); null makes the next instance()
  // build a fresh one.
  static void setInstanceForTest(VornCarManager* manager);

  VornCarManager() = default;

  // Null before the cars are created.
  VornCarEntity* getUserCar() const { return userCar.get(); }
  void setUserCar(VornCarEntity* car) { userCar = car; }

  void setHomePositions(std::vector<HomePosition> positions);
  size_t getNumHomePositions() const { return homePositions.size(); }
  unsigned getPositionNum() const { return positionNum; }
  // Resets the run's state; with a known home position it also places the
  // user car there and remembers the index.
  void reInit(unsigned positionIndex);

  // Raised by the truck's ignition-off key: the tuning handler re-places
  // the car on its next frame.
  bool isReplaceRequested() const { return replaceRequested; }
  void setReplaceRequested(bool v) { replaceRequested = v; }

  void setUserLight(VornCarState::HeadlightMode mode);

  void showNormalUserCarBody();
  void showStaticUserCarBody();

 protected:
  ~VornCarManager() override = default;

 private:
  osg::ref_ptr<VornCarEntity> userCar;
  std::vector<HomePosition> homePositions;
  unsigned positionNum = 0;
  bool replaceRequested = false;
};
