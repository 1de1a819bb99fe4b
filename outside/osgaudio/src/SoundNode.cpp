/*
 * Moves a sound state along with the scene graph: each update traversal passes the node's world
 * position, and the velocity derived from the previous one, to a state that is not ambient.
 */
#include <osgAudio/SoundNode.h>

#include <osg/NodeVisitor>
#include <osg/Transform>

#include <osgAudio/SoundManager.h>

namespace osgAudio {

namespace {
// Only there so that update traversals reach the node.
class Tick : public osg::NodeCallback {};
}  // namespace

SoundNode::SoundNode() { installCallback(); }

SoundNode::SoundNode(SoundState* state) : state_(state) { installCallback(); }

SoundNode::SoundNode(const SoundNode& other, const osg::CopyOp& op)
    : osg::Node(other, op), state_(other.state_) {
  installCallback();
}

// A copied node may already have a callback, which then serves as well.
void SoundNode::installCallback() {
  if (!getUpdateCallback()) setUpdateCallback(new Tick);
}

void SoundNode::traverse(osg::NodeVisitor& nv) {
  if (nv.getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR && state_.valid() && !state_->getAmbient()) {
    const osg::Matrix m = osg::computeLocalToWorld(nv.getNodePath());
    const osg::Vec3 p = m.getTrans();
    const double t = SoundManager::instance()->now();
    osg::Vec3 v;
    // Stays zero on the first pass or when the clock has not advanced. Moving 3 units in 0.5 s
    // gives 6 units per second.
    if (havePrevious_ && t > previousTime_) v = (p - previous_) / static_cast<float>(t - previousTime_);
    state_->setPosition(p);
    state_->setVelocity(v);
    previous_ = p;
    previousTime_ = t;
    havePrevious_ = true;
  }
  osg::Node::traverse(nv);
}

}  // namespace osgAudio
