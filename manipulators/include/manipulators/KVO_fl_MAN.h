#pragma once
// A camera that follows a car: a chase view from behind and above, or a
// view from high above with the car pointing up the screen. The chase view
// draws a small dashboard on its head-up display.
#include <osg/Node>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>

class VornCarShell;
class VornHUD;

class KVO_fl_MAN : public osgGA::CameraManipulator {
 public:
  enum ViewType { BEHIND = 0, ABOVE = 1 };

  KVO_fl_MAN();
  KVO_fl_MAN(const KVO_fl_MAN& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  const char* className() const override { return "Follow"; }

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void setByMatrix(const osg::Matrixd&) override {}
  void setByInverseMatrix(const osg::Matrixd&) override {}
  osg::Matrixd getMatrix() const override;
  osg::Matrixd getInverseMatrix() const override;
  void home(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) override {}
  void init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) override {}

  void setCar(VornCarShell* car);
  void setHUD(VornHUD* hud);
  void setViewType(ViewType type) { viewType = type; }
  ViewType getViewType() const { return viewType; }
  osg::Node* getDashboardBackdrop() const { return dashboardBackdrop.get(); }

 protected:
  ~KVO_fl_MAN() override;

 private:
  void drawDashboard();

  osg::ref_ptr<VornCarShell> car;
  osg::ref_ptr<VornHUD> hud;
  ViewType viewType;
  osg::ref_ptr<osg::Node> dashboardBackdrop;
};
