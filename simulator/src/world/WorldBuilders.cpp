/*
 * Passes each build request of the world on to the object that can carry it out. The numbered
 * parts go to the scene model, the traffic lights and fountains to the road-network object, and
 * the arcs and flags to the training area of the street manager. A part whose object is null comes
 * back as a null node, so callers must be ready for that.
 */
#include "world/WorldBuilders.h"

#include <roadnet/TrainingArea.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>

namespace {

// Writes false so that a caller's flag does not keep an older value when there is no scene model;
// built itself may be null here.
osg::ref_ptr<osg::Node> notBuilt(bool* built) {
  if (built) *built = false;
  return nullptr;
}


}  // namespace

osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr001(bool* built) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr001(built));
}

// The two groups are handed through untouched, and without a scene model nothing is put into them.
osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr002(bool* built, osg::Group* markings,
                                                      osg::Group* lawns) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr002(built, markings, lawns));
}

osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr003(bool* built) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr003(built));
}

osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr004(bool* built) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr004(built));
}

osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr007(bool* built, std::FILE* file) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr007(built, file));
}

osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr008(bool* built, std::FILE* file) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr008(built, file));
}

osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr010(bool* built, std::FILE* file) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr010(built, file));
}

osg::ref_ptr<osg::Node> SceneModelBuilders::makeGr012(bool* built, std::FILE* file) {
  if (!sceneModel_) return notBuilt(built);
  return osg::ref_ptr<osg::Node>(sceneModel_->KVOmakeGr012(built, file));
}

// There is no flag to report through here, so a null node is the only sign that the road-network
// object was absent.
osg::ref_ptr<osg::Node> SceneModelBuilders::makeTrafficLights(bool primary) {
  return vornMake_ ? vornMake_->makeTrafficLights(primary) : nullptr;
}

osg::ref_ptr<osg::Node> SceneModelBuilders::makeFontans() {
  return vornMake_ ? vornMake_->makeFontans() : nullptr;
}

// Neither constructor pointer is looked at: the training area comes from the process-wide street
// manager, and must exist by the time of the call.
osg::ref_ptr<osg::MatrixTransform> SceneModelBuilders::loadDugaFromPath(const std::string& folder) {
  return zelvutils::VornStreetManager::instance()->getTrainingArea()->loadDugaFromPath(folder);
}

osg::ref_ptr<osg::Group> SceneModelBuilders::createFlags(osg::Group* group, const osg::Matrixd& matrix) {
  return zelvutils::VornStreetManager::instance()->getTrainingArea()->createFlags(group, matrix);
}
