#pragma once
// A second full-screen view that follows the user car from behind, left
// and above, on a screen that "_sideView.txt" names.
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>
#include <osgViewer/View>

#include <string>

class VornCarShell;

// Keeps the camera 10 behind, 5 left of and 2 above the car, looking at
// it with the world's z up; takes no keyboard or mouse control.
class CarFollowerManipulator : public osgGA::CameraManipulator {
 public:
  explicit CarFollowerManipulator(VornCarShell* car = nullptr);

  void setByMatrix(const osg::Matrixd&) override {}
  void setByInverseMatrix(const osg::Matrixd&) override {}
  // A fixed pose that does not depend on the car.
  osg::Matrixd getMatrix() const override;
  // The view matrix that follows the car.
  osg::Matrixd getInverseMatrix() const override;

  // The camera's eye for a car at position p with attitude q.
  static osg::Vec3d eyeFor(const osg::Vec3d& p, const osg::Quat& q);

 protected:
  ~CarFollowerManipulator() override;

 private:
  osg::ref_ptr<VornCarShell> car;
};

// The follower view on screen screenNum over sceneNode and the car's
// outside body, sharing sharedView's graphics context. Null, with a
// message, when there is no windowing system, the screen is missing or
// has no size, or its window cannot be made.
osg::ref_ptr<osgViewer::View> createCarFollowerView(int screenNum, osg::Node* sceneNode,
                                                    VornCarShell* carShell,
                                                    osgViewer::View* sharedView);

// The screen that "_sideView.txt" of folder dir names: 0 or 1, else -1 (no
// file, no number, or another number).
int readSideViewScreen(const std::string& dir);
