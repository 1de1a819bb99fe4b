#pragma once
// The controller of a junction without a light: main roads first, then
// priority to the right, trams before cars, and, when every approach waits
// for another, one approach (of the main roads, where some are minor) drawn
// at random.
#include <vector>

#include <vorncar/BaseIntersectionController.h>

class NonRegulableIntersectionControllerNew : public BaseIntersectionController {
 public:
  explicit NonRegulableIntersectionControllerNew(zelvutils::VornStreetCorner* corner);
  NonRegulableIntersectionControllerNew(const NonRegulableIntersectionControllerNew& other) = default;
  NonRegulableIntersectionControllerNew& operator=(const NonRegulableIntersectionControllerNew& other) = default;

  void createChannels() override;
  bool getObstacleParams(zelvutils::RoadElementPosition* position, double& distance, double& speed) override;

  // The channels one of which the deadlock breaker would let go now, in
  // key order (empty: it would do nothing), from the running totals.
  std::vector<BaseIntersectionChannel*> deadlockCandidates() const;
  // The same answer found by visiting every channel.
  std::vector<BaseIntersectionChannel*> deadlockCandidatesByScan() const;

 protected:
  ~NonRegulableIntersectionControllerNew() override = default;

  void findCrossChannels();
  // Lets one random waiting channel go when every approach waits.
  void breakDeadlock();
  // side -1 left, 0 opposite, 1 right of the channel's segment; lane -100
  // means every lane.
  void addSegmentForNonTramway(NonRegulableIntersectionChannel* channel, int side, int movement, bool addLanes,
                               bool addTrams, bool blocking, int lane);
  void addCrossChannel(NonRegulableIntersectionChannel* channel, const zelvutils::VornStreetSegment* segment, bool dir,
                       int lane, int turnType, bool blocking);
  bool isMainSegment(const BaseIntersectionChannel* channel) const;
  // Some channel the channel gives way to has a car waiting.
  static bool waitsForWaiting(const BaseIntersectionChannel* channel);
  bool isMainSegment(const BaseIntersectionChannel* channel, int side) const;
};
