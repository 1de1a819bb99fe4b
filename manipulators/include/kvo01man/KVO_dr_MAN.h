#pragma once
// The driving camera: the trainee's view from the cabin or from behind the
// car. Until the driving issue builds it, it holds its home pose over the
// scene and moves only when set.
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>

class KVO_dr_MAN : public osgGA::CameraManipulator {
 public:
  KVO_dr_MAN(bool roadGripKey, bool cullingOff);

  const char* className() const override { return "Drive"; }

  void setByMatrix(const osg::Matrixd& matrix) override { this->matrix = matrix; }
  void setByInverseMatrix(const osg::Matrixd& matrix) override { this->matrix = osg::Matrixd::inverse(matrix); }
  osg::Matrixd getMatrix() const override { return matrix; }
  osg::Matrixd getInverseMatrix() const override { return osg::Matrixd::inverse(matrix); }
  void setNode(osg::Node* n) override { node = n; }
  const osg::Node* getNode() const override { return node.get(); }
  osg::Node* getNode() override { return node.get(); }
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void home(double) override;

  bool hasRoadGripKey() const { return roadGripKey; }
  bool isCullingOff() const { return cullingOff; }

 protected:
  ~KVO_dr_MAN() override = default;

 private:
  bool roadGripKey;
  bool cullingOff;
  osg::Matrixd matrix;
  osg::ref_ptr<osg::Node> node;
};
