#include "factory/VornSizeVisitor.h"

#include <osg/Geode>
#include <osg/Transform>

#include <algorithm>

VornSizeVisitor::VornSizeVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}

void VornSizeVisitor::apply(osg::Node& node) { traverse(node); }

void VornSizeVisitor::apply(osg::Group& group) { traverse(group); }

void VornSizeVisitor::apply(osg::Transform& transform) { traverse(transform); }

void VornSizeVisitor::apply(osg::Geode& geode) {
  const osg::BoundingBox& g = geode.getBoundingBox();
  if (g.valid()) {
    const osg::Matrix m = osg::computeLocalToWorld(getNodePath(), true);
    const osg::Vec3 a = g._min * m;
    const osg::Vec3 b = g._max * m;
    osg::BoundingBox box;
    box._min.set(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()));
    box._max.set(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()));
    bb.expandBy(box);
  }
  traverse(geode);
}
