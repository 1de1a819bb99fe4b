#pragma once
// Whether the process's car manager has finished its set-up, for the views
// that follow the user car. A manager that does not report its set-up
// counts as ready once it holds a user car.
#include <vorncar/VornCarManager.h>

namespace planeview {

template <class Manager>
auto managerReady(const Manager& m, int) -> decltype(static_cast<bool>(m.isInit())) {
  return m.isInit();
}

template <class Manager>
bool managerReady(const Manager& m, long) {
  return m.getUserCar() != nullptr;
}

inline bool carManagerReady() {
  const VornCarManager* m = VornCarManager::instance();
  return m && managerReady(*m, 0);
}

}  // namespace planeview
