// Skeleton: the camera, its events and keys.
#include <kvo01man/KVO_dr_MAN.h>

#include <SceneGrid.h>
#include <VornHUD.h>
#include <vorncar/VornCarShell.h>

#include "drive/DriveModule.h"

KVO_dr_MAN::KVO_dr_MAN(bool roadGripKey, bool cullingOff)
    : _height(driverHeight()), cullingOff(cullingOff), roadGripKey(roadGripKey) {}

KVO_dr_MAN::KVO_dr_MAN(const KVO_dr_MAN& other) = default;
KVO_dr_MAN::~KVO_dr_MAN() = default;

double KVO_dr_MAN::driverHeight() { return 1.5; }

osg::Quat KVO_dr_MAN::lookAtRotation(const osg::Vec3d&, const osg::Vec3d&, const osg::Vec3d&) { return {}; }

bool KVO_dr_MAN::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }
void KVO_dr_MAN::getUsage(osg::ApplicationUsage&) const {}
void KVO_dr_MAN::setByMatrix(const osg::Matrixd& m) {
  eye = m.getTrans();
  rotation = m.getRotate();
}
void KVO_dr_MAN::setByInverseMatrix(const osg::Matrixd& m) { setByMatrix(osg::Matrixd::inverse(m)); }
osg::Matrixd KVO_dr_MAN::getMatrix() const {
  return osg::Matrixd::rotate(pitch, 1, 0, 0) * osg::Matrixd::rotate(rotation) * osg::Matrixd::translate(eye);
}
osg::Matrixd KVO_dr_MAN::getInverseMatrix() const { return osg::Matrixd::inverse(getMatrix()); }
void KVO_dr_MAN::setNode(osg::Node* n) { node = n; }
void KVO_dr_MAN::home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) { home(ea.getTime()); }
void KVO_dr_MAN::home(double) {
  osg::Vec3d e, c, u;
  getHomePosition(e, c, u);
  if (e != c) computePosition(e, c, u);
}
void KVO_dr_MAN::init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) {}
void KVO_dr_MAN::setCar(VornCarShell* shell) { car = shell; }
VornCarShell* KVO_dr_MAN::getCar() const { return car.get(); }
void KVO_dr_MAN::setHUD(VornHUD* display) { hud = display; }
VornHUD* KVO_dr_MAN::getHUD() const { return hud.get(); }
void KVO_dr_MAN::setInfoPanelHUD(VornHUD* display) { infoPanel = display; }
VornHUD* KVO_dr_MAN::getInfoPanelHUD() const { return infoPanel.get(); }
void KVO_dr_MAN::setBackLight(osg::LightSource* light, osg::Node* n) {
  backLight = light;
  backLightNode = n;
}
void KVO_dr_MAN::addMouseEvent(const osgGA::GUIEventAdapter& ea) {
  previousEvent = currentEvent;
  currentEvent = &ea;
}
void KVO_dr_MAN::flushMouseEventStack() {
  previousEvent = nullptr;
  currentEvent = nullptr;
}
void KVO_dr_MAN::computePosition(const osg::Vec3d& e, const osg::Vec3d& c, const osg::Vec3d& u) {
  eye = e;
  rotation = osg::Matrixd::inverse(osg::Matrixd::lookAt(e, c, u)).getRotate();
}
bool KVO_dr_MAN::calcMovement() { return true; }
void KVO_dr_MAN::setViewMode(int mode) { viewMode = mode; }
void KVO_dr_MAN::weatherModeView(bool, bool) {}
void KVO_dr_MAN::carPose(osg::Vec3d& p, osg::Quat& r) const {}
bool KVO_dr_MAN::drivePose() const { return true; }
bool KVO_dr_MAN::handleKeyDown(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }
bool KVO_dr_MAN::handleKeyUp(const osgGA::GUIEventAdapter&) { return false; }
void KVO_dr_MAN::frame(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) {}
void KVO_dr_MAN::cullingUpdate(osgGA::GUIActionAdapter&) {}
void KVO_dr_MAN::cullingPass(osgGA::GUIActionAdapter&) {}
