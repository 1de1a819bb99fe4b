#pragma once
// The tram driver: runs a tram car along the tram tracks of the lane
// graph, keeps to its route at every branching, halts 10 s at each tram
// stop of its route with the doors open, rings its bell and plays its
// running sound near the user car. Two cars of one route can be coupled:
// the driving car then carries the train and moves the front car, which
// is never filed with the traffic manager. A tram is not a city car: it
// shares the base's frame step and tests, not the city driver's.
#include <osg/observer_ptr>

#include <vorncar/VornTrafficBaseCompDriver.h>

class VornTramwayDriver : public VornTrafficBaseCompDriver {
 public:
  enum ConnectionRole { NOT_CONNECTED = 0, FRONT = 1, DRIVING = 2 };

  explicit VornTramwayDriver(VornCarModel* model);

  bool isTramway() const override { return true; }
  void update(const osg::FrameStamp* stamp) override;
  // Parking the driving car of a pair parks its front car too.
  void setInit(bool flag) override;
  void setCrashed(bool flag) override { crashed = flag; }
  void setStartPosition(zelvutils::VornStreetSegment* segment, bool order, int lane, double distance) override;
  void updateStep() override;
  void preUpdate() override;
  void postUpdate() override;
  void computeNextElement() override;
  bool isBusTramStop() const override { return atStop; }
  double busTramTimeFromStop() const override { return now() - stopStartTime; }
  void updatePosition(double dt) override;
  void setInitialAcc() override;
  void testDeadEnd() override;
  void onRoadElementChange(zelvutils::RoadElement* previous, zelvutils::RoadElement* current) override;

  void testTramwayStops();
  void setConnection(VornTramwayDriver* partner, ConnectionRole role);

  int getRouteNum() const { return routeNum; }
  void setRouteNum(int route) { routeNum = route; }
  ConnectionRole getConnectionRole() const { return connectionRole; }
  VornTramwayDriver* getPartner() const;
  double getConnectionGap() const { return connectionGap; }
  // The bell as this frame's tests asked for it.
  bool isBellRequested() const { return bellRequest; }
  bool isStopServed() const { return stopServed; }

 protected:
  ~VornTramwayDriver() override = default;

  // The front car of a pair, each frame after its partner's step: the
  // pose, lights and model only, on the partner's lane position.
  void updateFront(const osg::FrameStamp* stamp);

 private:
  bool stopServed = false;
  bool atStop = false;
  // Read only after a stop has begun.
  double stopStartTime = 0.0;
  int routeNum = -1;
  osg::observer_ptr<VornTramwayDriver> partnerLink;
  ConnectionRole connectionRole = NOT_CONNECTED;
  double connectionGap = 0.3;
  bool bellRequest = false;
};
