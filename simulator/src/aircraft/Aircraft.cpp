/*
 * Builds the island's aircraft and moves its hatch and four propellers. buildIslandAircraft hangs
 * each moving part under its own transform with an update callback, registers the callbacks with
 * the cluster and gives them to one AircraftInputHandler. The handler sets the callbacks' state
 * from the car's distance and the Q key. In the leading process the callbacks turn that state into
 * angles by elapsed time; write() and read() carry an angle across, and a process without the lead
 * places the parts from what it reads. attachAircraftHandler has to follow each build, since it
 * swaps the old handler for the new one.
 */
#include "aircraft/Aircraft.h"

#include <osg/LOD>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundNode.h>
#include <osgViewer/CompositeViewer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <params/Kvo2ParmClass.h>
#include "world/ActionHandler.h"
#include "world/PrebuiltModels.h"
#include "world/WorldState.h"

namespace aircraft {

// Matrices apply from left to right: the hinge line at y 3.373, z 1 is moved to the origin, turned
// about x and moved back. Angle 0 gives the identity, the closed hatch.
osg::Matrix hingeMatrix(float angle) {
  return osg::Matrix::translate(0, -3.373, -1) * osg::Matrix::rotate(angle, osg::Vec3(1, 0, 0)) *
         osg::Matrix::translate(0, 3.373, 1);
}

osg::Matrix propellerMatrix(float angle, const osg::Vec3& centre) {
  return osg::Matrix::translate(-centre) * osg::Matrix::rotate(angle, osg::Vec3(0, 1, 0)) *
         osg::Matrix::translate(centre);
}

}  // namespace aircraft

namespace {

constexpr double kTwoPi = 2 * M_PI;
// Radians per second, about 8 turns.
constexpr float kPropellerTopSpeed = 50;
constexpr float kPropellerSpinUp = 0.877193f;     // 57 s from standstill to top speed
constexpr float kPropellerRunDown = 1.3157895f;   // 38 s from top speed to standstill
// At 0.02 per second squared the hatch reaches this speed after 5 s.
constexpr float kHatchTopSpeed = 0.1f;
constexpr float kHatchAcceleration = 0.02f;
constexpr double kWorkSoundAfter = 57;            // the start sound has run out by then
constexpr int kKeyQ = 81;
// Two distances keep the hatch from flapping: a car waiting at 60 changes nothing, whichever state
// the hatch is in.
constexpr double kOpenWithin = 50, kCloseBeyond = 70;

// A given source must count in osg::Timer ticks, because secondsBetween converts with the timer's
// own scale.
aircraft::TickSource orTimer(aircraft::TickSource t) {
  if (t) return t;
  return [] { return osg::Timer::instance()->tick(); };
}

double secondsBetween(osg::Timer_t from, osg::Timer_t to) {
  return osg::Timer::instance()->delta_s(from, to);
}

// A sound of the aircraft under the given node, with its own name in the
// sound manager (the rand() suffix keeps names apart between builds).
osgAudio::SoundState* makeSound(osg::Group* under, const char* nameFormat, const char* file, bool looping) {
  osgAudio::SoundManager* m = osgAudio::SoundManager::instance();
  char name[64];
  std::snprintf(name, sizeof name, nameFormat, std::rand());
  osg::ref_ptr<osgAudio::SoundState> s = new osgAudio::SoundState(name);
  s->setSample(m->getSample(file, true));
  s->setGain(2.f);
  s->setPitch(1.f);
  s->setRolloffFactor(2.f);
  s->setReferenceDistance(0.f);
  s->setPlay(false);
  s->setLooping(looping);
  s->allocateSource(100, false);
  m->addSoundState(s.get());
  if (under) under->addChild(new osgAudio::SoundNode(s.get()));
  // release() gives up the local reference without deleting the object, so the caller can take the
  // pointer into a ref_ptr of its own.
  return s.release();
}

// A stream angle that is not a number would leave the part's matrix
// undefined for good: keep the last good one.
bool readAngle(DataConverter* c, float& angle) {
  float a = 0;
  if (!c->read4(a) || !std::isfinite(a)) return false;
  angle = a;
  return true;
}

// The child's bound does not include the transform's own matrix, so the centre stays put while the
// part turns. An absent or childless transform gives the origin.
osg::Vec3 centreOfFirstChild(const osg::MatrixTransform* t) {
  if (!t || t->getNumChildren() == 0) return osg::Vec3();
  return t->getChild(0)->getBound().center();
}

}  // namespace

// --- hatch ---

AircraftHedgeUpdate::AircraftHedgeUpdate(osg::MatrixTransform* hatch, bool leads, aircraft::TickSource t)
    : hatchTransform(hatch), leadsRun(leads), ticks(orTimer(std::move(t))) {
  lastTick = ticks();
  if (leadsRun)
    hatchSound = makeSound(hatch, "hedge %d\n", "_kvo_data/_aircraft/air01_hatch_open.wav", false);
}

void AircraftHedgeUpdate::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  if (leadsRun) {
    const osg::Timer_t now = ticks();
    const float dt = static_cast<float>(secondsBetween(lastTick, now));
    lastTick = now;
    if (hatchOpening) {
      // Opening means a falling angle, starting at 0. A step of 0.5 s from rest brings the speed
      // to 0.01 and the angle to -0.005.
      if (hatchAngle > aircraft::kHatchOpenAngle) {
        if (hatchSpeed < kHatchTopSpeed) hatchSpeed += kHatchAcceleration * dt;
        hatchAngle -= hatchSpeed * dt;
        if (hatchTransform.valid()) hatchTransform->setMatrix(aircraft::hingeMatrix(hatchAngle));
      }
    } else if (hatchAngle < 0) {
      // Closing uses whatever speed the opening reached, without further acceleration.
      hatchAngle += hatchSpeed * dt;
      if (hatchTransform.valid()) hatchTransform->setMatrix(aircraft::hingeMatrix(hatchAngle));
    }
  }
  // Without this call the traversal would stop at the node and miss its children and any nested
  // callback.
  traverse(node, nv);
}

void AircraftHedgeUpdate::write(DataConverter* c) { c->write4(hatchAngle); }

// Places the hatch at once, since a process without the lead does no stepping of its own. A
// rejected value leaves angle and matrix as they were.
void AircraftHedgeUpdate::read(DataConverter* c) {
  if (!readAngle(c, hatchAngle)) return;
  if (hatchTransform.valid()) hatchTransform->setMatrix(aircraft::hingeMatrix(hatchAngle));
}

// --- propellers ---

AircraftPropellerUpdate::AircraftPropellerUpdate(osg::MatrixTransform* propeller, float dir, bool leads,
                                                 aircraft::TickSource t)
    : direction(dir), propellerTransform(propeller), leadsRun(leads), ticks(orTimer(std::move(t))) {
  lastTick = ticks();
}

void AircraftPropellerUpdate::place() {
  if (!propellerTransform.valid()) return;
  propellerTransform->setMatrix(
      aircraft::propellerMatrix(propellerAngle, centreOfFirstChild(propellerTransform.get())));
}

// One turn is taken off past a full circle, so the float keeps its precision over a long run. At
// speed 50 a step of 0.02 s adds 1 rad: 6.0 becomes 7.0 and wraps to about 0.72.
void AircraftPropellerUpdate::turn(double dt) {
  propellerAngle += static_cast<float>(dt) * propellerSpeed * direction;
  if (propellerAngle > kTwoPi) propellerAngle -= static_cast<float>(kTwoPi);
  if (propellerAngle < -kTwoPi) propellerAngle += static_cast<float>(kTwoPi);
  place();
}

void AircraftPropellerUpdate::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  if (leadsRun) {
    const osg::Timer_t now = ticks();
    const float dt = static_cast<float>(secondsBetween(lastTick, now));
    lastTick = now;
    if (running) {
      if (propellerSpeed < kPropellerTopSpeed) propellerSpeed += kPropellerSpinUp * dt;
      turn(dt);
    } else if (propellerSpeed > 0) {
      // The run-down starts from the speed reached, so an engine stopped at 25 stands still after
      // 19 s, not 38.
      propellerSpeed -= kPropellerRunDown * dt;
      turn(dt);
    }
  }
  traverse(node, nv);
}

void AircraftPropellerUpdate::write(DataConverter* c) { c->write4(propellerAngle); }

void AircraftPropellerUpdate::read(DataConverter* c) {
  if (readAngle(c, propellerAngle)) place();
}

// --- keys and distance ---

AircraftInputHandler::AircraftInputHandler(osg::MatrixTransform* aircraftTransform_, bool leadsRun,
                                           bool helicopter, aircraft::TickSource t)
    : aircraftTransform(aircraftTransform_), helicopterMode(helicopter), ticks(orTimer(std::move(t))) {
  // Without the lead the three sounds stay null, which is why each use tests valid().
  if (!leadsRun) return;
  startSound = makeSound(aircraftTransform_, "startEngine %d\n", "_kvo_data/_aircraft/air01_start_engine.wav", false);
  workSound = makeSound(aircraftTransform_, "workEngine %d\n", "_kvo_data/_aircraft/air01_work_engine.wav", true);
  shutdownSound = makeSound(aircraftTransform_, "shutDownEngine %d\n", "_kvo_data/_aircraft/air01_shutdown.wav", false);
}

void AircraftInputHandler::setHatch(AircraftHedgeUpdate* h) { hatch = h; }

void AircraftInputHandler::setPropeller(AircraftPropellerUpdate* p, int index) {
  if (index >= 0 && index < 4) propellers[index] = p;
}

// Does nothing until car, aircraft and hatch are all there. The distance goes to the transform's
// translation, which buildIslandAircraft sets to the anchor times 1.4, about (-7766, 4516, 70).
void AircraftInputHandler::watchUserCar() {
  osg::ref_ptr<VornCarModel> car;
  osg::ref_ptr<osg::MatrixTransform> plane;
  if (!userCarModel.lock(car) || !aircraftTransform.lock(plane) || !hatch.valid()) return;
  const double d = (osg::Vec3d(car->getPosition()) - plane->getMatrix().getTrans()).length();
  if (d < kOpenWithin && !hatch->hatchOpening) {
    // Opening starts from closed and at rest. The closing branch leaves angle and speed alone,
    // because the callback closes with them.
    hatch->hatchAngle = 0;
    hatch->hatchSpeed = 0;
    if (hatch->hatchSound.valid()) hatch->hatchSound->setPlay(true);
    hatch->hatchOpening = true;
  } else if (d > kCloseBeyond && hatch->hatchOpening) {
    if (hatch->hatchSound.valid()) hatch->hatchSound->setPlay(false);
    hatch->hatchOpening = false;
  }
}

void AircraftInputHandler::switchEngines() {
  // The first propeller decides for all four, so they switch together instead of each flipping its
  // own state.
  const bool start = !(propellers[0].valid() && propellers[0]->running);
  for (auto& p : propellers) {
    if (!p.valid()) continue;
    // Starting again from standstill keeps the spin-up in step with the start sound and the 57 s
    // wait in handle().
    if (start) p->propellerSpeed = 0;
    p->running = start;
  }
  if (start) {
    if (shutdownSound.valid()) shutdownSound->setPlay(false);
    if (startSound.valid()) startSound->setPlay(true);
    engineStartTick = ticks();
  } else {
    if (startSound.valid()) startSound->setPlay(false);
    if (workSound.valid()) workSound->setPlay(false);
    if (shutdownSound.valid()) shutdownSound->setPlay(true);
  }
}

bool AircraftInputHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  // Checked on each event, so the looping work sound follows on from the start sound; isPlaying()
  // keeps it from being started again while it runs.
  if (propellers[0].valid() && propellers[0]->running &&
      secondsBetween(engineStartTick, ticks()) > kWorkSoundAfter && workSound.valid() &&
      !workSound->isPlaying())
    workSound->setPlay(true);
  if (ea.getEventType() == osgGA::GUIEventAdapter::FRAME) watchUserCar();
  if (ea.getEventType() == osgGA::GUIEventAdapter::KEYDOWN && ea.getKey() == kKeyQ && !helicopterMode)
    switchEngines();
  return false;
}

// --- the island's assembly ---

namespace {

constexpr float kIslandScale = 1.4f;
constexpr float kIslandRange = 1500;
const osg::Vec3 kAircraftAnchor(-5547, 3226, 50);

struct PropellerModel {
  const char* path;
  float direction;
};
// The place in this table is the index given to setPropeller, and switchEngines reads the state of
// entry 0.
const PropellerModel kPropellers[4] = {{"_kvo_data/_aircraft/air01_lf.ive", +1},
                                       {"_kvo_data/_aircraft/air01_ln.ive", -1},
                                       {"_kvo_data/_aircraft/air01_rf.ive", -1},
                                       {"_kvo_data/_aircraft/air01_rn.ive", +1}};

void addIfRead(osg::Group* to, const char* path) {
  osg::ref_ptr<osg::Node> n = readOptionalModel(path);
  if (n.valid()) to->addChild(n.get());
}

}  // namespace

osg::ref_ptr<osg::Node> buildIslandAircraft(WorldState& w) {
  const bool leads = leadsWorld(w);
  const bool helicopter = w.parm && w.parm->isHcop();
  const osg::Matrix placing =
      osg::Matrix::scale(kIslandScale, kIslandScale, kIslandScale) * osg::Matrix::translate(kAircraftAnchor * kIslandScale);

  osg::ref_ptr<osg::MatrixTransform> plane = new osg::MatrixTransform(placing);
  w.aircraftHandler = new AircraftInputHandler(plane.get(), leads, helicopter);
  addIfRead(plane.get(), "_kvo_data/_aircraft/air01bas.ive");
  addIfRead(plane.get(), "_kvo_data/_aircraft/air_hide.ive");

  if (osg::ref_ptr<osg::Node> model = readOptionalModel("_kvo_data/_aircraft/air01hat.ive")) {
    osg::ref_ptr<osg::MatrixTransform> hinge = new osg::MatrixTransform;
    hinge->addChild(model.get());
    osg::ref_ptr<AircraftHedgeUpdate> hatch = new AircraftHedgeUpdate(hinge.get(), leads);
    model->setUpdateCallback(hatch.get());
    plane->addChild(hinge.get());
    if (w.cluster) w.cluster->addActiveObject(hatch.get(), false);
    w.aircraftHandler->setHatch(hatch.get());
  }
  for (int i = 0; i < 4; ++i) {
    osg::ref_ptr<osg::Node> model = readOptionalModel(kPropellers[i].path);
    if (!model.valid()) continue;
    osg::ref_ptr<osg::MatrixTransform> axle = new osg::MatrixTransform;
    axle->addChild(model.get());
    osg::ref_ptr<AircraftPropellerUpdate> p =
        new AircraftPropellerUpdate(axle.get(), kPropellers[i].direction, leads);
    model->setUpdateCallback(p.get());
    plane->addChild(axle.get());
    if (w.cluster) w.cluster->addActiveObject(p.get(), false);
    w.aircraftHandler->setPropeller(p.get(), i);
  }

  // The plane gets a second parent here besides the LOD. A callback visited twice in a frame does
  // not step double, as dt counts from the previous visit.
  if (w.perakBaseNode.valid()) w.perakBaseNode->addChild(plane.get());
  osg::ref_ptr<osg::LOD> lod = new osg::LOD;
  lod->addChild(plane.get(), 0, kIslandRange);
  osg::ref_ptr<osg::MatrixTransform> box = new osg::MatrixTransform(placing);
  addIfRead(box.get(), "_kvo_data/_aircraft/air_box.ive");
  lod->addChild(box.get(), 0, kIslandRange);
  return lod;
}

void attachAircraftHandler(WorldState& w, osgViewer::CompositeViewer* viewer) {
  if (!viewer || viewer->getNumViews() == 0) return;
  osgViewer::View* view = viewer->getView(0);
  // Works on a copy, because removeEventHandler changes the view's own list. Handlers of earlier
  // builds go even when there is no new one to add.
  osgViewer::View::EventHandlers handlers = view->getEventHandlers();
  for (const auto& h : handlers)
    if (h != w.aircraftHandler && dynamic_cast<AircraftInputHandler*>(h.get()))
      view->removeEventHandler(h.get());
  if (!w.aircraftHandler.valid()) return;
  // Attaching the same handler twice would make one key press switch the engines on and off again.
  const auto& now = view->getEventHandlers();
  if (std::find(now.begin(), now.end(), w.aircraftHandler) == now.end())
    view->addEventHandler(w.aircraftHandler.get());
}
