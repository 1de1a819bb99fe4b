#pragma once
// The user car's kerb, speed-bump and board check, run by its model every
// step as its ground callback. Until the checks arrive it checks nothing.
#include "CarModelCallback.h"

class CheckBordersCallback : public CarModelCallback {
 public:
  CheckBordersCallback() = default;

 protected:
  ~CheckBordersCallback() override = default;
};
