#pragma once
// Measures a loaded model: the world-space box of every geode below the
// node it is applied to. Only the two corners of a geode's box are
// transformed, so the box is exact for translations and scalings and may be
// short of a rotated geode's extent. Cameras on the way down are not
// counted in the geode's place.
#include <osg/BoundingBox>
#include <osg/NodeVisitor>

class VornSizeVisitor : public osg::NodeVisitor {
 public:
  VornSizeVisitor();

  void apply(osg::Node& node) override;
  void apply(osg::Group& group) override;
  void apply(osg::Transform& transform) override;
  void apply(osg::Geode& geode) override;

  // Empty (min at the largest float, max at its negative) until a geode
  // with a valid box is met; not reset between uses.
  const osg::BoundingBox& getBoundingBox() const { return bb; }

 private:
  osg::BoundingBox bb;
};

// The plan editor's name for the same visitor.
using SizeVisitor = VornSizeVisitor;
