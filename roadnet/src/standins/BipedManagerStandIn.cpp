// The pedestrian manager until the pedestrians arrive: never initialised,
// so the cars see no pedestrian and the feed places none.
#include "BipedManager.h"

namespace zelvutils {

namespace {
osg::ref_ptr<BipedManager>& slot() {
  static osg::ref_ptr<BipedManager> manager;
  return manager;
}
}  // namespace

BipedManager* BipedManager::instance() {
  if (!slot().valid()) slot() = new BipedManager();
  return slot().get();
}

void BipedManager::setInstanceForTest(BipedManager* manager) { slot() = manager; }

}  // namespace zelvutils
