/*
 * Sets up the lanes and cars of the traffic tests and puts their car-ahead queries to both
 * searches of the manager. Elements come from line() and link(), or from buildShared() once a
 * network is loaded. place() then files cars on them, and ask() compares the two answers.
 */
#include "traffic_fixture.h"

#include <cmath>

#include <roadnet/RoadElementManager.h>

namespace traffic {

using zelvutils::LineRoadElement;
using zelvutils::RoadElement;
using zelvutils::RoadElementPosition;

osg::ref_ptr<LineRoadElement> line(float x0, float x1, bool junction) {
  return new LineRoadElement(nullptr, true, 0.0, 0, junction, zelvutils::TurnStraight, osg::Vec3f(x0, 0, 0),
                             osg::Vec3f(x1, 0, 0));
}

void link(LineRoadElement* from, LineRoadElement* to) {
  // Linked both ways, since a search may also run backwards through a junction to find merging
  // cars.
  from->addNextConnection(to);
  to->addPrevConnection(from);
}

Answer ask(const TrafficManager& m, RoadElementPosition* p) {
  // Equal starting values let an output that neither search writes compare equal; with no car
  // ahead the speed stays -1.
  Answer fast{0, 0, -1}, slow{0, 0, -1};
  fast.id = m.findCarAhead(p, fast.distance, fast.speed);
  slow.id = m.findCarAheadLinear(p, slow.distance, slow.speed);
  EXPECT_EQ(fast.id, slow.id) << "car " << p->getID();
  // The distances add the same lengths, possibly in another order.
  EXPECT_NEAR(fast.distance, slow.distance, 1e-9 * (1 + std::abs(slow.distance))) << "car " << p->getID();
  EXPECT_EQ(fast.speed, slow.speed) << "car " << p->getID();
  return fast;
}

osg::ref_ptr<RoadElementPosition> place(TrafficManager& m, int id, RoadElement* e, double t, double speed) {
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(id, 4.0, 1.8);
  p->setRoadElement(e, t);
  // A step of no time sets the speed without moving.
  p->progress(speed, 0.0);
  // Filed last, so the manager sees the element, t and speed set above; a car moved later must be
  // filed again.
  m.updatePosition(p.get());
  return p;
}

void TrafficTest::SetUp() {
  LaneGraphTest::SetUp();
  tm = new TrafficManager;
  TrafficManager::setInstanceForTest(tm.get());
}

osg::ref_ptr<lanegraph::Graph> TrafficTest::buildShared() {
  osg::ref_ptr<lanegraph::Graph> g = build();
  *zelvutils::RoadElementManager::instance() = *g;
  return g;
}

}  // namespace traffic
