// The pedestrian manager: creation, placement around the user car, the frame
// step, the hit test and the cluster and record streams.
#include <roadnet/BipedManager.h>

#include <osg/Program>
#include <osg/Shader>
#include <osg/Timer>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo/scenefiles.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetRecords.h>

namespace zelvutils {

namespace {

// Owns the crowd: builds it from the scanned kinds, keeps it near the user's car, moves it each
// frame and stores its poses in a stream or record. unplacedBipeds links the steps: it marks who
// needs a new spot, the reposition methods work it off, and checkImpact puts a hit pedestrian back
// in. updateBipeds moves nobody before init or initWith has run, and initBipeds sets the time from
// which the first dt counts. A replay and read() apply stored poses and run no strategy.
constexpr int kStopBipeds = 20;
// Biped 0 is the wild one and 1 to 20 belong to the stops, so walkers begin at 21 and 30 walkers
// make a crowd of 51.
constexpr int kFirstWalker = 1 + kStopBipeds;
constexpr double kTicksPerSecond = 15.0;

// Handed out as a reference because instance() and setInstanceForTest() assign to it.
osg::ref_ptr<BipedManager>& slot() {
  return kvo::World::current().slot<osg::ref_ptr<BipedManager>>();
}

// Null is accepted and refused, so the result of a corner lookup can be passed without a check.
bool qualifies(const VornStreetSegment* s) {
  return s && !s->isMagistralStreet() && !s->isCircus() && !s->isBadSegment();
}

// A piece of street open to walkers; from is measured along order, not along the car's direction.
struct Stretch {
  const VornStreetSegment* segment;
  bool order;
  double from;
};

}  // namespace

BipedManager* BipedManager::instance() {
  osg::ref_ptr<BipedManager>& s = slot();
  if (!s.valid()) s = new BipedManager();
  return s.get();
}

void BipedManager::setInstanceForTest(BipedManager* manager) { slot() = manager; }

BipedManager::BipedManager() = default;

BipedManager::~BipedManager() = default;

// makeBipeds gives an installed clock_ to the strategies as well, so their pauses and the
// manager's dt count the same time.
double BipedManager::now() const { return clock_ ? clock_() : osg::Timer::instance()->time_s(); }

void BipedManager::init(bool isPrimaryMaster) {
  const double start = now();
  primaryMaster = isPrimaryMaster;
  // Must come before makeBipeds, which takes the kinds added here; with none it creates nobody. It
  // also reads primaryMaster, set above, to decide about the crowd sound.
  initGlobals();
  makeBipeds();
  initialized = true;
  std::cout << "Biped initiation time " << now() - start << std::endl;
}

// Skips initGlobals, so the kinds have to be added with addKind beforehand or the crowd stays
// empty.
void BipedManager::initWith(bool isPrimaryMaster, int walking) {
  primaryMaster = isPrimaryMaster;
  makeBipeds(walking);
  initialized = true;
}

void BipedManager::initGlobals() {
  Kvo2ParmClass parm;
  parm.KVO2flagBiped();
  BipedScan scan;
  if (!scanBipeds(scan)) {
    // A fatal box: the run cannot go on, and that is no success.
    TukSysClass::fatal1("^^^ Bad return from function kvo_calc_ped()", "Message from function kvo_calc_ped()");
  }

  parm.KVO2conditions();
  const std::string base = parm.night ? "_kvo_shad/night/biped." : "_kvo_shad/day/biped.";
  osg::ref_ptr<osg::Shader> shaders[2];
  const osg::Shader::Type types[2] = {osg::Shader::VERTEX, osg::Shader::FRAGMENT};
  const char* ext[2] = {"vert", "frag"};
  for (int i = 0; i < 2; ++i) {
    const std::string path = base + ext[i];
    shaders[i] = kvo::readShaderFile(types[i], kvo::nativePath(path));
    if (!shaders[i].valid()) {
      std::cerr << "Failed to load shader " << path << std::endl;
      // Leaves before the kinds are added and before the crowd sound is made.
      return;
    }
  }
  osg::ref_ptr<osg::Program> program = new osg::Program;
  program->setName("bipedShader");
  program->addShader(shaders[0].get());
  program->addShader(shaders[1].get());
  osg::StateSet* ss = getOrCreateStateSet();
  ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
  // OSG draws this bin from back to front, after the bins with lower numbers.
  ss->setRenderBinDetails(9, "DepthSortedBin");

  const std::string folder = kvo::nativePath(parm.pedDir);
  for (int k = 1; k <= scan.kinds; ++k) {
    BipedKindSettings s;
    s.folder = folder;
    // Kinds from 500 on share entry 0 of the parameter tables.
    const int m = k < 500 ? k : 0;
    s.width = parm.pedKw[m] * parm.pedW * parm.pedUnit;
    s.height = parm.pedKh[m] * parm.pedH * parm.pedUnit;
    s.h0 = parm.pedH0[m] * parm.pedUnit * parm.pedKh[m];
    s.walkSplitFrame = parm.pedFrames[m];
    osg::ref_ptr<BipedDescription> d = new BipedDescription(k, scan, s);
    // A kind its description has refused is added as well, so the lists follow the kind numbers.
    addKind(d.get(), new BipedAnimationsFactory(d.get()));
  }

  if (!primaryMaster) return;
  osgAudio::SoundManager* sm = osgAudio::SoundManager::instance();
  osgAudio::Sample* sample = sm->getSample("_kvo_snd/crowd2.wav", true);
  osg::ref_ptr<osgAudio::SoundState> crowd = new osgAudio::SoundState("crowd");
  crowd->setSample(sample);
  crowd->setGain(0.5f);
  crowd->setPitch(1.0f);
  crowd->setAmbient(true);
  // Silent until setOn(true) starts the loop; updateBipeds then keeps its position at the car.
  crowd->setPlay(false);
  crowd->setLooping(true);
  sm->addSoundState(crowd.get());
  crowd->allocateSource(100, false);
  crowdSound = crowd;
}

// Both lists grow together, even by a null, because makeBipeds uses one index for both and skips a
// null entry there.
void BipedManager::addKind(BipedDescription* description, BipedAnimationsFactory* factory) {
  descriptions.push_back(description);
  factories.push_back(factory);
}

void BipedManager::makeBipeds() {
  Kvo2ParmClass parm;
  parm.KVO2flagBiped();
  makeBipeds(parm.pedCount);
}

void BipedManager::makeBipeds(int walking) {
  StateRecorder* recorder = StateRecorder::instance();
  // A loaded record rebuilds the crowd it was made with.
  if (recorder->fromFileMode())
    walking = recorder->getNumBipeds();
  else
    recorder->setNumBipeds(walking);
  const size_t kinds = factories.size();
  if (walking > 0 && kinds == 0) {
    // The pedestrians take the kinds in turn: without one there are none.
    std::cout << "No pedestrian kind loaded: no bipeds" << std::endl;
    walking = 0;
  }
  const int stops = walking > 0 ? kStopBipeds : 0;
  // The wild biped and the stop bipeds come on top of the requested walkers, but with no walkers
  // there is no crowd at all.
  const int n = walking > 0 ? walking + kFirstWalker : 0;
  std::cout << "Walking bipeds: " << walking << std::endl;
  std::cout << "Bus bipeds: " << stops << std::endl;

  for (int i = 0; i < n; ++i) {
    // With 3 kinds, biped 7 takes index 1.
    const size_t k = static_cast<size_t>(i) % kinds;
    osg::ref_ptr<Biped> b = new Biped(i);
    if (descriptions[k].valid()) b->setH0(descriptions[k]->h0());
    if (factories[k].valid()) {
      for (int v = 0; v < 4; ++v)
        b->setAnimations(OrientationType(v), factories[k]->animations(OrientationType(v)));
      if (factories[k]->node()) b->pat()->addChild(factories[k]->node());
    }
    addChild(b->pat());
    osg::ref_ptr<BipedStrategy> strategy;
    if (i == 0) {
      wildBiped = b;
      wildStrategy = new BipedWildStrategy;
      strategy = wildStrategy;
    } else if (i < kFirstWalker) {
      strategy = new BipedBusStrategy;
    } else {
      strategy = new BipedWalkStrategy;
    }
    if (clock_) strategy->setClock(clock_);
    b->setStrategy(strategy.get());
    b->reset();
    activeBipeds.push_back(b);
    // Everybody starts without a spot, and checkImpact passes over them until a reposition method
    // has given them one.
    unplacedBipeds.insert(b);
  }
}


// Marks the whole crowd as unplaced but seats only the walkers; the others get their spots from
// updateBipeds. lastTime is taken at the end, so the first dt leaves out the time spent here.
void BipedManager::initBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order) {
  for (const osg::ref_ptr<Biped>& b : activeBipeds) unplacedBipeds.insert(b);
  placeWalkBipeds(carPos, segment, order);
  lastTime = now();
}

// Collects up to three stretches, the current segment and those behind its end corner, and draws
// one for each unplaced walker. A walker whose stretch is too short stays unplaced and is tried
// again at the next call.
void BipedManager::placeWalkBipeds(osg::Vec3f, const VornStreetSegment* segment, bool order) {
  std::vector<Stretch> candidates;
  if (!segment) return;
  // Counted against the car's order, so the stretch lies at the end the car is heading for: on a
  // 300 m segment, 5 to 55 here is 245 to 295 for the car.
  if (qualifies(segment)) candidates.push_back({segment, !order, 5.0});
  if (const VornStreetCorner* c = segment->getEndCorner(order)) {
    std::vector<const VornStreetSegment*> next;
    // At a crossing the streets to the right and left are candidates; at a plain joint it is the
    // one segment that continues.
    if (c->isCross()) {
      next.push_back(c->getSegment(segment, TurnRight));
      next.push_back(c->getSegment(segment, TurnLeft));
    } else {
      next.push_back(c->getAnotherSegment(segment));
    }
    for (const VornStreetSegment* s : next) {
      if (!qualifies(s)) continue;
      const bool d = c->getOutOrder(s);
      // The start moves away from the corner with the street's width: a half width of 7.5 gives 9.
      candidates.push_back({s, d, std::floor(s->segHalfWidth(d)) + 2.0});
    }
  }
  if (candidates.empty()) return;
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    // The cast picks out the walkers; it gives null for the other strategies.
    BipedWalkStrategy* w = dynamic_cast<BipedWalkStrategy*>(b->strategy());
    if (!w || !unplacedBipeds.count(b)) continue;
    b->reset();
    const Stretch& c = candidates[kvo::rand15() % candidates.size()];
    if (setBipedPosition(w, c.segment, c.order, c.from, 50.0)) unplacedBipeds.erase(b);
  }
}

// Draws a spot between from and from + length, cut to the street's begin and end along o. Returns
// false and leaves the strategy untouched when no more than one metre remains. Walking direction
// and side are drawn independently of o.
bool BipedManager::setBipedPosition(BipedWalkStrategy* strategy, const VornStreetSegment* s, bool o, double from,
                                    double length) {
  const double lo = from > s->getStreetBegin(o) ? from : s->getStreetBegin(o);
  const double hi = lo + length < s->getStreetEnd(o) ? lo + length : s->getStreetEnd(o);
  const bool dir = kvo::rand15() % 2 == 0;
  const bool side = kvo::rand15() % 2 == 0;
  // Also guards the remainder below: above 1.0 the cast yields at least 1, so there is no division
  // by zero.
  if (hi - lo <= 1.0) return false;
  double t = std::trunc(lo + kvo::rand15() % static_cast<int>(hi - lo));
  // t was measured along o, but the strategy counts along dir: on a 200 m segment 30 becomes 170.
  if (dir != o) t = std::trunc(s->getLength() - t);
  strategy->setInitialPosition(s, dir, t, side);
  return true;
}

// One frame. A replay sets the recorded poses and ends there. Otherwise bipeds are repositioned,
// boarding and leaving are decided, the strategies move everybody, and the result is recorded
// last, so the record holds the poses of this frame.
void BipedManager::updateBipeds(double simTime, osg::Vec3f carPos, const VornStreetSegment* segment, bool order) {
  const double t = now();
  const double dt = t - lastTime;
  // Advanced even while the crowd is off, so that switching it on does not bring one huge dt.
  lastTime = t;
  if (!on || !initialized) return;
  carPosition = carPos;
  if (crowdSound.valid()) crowdSound->setPosition(carPos);
  // Animation follows simulation time, 2.5 s giving tick 37, while dt comes from the manager's own
  // clock.
  const int frameTick = static_cast<int>(simTime * kTicksPerSecond);

  StateRecorder* recorder = StateRecorder::instance();
  if (recorder->isReplaying()) {
    // The reads must keep the order of the recording block at the end of this method: car
    // position, count, then position, direction, animation and frame of each biped.
    carPosition = recorder->getInterpolatedVec3();
    const int n = recorder->getInt();
    setNumberOfBipeds(n < 0 ? 0u : static_cast<unsigned>(n));
    for (const osg::ref_ptr<Biped>& b : activeBipeds) {
      const osg::Vec3f p = recorder->getInterpolatedVec3();
      const osg::Vec3f d = recorder->getInterpolatedVec3();
      const int animation = recorder->getInt();
      const int frame = recorder->getInt();
      applyPose(b.get(), p, d, animation, frame);
    }
    return;
  }

  // Without a segment nobody gets a new spot, but the strategies and the recording still run.
  if (segment) {
    repositionWalkBipeds(carPos, segment, order);
    repositionWildBipeds(carPos, segment, order);
    repositionStopBipeds(carPos, segment, order);
    repositionBusBipeds(carPos, segment, order);
  }
  // Comes before the strategies, so a new action already takes effect in this frame.
  updateBusBipeds();

  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    if (!b->enabled()) continue;
    if (b->strategy()) b->strategy()->update(b.get(), dt, frameTick);
    b->update(carPos);
  }

  if (recorder->isRecording()) {
    recorder->putVec3(carPosition);
    recorder->putInt(static_cast<std::int32_t>(activeBipeds.size()));
    for (const osg::ref_ptr<Biped>& b : activeBipeds) {
      recorder->putVec3(b->position());
      recorder->putVec3(b->dir());
      // The id -1 stands for a biped without a current animation.
      recorder->putInt(b->currentAnimation() ? b->currentAnimation()->id() : -1);
      recorder->putInt(static_cast<std::int32_t>(b->currentFrame()));
    }
  }
}

// Shared by replay and read(). It uses carPosition, which both set from their data before the
// first pose. A negative frame becomes 0, as the cast to unsigned would turn it into a huge
// number.
void BipedManager::applyPose(Biped* b, const osg::Vec3f& p, const osg::Vec3f& d, int animation, int frame) {
  b->setPosition(p, d);
  b->setAnimationById(animation);
  b->setCurrentFrame(frame < 0 ? 0u : static_cast<unsigned>(frame));
  b->update(carPosition);
}

void BipedManager::repositionWalkBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order) {
  // On these streets walkers are neither marked nor placed and simply carry on.
  if (segment->isMagistralStreet() || segment->isCircus()) return;
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    BipedWalkStrategy* w = dynamic_cast<BipedWalkStrategy*>(b->strategy());
    // The limit is a squared distance, 200 m. Walkers beyond it are drawn anew near the car.
    if (w && (w->position() - carPos).length2() > 40000.0f) unplacedBipeds.insert(b);
  }
  placeWalkBipeds(carPos, segment, order);
}

// Now and then puts the wild biped ahead of the car on the car's own segment.
void BipedManager::repositionWildBipeds(osg::Vec3f carPos, const VornStreetSegment* segment, bool order) {
  if (!wildStrategy.valid()) return;
  const double length = segment->getLength();
  const double d = segment->getDistance(osg::Vec2f(carPos.x(), carPos.y()), order);
  const double t = now();
  if (t - lastWildTime <= 5.0) return;
  // Set before the draws, so a try that fails also costs the full 5 seconds.
  lastWildTime = t;
  const double u = kvo::rand15() / 32767.0;
  // A probability of 1 lets about one try in ten through; 0 lets none through.
  if (bipedOnRoadProbability * 0.1 <= u) return;
  // The spot is at most 10 + 18 = 28 m ahead of the car, so this limit keeps it inside the
  // segment.
  if (length - 50.0 <= d) return;
  bool dir;
  double at;
  if (kvo::rand15() % 2 == 0) {
    dir = order;
    at = d + 10.0 + 2.0 * (kvo::rand15() % 10);
  } else {
    dir = !order;
    // The same kind of spot measured from the other end: with length 300, d = 100 and a draw of 3,
    // the place is 116 in the car's order and 184 here.
    at = length - (d + 10.0 + 2.0 * (kvo::rand15() % 10));
  }
  wildStrategy->setInitialPosition(segment, dir, at);
  unplacedBipeds.erase(wildBiped);
}

// Follows the street ahead through plain joints to the first segment with a stop; a crossing or an
// open end ends the search. If none is found, the previous stopSegment stays in use.
void BipedManager::repositionStopBipeds(osg::Vec3f, const VornStreetSegment* segment, bool order) {
  const VornStreetSegment* found = nullptr;
  const VornStreetSegment* s = segment;
  bool o = order;
  while (s) {
    if (s->hasStopStation(true) || s->hasStopStation(false)) {
      found = s;
      break;
    }
    const VornStreetCorner* c = s->getEndCorner(o);
    if (!c || c->isCross()) break;
    const VornStreetSegment* n = c->getAnotherSegment(s);
    // A ring of joints without a stop leads back to the start.
    if (!n || n == segment) break;
    o = c->getOutOrder(n);
    s = n;
  }
  bool changed = false;
  if (found && found != stopSegment) {
    stopSegment = found;
    changed = true;
  }
  if (!stopSegment) return;
  // Right as it stands when only one side has a stop; with stops on both sides the loop draws a
  // side for each biped.
  bool dir = stopSegment->hasStopStation(true);
  const bool both = stopSegment->hasStopStation(true) && stopSegment->hasStopStation(false);
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    BipedBusStrategy* bus = dynamic_cast<BipedBusStrategy*>(b->strategy());
    if (!bus) continue;
    const bool unplaced = unplacedBipeds.count(b) > 0;
    if (!changed && !unplaced) continue;
    const int action = bus->actionType();
    // Bipeds in a vehicle or on the way to one are left alone. One walking to the stop is moved
    // only if unplaced, so a new stop does not interrupt its walk.
    if (action == BipedBusStrategy::ActionAtStop || (action == BipedBusStrategy::ActionToStop && unplaced)) {
      if (both) dir = kvo::rand15() % 2 == 0;
      bus->setInitialPositionOnStop(stopSegment, dir);
      unplacedBipeds.erase(b);
    }
  }
}

void BipedManager::repositionBusBipeds(osg::Vec3f carPos, const VornStreetSegment*, bool) {
  if (busInfos.empty()) return;
  std::vector<BusInfo*> near;
  // Near means within 100 m, as the limit is squared.
  for (const auto& e : busInfos)
    if (e.second->valid && (e.second->position - carPos).length2() < 10000.0f) near.push_back(e.second.get());
  if (near.empty()) return;
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    BipedBusStrategy* bus = dynamic_cast<BipedBusStrategy*>(b->strategy());
    if (!bus) continue;
    const bool unplaced = unplacedBipeds.count(b) > 0;
    const int action = bus->actionType();
    if (!(action == BipedBusStrategy::ActionInBus || (action == BipedBusStrategy::ActionToBus && unplaced))) continue;
    bool stays = false;
    for (BusInfo* info : near) stays = stays || info == bus->busInfo();
    // A rider keeps its vehicle while that is near; otherwise it is put into a random near one.
    // With no vehicle near, the method has already returned and riders keep what they had.
    if (stays && !unplaced) continue;
    bus->setInitialPositionInBus(near[kvo::rand15() % near.size()]);
    unplacedBipeds.erase(b);
  }
}

// Asks again every frame. goToBus and goToStop turn the request down until the pause since the
// last action is over and the vehicle is slow enough.
void BipedManager::updateBusBipeds() {
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    BipedBusStrategy* bus = dynamic_cast<BipedBusStrategy*>(b->strategy());
    if (!bus) continue;
    if (bus->actionType() == BipedBusStrategy::ActionAtStop) {
      for (const auto& e : busInfos) {
        BusInfo* info = e.second.get();
        // Segment, order and stop type must all match. If several vehicles do, the last one
        // accepted wins, because goToBus does not restart the pause; only arriving does.
        if (info->valid && info->atStop && bus->segment() && info->segment == bus->segment() &&
            info->order == bus->order() && info->stopType == bus->segment()->getStopStationType())
          bus->goToBus(info);
      }
    } else if (bus->actionType() == BipedBusStrategy::ActionInBus) {
      BusInfo* info = bus->busInfo();
      if (info && info->valid && info->atStop) bus->goToStop(info->segment, info->order);
    }
  }
}

void BipedManager::setBusInfo(int n, osg::Vec3f position, osg::Quat rotation, double length, double width,
                              double floorHeight, const VornStreetSegment* segment, bool order,
                              StopStationType stopType, bool atStop, double speed) {
  // Strategies hold plain pointers to these entries, so a known vehicle is overwritten in place; a
  // new object would leave them dangling.
  std::unique_ptr<BusInfo>& e = busInfos[n];
  if (!e) e.reset(new BusInfo);
  e->position = position;
  e->rotation = rotation;
  e->length = length;
  e->width = width;
  e->floorHeight = floorHeight;
  e->segment = segment;
  e->order = order;
  e->stopType = stopType;
  e->atStop = atStop;
  e->speed = speed;
  e->valid = true;
}

void BipedManager::setBusInfoValid(int n, bool valid) {
  std::unique_ptr<BusInfo>& e = busInfos[n];
  if (!e) e.reset(new BusInfo);
  // Only flagged, as riders may still point at the entry.
  e->valid = valid;
}

// Moves bipeds between the active and spare lists, at the end of each, which keeps their order:
// going from 51 to 49 puts away 50, then 49, and growing brings back 49 first. The first loop
// relies on numberOfBipeds() not exceeding both lists together, since back() needs a non-empty
// list.
void BipedManager::setNumberOfBipeds(unsigned n) {
  if (n > numberOfBipeds()) n = numberOfBipeds();
  while (activeBipeds.size() < n) {
    osg::ref_ptr<Biped> b = spareBipeds.back();
    spareBipeds.pop_back();
    b->setEnabled(true);
    unplacedBipeds.insert(b);
    activeBipeds.push_back(b);
  }
  while (activeBipeds.size() > n) {
    osg::ref_ptr<Biped> b = activeBipeds.back();
    activeBipeds.pop_back();
    b->setEnabled(false);
    spareBipeds.push_back(b);
  }
}

// Spare bipeds are not touched and stay disabled.
void BipedManager::setOn(bool v) {
  on = v;
  for (const osg::ref_ptr<Biped>& b : activeBipeds) b->setEnabled(v);
  if (primaryMaster && crowdSound.valid()) crowdSound->setPlay(v);
}

// Looks for a pedestrian in a corridor of the given width between the two points, seen from above.
// The first one in list order is reported, which need not be the nearest; hitPosition is written
// only on a hit.
bool BipedManager::checkImpact(osg::Vec3f from, osg::Vec3f to, double width, osg::Vec3f& hitPosition) {
  if (!on) return false;
  const osg::Vec3f D = to - from;
  const double length = D.length();
  osg::Vec3f u(D.x(), D.y(), 0.0f);
  // A corridor without length (or a vertical one) has no direction: empty.
  if (length <= 0.0 || u.normalize() <= 0.0f) return false;
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    if (!b->enabled() || unplacedBipeds.count(b)) continue;
    const osg::Vec3f r = b->position() - from;
    // The dot product is the distance along the corridor and the cross product below the distance
    // to its side. Heading along +x with width 2, a biped at (5, 0.8) gives 5 and 0.8 and is hit.
    const double a = r * u;
    if (a < 0.0 || a > length) continue;
    if (std::fabs(-r.x() * u.y() + r.y() * u.x()) > width * 0.5) continue;
    // Keeps the same pedestrian from being hit again before it has a new spot.
    unplacedBipeds.insert(b);
    hitPosition = b->position();
    return true;
  }
  return false;
}

int BipedManager::bipedsNumOnZebraRightSide(const StreetZebra* zebra, bool order) const {
  if (!zebra) {
    std::cout << "Zero zebra" << std::endl;
    return 0;
  }
  const VornStreetSegment* s = zebra->segment();
  int n = 0;
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    BipedStrategy* st = b->strategy();
    if (!b->enabled() || !st || st->zebra() != zebra) continue;
    const osg::Vec3f p = st->position();
    // With a demarcation half width of 1.5 a deviation of -2 counts, and -1 does not.
    if (s->getDeviation(osg::Vec2f(p.x(), p.y()), order) < -s->getDemarcationHalfWidth()) ++n;
  }
  return n;
}

// read() takes the fields in this same order, so both must change together. While the crowd is
// off, the flag byte is the whole message.
void BipedManager::write(DataConverter* converter) {
  converter->write1(on ? 1 : 0);
  if (!on) return;
  converter->write(carPosition);
  converter->write4(static_cast<std::int32_t>(activeBipeds.size()));
  for (const osg::ref_ptr<Biped>& b : activeBipeds) {
    converter->write(b->position());
    converter->write(b->dir());
    converter->write4(static_cast<std::int32_t>(b->currentAnimation() ? b->currentAnimation()->id() : -1));
    converter->write4(static_cast<std::int32_t>(b->currentFrame()));
  }
}

void BipedManager::read(DataConverter* converter) {
  // A missing flag byte reads as 0: pedestrians hidden.
  const bool flag = converter->read1() > 0;
  if (flag) {
    carPosition = converter->readVec3();
    const std::int32_t count = converter->read4();
    // The number is cut to what this process holds, so activeBipeds can end up shorter than count.
    setNumberOfBipeds(count < 0 ? 0u : static_cast<unsigned>(count));
    for (const osg::ref_ptr<Biped>& b : activeBipeds) {
      const osg::Vec3f p = converter->readVec3();
      const osg::Vec3f d = converter->readVec3();
      const std::int32_t animation = converter->read4();
      const std::int32_t frame = converter->read4();
      applyPose(b.get(), p, d, animation, frame);
    }
    // The master holds more than this process: read past the rest.
    for (std::int32_t i = static_cast<std::int32_t>(activeBipeds.size()); i < count && converter->remaining() > 0; ++i) {
      // These values are dropped, but they must be consumed so that the next reader of the stream
      // starts at its own data.
      converter->readVec3();
      converter->readVec3();
      converter->read4();
      converter->read4();
    }
  }
  // Done last, so that setOn reaches the bipeds just activated above, and only on a change, so the
  // sound is not restarted with every message.
  if (flag != on) setOn(flag);
}

}  // namespace zelvutils
