#pragma once
// Junction-controller tests on generated crossings: the network's lane
// graph becomes the process's, the crossing at the origin gets the
// controller under test, and cars are lane positions placed a given gap
// before their stop line, headed for one turn.
#include <vorncar/BaseIntersectionController.h>

#include <osg/ref_ptr>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <roadnet/RoadElementPosition.h>
#include <roadnet/TrafficLight.h>
#include <roadnet/VornStreetRecords.h>
#include "traffic_fixture.h"

namespace junction {

constexpr double kCarLength = 4.0;
constexpr int L = -1, S = 0, R = 1;  // turns

// What a controller answered one car.
struct Answer {
  bool stop;
  double distance;
  double speed;
  std::string text;  // the reason, when stopped
};

typedef std::set<const BaseIntersectionChannel*> ChannelSet;
inline ChannelSet asSet(const std::vector<BaseIntersectionChannel*>& v) { return ChannelSet(v.begin(), v.end()); }

class JunctionTest : public traffic::TrafficTest {
 protected:
  void TearDown() override;

  // Loads the network and builds its lane graph; false on a failure or
  // when no crossing lies at the origin.
  bool install(const scenegen::Network& net);
  // Loads the network, builds its lane graph and finds which corners join
  // roads of equal rank.
  bool loadGraph(const scenegen::Network& net);
  zelvutils::VornStreetCorner* corner() const { return corner_; }
  // The direction in which segment id runs into the crossing.
  bool in(int id) const;
  // A give-way sign on the approach of segment id: a minor road there.
  void giveWay(int id);
  // A light at the crossing: segments of direction 0 and of direction 1.
  zelvutils::TrafficLight& light(const std::vector<int>& dir0, const std::vector<int>& dir1);

  // A car (lane 100: a tram) on the approach of segment id, headed for
  // the given turn, its front `gap` before the stop line.
  osg::ref_ptr<zelvutils::RoadElementPosition> car(int id, int lane, int turn, double gap, double speed = 0.0);
  // Puts the car's front `gap` before its stop line (negative: past it).
  static void setGap(zelvutils::RoadElementPosition* p, double gap, double speed = 0.0);
  // The entry element of (segment id, lane, turn); null when the lane
  // has no such turn.
  zelvutils::RoadElement* entry(int id, int lane, int turn) const;
  BaseIntersectionChannel* channel(const BaseIntersectionController& c, int id, int lane, int turn) const;

  static Answer ask(BaseIntersectionController& c, zelvutils::RoadElementPosition* p);

 private:
  zelvutils::VornStreetCorner* corner_ = nullptr;
  std::vector<std::unique_ptr<zelvutils::VornStreetSign>> signs_;
  std::unique_ptr<zelvutils::TrafficLight> light_;
  int nextId_ = 1;
};

}  // namespace junction
