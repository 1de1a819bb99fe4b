/*
 * Builds one car's branch of the scene graph from parts handed in one at a time, and holds the
 * numbers that describe its cabin. Parts enter through the attach setters; the private helpers
 * exchange them under a content switch, some inside a switch or transform of their own, so a frame
 * has only to flip switches and turn transforms. Pose comes from the car model given at
 * construction, and the lamp and wiper state from the car state that model links to. The set-up
 * values form a separate half: their inline setters store a value and touch no node, so storing
 * one does not by itself move anything already built.
 */
#pragma once
// The visible body of one car: body, interior, wheels, steering wheel,
// lamps, dials, wipers, tram doors, marker and mirrors, plus the set-up
// data other parts read to place the driver's eye, the mirrors, the rain
// drops and the wipers. Every update traversal copies the car model's pose
// and the car state's switches into its nodes, so it needs no stream of its
// own: it shows the same on every process and on replay.
#include <osg/AnimationPath>
#include <osg/Geode>
#include <osg/Group>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/Quat>
#include <osg/Switch>
#include <osg/Vec2f>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgText/Font>

#include <cstdint>
#include <vector>

// A forward declaration is enough here because the inline code only calls get() on the model's
// ref_ptr. Code that dereferences the model or releases the last reference needs the full
// VornCarModel.h.
class VornCarModel;

// Getters that return nodes hand out borrowed raw pointers. The shell's reference keeps the node
// alive, and a later setter call may drop that reference, so a caller that keeps a node across
// set-up calls should hold it in its own ref_ptr.
class VornCarShell : public osg::Group {
 public:
  enum CarBodyMode { INSIDE_BODY = 0, OUTSIDE_BODY = 1 };

  static constexpr double kSteeringWheelTilt = 0.3490658503988659;  // 20 degrees

  VornCarShell();
  explicit VornCarShell(VornCarModel* model);
  // Copy a shell through this constructor. The class declares no clone(), so the clone() inherited
  // from osg::Group would produce a plain Group without the model, the switches or the set-up
  // data.
  VornCarShell(const VornCarShell& other);

  VornCarModel* getCarModel() const { return carModel.get(); }

  // ---- per frame ----
  void traverse(osg::NodeVisitor& nv) override;
  // OSG calls traverse() for every kind of visitor, including cull and intersection, so the
  // per-frame work belongs to the update visitor only; otherwise it would run several times a
  // frame and could change nodes while they are being drawn.
  void update();
  void updateLights();
  void updateSpeed();
  void updateSpeedArrow();
  void updateTachoArrow();
  void updateWipers();
  void updateFlashingLights();
  // Empty and not virtual: a call has no effect, and a version in a derived class would not be
  // reached through a VornCarShell pointer. The same holds for updateStatistics().
  void updateDistance2ToUserCar(double) {}
  void updateStatistics() {}

  // ---- body ----
  CarBodyMode getBodyMode() const { return bodyMode; }
  void showInsideBody();
  void showOutsideBody();
  osg::PositionAttitudeTransform* getPAT() const { return bodyTransform.get(); }
  osg::Group* getOutsideNodeClone() const { return outsideCloneGroup.get(); }
  osg::Vec3f getPosition() const;
  osg::Quat getAttitude() const;
  void setZ0(double z) { z0 = z; }
  double getZ0() const { return z0; }
  bool isEnabled() const { return enabled; }
  void setEnabled(bool v) { enabled = v; }

  // ---- attached nodes ----
  void setBody(osg::Node* node);
  void setBodyStatic(osg::Node* node);
  void setInterior(osg::Node* node);
  void setMarker(osg::Node* node);
  osg::Node* getMarker() const { return marker.get(); }
  void setNumber(osg::Node* node);
  void setGlasses(osg::Switch* sw);
  osg::Switch* getGlasses() const { return glasses.get(); }
  void setDamagedGlasses(osg::Switch* sw);
  void setFlashingLight(osg::Switch* sw);
  void setWipers(osg::Group* group);
  osg::Group* getWipers() const { return wipers.get(); }
  void setLightSource(osg::LightSource* source);
  osg::LightSource* getLightSource() const { return lightSource.get(); }
  void setHideScreen(osg::Node* node);
  osg::Switch* getHideScreenSwitch() const { return hideScreen.get(); }
  // The lamp setters take any node, but the members behind them are switches. The matching getters
  // therefore return a switch, whose child values decide what is visible, and not the node that
  // was passed in.
  void setDimmedHeadlights(osg::Node* node);
  void setBrightHeadlights(osg::Node* node);
  void setParkingLights(osg::Node* node);
  void setBackMoveLights(osg::Node* node);
  void setHandBrakeLights(osg::Node* node);
  void setMaslo(osg::Node* node);
  void setSpeedArrow(osg::Node* node);
  void setTachoArrow(osg::Node* node);
  bool hasSpeedArrow() const { return speedArrow.valid(); }
  void setSteeringWheel(osg::Node* node, osg::Vec3f axis, osg::Vec3f position, bool centre);
  // Three pairs, left, right and rear, each with the unlit node before the lit one. All six
  // parameters have the same type, so a swapped pair compiles without a message and shows the lamp
  // the wrong way round.
  void setLights(osg::Node* leftOff, osg::Node* leftOn, osg::Node* rightOff, osg::Node* rightOn,
                 osg::Node* rearOff, osg::Node* rearOn);
  void setDoors(osg::Node* front, osg::Node* back);
  void setWheels(osg::Node* wheel);
  void initWipers(osg::Node* wiper);
  void addMirror(osg::Node* node);
  osg::Switch* getMirrorsSwitch() const { return mirrors.get(); }
  // Keeps a reference only. This call does not add the light to any group, and it leaves
  // cabinLightIntensity as it is.
  void setCabinLight(osg::LightSource* light) { cabinLight = light; }
  osg::LightSource* getCabinLight() const { return cabinLight.get(); }

  // Read by tests and the simulator program.
  osg::Switch* getContentSwitch() const { return contentSwitch.get(); }
  osg::Switch* getWheelsSwitch() const { return wheelsSwitch.get(); }
  osg::Switch* getBodySwitch() const { return bodySwitch.get(); }
  // Valid indices run from 0 to getNumWheelTransforms() - 1. That count comes from the transforms
  // held here and not from the model's four or six wheels, so take loop bounds from it.
  osg::MatrixTransform* getWheelTransform(int i) const;
  int getNumWheelTransforms() const { return static_cast<int>(wheelTransforms.size()); }
  osg::PositionAttitudeTransform* getSteeringWheelTransform() const { return steeringWheel.get(); }
  osg::Switch* getLeftIndicatorSwitch() const { return leftIndicator.get(); }
  osg::Switch* getRightIndicatorSwitch() const { return rightIndicator.get(); }
  osg::Switch* getRearLampSwitch() const { return rearLamp.get(); }
  osg::Switch* getFlashingLightSwitch() const { return flashingLight.get(); }
  osg::Switch* getDimmedHeadlightsSwitch() const { return dimmedLights.get(); }
  osg::Switch* getBrightHeadlightsSwitch() const { return brightLights.get(); }
  osg::Switch* getParkingLightsSwitch() const { return parkingLights.get(); }
  osg::Switch* getBackMoveLightsSwitch() const { return backMoveLights.get(); }
  osg::Switch* getHandBrakeLightsSwitch() const { return handBrakeLights.get(); }
  osg::Switch* getMasloSwitch() const { return masloLamp.get(); }
  osg::PositionAttitudeTransform* getSpeedArrow() const { return speedArrow.get(); }
  osg::PositionAttitudeTransform* getTachoArrow() const { return tachoArrow.get(); }
  osg::PositionAttitudeTransform* getFrontDoor() const { return frontDoor.get(); }
  osg::PositionAttitudeTransform* getBackDoor() const { return backDoor.get(); }
  osg::Node* getNumber() const { return number.get(); }
  osg::Node* getInterior() const { return interior.get(); }
  osg::Geode* getSpeedGeode() const { return speedGeode.get(); }
  int getShownWiperState() const { return shownWiperState; }
  osgText::Font* getFont() const { return font.get(); }

  // ---- set-up data ----
  int getTramRouteNumber() const { return tramRouteNumber; }
  // Stored unchecked; the value is -1 until the first call.
  void setTramRouteNumber(int n) { tramRouteNumber = n; }
  osg::Vec3f getCabinLightIntensity() const { return cabinLightIntensity; }
  void setCabinLightIntensity(const osg::Vec3f& v) { cabinLightIntensity = v; }
  osg::Vec3f getSteeringWheelAxis() const { return steeringWheelAxis; }
  osg::Vec3f getSpeedPos() const { return speedPos; }
  void setSpeedPos(const osg::Vec3f& p) { speedPos = p; }

  bool isCenterMirror() const { return centerMirrorOn; }
  // Sets the flag alone. The nodes under the mirrors switch are added through addMirror() and are
  // not shown or hidden by this call; the right and left flags work the same way.
  void setCenterMirror(bool on) { centerMirrorOn = on; }
  // Writes both output arguments, width first. With the defaults the caller receives w = 0.06 and
  // h = 0.0198, about three to one, while the side mirrors start at 0.06 by 0.03, two to one.
  void getCenterMirrorSize(double& w, double& h) const { w = centerMirrorW; h = centerMirrorH; }
  void setCenterMirrorSize(double w, double h) { centerMirrorW = w; centerMirrorH = h; }
  osg::Vec3f getCenterMirrorPos() const { return centerMirrorPos; }
  void setCenterMirrorPos(const osg::Vec3f& p) { centerMirrorPos = p; }
  osg::Vec3f getCenterRTTCamPos() const { return centerRTTCamPos; }
  void setCenterRTTCamPos(const osg::Vec3f& p) { centerRTTCamPos = p; }

  bool isRightMirror() const { return rightMirrorOn; }
  void setRightMirror(bool on) { rightMirrorOn = on; }
  void getRightMirrorSize(double& w, double& h) const { w = rightMirrorW; h = rightMirrorH; }
  void setRightMirrorSize(double w, double h) { rightMirrorW = w; rightMirrorH = h; }
  osg::Vec3f getRightMirrorPos() const { return rightMirrorPos; }
  void setRightMirrorPos(const osg::Vec3f& p) { rightMirrorPos = p; }
  osg::Vec3f getRightRTTCamPos() const { return rightRTTCamPos; }
  void setRightRTTCamPos(const osg::Vec3f& p) { rightRTTCamPos = p; }
  // Only the two side mirrors carry a camera Z angle; the centre mirror has just a size and two
  // positions.
  double getRightRTTCamZAngle() const { return rightRTTCamZAngle; }
  void setRightRTTCamZAngle(double a) { rightRTTCamZAngle = a; }

  bool isLeftMirror() const { return leftMirrorOn; }
  void setLeftMirror(bool on) { leftMirrorOn = on; }
  void getLeftMirrorSize(double& w, double& h) const { w = leftMirrorW; h = leftMirrorH; }
  void setLeftMirrorSize(double w, double h) { leftMirrorW = w; leftMirrorH = h; }
  osg::Vec3f getLeftMirrorPos() const { return leftMirrorPos; }
  void setLeftMirrorPos(const osg::Vec3f& p) { leftMirrorPos = p; }
  osg::Vec3f getLeftRTTCamPos() const { return leftRTTCamPos; }
  void setLeftRTTCamPos(const osg::Vec3f& p) { leftRTTCamPos = p; }
  double getLeftRTTCamZAngle() const { return leftRTTCamZAngle; }
  void setLeftRTTCamZAngle(double a) { leftRTTCamZAngle = a; }

  // One plane angle is kept for both dials, so the speed and tacho arrows cannot be given
  // different planes. Position, upper value and angle factor are separate for each arrow.
  double getArrowsPlaneAngle() const { return arrowsPlaneAngle; }
  void setArrowsPlaneAngle(double a) { arrowsPlaneAngle = a; }
  osg::Vec3f getSpeedArrowPos() const { return speedArrowPos; }
  void setSpeedArrowPos(const osg::Vec3f& p) { speedArrowPos = p; }
  double getSpeedArrowUpSpeed() const { return speedArrowUpSpeed; }
  void setSpeedArrowUpSpeed(double v) { speedArrowUpSpeed = v; }
  double getSpeedArrowAngleFactor() const { return speedArrowAngleFactor; }
  void setSpeedArrowAngleFactor(double v) { speedArrowAngleFactor = v; }
  osg::Vec3f getTachoArrowPos() const { return tachoArrowPos; }
  void setTachoArrowPos(const osg::Vec3f& p) { tachoArrowPos = p; }
  double getTachoArrowUpRPM() const { return tachoArrowUpRPM; }
  void setTachoArrowUpRPM(double v) { tachoArrowUpRPM = v; }
  double getTachoArrowAngleFactor() const { return tachoArrowAngleFactor; }
  void setTachoArrowAngleFactor(double v) { tachoArrowAngleFactor = v; }

  osg::Vec3f getRainDropFrontPos() const { return rainDropFrontPos; }
  void setRainDropFrontPos(const osg::Vec3f& p) { rainDropFrontPos = p; }
  osg::Vec3f getRainDropLeftPos() const { return rainDropLeftPos; }
  void setRainDropLeftPos(const osg::Vec3f& p) { rainDropLeftPos = p; }
  osg::Vec3f getRainDropRightPos() const { return rainDropRightPos; }
  void setRainDropRightPos(const osg::Vec3f& p) { rainDropRightPos = p; }
  osg::Vec2f getRainDropCenterRectangleSize() const { return rainDropCenterSize; }
  void setRainDropCenterRectangleSize(const osg::Vec2f& s) { rainDropCenterSize = s; }
  osg::Vec2f getRainDropLeftRectangleSize() const { return rainDropLeftSize; }
  void setRainDropLeftRectangleSize(const osg::Vec2f& s) { rainDropLeftSize = s; }
  osg::Vec2f getRainDropRightRectangleSize() const { return rainDropRightSize; }
  void setRainDropRightRectangleSize(const osg::Vec2f& s) { rainDropRightSize = s; }

  // Plane angle, radius and end angle are shared by both wipers; only their positions differ
  // between left and right.
  double getWipersPlaneAngle() const { return wipersPlaneAngle; }
  void setWipersPlaneAngle(double a) { wipersPlaneAngle = a; }
  osg::Vec3f getWiperLeftPos() const { return wiperLeftPos; }
  void setWiperLeftPos(const osg::Vec3f& p) { wiperLeftPos = p; }
  osg::Vec3f getWiperRightPos() const { return wiperRightPos; }
  void setWiperRightPos(const osg::Vec3f& p) { wiperRightPos = p; }
  double getWipersRadius() const { return wipersRadius; }
  void setWipersRadius(double r) { wipersRadius = r; }
  double getWipersEndAngle() const { return wipersEndAngle; }
  void setWipersEndAngle(double a) { wipersEndAngle = a; }

  // ---- driver's eye ----
  osg::Vec3f getDriverPosition() const { return driverPosition; }
  void setDriverPosition(const osg::Vec3f& p) { driverPosition = p; }
  // The eye's offset in the cabin from the driver position.
  osg::Vec3f getInsideCarPosition() const { return insideCarPosition; }
  void setInsideCarPosition(const osg::Vec3f& p) { insideCarPosition = p; }
  // The head's turn (about Z) and tilt (about the car's Y), radians.
  double getInsideCarZRotationAngle() const { return insideCarZRotationAngle; }
  void setInsideCarZRotationAngle(double a) { insideCarZRotationAngle = a; }
  double getInsideCarYRotationAngle() const { return insideCarYRotationAngle; }
  void setInsideCarYRotationAngle(double a) { insideCarYRotationAngle = a; }
  osg::Quat getInsideCarZRotation() const;
  osg::Quat getInsideCarYRotation() const;
  // The tilt first, then the turn.
  osg::Quat getInsideCarRotation() const;
  bool isDriverInHomePosition() const { return driverInHomePosition; }
  // The flag is independent of the eye's offset and angles. After setInsideCarZRotationAngle(0.5)
  // it still reads true until someone passes false here, so whoever moves the head must keep the
  // flag in step.
  void setDriverInHomePosition(bool v) { driverInHomePosition = v; }

 protected:
  // Protected, as usual for reference-counted OSG classes: a shell cannot live on the stack or be
  // deleted directly, and goes away when its last ref_ptr does.
  ~VornCarShell() override;

 private:
  // Takes `held` out of the content switch and puts `node` in (visible); a
  // null node only takes the old one out, and forgets it unless asked to keep.
  template <class T>
  void replaceInContent(osg::ref_ptr<T>& held, T* node, bool keepOnNull) {
    // The old node leaves before the new one enters, and held still references it meanwhile, so
    // passing the node already held is fine: it is taken out and appended again. Removal shifts
    // the positions of later children, so address children of the content switch by node and not
    // by a remembered index.
    if (held.valid() && contentSwitch.valid()) contentSwitch->removeChild(held.get());
    if (!node) {
      // When kept, the node is out of the switch but still referenced, so a valid pointer does not
      // prove that the part is shown. Example: held is A and null arrives with keepOnNull, so A
      // leaves and held stays A. When B follows, removeChild(A) finds nothing and changes nothing,
      // then B takes A's place.
      if (!keepOnNull) held = nullptr;
      return;
    }
    // Takes ownership of the new node even if there is no content switch, and releases the old
    // one, which is destroyed here if nobody else references it.
    held = node;
    // Visibility is passed explicitly, so it does not depend on the switch's own default for new
    // children.
    if (contentSwitch.valid()) contentSwitch->addChild(node, true);
  }
  // A new switch holding the node, off; the previous one leaves the content switch.
  void attachWrapped(osg::ref_ptr<osg::Switch>& held, osg::Node* node, bool keepOnNull);
  // The arrow's holder is a transform and not a switch, so it can be placed and turned through its
  // attitude. There is no keep option here, unlike in attachWrapped().
  void attachArrow(osg::ref_ptr<osg::PositionAttitudeTransform>& held, osg::Node* node);
  void removeLampSwitches();
  void updateSwitches();
  void updateDoors();
  osg::Quat arrowAttitude(double angle) const;

  // A strong reference: the model lives at least as long as the shell. The model's link to its car
  // node is an observer_ptr, so no reference cycle arises when that node is this shell.
  osg::ref_ptr<VornCarModel> carModel;
  osg::ref_ptr<osg::PositionAttitudeTransform> bodyTransform;
  osg::ref_ptr<osg::Switch> contentSwitch;
  osg::ref_ptr<osg::Switch> wheelsSwitch;
  osg::ref_ptr<osg::Node> marker;
  osg::ref_ptr<osg::Geode> speedGeode;
  osg::ref_ptr<osg::Switch> bodySwitch;
  osg::ref_ptr<osg::Node> interior;
  // Empty until transforms are added, so getNumWheelTransforms() can be 0 while the model already
  // reports four wheels.
  std::vector<osg::ref_ptr<osg::MatrixTransform>> wheelTransforms;
  osg::ref_ptr<osg::PositionAttitudeTransform> steeringWheel;
  osg::ref_ptr<osg::Switch> leftIndicator, rightIndicator, rearLamp;
  osg::ref_ptr<osg::Switch> flashingLight;
  osg::ref_ptr<osg::Switch> damagedGlasses, glasses;
  osg::ref_ptr<osg::Group> wipers;
  std::int32_t shownWiperState = 0;
  osg::ref_ptr<osg::Node> wiperModel;
  osg::ref_ptr<osg::AnimationPath> slowWiperPath, fastWiperPath, stillWiperPath;
  osg::ref_ptr<osg::PositionAttitudeTransform> speedArrow, tachoArrow;
  osg::ref_ptr<osg::Switch> hideScreen;
  osg::ref_ptr<osg::Switch> mirrors;
  osg::ref_ptr<osg::LightSource> lightSource;
  osg::ref_ptr<osgText::Font> font;
  osg::ref_ptr<osg::Switch> dimmedLights, brightLights, parkingLights, backMoveLights, handBrakeLights,
      masloLamp;
  osg::ref_ptr<osg::Node> number;
  osg::ref_ptr<osg::PositionAttitudeTransform> frontDoor, backDoor;
  std::int32_t tramRouteNumber = -1;
  osg::ref_ptr<osg::LightSource> cabinLight;
  osg::Vec3f cabinLightIntensity{0.f, 0.5f, 1.f};
  osg::Vec3f steeringWheelAxis;
  osg::Vec3f speedPos;
  bool centerMirrorOn = false;
  double centerMirrorW = 0.06, centerMirrorH = 0.0198;
  osg::Vec3f centerMirrorPos, centerRTTCamPos;
  bool rightMirrorOn = false;
  double rightMirrorW = 0.06, rightMirrorH = 0.03;
  osg::Vec3f rightMirrorPos, rightRTTCamPos;
  double rightRTTCamZAngle = 0.0;
  bool leftMirrorOn = false;
  double leftMirrorW = 0.06, leftMirrorH = 0.03;
  osg::Vec3f leftMirrorPos, leftRTTCamPos;
  double leftRTTCamZAngle = 0.0;
  double z0 = 0.0;
  bool enabled = true;
  // Pi/2 radians, 90 degrees; wipersPlaneAngle starts at the same value.
  double arrowsPlaneAngle = 1.5707963267948966;
  osg::Vec3f speedArrowPos;
  double speedArrowUpSpeed = 0.0, speedArrowAngleFactor = 0.0;
  osg::Vec3f tachoArrowPos;
  double tachoArrowUpRPM = 0.0, tachoArrowAngleFactor = 0.0;
  osg::Vec3f rainDropFrontPos, rainDropLeftPos, rainDropRightPos;
  osg::Vec2f rainDropCenterSize, rainDropLeftSize, rainDropRightSize;
  double wipersPlaneAngle = 1.5707963267948966;
  osg::Vec3f wiperLeftPos, wiperRightPos;
  double wipersRadius = 0.3;
  // Three quarters of pi in radians, 135 degrees.
  double wipersEndAngle = 2.356194490192345;
  CarBodyMode bodyMode = INSIDE_BODY;
  osg::Vec3f driverPosition;
  osg::Vec3f insideCarPosition;
  double insideCarZRotationAngle = 0.0;
  double insideCarYRotationAngle = 0.0;
  // True agrees with the zero offset and zero angles above; change these defaults together.
  bool driverInHomePosition = true;
  osg::ref_ptr<osg::Group> outsideCloneGroup;
  osg::ref_ptr<osg::PositionAttitudeTransform> outsideCloneTransform;
};
