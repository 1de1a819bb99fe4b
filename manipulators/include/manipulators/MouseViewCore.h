#pragma once
// What the free view and the plane views share: the two latest input
// events, the scene and its model scale, with their operations and the
// look-at pose.
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

class MouseViewCore : public osgGA::CameraManipulator {
 public:
  void addMouseEvent(const osgGA::GUIEventAdapter& event);
  void flushMouseEventStack();

  void setModelScale(double scale) { modelScale = scale; }
  double getModelScale() const { return modelScale; }

  void setByInverseMatrix(const osg::Matrixd& matrix) override;
  const osg::Node* getNode() const override { return node.get(); }
  osg::Node* getNode() override { return node.get(); }

  // One step of movement between the two latest events; false when
  // nothing moved. Views that move override it.
  virtual bool calcMovement() { return false; }

  // The rotation of a camera at eye looking at center with up towards up.
  static osg::Quat lookAtRotation(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up);

 protected:
  MouseViewCore();
  MouseViewCore(const MouseViewCore& other, const osg::CopyOp& op);
  ~MouseViewCore() override;

  // The event steps of handle() that the views share. A FRAME event steps
  // the movement; RESIZE starts the view over (taken); a mouse event is
  // stored, keeps the viewer updating and steps the movement (taken).
  void frameStep(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool restart(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool mouseStep(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);

  osg::ref_ptr<const osgGA::GUIEventAdapter> previousEvent;
  osg::ref_ptr<const osgGA::GUIEventAdapter> latestEvent;
  osg::ref_ptr<osg::Node> node;
  double modelScale;
};
