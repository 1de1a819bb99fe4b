/*
 * Turns a generated street network into a lane graph, picks the crossing at the origin and places
 * cars and trams on its approaches for a controller to judge. Loading comes first: the helpers
 * that take a segment id read the chosen corner without a null check. Signs and the light are
 * owned by the test, while the network holds plain pointers to them, so teardown unhooks them
 * before the base class cleans up.
 */
#include "junction_fixture.h"

#include <roadnet/RoadElementManager.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>

namespace junction {

using zelvutils::RoadElement;
using zelvutils::RoadElementManager;
using zelvutils::RoadElementPosition;
using zelvutils::VornStreetSegment;

void JunctionTest::TearDown() {
  // The light and the signs die with the test; the network may not.
  if (corner_) corner_->setTrafficLight(nullptr);
  for (auto& s : signs_) {
    auto& list = const_cast<VornStreetSegment*>(s->segment)->info().signs;
    for (auto it = list.begin(); it != list.end();)
      it = *it == s.get() ? list.erase(it) : it + 1;
  }
  traffic::TrafficTest::TearDown();
}

bool JunctionTest::loadGraph(const scenegen::Network& net) {
  if (!load(net)) return false;
  buildShared();
  // As the street attributes do once the signs are read.
  for (zelvutils::VornStreetCorner* c : zelvutils::VornStreetManager::instance()->getCorners())
    if (c) c->initEquivalent();
  return true;
}

// The corner is cleared first, so a failed load leaves none from an earlier network. A centre
// within 0.001 of the origin counts as lying on it.
bool JunctionTest::install(const scenegen::Network& net) {
  corner_ = nullptr;
  if (!loadGraph(net)) return false;
  for (zelvutils::VornStreetCorner* c : zelvutils::VornStreetManager::instance()->getCorners()) {
    if (c && c->isCross() && c->getCenterPosition().length() < 1e-3f) corner_ = c;
  }
  return corner_ != nullptr;
}

bool JunctionTest::in(int id) const { return !corner_->getOutOrder(seg(id)); }

void JunctionTest::giveWay(int id) {
  VornStreetSegment* s = seg(id);
  const bool d = in(id);
  // A third of the way along, just right of the approach lanes.
  const osg::Vec2f at = s->getBeginPoint(d) + s->getDir(d) * (s->getLength() / 3) - s->getNorm(d) * 1.0f;
  signs_.emplace_back(new zelvutils::VornStreetSign(s, at.x(), at.y(), 2, 6, 0, 0, 0, 0, d, false,
                                                    zelvutils::VornStreetSign::nolane));
  s->info().signs.push_back(signs_.back().get());
  // The ranks were worked out in loadGraph, before this sign existed, so they are computed again.
  corner_->initEquivalent();
}

// A second call destroys the previous light, and references returned earlier dangle.
zelvutils::TrafficLight& JunctionTest::light(const std::vector<int>& dir0, const std::vector<int>& dir1) {
  light_.reset(new zelvutils::TrafficLight);
  for (int id : dir0) light_->addSegmentToDir(0, seg(id), in(id));
  for (int id : dir1) light_->addSegmentToDir(1, seg(id), in(id));
  light_->init();
  corner_->setTrafficLight(light_.get());
  return *light_;
}

RoadElement* JunctionTest::entry(int id, int lane, int turn) const {
  RoadElement* line = RoadElementManager::instance()->findElement(seg(id), in(id), lane, true);
  if (!line) return nullptr;
  for (unsigned i = 0; i < line->nextSize(); ++i)
    if (line->next(i) && line->next(i)->intersectionTurnType() == turn) return line->next(i);
  return nullptr;
}

BaseIntersectionChannel* JunctionTest::channel(const BaseIntersectionController& c, int id, int lane,
                                               int turn) const {
  RoadElement* e = entry(id, lane, turn);
  return e ? c.getChannel(e) : nullptr;
}

osg::ref_ptr<RoadElementPosition> JunctionTest::car(int id, int lane, int turn, double gap, double speed) {
  RoadElement* e = entry(id, lane, turn);
  EXPECT_TRUE(e) << "segment " << id << " lane " << lane << " turn " << turn;
  // An unknown turn fails the test but does not end it; the caller then gets a position on no road
  // element.
  osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(nextId_++, kCarLength, 1.8);
  if (!e) return p;
  p->setRoadElement(e->prev(0), 0.0);
  p->setNextElement(e);
  setGap(p.get(), gap, speed);
  return p;
}

// The stored distance is that of the rear: on an element 100 long, an effective length of 4 and a
// gap of 2 give 94, and a gap of -0.6 gives 96.6, with the front 0.6 past the line. The next
// element is read before the move and set again after it, so the car keeps its turn.
void JunctionTest::setGap(RoadElementPosition* p, double gap, double speed) {
  RoadElement* e = p->getRoadElement();
  RoadElement* next = p->getNextElement();
  p->setRoadElement(e, e->getLength() - p->getEffectiveLength() - gap);
  if (next) p->setNextElement(next);
  // A step of no time sets the speed without moving.
  p->progress(speed, 0.0);
}

Answer JunctionTest::ask(BaseIntersectionController& c, RoadElementPosition* p) {
  // Distance 0 and speed -1 remain when the controller writes neither.
  Answer a{false, 0.0, -1.0, std::string()};
  a.stop = c.getObstacleParams(p, a.distance, a.speed);
  if (a.stop) a.text = c.getInfoMessage(p);
  return a;
}

}  // namespace junction
