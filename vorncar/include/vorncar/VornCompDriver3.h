#pragma once
// The computer driver of the city's cars and buses. Until the city traffic
// arrives it runs only the base's tests, in the city driver's order, and
// puts the car body on its lane position.
#include <vorncar/VornTrafficBaseCompDriver.h>

class VornCompDriver3 : public VornTrafficBaseCompDriver {
 public:
  explicit VornCompDriver3(VornCarModel* model);

  void updateStep() override;
  void setInitialAcc() override;
  void updatePosition(double dt) override;

 protected:
  ~VornCompDriver3() override = default;
};
