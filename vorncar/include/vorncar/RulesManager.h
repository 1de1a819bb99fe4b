#pragma once
// The judge of the user car in the city: runs its rule checkers every
// frame and speaks and logs what they find.
#include <osg/Referenced>

struct StreetPosition;
class VornCarEntity;

class RulesManager : public osg::Referenced {
 public:
  RulesManager() = default;

  void updateSounds(VornCarEntity* userCar);
  void check(VornCarEntity* userCar, const StreetPosition& position);
  void reset();

  int getCheckCount() const { return checks; }
  int getResetCount() const { return resets; }

 protected:
  ~RulesManager() override = default;

  int checks = 0;
  int resets = 0;
};
