#include <vorncar/VornSizeVisitor.h>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Transform>

#include <algorithm>

namespace {

// The path's transforms from the root down; a camera on the way (a view of
// its own, not a placement of the model) counts for nothing.
osg::Matrix placement(const osg::NodePath& path, osg::NodeVisitor* nv) {
  osg::Matrix m;
  for (osg::Node* node : path) {
    if (node->asCamera()) continue;
    if (const osg::Transform* t = node->asTransform()) t->computeLocalToWorldMatrix(m, nv);
  }
  return m;
}

}  // namespace

VornSizeVisitor::VornSizeVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}

void VornSizeVisitor::apply(osg::Node& node) { traverse(node); }

void VornSizeVisitor::apply(osg::Group& group) { traverse(group); }

void VornSizeVisitor::apply(osg::Transform& transform) { traverse(transform); }

void VornSizeVisitor::apply(osg::Geode& geode) {
  const osg::BoundingBox& g = geode.getBoundingBox();
  if (g.valid()) {
    const osg::Matrix m = placement(getNodePath(), this);
    const osg::Vec3 a = g._min * m;
    const osg::Vec3 b = g._max * m;
    osg::BoundingBox box;
    box._min.set(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()));
    box._max.set(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()));
    bb.expandBy(box);
  }
  traverse(geode);
}
