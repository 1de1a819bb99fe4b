#pragma once
// The controller of a junction with a traffic light: the light's phases,
// its arrow sections and the direction group now moving through the
// junction decide who may enter.
#include <functional>

#include "BaseIntersectionController.h"

class RegulableIntersectionController : public BaseIntersectionController {
 public:
  explicit RegulableIntersectionController(zelvutils::VornStreetCorner* corner);
  RegulableIntersectionController(const RegulableIntersectionController& other) = default;
  RegulableIntersectionController& operator=(const RegulableIntersectionController& other) = default;

  void createChannels() override;
  bool getObstacleParams(zelvutils::RoadElementPosition* position, double& distance, double& speed) override;

  int getCurrentTrafficIndex() const { return currentTrafficIndex; }

 protected:
  ~RegulableIntersectionController() override = default;

  void findCrossChannels();

 private:
  int currentTrafficIndex = 0;
};
