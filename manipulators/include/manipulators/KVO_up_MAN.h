#pragma once
// The view from above: an orthographic camera looking straight down with
// north at the top. Arrow keys pan, Page Up and Page Down zoom, a rubber
// band zooms into a rectangle, Home and 'p' jump, 'g' follows the user car
// at two fixed extents.
#include <osg/Vec2f>
#include <osg/Vec3f>

#include <manipulators/TopDownView.h>

class KVO_up_MAN : public TopDownView {
 public:
  // The smallest half extent that zooming in leaves: the projection must
  // keep an area.
  static constexpr float kMinHalfExtent = 0.5f;

  KVO_up_MAN();
  KVO_up_MAN(const KVO_up_MAN& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  const char* className() const override { return "Drive"; }

  void setNode(osg::Node* node) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  void switchZoomLevel(int level);
  bool calcMovement() override;

  // Read access for the views that show it and for checks.
  float getHalfWidth() const { return orthoHalfSize.x(); }
  float getHalfHeight() const { return orthoHalfSize.y(); }
  float getHomeHalfWidth() const { return homeHalfSize.x(); }
  float getHomeHalfHeight() const { return homeHalfSize.y(); }
  int getZoomLevel() const { return zoomLevel; }
  bool isZoomWindowMode() const { return zoomWindowMode; }
  bool isHelpShown() const { return helpShown; }
  const osg::Vec3f& getSavedCenter() const { return viewCentre; }
  const osg::Vec3f& getPreviousCenter() const { return prevCentre; }

 protected:
  ~KVO_up_MAN() override;

 private:
  bool frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool keyDownEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  bool keyUpEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void toggleHelp();
  void zoomToWindow(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool setPanKey(int key, bool down);

  bool panNorth, panSouth, panEast, panWest;
  bool zoomIn, zoomOut;
  bool zoomWindowMode;
  bool helpShown;
  int zoomLevel;
};
