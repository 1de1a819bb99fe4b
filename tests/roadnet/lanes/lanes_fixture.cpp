/*
 * Writes a generated street network into a work folder, reads it back into a model and fills the
 * street manager from it, so that tests can build a lane graph over real segments. load() has to
 * come before seg() and build(), which work on whatever the street manager holds. The model is
 * handed to the caller, who keeps it alive for the network. The two static helpers read a finished
 * graph and change nothing in it.
 */
#include "lanes_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>

#include <kvo/files.h>
#include <roadnet/VornStreetSegment.h>
#include "scene_network.h"

namespace lanegraph {

using zelvutils::RoadElement;
using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

std::ostream& operator<<(std::ostream& os, const Turn& t) {
  return os << "{turn " << t.turn << " into " << t.outSegment << " lane " << t.outLane << "}";
}

void LaneGraphTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
}

void LaneGraphTest::TearDown() { dir_.leave(); }

bool loadStreets(const scenegen::Network& net, const std::string& dir, std::unique_ptr<Kvo1MakeClass>& model,
                 bool tramRoutes) {
  model = std::make_unique<Kvo1MakeClass>();
  if (kvotest::writeAndReadNetwork(*model, net.bytes(), dir + "/Scene000.kvo1") != 0) return false;
  VornStreetManager* m = VornStreetManager::instance();
  m->init(model.get());
  if (tramRoutes) m->initTramRoutes(model.get());
  // As the crossing loader does once the stop lines are known.
  for (VornStreetSegment* s : m->getSegments()) {
    s->computeStreetEnd(true);
    s->computeStreetEnd(false);
  }
  return static_cast<int>(m->getSegments().size()) == net.count();
}

bool LaneGraphTest::load(const scenegen::Network& net) { return loadStreets(net, dir_.path(), model_, true); }

VornStreetSegment* LaneGraphTest::seg(int id) const {
  return VornStreetManager::instance()->getSegmentById(static_cast<unsigned>(id));
}

osg::ref_ptr<Graph> LaneGraphTest::build() {
  osg::ref_ptr<Graph> g = new Graph;
  g->init();
  return g;
}

std::set<Turn> LaneGraphTest::turnsFrom(const Graph& g, const VornStreetSegment* s, bool order, int lane) {
  std::set<Turn> out;
  const RoadElement* in = const_cast<Graph&>(g).findElement(s, order, lane, true);
  if (!in) return out;
  for (unsigned i = 0; i < in->nextSize(); ++i) {
    const RoadElement* e = in->next(i);
    if (!e || !e->isIntersection()) continue;
    // The turn is read from the first junction element. The loop below then walks on while an
    // element has exactly one successor; a dead end or a fork gives null, and that turn is left
    // out.
    const int turn = e->intersectionTurnType();
    while (e && e->isIntersection()) e = e->nextSize() == 1 ? e->next(0) : nullptr;
    // The set merges routes that agree in turn, segment and lane.
    if (e) out.insert(Turn{turn, e->segment()->getId(), e->lane()});
  }
  return out;
}

std::vector<RoadElement*> LaneGraphTest::laneElements(const std::vector<osg::ref_ptr<RoadElement>>& all,
                                                      const VornStreetSegment* s, bool order, int lane) {
  std::vector<RoadElement*> out;
  for (const auto& e : all)
    if (e->segment() == s && e->order() == order && e->lane() == lane && !e->isIntersection())
      out.push_back(e.get());
  return out;
}

}  // namespace lanegraph
