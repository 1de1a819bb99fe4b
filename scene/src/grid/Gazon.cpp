/*
 * Collects lawn and fence shapes as vertex lists, one list per shape kind, and draws each list
 * with one call. Both geodes need the same order: init sets up the state and empty arrays, the
 * create calls append vertices with matching texture coordinates, and finishInit turns what was
 * collected into draw calls. The third texture coordinate picks the image layer, so pieces with
 * different surfaces can share a draw call. Heights and texture scales are read from env during
 * each create call.
 */
#include "grid/Gazon.h"

#include <osg/BlendFunc>
#include <osg/PolygonOffset>
#include <osg/Uniform>

#include <cmath>

#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"

namespace {

osg::Program* groundProgram(const char* name) {
  return gridenv::night()
             ? scenecache::program(name, "_kvo_shad/night/gazon.vert", "_kvo_shad/night/gazon.frag")
             : scenecache::program(name, "_kvo_shad/day/gazon.vert", "_kvo_shad/day/gazon.frag");
}

}  // namespace

// The copy is shallow: its CellKinds point at the same geometries and arrays as the original, so
// vertices added through one also land in the other.
Gazon::Gazon(const Gazon& other)
    : osg::Geode(other),
      currentAngle(other.currentAngle),
      gazonType(other.gazonType),
      gazonGaRect(other.gazonGaRect),
      gazonGaSec2(other.gazonGaSec2),
      gazonGaSec3(other.gazonGaSec3),
      gazonGaPol2(other.gazonGaPol2),
      gazonGaPol3(other.gazonGaPol3),
      env(other.env) {}

// The lighting mode is taken from env here, so env has to be set before init; without one, the
// defaults count as day.
void Gazon::init() {
  currentAngle = 0.0;
  gazonType = 1;
  setCullingActive(false);
  osg::StateSet* ss = getOrCreateStateSet();
  // The order fixes the layer number: gazonType 1 takes layer 0, the image that depends on the
  // season, and type 5 takes layer 4.
  const std::vector<std::string> layers = {
      gridenv::winter() ? "_kvo_texu/gazon/gazoz.jpg" : "_kvo_texu/gazon/gazon.jpg",
      "_kvo_texu/gazon/plitka1.jpg", "_kvo_texu/gazon/plitka2.jpg", "_kvo_texu/gazon/plitka3.jpg",
      "_kvo_texu/gazon/plitka4.jpg"};
  ss->setTextureAttribute(0, scenecache::texture2DArray(layers, 128, 128, osg::Texture::REPEAT,
                                                        osg::Texture::REPEAT));
  ss->setMode(GL_LIGHTING, env->nightScene ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  // The negative units pull lawns slightly towards the viewer in depth, so they win over surfaces
  // at the same level.
  ss->setAttributeAndModes(new osg::PolygonOffset(0.0f, -1.5f), osg::StateAttribute::ON);
  ss->setAttributeAndModes(groundProgram("gazonShader"), osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("tex", 0));
  const osg::Vec4ub white(255, 255, 255, 255);
  gazonGaRect.make(GL_QUADS, false, white, new osg::Vec3Array);
  gazonGaSec2.make(GL_TRIANGLES, false, white, new osg::Vec3Array);
  gazonGaSec3.make(GL_TRIANGLES, false, white, new osg::Vec3Array);
  gazonGaPol2.make(GL_QUADS, false, white, new osg::Vec3Array);
  gazonGaPol3.make(GL_TRIANGLES, false, white, new osg::Vec3Array);
}

// Turns world x and y by currentAngle (radians) and scales them, so neighbouring pieces with the
// same angle continue one pattern. At angle 0 with both scales 5, the point (10, 5) gets s = 5 / 5
// + 0.7 = 1.7 and t = 10 / 5 = 2. Angle and type are baked in here, so they must be set before the
// create call.
void Gazon::texture(CellKind& k, size_t from) {
  auto* tc = static_cast<osg::Vec3Array*>(k.texCoords.get());
  const double a = currentAngle;
  const double c = std::cos(a), s = std::sin(a);
  for (size_t i = from; i < k.verts->size(); ++i) {
    const double x = (*k.verts)[i].x(), y = (*k.verts)[i].y();
    tc->push_back(osg::Vec3(static_cast<float>((y * c - x * s) / env->ga_tex2 + 0.7f),
                            static_cast<float>((x * c + y * s) / env->ga_tex1),
                            static_cast<float>(gazonType - 1)));
  }
}

// Walks a0, a1, b1, b0, so the outline does not cross itself when a and b run the same way.
void Gazon::kvoCreateGaRect(const double* a, const double* b) {
  const size_t n = gazonGaRect.verts->size();
  gazonGaRect.add(a[0], a[1], env->z_gazon);
  gazonGaRect.add(a[2], a[3], env->z_gazon);
  gazonGaRect.add(b[2], b[3], env->z_gazon);
  gazonGaRect.add(b[0], b[1], env->z_gazon);
  texture(gazonGaRect, n);
}

void Gazon::kvoCreateGaSec2(double xc, double yc, double x1, double y1, double x2, double y2) {
  const size_t n = gazonGaSec2.verts->size();
  gazonGaSec2.add(x1, y1, env->z_gazon);
  gazonGaSec2.add(x2, y2, env->z_gazon);
  gazonGaSec2.add(xc, yc, env->z_gazon);
  texture(gazonGaSec2, n);
}

// p must hold five points, that is ten doubles; each call appends 12 vertices.
void Gazon::kvoCreateGaSec3(double xc, double yc, const double* p) {
  const size_t n = gazonGaSec3.verts->size();
  fanSector4(xc, yc, p, [this](double x, double y) { gazonGaSec3.add(x, y, env->z_gazon); });
  texture(gazonGaSec3, n);
}

void Gazon::kvoCreateGaPol2(const double* a, const double* b) {
  const size_t n = gazonGaPol2.verts->size();
  quadBetween(a, b, [this](double x, double y) { gazonGaPol2.add(x, y, env->z_gazon); });
  texture(gazonGaPol2, n);
}

// Both a and b must hold five points; each call appends 24 vertices.
void Gazon::kvoCreateGaPol3(const double* a, const double* b) {
  const size_t n = gazonGaPol3.verts->size();
  fanPolygon10(a, b, [this](double x, double y) { gazonGaPol3.add(x, y, env->z_gazon); });
  texture(gazonGaPol3, n);
}

void Gazon::finishInit() {
  for (CellKind* k : {&gazonGaRect, &gazonGaSec2, &gazonGaSec3, &gazonGaPol2, &gazonGaPol3})
    k->finish(*this);
}

Zabor::Zabor(const Zabor& other)
    : osg::Geode(other),
      currentAngle(other.currentAngle),
      zaborZbRect(other.zaborZbRect),
      env(other.env) {}

void Zabor::init() {
  currentAngle = 0.0;
  setCullingActive(false);
  osg::StateSet* ss = getOrCreateStateSet();
  const std::vector<std::string> layers = {"_kvo_texu/zabor01.png", "_kvo_texu/zabor02.png",
                                           "_kvo_texu/zabor03.png", "_kvo_texu/zabor04.png",
                                           "_kvo_texu/zabor05.png", "_kvo_texu/zabor06.png"};
  ss->setTextureAttributeAndModes(
      0, scenecache::texture2DArray(layers, 128, 128, osg::Texture::CLAMP_TO_EDGE,
                                    osg::Texture::REPEAT),
      osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, env->nightScene ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
  ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
  // Blended fences go into the depth-sorted bin drawn after opaque geometry, so what stands behind
  // them shows through.
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  ss->setAttributeAndModes(groundProgram("zaborShader"), osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("tex", 0));
  zaborZbRect.make(GL_QUADS, false, osg::Vec4ub(255, 255, 255, 255), new osg::Vec3Array);
}

// Builds an upright quad from z_trot to zab_h, which is an absolute height and not added to the
// foot. s climbs the fence and t runs along it, one repeat per zab_texlen: from (0, 0) to (3, 4)
// with the default 1.0, rep is 5.
void Zabor::kvoCreateZbRect(double x1, double y1, double x2, double y2, int type) {
  // Clamping keeps the layer within the six images: type 0 draws layer 0 and type 9 draws layer 5.
  if (type < 1) type = 1;
  if (type > 6) type = 6;
  const float k = static_cast<float>(type - 1);
  zaborZbRect.add(x1, y1, env->z_trot);
  zaborZbRect.add(x2, y2, env->z_trot);
  zaborZbRect.add(x2, y2, env->zab_h);
  zaborZbRect.add(x1, y1, env->zab_h);
  const float rep = static_cast<float>(std::hypot(x2 - x1, y2 - y1) / env->zab_texlen);
  auto* tc = static_cast<osg::Vec3Array*>(zaborZbRect.texCoords.get());
  tc->push_back(osg::Vec3(0.0f, 0.0f, k));
  tc->push_back(osg::Vec3(0.0f, rep, k));
  tc->push_back(osg::Vec3(1.0f, rep, k));
  tc->push_back(osg::Vec3(1.0f, 0.0f, k));
}

void Zabor::finishInit() { zaborZbRect.finish(*this); }
