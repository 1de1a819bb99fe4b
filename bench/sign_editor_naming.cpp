// bench-libs: _kvo01man kvoSceneGen kvoPlatform _kvo1parm _kvo01sys
// Naming every street of generated street lattices of 300 and 4800
// segments in the sign editor, as an author does: F6 starts naming and
// marks the first street, each Return gives the marked street the name the
// name dialog answers and marks the next one, until every segment is
// named; then F10 writes the names as labels along the streets. Every
// street between two junctions is two segments joined straight, and every
// straight line of streets is one name. ratio_4800_vs_300 is the cost per
// segment of the whole (F6, the Returns, F10) at 4800 against that at 300
// (linear: about 1).
//
// The name dialog is a program the editor starts and waits for, one per
// street: here a shell script in the working folder, as the tests have it,
// that copies the name prepared for that street into the dialog's answer
// file. The times are the editor thread's CPU time, which holds the
// program's start (the spawn, the wait) but not the program itself; the
// start is timed apart by running the same script once more before each
// Return, taken off the Returns and reported as dialog_ns_per_street, so
// what the Returns cost per segment is the editor's own work.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include <kvo/cp1251.h>
#include <kvo/files.h>
#include <kvo/process.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanTables.h>
#include <manipulators/SignFunctionKeys.h>
#include <manipulators/SignKeys.h>
#include <manipulators/SignNameChains.h>
#include <manipulators/SignReturnKey.h>
#include <manipulators/SignWork.h>
#include "sign_editor_town.h"

namespace {

using namespace planedit;
using namespace signedit;
using namespace signbench;

struct Town {
  std::unique_ptr<PlanTables> base = std::make_unique<PlanTables>();  // nothing named
  std::vector<std::int16_t> expectedStid;  // what the naming steps give each segment
  int streets = 0;
};

// The name the author types for street n, in the dialog's code page.
std::string streetName(int n) { return kvo::utf8ToCp1251("ул. Улица " + std::to_string(n + 1)); }

std::unique_ptr<Town> town(int n) {
  auto out = std::make_unique<Town>();
  PlanTables& t = *out->base;
  readLattice(t, n);

  // The streets as the naming search finds them, each from the first
  // unnamed segment: what the keys must come to.
  auto named = std::make_unique<PlanTables>(t);
  PlanTables& copy = *named;
  NameChainState names;
  for (int s = 1; s <= copy.l_st; ++s) {
    if (copy.stid[s] != -1) continue;
    ++copy.l_stn;
    ZNselfCross(copy, names, s);
    for (int m = 1; m <= copy.l_st; ++m)
      if (copy.stid[m] == -2) copy.stid[m] = static_cast<std::int16_t>(copy.l_stn);
  }
  out->streets = copy.l_stn + 1;
  out->expectedStid.assign(copy.stid.begin(), copy.stid.begin() + copy.l_st + 1);
  return out;
}

double wallNs() {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Cost {
  double startNs = 0, returnsNs = 0, labelsNs = 0;  // per segment
  double dialogNs = 0, dialogWallNs = 0;            // per street
  int streets = 0, labels = 0;
  double total() const { return startNs + returnsNs + labelsNs; }
  void add(const Cost& c, int runs) {
    startNs += c.startNs / runs;
    returnsNs += c.returnsNs / runs;
    labelsNs += c.labelsNs / runs;
    dialogNs += c.dialogNs / runs;
    dialogWallNs += c.dialogWallNs / runs;
    streets = c.streets;
    labels = c.labels;
  }
};

std::string nameOf(const PlanTables& t, int n) {
  const int first = n == 0 ? 0 : t.stn2[n - 1] + 1;
  return t.stnm.substr(first, t.stn2[n] - first + 1);
}

void fail(const char* what, const PlanTables& t) {
  std::fprintf(stderr, "sign_editor_naming: %s (%d segments, %d names)\n", what, t.l_st, t.l_stn + 1);
  std::abort();
}

// F6, a Return per street and F10 once on a fresh copy of the town's
// tables, each step timed, and what they made checked.
Cost runOnce(Town& town, Kvo1ParmClass& parm) {
  Cost c;
  auto tables = std::make_unique<PlanTables>(*town.base);
  PlanTables& t = *tables;
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  root->addChild(models.get());
  SignEditorState s;
  znResetState(s, 0);
  SignWork w;
  SignMarkContext m{s, t, models.get(), root.get()};
  m.parm = &parm;
  SignClickContext cc{m, w};
  const std::string program = s.znUseKwm06 ? "kwm06.exe" : "kwb06.exe";

  double t0 = threadNs();
  znFunctionKey(cc, kKeyF6);
  c.startNs = threadNs() - t0;
  if (s.znMode != 8) fail("F6 did not start naming", t);

  double returnsNs = 0, dialogNs = 0, dialogWallNs = 0;
  while (s.znMode == 8) {
    if (c.streets >= town.streets) fail("more streets than the search finds", t);
    if (!kvo::writeFileAtomic("answer.txt", streetName(c.streets) + "\r\n")) std::abort();
    const double w0 = wallNs(), d0 = threadNs();
    if (!kvo::runDialog(program, {}, "kwb06.txt").ok()) fail("the name dialog did not run", t);
    const double d1 = threadNs();
    dialogWallNs += wallNs() - w0;
    znReturnKey(cc);
    const double d2 = threadNs();
    dialogNs += d1 - d0;
    returnsNs += d2 - d1;
    ++c.streets;
  }
  if (s.znMode != 9 || s.znStreetNameSel != 1) fail("the last Return did not end naming", t);

  t0 = threadNs();
  znFunctionKey(cc, kKeyF10);
  c.labelsNs = threadNs() - t0;
  c.labels = countNamed(root.get(), "_st_name");

  if (c.streets != town.streets || t.l_stn + 1 != town.streets) fail("a street was left unnamed", t);
  for (int seg = 1; seg <= t.l_st; ++seg) {
    if (t.stid[seg] < 0) fail("a segment was left unnamed", t);
    if (t.stid[seg] != town.expectedStid[seg]) fail("a segment took another name", t);
  }
  for (int n = 0; n <= t.l_stn; ++n)
    if (nameOf(t, n) != streetName(n)) fail("a name was stored wrong", t);
  if (s.znMode != 10 || c.labels < t.l_st / 2 || countNamed(root.get(), "xzero^") != 1)
    fail("F10 made too few labels", t);

  // The dialog's start is in every Return; taken off, it leaves the
  // editor's work.
  c.returnsNs = (returnsNs - dialogNs) / t.l_st;
  c.startNs /= t.l_st;
  c.labelsNs /= t.l_st;
  c.dialogNs = dialogNs / c.streets;
  c.dialogWallNs = dialogWallNs / c.streets;
  return c;
}

// What F10 reads: the origin's model and the labels' font, as an
// installation has them; and the name dialog.
void writeFiles() {
  if (!kvo::makeDirs("_kvo_data")) std::abort();
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 1), 1.0f)));
  if (!osgDB::writeNodeFile(*g, "_kvo_data/X-zero.ive")) std::abort();
  installFont("arialcyr.ttf", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
  for (const char* program : {"kwb06.exe", "kwm06.exe"}) {
    if (!kvo::writeFileAtomic(program, "#!/bin/sh\nexec cp answer.txt kwb06.txt\n")) std::abort();
    ::chmod(program, 0755);
  }
}

void BM_SignEditorNaming(benchmark::State& state) {
  kvo::World world;
  Bench bench("sign_editor_naming", {});
  writeFiles();
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  const std::unique_ptr<Town> small = town(300), large = town(4800);
  std::vector<double> startRatios, returnRatios, labelRatios, smallNs, largeNs, smallReturnsNs, largeReturnsNs,
      dialogNs, dialogWallNs;
  Cost a, b;
  compareTowns(state, *small, small->base->l_st, *large, large->base->l_st, a, b,
               [&](Town& town) { return runOnce(town, parm); },
               [&] {
                 smallNs.push_back(a.total());
                 largeNs.push_back(b.total());
                 smallReturnsNs.push_back(a.returnsNs);
                 largeReturnsNs.push_back(b.returnsNs);
                 dialogNs.push_back(b.dialogNs);
                 dialogWallNs.push_back(b.dialogWallNs / 1000);
                 startRatios.push_back(b.startNs / a.startNs);
                 returnRatios.push_back(b.returnsNs / a.returnsNs);
                 labelRatios.push_back(b.labelsNs / a.labelsNs);
               });
  state.counters["streets_small"] = a.streets;
  state.counters["streets_large"] = b.streets;
  state.counters["labels_small"] = a.labels;
  state.counters["labels_large"] = b.labels;
  state.counters["ns_per_segment_300"] = median(smallNs);
  state.counters["ns_per_segment_4800"] = median(largeNs);
  state.counters["returns_ns_per_segment_300"] = median(smallReturnsNs);
  state.counters["returns_ns_per_segment_4800"] = median(largeReturnsNs);
  // The name dialog's start, in the editor's thread and on the clock.
  state.counters["dialog_ns_per_street"] = median(dialogNs);
  state.counters["dialog_wall_us_per_street"] = median(dialogWallNs);
  state.counters["naming_start_ratio"] = median(startRatios);
  state.counters["returns_ratio"] = median(returnRatios);
  state.counters["labels_ratio"] = median(labelRatios);
}
BENCHMARK(BM_SignEditorNaming)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
