// The training grounds' apparatus reads the scene model's arrays and keeps
// the slaves' apparatus in step.
#include <cluster/VornCluster.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include "world/PendingParts.h"
#include "world/WorldState.h"

void initTrainingArea(WorldState& w) {
  zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
  area->init(w.sceneModel);
  if (w.cluster && !w.trainingAreaRegistered) {
    w.cluster->addActiveObject(area, false);
    w.trainingAreaRegistered = true;
  }
}
