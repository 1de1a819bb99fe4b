// The indexed car-ahead search answers as the element-by-element search
// does, on random layouts of cars moving over generated streets and over
// random element graphs with rings, forks and zero-length elements.
#include <gtest/gtest.h>
#include <vorncar/TrafficManager.h>

#include <random>
#include <string>
#include <vector>

#include <roadnet/RoadElementManager.h>
#include "SceneGen.h"
#include "traffic_fixture.h"

using namespace traffic;
using zelvutils::LineRoadElement;
using zelvutils::RoadElement;
using zelvutils::RoadElementManager;
using zelvutils::RoadElementPosition;

namespace {

// Cars placed at random and driven for some frames; every query is asked
// of both searches (through ask()).
class Layout {
 public:
  // streets: the elements are a built lane graph, on which the positions
  // move themselves (lane changes included); else the cars step by hand,
  // at most onto the next element, since a position would run round a
  // ring of zero-length elements for ever.
  Layout(const std::vector<RoadElement*>& elements, unsigned seed, bool streets)
      : elements(elements), rng(seed), streets(streets) {
    m = new TrafficManager;
  }

  void populate(int count) {
    for (int i = 0; i < count; ++i) {
      osg::ref_ptr<RoadElementPosition> p = new RoadElementPosition(i, 4.0, 1.8);
      cars.push_back(p);
      replace(p.get());
    }
  }

  void compareAll() {
    for (auto& p : cars) {
      ask(*m, p.get());
      if (::testing::Test::HasFailure()) return;
    }
  }

  // One frame: each car moves and files, then another car asks, as the
  // drivers interleave.
  void frame() {
    const double dt = uniform(0.05, 0.6);
    for (std::size_t i = 0; i < cars.size() && !::testing::Test::HasFailure(); ++i) {
      RoadElementPosition* p = cars[i].get();
      const double roll = uniform(0, 1);
      if (roll < 0.03) {
        m->unregisterPosition(p);
        replace(p);
      } else if (roll < 0.05) {
        m->unregisterPosition(p);
      } else {
        chooseNext(p);
        if (roll < 0.12) tryChange(p);
        const double speed = uniform(0, 1) < 0.1 ? 0.0 : uniform(2, 20);
        if (streets)
          p->progress(speed, dt);
        else
          step(p, speed * dt);
        chooseNext(p);
        m->updatePosition(p);
      }
      ask(*m, cars[pick(cars.size())].get());
    }
  }

 private:
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

  void replace(RoadElementPosition* p) {
    RoadElement* e = elements[pick(elements.size())];
    const double roll = uniform(0, 1);
    const double len = e->getLength();
    const double t = roll < 0.08 ? 0.0 : roll < 0.12 ? len : uniform(0, len);
    p->setRoadElement(e, t);
    if (uniform(0, 1) < 0.5) chooseNext(p);
    if (uniform(0, 1) < 0.3) tryChange(p);
    if (p->isLaneChanging()) p->progress(uniform(1, 15), uniform(0, 3));
    p->progress(uniform(0, 20), 0.0);
    m->updatePosition(p);
  }

  void step(RoadElementPosition* p, double ds) {
    RoadElement* e = p->getRoadElement();
    if (!e) return;
    const double t = p->getT() + ds;
    RoadElement* n = p->getNextElement();
    if (t > e->getLength() && n)
      p->setRoadElement(n, t - e->getLength());
    else
      p->setRoadElement(e, t);
  }

  void chooseNext(RoadElementPosition* p) {
    RoadElement* e = p->getRoadElement();
    if (e && p->needNextElement() && e->nextSize() > 0) {
      RoadElement* n = e->next(static_cast<unsigned>(pick(e->nextSize())));
      if (n) p->setNextElement(n);
    }
  }

  // A lane change only where the neighbour lane exists.
  void tryChange(RoadElementPosition* p) {
    RoadElement* e = p->getRoadElement();
    if (!streets || !e || p->isLaneChanging() || e->isIntersection() || !e->segment()) return;
    const zelvutils::TurnType turn = uniform(0, 1) < 0.5 ? zelvutils::TurnRight : zelvutils::TurnLeft;
    const int lane = e->lane() + (turn == zelvutils::TurnRight ? 1 : -1);
    if (!RoadElementManager::instance()->findElement(e->segment(), e->order(), lane, true)) return;
    // The track runs about twice its length; it must end on this element.
    const double length = uniform(20, 50);
    if (p->getT() + 2 * length + 5 > e->getLength()) return;
    p->tryLaneChange(length, turn);
  }

  std::vector<RoadElement*> elements;
  std::mt19937 rng;
  bool streets;
  osg::ref_ptr<TrafficManager> m;
  std::vector<osg::ref_ptr<RoadElementPosition>> cars;
};

void drive(const std::vector<RoadElement*>& elements, unsigned seed, bool streets,
           const std::vector<int>& counts = {3, 15, 60, 150}, int frames = 25) {
  for (int count : counts) {
    SCOPED_TRACE("cars " + std::to_string(count));
    Layout layout(elements, seed + static_cast<unsigned>(count), streets);
    layout.populate(count);
    layout.compareAll();
    for (int f = 0; f < frames && !::testing::Test::HasFailure(); ++f) {
      layout.frame();
      layout.compareAll();
    }
    if (::testing::Test::HasFailure()) return;
  }
}

std::vector<RoadElement*> raw(const std::vector<osg::ref_ptr<RoadElement>>& all) {
  std::vector<RoadElement*> out;
  for (const auto& e : all) out.push_back(e.get());
  return out;
}

// Streets of two lanes a side on a 3 x 3 lattice of junctions.
scenegen::Network twoLaneLattice() {
  scenegen::Network net;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c + 1 < 3; ++c) net.add(c * 70.f, r * 70.f, (c + 1) * 70.f, r * 70.f, 2);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r + 1 < 3; ++r) net.add(c * 70.f, r * 70.f, c * 70.f, (r + 1) * 70.f, 2);
  net.link();
  return net;
}

TEST_F(TrafficTest, SameAnswersOnGeneratedStreets) {
  struct Case {
    std::string name;
    scenegen::Network net;
  };
  const std::vector<Case> cases = {
      {"lattice", scenegen::gridNetwork(24, 40)},
      {"straight road", scenegen::straightRoad(6, 50)},
      {"four-way, two lanes", scenegen::crossing(2)},
      {"T junction, two lanes", scenegen::teeCrossing(2)},
      {"two-lane lattice", twoLaneLattice()},
  };
  unsigned seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(c.net));
    auto g = buildShared();
    ASSERT_FALSE(g->getElements().empty());
    drive(raw(g->getElements()), seed += 100, true);
    if (HasFailure()) return;
  }
}

// The remembered frontiers are kept up car move by car move: long runs let
// the changes pile up on the same ones.
TEST_F(TrafficTest, SameAnswersOverLongRuns) {
  struct Case {
    std::string name;
    scenegen::Network net;
    int cars;
  };
  const std::vector<Case> cases = {
      {"sparse lattice", scenegen::gridNetwork(60, 40, 3), 8},
      {"busy lattice", scenegen::gridNetwork(24, 40), 70},
      {"two-lane lattice", twoLaneLattice(), 30},
  };
  unsigned seed = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(c.net));
    auto g = buildShared();
    drive(raw(g->getElements()), seed += 100, true, {c.cars}, 300);
    if (HasFailure()) return;
  }
}

TEST_F(TrafficTest, SameAnswersOnRandomElementGraphs) {
  std::mt19937 rng(5);
  auto uniform = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  for (int graph = 0; graph < 6 && !HasFailure(); ++graph) {
    SCOPED_TRACE("graph " + std::to_string(graph));
    // Elements of random length (some of none), some inside a junction,
    // linked at random: forks, merges, rings, loops onto themselves and
    // dead ends.
    std::vector<osg::ref_ptr<LineRoadElement>> own;
    for (int i = 0; i < 40; ++i) {
      const float len = uniform(0, 1) < 0.2 ? 0.f : static_cast<float>(uniform(3, 90));
      own.push_back(line(0, len, uniform(0, 1) < 0.35));
    }
    for (auto& e : own) {
      const double roll = uniform(0, 1);
      const int links = roll < 0.08 ? 0 : roll < 0.6 ? 1 : roll < 0.9 ? 2 : 3;
      for (int k = 0; k < links; ++k)
        link(e.get(), own[std::uniform_int_distribution<std::size_t>(0, own.size() - 1)(rng)].get());
    }
    std::vector<RoadElement*> elements;
    for (auto& e : own) elements.push_back(e.get());
    drive(elements, 1000u + static_cast<unsigned>(graph), false);
  }
}

}  // namespace
