#pragma once
// Cars, scripted input, ground checks and generated terrain for the
// physics suites. Every car runs on its own test clock.
#include <osg/Node>
#include <osg/ref_ptr>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vorncar/CarModelCallback.h>
#include <vorncar/VornCarPhysicsComp.h>
#include <vorncar/VornCarPhysicsOld4.h>
#include <vorncar/VornCarPhysicsOld5.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornDriver.h>

namespace kvotest {

constexpr double kPi = 3.14159265358979323846;

// One frame of driver input, applied in the order the cabin drivers use.
struct DriverInput {
  double gas = 0.0;
  double brake = 0.0;
  double clutch = 0.0;
  double handBrake = 0.0;
  int gear = 0;
  double steer = 0.0;
  bool key = false;  // key turned to the starter
};

// A user car with the dimensions of a small saloon, its state, its sound
// stand-in and a test clock.
struct UserCar {
  osg::ref_ptr<VornCarPhysicsOldBase> model;
  osg::ref_ptr<VornCarState> state;
  osg::ref_ptr<VornCarSound> sound;
  std::shared_ptr<double> clock = std::make_shared<double>(0.0);

  // Runs one frame: lever, starter, pedals, wheel, then the update.
  void frame(const DriverInput& in, double dt);
  // The engine running with the lever in gear and the clutch up.
  void startEngine(int gear);
  bool requested(const std::string& request) const;
  int countRequests(const std::string& request) const;
  // Creeps in first gear for 20 s at 60 frames a second, feathering the
  // brake to hold 0 to 5 km/h and now and then stopping with the clutch
  // down; answers the lowest and highest speed seen (km/h). Every frame the
  // position must stay finite.
  std::pair<double, double> crawl();
  // The crawl in the creep mode of first gear, the engine started: the
  // engine keeps running, the speed stays in its band, and the car goes on
  // straight ahead, level, no oscillation growing in the springs.
  void expectSteadyCrawl();
  // One update of dt; answers the time steps of the collision checks it
  // made, one per sub-step.
  std::vector<double> stepsOfUpdate(double dt);
};

// Applies the sizes, mass and state of the test car to model (a new one of
// the variant) and places it at position, level, heading along x.
UserCar makeUserCar(VornCarPhysicsOldBase* model, bool manual, osg::Vec3f position = osg::Vec3f());

// Records the time step of every call: the physics call their collision
// check once per sub-step.
class StepRecorder : public CarModelCallback {
 public:
  void operator()(VornCarModel*, double dt) override { steps.push_back(dt); }
  std::vector<double> steps;
};

// The city's ground check on flat ground at height 0, with the wheels in
// raised standing on a kerb of 0.1.
class FlatGround : public CarModelCallback {
 public:
  explicit FlatGround(std::vector<int> raised = {}, osg::Vec3f push = osg::Vec3f())
      : raised_(std::move(raised)), push_(push) {}
  void operator()(VornCarModel* model, double dt) override;

 private:
  std::vector<int> raised_;
  osg::Vec3f push_;
};

// A triangle mesh of height(x, y) over [x0, x1] x [y0, y1] in cells of
// size step.
osg::ref_ptr<osg::Node> makeTerrain(const std::function<double(double, double)>& height, double x0, double x1,
                                    double y0, double y1, double step);
// Flat ground at 0 that rises at angle degrees from x = start.
std::function<double(double, double)> ramp(double start, double angleDegrees);

// A hand-made landscape with the car's own node among its children, as the
// car manager builds it.
struct Landscape {
  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::Node> carNode;
};
Landscape makeLandscape(const std::function<double(double, double)>& height, double x0, double x1, double y0,
                        double y1, double step);

// A user driver that counts the jolts it is sent.
class BumpDriver : public VornUserDriver {
 public:
  void bump(int side, double, double) override { sides.push_back(side); }
  std::vector<int> sides;
};

// Every double of the car's state and pose, for exact comparisons.
std::vector<double> snapshot(VornCarPhysicsOldBase* car);

}  // namespace kvotest
