// The pedestrians join the scene once, on every process; the one that leads
// the world runs them and the others follow its stream.
#include <cluster/VornCluster.h>
#include <roadnet/BipedManager.h>
#include "world/ActionHandler.h"
#include "world/PendingParts.h"
#include "world/WorldState.h"

void createPedestrians(WorldState& w) {
  zelvutils::BipedManager* bipeds = zelvutils::BipedManager::instance();
  if (bipeds->isInit()) return;
  bipeds->init(leadsWorld(w));
  bipeds->setName("BipedManager");
  if (w.modelNode) w.modelNode->addChild(bipeds);
  if (w.cluster) w.cluster->addActiveObject(bipeds, false);
}
