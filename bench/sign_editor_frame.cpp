// bench-libs: _kvo01man kvoSceneGen _kvo1make _kvo1make_internal kvoPlatform _kvo1parm _kvo01sys
// The sign editor's first frame and its street-name labels on generated
// street lattices of 300 and 4800 segments: the plate models read, the
// automatic signs of the crossing records built, the sign and plate marks
// put, and then the labels of every named street written along it (F10).
// Every street between two junctions is two segments joined straight;
// every straight line of streets is one name, found by the naming search
// as an author would; an eighth of the segments has a crossing record
// with a sign pair, a quarter a stand-alone plate, an eighth an overhead
// one. ratio_4800_vs_300 is the cost per segment of the whole at 4800
// against that at 300 (linear: about 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <osg/Group>

#include <kvo/files.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanTables.h>
#include <manipulators/SignCatalogue.h>
#include <manipulators/SignMarks.h>
#include <manipulators/SignNameChains.h>
#include <manipulators/SignStreetLabels.h>
#include <manipulators/SignWork.h>
#include <scene/CrossingRecord.h>
#include <scene/Kvo1MakeClass.h>
#include "plates/Plates.h"
#include "sign_editor_town.h"

namespace {

using namespace planedit;
using namespace signedit;
using namespace signbench;

// The crossings are the lattice's "Scene000.x02".
struct Town : Lattice {
  int chains = 0;
};

std::unique_ptr<Town> town(int n) {
  auto out = std::make_unique<Town>();
  PlanTables& t = *out->t;
  readLattice(t, n);

  // The names as the naming steps give them: each search from the first
  // unnamed segment marks its street, which then takes the new name.
  NameChainState names;
  for (int s = 1; s <= t.l_st; ++s) {
    if (t.stid[s] != -1) continue;
    addName(t, "Street " + std::to_string(t.l_stn + 1));
    ZNselfCross(t, names, s);
    for (int m = 1; m <= t.l_st; ++m)
      if (t.stid[m] == -2) t.stid[m] = static_cast<std::int16_t>(t.l_stn);
  }
  out->joints = names.joints;
  out->chains = t.l_stn + 1;

  for (int s = 1; s <= t.l_st; ++s) {
    if (s % 8 == 0) {
      kvo1make::CrossingRecord r;
      namespace zo = kvo1make::zebout;
      r.setI32(zo::kSegment, s);
      r.setU8(zo::kSigns, 1);
      const float mx = (t.x1st[s] + t.x2st[s]) / 2, my = (t.y1st[s] + t.y2st[s]) / 2;
      r.setF32(zo::kSign1, mx + 5);
      r.setF32(zo::kSign1 + 4, my + 5);
      r.setF32(zo::kSign2, mx - 5);
      r.setF32(zo::kSign2 + 4, my - 5);
      out->crossings.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    PlateEntry p;
    p.ist = static_cast<std::int16_t>(s);
    p.x = t.x1st[s];
    p.y = t.y1st[s];
    if (s % 4 == 0) t.nts[++t.l_nts] = p;
    if (s % 8 == 4) t.pts[++t.l_pts] = p;
  }
  return out;
}

struct Cost {
  double readNs = 0, autoNs = 0, marksNs = 0, labelsNs = 0;  // per segment
  int signs = 0, labels = 0;
  double total() const { return readNs + autoNs + marksNs + labelsNs; }
  double segmentWork() const { return autoNs + marksNs + labelsNs; }
  void add(const Cost& c, int runs) {
    readNs += c.readNs / runs;
    autoNs += c.autoNs / runs;
    marksNs += c.marksNs / runs;
    labelsNs += c.labelsNs / runs;
    signs = c.signs;
    labels = c.labels;
  }
};

// The first frame and F10 once, each step timed, on a fresh view of the
// town's tables.
Cost runOnce(Town& town, Kvo1MakeClass& model, Kvo1ParmClass& parm) {
  Cost c;
  PlanTables& t = *town.t;
  t.l_znak1 = -1;
  for (int s = 1; s <= t.l_st; ++s) t.mn[s] = LabelPlace{};
  if (!kvo::writeFileAtomic("Scene000.x02", town.crossings)) std::abort();
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  root->addChild(models.get());
  SignEditorState s;
  znResetState(s, 0);
  SignWork w;
  w.names.joints = town.joints;
  SignMarkContext m{s, t, models.get(), root.get()};
  m.parm = &parm;
  SignClickContext cc{m, w};

  double t0 = threadNs();
  model.KVOreadTSnodes();
  double t1 = threadNs();
  c.readNs = t1 - t0;
  c.signs = ZNputAllAutoZnak(m);
  double t2 = threadNs();
  c.autoNs = t2 - t1;
  ZNputAllZnMarks(m);
  ZNputAllNtsMarks(m);
  ZNputAllPtsMarks(m);
  double t3 = threadNs();
  c.marksNs = t3 - t2;
  s.znMode = 9;
  znMapLabels(cc);
  c.labelsNs = threadNs() - t3;
  c.labels = countNamed(root.get(), "_st_name");
  if (s.znMode != 10 || c.signs != 2 * (t.l_st / 8) || c.labels < t.l_st / 2) {
    std::fprintf(stderr, "sign_editor_frame: %d signs, %d labels on %d segments\n", c.signs, c.labels, t.l_st);
    std::abort();
  }
  c.readNs /= t.l_st;
  c.autoNs /= t.l_st;
  c.marksNs /= t.l_st;
  c.labelsNs /= t.l_st;
  return c;
}

void writeModels() {
  std::vector<std::string> files{"zn_stolb.ive", "zn_5_191.ive", "zn_5_192.ive", "X-zero.ive"};
  for (const kvo1make::PlateSlotInfo& s : kvo1make::kPlateSlotInfo) files.push_back(s.file);
  writeBoxModels(files);
  installFont("arialcyr.ttf", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});  // the labels' font
}

void BM_SignEditorFrame(benchmark::State& state) {
  kvo::World world;
  Bench bench("sign_editor_frame", {105});
  writeModels();
  Kvo1MakeClass model;
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  const std::unique_ptr<Town> small = town(300), large = town(4800);
  std::vector<double> segmentRatios, autoRatios, marksRatios, labelRatios, smallNs, largeNs;
  Cost a, b;
  compareTowns(state, *small, small->t->l_st, *large, large->t->l_st, a, b,
               [&](Town& town) { return runOnce(town, model, parm); },
               [&] {
                 smallNs.push_back(a.total());
                 largeNs.push_back(b.total());
                 segmentRatios.push_back(b.segmentWork() / a.segmentWork());
                 autoRatios.push_back(b.autoNs / a.autoNs);
                 marksRatios.push_back(b.marksNs / a.marksNs);
                 labelRatios.push_back(b.labelsNs / a.labelsNs);
               });
  state.counters["chains_small"] = small->chains;
  state.counters["chains_large"] = large->chains;
  state.counters["signs_large"] = b.signs;
  state.counters["labels_small"] = a.labels;
  state.counters["labels_large"] = b.labels;
  state.counters["ns_per_segment_300"] = median(smallNs);
  state.counters["ns_per_segment_4800"] = median(largeNs);
  state.counters["ts_nodes_ns_per_segment_300"] = a.readNs;
  state.counters["auto_signs_ratio"] = median(autoRatios);
  state.counters["marks_ratio"] = median(marksRatios);
  state.counters["labels_ratio"] = median(labelRatios);
  // Without the plate models' read, which costs the same on any town.
  state.counters["ratio_without_ts_nodes"] = median(segmentRatios);
}
BENCHMARK(BM_SignEditorFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
