#pragma once
// The view from above: an orthographic camera looking straight down with
// north at the top. Arrow keys pan, Page Up and Page Down zoom, a rubber
// band zooms into a rectangle, Home and 'p' jump, 'g' follows the user car
// at two fixed extents.
#include <osg/Camera>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/observer_ptr>

#include <manipulators/PlaneViewCore.h>

class VornHUD;

class KVO_up_MAN : public PlaneViewCore {
 public:
  // The smallest half extent that zooming in leaves: the projection must
  // keep an area.
  static constexpr float kMinHalfExtent = 0.5f;

  KVO_up_MAN();
  KVO_up_MAN(const KVO_up_MAN& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  const char* className() const override { return "Drive"; }

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void setNode(osg::Node* node) override;
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using osgGA::CameraManipulator::home;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // Hides the base's overload, whose defaulted arguments would make a call
  // without arguments ambiguous; the base's is still reached through a
  // camera manipulator's pointer.
  virtual void computeHomePosition();

  void setOrthoScreenSize(const osg::Vec2f& size);
  void switchZoomLevel(int level);
  bool calcMovement() override;

  // Read access for the views that show it and for checks.
  VornHUD* getHUD() const { return hud.get(); }
  osg::Camera* getCamera() const { return camera.get(); }
  float getHalfWidth() const { return halfWidth; }
  float getHalfHeight() const { return halfHeight; }
  float getHomeHalfWidth() const { return homeHalfWidth; }
  float getHomeHalfHeight() const { return homeHalfHeight; }
  int getZoomLevel() const { return zoomLevel; }
  bool isZoomWindowMode() const { return zoomWindowMode; }
  bool isHelpShown() const { return helpShown; }
  const osg::Vec3f& getSavedCenter() const { return savedCenter; }
  const osg::Vec3f& getPreviousCenter() const { return previousCenter; }

 protected:
  ~KVO_up_MAN() override;

 private:
  void takeCamera(osgGA::GUIActionAdapter& aa);
  void toggleHelp();
  void zoomToWindow(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool setPanKey(int key, bool down);

  bool panNorth, panSouth, panEast, panWest;
  bool zoomIn, zoomOut;
  osg::ref_ptr<VornHUD> hud;
  osg::Vec3f previousCenter;
  osg::Vec3f savedCenter;
  bool zoomWindowMode;
  bool helpShown;
  osg::ref_ptr<osg::Camera> camera;
  float halfWidth, halfHeight;
  float homeHalfWidth, homeHalfHeight;
  float previousHalfWidth, previousHalfHeight;
  int zoomLevel;
};
