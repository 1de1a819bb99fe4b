/*
 * Shows one car in the scene graph: on each update traversal it copies the model's position, wheel
 * matrices and car state into transforms, switches and animation callbacks. Body, lamps and
 * fittings hang under one content switch on the body transform, with the wheels beside it. A
 * second graph, outsideCloneGroup, shares the static body, lamps and wheels, so a change to a
 * shared node shows in both. Parts are attached one by one and many may be absent, so the update
 * steps test for them. The child order inside the switches carries meaning and must be kept.
 */
#include <vorncar/VornCarShell.h>

#include <params/Kvo2ParmClass.h>
#include <osg/NodeVisitor>
#include <osgDB/FileUtils>
#include <osgDB/Options>
#include <osgText/Text>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include <vorncar/Units.h>
#include <vorncar/VornCarModel.h>

namespace {

const osg::Vec3d kXAxis(1.0, 0.0, 0.0);
const osg::Vec3d kYAxis(0.0, 1.0, 0.0);
const osg::Vec3d kZAxis(0.0, 0.0, 1.0);

// Every car loads the same font: let the reader's cache share it. Without
// the file the texts keep the built-in font (the font reader would answer
// some other system font for the name).
osg::ref_ptr<osgText::Font> loadFont(const char* path) {
  if (!osgDB::fileExists(path)) return nullptr;
  osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
  options->setObjectCacheHint(osgDB::Options::CACHE_ALL);
  return osgText::readRefFontFile(path, options.get());
}

osg::ref_ptr<osgText::Text> makeText(osgText::Font* font, const std::string& s, float size,
                                     const osg::Vec4& colour, const osg::Vec3& pos) {
  osg::ref_ptr<osgText::Text> t = new osgText::Text;
  if (font) t->setFont(font);
  t->setCharacterSize(size);
  t->setColor(colour);
  t->setPosition(pos);
  t->setText(s);
  return t;
}

// Only the switch's first child decides whether it changes: other code may
// have flipped the rest on purpose.
void setFirstChildTo(osg::Switch* sw, bool on) {
  if (!sw || sw->getNumChildren() == 0) return;
  if (sw->getValue(0) != on) sw->setValue(0, on);
}

void setAll(osg::Switch* sw, bool on) {
  // Null is allowed, so optional parts such as the hide screen can be passed without a test.
  if (!sw) return;
  if (on)
    sw->setAllChildrenOn();
  else
    sw->setAllChildrenOff();
}

osg::AnimationPathCallback* animationOf(osg::Node* node) {
  // Null comes back for a null node, for a node without an update callback and for one whose
  // callback is of another kind.
  return node ? dynamic_cast<osg::AnimationPathCallback*>(node->getUpdateCallback()) : nullptr;
}

}  // namespace

// Builds no graph. The model and the switches stay null, which update() and several setters test
// before they touch anything.
VornCarShell::VornCarShell() = default;

VornCarShell::VornCarShell(VornCarModel* model) : carModel(model) {
  font = loadFont("_kvo_font/courbd.ttf");

  bodyTransform = new osg::PositionAttitudeTransform;
  contentSwitch = new osg::Switch;
  bodySwitch = new osg::Switch;
  mirrors = new osg::Switch;
  wheelsSwitch = new osg::Switch;
  // The body switch has to be the first child: updateSwitches() reads child 0 of the content
  // switch to learn whether the car is shown at present.
  contentSwitch->addChild(bodySwitch.get(), true);
  bodyTransform->addChild(contentSwitch.get());
  // The mirrors hang beside the content switch, so switching the content on or off leaves them as
  // showInsideBody() or showOutsideBody() set them.
  bodyTransform->addChild(mirrors.get());
  addChild(bodyTransform.get());
  // The wheels stay outside the body transform because update() gives each its own matrix from the
  // model; under the body they would be moved twice.
  addChild(wheelsSwitch.get());

  // This group is not made a child of the shell. It is a graph of its own that can be shown
  // elsewhere, and update() keeps its transform in step with the body.
  outsideCloneGroup = new osg::Group;
  outsideCloneTransform = new osg::PositionAttitudeTransform;
  outsideCloneGroup->addChild(outsideCloneTransform.get());

  // Every update traversal must reach traverse(), callbacks below or not.
  setNumChildrenRequiringUpdateTraversal(getNumChildrenRequiringUpdateTraversal() + 1);
}

// The copy is shallow: both shells hold the same nodes, so a lamp switched through one changes in
// the other. A new member has to be added to this list by hand, or the copy starts with its
// default value.
VornCarShell::VornCarShell(const VornCarShell& o)
    : osg::Group(o),
      carModel(o.carModel),
      bodyTransform(o.bodyTransform),
      contentSwitch(o.contentSwitch),
      wheelsSwitch(o.wheelsSwitch),
      marker(o.marker),
      speedGeode(o.speedGeode),
      bodySwitch(o.bodySwitch),
      interior(o.interior),
      wheelTransforms(o.wheelTransforms),
      steeringWheel(o.steeringWheel),
      leftIndicator(o.leftIndicator),
      rightIndicator(o.rightIndicator),
      rearLamp(o.rearLamp),
      flashingLight(o.flashingLight),
      damagedGlasses(o.damagedGlasses),
      glasses(o.glasses),
      wipers(o.wipers),
      shownWiperState(o.shownWiperState),
      wiperModel(o.wiperModel),
      slowWiperPath(o.slowWiperPath),
      fastWiperPath(o.fastWiperPath),
      stillWiperPath(o.stillWiperPath),
      speedArrow(o.speedArrow),
      tachoArrow(o.tachoArrow),
      hideScreen(o.hideScreen),
      mirrors(o.mirrors),
      lightSource(o.lightSource),
      font(o.font),
      dimmedLights(o.dimmedLights),
      brightLights(o.brightLights),
      parkingLights(o.parkingLights),
      backMoveLights(o.backMoveLights),
      handBrakeLights(o.handBrakeLights),
      masloLamp(o.masloLamp),
      number(o.number),
      frontDoor(o.frontDoor),
      backDoor(o.backDoor),
      tramRouteNumber(o.tramRouteNumber),
      cabinLight(o.cabinLight),
      cabinLightIntensity(o.cabinLightIntensity),
      steeringWheelAxis(o.steeringWheelAxis),
      speedPos(o.speedPos),
      centerMirrorOn(o.centerMirrorOn),
      centerMirrorW(o.centerMirrorW),
      centerMirrorH(o.centerMirrorH),
      centerMirrorPos(o.centerMirrorPos),
      centerRTTCamPos(o.centerRTTCamPos),
      rightMirrorOn(o.rightMirrorOn),
      rightMirrorW(o.rightMirrorW),
      rightMirrorH(o.rightMirrorH),
      rightMirrorPos(o.rightMirrorPos),
      rightRTTCamPos(o.rightRTTCamPos),
      rightRTTCamZAngle(o.rightRTTCamZAngle),
      leftMirrorOn(o.leftMirrorOn),
      leftMirrorW(o.leftMirrorW),
      leftMirrorH(o.leftMirrorH),
      leftMirrorPos(o.leftMirrorPos),
      leftRTTCamPos(o.leftRTTCamPos),
      leftRTTCamZAngle(o.leftRTTCamZAngle),
      z0(o.z0),
      enabled(o.enabled),
      arrowsPlaneAngle(o.arrowsPlaneAngle),
      speedArrowPos(o.speedArrowPos),
      speedArrowUpSpeed(o.speedArrowUpSpeed),
      speedArrowAngleFactor(o.speedArrowAngleFactor),
      tachoArrowPos(o.tachoArrowPos),
      tachoArrowUpRPM(o.tachoArrowUpRPM),
      tachoArrowAngleFactor(o.tachoArrowAngleFactor),
      rainDropFrontPos(o.rainDropFrontPos),
      rainDropLeftPos(o.rainDropLeftPos),
      rainDropRightPos(o.rainDropRightPos),
      rainDropCenterSize(o.rainDropCenterSize),
      rainDropLeftSize(o.rainDropLeftSize),
      rainDropRightSize(o.rainDropRightSize),
      wipersPlaneAngle(o.wipersPlaneAngle),
      wiperLeftPos(o.wiperLeftPos),
      wiperRightPos(o.wiperRightPos),
      wipersRadius(o.wipersRadius),
      wipersEndAngle(o.wipersEndAngle),
      bodyMode(o.bodyMode),
      driverPosition(o.driverPosition),
      insideCarPosition(o.insideCarPosition),
      insideCarZRotationAngle(o.insideCarZRotationAngle),
      insideCarYRotationAngle(o.insideCarYRotationAngle),
      driverInHomePosition(o.driverInHomePosition),
      outsideCloneGroup(o.outsideCloneGroup),
      outsideCloneTransform(o.outsideCloneTransform) {}

VornCarShell::~VornCarShell() = default;

// ---- per frame ----

void VornCarShell::traverse(osg::NodeVisitor& nv) {
  // The update comes before the children are visited, so door and wiper callbacks below already
  // run with this frame's path and pause settings.
  if (nv.getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR) update();
  osg::Group::traverse(nv);
}

void VornCarShell::update() {
  if (!carModel.valid() || !bodyTransform.valid()) return;
  if (!wheelTransforms.empty()) {
    // The matrices read in the loop come from the model, so it is asked to compute them first.
    // Without wheels the work is skipped.
    carModel->computeWheelsPositions();
    for (size_t i = 0; i < wheelTransforms.size(); ++i)
      wheelTransforms[i]->setMatrix(carModel->getWheelMatrix(static_cast<int>(i)));
  }
  // OSG applies the left rotation first: the wheel turns about its own axis and is then tilted
  // about Y. Swapping the factors would turn it about an axis that does not lean with it.
  if (steeringWheel.valid())
    steeringWheel->setAttitude(osg::Quat(-carModel->getSteeringWheelAngle(), osg::Vec3d(steeringWheelAxis)) *
                               osg::Quat(kSteeringWheelTilt, kYAxis));
  const osg::Vec3d pos = getPosition();
  const osg::Quat att = carModel->getRotation();
  bodyTransform->setPosition(pos);
  bodyTransform->setAttitude(att);
  // The clone takes the same placement, or its body would stay behind while the wheels, which
  // carry their own matrices, drive on.
  outsideCloneTransform->setPosition(pos);
  outsideCloneTransform->setAttitude(att);

  VornCarState* state = carModel->getCarState();
  // Without a state the car still moves, but lamps, dials and doors keep their last look.
  // updateSwitches() relies on this test and reads the state without one of its own.
  if (!state) return;
  updateLights();
  // A car has either a needle or a drawn figure: once a speed arrow is attached the text is no
  // longer refreshed.
  if (speedArrow.valid())
    updateSpeedArrow();
  else
    updateSpeed();
  if (tachoArrow.valid()) updateTachoArrow();
  if (wipers.valid()) updateWipers();
  updateFlashingLights();
  updateSwitches();
  updateDoors();
}

void VornCarShell::updateFlashingLights() {
  VornCarState* state = carModel.valid() ? carModel->getCarState() : nullptr;
  if (!flashingLight.valid() || !state) return;
  // Child 0 is the dark lamp and child 1 the lit one, which needs all three conditions.
  const bool lit = state->isShowFlashingLight() && state->isPowerEnabled() && state->isFlashingLightOn();
  flashingLight->setSingleChildOn(lit ? 1 : 0);
}

void VornCarShell::updateSwitches() {
  VornCarState* state = carModel->getCarState();
  const bool on = state->getSwitchedOn();
  // The children are touched only when the car's state differs from child 0. Setting them on every
  // frame would undo the choices showInsideBody() and showOutsideBody() make for wipers and
  // glasses.
  if (contentSwitch->getNumChildren() == 0 || contentSwitch->getValue(0) != on) {
    setAll(contentSwitch.get(), on);
    setAll(wheelsSwitch.get(), on);
  }
  const bool power = state->isPowerEnabled();
  // The screen covers the display while the power is off, hence the negation.
  setAll(hideScreen.get(), !power);
  const int headlight = state->getHeadlight();
  // Dipped and full beam are compared with one value, so at most one is on and any other setting
  // turns both off.
  setFirstChildTo(dimmedLights.get(), headlight == VornCarState::HEADLIGHT_DIPPED);
  setFirstChildTo(brightLights.get(), headlight == VornCarState::HEADLIGHT_FULL);
  // Reversing and handbrake lamps go dark without power, while the parking light and the lamp
  // below follow their own flag alone.
  setFirstChildTo(backMoveLights.get(), carModel->isBackMove() && power);
  setFirstChildTo(handBrakeLights.get(), state->getHandBrake() > 0 && power);
  setFirstChildTo(parkingLights.get(), state->isParkingLight());
  setFirstChildTo(masloLamp.get(), state->isMasloOn());
}

void VornCarShell::updateDoors() {
  // The doors work as a pair: if either is missing, neither is animated.
  if (!frontDoor.valid() || !backDoor.valid()) return;
  const bool open = carModel->isDoorOpened();
  for (osg::Node* door : {static_cast<osg::Node*>(frontDoor.get()), static_cast<osg::Node*>(backDoor.get())}) {
    osg::AnimationPathCallback* cb = animationOf(door);
    if (!cb) continue;
    // The pause flag doubles as the memory of the last door state, where paused means closed. Open
    // and paused, or closed and running, is a change; otherwise the path is left alone, since a
    // reset on every frame would hold it at its start.
    if (open == cb->getPause()) {
      cb->reset();
      cb->setPause(!open);
    }
  }
}

void VornCarShell::updateLights() {
  VornCarState* state = carModel.valid() ? carModel->getCarState() : nullptr;
  if (!state) return;
  // One blink phase serves both indicators, so with both lights set they flash together. The brake
  // lamp does not blink but needs power.
  const bool blink = state->isLightsOn();
  if (leftIndicator.valid())
    leftIndicator->setSingleChildOn(state->getLight(VornCarState::INDICATOR_0) && blink ? 1 : 0);
  if (rightIndicator.valid())
    rightIndicator->setSingleChildOn(state->getLight(VornCarState::INDICATOR_1) && blink ? 1 : 0);
  if (rearLamp.valid())
    rearLamp->setSingleChildOn(state->getLight(VornCarState::BRAKE_LIGHT) && state->isPowerEnabled() ? 1 : 0);
}

void VornCarShell::updateSpeed() {
  VornCarState* state = carModel.valid() ? carModel->getCarState() : nullptr;
  // Only the user's own car gets a readout.
  if (!state || state->getCarMode() != VornCarState::USER_CAR || !contentSwitch.valid()) return;
  // The geode is made on first use. Its matrix reads from left to right: turn by -90 degrees about
  // Z, lean by -45 degrees about Y, then move to speedPos.
  if (!speedGeode.valid()) {
    speedGeode = new osg::Geode;
    osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform(
        osg::Matrixd::rotate(-osg::PI_2, kZAxis) * osg::Matrixd::rotate(-osg::PI_4, kYAxis) *
        osg::Matrixd::translate(osg::Vec3d(speedPos)));
    mt->addChild(speedGeode.get());
    contentSwitch->addChild(mt.get(), true);
  }
  // The texts are built anew on each call, so the old ones have to go first or they would pile up
  // on top of each other.
  speedGeode->removeDrawables(0, speedGeode->getNumDrawables());
  const bool started = state->isStarted();
  char speed[32] = " ";
  // A speed of 10 becomes 36 with a speed factor of 1. Reversing shows no minus sign, and the
  // width of 3 keeps one- and two-digit figures aligned to the right.
  if (started)
    std::snprintf(speed, sizeof speed, "%3.0f", std::fabs(state->getSpeed() * 3.6 * Units::getSpeedFactor()));
  std::string gear = " ";
  if (started) {
    const int g = state->getGearNum();
    // An automatic gearbox shows A whatever the gear. Otherwise -1 is R, a positive gear its
    // number and anything else N.
    if (state->isAutoGearBox())
      gear = "A";
    else if (g == -1)
      gear = "R";
    else if (g > 0)
      gear = std::to_string(g);
    else
      gear = "N";
  }
  const osg::Vec4 speedColour(0.f, 1.f, 0.5f, 1.f), gearColour(1.f, 1.f, 0.5f, 1.f);
  speedGeode->addDrawable(makeText(font.get(), speed, 0.014f, speedColour, osg::Vec3()));
  speedGeode->addDrawable(makeText(font.get(), started ? "km/h" : " ", 0.009f, speedColour, osg::Vec3(0.03f, 0, 0)));
  speedGeode->addDrawable(makeText(font.get(), gear, 0.014f, gearColour, osg::Vec3(0.1f, 0, 0)));
}

osg::Quat VornCarShell::arrowAttitude(double angle) const {
  // The needle first turns in the plane of the dial and the whole is then leaned to the panel. A
  // plane angle of 90 degrees means no lean.
  return osg::Quat(angle, kXAxis) * osg::Quat(osg::PI_2 - arrowsPlaneAngle, kYAxis);
}

void VornCarShell::updateSpeedArrow() {
  VornCarState* state = carModel.valid() ? carModel->getCarState() : nullptr;
  if (!state || state->getCarMode() != VornCarState::USER_CAR || !speedArrow.valid()) return;
  // speedArrowUpSpeed is the reading at which the needle stands at angle 0. With 90 there and a
  // factor of 0.02, a reading of 40 gives (40 - 90) * 0.02 = -1 radian.
  const double angle =
      (std::fabs(state->getSpeed() * 3.6) * Units::getSpeedFactor() - speedArrowUpSpeed) * speedArrowAngleFactor;
  speedArrow->setAttitude(arrowAttitude(angle));
  speedArrow->setPosition(osg::Vec3d(speedArrowPos));
}

void VornCarShell::updateTachoArrow() {
  VornCarState* state = carModel.valid() ? carModel->getCarState() : nullptr;
  if (!state || state->getCarMode() != VornCarState::USER_CAR || !tachoArrow.valid()) return;
  // With the engine off the needle goes to the mark for 0 instead of staying at the last value.
  const double rpm = state->isStarted() ? state->getRpm() : 0.0;
  tachoArrow->setAttitude(arrowAttitude(tachoArrowAngleFactor * (rpm - tachoArrowUpRPM)));
  tachoArrow->setPosition(osg::Vec3d(tachoArrowPos));
}

void VornCarShell::updateWipers() {
  VornCarState* state = carModel.valid() ? carModel->getCarState() : nullptr;
  if (!state || !wipers.valid()) return;
  // The mask follows the state shown so far, so after a change it is corrected on the next call.
  if (Kvo2ParmClass().isVodez()) wipers->setNodeMask(shownWiperState != 0 ? ~0u : 0u);
  const int wanted = state->getWiperState();
  if (wanted == shownWiperState) return;
  // Follows the layout initWipers() builds: the first side, then the sweep node below it. Both
  // sides share that node, so changing its one callback moves both wipers.
  osg::Group* side = wipers->getNumChildren() > 0 ? wipers->getChild(0)->asGroup() : nullptr;
  osg::AnimationPathCallback* cb = side && side->getNumChildren() > 0 ? animationOf(side->getChild(0)) : nullptr;
  if (cb) {
    cb->setAnimationPath(wanted == VornCarState::WIPERS_SLOW   ? slowWiperPath.get()
                         : wanted == VornCarState::WIPERS_FAST ? fastWiperPath.get()
                                                                : stillWiperPath.get());
    // Starts the new path from its beginning; the time already run on the old path means nothing
    // on this one.
    cb->reset();
    cb->setPause(false);
  }
  // Recorded even when no callback was found, so the search is not repeated on every frame.
  shownWiperState = wanted;
}

// ---- body ----

void VornCarShell::showInsideBody() {
  if (bodySwitch.valid()) {
    if (bodySwitch->getNumChildren() == 0)
      std::printf("_body has no children\n");
    else
      bodySwitch->setSingleChildOn(0);
  }
  setAll(mirrors.get(), true);
  bodyMode = INSIDE_BODY;
  if (contentSwitch.valid()) {
    if (wipers.valid()) contentSwitch->setChildValue(wipers.get(), true);
    if (glasses.valid()) contentSwitch->setChildValue(glasses.get(), true);
  }
}

void VornCarShell::showOutsideBody() {
  // Slot 1 holds the static body. A car without one shows its normal body from outside as well.
  if (bodySwitch.valid() && bodySwitch->getNumChildren() > 0)
    bodySwitch->setSingleChildOn(bodySwitch->getNumChildren() >= 2 ? 1 : 0);
  setAll(mirrors.get(), false);
  bodyMode = OUTSIDE_BODY;
  if (contentSwitch.valid()) {
    // Wipers and glasses are shown only in the inside view, the counterpart of showInsideBody().
    if (wipers.valid()) contentSwitch->setChildValue(wipers.get(), false);
    if (glasses.valid()) contentSwitch->setChildValue(glasses.get(), false);
  }
}

osg::Vec3f VornCarShell::getPosition() const {
  if (!carModel.valid()) return osg::Vec3f();
  // The shell sits z0 below the model's position: a model at height 1.0 with a z0 of 0.3 is drawn
  // at 0.7.
  return carModel->getPosition() + osg::Vec3f(0.f, 0.f, static_cast<float>(-z0));
}

osg::Quat VornCarShell::getAttitude() const { return carModel.valid() ? carModel->getRotation() : osg::Quat(); }

// ---- attached nodes ----

void VornCarShell::setBody(osg::Node* node) {
  if (!bodySwitch.valid()) return;
  // The normal body keeps slot 0 even when the static body came first.
  if (bodySwitch->getNumChildren() > 0) bodySwitch->removeChildren(0, 1);
  if (node) bodySwitch->insertChild(0, node, true);
}

void VornCarShell::setBodyStatic(osg::Node* node) {
  if (!bodySwitch.valid()) return;
  if (bodySwitch->getNumChildren() >= 2) {
    // The clone is cleared first, while getChild(1) still names the old body; after the next line
    // that slot is gone.
    outsideCloneTransform->removeChild(bodySwitch->getChild(1));
    bodySwitch->removeChildren(1, 1);
  }
  if (!node) return;
  // Hidden here until showOutsideBody() picks it, but visible at once in the clone.
  bodySwitch->addChild(node, false);
  outsideCloneTransform->addChild(node);
}

void VornCarShell::setInterior(osg::Node* node) { replaceInContent(interior, node, false); }
void VornCarShell::setMarker(osg::Node* node) { replaceInContent(marker, node, false); }
void VornCarShell::setNumber(osg::Node* node) { replaceInContent(number, node, true); }
void VornCarShell::setGlasses(osg::Switch* sw) { replaceInContent(glasses, sw, false); }
void VornCarShell::setDamagedGlasses(osg::Switch* sw) { replaceInContent(damagedGlasses, sw, false); }
void VornCarShell::setFlashingLight(osg::Switch* sw) { replaceInContent(flashingLight, sw, false); }
void VornCarShell::setWipers(osg::Group* group) { replaceInContent(wipers, group, false); }
void VornCarShell::setLightSource(osg::LightSource* source) { replaceInContent(lightSource, source, false); }

// Puts the node into a switch of its own, initially off, so that updateSwitches() can work it as
// child 0 without touching the node itself.
void VornCarShell::attachWrapped(osg::ref_ptr<osg::Switch>& held, osg::Node* node, bool keepOnNull) {
  osg::Switch* sw = nullptr;
  if (node) {
    sw = new osg::Switch;
    sw->addChild(node, false);
  }
  replaceInContent(held, sw, keepOnNull);
}

void VornCarShell::setHideScreen(osg::Node* node) { attachWrapped(hideScreen, node, true); }
void VornCarShell::setDimmedHeadlights(osg::Node* node) { attachWrapped(dimmedLights, node, false); }
void VornCarShell::setBrightHeadlights(osg::Node* node) { attachWrapped(brightLights, node, false); }
void VornCarShell::setParkingLights(osg::Node* node) { attachWrapped(parkingLights, node, false); }
void VornCarShell::setBackMoveLights(osg::Node* node) { attachWrapped(backMoveLights, node, false); }
void VornCarShell::setHandBrakeLights(osg::Node* node) { attachWrapped(handBrakeLights, node, false); }
void VornCarShell::setMaslo(osg::Node* node) { attachWrapped(masloLamp, node, false); }

// The transform exists so that the needle can be turned: its attitude and position are set on each
// update by updateSpeedArrow() or updateTachoArrow().
void VornCarShell::attachArrow(osg::ref_ptr<osg::PositionAttitudeTransform>& held, osg::Node* node) {
  osg::PositionAttitudeTransform* pat = nullptr;
  if (node) {
    pat = new osg::PositionAttitudeTransform;
    pat->addChild(node);
  }
  replaceInContent(held, pat, true);
}

void VornCarShell::setSpeedArrow(osg::Node* node) { attachArrow(speedArrow, node); }
void VornCarShell::setTachoArrow(osg::Node* node) { attachArrow(tachoArrow, node); }

void VornCarShell::setSteeringWheel(osg::Node* node, osg::Vec3f axis, osg::Vec3f position, bool centre) {
  osg::PositionAttitudeTransform* pat = nullptr;
  if (node) {
    pat = new osg::PositionAttitudeTransform;
    // A wheel modelled in place is moved so that its centre lies at the origin, turned there and
    // moved back by the position of the transform. Without the shift it would swing around the
    // model's origin. The position argument is not used in this case.
    if (centre) {
      const osg::Vec3d c = node->getBound().center();
      osg::ref_ptr<osg::MatrixTransform> back = new osg::MatrixTransform(osg::Matrixd::translate(-c));
      back->addChild(node);
      pat->addChild(back.get());
      pat->setPosition(c);
    } else {
      pat->addChild(node);
      // Here the node must already be modelled around its own hub, as it turns about its origin.
      pat->setPosition(osg::Vec3d(position));
    }
  }
  replaceInContent(steeringWheel, pat, false);
  if (node) steeringWheelAxis = axis;
}

void VornCarShell::removeLampSwitches() {
  for (osg::ref_ptr<osg::Switch>* sw : {&leftIndicator, &rightIndicator, &rearLamp}) {
    // Each lamp switch has two parents. It leaves the clone while the member still holds it, and
    // the content after that.
    if (sw->valid() && outsideCloneTransform.valid()) outsideCloneTransform->removeChild(sw->get());
    replaceInContent(*sw, static_cast<osg::Switch*>(nullptr), false);
  }
}

void VornCarShell::setLights(osg::Node* leftOff, osg::Node* leftOn, osg::Node* rightOff, osg::Node* rightOn,
                             osg::Node* rearOff, osg::Node* rearOn) {
  removeLampSwitches();
  // All six nodes or no lamps: the old ones are gone by now, and updateLights() copes with null
  // switches.
  if (!leftOff || !leftOn || !rightOff || !rightOn || !rearOff || !rearOn) return;
  auto lamp = [this](osg::ref_ptr<osg::Switch>& held, osg::Node* off, osg::Node* on) {
    osg::ref_ptr<osg::Switch> sw = new osg::Switch;
    // The order is fixed: updateLights() selects child 0 for dark and child 1 for lit.
    sw->addChild(off, true);
    sw->addChild(on, false);
    replaceInContent(held, sw.get(), false);
    // The same switch goes into both graphs, so a single flip in updateLights() shows in both.
    if (outsideCloneTransform.valid()) outsideCloneTransform->addChild(sw.get());
  };
  lamp(leftIndicator, leftOff, leftOn);
  lamp(rightIndicator, rightOff, rightOn);
  lamp(rearLamp, rearOff, rearOn);
}

void VornCarShell::setDoors(osg::Node* front, osg::Node* back) {
  auto door = [this](osg::ref_ptr<osg::PositionAttitudeTransform>& held, osg::Node* node, float x) {
    osg::PositionAttitudeTransform* pat = nullptr;
    if (node) {
      pat = new osg::PositionAttitudeTransform;
      pat->addChild(node);
      osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
      path->setLoopMode(osg::AnimationPath::NO_LOOPING);
      const osg::Vec3d shut(0, 0, 0), open(x, 0, 0);
      // The door slides along x in one second, stays open until 9 and is shut again at 10. For the
      // front door that is -0.35 at 0.5 s and -0.7 from 1 s on.
      path->insert(0.0, osg::AnimationPath::ControlPoint(shut));
      path->insert(1.0, osg::AnimationPath::ControlPoint(open));
      path->insert(9.0, osg::AnimationPath::ControlPoint(open));
      path->insert(10.0, osg::AnimationPath::ControlPoint(shut));
      osg::ref_ptr<osg::AnimationPathCallback> cb = new osg::AnimationPathCallback(path.get(), 0.0, 1.0);
      // Paused from the start, which updateDoors() reads as closed; otherwise the doors would open
      // as soon as the car appears.
      cb->setPause(true);
      pat->setUpdateCallback(cb.get());
    }
    replaceInContent(held, pat, false);
  };
  door(frontDoor, front, -0.7f);
  door(backDoor, back, 0.7f);
}

osg::MatrixTransform* VornCarShell::getWheelTransform(int i) const {
  // An index out of range, or a car without wheels, gives null.
  return i >= 0 && i < getNumWheelTransforms() ? wheelTransforms[static_cast<size_t>(i)].get() : nullptr;
}

void VornCarShell::setWheels(osg::Node* wheel) {
  if (!wheelsSwitch.valid()) return;
  // The old wheels leave both parents before the list that names them is emptied. This comes
  // before the null test below, so passing null takes the wheels off.
  for (auto& t : wheelTransforms) {
    wheelsSwitch->removeChild(t.get());
    outsideCloneGroup->removeChild(t.get());
  }
  wheelTransforms.clear();
  if (!wheel || !carModel.valid()) return;
  // A second rear axle makes six wheels. The index must match the one getWheelMatrix() expects, as
  // update() pairs them by position.
  const int count = carModel->hasRearWheelDist2() ? 6 : 4;
  for (int i = 0; i < count; ++i) {
    osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
    // Each wheel gets its own copy of the nodes, while the geometry beneath stays shared.
    t->addChild(static_cast<osg::Node*>(wheel->clone(osg::CopyOp::DEEP_COPY_NODES)));
    wheelTransforms.push_back(t);
    wheelsSwitch->addChild(t.get(), true);
    // Added to the group and not to its transform, since the wheel matrices already hold the full
    // placement.
    outsideCloneGroup->addChild(t.get());
  }
}

// The wiper positions and angles are read here and built into paths and nodes, so they must be set
// before the call; a later change needs another one.
void VornCarShell::initWipers(osg::Node* wiper) {
  wiperModel = wiper;
  const osg::Quat tilt(osg::PI_2 - wipersPlaneAngle, kYAxis);
  auto makePath = [&tilt](std::initializer_list<std::pair<double, double>> points) {
    osg::ref_ptr<osg::AnimationPath> path = new osg::AnimationPath;
    path->setLoopMode(osg::AnimationPath::LOOP);
    // Each point turns the blade about X and then leans it to the windscreen. The translation
    // stays zero because the side transforms below place the blades.
    for (const auto& p : points)
      path->insert(p.first, osg::AnimationPath::ControlPoint(osg::Vec3d(), osg::Quat(p.second, kXAxis) * tilt,
                                                             osg::Vec3d(1, 1, 1)));
    return path;
  };
  const double end = wipersEndAngle;
  // The blade swings out in 1 s, back in 1 s and rests until 5.42, when the loop begins again;
  // halfway out, at 0.5 s, it stands at half the end angle. The fast path takes 0.8 s each way and
  // rests for only 0.058 s.
  slowWiperPath = makePath({{0.0, 0.0}, {1.0, -end}, {2.0, 0.0}, {5.42, 0.0}});
  fastWiperPath = makePath({{0.0, 0.0}, {0.8, -end}, {1.6, 0.0}, {1.658, 0.0}});
  stillWiperPath = makePath({{0.0, 0.0}, {1.0, 0.0}});
  if (!wiper) {
    setWipers(nullptr);
    return;
  }
  osg::ref_ptr<osg::MatrixTransform> sweep = new osg::MatrixTransform;
  sweep->addChild(wiper);
  // Starts on the path that holds the blade still; updateWipers() exchanges the path in this
  // callback when the wiper state changes.
  sweep->setUpdateCallback(new osg::AnimationPathCallback(stillWiperPath.get(), 0.0, 1.0));
  osg::ref_ptr<osg::Group> both = new osg::Group;
  for (const osg::Vec3f& at : {wiperLeftPos, wiperRightPos}) {
    osg::ref_ptr<osg::PositionAttitudeTransform> side = new osg::PositionAttitudeTransform;
    side->setPosition(osg::Vec3d(at));
    // One sweep node under both sides keeps the two wipers in step with a single callback.
    side->addChild(sweep.get());
    both->addChild(side.get());
  }
  setWipers(both.get());
}

void VornCarShell::addMirror(osg::Node* node) {
  // Added switched off; showInsideBody() turns the mirrors on, so one added during the inside view
  // waits for its next call.
  if (mirrors.valid() && node) mirrors->addChild(node, false);
}

// ---- driver's eye ----

osg::Quat VornCarShell::getInsideCarZRotation() const { return osg::Quat(insideCarZRotationAngle, kZAxis); }

osg::Quat VornCarShell::getInsideCarYRotation() const {
  // The axis is the car's own Y in world terms: for a car turned by 90 degrees about Z it is (-1,
  // 0, 0). A fixed world axis would lean the view wrongly once the car turns.
  const osg::Vec3d carY = getAttitude() * kYAxis;
  return osg::Quat(insideCarYRotationAngle, carY);
}

// The left factor acts first in OSG: the turn about the car's Y axis, then the one about the
// upright Z axis. The two do not commute.
osg::Quat VornCarShell::getInsideCarRotation() const { return getInsideCarYRotation() * getInsideCarZRotation(); }
