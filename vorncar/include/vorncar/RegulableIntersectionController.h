#pragma once
// The controller of a junction with a traffic light: the light's phases,
// its arrow sections and the direction group now moving through the
// junction decide who may enter.
#include <functional>

#include <vorncar/BaseIntersectionController.h>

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
  // Every car inside the junction stands (none rolls through it).
  bool allInsideStand() const;
  // A car inside that entered under an earlier index stands or moves on
  // the channel's way.
  bool carOfEarlierIndexOnWay(const BaseIntersectionChannel* channel) const;

  int currentTrafficIndex = 0;
  // The index changed while cars were inside: until the junction empties
  // the new group's cars wait where their ways meet those cars.
  bool carsLeftInside = false;
};
