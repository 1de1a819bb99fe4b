/*
 * Drives a rule checker through scripted frames on a clock the test owns. SetUp ties a car, its
 * entity and a new run state together. From then on drive and hold turn a movement into a list of
 * frames, run places the car for each, and frame finds its street, calls the checker and collects
 * the incidents. The clock moves only through advance, which frame calls last, so incident times
 * follow from the script.
 */
#include "rules_fixture.h"

#include <osgAudio/SoundManager.h>

#include <cmath>
#include <cstdlib>

#include <roadnet/StateRecorder.h>

namespace rulestest {

RuleCar::RuleCar() : TestCarModel(VornCarState::USER_CAR) {
  initSmallCar();
  // Set on the state directly, past the override below, so that stops begins at 0.
  getCarState()->setStarted(true);
}

void RuleCar::place(osg::Vec2f at, double headingDeg) {
  position.set(at.x(), at.y(), 0.f);
  rotation = osg::Quat(osg::DegreesToRadians(headingDeg), osg::Vec3d(0, 0, 1));
  // Setting the unchanged speed again after the rotation makes the velocity follow the new
  // heading.
  setSpeed(getCarState()->getSpeed());
}

void RuleCar::setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) {
  if (!started) ++stops;
  TestCarModel::setStarted(started, quiet, gear, reason);
}

void RulesTest::SetUp() {
  RoadnetTest::SetUp();
  ::setenv("KVO_NO_AUDIO", "1", 1);
  osgAudio::SoundManager* sounds = osgAudio::SoundManager::instance();
  // The sound manager outlives a single test, so a later test finds it already initialised.
  if (!sounds->initialized()) sounds->init(128, 343.0f, false);
  // A plain run state on the test's clock (without the settings files a
  // program's first use reads); the fixture's World takes it with the
  // recorder made in the test's folder and the car manager.
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  // The lambda reads clock_ at each call, so advance takes effect at once.
  global().setClock([this] { return clock_; });
  StateRecorder::instance();
  car_ = new RuleCar;
  entity_ = new VornCarEntity;
  entity_->setPhysics(car_.get());
  // Entity and car share one state object: what a script changes through state() is what a checker
  // sees through the entity.
  entity_->setState(car_->getCarState());
  VornCarManager::instance()->setUserCar(entity_.get());
  context_ = new RulesContext;
}


void RulesTest::put(osg::Vec2f at, double headingDeg, double speed) {
  heading_ = headingDeg;
  car_->setSpeed(speed);
  car_->place(at, headingDeg);
}

StreetPosition RulesTest::where() const {
  StreetPosition p;
  bool order = false, along = false;
  int lane = 0;
  zelvutils::VornStreetSegment* s = VornCarManager::instance()->calcCarStreet(entity_.get(), order, lane, along);
  if (!s) return p;
  const osg::Vec3f at = car_->getPosition();
  p.segment = s;
  p.order = order;
  p.headingAlong = along;
  p.lane = lane;
  p.planePosition.set(at.x(), at.y());
  p.position = at;
  p.distance = s->getDistance(p.planePosition, order);
  p.deviation = s->getDeviation(p.planePosition, order);
  p.rotation = car_->getRotation();
  return p;
}

std::vector<Incident> RulesTest::frame(RuleChecker& checker, double dt) {
  const StreetPosition p = where();
  context_->clear();
  // The judge skips frames off the network.
  if (p.segment) checker.checkRule(context_.get(), entity_.get(), p.segment, p.order, p.headingAlong, p.lane);
  // Copied before the clear below empties the context. The clock moves afterwards, also for frames
  // off the network.
  std::vector<Incident> pushed = context_->getPushedRules();
  context_->clear();
  advance(dt);
  return pushed;
}

std::vector<Pushed> RulesTest::run(RuleChecker& checker, const std::vector<Frame>& frames, double dt) {
  std::vector<Pushed> out;
  for (const Frame& f : frames) {
    put(f.at, f.heading, f.speed);
    if (f.before) f.before(state());
    // Taken before frame moves the clock, so all incidents of one frame carry the time at which it
    // was judged.
    const double t = now();
    for (Incident& i : frame(checker, dt)) out.push_back({t, std::move(i)});
  }
  return out;
}

std::vector<Pushed> RulesTest::drive(RuleChecker& checker, osg::Vec2f from, osg::Vec2f to, double speed, double dt) {
  const osg::Vec2f d = to - from;
  const double length = d.length();
  const double heading = osg::RadiansToDegrees(std::atan2(d.y(), d.x()));
  std::vector<Frame> frames;
  // Rounded up, so a step is never longer than speed * dt: 10.2 units at speed 5 and dt 0.1 give
  // 21 steps and 22 frames, both ends included. At speed 0 a single frame stands at the
  // destination.
  const int steps = speed > 0 ? static_cast<int>(std::ceil(length / (speed * dt))) : 0;
  for (int i = 0; i <= steps; ++i) {
    const double k = steps ? std::min(1.0, static_cast<double>(i) / steps) : 1.0;
    frames.push_back({from + d * static_cast<float>(k), heading, speed});
  }
  return run(checker, frames, dt);
}

std::vector<Pushed> RulesTest::hold(RuleChecker& checker, double seconds, double dt) {
  const osg::Vec3f at = car_->getPosition();
  const double speed = state().getSpeed();
  // Rounded, not truncated: 0.3 / 0.1 comes out just below 3 in floating point and would lose a
  // frame.
  std::vector<Frame> frames(static_cast<std::size_t>(std::lround(seconds / dt)),
                            Frame{osg::Vec2f(at.x(), at.y()), heading_, speed});
  return run(checker, frames, dt);
}

std::vector<int> RulesTest::ids(const std::vector<Pushed>& pushed) {
  std::vector<int> out;
  for (const Pushed& p : pushed) out.push_back(p.incident.id);
  return out;
}

std::vector<int> RulesTest::ids(const std::vector<Incident>& pushed) {
  std::vector<int> out;
  for (const Incident& i : pushed) out.push_back(i.id);
  return out;
}

}  // namespace rulestest
