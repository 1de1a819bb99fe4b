#pragma once
// The tram driver. Until the trams arrive it drives like a city car on
// whatever lane it is placed.
#include <vorncar/VornCompDriver3.h>

class VornTramwayDriver : public VornCompDriver3 {
 public:
  explicit VornTramwayDriver(VornCarModel* model);

 protected:
  ~VornTramwayDriver() override = default;
};
