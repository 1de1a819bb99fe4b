#pragma once
// What the sign editor's benchmarks share: a generated street lattice read
// into the editor's tables, a working folder of their own, the models and
// font the editor reads from it, and the comparison of a small and a large
// town with the timing helpers.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Group>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanTables.h>
#include <manipulators/SignStabs.h>
#include "SceneGen.h"
#include "bench_timing.h"

namespace signbench {

using benchtiming::median;
using benchtiming::threadNs;

// Between junctions: stretches long enough for suspended plates. Every
// street between two junctions is two segments joined straight.
constexpr float kSpacing = 160;
constexpr int kSplit = 2;

// The lattice of n two-lane segments read into t through the editor's
// network reader from a file in the working folder.
inline void readLattice(planedit::PlanTables& t, int n) {
  scenegen::Network net = scenegen::gridNetwork(n, kSpacing, kSplit);
  for (scenegen::Segment& s : net.segs) s.lanes = 2;
  const std::string file = "net" + std::to_string(n) + ".kvo1";
  if (!net.write(file) || planedit::PLreadST(t, 1, file) != 0 || t.l_st != n) std::abort();
  ::unlink(file.c_str());
}

// A lattice in the editor's tables, with the joints where its streets
// change their name and the crossing records written beside it.
struct Lattice {
  std::unique_ptr<planedit::PlanTables> t = std::make_unique<planedit::PlanTables>();
  std::vector<signedit::StreetJoint> joints;
  std::string crossings;
};

// A new street name, the last in the name table.
inline void addName(planedit::PlanTables& t, const std::string& text) {
  for (char c : text) t.stnm[++t.max_stnm] = c;
  t.stn2[++t.l_stn] = static_cast<std::int16_t>(t.max_stnm);
}

inline int countNamed(osg::Group* g, const std::string& name) {
  int n = 0;
  for (unsigned i = 0; i < g->getNumChildren(); ++i) n += g->getChild(i)->getName() == name;
  return n;
}

// The mean of runs enough to cover as many segments as one run on the
// large town (the best of many against one alone would favour the small):
// `run` gives one run's costs, Cost::add sums them weighted.
template <class Cost, class Run>
Cost meanOfRuns(int segments, int segmentsLarge, Run run) {
  const int runs = std::max(1, segmentsLarge / segments);
  Cost sum;
  for (int r = 0; r < runs; ++r) sum.add(run(), runs);
  return sum;
}

// A small and a large town compared: in each of the benchmark's
// iterations the mean costs of each (meanOfRuns over run(town)) measured
// back to back into a and b, then `each` called to note them; one of each
// first, so that the allocator's pages are in use by both sizes. Reports
// the towns' segments and ratio_4800_vs_300, the median ratio of the
// pairs' totals (of pairs measured back to back: a busy spell slows both
// alike).
template <class Cost, class Town, class Run, class Each>
void compareTowns(benchmark::State& state, Town& small, int segmentsSmall, Town& large, int segmentsLarge, Cost& a,
                  Cost& b, Run run, Each each) {
  const auto meanOf = [&](Town& town, int segments) {
    return meanOfRuns<Cost>(segments, segmentsLarge, [&] { return run(town); });
  };
  meanOf(small, segmentsSmall);
  meanOf(large, segmentsLarge);
  std::vector<double> ratios;
  for (auto _ : state) {
    a = meanOf(small, segmentsSmall);
    b = meanOf(large, segmentsLarge);
    ratios.push_back(b.total() / a.total());
    each();
  }
  state.counters["segments_small"] = segmentsSmall;
  state.counters["segments_large"] = segmentsLarge;
  state.counters["ratio_4800_vs_300"] = median(ratios);
}

// Each of files in "_kvo_data" as a small box standing like a plate.
inline void writeBoxModels(const std::vector<std::string>& files) {
  if (!kvo::makeDirs("_kvo_data")) std::abort();
  for (const std::string& f : files) {
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0.05f, 1.1f), 1.0f, 0.05f, 0.5f)));
    if (!osgDB::writeNodeFile(*g, "_kvo_data/" + f)) std::abort();
  }
}

// The font `name` in "_kvo_font", as an installation has it: a copy of the
// first of the fonts `from` there is.
inline void installFont(const std::string& name, std::initializer_list<const char*> from) {
  if (!kvo::makeDirs("_kvo_font")) std::abort();
  for (const char* font : from)
    if (kvo::copyFile(font, "_kvo_font/" + name)) break;
}

// A fresh folder under /tmp named after the benchmark, the current one
// while the benchmark runs, and a presenter that notes each message in
// `shown` (when given) and answers 1 to those `allowed`; any other is a
// fault. Both are undone at the end.
class Bench {
 public:
  Bench(const std::string& name, std::vector<int> allowed, std::vector<int>* shown = nullptr) {
    TukSysClass::setPresenter([name, allowed, shown](const TukSysClass::Box& b) -> int {
      if (shown) shown->push_back(b.number);
      if (std::find(allowed.begin(), allowed.end(), b.number) == allowed.end()) {
        std::fprintf(stderr, "%s: message %d: %s\n", name.c_str(), b.number, b.text.c_str());
        std::abort();
      }
      return 1;
    });
    folder_ = "/tmp/" + name + ".XXXXXX";
    if (!::mkdtemp(folder_.data()) || ::chdir(folder_.c_str()) != 0) std::abort();
  }
  ~Bench() {
    TukSysClass::setPresenter(nullptr);
    if (::chdir("/") == 0) std::filesystem::remove_all(folder_);
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

 private:
  std::string folder_;
};

}  // namespace signbench
