#pragma once
// The sky dome that follows the eye, the sun light and the time uniforms.
#include <osg/Geode>
#include <osg/Group>
#include <osg/Node>
#include <osg/Transform>
#include <osg/Uniform>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include "world/WorldState.h"

// The node to hang into the scene for a dome of radius R; replaces the
// sky's intensity and storm uniforms in w.
osg::ref_ptr<osg::Node> createSkyDome(WorldState& w, float radius);
// Wraps the sun angle, then sets the sun's light and the sky's uniforms.
void updateSunLight(WorldState& w);

// The dome: 51 rings of 361 vertices, quad strips between them, in a geode
// named "Sky". domeParams and domeOrigin receive what the transform needs.
osg::ref_ptr<osg::Geode> makeSkyDomeGeode(float radius, osg::Vec3f& domeParams,
                                          osg::Vec3f& domeOrigin);

// Keeps its child centred on the eye and feeds the eye-dependent uniforms
// of the sky shader at every cull.
class MoveEarthySkyWithEyePointTransform : public osg::Transform {
 public:
  MoveEarthySkyWithEyePointTransform(osg::Uniform* params, osg::Uniform* offset, osg::Uniform* eye,
                                     const osg::Vec3f& domeParams, const osg::Vec3f& domeOrigin,
                                     float timeScale);
  bool computeLocalToWorldMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const override;
  bool computeWorldToLocalMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const override;

 protected:
  ~MoveEarthySkyWithEyePointTransform() override = default;

 private:
  osg::Vec3f domeParams;
  osg::Vec3f domeOrigin;
  float timeScale;
  osg::ref_ptr<osg::Uniform> paramsUniform;
  osg::ref_ptr<osg::Uniform> offsetUniform;
  osg::ref_ptr<osg::Uniform> eyeUniform;
};

// Lets the cull traversal through once per frame: with several views
// culling the same sky, only the first draws it.
class OnePassRenderGroup : public osg::Group {
 public:
  void traverse(osg::NodeVisitor& nv) override;

 protected:
  ~OnePassRenderGroup() override = default;

 private:
  unsigned int lastCulledFrame = 0;
};
