/*
 * Builds a shallow dome mesh with its shader, and keeps it around the viewer while the scene is
 * culled. createSkyDome gives the same uniform objects to the dome's state set and to the
 * transform, so the values the transform writes during cull reach the shader without further
 * wiring. The intensity and storm uniforms are also kept in the world state, where other code can
 * change them. The finished transform hangs under either a once-per-frame group or a nested
 * camera, depending on the parameters.
 */
#include "world/SkyDome.h"

#include <osg/Camera>
#include <osg/Depth>
#include <osg/FrameStamp>
#include <osg/Geometry>
#include <osg/PrimitiveSet>
#include <osg/Program>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgUtil/CullVisitor>

#include <cmath>
#include <cstdio>

#include <kvo/scenefiles.h>
#include <params/Kvo2ParmClass.h>
#include "world/Uniforms.h"

namespace {

// Rings 0 to 50 give 50 radial steps, which is why the radius below is divided by 50. The 361st
// vertex of a ring repeats the angle of the first and closes the circle. Together they make 51 *
// 361 = 18411 vertices, so the highest index, 18410, fits the unsigned short indices; raising
// either number must keep the product within 65536.
constexpr int kRings = 51;
constexpr int kRingVertices = 361;

}  // namespace

osg::ref_ptr<osg::Geode> makeSkyDomeGeode(float radius, osg::Vec3f& domeParams,
                                          osg::Vec3f& domeOrigin) {
  const float R = radius;
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  vertices->reserve(kRings * kRingVertices);
  for (int k = 0; k < kRings; ++k) {
    const float r = static_cast<float>(k) * R / 50.0f;
    // A paraboloid, highest at the centre and zero at the rim. With R = 2000 the centre lies at
    // 200, ring 25 (r = 1000) at 0.1 * (2000 - 500) = 150, and ring 50 at 0.
    const float z = 0.1f * (R - r * r / R);
    for (int j = 0; j < kRingVertices; ++j) {
      const float theta = static_cast<float>(j) * static_cast<float>(osg::PI) / 180.0f;
      vertices->push_back(osg::Vec3f(r * std::cos(theta), r * std::sin(theta), z));
    }
  }
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setVertexArray(vertices.get());
  for (int k = 0; k + 1 < kRings; ++k) {
    // One strip joins ring k to ring k + 1, with 722 indices for 360 quads. All vertices of ring 0
    // coincide at the centre, so the quads of the first strip collapse to triangles.
    osg::ref_ptr<osg::DrawElementsUShort> strip =
        new osg::DrawElementsUShort(osg::PrimitiveSet::QUAD_STRIP);
    strip->reserve(2 * kRingVertices);
    for (int j = 0; j < kRingVertices; ++j) {
      // The outer vertex goes before the inner one of the same angle: the first strip starts 361,
      // 0, 362, 1. Swapping the two pushes would reverse the winding of every quad.
      strip->push_back(static_cast<unsigned short>((k + 1) * kRingVertices + j));
      strip->push_back(static_cast<unsigned short>(k * kRingVertices + j));
    }
    geometry->addPrimitiveSet(strip.get());
  }
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName("Sky");
  geode->addDrawable(geometry.get());
  // The size and lower corner of the dome's bounding box: for R = 2000 the size is (4000, 4000,
  // 200) and the corner (-2000, -2000, 0).
  domeParams.set(2 * R, 2 * R, 0.1f * R);
  domeOrigin.set(-R, -R, -0.0f);
  return geode;
}

MoveEarthySkyWithEyePointTransform::MoveEarthySkyWithEyePointTransform(
    osg::Uniform* params, osg::Uniform* offset, osg::Uniform* eye, const osg::Vec3f& domeParams,
    const osg::Vec3f& domeOrigin, float timeScale)
    : domeParams(domeParams),
      domeOrigin(domeOrigin),
      timeScale(timeScale),
      paramsUniform(params),
      offsetUniform(offset),
      eyeUniform(eye) {}

// Only a cull visitor knows an eye point. For any other visitor, and for a null one, the matrix
// stays as it came and the dome sits at its parent's origin.
bool MoveEarthySkyWithEyePointTransform::computeLocalToWorldMatrix(osg::Matrix& matrix,
                                                                   osg::NodeVisitor* nv) const {
  osgUtil::CullVisitor* cv = dynamic_cast<osgUtil::CullVisitor*>(nv);
  if (cv) {
    const osg::Vec3f e = cv->getEyeLocal();
    // Pre-multiplying applies the shift in local coordinates, before the parent's matrix, which
    // matches an eye point given in local coordinates.
    matrix.preMultTranslate(e);
    const double t = cv->getFrameStamp() ? cv->getFrameStamp()->getReferenceTime() : 0.0;
    if (paramsUniform.valid())
      paramsUniform->set(osg::Vec4f(domeParams, static_cast<float>(t) * timeScale));
    // The box corner relative to the eye: with R = 2000 and the eye at (100, 50, 2) the shader
    // gets (-2100, -2050, -2).
    if (offsetUniform.valid()) offsetUniform->set((-e) + domeOrigin);
    if (eyeUniform.valid()) eyeUniform->set(-e);
  }
  return true;
}

bool MoveEarthySkyWithEyePointTransform::computeWorldToLocalMatrix(osg::Matrix& matrix,
                                                                   osg::NodeVisitor* nv) const {
  std::printf("computing transform\n");
  osgUtil::CullVisitor* cv = dynamic_cast<osgUtil::CullVisitor*>(nv);
  // The inverse of the shift above, hence the opposite sign and the multiplication on the other
  // side. Both methods must change together.
  if (cv) matrix.postMultTranslate(-osg::Vec3f(cv->getEyeLocal()));
  return true;
}

// Only cull traversals are counted; update, intersection and other visitors always reach the
// children.
void OnePassRenderGroup::traverse(osg::NodeVisitor& nv) {
  if (nv.getVisitorType() == osg::NodeVisitor::CULL_VISITOR) {
    const unsigned int frame = nv.getFrameStamp() ? nv.getFrameStamp()->getFrameNumber() : 0;
    if (frame == lastCulledFrame) return;
    lastCulledFrame = frame;
  }
  osg::Group::traverse(nv);
}

osg::ref_ptr<osg::Node> createSkyDome(WorldState& w, float radius) {
  const bool night = w.parm && w.parm->night;
  osg::Vec3f domeParams, domeOrigin;
  osg::ref_ptr<osg::Geode> geode = makeSkyDomeGeode(radius, domeParams, domeOrigin);
  osg::StateSet* ss = geode->getOrCreateStateSet();

  // Drawn at the far plane, never hiding anything.
  ss->setAttributeAndModes(new osg::Depth(osg::Depth::ALWAYS, 1.0, 1.0, false),
                           osg::StateAttribute::ON);
  // Bin -2 is drawn before the default bin 0. The depth test above always passes, so a dome drawn
  // later would paint over the scene.
  ss->setRenderBinDetails(-2, "RenderBin", osg::StateSet::USE_RENDERBIN_DETAILS);

  osg::ref_ptr<osg::Texture2D> clouds = new osg::Texture2D;
  clouds->setImage(kvo::readImageFile("_kvo_texu/clouds.tga"));
  clouds->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
  clouds->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  ss->setTextureAttributeAndModes(0, clouds.get(), osg::StateAttribute::ON);

  osg::ref_ptr<osg::Program> program = new osg::Program;
  program->setName("skydomeShader");
  osg::ref_ptr<osg::Shader> vert = new osg::Shader(osg::Shader::VERTEX);
  loadShaderFile(vert.get(), "_kvo_shad/skydome.vert");
  osg::ref_ptr<osg::Shader> frag = new osg::Shader(osg::Shader::FRAGMENT);
  loadShaderFile(frag.get(), "_kvo_shad/skydome.frag");
  program->addShader(vert.get());
  program->addShader(frag.get());
  ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);

  // The zeros are placeholders that the transform overwrites during cull.
  osg::ref_ptr<osg::Uniform> params = new osg::Uniform("params", osg::Vec4f(0, 0, 0, 0));
  osg::ref_ptr<osg::Uniform> offset = new osg::Uniform("offset", osg::Vec3f(0, 0, 0));
  osg::ref_ptr<osg::Uniform> eye = new osg::Uniform("eye", osg::Vec3f(0, 0, 0));
  w.skyIntensityUniform = new osg::Uniform("skyIntensity", night ? 0.0f : 1.0f);
  w.stormUniform = new osg::Uniform("storm", night ? 0.0f : 1.0f);
  for (osg::Uniform* u :
       {params.get(), offset.get(), eye.get(),
        new osg::Uniform("skyColorHorizont", osg::Vec4f(175 / 255.0f, 216 / 255.0f, 216 / 255.0f, 1)),
        new osg::Uniform("skyColorZenit", osg::Vec4f(0, 148 / 255.0f, 1, 1)),
        w.skyIntensityUniform.get(), w.stormUniform.get()})
    ss->addUniform(u, osg::StateAttribute::ON);

  osg::ref_ptr<MoveEarthySkyWithEyePointTransform> transform =
      new MoveEarthySkyWithEyePointTransform(params.get(), offset.get(), eye.get(), domeParams,
                                             domeOrigin, 0.001f);
  // The bounding sphere is computed without a cull visitor, so it lies around the origin and not
  // around the eye. Culling against it could drop the dome while it surrounds the viewer.
  transform->setCullingActive(false);
  transform->addChild(geode.get());

  if (w.parm && w.parm->isHcop()) {
    // Only visitors whose traversal mask contains bit 8 enter the dome.
    transform->setNodeMask(8);
    osg::ref_ptr<OnePassRenderGroup> group = new OnePassRenderGroup;
    group->addChild(transform.get());
    return group;
  }
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->addChild(transform.get());
  camera->getOrCreateStateSet()->setRenderBinDetails(-2, "RenderBin",
                                                      osg::StateSet::USE_RENDERBIN_DETAILS);
  // The nested camera draws within its parent's render stage, and its own near and far computation
  // covers just the sky.
  camera->setRenderOrder(osg::Camera::NESTED_RENDER, 0);
  camera->setComputeNearFarMode(osg::CullSettings::COMPUTE_NEAR_FAR_USING_BOUNDING_VOLUMES);
  return camera;
}
