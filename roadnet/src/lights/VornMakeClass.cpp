/*
 * Connects the street network with the signal scene: crossing records from a file are attached to
 * segments, and each corner's approaches are turned into heads, with a TrafficLight made where car
 * heads need one. The records must be loaded before the heads are built, because an approach
 * without one is skipped. At run time the group callback advances the lights once per frame, and
 * the callbacks on the heads copy the resulting states into lamps. write and read carry the same
 * states over a stream. A particle fountain is built here as well.
 */
#include <roadnet/VornMakeClass.h>

#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>

#include <params/Kvo2ParmClass.h>
#include <cluster/DataConverter.h>
#include <osg/FrameStamp>
#include <osg/Geode>
#include <osg/NodeVisitor>
#include <osgDB/ReadFile>
#include <osgParticle/FluidProgram>
#include <osgParticle/ModularEmitter>
#include <osgParticle/ParticleSystem>
#include <osgParticle/ParticleSystemUpdater>
#include <osgParticle/RadialShooter>
#include <osgParticle/RandomRateCounter>
#include <osgParticle/SectorPlacer>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using zelvutils::TrafficLight;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

osg::Vec3f VornMakeClass::carPos;

namespace {

// The crossing records and lights handed to the street network live as
// long as the process, like the network itself.
std::vector<std::unique_ptr<zebout>>& crossingStore() {
  // Each record has its own allocation, so the pointers handed out stay good while the vector
  // grows.
  static std::vector<std::unique_ptr<zebout>> store;
  return store;
}
std::vector<std::unique_ptr<TrafficLight>>& lightStore() {
  static std::vector<std::unique_ptr<TrafficLight>> store;
  return store;
}

VornStreetSegment* segmentById(int id) {
  // Ids of zero and below are answered with null, without a search.
  if (id <= 0) return nullptr;
  for (VornStreetSegment* s : VornStreetManager::instance()->getSegments())
    if (s && s->getId() == id) return s;
  return nullptr;
}

HeadArrows arrowsOf(const VornStreetSegment* s, bool order) {
  HeadArrows a;
  if (!s) return a;
  a.rightGreen = s->hasRightGreenArrow(order);
  a.rightRed = s->hasRightRedArrow(order);
  a.leftGreen = s->hasLeftGreenArrow(order);
  a.leftRed = s->hasLeftRedArrow(order);
  return a;
}

// The corner's order for a segment; false when it is not attached there.
bool outOrder(const VornStreetCorner* c, const VornStreetSegment* s, bool& order) {
  try {
    order = c->getOutOrder(s);
    return true;
  } catch (const std::string&) {
    return false;
  }
}

bool onceThisFrame(osg::NodeVisitor* nv, int& lastFrame) {
  const osg::FrameStamp* fs = nv ? nv->getFrameStamp() : nullptr;
  // A node can be visited several times in one frame, for example once for each camera; lastFrame
  // lets only the first visit do the work. Without a frame stamp the number is stepped by hand, so
  // each visit counts as a new frame.
  const int frame = fs ? static_cast<int>(fs->getFrameNumber()) : lastFrame + 1;
  if (frame == lastFrame) return false;
  lastFrame = frame;
  return true;
}

double referenceTime(osg::NodeVisitor* nv) {
  const osg::FrameStamp* fs = nv ? nv->getFrameStamp() : nullptr;
  return fs ? fs->getReferenceTime() : 0.0;
}

}  // namespace

int junctionEndCode(const osg::Vec2f& c, const osg::Vec2f& b, const osg::Vec2f& e) {
  // Sums of the x and y differences are compared, not straight distances. With c at (0, 0), b at
  // (3, 4) and e at (10, 0) it is 7 against 10, so 1; a tie gives 2.
  const float db = std::fabs(b.x() - c.x()) + std::fabs(b.y() - c.y());
  const float de = std::fabs(e.x() - c.x()) + std::fabs(e.y() - c.y());
  return db < de ? 1 : 2;
}

JunctionLights streetNetworkLights() {
  JunctionLights lights;
  // A corner without a light keeps its place as null, so an index here is the corner's index in
  // the manager.
  for (VornStreetCorner* c : VornStreetManager::instance()->getCorners())
    lights.push_back(c ? c->getTrafficLight() : nullptr);
  return lights;
}

// ---------------------------------------------------------------------------

VornMakeClass::VornMakeClass() : useLod(true), primaryMaster(false), loader_(loadLightModel) {}

void VornMakeClass::loadZeboutFromFile(std::FILE* file) {
  // Records whose segment is not in the network are dropped. A second record for the same end
  // replaces the first in the segment, while both stay in the store.
  for (const CrossingRecord& r : readCrossingRecords(file)) {
    VornStreetSegment* s = segmentById(r.segmentId());
    if (!s) continue;
    crossingStore().emplace_back(new zebout(r));
    zebout* z = crossingStore().back().get();
    const double stop = s->getDistance(osg::Vec2f(r.stopLineX(), r.stopLineY()), true);
    if (r.end() == 1) {
      s->info().beginZebout = z;
      s->info().beginStopline = stop;
    } else {
      s->info().endZebout = z;
      s->info().endStopline = stop;
    }
  }
  for (VornStreetSegment* s : VornStreetManager::instance()->getSegments()) {
    if (!s) continue;
    // Done in a second pass, once all records are attached, and for segments without a record as
    // well.
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }
}

osg::Node* VornMakeClass::makeTrafficLights(bool isPrimaryMaster) {
  primaryMaster = isPrimaryMaster;
  return createTrafficLights();
}

osg::Group* VornMakeClass::createTrafficLights() {
  osg::Group* group = new osg::Group;
  // This callback is what moves the lights on; a group built without it only shows states set from
  // elsewhere, such as by read.
  if (primaryMaster) group->setUpdateCallback(new TrafficLightGroupUpdateCallbackForType3);
  for (VornStreetCorner* c : VornStreetManager::instance()->getCorners()) group->addChild(createCornerTrafficLight(c));
  return group;
}

osg::Group* VornMakeClass::createCornerTrafficLight(VornStreetCorner* corner) {
  osg::Group* group = new osg::Group;
  // A null corner still yields a group, so the children of the parent line up with the corners.
  if (!corner) return group;
  Kvo2ParmClass parm;
  parm.KVO2flagParm();
  LightLodSettings lod;
  lod.useLod = useLod;
  lod.lodOn = parm.lodOn;
  lod.carHeads = parm.lodLight1;
  lod.suspendedHeads = parm.lodLight2;
  lod.bipedHeads = parm.lodLight3;
  lod.carRange = parm.distLight1;
  lod.stopRange = parm.distLight2;
  lod.bipedRange = parm.distLight3;

  const std::vector<VornStreetSegment*>& segments = corner->getSegments();
  VornStreetSegment* first = segments.empty() ? nullptr : segments.front();
  for (VornStreetSegment* seg : segments) {
    bool o = false;
    if (!seg || !outOrder(corner, seg, o)) continue;
    // o is the corner's out order and i its opposite, with which the arrows, the island and the
    // light are asked.
    const bool i = !o;
    const zebout* z = seg->getBeginZebout(o);
    if (!z) continue;
    const CrossingRecord& r = *z;

    ApproachFacts facts;
    facts.arrows = arrowsOf(seg, i);
    VornStreetSegment* paired = segmentById(r.pairedId());
    bool pairedOut = false;
    // The opposite approach must meet this junction to show its light here.
    if (paired && outOrder(corner, paired, pairedOut)) {
      facts.hasPaired = true;
      facts.pairedArrows = arrowsOf(paired, !pairedOut);
    } else {
      paired = nullptr;
    }
    // The second test guards front() against an empty list.
    if (seg->hasIsland(i) && !seg->getIslandCoords(i).empty()) {
      facts.hasIsland = true;
      const osg::Vec2f p = seg->getIslandCoords(i).front();
      facts.islandPoint.set(p.x(), p.y(), 0.f);
    }
    VornStreetSegment* left = nullptr;
    try {
      left = corner->getSegment(seg, zelvutils::TurnLeft);
    } catch (const std::string&) {
      left = nullptr;
    }
    bool leftOut = false;
    if (left && outOrder(corner, left, leftOut)) {
      facts.hasLeft = true;
      facts.leftArrows = arrowsOf(left, !leftOut);
    } else {
      left = nullptr;
    }

    if (r.hasCarHeads()) {
      if (!corner->hasTrafficLight()) {
        // The first approach with car heads creates the light; a corner without such an approach
        // gets none here.
        lightStore().emplace_back(new TrafficLight);
        corner->setTrafficLight(lightStore().back().get());
      }
      const int pairedId = r.pairedId();
      // Direction 0 is the first segment and those paired with it; the rest are 1. With first id
      // 5, a segment 9 whose paired id is 5 goes to 0, and one paired with 7 goes to 1.
      const int dir = (seg == first || (first && pairedId > 0 && first->getId() == pairedId)) ? 0 : 1;
      corner->getTrafficLight()->addSegmentToDir(dir, seg, i);
      facts.direction = dir;
    }

    ApproachHeadHooks hooks;
    // Picks the segment whose light the head shows. paired and left were set to null above
    // wherever the facts lack them, so they agree with hasPaired and hasLeft.
    hooks.carHead = [corner, seg, paired, left](TrafficLightPAT* head, HeadFor target) {
      VornStreetSegment* shown = target == HeadFor::Paired ? paired : target == HeadFor::Left ? left : seg;
      // As a cull callback it works out lamps only for heads that the cull traversal reaches.
      head->setCullCallback(new TrafficLightUpdateCallbackForType3(corner, shown));
    };
    hooks.bipedHead = [corner](osg::PositionAttitudeTransform* head, int direction) {
      head->setUpdateCallback(new TrafficLightUpdateCallbackForPSvet(corner, direction));
    };
    buildApproachHeads(r, facts, lod, loader_, group, hooks);
  }
  // The phase table depends on the arrows of all segments, so it is built after the last one is
  // assigned.
  if (corner->hasTrafficLight()) corner->getTrafficLight()->init();
  return group;
}

osg::Node* VornMakeClass::makeFontans() {
  osg::Group* root = new osg::Group;

  osgParticle::ParticleSystem* ps = new osgParticle::ParticleSystem;
  ps->setDefaultAttributes("_kvo_texu/continous_smoke.rgb", false, false, 0);
  osgParticle::Particle& p = ps->getDefaultParticleTemplate();
  // Leaving upwards at 9 and falling at 9.80665, a particle without drag is back at its start
  // height after about 1.84 seconds, within this life.
  p.setLifeTime(2.0);
  p.setSizeRange(osgParticle::rangef(0.2f, 1.5f));
  p.setAlphaRange(osgParticle::rangef(1.0f, 0.1f));
  p.setColorRange(osgParticle::rangev4(osg::Vec4(0.92f, 0.92f, 0.92f, 1.f), osg::Vec4(0.9f, 0.9f, 0.9f, 1.f)));
  p.setRadius(0.05f);
  p.setMass(0.05f);

  osgParticle::ModularEmitter* emitter = new osgParticle::ModularEmitter;
  emitter->setParticleSystem(ps);
  osgParticle::RandomRateCounter* counter = new osgParticle::RandomRateCounter;
  // Equal limits make the rate constant: 100 a second with a life of 2 seconds keeps about 200
  // particles alive.
  counter->setRateRange(100, 100);
  emitter->setCounter(counter);
  osgParticle::SectorPlacer* placer = new osgParticle::SectorPlacer;
  placer->setCenter(0, 0, 0);
  placer->setRadiusRange(0, 0.1f);
  placer->setPhiRange(0, 2 * osg::PI);
  emitter->setPlacer(placer);
  osgParticle::RadialShooter* shooter = new osgParticle::RadialShooter;
  // A narrow cone round the vertical: 0.19635 radians is 11.25 degrees.
  shooter->setThetaRange(-0.19635f, 0.19635f);
  shooter->setInitialSpeedRange(9, 9);
  emitter->setShooter(shooter);
  root->addChild(emitter);

  osgParticle::FluidProgram* program = new osgParticle::FluidProgram;
  program->setParticleSystem(ps);
  program->setFluidToAir();  // sets its own gravity: ours goes after it
  program->setAcceleration(osg::Vec3(0, 0, -9.80665f));
  root->addChild(program);

  osg::Geode* geode = new osg::Geode;
  geode->addDrawable(ps);
  root->addChild(geode);

  osgParticle::ParticleSystemUpdater* updater = new osgParticle::ParticleSystemUpdater;
  // The updater is added last, so it is traversed after the emitter and the program.
  updater->addParticleSystem(ps);
  root->addChild(updater);
  return root;
}

// Each end of the stream builds the list from its own corners, so corners and lights must match in
// number and order.
void VornMakeClass::write(DataConverter* c) { writeTrafficLights(c, streetNetworkLights()); }

void VornMakeClass::read(DataConverter* c) { readTrafficLights(c, streetNetworkLights()); }

// ---------------------------------------------------------------------------
// Callbacks

TrafficLightUpdateCallbackForType3::TrafficLightUpdateCallbackForType3(VornStreetCorner* c, VornStreetSegment* s)
    : corner(c), segment(s), lastFrame(-1) {}

void TrafficLightUpdateCallbackForType3::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  if (onceThisFrame(nv, lastFrame)) {
    TrafficLightPAT* head = dynamic_cast<TrafficLightPAT*>(node);
    if (!head) {
      std::cout << "Failed to cast traffic light" << std::endl;
      return;
    }
    head->setLampsVisible(true);
    TrafficLight* light = corner ? corner->getTrafficLight() : nullptr;
    bool o = false;
    if (light && segment && outOrder(corner, segment, o)) {
      const bool i = !o;
      const int s = light->getTrafficState(segment);
      const int a = light->getArrowState(segment);
      // 1 or 2 tells the lookup below which end of the segment lies nearer this corner.
      const int k = junctionEndCode(corner->getCenterPosition(), segment->getBeginPoint(true),
                                    segment->getEndPoint(true));
      const bool leftRedAtEnd = VornStreetManager::TUKhasArrowLeftRed(segment->getId(), k);
      CarHeadLamps lamps;
      if (carHeadLamps(s, a, arrowsOf(segment, i), leftRedAtEnd, referenceTime(nv), lamps))
        applyCarHeadLamps(head, lamps);
    }
  }
  // Outside the once-per-frame test, because a repeated visit must still reach the children, or
  // the head would be missing from later views.
  traverse(node, nv);
}

TrafficLightUpdateCallbackForPSvet::TrafficLightUpdateCallbackForPSvet(VornStreetCorner* c, int d)
    : corner(c), direction(d), lastFrame(-1) {}

void TrafficLightUpdateCallbackForPSvet::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  if (onceThisFrame(nv, lastFrame)) {
    TrafficLight* light = corner ? corner->getTrafficLight() : nullptr;
    bool green = false, red = false;
    // Without a light, or with an unknown state, the lamps stay as they were.
    if (light && bipedHeadLamps(light->getBipedState(direction), referenceTime(nv), green, red))
      applyBipedHeadLamps(node ? node->asGroup() : nullptr, green, red);
  }
  traverse(node, nv);
}

TrafficLightGroupUpdateCallbackForType3::TrafficLightGroupUpdateCallbackForType3() : lastFrame(-1) {}

void TrafficLightGroupUpdateCallbackForType3::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  // The lights move on before the children are visited, so the pedestrian callbacks below this
  // node see the new states in the same traversal.
  if (onceThisFrame(nv, lastFrame)) advanceTrafficLights(streetNetworkLights(), referenceTime(nv));
  traverse(node, nv);
}
