#pragma once
// A node that carries a sound state through the scene graph: on every
// update traversal the state takes the node's world position (and the
// velocity that follows from the last one), so the sound moves with its
// parent transform.
#include <osg/Node>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>

#include <osgAudio/SoundState.h>

namespace osgAudio {

class SoundNode : public osg::Node {
 public:
  SoundNode();
  explicit SoundNode(SoundState* state);
  SoundNode(const SoundNode& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
  META_Node(osgAudio, SoundNode)

  void setSoundState(SoundState* state) { state_ = state; }
  SoundState* getSoundState() { return state_.get(); }
  const SoundState* getSoundState() const { return state_.get(); }

  void traverse(osg::NodeVisitor& nv) override;

 private:
  void installCallback();
  osg::ref_ptr<SoundState> state_;
  bool havePrevious_ = false;
  osg::Vec3 previous_;
  double previousTime_ = 0.0;
};

}  // namespace osgAudio
