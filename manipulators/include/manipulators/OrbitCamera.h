#pragma once
// The orbit camera that the trackball and its fixed screen-test twin share:
// the orbit state, the matrices, the scene, home, the event stack and the
// shape of the event handling. Base is the osgGA class the camera derives
// from; the twins differ in it, so this is a template instantiated for both.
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
#include <osgGA/OrbitManipulator>
#include <osgUtil/SceneView>

#include <type_traits>

namespace kvo01man {

template <class Base>
class OrbitCamera : public Base {
 public:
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

  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using Base::home;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // These override the base's operations where it has them.
  void setCenter(const osg::Vec3d& center) { this->center = center; }
  const osg::Vec3d& getCenter() const { return center; }
  void setRotation(const osg::Quat& rotation) { this->rotation = rotation; }
  const osg::Quat& getRotation() const { return rotation; }
  void setDistance(double distance) { this->distance = distance; }
  double getDistance() const { return distance; }

  void setMinimumZoomScale(double scale) { minimumZoomScale = scale; }
  double getMinimumZoomScale() const { return minimumZoomScale; }

  float getTrackballSize() const { return trackballSize; }

  bool isThrown() const { return thrown; }

 protected:
  OrbitCamera() : modelScale(static_cast<double>(0.01f)), minimumZoomScale(static_cast<double>(0.05f)) {}
  // For a base that takes flags; a template so that the twin whose base
  // takes none still instantiates.
  template <class Flags, std::enable_if_t<std::is_integral_v<Flags>, int> = 0>
  explicit OrbitCamera(Flags baseFlags)
      : Base(baseFlags), modelScale(static_cast<double>(0.01f)), minimumZoomScale(static_cast<double>(0.05f)) {}
  OrbitCamera(const OrbitCamera& other);
  ~OrbitCamera() override;

  void computePosition(const osg::Vec3f& eye, const osg::Vec3f& centre, const osg::Vec3f& up);
  float tb_project_to_sphere(float r, float x, float y);
  bool isMouseMoving() const;
  void addMouseEvent(const osgGA::GUIEventAdapter& ea);
  void flushMouseEventStack();
  // Clamps to 0.1..1.0, warning in owner's name.
  void storeTrackballSize(float size, const char* owner);

  // One step of the mouse movement between the two stored events; the
  // fixed twin never moves.
  virtual bool calcMovement() { return false; }
  // Every FRAME event, handled or not.
  virtual void frame(osgGA::GUIActionAdapter& aa) {}
  // A key press other than Space: true when the key was taken.
  virtual bool handleKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) = 0;

  osg::ref_ptr<const osgGA::GUIEventAdapter> previousEvent;
  osg::ref_ptr<const osgGA::GUIEventAdapter> currentEvent;
  osg::ref_ptr<osg::Node> node;
  double modelScale;
  double minimumZoomScale;
  bool thrown = false;
  osg::Vec3d center;
  osg::Quat rotation;
  double distance = 1.0;
  float trackballSize = 0.8f;
};

extern template class OrbitCamera<osgGA::OrbitManipulator>;
extern template class OrbitCamera<osgGA::CameraManipulator>;

}  // namespace kvo01man
