#pragma once
// Lawns and fences of one scene-grid cell, textured from array textures
// whose layer is the third texture coordinate.
#include <osg/Geode>

#include "grid/CellKind.h"
#include "grid/GridEnv.h"

class Gazon : public osg::Geode {
 public:
  Gazon() = default;
  Gazon(const Gazon& other);

  void init();
  void setCurrentAngle(double angle) { currentAngle = angle; }
  void setGazonType(int type) { gazonType = type; }
  void kvoCreateGaRect(const double* a, const double* b);
  void kvoCreateGaSec2(double xc, double yc, double x1, double y1, double x2, double y2);
  void kvoCreateGaSec3(double xc, double yc, const double* p);
  void kvoCreateGaPol2(const double* a, const double* b);
  void kvoCreateGaPol3(const double* a, const double* b);
  void finishInit();

  double currentAngle = 0.0;
  int gazonType = 1;
  CellKind gazonGaRect, gazonGaSec2, gazonGaSec3, gazonGaPol2, gazonGaPol3;
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

 protected:
  ~Gazon() override = default;

 private:
  // Texture coordinates of the vertices appended since `from`.
  void texture(CellKind& k, size_t from);
};

class Zabor : public osg::Geode {
 public:
  Zabor() = default;
  Zabor(const Zabor& other);

  void init();
  void setCurrentAngle(double angle) { currentAngle = angle; }
  void kvoCreateZbRect(double x1, double y1, double x2, double y2, int type);
  void finishInit();

  double currentAngle = 0.0;
  CellKind zaborZbRect;
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

 protected:
  ~Zabor() override = default;
};
