#pragma once
// The helicopter of the island edition: a camera manipulator that flies the
// helicopter model of the scene, carries the camera with it, spins its
// rotors, drives its cockpit instruments and head-up display, fires its
// rockets and sends its pose to the other computers of the cluster.
//
// The flight is frame-based: attitude angles grow by rates per frame, the
// speeds follow from the attitude and the collective lever, the position
// integrates them over the frame time. Only the master flies; the other
// processes take the pose from the cluster stream.
#include <osg/Geode>
#include <osg/Matrixd>
#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/PositionAttitudeTransform>
#include <osg/Quat>
#include <osg/Switch>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>
#include <osgGA/GUIEventAdapter>

#include <cluster/VornCluster.h>

#include <cstdint>
#include <vector>

class VornHUD;
class VornSoundEvent;
namespace osgAudio {
class SoundState;
}
namespace cluster {
class DeviceEvent;
}

// The helicopter's flight, scene parts, views, help and rocket: one record
// per process, shared by every VertMan of it (the key switch may make and
// copy several, and they all fly the one helicopter).
struct HelicopterState {
  HelicopterState();

  // --- flight ---
  float roll = 0;     // degrees, positive = right side down
  float pitch = 0;    // degrees, positive = nose down
  float heading = 0;  // degrees, positive = turn to the left
  float rollRate = 0, pitchRate = 0, yawRate = 0;  // degrees per frame
  float collective = 0;       // 0 .. 65534 (full)
  std::int16_t collectiveSteps = 0;  // whole key steps of 1 %; collective follows them
  double longitudinalSpeed = 0, lateralSpeed = 0, verticalSpeed = 0;  // units per second
  bool onGround = true;  // until the first frame with positive lift
  std::int16_t engineState = 0;  // 0 off, -1 starting, 1 rotor spin-up, 2 running
  std::int16_t startFrames = 0;
  float mainRotorStep = 0;  // degrees per frame
  float tailRotorStep = 0;
  std::int16_t blurFrame = 0;  // 1..4 while running
  bool rollLevel = false;
  bool pitchWarningOn = false, rollWarningOn = false;
  float shownCollective = 65534;
  osg::Quat horizonBaseRotation;
  osg::Vec3f indicatorCentre;
  bool joystick1 = false, joystick2 = false, joystick3 = false;

  // --- views, help, rocket ---
  bool helpOnScreen = false;
  bool hudTextsHidden = false;
  bool hudReady = false;
  bool exteriorOn = false, cockpitOn = false;
  std::int16_t outsideView = 0;  // 0 cockpit, 1..4 outside
  std::int16_t ammunition = 19;
  bool rocketInFlight = false;
  double launchTime = 0;
  osg::Vec3d rocketStart;
  osg::Vec3d rocketDirection;
  double rocketDistance = 0;
  double hitDistance = 1000;  // -1: nothing ahead
  osg::ref_ptr<osg::Node> rocketModel;
  osg::ref_ptr<osg::PositionAttitudeTransform> rocketNode;
  int lastStickX = -10000, lastStickY = -10000;  // below -100: not set yet
  int lastLever = -10000;
  int lastRightPedal = -10000, lastLeftPedal = -10000;

  // --- scene parts: empty stand-ins until setNode finds the real ones ---
  osg::ref_ptr<osg::PositionAttitudeTransform> body;  // "hcop"
  osg::ref_ptr<osg::MatrixTransform> mainRotor;       // "hcop2"
  osg::ref_ptr<osg::MatrixTransform> tailRotor;       // "hcop3"
  osg::ref_ptr<osg::Switch> sw[10];                   // [1..9] = "swhcop1".."swhcop9"
  osg::ref_ptr<osg::Switch> indicatorSwitchT;         // "swind2t"
  osg::ref_ptr<osg::Switch> indicatorSwitchS;         // "swind2s"
  osg::ref_ptr<osg::MatrixTransform> indicator;       // "ind2s"
  osg::ref_ptr<osg::Switch> globeSwitch;              // "swhcglobe"
  osg::ref_ptr<osg::MatrixTransform> globe;           // "hcglobe"
  // Found flags in the order init checks them (see VertMan::partMessage).
  enum Part {
    Body, MainRotor, TailRotor, Sw1, Sw2, Sw3, Sw4, Sw5, Sw6, Sw7, Sw8, Sw9,
    IndicatorT, IndicatorS, Indicator, GlobeSwitch, Globe, PartCount
  };
  bool found[PartCount] = {};

  // Back to the start of a process (tests).
  static void reset();
};

// The process's helicopter record.
HelicopterState& helicopterState();

class VertMan : public osgGA::CameraManipulator, public ISerializable {
 public:
  VertMan();
  VertMan(const VertMan& other, const osg::CopyOp& copyOp = osg::CopyOp::SHALLOW_COPY);

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // The helicopter places the camera itself: these do nothing.
  void setByMatrix(const osg::Matrixd& matrix) override;
  void setByInverseMatrix(const osg::Matrixd& matrix) override;
  osg::Matrixd getMatrix() const override;
  osg::Matrixd getInverseMatrix() const override;
  void setNode(osg::Node* node) override;
  const osg::Node* getNode() const override;
  osg::Node* getNode() override;
  void home(double currentTime) override;
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // Checks the scene parts (a missing one ends the process with message
  // 55), puts the cockpit on, and on a master makes the sounds (once),
  // the ammunition line, the horizon base and the joystick flags. Runs on
  // every switch to the helicopter; the flight goes on as it was.
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

  // The cluster stream: the body's position (three floats), then its
  // attitude.
  void write(DataConverter* converter) override;
  void read(DataConverter* converter) override;

  void setHUDhc(VornHUD* display);
  VornHUD* getHUDhc() const;

  // The ammunition line, the pitch warning and the roll warning.
  void hcHUDmsg1(bool show, short count);
  void hcHUDmsg2(bool show);
  void hcHUDmsg3(bool show);

  // The eye relative to the body (the view keys set it).
  const osg::Vec3d& getCameraOffset() const { return _cameraOffset; }
  const osg::Quat& getCameraRotation() const { return _cameraRotation; }
  osg::PositionAttitudeTransform* getHelicopter() const { return _helicopter.get(); }

  // The sounds (null until init ran on a master).
  osgAudio::SoundState* getShotSound() const;
  osgAudio::SoundState* getStartSound() const;
  osgAudio::SoundState* getWorkSound() const;
  VornSoundEvent* getExplosionEvent() const;

  // The message of init for a missing part.
  static const char* partMessage(HelicopterState::Part part);

 protected:
  ~VertMan() override;

  // One frame of the flight model at time (seconds since the viewer
  // started).
  void calcMovement(double time);
  void handleJoystickEvent1();
  void handleJoystickEvent2();
  void handleJoystickEvent3();

  bool handleKeyDown(int key);
  bool handleKeyUp(int key) const;
  void makeSounds();
  void setView(const osg::Vec3d& eye, const osg::Vec3d& target);
  void cockpitView();
  void nextOutsideView();
  void toggleHelp();
  void hideMessages();
  void showMessages();
  void ensureHUD();
  void launchRocket();
  void advanceRocket();
  void logDeviceEvents(int device, int handler);
  // The log of one handler (1 stick, 2 lever, 3 pedals) over its events.
  void logEvents(int handler, const std::vector<osg::ref_ptr<cluster::DeviceEvent>>& events);

  osg::ref_ptr<osgAudio::SoundState> _shotSound;
  osg::ref_ptr<osgAudio::SoundState> _startSound1;
  osg::ref_ptr<osgAudio::SoundState> _workSound;
  osg::ref_ptr<VornSoundEvent> _explosionEvent;
  osg::ref_ptr<VornHUD> _hud;
  int _clusterId = 0;
  double _lastFrameTime = 0.0;
  osg::Vec3d _cameraOffset{0, -1, 0};
  osg::Quat _cameraRotation;
  osg::ref_ptr<cluster::DeviceEvent> _lastDeviceEvent;
  osg::observer_ptr<osg::Node> _node;
  osg::observer_ptr<osg::PositionAttitudeTransform> _helicopter;
};
