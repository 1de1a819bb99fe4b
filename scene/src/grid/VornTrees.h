#pragma once
// Tree geodes: every tree is a vertical segment (four vertices on its axis)
// that the tree shader widens into a card facing the camera.
#include <osg/Geode>
#include <osg/Geometry>

#include <vector>

class VornTrees : public osg::Geode {
 public:
  VornTrees() = default;
  VornTrees(const VornTrees& other) : osg::Geode(other) {}

  virtual void init(bool simple);
  virtual void finishInit() = 0;
  virtual void addTree(int kind, int variant, float width, float height, osg::Vec4ub colour,
                       osg::Vec3f position) = 0;

 protected:
  ~VornTrees() override = default;
  // One tree quad: base position p, the half-width offset in s and the
  // bottom/top codes (b, t) in t.
  static void appendQuad(osg::Vec3Array& v, osg::Vec2Array& tc, osg::Vec4ubArray& c,
                         osg::Vec3Array& n, float width, float height, osg::Vec4ub colour,
                         const osg::Vec3f& p, float b, float t);
};

class VornTreesGroup : public VornTrees {
 public:
  VornTreesGroup() = default;
  VornTreesGroup(const VornTreesGroup& other);

  void init(bool simple) override;
  void finishInit() override;
  // Kinds outside 0..3 and variants whose pair the kind lacks are ignored.
  void addTree(int kind, int variant, float width, float height, osg::Vec4ub colour,
               osg::Vec3f position) override;

  std::vector<osg::ref_ptr<osg::Geometry>> pairGeometries[4];
  std::vector<osg::ref_ptr<osg::Vec3Array>> pairVerts[4];
  std::vector<osg::ref_ptr<osg::Vec2Array>> pairTexCoords[4];
  std::vector<osg::ref_ptr<osg::Vec4ubArray>> pairColors[4];
  std::vector<osg::ref_ptr<osg::Vec3Array>> pairNormals[4];

 protected:
  ~VornTreesGroup() override = default;
  void initTree(int kind, int pair);
};

class VornTreesOneTree : public VornTrees {
 public:
  VornTreesOneTree() = default;
  VornTreesOneTree(const VornTreesOneTree& other);

  void init(bool simple) override;
  void finishInit() override;
  void addTree(int kind, int variant, float width, float height, osg::Vec4ub colour,
               osg::Vec3f position) override;

  osg::ref_ptr<osg::Geometry> treeGeometry;
  osg::ref_ptr<osg::Vec3Array> treeVerts;
  osg::ref_ptr<osg::Vec2Array> treeTexCoords;
  osg::ref_ptr<osg::Vec4ubArray> treeColors;
  osg::ref_ptr<osg::Vec3Array> treeNormals;

 protected:
  ~VornTreesOneTree() override = default;
};
