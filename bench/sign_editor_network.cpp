// bench-libs: _kvo01man kvoSceneGen _kvo1make _kvo1make_internal kvoPlatform _kvo1parm _kvo01sys
// The sign editor on generated street lattices of 300 and 4800 segments:
// drawing every bus route, and placing the direction and street-name
// plates of every crossing the road builder recorded (with their models
// and plan marks). Every street between two junctions is two segments
// joined straight; streets are named, a share of them changing its name at
// such a joint (the continuation list then names the joint), a share of
// them carries one or two bus routes, and every segment has its crossing
// record. ratio_4800_vs_300 is the cost per segment of both steps at 4800
// against that at 300 (linear: about 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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
#include <manipulators/PlanTables.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/SignStabs.h>
#include <manipulators/SignState.h>
#include <scene/AuxCrossing.h>
#include <scene/Kvo1MakeClass.h>
#include "plates/Plates.h"
#include "sign_editor_town.h"

namespace {

using namespace planedit;
using namespace signedit;
using namespace signbench;

// One lattice in the editor's tables with what the two steps read and
// draw; the crossings are the lattice's "aux_file.x01".
struct Town : Lattice {
  osg::ref_ptr<osg::Group> root = new osg::Group, models = new osg::Group;
  int routeSegments = 0;
};

// The lattice of n segments with its names, joints, routes and crossings.
std::unique_ptr<Town> town(int n) {
  auto out = std::make_unique<Town>();
  Town& town = *out;
  PlanTables& t = *town.t;
  readLattice(t, n);

  // Streets by their line: rows (along x) and columns (along y), the
  // blocks between junctions counted along them.
  float lo = 1e30f;
  for (int s = 1; s <= t.l_st; ++s) lo = std::min({lo, t.x1st[s], t.y1st[s]});
  const auto cell = [&](float v) { return static_cast<int>(std::floor((v - lo) / kSpacing + 1e-3f)); };
  // Every fourth column is left unnamed; rows change their name at the
  // middle of every fourth block, starting with the second.
  const int cells = static_cast<int>(std::lround(std::sqrt(n))) + 2;
  std::vector<int> columnName(cells, -1);
  std::vector<std::vector<int>> rowParts(cells);
  for (int s = 1; s <= t.l_st; ++s) {
    const bool row = t.y1st[s] == t.y2st[s];
    const float along = row ? std::min(t.x1st[s], t.x2st[s]) : std::min(t.y1st[s], t.y2st[s]);
    const int line = cell(row ? t.y1st[s] : t.x1st[s]);
    const int block = cell(along);
    const bool secondHalf = along - (lo + block * kSpacing) > 1;
    if (line >= cells) std::abort();
    if (!row) {
      if (line % 4 == 3) continue;
      if (columnName[line] < 0) {
        addName(t, "Column " + std::to_string(line));
        columnName[line] = t.l_stn;
      }
      t.stid[s] = static_cast<std::int16_t>(columnName[line]);
      continue;
    }
    const int part = (block + 2) / 4 + (block % 4 == 1 && secondHalf ? 1 : 0);
    std::vector<int>& parts = rowParts[line];
    if (static_cast<int>(parts.size()) <= part) parts.resize(part + 1, -1);
    if (parts[part] < 0) {
      addName(t, "Row " + std::to_string(line) + " part " + std::to_string(part));
      parts[part] = t.l_stn;
    }
    t.stid[s] = static_cast<std::int16_t>(parts[part]);
    // The second half of a block that changes the name: the joint with
    // the first half (the segment added before it, along +x).
    if (block % 4 == 1 && secondHalf && s > 1 && t.stid[s - 1] >= 0 && t.y1st[s - 1] == t.y1st[s] &&
        t.x2st[s - 1] == t.x1st[s])
      town.joints.push_back({static_cast<std::int16_t>(s), 1, static_cast<std::int16_t>(s - 1), 2});
  }

  // Bus routes: every third row one route, every sixth a second one over
  // it, every fifth column its own.
  for (int s = 1; s <= t.l_st; ++s) {
    const bool row = t.y1st[s] == t.y2st[s];
    const int line = cell(row ? t.y1st[s] : t.x1st[s]);
    std::vector<int> routes;
    if (row && line % 3 == 0) routes.push_back(1 + line / 3 % 30);
    if (row && line % 6 == 0) routes.push_back(40 + line / 6 % 20);
    if (!row && line % 5 == 0) routes.push_back(70 + line / 5 % 25);
    for (int r : routes)
      if (!v_fill_qw5s(t, s, static_cast<std::int16_t>(routeBase(false) + r))) std::abort();
    town.routeSegments += !routes.empty();
  }

  // A crossing record for every segment: its stretch and half widths.
  for (int s = 1; s <= t.l_st; ++s) {
    const double half = t.t1st[s] * 3.5;
    town.crossings += kvo1make::auxCrossingBytes({s, {t.x1st[s], t.y1st[s], t.x2st[s], t.y2st[s], half, half}});
  }
  town.root->addChild(town.models.get());
  return out;
}

std::vector<int> shownBoxes;

struct Cost {
  double routesNs = 0, stabNs = 0;  // per segment
  int lines = 0, plates = 0;
  double total() const { return routesNs + stabNs; }
  void add(const Cost& c, int runs) {
    routesNs += c.routesNs / runs;
    stabNs += c.stabNs / runs;
    lines = c.lines;
    plates = c.plates;
  }
};

// Both steps once on a town, each timed; the plates' switches taken out
// again afterwards so the next run meets the same view.
Cost runOnce(Town& town, Kvo1MakeClass& model) {
  Cost c;
  PlanTables& t = *town.t;
  if (!kvo::writeFileAtomic(kvo1make::kAuxCrossingFile, town.crossings)) std::abort();
  double t0 = threadNs();
  ZN_show_all_routes(t, false, town.models.get());
  c.routesNs = threadNs() - t0;
  c.lines = static_cast<int>(town.models->getNumChildren());

  StabState stab;
  BackgroundState bg;
  SignEditorState st;
  shownBoxes.clear();
  t0 = threadNs();
  ZNputAllStab(stab, bg, t, st, &model, town.joints, town.root.get(), town.models.get(), {});
  c.stabNs = threadNs() - t0;
  if (shownBoxes != std::vector<int>{51} || !bg.stabPlaced) {
    std::fprintf(stderr, "sign_editor_network: the plates were not placed\n");
    std::abort();
  }
  c.plates = stab.placedPlates;
  town.models->removeChild(bg.stabModels.get());
  town.root->removeChild(bg.stabRoot.get());
  c.routesNs /= t.l_st;
  c.stabNs /= t.l_st;
  return c;
}

// Plate part models and the two plan marks as small boxes, and the font.
void writeModels() {
  std::vector<std::string> files{"tsmark17.ive", "tsmark25.ive"};
  for (const kvo1make::PlateSlotInfo& s : kvo1make::kPlateSlotInfo) files.push_back(s.file);
  writeBoxModels(files);
  // The plates' font: without it every text searches the system's fonts.
  installFont("courbd.ttf", {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
}

void BM_SignEditorNetwork(benchmark::State& state) {
  kvo::World world;
  Bench bench("sign_editor_network", {51}, &shownBoxes);
  writeModels();
  Kvo1MakeClass model;
  model.KVOreadTSnodes();
  const std::unique_ptr<Town> small = town(300), large = town(4800);
  const int segmentsLarge = large->t->l_st;
  std::vector<double> routeRatios, stabRatios, routesSmall, routesLarge, stabSmall, stabLarge;
  Cost a, b;
  compareTowns(state, *small, small->t->l_st, *large, segmentsLarge, a, b,
               [&](Town& town) { return runOnce(town, model); },
               [&] {
                 routesSmall.push_back(a.routesNs);
                 routesLarge.push_back(b.routesNs);
                 stabSmall.push_back(a.stabNs);
                 stabLarge.push_back(b.stabNs);
                 routeRatios.push_back(b.routesNs / a.routesNs);
                 stabRatios.push_back(b.stabNs / a.stabNs);
               });
  state.counters["joints_small"] = static_cast<double>(small->joints.size());
  state.counters["joints_large"] = static_cast<double>(large->joints.size());
  state.counters["route_segments_large"] = large->routeSegments;
  state.counters["route_lines_large"] = b.lines;
  state.counters["plates_small"] = a.plates;
  state.counters["plates_large"] = b.plates;
  state.counters["routes_ns_per_segment_300"] = median(routesSmall);
  state.counters["routes_ns_per_segment_4800"] = median(routesLarge);
  state.counters["plates_ns_per_segment_300"] = median(stabSmall);
  state.counters["plates_ns_per_segment_4800"] = median(stabLarge);
  state.counters["routes_ratio"] = median(routeRatios);
  state.counters["plates_ratio"] = median(stabRatios);
  // ratio_4800_vs_300 per plate: the large lattice has fewer rim segments,
  // so more plates a segment.
  const double platesPerSegment = (b.plates / double(segmentsLarge)) / (a.plates / double(small->t->l_st));
  state.counters["ratio_per_plate"] = state.counters["ratio_4800_vs_300"].value / platesPerSegment;
}
BENCHMARK(BM_SignEditorNetwork)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
