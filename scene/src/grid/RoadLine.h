#pragma once
// Road markings of one scene-grid cell: solid and dashed lines, the route
// band, flat rectangles, lane objects and textured rectangles per file.
#include <osg/Geode>
#include <osg/StateSet>

#include <map>
#include <string>
#include <vector>

#include "grid/CellKind.h"
#include "grid/GridEnv.h"

class RoadLine : public osg::Geode {
 public:
  RoadLine() = default;
  RoadLine(const RoadLine& other);

  void init();
  void KVOoneSolidLine(int type, double width, double x1, double y1, double x2, double y2);
  // Modes 0..4; any other mode is refused with a message.
  void KVOdashLine(int mode, double x1, double y1, double x2, double y2);
  void kvoTourLine(double x1, double y1, double x2, double y2);
  void kvoPrepareFlatRect(unsigned char r, unsigned char g, unsigned char b, double x1, double y1,
                          double x2, double y2, double x3, double y3, double x4, double y4,
                          double z);
  void kvoPrepareFlatRectTextured(const std::string& texture, double d1, double d2, double x1,
                                  double y1, double x2, double y2, double x3, double y3,
                                  double x4, double y4, double z);
  void prepRACtriangle(const osg::Vec3Array* list, osg::Vec4ub colour);
  void prepRACrect(const osg::Vec3Array* list, osg::Vec4ub colour);
  void finishInit();

  static constexpr int kDashModes = 5;

  CellKind geomOneSolid;
  CellKind geomDash[kDashModes];
  CellKind geomTour, geomZebra, geomRAC3, geomRAC4;
  std::vector<std::string> textureNames;
  std::map<std::string, osg::ref_ptr<osg::Geometry>> texturedGeometries;
  std::map<std::string, osg::ref_ptr<osg::Vec3Array>> texturedVerts;
  std::map<std::string, osg::ref_ptr<osg::Vec2Array>> texturedTexCoords;
  double texOffsetS = 0.0, texOffsetT = 0.0;
  osg::ref_ptr<osg::StateSet> lineStateSet;
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

 protected:
  ~RoadLine() override = default;
  osg::StateSet* makeDashStateSet(int mode);
  void makeTexturedGeometry(const std::string& name);

 private:
  // Appends the quad of a line of width w at height z; answers the angle.
  double lineQuad(CellKind& k, double x1, double y1, double x2, double y2, double w, double z);
};
