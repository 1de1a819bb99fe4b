// bench-libs: _kvo01man _kvo01man_internal kvoPlatform _kvo1parm
// The plan editor's events on prepared lattices of about 1000 and 4000
// block segments with a building on every block: a frame's pick of the
// plan point under the mouse in the editor's view (its street lines, kerb
// lines and building outlines drawn), and one committed piece, drawn from
// inside one block across one to three streets, cutting them and being cut
// by them. The picks must equal those of a view whose drawings are picked
// through too, and the tables after every piece those of scans over every
// segment (the program aborts if not); ratio_4000_vs_1000 is the cost of a
// frame's pick and a piece at 4000 against that at 1000.
//
// The editor draws piece after piece with nothing else changing the
// network in between, so the cells are built once when a run starts (as
// after a read or a preparation) and kept by the fitting itself; what a
// piece costs includes the check that they still agree with the tables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include <osg/GraphicsContext>
#include <osg/Switch>
#include <osgViewer/View>

#include <unistd.h>

#include <kvo/world.h>
#include <manipulators/KVO_pl_MAN.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanDrawing.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanTables.h>
#include "planedit/Drawing.h"
#include "plan_lattice.h"
#include "window_only.h"

namespace {

using namespace planedit;

// Wider blocks than the other plan benchmarks': the editor refuses a cut
// shorter than kMinSegmentLength, so a piece's ends and the places where
// it crosses a street or another piece keep that far from every other
// line. A piece runs along a block's middle line and ends a quarter block
// past a street; east pieces do not share a row's span, north pieces not
// a column's.
constexpr float kSpacing = 160;
// How far a piece's ends stray from their lines.
constexpr double kJitter = 6;
static_assert(kSpacing / 4 - 2 * kJitter > planedit::kMinSegmentLength, "a piece's cuts stay long enough");

// The lattice cut into blocks and joined.
PlanTables lattice(int m) {
  PlanTables t = planbench::lattice(m, kSpacing);
  if (!splitSegments(t, Scan::Cells) || !makeEndReferences(t, Scan::Cells)) std::abort();
  return t;
}

struct Piece {
  double x1, y1, x2, y2;
};

// Pieces from distinct blocks, a little askew, one, two or three blocks
// east or north: crossing as many streets. Blocks whose span is taken in
// their row (east) or column (north) are passed over.
std::vector<Piece> pieces(int m, int count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-kJitter, kJitter);
  const int blocks = m - 4;  // leaving three blocks free east and north
  std::vector<int> order(blocks * blocks);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  // Per row (east) and per column (north): which blocks a piece spans.
  std::vector<std::vector<bool>> taken[2];
  for (auto& lines : taken) lines.assign(blocks, std::vector<bool>(blocks + 3, false));
  std::vector<Piece> out;
  for (std::size_t b = 0; b < order.size() && static_cast<int>(out.size()) < count; ++b) {
    const int k = static_cast<int>(out.size());
    const bool east = k % 2 == 0;
    const int reach = 1 + k % 3;
    const int col = order[b] % blocks, row = order[b] / blocks;
    std::vector<bool>& line = taken[east ? 0 : 1][east ? row : col];
    const int from = east ? col : row;
    bool free = true;
    for (int i = from; i <= from + reach; ++i) free = free && !line[i];
    if (!free) continue;
    for (int i = from; i <= from + reach; ++i) line[i] = true;
    // Along the middle line, from a quarter block into the block.
    const double mid = kSpacing * ((east ? row : col) + 0.5), start = kSpacing * (from + 0.25);
    const double end = start + kSpacing * reach;
    const double along1 = jitter(rng), along2 = jitter(rng);
    // Across the piece its ends differ by a unit at least: a piece within
    // a thousandth of a street's direction is fitted against every
    // segment (its meeting points round too coarsely for the cells), which
    // a mouse stroke across a few blocks hardly ever gives.
    double across1 = jitter(rng), across2 = jitter(rng);
    while (std::fabs(across2 - across1) < 1) {
      across1 = jitter(rng);
      across2 = jitter(rng);
    }
    if (east)
      out.push_back({start + along1, mid + across1, end + along2, mid + across2});
    else
      out.push_back({mid + across1, start + along1, mid + across2, end + along2});
  }
  return out;
}

// Seconds per piece of one run, with the tables and piece ends it left.
double timed(const PlanTables& start, const std::vector<Piece>& todo, Scan scan, PlanTables& out,
             std::vector<Piece>& fitted) {
  using Clock = std::chrono::steady_clock;
  const PieceBytes bytes;
  out = start;
  fitted = todo;
  pointOnSegment(out, 0, 0, scan);  // the cells of this network
  const auto t0 = Clock::now();
  for (Piece& p : fitted)
    if (!fitPiece(out, bytes, p.x1, p.y1, p.x2, p.y2, nullptr, scan)) std::abort();
  return std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(todo.size());
}

// The editor's view of a plan as the editor view builds it, the lattice's
// streets, kerbs and a building on every block drawn; its picks, timed.
struct EditorView {
  static constexpr int kW = 1280, kH = 960;
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  osg::ref_ptr<KVO_pl_MAN> editor;

  explicit EditorView(const PlanTables& plan) {
    const float extent = plan.x2st[1] + 200;
    osg::ref_ptr<osg::Switch> models = new osg::Switch;
    models->setName("models");
    osg::ref_ptr<osg::Group> ground = new osg::Group;
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    const float corners[4][2] = {{-200, -200}, {extent, -200}, {extent, extent}, {-200, extent}};
    for (const auto& c : corners) v->push_back(osg::Vec3(c[0], c[1], 0));
    quad->setVertexArray(v.get());
    quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    ground->addChild(geode.get());
    models->addChild(ground.get(), true);
    root->addChild(models.get());
    osg::ref_ptr<osg::Switch> huds = new osg::Switch;
    huds->setName("huds");
    root->addChild(huds.get());
    osg::Camera* cam = view->getCamera();
    cam->setGraphicsContext(new kvotest::WindowOnly(kW, kH));
    cam->setViewport(0, 0, kW, kH);
    cam->setProjectionMatrixAsOrtho(-extent / 2, extent / 2, -extent * 3 / 8, extent * 3 / 8, -100, 1000);
    view->setSceneData(root.get());
    editor = new KVO_pl_MAN(false, 0);
    PlanTables& t = PlanTables::shared();
    t = plan;
    // A building on every block beside its south street.
    t.l_bld = -1;
    for (int i = 1; i <= t.l_st && t.l_bld + 1 < kBuildingEntries; ++i) {
      if (t.y1st[i] != t.y2st[i]) continue;
      BuildingEntry& b = t.bld[++t.l_bld];
      b.bldt = 1;
      b.bstn = static_cast<std::uint16_t>(i);
      b.bblk = 1;
      b.xb = t.x1st[i] + 5;
      b.yb = t.y1st[i] + 8;
      b.xe = t.x2st[i] - 5;
      b.ye = t.y2st[i] + 8;
    }
    editor->setNode(root.get());
    osg::ref_ptr<osgGA::GUIEventAdapter> e = event(osgGA::GUIEventAdapter::FRAME, 0, 0);
    editor->home(*e, *view);
    editor->init(*e, *view);
    for (int k : {int(osgGA::GUIEventAdapter::KEY_F6), int(osgGA::GUIEventAdapter::KEY_F6), int('r')}) {
      osg::ref_ptr<osgGA::GUIEventAdapter> key = event(osgGA::GUIEventAdapter::KEYDOWN, 0, 0);
      key->setKey(k);
      editor->handle(*key, *view);
    }
  }

  osg::ref_ptr<osgGA::GUIEventAdapter> event(osgGA::GUIEventAdapter::EventType type, float x, float y) {
    osg::ref_ptr<osgGA::GUIEventAdapter> e = new osgGA::GUIEventAdapter;
    e->setEventType(type);
    e->setX(x);
    e->setY(y);
    e->setWindowRectangle(0, 0, kW, kH);
    e->setInputRange(0, 0, kW, kH);
    return e;
  }

  // Seconds per frame over the pixels; the picks into out.
  double frames(const std::vector<std::pair<float, float>>& pixels, std::vector<std::pair<double, double>>& out) {
    using Clock = std::chrono::steady_clock;
    out.clear();
    const auto t0 = Clock::now();
    for (const auto& p : pixels) {
      osg::ref_ptr<osgGA::GUIEventAdapter> e = event(osgGA::GUIEventAdapter::FRAME, p.first, p.second);
      editor->handle(*e, *view);
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(pixels.size());
    for (const auto& p : pixels) {
      double x = 0, y = 0;
      editor->getObjectCoord(p.first, p.second, x, y, view.get());
      out.emplace_back(x, y);
    }
    return s;
  }

  // The same picks with the drawings picked through (every group's mask
  // opened).
  std::vector<std::pair<double, double>> fullPicks(const std::vector<std::pair<float, float>>& pixels) {
    for (osg::Group* g : {editor->getSegmentGroup(), editor->getPlanGroup(), editor->getCarMarkerGroup()})
      g->setNodeMask(~0u);
    std::vector<std::pair<double, double>> out;
    for (const auto& p : pixels) {
      double x = 0, y = 0;
      editor->getObjectCoord(p.first, p.second, x, y, view.get());
      out.emplace_back(x, y);
    }
    for (osg::Group* g : {editor->getSegmentGroup(), editor->getPlanGroup(), editor->getCarMarkerGroup()})
      g->setNodeMask(15);
    return out;
  }
};

std::vector<std::pair<float, float>> mousePixels(int count) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(0, EditorView::kW), y(0, EditorView::kH);
  std::vector<std::pair<float, float>> out;
  for (int k = 0; k < count; ++k) out.emplace_back(x(rng), y(rng));
  return out;
}

bool closePicks(const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b) {
  for (std::size_t k = 0; k < a.size(); ++k)
    if (std::abs(a[k].first - b[k].first) > 1e-3 || std::abs(a[k].second - b[k].second) > 1e-3) return false;
  return a.size() == b.size();
}

bool same(const std::vector<Piece>& a, const std::vector<Piece>& b) {
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].x2 != b[k].x2 || a[k].y2 != b[k].y2) return false;
  return a.size() == b.size();
}

void BM_PlanEdit(benchmark::State& state) {
  kvo::World world;
  constexpr int kPieces = 200;
  const PlanTables small = lattice(23), large = lattice(45);
  const std::vector<Piece> smallPieces = pieces(23, kPieces), largePieces = pieces(45, kPieces);
  PlanTables a, b;
  std::vector<Piece> fa, fb;
  double cellsSmall = 1e30, cellsLarge = 1e30, fullSmall = 0, fullLarge = 0;
  double pickSmall = 1e30, pickLarge = 1e30;
  // The editor writes its drawing log into the working folder.
  char folder[] = "/tmp/plan_edit.XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  const std::vector<std::pair<float, float>> pixels = mousePixels(400);
  std::vector<std::pair<double, double>> picks;
  for (auto _ : state) {
    {
      EditorView smallView(small), largeView(large);
      smallView.frames(pixels, picks);
      if (!closePicks(picks, smallView.fullPicks(pixels))) std::abort();
      largeView.frames(pixels, picks);
      if (!closePicks(picks, largeView.fullPicks(pixels))) {
        std::fprintf(stderr, "plan_edit: the picks differ\n");
        std::abort();
      }
      for (int r = 0; r < 9; ++r) {
        pickSmall = std::min(pickSmall, smallView.frames(pixels, picks));
        pickLarge = std::min(pickLarge, largeView.frames(pixels, picks));
      }
    }
    fullSmall = timed(small, smallPieces, Scan::Full, b, fb);
    timed(small, smallPieces, Scan::Cells, a, fa);
    const bool smallSame = makeStreetFile(a) == makeStreetFile(b) && same(fa, fb);
    fullLarge = timed(large, largePieces, Scan::Full, b, fb);
    timed(large, largePieces, Scan::Cells, a, fa);
    if (!smallSame || makeStreetFile(a) != makeStreetFile(b) || !same(fa, fb)) {
      std::fprintf(stderr, "plan_edit: the cells and the full scans differ\n");
      std::abort();
    }
    // The best of runs taken in turns, so a change of the machine's load
    // falls on both sizes alike.
    for (int r = 0; r < 9; ++r) {
      cellsSmall = std::min(cellsSmall, timed(small, smallPieces, Scan::Cells, a, fa));
      cellsLarge = std::min(cellsLarge, timed(large, largePieces, Scan::Cells, a, fa));
    }
  }
  state.counters["segments_small"] = small.l_st;
  state.counters["segments_large"] = large.l_st;
  state.counters["piece_us_small"] = cellsSmall * 1e6;
  state.counters["piece_us_large"] = cellsLarge * 1e6;
  state.counters["full_scan_us_small"] = fullSmall * 1e6;
  state.counters["full_scan_us_large"] = fullLarge * 1e6;
  state.counters["pick_us_small"] = pickSmall * 1e6;
  state.counters["pick_us_large"] = pickLarge * 1e6;
  state.counters["ratio_4000_vs_1000"] = (pickLarge + cellsLarge) / (pickSmall + cellsSmall);
}
BENCHMARK(BM_PlanEdit)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
