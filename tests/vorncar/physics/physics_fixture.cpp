/*
 * Builds a drivable test car and ground for it, and drives the car frame by frame with scripted
 * input. makeUserCar ties a model to a state, a sound and one shared clock; frame then moves that
 * clock and updates the model, which crawl repeats to collect speeds and expectSteadyCrawl judges.
 * The ground comes either from FlatGround, which writes wheel heights straight into the model, or
 * from triangle meshes made by makeTerrain and makeLandscape. snapshot flattens the car into
 * numbers, so that two runs can be compared.
 */
#include "physics_fixture.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <vorncar/Units.h>

#include "model_fixture.h"

namespace kvotest {

void UserCar::frame(const DriverInput& in, double dt) {
  model->setGearNum(in.gear);
  model->setBackMove(in.gear == -1);
  // The key turned to the starter starts a stopped engine.
  if (in.key && !state->isStarted()) model->setStarted(true, false, in.gear, VornCarState::ENGINE_NOT_DISABLED);
  model->setStartedLong(in.key, in.gear);
  model->applyForce(in.gas, in.brake, in.clutch, in.handBrake);
  model->turnWheels(in.steer);
  *clock += dt;
  // The clock has already moved on by dt here, so whatever reads the state's time during the
  // update sees the end of this frame.
  model->update(dt);
}

// Starts in neutral with the clutch down, then engages the gear and lets every pedal go. No update
// runs and the clock stands still, so the car first moves in the caller's next frame.
void UserCar::startEngine(int gear) {
  model->applyForce(0, 0, 1, 0);
  model->setGearNum(0);
  model->setStarted(true, false, 0, VornCarState::ENGINE_NOT_DISABLED);
  model->setGearNum(gear);
  model->applyForce(0, 0, 0, 0);
}

bool UserCar::requested(const std::string& request) const { return countRequests(request) > 0; }

int UserCar::countRequests(const std::string& request) const {
  const auto& r = sound->getRequests();
  return static_cast<int>(std::count(r.begin(), r.end(), request));
}

UserCar makeUserCar(VornCarPhysicsOldBase* model, bool manual, osg::Vec3f position) {
  UserCar car;
  car.model = model;
  car.state = new VornCarState;
  car.state->setCarMode(VornCarState::USER_CAR);
  car.state->setAutoGearBox(!manual);
  car.state->setPowerEnabled(true);
  car.sound = makeHeardSound(0);
  car.state->setSound(car.sound.get());
  // The lambda holds its own share of the clock rather than a reference to car, so it stays valid
  // after car is returned. Copies of a UserCar share the same clock too.
  std::shared_ptr<double> clock = car.clock;
  car.state->setClock([clock] { return *clock; });
  model->setCarState(car.state.get());
  model->setLength(3.3);
  model->setWidth(1.4);
  model->setHeight(1.1);
  model->setFrontWheelDist(1.0);
  model->setRearWheelDist(1.0);
  model->setLateralWheelDist(0.6);
  model->setWheelRadius(0.25);
  model->setMass(2000);
  model->setInertia(2500);
  model->finishInitialization();
  model->setNewPositionAndInit(position, osg::Quat());
  // Drops whatever the setup above requested, so that countRequests sees only what the test itself
  // causes.
  car.sound->clearRequests();
  return car;
}

void FlatGround::operator()(VornCarModel* model, double) {
  model->setLateralForce(push_);
  model->setLateralTorque(0.0);
  // All four wheels are reset first, then the raised ones overwritten; the other way round the
  // kerb would be lost.
  for (int i = 0; i < 4; ++i) model->setWheelHeight(i, 0.0);
  for (int i : raised_) model->setWheelHeight(i, 0.1);
}

osg::ref_ptr<osg::Node> makeTerrain(const std::function<double(double, double)>& height, double x0, double x1,
                                    double y0, double y1, double step) {
  // Rounding up covers the whole range but may overshoot it: 0 to 10 in steps of 4 gives 3 cells,
  // ending at 12.
  const int nx = static_cast<int>(std::ceil((x1 - x0) / step));
  const int ny = static_cast<int>(std::ceil((y1 - y0) / step));
  osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const double x = x0 + i * step, y = y0 + j * step;
      vertices->push_back(osg::Vec3(x, y, height(x, y)));
    }
  osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Vertices lie row by row, nx + 1 to a row. With nx = 2, cell i = 1, j = 1 has corners 4, 5,
      // 7 and 8 and gives triangles 4-5-8 and 4-8-7, both counter-clockwise seen from above.
      const unsigned a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
      for (unsigned index : {a, b, d, a, d, c}) triangles->push_back(index);
    }
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setVertexArray(vertices.get());
  geometry->addPrimitiveSet(triangles.get());
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry.get());
  return geode;
}

std::function<double(double, double)> ramp(double start, double angleDegrees) {
  const double slope = std::tan(angleDegrees * M_PI / 180.0);
  return [start, slope](double x, double) { return x <= start ? 0.0 : (x - start) * slope; };
}

Landscape makeLandscape(const std::function<double(double, double)>& height, double x0, double x1, double y0,
                        double y1, double step) {
  Landscape l;
  l.root = new osg::Group;
  l.root->addChild(makeTerrain(height, x0, x1, y0, y1, step));
  // The car's body stands where the probes start: a test that does not
  // mask it would hit it first.
  l.carNode = makeTerrain([](double, double) { return 0.5; }, -2, 2, -1, 1, 1);
  l.root->addChild(l.carNode.get());
  return l;
}

// The layout is fixed at 31 values: 9 from the vectors, 8 from the quaternions, 8 scalars and 6
// wheel heights. Equal indices therefore mean the same quantity in any two snapshots.
std::vector<double> snapshot(VornCarPhysicsOldBase* car) {
  std::vector<double> out;
  const osg::Vec3f p = car->getPosition(), v = car->getVelocity(), w = car->getAngularVelocity();
  const osg::Quat r = car->getRotation(), t = car->getTilt();
  for (int i = 0; i < 3; ++i) out.insert(out.end(), {double(p[i]), double(v[i]), double(w[i])});
  for (int i = 0; i < 4; ++i) out.insert(out.end(), {r[i], t[i]});
  VornCarState* s = car->getCarState();
  out.insert(out.end(), {s->getSpeed(), s->getRpm(), double(s->getGearNum()), double(s->isStarted()),
                         car->getWheelAngle(), car->getWheelAxisAngle(), car->getVerticalSpeed(),
                         double(car->isFlipping())});
  for (int i = 0; i < 6; ++i) out.push_back(car->getWheelHeight(i));
  return out;
}

std::pair<double, double> UserCar::crawl() {
  // Starting from 0 means lowest is never above 0 and highest never below it.
  double lowest = 0, highest = 0;
  for (int i = 0; i < 1200; ++i) {
    const double kmh = state->getSpeed() * Units::_speedFactor * 3.6;
    // Frames 201 to 239 of each 240 are a stop: 0.65 s in every 4 s, five times over the run.
    const bool stopping = i % 240 > 200;
    const double brake = stopping ? 0.4 : kmh > 4 ? 0.2 : 0.0;
    frame({0, brake, stopping ? 1.0 : 0.0, 0, 1, 0}, 1.0 / 60);
    const double now = state->getSpeed() * Units::_speedFactor * 3.6;
    lowest = std::min(lowest, now);
    highest = std::max(highest, now);
    EXPECT_TRUE(std::isfinite(model->getPosition().length()));
    // Leaving here reports a broken position once instead of in every remaining frame.
    if (!std::isfinite(model->getPosition().length())) break;
  }
  return {lowest, highest};
}

// The recorder takes the place of the collision check set before and stays set, so a test that
// drives on must install its ground check again.
std::vector<double> UserCar::stepsOfUpdate(double dt) {
  osg::ref_ptr<StepRecorder> steps = new StepRecorder;
  model->setCheckCollisionCallback(steps.get());
  model->update(dt);
  return steps->steps;
}

void UserCar::expectSteadyCrawl() {
  model->setGear1Mode(VornCarState::GEAR_MODE_CREEP);
  startEngine(1);
  const auto [lowest, highest] = crawl();
  EXPECT_TRUE(state->isStarted());
  // Held by the foot brake with the clutch down the car trembles about
  // standstill by less than half a km/h.
  EXPECT_GT(lowest, -0.5);
  EXPECT_LT(highest, 5.5);
  EXPECT_GT(model->getPosition().x(), 1.0f);
  EXPECT_NEAR(model->getPosition().y(), 0.f, 1e-3f);
  EXPECT_LT(std::fabs(model->getPosition().z()), 0.05f);
  // The car's up axis, turned into the world, may lean about 2.6 degrees at most, as cos 2.6° is
  // roughly 0.999.
  EXPECT_GT((model->getRotation() * osg::Vec3d(0, 0, 1)).z(), 0.999);
}

}  // namespace kvotest
