// The camera that follows a car, with its dashboard.
#include <manipulators/KVO_fl_MAN.h>

#include <sstream>
#include <string>

#include <hud/VornHUD.h>
#include <vorncar/Units.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>

KVO_fl_MAN::KVO_fl_MAN() : viewType(BEHIND) {}

// The car, display and backdrop pointers are copied as they are, without consulting op. A copy
// made after the first dashboard thus already has a backdrop and adds no second one.
KVO_fl_MAN::KVO_fl_MAN(const KVO_fl_MAN& other, const osg::CopyOp& op)
    : osg::Object(other, op), osg::Callback(other, op), osgGA::CameraManipulator(other, op),
      car(other.car),
      hud(other.hud),
      viewType(other.viewType),
      dashboardBackdrop(other.dashboardBackdrop) {}

KVO_fl_MAN::~KVO_fl_MAN() = default;

void KVO_fl_MAN::setCar(VornCarShell* c) { car = c; }

void KVO_fl_MAN::setHUD(VornHUD* h) { hud = h; }

// Computes the view afresh from the car at each call and keeps no pose of its own; without a car
// it is the identity.
osg::Matrixd KVO_fl_MAN::getInverseMatrix() const {
  if (!car.valid()) return osg::Matrixd::identity();
  const osg::Vec3d p = car->getPosition();
  const osg::Matrixd r = osg::Matrixd::rotate(car->getAttitude());
  osg::Vec3d eye, centre, up;
  if (viewType == BEHIND) {
    // Ten units behind and four above in car axes: a level car at (100, 50, 0) heading along x
    // gives (90, 50, 4).
    eye = p + osg::Vec3d(-10.0, 0.0, 4.0) * r;
    // The chase eye never goes below the ground.
    if (eye.z() < 0.1) eye.z() = 0.1;
    centre.set(p.x(), p.y(), p.z() + 2.0);
    up.set(0.0, 0.0, 1.0);
  } else {
    eye = p + osg::Vec3d(-1.0, 0.0, 30.0) * r;
    centre = p;
    // The car's forward axis, flattened to the ground, is up, so the nose points up the screen; z
    // would run nearly along the look.
    up = osg::Vec3d(1.0, 0.0, 0.0) * r;
    up.z() = 0.0;
    up.normalize();
  }
  return osg::Matrixd::lookAt(eye, centre, up);
}

osg::Matrixd KVO_fl_MAN::getMatrix() const { return osg::Matrixd::inverse(getInverseMatrix()); }

bool KVO_fl_MAN::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  // Returns false throughout, so this camera consumes no events.
  if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME && hud.valid() && car.valid() && viewType == BEHIND)
    drawDashboard();
  return false;
}

void KVO_fl_MAN::drawDashboard() {
  // Created once and then kept; this precedes the state check, so the backdrop appears even before
  // the car has a state.
  if (!dashboardBackdrop.valid()) {
    dashboardBackdrop = createSreenAlignedQuad(5, 518, 420, 763, -0.5, osg::Vec4f(1, 1, 1, 0.8f), true);
    hud->addNode(dashboardBackdrop.get());
  }
  const VornCarModel* model = car->getCarModel();
  const VornCarState* state = model ? model->getCarState() : nullptr;
  if (!state) return;

  const osg::Vec4f red(1, 0, 0, 1), yellow(1, 1, 0, 1), green(0, 1, 0, 1);
  std::ostringstream speed;
  // The factor 3.6 turns metres per second into kilometres per hour, 10 into 36.
  speed << state->getSpeed() * Units::_speedFactor * 3.6 << " км/ч";
  hud->addText("flManSpeed", 10, 738, speed.str(), red, 30);
  hud->addText("flManGear", 10, 698, "Передача " + std::to_string(state->getGearNum()), red, 30);
  hud->addText("flManRPM", 10, 658, "Обороты " + std::to_string(static_cast<int>(state->getRpm())), red, 30);
  hud->addText("flManClutch", 10, 618, "Сцепление", yellow, 30);
  hud->addText("flManBrake", 10, 578, "Тормоз", red, 30);
  hud->addText("flManThrottle", 10, 538, "Газ", green, 30);
  // Bar lengths are proportional to the pedal value: 0.5 draws 100 of 200 units.
  hud->addBar("flManClutchBar", 200, 618, 200 * state->getClutch(), 30, yellow);
  hud->addBar("flManBrakeBar", 200, 578, 200 * state->getBrake(), 30, red);
  hud->addBar("flManThrottleBar", 200, 538, 200 * state->getThrottle(), 30, green);
}
