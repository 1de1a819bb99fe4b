#pragma once
// Scripted drives for the city judge: a generated street network, a user
// car the test places, turns and speeds up frame by frame, and a clock the
// test moves. Each frame finds the car's street position as the frame
// update does and hands it to the checker under test; what it pushes is
// kept with the frame's time.
#include <osg/Vec2f>
#include <osg/ref_ptr>

#include <functional>
#include <string>
#include <vector>

#include <kvo/world.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/RuleChecker.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>

#include "model_fixture.h"
#include "streets_fixture.h"

namespace rulestest {

// The user car: 4 long, 1.8 wide, engine running.
class RuleCar : public TestCarModel {
 public:
  RuleCar();
  // Heading in degrees from +x; the velocity follows the heading.
  void place(osg::Vec2f at, double headingDeg);
  void setFlipping(bool on) { flipping = on; }
  void setStarted(bool started, bool quiet, int gear, VornCarState::DisabledEngineReason reason) override;
  int stops = 0;  // engine switched off by someone

 protected:
  ~RuleCar() override = default;
};

// One incident with the clock of the frame that pushed it.
struct Pushed {
  double time;
  Incident incident;
};

// One scripted frame: where the car is, its heading and speed; `before`
// runs first (lamps, engine, belt ...).
struct Frame {
  osg::Vec2f at;
  double heading;
  double speed;
  std::function<void(VornCarState&)> before = nullptr;
};

class RulesTest : public RoadnetTest {
 protected:
  void SetUp() override;

  GlobalCarSimState& global() { return *GlobalCarSimState::instance(); }
  VornCarState& state() { return *car_->getCarState(); }
  RuleCar& car() { return *car_; }
  VornCarEntity* entity() { return entity_.get(); }
  double now() const { return clock_; }
  void advance(double seconds) { clock_ += seconds; }

  // Places the car with its speed (units per second, along the heading).
  void put(osg::Vec2f at, double headingDeg, double speed = 0.0);
  // The street position the frame update hands the judge for the car now;
  // segment null when it is on no street.
  StreetPosition where() const;
  // One frame: the checker judges the car as it stands; then the clock
  // moves dt. Answers what the frame pushed.
  std::vector<Incident> frame(RuleChecker& checker, double dt = 0.1);
  // Frames of a script in order, dt apart.
  std::vector<Pushed> run(RuleChecker& checker, const std::vector<Frame>& frames, double dt = 0.1);
  // Drives straight from a to b at speed, a frame every dt, then stands.
  std::vector<Pushed> drive(RuleChecker& checker, osg::Vec2f from, osg::Vec2f to, double speed, double dt = 0.1);
  // Stays where it is at its speed for the given seconds.
  std::vector<Pushed> hold(RuleChecker& checker, double seconds, double dt = 0.1);

  // The ids of what was pushed, in order.
  static std::vector<int> ids(const std::vector<Pushed>& pushed);
  static std::vector<int> ids(const std::vector<Incident>& pushed);

  // The test's street network, simulation state, recorder and car manager:
  // they go with the test, after its car and before the model.
  kvo::World world_;
  osg::ref_ptr<RuleCar> car_;
  osg::ref_ptr<VornCarEntity> entity_;
  osg::ref_ptr<RulesContext> context_;
  double clock_ = 1000.0;
  double heading_ = 0.0;
};

}  // namespace rulestest
