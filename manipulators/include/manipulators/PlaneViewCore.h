#pragma once
// What the view from above shares with the plan and sign editors: the two
// latest input events, the scene and the model scale (of the base), the eye
// and the rotation, the pose and matrix operations, the conversions between window,
// plan and head-up-display coordinates, the scene pick and the usage lines.
#include <osg/ApplicationUsage>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/ref_ptr>
#include <osgGA/GUIEventAdapter>

#include <manipulators/MouseViewCore.h>

namespace osgViewer {
class View;
}

// The primary monitor's size in pixels, set by the plan editor for the
// whole library; world distances of a pick radius are measured against it.
class PrimaryMonitor {
 public:
  static PrimaryMonitor& instance();
  void set(int width, int height) {
    this->width = width;
    this->height = height;
  }
  int getWidth() const { return width; }
  int getHeight() const { return height; }

 private:
  int width = 1024;
  int height = 768;
};

class PlaneViewCore : public MouseViewCore {
 public:
  PlaneViewCore();
  PlaneViewCore(const PlaneViewCore& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  void setByMatrix(const osg::Matrixd& matrix) override;
  osg::Matrixd getMatrix() const override;
  osg::Matrixd getInverseMatrix() const override;
  void getUsage(osg::ApplicationUsage& usage) const override;

  // Puts the eye at eye, looking at center with up towards up.
  void computePosition(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up);

  // Window point (as the event gives it) to plan coordinates; false when
  // the view has no orthographic camera or a window without size.
  bool getWorldCoord(float x, float y, double& worldX, double& worldY, osgViewer::View* view) const;
  // Plan point to the 1024 x 768 space of the head-up display.
  bool getScreenCoord(double x, double y, double& hudX, double& hudY, osgViewer::View* view) const;
  // A length in monitor pixels as a plan distance.
  double getWorldDist(double d, osgViewer::View* view) const;
  // The plan point of the scene under the window point; false on no hit.
  bool getObjectCoord(float x, float y, double& worldX, double& worldY, osgViewer::View* view) const;

  // The radius of the whole scene held, switched-off parts included: the
  // extent a view from above starts with when its camera gives none.
  double sceneRadius() const;

  const osg::Vec3d& getEye() const { return eye; }
  const osg::Quat& getRotation() const { return rotation; }

 protected:
  ~PlaneViewCore() override;

  osg::Vec3d eye;
  osg::Quat rotation;
};
