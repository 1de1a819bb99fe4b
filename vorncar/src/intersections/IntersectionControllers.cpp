/*
 * Chooses a corner's junction controller by whether it has a traffic light, and allocates it.
 */
#include "trafficmanager/IntersectionControllers.h"

#include <vorncar/NonRegulableIntersectionControllerNew.h>
#include <vorncar/RegulableIntersectionController.h>

#include <roadnet/VornStreetCorner.h>

BaseIntersectionController* makeIntersectionController(zelvutils::VornStreetCorner* corner) {
  // Callers must expect null: a corner that is no crossing gets no controller.
  if (!corner || !corner->isCross()) return nullptr;
  if (corner->hasTrafficLight()) return new RegulableIntersectionController(corner);
  return new NonRegulableIntersectionControllerNew(corner);
}
