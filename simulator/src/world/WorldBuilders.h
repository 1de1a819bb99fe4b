#pragma once
// The builders the world build calls: the scene model's, the road
// network's, and stand-ins for those the scene model does not have yet.
// A WorldState may carry its own set (tests do); without one the loaders
// use the scene model and road-network objects the state points to.
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/ref_ptr>

#include <cstdio>
#include <string>

class Kvo1MakeClass;
class VornMakeClass;

class WorldBuilders {
 public:
  virtual ~WorldBuilders() = default;
  // Each reports in *built whether it built its part; the node may be null.
  virtual osg::ref_ptr<osg::Node> makeGr001(bool* built) = 0;  // ground
  virtual osg::ref_ptr<osg::Node> makeGr002(bool* built, osg::Group* markings,
                                            osg::Group* lawns) = 0;  // roads
  virtual osg::ref_ptr<osg::Node> makeGr003(bool* built) = 0;  // outland
  virtual osg::ref_ptr<osg::Node> makeGr004(bool* built) = 0;  // sky sphere
  virtual osg::ref_ptr<osg::Node> makeGr007(bool* built, std::FILE* file) = 0;  // buildings
  virtual osg::ref_ptr<osg::Node> makeGr008(bool* built, std::FILE* file) = 0;  // signs
  virtual osg::ref_ptr<osg::Node> makeGr010(bool* built, std::FILE* file) = 0;  // street names
  virtual osg::ref_ptr<osg::Node> makeGr012(bool* built, std::FILE* file) = 0;  // scene objects
  virtual osg::ref_ptr<osg::Node> makeTrafficLights(bool primary) = 0;
  virtual osg::ref_ptr<osg::Node> makeFontans() = 0;
  // The exam-ground arcs found in folder, or null.
  virtual osg::ref_ptr<osg::MatrixTransform> loadDugaFromPath(const std::string& folder) = 0;
  // The training area's flags made of a flag model group placed by matrix,
  // or null when it makes none.
  virtual osg::ref_ptr<osg::Group> createFlags(osg::Group*, const osg::Matrixd&) { return nullptr; }
};

// The builders of the program's scene model and road-network object; either
// may be null, and then its parts are not built.
class SceneModelBuilders : public WorldBuilders {
 public:
  SceneModelBuilders(Kvo1MakeClass* sceneModel, VornMakeClass* vornMake)
      : sceneModel_(sceneModel), vornMake_(vornMake) {}
  osg::ref_ptr<osg::Node> makeGr001(bool* built) override;
  osg::ref_ptr<osg::Node> makeGr002(bool* built, osg::Group* markings,
                                    osg::Group* lawns) override;
  osg::ref_ptr<osg::Node> makeGr003(bool* built) override;
  osg::ref_ptr<osg::Node> makeGr004(bool* built) override;
  osg::ref_ptr<osg::Node> makeGr007(bool* built, std::FILE* file) override;
  osg::ref_ptr<osg::Node> makeGr008(bool* built, std::FILE* file) override;
  osg::ref_ptr<osg::Node> makeGr010(bool* built, std::FILE* file) override;
  osg::ref_ptr<osg::Node> makeGr012(bool* built, std::FILE* file) override;
  osg::ref_ptr<osg::Node> makeTrafficLights(bool primary) override;
  osg::ref_ptr<osg::Node> makeFontans() override;
  osg::ref_ptr<osg::MatrixTransform> loadDugaFromPath(const std::string& folder) override;
  osg::ref_ptr<osg::Group> createFlags(osg::Group* group, const osg::Matrixd& matrix) override;

 private:
  Kvo1MakeClass* sceneModel_;
  VornMakeClass* vornMake_;
};
