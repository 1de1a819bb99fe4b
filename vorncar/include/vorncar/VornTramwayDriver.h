#pragma once
// The tram driver: runs a tram car along the tram tracks of the lane
// graph, keeps to its route at every branching, halts 10 s at each tram
// stop of its route with the doors open, rings its bell and plays its
// running sound near the user car. Two cars of one route can be coupled:
// the driving car then carries the train and moves the front car, which
// is never filed with the traffic manager. The stop flags, the stop start
// time and the clock are the city driver's.
#include <osg/observer_ptr>

#include <vorncar/VornCompDriver3.h>

class VornTramwayDriver : public VornCompDriver3 {
 public:
  enum ConnectionRole { NOT_CONNECTED = 0, FRONT = 1, DRIVING = 2 };

  explicit VornTramwayDriver(VornCarModel* model);

  void update(const osg::FrameStamp* stamp) override;
  void setCrashed(bool flag) override { crashed = flag; }
  void setStartPosition(zelvutils::VornStreetSegment* segment, bool order, int lane, double distance) override;
  void updateStep() override;
  void preUpdate() override;
  void postUpdate() override;
  void computeNextElement() override;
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

 protected:
  ~VornTramwayDriver() override = default;

  // The front car of a pair, each frame after its partner's step: the
  // pose, lights and model only, on the partner's lane position.
  void updateFront(const osg::FrameStamp* stamp);

 private:
  int routeNum = -1;
  osg::observer_ptr<VornTramwayDriver> partnerLink;
  ConnectionRole connectionRole = NOT_CONNECTED;
  double connectionGap = 0.3;
  bool bellRequest = false;
};
