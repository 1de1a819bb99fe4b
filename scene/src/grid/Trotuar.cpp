/*
 * Batches the pavement surfaces and curb faces of a cell into seven CellKinds. init sets the state
 * and prepares the kinds, the prepare methods append corners, and finishInit closes the kinds on
 * this geode. Pavement corners take their height from env->z_trot at the moment of the call, so
 * env must be set before; curbs bring their own heights.
 */
#include "grid/Trotuar.h"

#include <osg/PolygonOffset>

#include "grid/GridEnv.h"
#include "grid/SceneStateSets.h"

Trotuar::Trotuar(const Trotuar& other)
    : osg::Geode(other),
      trotuar(other.trotuar),
      trotuarSec2(other.trotuarSec2),
      trotuarSec3(other.trotuarSec3),
      trotuarPol2(other.trotuarPol2),
      trotuarPol3(other.trotuarPol3),
      trotuarBordSides(other.trotuarBordSides),
      trotuarBordTop(other.trotuarBordTop),
      env(other.env) {}

void Trotuar::init() {
  setCullingActive(false);
  osg::StateSet* ss = getOrCreateStateSet();
  if (gridenv::night())
    ss->setAttributeAndModes(scenecache::program("trotShader", "_kvo_shad/night/trotuar.vert",
                                                 "_kvo_shad/night/trotuar.frag"),
                             osg::StateAttribute::ON);
  else
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  // Factor 0 leaves the slope out; the negative units pull the pavement towards the eye, so it
  // wins over a surface in the same plane.
  ss->setAttributeAndModes(new osg::PolygonOffset(-0.0f, -0.5f), osg::StateAttribute::ON);
  const osg::Vec4ub grey(80, 80, 80, 255);
  // The five pavement kinds share one grey, so their methods append no colours; the two curb kinds
  // need one colour per vertex.
  trotuar.make(GL_QUADS, false, grey);
  trotuarSec2.make(GL_TRIANGLES, false, grey);
  trotuarSec3.make(GL_TRIANGLES, false, grey);
  trotuarPol2.make(GL_QUADS, false, grey);
  trotuarPol3.make(GL_TRIANGLES, false, grey);
  trotuarBordSides.make(GL_QUADS, true);
  trotuarBordTop.make(GL_QUADS, true);
}

void Trotuar::kvoPrepareTrotRect(double x1, double y1, double x2, double y2, double x3, double y3,
                                 double x4, double y4) {
  trotuar.add(x1, y1, env->z_trot);
  trotuar.add(x2, y2, env->z_trot);
  trotuar.add(x3, y3, env->z_trot);
  trotuar.add(x4, y4, env->z_trot);
}

void Trotuar::kvoPrepTrotSec2(double xc, double yc, double x1, double y1, double x2, double y2) {
  trotuarSec2.add(x1, y1, env->z_trot);
  trotuarSec2.add(x2, y2, env->z_trot);
  trotuarSec2.add(xc, yc, env->z_trot);
}

void Trotuar::kvoPrepTrotSec3(double xc, double yc, const double* p) {
  // The corners must arrive in threes, as trotuarSec3 draws GL_TRIANGLES.
  fanSector4(xc, yc, p, [this](double x, double y) { trotuarSec3.add(x, y, env->z_trot); });
}

void Trotuar::kvoPrepTrotPol2(const double* a, const double* b) {
  quadBetween(a, b, [this](double x, double y) { trotuarPol2.add(x, y, env->z_trot); });
}


void Trotuar::kvoPrepTrotPol3(const double* a, const double* b) {
  fanPolygon10(a, b, [this](double x, double y) { trotuarPol3.add(x, y, env->z_trot); });
}

void Trotuar::KVOprepBordSides(osg::Vec4ub colour, double p0x, double p0y, double p1x,
                               double p1y, double p2x, double p2y, double p3x, double p3y,
                               double q0x, double q0y, double q1x, double q1y, double q2x,
                               double q2y, double q3x, double q3y, double zp, double zq) {
  // Eight colours for two quads, p0 p1 q1 q0 and q2 q3 p3 p2. The second starts on the q edge, so
  // when both pairs run the same way it winds in reverse and faces the opposite side.
  for (int i = 0; i < 8; ++i) trotuarBordSides.colors->push_back(colour);
  trotuarBordSides.add(p0x, p0y, zp);
  trotuarBordSides.add(p1x, p1y, zp);
  trotuarBordSides.add(q1x, q1y, zq);
  trotuarBordSides.add(q0x, q0y, zq);
  trotuarBordSides.add(q2x, q2y, zq);
  trotuarBordSides.add(q3x, q3y, zq);
  trotuarBordSides.add(p3x, p3y, zp);
  trotuarBordSides.add(p2x, p2y, zp);
}

void Trotuar::KVOprepBordTop(osg::Vec4ub colour, double p0x, double p0y, double p1x, double p1y,
                             double p2x, double p2y, double p3x, double p3y, double z) {
  for (int i = 0; i < 4; ++i) trotuarBordTop.colors->push_back(colour);
  // p3 goes before p2 because p2 to p3 runs alongside p0 to p1; in numeric order the quad would
  // cross itself.
  trotuarBordTop.add(p0x, p0y, z);
  trotuarBordTop.add(p1x, p1y, z);
  trotuarBordTop.add(p3x, p3y, z);
  trotuarBordTop.add(p2x, p2y, z);
}

void Trotuar::finishInit() {
  for (CellKind* k : {&trotuar, &trotuarSec2, &trotuarSec3, &trotuarPol2, &trotuarPol3,
                      &trotuarBordSides, &trotuarBordTop})
    k->finish(*this);
}
