#pragma once
// Small street networks built in memory, a car that stands where it is put,
// and a run state of its own for each test.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>

#include "model_fixture.h"
#include "navigator/Navigator.h"
#include "test_util.h"

namespace navtest {

// Segments and joints that live as long as the network.
class Network {
 public:
  ~Network();
  // One lane each way of width 3.5 unless said; demarcation half width 0.
  zelvutils::VornStreetSegment* add(float x1, float y1, float x2, float y2, int lanes = 1, double laneWidth = 3.5,
                                    const std::string& name = "");
  // A corner at the shared point of the segments (a joint of two, a
  // crossing of three or more).
  void join(const std::vector<zelvutils::VornStreetSegment*>& at);
  // Joins every end point that segments share.
  void joinSharedEnds();
  NavigatorSetup setup(const std::string& folder, int monX = 1280, int monY = 1024, bool truck = false) const;
  std::vector<zelvutils::VornStreetSegment*> segments;

 private:
  std::vector<zelvutils::VornStreetCorner*> corners;
};

// The demo town's streets with their route codes, lanes of 3.5.
void buildDemoTown(Network& net);

// A run state of its own, a working folder and a car.
class NavFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string folder() const { return dir.path() + "/"; }

  kvotest::WorkFolder dir;
  osg::ref_ptr<TestCarModel> model;  // stands where the test puts it
  osg::ref_ptr<VornCarShell> shell;
};

}  // namespace navtest
