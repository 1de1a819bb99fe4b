#pragma once
// The buildings of one scene-grid cell: every placed building model of the
// cell in six shared geometries, textured from the building atlas.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Matrixd>
#include <osg/Texture2D>

#include <vector>

#include "grid/GridEnv.h"

class Building : public osg::Geode {
 public:
  Building() = default;
  Building(const Building& other);

  void init();
  // Places model n with matrix M. Refused with a message (nothing added)
  // when the model lacks the vertices or colours placement reads, or when
  // the atlas has no image.
  void createBld(int n, const osg::Matrixd& M, const osg::Vec3Array* sideV,
                 const osg::Vec4ubArray* sideC, const osg::Vec3Array* roofV,
                 const osg::Vec4ubArray* roofC, const osg::Vec3Array* triV,
                 const osg::Vec4ubArray* triC, const osg::Vec3Array* roofTexV,
                 const osg::Vec4ubArray* roofTexC, const osg::Vec3Array* triTexV,
                 const osg::Vec4ubArray* triTexC, const osg::Vec3Array* wldV,
                 const osg::Vec4ubArray* wldC);
  void finishInit();

  // The building atlases, loaded by the first init of the process and
  // shared by every building geode of every grid.
  static std::vector<osg::ref_ptr<osg::Texture2D>>& buildingTextures();

  static constexpr int kAtlases = 1;
  osg::ref_ptr<osg::Geometry> sideGeometry[kAtlases];
  osg::ref_ptr<osg::Vec3Array> sideVerts[kAtlases];
  osg::ref_ptr<osg::Vec3Array> sideNormals[kAtlases];
  osg::ref_ptr<osg::Vec2Array> sideTexCoords[kAtlases];
  osg::ref_ptr<osg::Vec4ubArray> sideColors[kAtlases];
  osg::ref_ptr<osg::Geometry> wldGeometry;
  osg::ref_ptr<osg::Vec3Array> wldVerts;
  osg::ref_ptr<osg::Vec4ubArray> wldColors;
  osg::ref_ptr<osg::Geometry> roofGeometry;
  osg::ref_ptr<osg::Vec3Array> roofVerts;
  osg::ref_ptr<osg::Vec4ubArray> roofColors;
  osg::ref_ptr<osg::Geometry> triGeometry;
  osg::ref_ptr<osg::Vec3Array> triVerts;
  osg::ref_ptr<osg::Vec4ubArray> triColors;
  osg::ref_ptr<osg::Geometry> roofTexGeometry[kAtlases];
  osg::ref_ptr<osg::Vec3Array> roofTexVerts[kAtlases];
  osg::ref_ptr<osg::Vec2Array> roofTexCoords[kAtlases];
  osg::ref_ptr<osg::Vec4ubArray> roofTexColors[kAtlases];
  osg::ref_ptr<osg::Geometry> triTexGeometry[kAtlases];
  osg::ref_ptr<osg::Vec3Array> triTexVerts[kAtlases];
  osg::ref_ptr<osg::Vec2Array> triTexCoords[kAtlases];
  osg::ref_ptr<osg::Vec4ubArray> triTexColors[kAtlases];
  // What the geode reads of the scene model building into it.
  kvo1make::EnvRef env;

 protected:
  ~Building() override = default;
};
