/*
 * Declares the geode that gathers pavement and curb geometry; env must be set and init called
 * before the prepare methods, and finishInit comes after the last of them.
 */
#pragma once
// Pavements and curb faces of one scene-grid cell.
#include <osg/Geode>

#include "grid/CellKind.h"
#include "grid/GridEnv.h"

class Trotuar : public osg::Geode {
 public:
  Trotuar() = default;
  Trotuar(const Trotuar& other);

  void init();
  void kvoPrepareTrotRect(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4);
  void kvoPrepTrotSec2(double xc, double yc, double x1, double y1, double x2, double y2);
  void kvoPrepTrotSec3(double xc, double yc, const double* p);
  void kvoPrepTrotPol2(const double* a, const double* b);
  void kvoPrepTrotPol3(const double* a, const double* b);
  // The p points lie at height zp and the q points at zq; a p and a q point of the same number are
  // joined by an edge.
  void KVOprepBordSides(osg::Vec4ub colour, double p0x, double p0y, double p1x, double p1y,
                        double p2x, double p2y, double p3x, double p3y, double q0x, double q0y,
                        double q1x, double q1y, double q2x, double q2y, double q3x, double q3y,
                        double zp, double zq);
  void KVOprepBordTop(osg::Vec4ub colour, double p0x, double p0y, double p1x, double p1y,
                      double p2x, double p2y, double p3x, double p3y, double z);
  void finishInit();

  // The two Sec kinds and trotuarPol3 hold triangles, the others quads.
  CellKind trotuar, trotuarSec2, trotuarSec3, trotuarPol2, trotuarPol3, trotuarBordSides,
      trotuarBordTop;
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

 protected:
  ~Trotuar() override = default;
};
