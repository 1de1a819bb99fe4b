#pragma once
// A fixed camera for a screen-test grid: the trackball's twin that the mouse
// never moves. F1 says what the picture is, Space goes home.
#include <manipulators/OrbitCamera.h>

#include <osgGA/CameraManipulator>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

class KVO_st_MAN : public kvo01man::OrbitCamera<osgGA::CameraManipulator> {
 public:
  KVO_st_MAN();
  KVO_st_MAN(const KVO_st_MAN& other);

  using OrbitCamera::home;
  void home(double time) override;

  void setTrackballSize(float size);

 protected:
  ~KVO_st_MAN() override;

  bool handleKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
};
