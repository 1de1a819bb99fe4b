/*
 * Declares a camera manipulator that has the interface of a trackball, with centre, rotation,
 * distance and stored mouse events, but whose movement step does nothing. The pose is meant to be
 * set from outside, through the matrix setters, the home calls or the plain setters for its three
 * parts.
 */
#pragma once
// A fixed camera for a screen-test grid: the trackball's twin that the mouse
// never moves. F1 says what the picture is, Space goes home.
#include <osg/ApplicationUsage>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <osgUtil/SceneView>

class KVO_st_MAN : public osgGA::CameraManipulator {
 public:
  KVO_st_MAN();
  KVO_st_MAN(const KVO_st_MAN& other);

  const char* className() const override { return "Trackball"; }

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void getUsage(osg::ApplicationUsage& usage) const override;

  void setByMatrix(const osg::Matrixd& matrix) override;
  void setByInverseMatrix(const osg::Matrixd& matrix) override;
  osg::Matrixd getMatrix() const override;
  osg::Matrixd getInverseMatrix() const override;

  osgUtil::SceneView::FusionDistanceMode getFusionDistanceMode() const override;
  float getFusionDistanceValue() const override;

  void setNode(osg::Node* node) override;
  const osg::Node* getNode() const override;
  osg::Node* getNode() override;

  void home(double time) override;
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // The parameter hides the member of the same name, so this-> is needed here and in the setters
  // below; without it the parameter would be assigned to itself.
  void setCenter(const osg::Vec3d& center) { this->center = center; }
  const osg::Vec3d& getCenter() const { return center; }
  void setRotation(const osg::Quat& rotation) { this->rotation = rotation; }
  const osg::Quat& getRotation() const { return rotation; }
  void setDistance(double distance) { this->distance = distance; }
  double getDistance() const { return distance; }

  void setMinimumZoomScale(double scale) { minimumZoomScale = scale; }
  double getMinimumZoomScale() const { return minimumZoomScale; }

  void setTrackballSize(float size);
  float getTrackballSize() const { return trackballSize; }

  bool isThrown() const { return thrown; }

 protected:
  // Protected because the object is reference counted: create it with new and hold it in an
  // osg::ref_ptr, never on the stack.
  ~KVO_st_MAN() override;

  void computePosition(const osg::Vec3f& eye, const osg::Vec3f& centre, const osg::Vec3f& up);
  // Always false, so a caller that asks for a redraw on movement gets no reason for one.
  bool calcMovement() { return false; }
  float tb_project_to_sphere(float r, float x, float y);
  bool isMouseMoving() const;
  void addMouseEvent(const osgGA::GUIEventAdapter& ea);
  void flushMouseEventStack();

 private:
  // Counted references keep the two events alive after the handler call that delivered them.
  osg::ref_ptr<const osgGA::GUIEventAdapter> previousEvent;
  osg::ref_ptr<const osgGA::GUIEventAdapter> currentEvent;
  osg::ref_ptr<osg::Node> node;
  // Neither scale has an initialiser here, so each constructor must set both.
  double modelScale;
  double minimumZoomScale;
  bool thrown = false;
  osg::Vec3d center;
  osg::Quat rotation;
  double distance = 1.0;
  float trackballSize = 0.8f;
};
