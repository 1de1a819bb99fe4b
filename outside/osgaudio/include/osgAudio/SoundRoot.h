#pragma once
// The node that ties the listener to a camera: on every update traversal
// the listener takes the camera's place and orientation, and the sound
// manager gives back the sources of ended sounds. One per program, anywhere
// in the scene that is updated every frame.
#include <osg/Camera>
#include <osg/Node>
#include <osg/NodeVisitor>
#include <osg/observer_ptr>

namespace osgAudio {

class SoundRoot : public osg::Node {
 public:
  SoundRoot();
  explicit SoundRoot(osg::Camera* camera);
  SoundRoot(const SoundRoot& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
  META_Node(osgAudio, SoundRoot)

  void setCamera(osg::Camera* camera) { camera_ = camera; }
  osg::Camera* getCamera() const { return camera_.get(); }

  void traverse(osg::NodeVisitor& nv) override;

 private:
  void installCallback();
  osg::observer_ptr<osg::Camera> camera_;
  bool havePrevious_ = false;
  osg::Vec3 previous_;
  double previousTime_ = 0.0;
};

}  // namespace osgAudio
