#pragma once
// The tram driver. Until the trams arrive it drives like a city car on
// whatever lane it is placed.
#include <osg/observer_ptr>

#include <vorncar/VornCompDriver3.h>

class VornTramwayDriver : public VornCompDriver3 {
 public:
  // 1: the front car of a pair, carried by its partner; 2: the driving car.
  enum ConnectionRole { NOT_CONNECTED = 0, FRONT_CAR = 1, DRIVING_CAR = 2 };

  explicit VornTramwayDriver(VornCarModel* model);

  int getRouteNum() const { return routeNum; }
  void setRouteNum(int route) { routeNum = route; }
  void setConnection(VornTramwayDriver* partner, ConnectionRole role);
  VornTramwayDriver* getPartner() const { return partner.get(); }
  ConnectionRole getConnectionRole() const { return connectionRole; }

 protected:
  ~VornTramwayDriver() override = default;

  int routeNum = -1;
  osg::observer_ptr<VornTramwayDriver> partner;
  ConnectionRole connectionRole = NOT_CONNECTED;
};
