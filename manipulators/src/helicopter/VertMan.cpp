// The helicopter manipulator: its scene parts, start-up checks, sounds,
// camera and cluster stream.
#include <manipulators/VertMan.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <devices/ClusterDevices.h>
#include <hud/VornHUD.h>
#include <kvo01sys/TukSysClass.h>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundNode.h>
#include <params/Kvo2ParmClass.h>
#include <sound/VornSound.h>
#include <vorncar/TukFindNode.h>

#include "helicopter/HelicopterParts.h"

namespace heli {

// The extern declaration in the header gives this const pointer external linkage; without it the
// name would be local to this source file.
const char* const kRocketModel = "_kvo_data/_hcop_01/nurs.ive";

bool keyboardLever() {
  Kvo2ParmClass parm;
  return !parm.getJoy2ok() || parm.KBind();
}

// The header promises [[noreturn]], and callers use the checked part or sound right after the
// call, so TukSysClass::fatal must not come back.
void fatalPart(const char* text) { TukSysClass::fatal(55, text); }

void turnAboutCentre(osg::MatrixTransform& part, const osg::Quat& step) {
  const osg::Vec3d m = part.getBound().center();
  // Only the rotation of the old matrix is kept, with the new step applied after it; the
  // translation is built afresh from the centre. Repeated calls therefore add up, which is how the
  // rotors spin.
  part.setMatrix(osg::Matrixd::translate(-m) * osg::Matrixd::rotate(part.getMatrix().getRotate() * step) *
                 osg::Matrixd::translate(m));
}

namespace {

// The first node of the name under root when it has the type T.
template <class T>
T* findPart(osg::Node* root, const char* name) {
  TukFindNode finder(name);
  root->accept(finder);
  // Only the first match is tried: if it has another type the answer is null, even when a later
  // node of the same name would fit.
  return finder.found.empty() ? nullptr : dynamic_cast<T*>(finder.found.front().get());
}

// On a miss the part keeps the node it had, so the pointer stays usable, and found alone tells
// whether the scene supplied it. The flag is written either way, so a later lookup can also clear
// it.
template <class T>
void takePart(osg::Node* root, const char* name, osg::ref_ptr<T>& part, bool& found) {
  T* node = findPart<T>(root, name);
  found = node != nullptr;
  if (node) part = node;
}

bool finitePose(const osg::Vec3f& p, const osg::Quat& q) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(p[i])) return false;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(q[i])) return false;
  // A quaternion of almost no length is no rotation, and inverting it, as getInverseMatrix does
  // with the attitude, would divide by nearly zero.
  return q.length2() > 1e-12;
}

// Each sound state's name carries a random number, as the sound manager
// keeps its states by name.
std::string soundName(const char* format) {
  // The format must take exactly one int. A name longer than 63 characters is cut, still with its
  // end mark.
  char text[64];
  std::snprintf(text, sizeof text, format, std::rand());
  return text;
}

}  // namespace
}  // namespace heli

// Every part starts as an empty node of its own, so code may go through these pointers before
// setNode has found the real ones. The switches are used from index 1, to match their node names.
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

// One state for the whole process, made on the first call. All VertMan objects work on it, copies
// included.
HelicopterState& helicopterState() {
  static HelicopterState state;
  return state;
}

// Assigns a fresh state over the shared one, whichever object it is called for. The parts are
// empty nodes again until setNode looks them up.
void HelicopterState::reset() { helicopterState() = HelicopterState(); }

const char* VertMan::partMessage(HelicopterState::Part part) {
  // The order must follow the Part values. A new value without a text here would leave a null
  // pointer at its place.
  static const char* const texts[HelicopterState::PartCount] = {
      "VertMan: !b_pat",    "VertMan: !b_pat2",   "VertMan: !b_pat3", "VertMan: !b_sw1",
      "VertMan: !b_sw2",    "VertMan: !b_sw3",    "VertMan: !b_sw4",  "VertMan: !b_sw5",
      "VertMan: !b_sw6",    "VertMan: !b_sw7",    "VertMan: !b_sw8",  "VertMan: !b_sw9",
      "VertMan: !b_sw_i2t", "VertMan: !b_sw_i2s", "VertMan: !b_i2s",  "VertMan: !b_swglobe",
      "VertMan: !b_globe"};
  return part >= 0 && part < HelicopterState::PartCount ? texts[part] : "";
}

VertMan::VertMan() : _clusterId(VornCluster::instance()->getId()) {}

// The members are copied as they are, so a copy refers to the same sounds, scene and body; copyOp
// goes to the OSG bases alone.
VertMan::VertMan(const VertMan& other, const osg::CopyOp& copyOp)
    : osg::Object(other, copyOp),
      osg::Callback(other, copyOp),
      osgGA::CameraManipulator(other, copyOp),
      ISerializable(other),
      _shotSound(other._shotSound),
      _startSound1(other._startSound1),
      _workSound(other._workSound),
      _explosionEvent(other._explosionEvent),
      _hud(other._hud),
      _clusterId(other._clusterId),
      _lastFrameTime(other._lastFrameTime),
      _cameraOffset(other._cameraOffset),
      _cameraRotation(other._cameraRotation),
      _lastDeviceEvent(other._lastDeviceEvent),
      _node(other._node),
      _helicopter(other._helicopter) {}

VertMan::~VertMan() = default;

void VertMan::setNode(osg::Node* node) {
  _node = node;
  // A null node clears _node but leaves the parts, their flags and the body from the last scene.
  if (!node) return;
  HelicopterState& s = helicopterState();
  using P = HelicopterState;
  heli::takePart(node, "hcop", s.body, s.found[P::Body]);
  heli::takePart(node, "hcop2", s.mainRotor, s.found[P::MainRotor]);
  heli::takePart(node, "hcop3", s.tailRotor, s.found[P::TailRotor]);
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "swhcop" + std::to_string(i);
    // The switches must be consecutive in Part: swhcop4, for instance, is flagged at Sw1 + 3.
    heli::takePart(node, name.c_str(), s.sw[i], s.found[P::Sw1 + i - 1]);
  }
  // init asks the same question before it checks these three parts. The answer has to be the same
  // both times, or init would end the process over parts that were not looked up.
  if (heli::keyboardLever()) {
    heli::takePart(node, "swind2t", s.indicatorSwitchT, s.found[P::IndicatorT]);
    heli::takePart(node, "swind2s", s.indicatorSwitchS, s.found[P::IndicatorS]);
    heli::takePart(node, "ind2s", s.indicator, s.found[P::Indicator]);
  }
  heli::takePart(node, "swhcglobe", s.globeSwitch, s.found[P::GlobeSwitch]);
  heli::takePart(node, "hcglobe", s.globe, s.found[P::Globe]);
  if (s.found[P::Sw1]) s.exteriorOn = true;
  if (s.found[P::Sw4]) s.cockpitOn = false;
  if (s.found[P::Body]) {
    std::printf("hcop found\n");
    std::fflush(stdout);
    _helicopter = s.body.get();
    // Eye and target are in the body's own space: the camera sits at the eye point and looks along
    // the body's x axis.
    setView(osg::Vec3d(1.1, 0.25, 1.6), osg::Vec3d(5.0, 0.25, 1.6));
  }
}

const osg::Node* VertMan::getNode() const { return _node.get(); }
osg::Node* VertMan::getNode() { return _node.get(); }

// Needs setNode to have run, since the first part not flagged as found ends the process. Every
// cluster node then changes from the outside switch to the cockpit one; the steps after that are
// for the master.
void VertMan::init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) {
  HelicopterState& s = helicopterState();
  using P = HelicopterState;
  const bool lever = heli::keyboardLever();
  for (int i = 0; i < P::PartCount; ++i) {
    const bool leverPart = i == P::IndicatorT || i == P::IndicatorS || i == P::Indicator;
    if (leverPart && !lever) continue;
    if (!s.found[i]) heli::fatalPart(partMessage(static_cast<P::Part>(i)));
    if (i == P::Indicator) s.indicatorCentre = s.indicator->getBound().center();
  }
  s.sw[1]->setAllChildrenOff();
  s.sw[4]->setAllChildrenOn();
  s.exteriorOn = false;
  s.cockpitOn = true;
  if (!VornCluster::instance()->isMaster()) return;
  makeSounds();
  hcHUDmsg1(true, s.ammunition);
  s.horizonBaseRotation = s.globe->getMatrix().getRotate();
  Kvo2ParmClass parm;
  s.joystick1 = parm.getJoy1ok();
  s.joystick2 = parm.getJoy2ok();
  s.joystick3 = parm.getJoy3ok();
}

// The sounds are made on the first init only: init runs on every switch to
// the helicopter, and a new engine sound would leave the running one
// playing on with nothing to stop it.
void VertMan::makeSounds() {
  if (_startSound1.valid()) return;
  VornSoundFactory* factory = VornSoundFactory::instance();
  _shotSound = factory->createSoundState(heli::soundName("shutNURS %d\n"), "_kvo_data/_hcop_01/shut_nurs.wav",
                                         2.f, 1.f, 0.f, 2.f, false);
  _startSound1 = factory->createSoundState(heli::soundName("startEngine %d\n"),
                                           "_kvo_data/_hcop_01/hc_start_engine.wav", 2.f, 1.f, 0.f, 2.f, false);
  _workSound = factory->createSoundState(heli::soundName("workEngine %d\n"),
                                         "_kvo_data/_hcop_01/hc_work_engine.wav", 2.f, 1.f, 0.f, 2.f, true);
  osgAudio::SoundState* explosion = factory->createSoundState("explosion", "_kvo_data/_hcop_01/explosion.wav", 2.f,
                                                              1.f, 100.f, 2.f, false);
  _explosionEvent = new VornSoundEvent(explosion);
  // The engine and launch sounds ride with the helicopter.
  if (osg::PositionAttitudeTransform* body = _helicopter.get()) {
    // The explosion is not in this list: it is held by its event and does not move with the body.
    // addChild takes its own reference, so each sound node outlives the loop.
    for (osgAudio::SoundState* state : {_shotSound.get(), _startSound1.get(), _workSound.get()}) {
      osg::ref_ptr<osgAudio::SoundNode> node = new osgAudio::SoundNode(state);
      body->addChild(node.get());
    }
  }
}

osgAudio::SoundState* VertMan::getShotSound() const { return _shotSound.get(); }
osgAudio::SoundState* VertMan::getStartSound() const { return _startSound1.get(); }
osgAudio::SoundState* VertMan::getWorkSound() const { return _workSound.get(); }
VornSoundEvent* VertMan::getExplosionEvent() const { return _explosionEvent.get(); }

// lookAt gives the world-to-eye matrix, and its inverse gives the camera's place and rotation,
// which is what getMatrix needs. The line from eye to target must not run along z, the up
// direction.
void VertMan::setView(const osg::Vec3d& eye, const osg::Vec3d& target) {
  const osg::Matrixd camera = osg::Matrixd::inverse(osg::Matrixd::lookAt(eye, target, osg::Vec3d(0, 0, 1)));
  _cameraOffset = camera.getTrans();
  _cameraRotation = camera.getRotate();
}

osg::Matrixd VertMan::getMatrix() const {
  osg::ref_ptr<osg::PositionAttitudeTransform> body;
  // The lock keeps the body alive while its pose is read. If the scene has dropped it, the camera
  // matrix is the identity.
  if (!_helicopter.lock(body)) return osg::Matrixd();
  // Applied from left to right: camera rotation, offset in the body, body attitude, body position.
  // With an unturned body at (100, 0, 50) and the offset (1.1, 0.25, 1.6) the eye is at (101.1,
  // 0.25, 51.6).
  return osg::Matrixd::rotate(_cameraRotation) * osg::Matrixd::translate(_cameraOffset) *
         osg::Matrixd::rotate(body->getAttitude()) * osg::Matrixd::translate(body->getPosition());
}

osg::Matrixd VertMan::getInverseMatrix() const {
  osg::ref_ptr<osg::PositionAttitudeTransform> body;
  if (!_helicopter.lock(body)) return osg::Matrixd();
  // The factors of getMatrix, each inverted and in reverse order; a change to one product needs
  // the same change in the other.
  return osg::Matrixd::translate(-body->getPosition()) * osg::Matrixd::rotate(body->getAttitude().inverse()) *
         osg::Matrixd::translate(-_cameraOffset) * osg::Matrixd::rotate(_cameraRotation.inverse());
}

// The view follows from the body's pose and the fixed offset, so a matrix handed over by the key
// switch has no effect here.
void VertMan::setByMatrix(const osg::Matrixd&) {}
void VertMan::setByInverseMatrix(const osg::Matrixd&) {}

void VertMan::home(double) {
  setByInverseMatrix(osg::Matrixd::lookAt(_homeEye, _homeCenter, _homeUp));
}

void VertMan::home(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) { home(0.0); }

void VertMan::write(DataConverter* converter) {
  osg::ref_ptr<osg::PositionAttitudeTransform> body;
  if (_helicopter.lock(body)) {
    converter->write(osg::Vec3f(body->getPosition()));
    converter->write(body->getAttitude());
  } else {
    // Without a body a zero position and an identity rotation go out, so the reader still finds
    // the same number of values.
    converter->write(osg::Vec3f(0, 0, 0));
    converter->write(osg::Quat());
  }
}

// A pose that did not arrive whole or is not finite is dropped: the body
// keeps the last good one.
void VertMan::read(DataConverter* converter) {
  // Position first, then attitude, as write sends them. Both are taken before any check, so the
  // stream moves past the whole pose even when it is dropped.
  const osg::Vec3f position = converter->readVec3();
  const osg::Quat attitude = converter->readQuat();
  osg::ref_ptr<osg::PositionAttitudeTransform> body;
  if (converter->overrun() || !heli::finitePose(position, attitude) || !_helicopter.lock(body)) return;
  body->setPosition(osg::Vec3d(position));
  body->setAttitude(attitude);
}

void VertMan::setHUDhc(VornHUD* display) { _hud = display; }
VornHUD* VertMan::getHUDhc() const { return _hud.get(); }
