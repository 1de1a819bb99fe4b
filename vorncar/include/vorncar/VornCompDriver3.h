#pragma once
// The computer driver of the city's cars and buses: on top of the base's
// tests it serves bus stops, waits behind trams at their stops, keeps
// clear of obstacle zones, slows for speed bumps, changes lanes, sounds
// the horn after a crash and poses the car body on its lane position.
#include <osg/Timer>
#include <osg/Vec3f>

#include <vorncar/VornTrafficBaseCompDriver.h>

class VornCompDriver3 : public VornTrafficBaseCompDriver {
 public:
  explicit VornCompDriver3(VornCarModel* model);

  void setCrashed(bool flag) override;
  void setStartPosition(zelvutils::VornStreetSegment* segment, bool order, int lane, double distance) override;
  void updateStep() override;
  void postUpdate() override;
  bool isBusTramStop() const override { return atStop; }
  double busTramTimeFromStop() const override { return now() - stopStartTime; }
  void updatePosition(double dt) override;
  void setInitialAcc() override;
  void onRoadElementChange(zelvutils::RoadElement* previous, zelvutils::RoadElement* current) override;

  virtual void testBusStops();
  virtual void testObstacles();
  virtual void testIDN();
  virtual void testLaneChange();

  bool isHornSounded() const { return hornSounded; }
  bool isStopServed() const { return stopServed; }
  double getBodyPitch() const { return bodyPitch; }
  double getLaneChangeSpeed() const { return laneChangeSpeed; }
  double getLaneChangeReferenceTime() const { return laneChangeReferenceTime; }
  const osg::Vec3f& getBodyFront() const { return bodyFront; }
  const osg::Vec3f& getBodyRear() const { return bodyRear; }

 protected:
  ~VornCompDriver3() override = default;

  // Picks the lane to change to. In: the current lane and the proposed
  // change length; out: the target lane and possibly a new length.
  bool computeLaneToChange(int& lane, double& length, bool userCarAhead, bool obstacleAhead, bool deadEndAhead,
                           bool busToStop, bool leaveBusLane);

  bool isBus() const;

  bool hornSounded = false;
  osg::Timer_t crashTime = 0;
  osg::Vec3f bodyFront;
  osg::Vec3f bodyRear;
  double laneChangeSpeed;
  double laneChangeReferenceTime = 0.0;
  double bodyPitch = 0.0;
  bool stopServed = false;
  bool atStop = false;
  double stopStartTime;
};

// Walks the lane graph along first successors from element `start` at
// parameter k with reach r: true when a dead end comes within the reach.
bool deadEndWithin(const zelvutils::RoadElement* start, double k, double r);
// The same walk: true when an intersection element follows within the
// reach (false when a dead end comes first).
bool intersectionWithin(const zelvutils::RoadElement* start, double k, double r);
