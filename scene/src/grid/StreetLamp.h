#pragma once
// Street lamps, billboards and kiosks, and extra flat objects of one
// scene-grid cell.
#include <osg/Geode>
#include <osg/Texture2D>

#include <vector>

#include "grid/CellKind.h"
#include "grid/GridEnv.h"

class StreetLamp : public osg::Geode {
 public:
  StreetLamp() = default;
  StreetLamp(const StreetLamp& other);

  void init();
  // light 0: the stand; any other value: the light.
  void prepGeoFonar(int light, const osg::Vec3Array* list, osg::Vec4ub colour);
  void prepGeoFonarPoly(int light, const osg::Vec3Array* polygon, osg::Vec4ub colour);
  void finishInit();
  void setFonarLight(bool on);

  CellKind standQuads, standPolys, lightQuads, lightPolys;
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

 protected:
  ~StreetLamp() override = default;
};

class Afisha : public osg::Geode {
 public:
  Afisha() = default;
  Afisha(const Afisha& other);

  void init();
  void createAfsAll(const osg::Vec3Array* list, osg::Vec4ub colour);
  void createKioRoof(double z, double x1, double y1, double x2, double y2, double x3, double y3,
                     double x4, double y4, osg::Vec4ub colour);
  // Refused with a message when the list holds fewer than four vertices.
  void createAfsImg(int n, const osg::Vec3Array* quad, osg::Vec4ub colour);
  // Refused with a message for a kind outside 0..7 or a side outside 0..2.
  void createKioSide(int kind, int side, double x1, double y1, double x2, double y2,
                     double zLow, double zHigh, osg::Vec4ub colour);
  void finishInit();

  CellKind plainQuads, posterQuads, kioskQuads;
  int kioskAtlasTable[34] = {};
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

  // Shared by every billboard geode of the process.
  static osg::ref_ptr<osg::Texture2D>& posterAtlas();
  static osg::ref_ptr<osg::Texture2D>& kioskAtlas();

 protected:
  ~Afisha() override = default;
};

class DopObjects : public osg::Geode {
 public:
  DopObjects() = default;
  DopObjects(const DopObjects& other);

  void init();
  void kvoCreateRect(unsigned char r, unsigned char g, unsigned char b, double x1, double y1,
                     double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                     double x4, double y4, double z4);
  void finishInit();

  std::vector<osg::ref_ptr<osg::Geometry>> geometries;
  std::vector<osg::ref_ptr<osg::Vec3Array>> vertexArrays;
  std::vector<osg::ref_ptr<osg::Vec4ubArray>> colorArrays;
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

 protected:
  ~DopObjects() override = default;
  void addGeometry();
};
