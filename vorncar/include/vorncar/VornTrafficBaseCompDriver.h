#pragma once
// The common base of the computer drivers: moves one computer car along
// the lane graph and builds its acceleration every frame from a fixed
// series of tests (car ahead, user car, pedestrians, dead end, junction),
// each adding one obstacle term to the car-following record.
#include <osg/FrameStamp>
#include <osg/Timer>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgText/Text>

#include <sstream>
#include <string>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>
#include <vorncar/BaseIntersectionController.h>
#include <vorncar/CarFollowingModel.h>
#include <vorncar/VornDriver.h>

class VornCarModel;

class VornTrafficBaseCompDriver : public VornBaseCompDriver {
 public:
  explicit VornTrafficBaseCompDriver(VornCarModel* model);

  const VornTrafficBaseCompDriver* asTrafficDriver() const override { return this; }
  void update(const osg::FrameStamp* stamp) override;
  const zelvutils::VornStreetSegment* getCurrentSegment() const override;
  bool getCurrentOrder() const override;
  int getCurrentLane() const override;
  bool isInit() const override { return init; }
  void setInit(bool flag) override;
  void setCrashed(bool flag) override { crashed = flag; }
  bool isDeadEnd() const override { return deadEnd; }
  void setStartPosition(zelvutils::VornStreetSegment* segment, bool order, int lane, double distance) override;

  virtual void updateStep() {}
  virtual void preUpdate();
  virtual void postUpdate() {}
  virtual void computeNextElement();
  virtual bool isBusTramStop() const { return false; }
  virtual double busTramTimeFromStop() const { return 0.0; }
  virtual void updatePosition(double dt) {}
  virtual void updateLights();
  virtual void setInitialAcc() {}
  virtual void testCarAhead();
  virtual void testUserCar();
  virtual void testBipeds();
  virtual void testDeadEnd();
  virtual void handleIntersection();
  // Too little room on the lane beyond the junction for this car behind
  // standing traffic: it would stop inside the junction and block it.
  bool exitBlocked() const;
  // The same for the way through the junction that begins with `piece`.
  bool exitBlockedVia(zelvutils::RoadElement* piece) const;
  // Turns the car standing at the line onto another way through the
  // junction whose exit has room (not a tram); false when there is none.
  bool takeOtherWay(BaseIntersectionController* junction);
  virtual void onRoadElementChange(zelvutils::RoadElement* previous, zelvutils::RoadElement* current) {}

  VornCarModel* getCarModel() const { return carModel; }
  zelvutils::RoadElementPosition* getRoadPosition() const { return roadPosition.get(); }
  bool isCrashed() const { return crashed; }
  CarFollowingModel& getFollowingModel() { return following; }
  const CarFollowingModel& getFollowingModel() const { return following; }
  double getDesiredSpeed() const { return desiredSpeed; }
  bool isCarAheadFound() const { return carAheadFound; }
  int getCarAheadId() const { return carAheadId; }
  const std::ostringstream& getDebugLine() const {
    if (!debugSynced) {
      debugLine.str(debugText);
      debugSynced = true;
    }
    return debugLine;
  }
  void setDebugLabel(osgText::Text* label) { debugLabel = label; }
  BaseIntersectionController* getController() const;
  // The brake light as the driver last decided it (it keeps its state
  // between the on and off thresholds).
  bool isBrakeLightOn() const { return brakeLightOn; }

 protected:
  ~VornTrafficBaseCompDriver() override;

  // The speed limit where the car stands, metres per second.
  double getSpeedLimit() const;

  // The drivers' clock (stops, the horn): the timer's tick, and seconds
  // since the timer's start. Tests replace the tick to step time without
  // waiting.
  virtual osg::Timer_t currentTick() const { return osg::Timer::instance()->tick(); }
  double now() const;

  bool init = false;
  VornCarModel* carModel;
  double lastUpdateTime;
  bool deadEnd = false;
  bool crashed = false;
  osg::ref_ptr<zelvutils::RoadElementPosition> roadPosition;
  double desiredSpeed;
  CarFollowingModel following;
  bool carAheadFound = false;
  int carAheadId = -1;
  double carAheadDistance = 0.0;
  double carAheadSpeed = 0.0;
  osg::observer_ptr<BaseIntersectionController> controller;
  osg::ref_ptr<osgText::Text> debugLabel;
  // The frame's debug text, built as a plain string (a stream would cost
  // every car every frame) and handed to the stream when asked for.
  std::string debugText;
  mutable std::ostringstream debugLine;
  mutable bool debugSynced = true;
  bool brakeLightOn = false;
  // Since when the car has stood at its line for a full exit (negative:
  // it does not).
  double exitHeldSince = -1.0;
};
