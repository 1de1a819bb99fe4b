#pragma once
// Each test runs in a fresh working folder with a fresh recorder, run
// state, exam state and car manager; streets come from generated networks.
#include <gtest/gtest.h>

#include <osg/ref_ptr>

#include <memory>
#include <utility>
#include <vector>

#include <scene/Kvo1MakeClass.h>
#include <SceneGen.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarEntity.h>
#include <vorncar/VornCarFactory.h>
#include <vorncar/VornCarManager.h>

#include "model_fixture.h"
#include "recorder_fixture.h"

// A computer driver that only keeps its flags.
class StubCompDriver : public VornBaseCompDriver {
 public:
  void update(const osg::FrameStamp*) override {}
  const zelvutils::VornStreetSegment* getCurrentSegment() const override { return nullptr; }
  bool getCurrentOrder() const override { return true; }
  int getCurrentLane() const override { return 0; }
  bool isInit() const override { return init; }
  void setInit(bool v) override { init = v; }
  void setCrashed(bool) override {}
  bool isDeadEnd() const override { return false; }
  void setStartPosition(zelvutils::VornStreetSegment*, bool, int, double) override {}

  bool init = true;

 protected:
  ~StubCompDriver() override = default;
};

// A user driver that counts its restarts.
class CountingUserDriver : public VornUserDriver {
 public:
  void reInit() override { ++reInits; }
  int reInits = 0;

 protected:
  ~CountingUserDriver() override = default;
};

class ManagerTest : public RecorderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads the network into the street network; false on a read failure.
  bool loadStreets(const scenegen::Network& net);
  zelvutils::VornStreetSegment* seg(int id) const;

  // A car with a model, state and body at the pose; a computer car gets a
  // stub driver.
  osg::ref_ptr<VornCarEntity> makeCar(bool computer, const osg::Vec3f& position = osg::Vec3f(),
                                      const osg::Quat& rotation = osg::Quat());
  // A factory whose parked-car types have these (width, length) sizes.
  static osg::ref_ptr<VornCarFactory> factoryWith(const std::vector<std::pair<double, double>>& sizes);

  osg::ref_ptr<GlobalCarSimState> global_;
  osg::ref_ptr<vorn::ExamGroundState> exam_;
  osg::ref_ptr<VornCarManager> manager_;
  std::unique_ptr<Kvo1MakeClass> model_;
};
