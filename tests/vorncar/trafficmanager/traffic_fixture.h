#pragma once
// Traffic-manager tests: hand-made lane elements along the x axis, and
// generated street networks built into the test World's lane graph (lane
// changes look their neighbour lane up there).
#include <gtest/gtest.h>
#include <vorncar/TrafficManager.h>

#include <osg/ref_ptr>

#include <roadnet/RoadElement.h>
#include <roadnet/RoadElementPosition.h>
#include "lanes_fixture.h"

namespace traffic {

// A straight element from x0 to x1 on the x axis (zero length when equal).
osg::ref_ptr<zelvutils::LineRoadElement> line(float x0, float x1, bool junction = false);
void link(zelvutils::LineRoadElement* from, zelvutils::LineRoadElement* to);

struct Answer {
  int id;
  double distance;
  double speed;
};

// The manager's answer, checked against the element-by-element search:
// the same car, distance and speed.
Answer ask(const TrafficManager& m, zelvutils::RoadElementPosition* p);

// A car of the given id placed at t with a speed and filed.
osg::ref_ptr<zelvutils::RoadElementPosition> place(TrafficManager& m, int id, zelvutils::RoadElement* e, double t,
                                                   double speed = 0.0);

// A fresh manager per test, also as the test World's one.
class TrafficTest : public lanegraph::LaneGraphTest {
 protected:
  void SetUp() override;
  // Builds the lane graph of the loaded network into the test World's one.
  osg::ref_ptr<lanegraph::Graph> buildShared();

  osg::ref_ptr<TrafficManager> tm;
};

}  // namespace traffic
