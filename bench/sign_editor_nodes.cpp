// bench-libs: _kvo01man kvoPlatform _kvo1parm
// The sign editor's marks in scenes of about 1000 and 16000 nodes: removing
// every node of one name, and rebuilding all marks (both mark names
// removed, the signs and plates marked anew). Half the scene's nodes are
// marks of signs and name plates, the other half the scene's own models
// under the same root. ratio_16000_vs_1000 is the refresh's cost per node
// at 16000 against that at 1000 (linear: about 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include <manipulators/PlanTables.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignMarks.h>
#include <manipulators/SignState.h>
#include "bench_timing.h"

namespace {

using benchtiming::threadNs;
using benchtiming::median;

using namespace planedit;
using namespace signedit;

struct Scene {
  PlanTables t;
  SignEditorState s;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  std::unique_ptr<SignMarkContext> c;
  int nodes = 0;
};

// Nodes below root, root included; a shared child counts at each visit.
int countNodes(osg::Node* root) {
  struct Counter : osg::NodeVisitor {
    Counter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override {
      ++count;
      traverse(node);
    }
    int count = 0;
  } counter;
  root->accept(counter);
  return counter.count;
}

// A scene of about n nodes below its root, each a transform with one
// geode: half of them the scene's models, half the marks of signs and
// plates (a sign for every 32nd node, within the sign table, the rest
// plates on posts and overhead), each family with a deleted row now and
// then.
std::unique_ptr<Scene> scene(int n) {
  auto out = std::make_unique<Scene>();
  Scene& sc = *out;
  PlanTables& t = sc.t;
  t.clearNetwork();
  t.l_st = 1;
  t.x1st[1] = 0;
  t.y1st[1] = 0;
  t.x2st[1] = 100;
  t.y2st[1] = 0;
  t.t1st[1] = 2;
  const int marks = n / 4;
  const int signs = std::min(n / 32, kZn1Rows - 1);
  const int overhead = (marks - signs) / 4;
  const int plates = marks - signs - overhead;
  const std::uint8_t kinds[4] = {253, 254, 255, 0};
  for (int i = 0; i < signs; ++i) {
    SignEntry& e = t.znak1[++t.l_znak1];
    e.x = static_cast<float>(i % 100);
    e.y = static_cast<float>(i / 100);
    e.s = 1;
    e.k = 1;
    e.r = kinds[i % 4];
    e.b = i % 50 == 49 ? kDeleted : 1;
  }
  const auto plate = [](std::vector<PlateEntry>& v, int& last, int i) {
    PlateEntry& e = v[++last];
    e.ist = 1;
    e.x = static_cast<float>(i % 100);
    e.y = static_cast<float>(i / 100);
    e.a = static_cast<float>(i % 360);
    e.b = i % 50 == 49 ? kDeleted : 1;
  };
  for (int i = 0; i < plates; ++i) plate(t.nts, t.l_nts, i);
  for (int i = 0; i < overhead; ++i) plate(t.pts, t.l_pts, i);
  // The scene's own nodes: models of one geode each under the root.
  osg::ref_ptr<osg::Geode> model = new osg::Geode;
  for (int i = 0; i < n / 4; ++i) {
    osg::ref_ptr<osg::MatrixTransform> m = new osg::MatrixTransform(osg::Matrixd::translate(i % 100, i / 100, 0));
    m->setName("v~NOB" + std::to_string(i));
    m->addChild(model.get());
    sc.root->addChild(m.get());
  }
  sc.root->addChild(sc.models.get());
  sc.c.reset(new SignMarkContext{sc.s, sc.t, sc.models.get(), sc.root.get()});
  ZNrefreshMarks(*sc.c);
  sc.nodes = countNodes(sc.root.get());
  return out;
}

// Nanoseconds per scene node of one refresh of the marks, over refreshes
// enough to visit as many nodes as one refresh of a 16000-node scene.
double nsPerNodeRefresh(Scene& sc) {
  const int runs = std::max(1, 16000 / sc.nodes);
  const double t0 = threadNs();
  for (int r = 0; r < runs; ++r) ZNrefreshMarks(*sc.c);
  return (threadNs() - t0) / runs / sc.nodes;
}

// The same for removing the plate marks alone (then put back, untimed).
double nsPerNodeRemoval(Scene& sc) {
  const int runs = std::max(1, 16000 / sc.nodes);
  double ns = 0;
  for (int r = 0; r < runs; ++r) {
    const double t0 = threadNs();
    ZNdelAllNodesByName2(sc.root.get(), "<~");
    ns += threadNs() - t0;
    ZNrefreshMarks(*sc.c);
  }
  return ns / runs / sc.nodes;
}

void BM_SignEditorNodes(benchmark::State& state) {
  std::unique_ptr<Scene> small = scene(1000), large = scene(16000);
  // One of each first: the allocator's pages are in use by both sizes.
  nsPerNodeRefresh(*small);
  nsPerNodeRefresh(*large);
  std::vector<double> smalls, larges, ratios, removeSmalls, removeLarges, removeRatios;
  for (auto _ : state) {
    smalls.push_back(nsPerNodeRefresh(*small));
    larges.push_back(nsPerNodeRefresh(*large));
    ratios.push_back(larges.back() / smalls.back());
    removeSmalls.push_back(nsPerNodeRemoval(*small));
    removeLarges.push_back(nsPerNodeRemoval(*large));
    removeRatios.push_back(removeLarges.back() / removeSmalls.back());
  }
  state.counters["nodes_small"] = small->nodes;
  state.counters["nodes_large"] = large->nodes;
  state.counters["ns_per_node_1000"] = median(smalls);
  state.counters["ns_per_node_16000"] = median(larges);
  state.counters["removal_ns_per_node_1000"] = median(removeSmalls);
  state.counters["removal_ns_per_node_16000"] = median(removeLarges);
  state.counters["removal_ratio_16000_vs_1000"] = median(removeRatios);
  // Of the pairs measured back to back: a busy spell slows both alike.
  state.counters["ratio_16000_vs_1000"] = median(ratios);
}
BENCHMARK(BM_SignEditorNodes)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
