#pragma once
// The camera of the driving view: it holds the free view, the driving
// camera, the trackball and the helicopter each under a key, hands every
// camera call to the current one and switches on digit keys. Normally only
// '2' switches; typing the code "qbzt" lets every digit '1'..'9' switch
// (typing it again takes that back). Every switch key first frees the free
// view under '1' from its car.
#include <osg/ApplicationUsage>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>

#include <map>
#include <string>
#include <utility>

class VornKeySwitchMatrixManipulator : public osgGA::CameraManipulator {
 public:
  typedef std::pair<std::string, osg::ref_ptr<osgGA::CameraManipulator>> NamedManipulator;
  typedef std::map<int, NamedManipulator> KeyManipMap;

  VornKeySwitchMatrixManipulator();
  VornKeySwitchMatrixManipulator(const VornKeySwitchMatrixManipulator& other,
                                 const osg::CopyOp& copyOp = osg::CopyOp::SHALLOW_COPY);

  const char* className() const override { return "VornKeySwitchMatrixManipulator"; }

  // Stores cm under key (replacing an earlier one); the first one added
  // becomes current and takes the container's home and frame callback.
  void addMatrixManipulator(int key, std::string name, osgGA::CameraManipulator* cm);
  // Under the next digit, named by its class.
  void addNumberedMatrixManipulator(osgGA::CameraManipulator* cm);
  unsigned int getNumMatrixManipulators() const { return static_cast<unsigned int>(manipulators.size()); }
  // Makes the index-th manipulator in key order current, without init.
  void selectMatrixManipulator(unsigned int index);

  KeyManipMap& getKeyManipMap() { return manipulators; }
  const KeyManipMap& getKeyManipMap() const { return manipulators; }
  osgGA::CameraManipulator* getCurrentMatrixManipulator() { return current.get(); }
  const osgGA::CameraManipulator* getCurrentMatrixManipulator() const { return current.get(); }
  osgGA::CameraManipulator* getMatrixManipulatorWithIndex(unsigned int index);
  const osgGA::CameraManipulator* getMatrixManipulatorWithIndex(unsigned int index) const;
  osgGA::CameraManipulator* getMatrixManipulatorWithKey(unsigned int key);
  const osgGA::CameraManipulator* getMatrixManipulatorWithKey(unsigned int key) const;

  bool allKeysSwitch() const { return allKeysEnabled; }

  using osgGA::CameraManipulator::handle;
  using osgGA::CameraManipulator::home;
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void getUsage(osg::ApplicationUsage& usage) const override;
  void setCoordinateFrameCallback(CoordinateFrameCallback* cb) override;
  // Without a manipulator the pose calls answer identity and are ignored.
  void setByMatrix(const osg::Matrixd& matrix) override;
  void setByInverseMatrix(const osg::Matrixd& matrix) override;
  osg::Matrixd getMatrix() const override;
  osg::Matrixd getInverseMatrix() const override;
  osgUtil::SceneView::FusionDistanceMode getFusionDistanceMode() const override;
  float getFusionDistanceValue() const override;
  void setNode(osg::Node* node) override;
  const osg::Node* getNode() const override;
  osg::Node* getNode() override;
  void setHomePosition(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up,
                       bool autoComputeHomePosition = false) override;
  void setAutoComputeHomePosition(bool flag) override;
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // Each held manipulator computes its home from its node.
  virtual void computeHomePosition();

 protected:
  ~VornKeySwitchMatrixManipulator() override;

  KeyManipMap manipulators;
  osg::ref_ptr<osgGA::CameraManipulator> current;
  std::string switchCode = "qbzt";
  std::string typedKeys;
  int lastDigitKey = 0;
  bool allKeysEnabled = false;
};
