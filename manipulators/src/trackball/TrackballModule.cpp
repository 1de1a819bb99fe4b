/*
 * Fetches the trackballs' shared state from a slot of the current world and passes a scene node to
 * its culling object once.
 */
#include "trackball/TrackballModule.h"

#include <kvo/world.h>

#include <osg/Group>

namespace kvo01man {

TrackballModule& TrackballModule::instance() {
  return kvo::World::current().slot<TrackballModule>([] { return TrackballModule(); });
}

void TrackballModule::handOverCullingNode(osg::Node* root) {
  if (cullingNodeHandedOver || !root) return;
  osg::Group* group = root->asGroup();
  // Returning before the flag is set lets a later call try again with a filled scene.
  if (!group || group->getNumChildren() == 0) return;
  culling.root = group->getChild(0);
  cullingNodeHandedOver = true;
}

}  // namespace kvo01man
