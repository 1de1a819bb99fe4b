#pragma once
// The free view: the mouse turns it about the vertical and flies it ahead
// and back, keys lift and tilt it. Tied to a car it walks round the car,
// kept near it and outside its body. A new view stands still ("stop mode")
// until 'a' lets the mouse fly it.
#include <osg/MatrixTransform>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgGA/GUIEventAdapter>

#include <manipulators/MouseViewCore.h>

#include <string>

class Kvo1MakeClass;
class VornCarShell;
class VornHUD;

// What every free view of the process shares.
struct FreeViewShared {
  double baseMove = 1.0;    // speed unit of the mouse flight and 'x'/'X'
  double baseLift = 1.0;    // speed unit of the lift keys
  bool hudCreated = false;  // the help display has been made
  bool helpShown = false;   // the help texts are on

  static FreeViewShared& instance();
  // baseMove and baseLift back to 1, then from "basemove.txt" and
  // "baselift.txt" in the working folder where those hold a usable number.
  void readBaseFiles();
};

class KVO_vm_MAN : public MouseViewCore {
 public:
  explicit KVO_vm_MAN(int mode);
  KVO_vm_MAN(const KVO_vm_MAN& other, const osg::CopyOp& copyOp = osg::CopyOp::SHALLOW_COPY);

  const char* className() const override { return "View"; }

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void getUsage(osg::ApplicationUsage& usage) const override;
  void setByMatrix(const osg::Matrixd& matrix) override;
  osg::Matrixd getMatrix() const override;
  osg::Matrixd getInverseMatrix() const override;
  void setNode(osg::Node* node) override;
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // The home pose by mode: mode 1 from "camerapos.txt", mode 2 a fixed
  // pose south of the scene.
  virtual void computeHomePosition();

  void setVelocity(double v) { velocity = v; }
  double getVelocity() const { return velocity; }
  bool getConfineMode() const { return confineMode; }
  void setConfineMode(bool on) { confineMode = on; }
  void setNearFarRatio(double ratio) { nearFarRatio = ratio; }
  double getNearFarRatio() const { return nearFarRatio; }
  void setRsr(Kvo1MakeClass* model) { rsr = model; }
  void setHUD(VornHUD* display);
  VornHUD* getHUD() const;
  void setCar(VornCarShell* shell);
  VornCarShell* getCar() const;
  void setConfineParams(osg::Vec3f position, osg::Quat rotation, double radius, double limit);

  void computePosition(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up);
  // The same, only while the view stands still (the plan editor places it).
  void computePositionInStopMode(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up);
  // Starts an animated move of the eye and pitch (run in stop mode).
  void moveTo(osg::Vec3f position, osg::Quat rotation, double pitch);

  // One step of flight, lift, tilt, confinement or animated move between
  // the two recent events; false when nothing moved.
  bool calcMovement() override;

  // The pose and modes, for callers that show or test them.
  const osg::Vec3d& getEye() const { return eye; }
  const osg::Quat& getRotation() const { return rotation; }
  double getPitch() const { return pitch; }
  bool isStopMode() const { return stopMode; }
  bool isMoving() const { return moving; }
  int getMode() const { return mode; }
  int getLiftSpeedMode() const { return liftSpeedMode; }
  int getAccelerationMode() const { return accelerationMode; }
  osg::MatrixTransform* getGroundTransform() const { return groundTransform.get(); }
  osg::MatrixTransform* getOutlandTransform() const { return outlandTransform.get(); }

 protected:
  ~KVO_vm_MAN() override;

  bool handleKeyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool handleKeyUp(const osgGA::GUIEventAdapter& ea);
  bool setHeldKey(int key, bool down);
  void handlePicks(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  void savePose();
  void toggleHelp();
  void lowerGround();
  bool confined() const;

  double velocity = 0.0;
  osg::Vec3d eye;
  osg::Quat rotation;
  double pitch = 0.0;
  bool pitchUp = false, pitchDown = false, rise = false, descend = false;
  Kvo1MakeClass* rsr = nullptr;
  int liftSpeedMode = 1;
  int accelerationMode = 1;
  int mode;
  bool stopMode = true;
  osg::Vec3d moveTarget;
  osg::Quat moveTargetRotation;
  double moveTargetPitch = 0.0;
  bool moving = false;
  osg::ref_ptr<VornCarShell> car;
  osg::ref_ptr<VornHUD> hud;
  bool confineMode = true;
  double nearFarRatio = 0.0005;
  osg::ref_ptr<osg::MatrixTransform> groundTransform, outlandTransform;
  osg::Vec3f confinePosition;
  osg::Quat confineRotation;
  double keepOutRadius = 0.0;
  double sideLimit = 0.0;
};
