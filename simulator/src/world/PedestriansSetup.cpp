// The pedestrians join the scene once, on every process; the one that leads
// the world runs them and the others follow its stream.
#include "ActionHandler.h"
#include "BipedManager.h"
#include "PendingParts.h"
#include "VornCluster.h"
#include "WorldState.h"

void createPedestrians(WorldState& w) {
  zelvutils::BipedManager* bipeds = zelvutils::BipedManager::instance();
  if (bipeds->isInit()) return;
  bipeds->init(leadsWorld(w));
  bipeds->setName("BipedManager");
  if (w.modelNode) w.modelNode->addChild(bipeds);
  if (w.cluster) w.cluster->addActiveObject(bipeds, false);
}
