#pragma once
// Each test runs in a fresh working folder that holds the collision sounds
// (one-second tones), with a fresh global state, recorder, car manager and
// pedestrian manager, and the sound manager silent on a clock the test
// moves.
#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <kvo/world.h>
#include <vorncar/CheckCollisionCallback.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarManager.h>
#include <vorncar/VornDriver.h>

#include "model_fixture.h"
#include "test_util.h"

// A car model that also counts its stops.
class CrashCarModel : public TestCarModel {
 public:
  explicit CrashCarModel(VornCarState::CarMode mode) : TestCarModel(mode, true) {}
  void stop() override { ++stops; }
  int stops = 0;
};

// A computer driver that is placed or not and keeps whether it crashed.
class CrashCompDriver : public VornBaseCompDriver {
 public:
  explicit CrashCompDriver(bool placed) : placed(placed) {}
  void update(const osg::FrameStamp*) override {}
  const zelvutils::VornStreetSegment* getCurrentSegment() const override { return nullptr; }
  bool getCurrentOrder() const override { return true; }
  int getCurrentLane() const override { return 0; }
  bool isInit() const override { return placed; }
  void setInit(bool v) override { placed = v; }
  void setCrashed(bool v) override { crashed = v; }
  bool isDeadEnd() const override { return false; }
  void setStartPosition(zelvutils::VornStreetSegment*, bool, int, double) override {}
  bool placed;
  bool crashed = false;
};

// The user's driver, keeping the wheel jolts it was sent.
class JoltDriver : public VornUserDriver {
 public:
  struct Jolt {
    int kind;
    double from, to;
  };
  void bump(int kind, double from, double to) override { jolts.push_back({kind, from, to}); }
  std::vector<Jolt> jolts;
};

// A heading about the vertical axis, in degrees.
osg::Quat heading(double degrees);

class CollisionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Everything but the working folder afresh, for a table's next case: a
  // World of the case's own.
  void reset();

  // A car of length 4 and width 2 (a = 2, b = 1) at pos with a heading.
  osg::ref_ptr<CrashCarModel> makeCar(osg::Vec3f pos, double degrees,
                                      VornCarState::CarMode mode = VornCarState::COMP_CAR, double length = 4.0,
                                      double width = 2.0);
  // The user car heading along x, with speed and a running engine, driven
  // by jolt_.
  void placeUser(double speed, osg::Vec3f at = osg::Vec3f());
  // A computer car entity around the model, with a driver when given.
  osg::ref_ptr<VornCarEntity> entity(CrashCarModel* model, VornDriver* driver);
  // A parked car of width 2 at pos with a heading.
  static StaticCarDescription parked(osg::Vec3f pos, double degrees, double length = 4.0);
  // What the user car asked of its sound, "crash n" ones only.
  std::vector<std::string> crashes() const;
  // Moves the sound manager's clock.
  static void advance(double seconds) { clock += seconds; }

  static double clock;
  osg::ref_ptr<CheckCollisionCallback> cb_;
  osg::ref_ptr<CrashCarModel> user_;
  osg::ref_ptr<JoltDriver> jolt_;
  kvotest::WorkFolder dir_;

 private:
  void release();

  // The case's run state, recorder, car manager and pedestrians.
  std::optional<kvo::World> world_;
};
