// bench-libs: _kvo1make_internal
// Building a scene grid: cost per primitive at 1000 and at 16000 segments'
// worth of roadside pieces (the ratio shows whether the build stays
// linear), and draw calls per visible cell after finishing.
#include <benchmark/benchmark.h>

#include <osg/Notify>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include <params/Kvo2ParmClass.h>
#include <scene/SceneGrid.h>
#include "grid/Building.h"
#include "grid/Gazon.h"
#include "grid/GridEnv.h"
#include "grid/RoadLine.h"
#include "grid/SceneStateSets.h"
#include "grid/StreetLamp.h"
#include "grid/Trotuar.h"
#include "grid/VornTrees.h"
#include "bench_memory.h"
#include "bench_timing.h"

namespace {

using benchtiming::threadNs;

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  osg::setNotifyLevel(osg::FATAL);
  benchmemory::keepFreedMemory();
  kvo1make::moduleParm().KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                     nullptr);
}

// Segments of 100 m on a square lattice, each with the pieces a road
// segment gives the grid: pavements, curbs, lawns, fences, markings, trees.
// Answers the number of primitives handed over.
long fillSegments(SceneGrid& g, int segments, double half) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(segments))));
  long prims = 0;
  const osg::Vec4ub curb(120, 120, 120, 255);
  for (int s = 0; s < segments; ++s) {
    const double x0 = -half + 100.0 * (s % side) + 1, y0 = -half + 100.0 * (s / side) + 50;
    const double x1 = x0 + 98;
    for (int side2 : {-1, 1}) {
      const double y = y0 + side2 * 8;
      for (int k = 0; k < 4; ++k) {
        const double a = x0 + 24.5 * k, b = a + 24.5;
        g.kvoPrepareTrotRect(a, y, b, y, b, y + side2 * 3, a, y + side2 * 3);
        g.KVOprepBordSides(curb, a, y, b, y, b, y, a, y, a, y, b, y, b, y, a, y, 0, 0.15);
        g.KVOprepBordTop(curb, a, y, b, y, a, y, b, y, 0.15);
        prims += 3;
      }
      const double ga[4] = {x0, y + side2 * 3, x1, y + side2 * 3};
      const double gb[4] = {x0, y + side2 * 6, x1, y + side2 * 6};
      g.kvoCreateGaRect(ga, gb);
      g.kvoCreateZbRect(x0, y + side2 * 6, x1, y + side2 * 6, 2);
      prims += 2;
      for (int t = 0; t < 9; ++t) {
        g.addTree(2, (s + t) % 20, 3, 8, osg::Vec4ub(150, 150, 150, 255),
                  osg::Vec3f(static_cast<float>(x0 + 5 + 10 * t), static_cast<float>(y + side2 * 4.5), 0),
                  false);
        ++prims;
      }
    }
    for (int d = 0; d < 10; ++d) {
      g.KVOdashLine(1, x0 + 10 * d, y0 - 4, x0 + 10 * d + 3, y0 - 4);
      g.KVOdashLine(1, x0 + 10 * d, y0 + 4, x0 + 10 * d + 3, y0 + 4);
      prims += 2;
    }
    g.KVOoneSolidLine(1, 0.15, x0, y0, x1, y0);
    ++prims;
  }
  return prims;
}

osg::ref_ptr<SceneGrid> buildGrid(int segments, long* prims) {
  const double half = 50.0 * std::ceil(std::sqrt(static_cast<double>(segments))) + 100;
  osg::ref_ptr<SceneGrid> g = new SceneGrid;
  const unsigned cells = static_cast<unsigned>(std::ceil(2 * half / 1000));
  g->init(static_cast<float>(-half), static_cast<float>(-half), 1000, 1000, cells, cells);
  *prims = fillSegments(*g, segments, half);
  g->finishInit();
  return g;
}

// Per-primitive cost of builds of the given size, over builds enough to
// hand over as many primitives as one build of 16000 segments does: each
// sample of either size takes as long and meets the same disturbance.
double nsPerPrimitive(int segments) {
  const int builds = std::max(1, 16000 / segments);
  long total = 0;
  double ns = 0;
  for (int b = 0; b < builds; ++b) {
    long prims = 0;
    const double t0 = threadNs();
    osg::ref_ptr<SceneGrid> g = buildGrid(segments, &prims);
    const double t1 = threadNs();
    benchmark::DoNotOptimize(g.get());
    ns += t1 - t0;
    total += prims;
  }
  return ns / total;
}

class CountingCull : public osgUtil::CullVisitor {
 public:
  using osgUtil::CullVisitor::apply;
  void apply(osg::Geode& g) override { seen.insert(&g); }
  std::set<const osg::Geode*> seen;
};

// Draw calls of the geodes a street-level camera in the middle of the grid
// visits, per cell visited.
double drawCallsPerVisibleCell(SceneGrid& g) {
  std::map<const osg::Geode*, unsigned> cellOf;
  for (unsigned c = 0; c < g.numCells(); ++c) {
    cellOf[g.treeCells[c].get()] = c;
    cellOf[g.simpleTreeCells[c].get()] = c;
    cellOf[g.trotuarCells[c].get()] = c;
    cellOf[g.gazonCells[c].get()] = c;
    cellOf[g.zaborCells[c].get()] = c;
    cellOf[g.roadLineCells[c].get()] = c;
    cellOf[g.dopObjectsCells[c].get()] = c;
  }
  CountingCull cv;
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage;
  stage->setCamera(camera.get());
  cv.setRenderStage(stage.get());
  osg::ref_ptr<osgUtil::StateGraph> states = new osgUtil::StateGraph;
  cv.setStateGraph(states.get());
  osg::ref_ptr<osg::Viewport> vp = new osg::Viewport(0, 0, 800, 600);
  cv.pushViewport(vp.get());
  cv.pushProjectionMatrix(new osg::RefMatrix(osg::Matrixd::perspective(60, 4.0 / 3, 1, 10000)));
  // Near the corner of four cells, 2 m above the road.
  const osg::Vec3d eye(g.originX + 1000 * (g.cellsX / 2) - 20, g.originY + 1000 * (g.cellsY / 2) - 20, 2);
  cv.pushModelViewMatrix(
      new osg::RefMatrix(osg::Matrixd::lookAt(eye, eye + osg::Vec3d(1, 1, 0), osg::Vec3d(0, 0, 1))),
      osg::Transform::ABSOLUTE_RF);
  g.accept(cv);
  std::set<unsigned> cells;
  size_t calls = 0;
  for (const osg::Geode* geode : cv.seen) {
    cells.insert(cellOf[geode]);
    for (unsigned i = 0; i < geode->getNumDrawables(); ++i)
      if (const osg::Geometry* geom = geode->getDrawable(i)->asGeometry())
        calls += geom->getNumPrimitiveSets();
  }
  return cells.empty() ? 0.0 : static_cast<double>(calls) / cells.size();
}

void BM_GridBuild(benchmark::State& state) {
  setUp();
  const int segments = static_cast<int>(state.range(0));
  long prims = 0;
  for (auto _ : state) {
    osg::ref_ptr<SceneGrid> g = buildGrid(segments, &prims);
    benchmark::DoNotOptimize(g.get());
  }
  state.SetItemsProcessed(state.iterations() * prims);
  state.counters["primitives"] = static_cast<double>(prims);
}
BENCHMARK(BM_GridBuild)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Both sizes in one run: per-primitive cost at 16000 against 1000 (linear:
// about 1; a small grid's cells weigh a little more per primitive), and the
// draw calls a visible cell costs. One sample of each size first loads the
// shared images and shaders; then the sizes alternate and medians count.
void BM_GridScaling(benchmark::State& state) {
  setUp();
  const benchtiming::InTurn ns = benchtiming::measureInTurn(state, 1000, 16000, nsPerPrimitive);
  long prims = 0;
  osg::ref_ptr<SceneGrid> g = buildGrid(16000, &prims);
  state.counters["ns_per_prim_1000"] = benchtiming::median(ns.smalls);
  state.counters["ns_per_prim_16000"] = benchtiming::median(ns.larges);
  state.counters["ratio_16000_vs_1000"] = benchtiming::median(ns.ratios);
  state.counters["draw_calls_per_visible_cell"] = drawCallsPerVisibleCell(*g);
  state.counters["image_reads"] = scenecache::stats().imageReads;
}
BENCHMARK(BM_GridScaling)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
