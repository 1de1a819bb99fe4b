#pragma once
// What the three views from above share (the plain view, the plan editor
// and the sign editor): the orthographic camera they take from their view,
// its box with the home and previous extents, the view's centre and the
// previous one, home, the head-up display hung under the scene's "huds"
// switch, and an event handler whose steps the views fill in.
#include <osg/Camera>
#include <osg/Group>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <manipulators/PlaneViewCore.h>

class VornHUD;

class TopDownView : public PlaneViewCore {
 public:
  // Where the views part in the shared steps.
  struct Policy {
    // The camera is taken anew from each view that runs the editor, not
    // kept from the first.
    bool retakeCamera = false;
    // Home is only computed with a camera held.
    bool homeNeedsCamera = false;
    // A camera without an orthographic box (the editions' editor view keeps
    // its window's projection) is given one over the whole scene.
    bool homeOverScene = true;
    // Computing home moves the view's centre there.
    bool homeSetsCentre = true;
    // A box without area is not set: it would turn the view into nothing.
    bool refuseEmptyBox = false;
  };

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // Home 100 above the scene's centre looking down, north up; the home and
  // current half sizes from the camera's box (height 3/4 of the width).
  // Hides the base's overload, whose defaulted arguments would make a call
  // without arguments ambiguous; the base's is still reached through a
  // camera manipulator's pointer.
  virtual void computeHomePosition();
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  using osgGA::CameraManipulator::home;

  // The camera's orthographic box (-w, w, -h, h, -100, 1000) when a camera
  // is held.
  void setOrthoScreenSize(const osg::Vec2f& halfSize);

  VornHUD* getHUD() const { return hud.get(); }
  osg::Camera* getCamera() const { return camera.get(); }

 protected:
  explicit TopDownView(const Policy& policy);
  TopDownView(const TopDownView& other, const osg::CopyOp& op);
  ~TopDownView() override;

  void takeCamera(osgGA::GUIActionAdapter& aa);
  // Hangs a new display under the scene's "huds" switch and shows it
  // alone, its texts kept inside the window; false (after printing
  // missingNote) when the scene has none.
  bool attachHud(const char* missingNote);
  // Child index of the scene's "models" switch as a group; null (after a
  // note) when there is none.
  osg::Group* findModelsChild(unsigned index) const;

  // The steps of handle(). A frame and a resize come first; every other
  // event that no other handler took goes to its step. Each answers
  // whether the event was taken.
  virtual bool frameEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  virtual bool resizeEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  virtual bool pushEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  virtual bool releaseEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  virtual bool dragEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  virtual bool moveEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  virtual bool keyDownEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  virtual bool keyUpEvent(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  // After home's extents are taken from the camera.
  virtual void homeExtentsTaken() {}

  Policy policy;
  osg::ref_ptr<osg::Camera> camera;
  osg::ref_ptr<VornHUD> hud;
  osg::Vec2f orthoHalfSize, homeHalfSize, prevHalfSize;
  // The centre the view was last sent to (home, a zoom rectangle) and the
  // one before, which 'p' goes back to.
  osg::Vec3f viewCentre, prevCentre;
};
