// The car world's frame on the primary master.
#include <vorncar/VornCarManagerUpdate.h>

VornCarManagerUpdate::VornCarManagerUpdate() = default;

VornCarManagerUpdate::VornCarManagerUpdate(const VornCarManagerUpdate& other, const osg::CopyOp& op)
    : osg::Object(other, op), osg::Callback(other, op), osg::NodeCallback(other, op),
      initialized(other.initialized), bipedsPending(other.bipedsPending), rulesManager(other.rulesManager),
      swarm(other.swarm), lastTime(other.lastTime), lastFrameNumber(other.lastFrameNumber) {}

VornCarManagerUpdate::~VornCarManagerUpdate() = default;

void VornCarManagerUpdate::operator()(osg::Node* node, osg::NodeVisitor* nv) { traverse(node, nv); }

void VornCarManagerUpdate::reInit() {}

void VornCarManagerUpdate::initialize() { initialized = true; }
