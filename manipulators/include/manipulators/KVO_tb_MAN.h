#pragma once
// The trackball: an orbit camera round a centre point. The left button turns
// the scene on a virtual sphere, the middle button (or left and right) pans,
// the right button zooms, and a quick release leaves the camera spinning.
// The same class carries the scene-tuning keys and the crossing test poles.
#include <string>

#include <manipulators/OrbitCamera.h>

#include <osg/Vec3d>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <osgGA/OrbitManipulator>

class KVO_tb_MAN : public kvo01man::OrbitCamera<osgGA::OrbitManipulator> {
 public:
  KVO_tb_MAN();
  KVO_tb_MAN(const KVO_tb_MAN& other);

  using OrbitCamera::home;
  void home(double time) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // Clamped to 0.1..1.0 with a warning on the notification stream.
  void setTrackballSize(float size);

  double getModelScale() const { return modelScale; }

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

  bool calcMovement() override;
  void trackball(osg::Vec3d& axis, float& angle, float p1x, float p1y, float p2x, float p2y);
  void frame(osgGA::GUIActionAdapter& aa) override;
  // The pole keys, then the scene-tuning keys.
  bool handleKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // The scene-tuning keys: true when the key was taken. Called for every
  // key press that is not Space or a pole key.
  bool handleTuningKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
};
