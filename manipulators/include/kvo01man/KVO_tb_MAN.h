#pragma once
// The trackball: an orbit camera round a centre point. The left button turns
// the scene on a virtual sphere, the middle button (or left and right) pans,
// the right button zooms, and a quick release leaves the camera spinning.
// The same class carries the scene-tuning keys and the crossing test poles.
#include <string>

#include <osg/ApplicationUsage>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <osgGA/OrbitManipulator>
#include <osgUtil/SceneView>

class KVO_tb_MAN : public osgGA::OrbitManipulator {
 public:
  KVO_tb_MAN();
  KVO_tb_MAN(const KVO_tb_MAN& other);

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

  void setCenter(const osg::Vec3d& center) override { this->center = center; }
  const osg::Vec3d& getCenter() const { return center; }
  void setRotation(const osg::Quat& rotation) override { this->rotation = rotation; }
  const osg::Quat& getRotation() const { return rotation; }
  void setDistance(double distance) override { this->distance = distance; }
  double getDistance() const { return distance; }

  void setMinimumZoomScale(double scale) { minimumZoomScale = scale; }
  double getMinimumZoomScale() const { return minimumZoomScale; }

  // Clamped to 0.1..1.0 with a warning on the notification stream.
  void setTrackballSize(float size);
  float getTrackballSize() const { return trackballSize; }

  double getModelScale() const { return modelScale; }
  bool isThrown() const { return thrown; }

  // Scene tuning: step the single colour of every drawable of the geodes
  // named `name` down (mode 1) or up (mode 2) within lowest..highest.
  bool TBgeodeColorIntens(bool verbose, int mode, unsigned char step, unsigned char lowest,
                          unsigned char highest, std::string name);
  // Steps the sky sphere's colour down (mode 1) or up (mode 2).
  bool TBskyColorIntens(int mode, float step, float lowest, float highest);
  // Sets the sky sphere's colour to white.
  bool TBskyMaxColorIntens();

 protected:
  ~KVO_tb_MAN() override;

  void computePosition(const osg::Vec3f& eye, const osg::Vec3f& centre, const osg::Vec3f& up);
  bool calcMovement();
  void trackball(osg::Vec3d& axis, float& angle, float p1x, float p1y, float p2x, float p2y);
  float tb_project_to_sphere(float r, float x, float y);
  bool isMouseMoving() const override;
  void addMouseEvent(const osgGA::GUIEventAdapter& ea);
  void flushMouseEventStack();

  // The scene-tuning keys: true when the key was taken. Called for every
  // key press that is not Space or a pole key.
  bool handleTuningKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);

 private:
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
