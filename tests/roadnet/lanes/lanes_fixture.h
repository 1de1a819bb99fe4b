#pragma once
// Lane-graph tests on generated street networks: the network is written
// as a street-network file, read into a scene model and built into the
// street network; each test builds its own lane graph from it, in a World
// of its own.
#include <gtest/gtest.h>

#include <osg/ref_ptr>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <kvo/world.h>
#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include "SceneGen.h"
#include "test_util.h"

namespace lanegraph {

// Writes the network as "Scene000.kvo1" in folder dir, reads it into model
// and builds the current World's street network from it (tram routes when asked,
// street ends as the crossing loader leaves them). False on a write or read
// failure or a segment count that differs from the network's.
bool loadStreets(const scenegen::Network& net, const std::string& dir, std::unique_ptr<Kvo1MakeClass>& model,
                 bool tramRoutes = false);

// A lane graph of its own (the process-wide one is built only once).
class Graph : public zelvutils::RoadElementManager {
 public:
  Graph() = default;
  using zelvutils::RoadElementManager::initIntersection;
};

// One junction turn: the turn, and the segment and lane it leads into.
struct Turn {
  int turn;
  int outSegment;
  int outLane;
  bool operator<(const Turn& o) const {
    return std::tie(turn, outSegment, outLane) < std::tie(o.turn, o.outSegment, o.outLane);
  }
  bool operator==(const Turn& o) const {
    return turn == o.turn && outSegment == o.outSegment && outLane == o.outLane;
  }
};
std::ostream& operator<<(std::ostream& os, const Turn& t);

class LaneGraphTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads the network into the street network (codes included); false on
  // a read failure.
  bool load(const scenegen::Network& net);
  zelvutils::VornStreetSegment* seg(int id) const;
  osg::ref_ptr<Graph> build();

  // The turns built from lane `lane` of segment `id` in direction `order`.
  static std::set<Turn> turnsFrom(const Graph& g, const zelvutils::VornStreetSegment* s, bool order, int lane);
  // Elements of one lane that are not junction elements.
  static std::vector<zelvutils::RoadElement*> laneElements(const std::vector<osg::ref_ptr<zelvutils::RoadElement>>& all,
                                                           const zelvutils::VornStreetSegment* s, bool order,
                                                           int lane);

  kvotest::WorkFolder dir_;
  std::unique_ptr<Kvo1MakeClass> model_;
  // The test's street network, lane graph and managers: they go with the
  // test, before the model they point into.
  kvo::World world_;
};

}  // namespace lanegraph
