/*
 * Runs the sound system from the update traversal: the listener follows the camera, then the
 * manager's update() frees the voices of ended sounds.
 */
#include <osgAudio/SoundRoot.h>

#include <osg/NodeVisitor>

#include <osgAudio/SoundManager.h>

namespace osgAudio {

namespace {
class Tick : public osg::NodeCallback {};
}  // namespace

SoundRoot::SoundRoot() { installCallback(); }

SoundRoot::SoundRoot(osg::Camera* camera) : camera_(camera) { installCallback(); }

SoundRoot::SoundRoot(const SoundRoot& other, const osg::CopyOp& op)
    : osg::Node(other, op), camera_(other.camera_) {
  installCallback();
}

void SoundRoot::installCallback() {
  if (!getUpdateCallback()) setUpdateCallback(new Tick);
}

void SoundRoot::traverse(osg::NodeVisitor& nv) {
  if (nv.getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR) {
    SoundManager* m = SoundManager::instance();
    osg::ref_ptr<osg::Camera> camera;
    // Once the camera is gone the listener keeps its last values, but update() below still runs.
    if (camera_.lock(camera)) {
      Listener* l = m->getListener();
      // Must precede the velocity step, which reads the new position back from the listener.
      l->setFromViewMatrix(camera->getViewMatrix());
      const double t = m->now();
      osg::Vec3 v;
      if (havePrevious_ && t > previousTime_) v = (l->getPosition() - previous_) / static_cast<float>(t - previousTime_);
      l->setVelocity(v);
      previous_ = l->getPosition();
      previousTime_ = t;
      havePrevious_ = true;
    }
    m->update();
  }
  osg::Node::traverse(nv);
}

}  // namespace osgAudio
