// The training grounds' apparatus reads the scene model's arrays and keeps
// the slaves' apparatus in step.
#include "PendingParts.h"
#include "TrainingArea.h"
#include "VornCluster.h"
#include "VornStreetManager.h"
#include "WorldState.h"

void initTrainingArea(WorldState& w) {
  zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
  area->init(w.sceneModel);
  if (w.cluster && !w.trainingAreaRegistered) {
    w.cluster->addActiveObject(area, false);
    w.trainingAreaRegistered = true;
  }
}
