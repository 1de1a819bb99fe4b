#pragma once
// A check the car model runs every step (collisions, ground and borders).
#include <osg/Referenced>

class VornCarModel;

class CarModelCallback : public osg::Referenced {
 public:
  CarModelCallback() = default;
  CarModelCallback(const CarModelCallback& other) : osg::Referenced() { (void)other; }
  CarModelCallback& operator=(const CarModelCallback&) { return *this; }

  virtual void init() {}
  virtual void operator()(VornCarModel* model, double dt) {}

 protected:
  ~CarModelCallback() override = default;
};
