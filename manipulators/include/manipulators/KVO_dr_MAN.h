#pragma once
// The driving camera: the trainee's eye in the cabin, or one of five views
// that follow the car from outside; without a car a plain mouse-driven
// drive camera. It also writes the driver's head-up display texts and
// opens the help page on F1.
#include <osg/LightSource>
#include <osg/Matrixd>
#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Vec3d>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>
#include <osgGA/GUIEventAdapter>

class Kvo1MakeClass;
class SceneGrid;
class VornCarShell;
class VornHUD;

enum DriveViewMode {
  Free = 0,        // with a car: the free camera above it; without: the drive camera
  Chase = 1,       // behind the car, following its heading only
  Cabin = 2,       // the driver's eye
  Top = 3,         // above the car, nose up on the screen
  FrontRight = 4,  // ahead right of the car, looking at it
  FrontLeft = 5,   // ahead left
  RightSide = 6,   // beside the car on its right
};

class KVO_dr_MAN : public osgGA::CameraManipulator {
 public:
  // roadGripKey: the "W" key cycles the road grip (the primary master only);
  // cullingOff: no building culling for the whole process (fixed scenes).
  KVO_dr_MAN(bool roadGripKey, bool cullingOff);
  KVO_dr_MAN(const KVO_dr_MAN& other);

  const char* className() const override { return "Drive"; }

  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void getUsage(osg::ApplicationUsage& usage) const override;
  void setByMatrix(const osg::Matrixd& matrix) override;
  void setByInverseMatrix(const osg::Matrixd& matrix) override;
  osg::Matrixd getMatrix() const override;
  osg::Matrixd getInverseMatrix() const override;
  void setNode(osg::Node* node) override;
  const osg::Node* getNode() const override { return node.get(); }
  osg::Node* getNode() override { return node.get(); }
  void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  void home(double currentTime) override;
  void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // The home position stays what setHomePosition gave.
  void computeHomePosition(const osg::Camera* camera = nullptr, bool useBoundingBox = false) override {}

  void setCar(VornCarShell* shell);
  VornCarShell* getCar() const;
  void setHUD(VornHUD* display);
  VornHUD* getHUD() const;
  void setInfoPanelHUD(VornHUD* display);
  VornHUD* getInfoPanelHUD() const;
  void setBackLight(osg::LightSource* light, osg::Node* node);
  void setRsr(Kvo1MakeClass* model) { rsr = model; }
  Kvo1MakeClass* getRsr() const { return rsr; }
  void setHeight(double h) { _height = h; }
  double getHeight() const { return _height; }
  void setModelScale(double s) { modelScale = s; }
  double getModelScale() const { return modelScale; }
  void setVelocity(double v) { velocity = v; }
  double getVelocity() const { return velocity; }

  void addMouseEvent(const osgGA::GUIEventAdapter& ea);
  void flushMouseEventStack();
  // The drive pose looking from eye at center.
  void computePosition(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up);
  // One step of the free or drive camera between the two recent events;
  // false only when the drive camera lacks an event.
  bool calcMovement();
  void setViewMode(int mode);
  int getViewMode() const { return viewMode; }
  // cycle: the next road grip (normal, rain, snow); showMark: the grip mark
  // on the main display (the cabin view only).
  void weatherModeView(bool cycle, bool showMark);
  // Blanks the information panel's rows first..last of column a (kind 1)
  // or b (kind 2).
  void DRclearInf(int kind, int first, int last);

  // State for callers that show or test it.
  const osg::Vec3d& getEye() const { return eye; }
  const osg::Quat& getRotation() const { return rotation; }
  double getPitch() const { return pitch; }
  int getSpeedMode() const { return speedMode; }
  bool isFree() const { return freeFlag; }
  bool isNavigatorControl() const { return navigatorControl; }
  bool isPitchUpKey() const { return pitchUpKey; }
  bool isPitchDownKey() const { return pitchDownKey; }
  // -x, +x, +y, -y, +z, -z
  bool getMoveFlag(int i) const { return move[i]; }
  bool hasRoadGripKey() const { return roadGripKey; }
  bool isCullingOff() const { return cullingOff; }

  // The driver's eye height: 1.5, or OSG_DRIVE_MANIPULATOR_HEIGHT when that
  // holds a finite positive number.
  static double driverHeight();
  // The look-at rotation of the camera at eye looking at center.
  static osg::Quat lookAtRotation(const osg::Vec3d& eye, const osg::Vec3d& center, const osg::Vec3d& up);

 protected:
  ~KVO_dr_MAN() override;

  // The car view's camera place and rotation (views 1 to 6).
  void carPose(osg::Vec3d& position, osg::Quat& rotationOut) const;
  bool drivePose() const;
  bool handleKeyDown(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  bool handleKeyUp(const osgGA::GUIEventAdapter& ea);
  // F2: the figure exercise of a figure ground is recorded from now on.
  void startFigurRecording();
  void frame(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa);
  void cullingUpdate(osgGA::GUIActionAdapter& aa);
  void cullingPass(osgGA::GUIActionAdapter& aa);
  // The drive pose's eye and rotation := the car view's, before culling.
  void syncToView();
  // Head-up display: the once-only steps and the per-frame items.
  void takeModelName();
  void writeInfoPanel();
  void updateHud();
  // F1: opens or closes the help page.
  void toggleHelp();

  osg::ref_ptr<const osgGA::GUIEventAdapter> previousEvent, currentEvent;
  osg::ref_ptr<osg::Node> node;
  double modelScale = 0.01;
  double velocity = 0.0;
  double _height;
  int speedMode = 1;
  osg::Vec3d eye;
  osg::Quat rotation;
  double pitch = 0.0;
  bool pitchUpKey = false, pitchDownKey = false;
  Kvo1MakeClass* rsr = nullptr;
  osg::ref_ptr<VornCarShell> car;
  int viewMode = Free;
  osg::ref_ptr<VornHUD> hud;
  bool freeFlag = false;
  bool move[6] = {false, false, false, false, false, false};
  bool cullingOff;
  bool roadGripKey;
  osg::ref_ptr<VornHUD> infoPanel;
  bool navigatorControl = false;
  osg::ref_ptr<SceneGrid> sceneGrid;
  osg::ref_ptr<osg::Node> groundGeodeGroup;
  osg::ref_ptr<osg::MatrixTransform> markingTransforms[2];
  osg::observer_ptr<osg::LightSource> backLight;
  osg::observer_ptr<osg::Node> backLightNode;
};
