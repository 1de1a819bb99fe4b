// The helicopter manipulator.
#include <kvo01man/VertMan.h>

#include <VornHUD.h>
#include <VornSound.h>
#include <ClusterDevices.h>

HelicopterState::HelicopterState() {
  body = new osg::PositionAttitudeTransform;
  mainRotor = new osg::MatrixTransform;
  tailRotor = new osg::MatrixTransform;
  for (auto& s : sw) s = new osg::Switch;
  indicatorSwitchT = new osg::Switch;
  indicatorSwitchS = new osg::Switch;
  indicator = new osg::MatrixTransform;
  globeSwitch = new osg::Switch;
  globe = new osg::MatrixTransform;
}

HelicopterState& helicopterState() {
  static HelicopterState state;
  return state;
}

void HelicopterState::reset() { helicopterState() = HelicopterState(); }

VertMan::VertMan() {}
VertMan::VertMan(const VertMan& other, const osg::CopyOp& copyOp)
    : osg::Object(other, copyOp), osg::Callback(other, copyOp), osgGA::CameraManipulator(other, copyOp), ISerializable(other) {}
VertMan::~VertMan() = default;
bool VertMan::handle(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { return false; }
void VertMan::setByMatrix(const osg::Matrixd&) {}
void VertMan::setByInverseMatrix(const osg::Matrixd&) {}
osg::Matrixd VertMan::getMatrix() const { return {}; }
osg::Matrixd VertMan::getInverseMatrix() const { return {}; }
void VertMan::setNode(osg::Node* node) { _node = node; }
const osg::Node* VertMan::getNode() const { return _node.get(); }
osg::Node* VertMan::getNode() { return _node.get(); }
void VertMan::home(double) {}
void VertMan::home(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { home(0.0); }
void VertMan::init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) {}
void VertMan::write(DataConverter*) {}
void VertMan::read(DataConverter*) {}
void VertMan::setHUDhc(VornHUD* display) { _hud = display; }
VornHUD* VertMan::getHUDhc() const { return _hud.get(); }
void VertMan::hcHUDmsg1(bool, short) {}
void VertMan::hcHUDmsg2(bool) {}
void VertMan::hcHUDmsg3(bool) {}
osgAudio::SoundState* VertMan::getShotSound() const { return _shotSound.get(); }
osgAudio::SoundState* VertMan::getStartSound() const { return _startSound1.get(); }
osgAudio::SoundState* VertMan::getWorkSound() const { return _workSound.get(); }
VornSoundEvent* VertMan::getExplosionEvent() const { return _explosionEvent.get(); }
const char* VertMan::partMessage(HelicopterState::Part) { return ""; }
void VertMan::calcMovement(double) {}
void VertMan::handleJoystickEvent1() {}
void VertMan::handleJoystickEvent2() {}
void VertMan::handleJoystickEvent3() {}
