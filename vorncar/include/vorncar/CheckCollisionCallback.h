#pragma once
// The user car's collision check, run by its model every step. Until the
// collisions arrive it checks nothing.
#include "CarModelCallback.h"

class CheckCollisionCallback : public CarModelCallback {
 public:
  CheckCollisionCallback() = default;

 protected:
  ~CheckCollisionCallback() override = default;
};
