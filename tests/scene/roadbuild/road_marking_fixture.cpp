/*
 * Brings a test network through the road passes up to a segment's axis lines and reads back what
 * later passes draw. A test calls start for each network, then upToDividers for a segment, then
 * the pass it looks at. The result comes from pieces, or from gridQuads when lines go to the grid.
 * Call useGrid after start, which clears the grid pointers.
 */
#include "road_marking_fixture.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LOD>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "grid/RoadLine.h"

double MarkPiece::length() const { return std::hypot(x2 - x1, y2 - y1); }

void MarkingTest::TearDown() {
  closeFiles();
  rb_.sceneGrid = nullptr;
  rb_.gridHolder = nullptr;
  model_.freeX05();
  PassTest::TearDown();
}

void MarkingTest::start(const scenegen::Network& net, int cb) {
  // A test may start several networks in turn.
  closeFiles();
  if (rb_.ballo_wcp) model_.freewcp();
  rb_.sceneGrid = nullptr;
  rb_.gridHolder = nullptr;
  open(net, cb);
  model_.AlloTMVstCut();
  // Both are last indices, so -1 means empty; 0 would claim one entry.
  model_.l_asol = model_.l_xsol = -1;
}

void MarkingTest::upToDividers(int i) {
  // A failed fit leaves only this function; the caller runs on unless it checks for fatal
  // failures.
  ASSERT_TRUE(fit(i));
  model_.KVOaxisLines(i);
  marking_->removeChildren(0, marking_->getNumChildren());
}

void MarkingTest::useGrid() {
  grid_ = new SceneGrid;
  grid_->init(-1000, -1000, 1000, 1000, 2, 2);
  rb_.gridHolder = grid_;
  rb_.sceneGrid = grid_.get();
}

namespace {

void addPiece(std::vector<MarkPiece>& out, osg::Node* n, double range) {
  auto* g = dynamic_cast<osg::Geode*>(n);
  if (!g || g->getNumDrawables() == 0) return;
  const osg::Geometry* geom = g->getDrawable(0)->asGeometry();
  const auto* v = static_cast<const osg::Vec3Array*>(geom->getVertexArray());
  const auto* c = static_cast<const osg::Vec4ubArray*>(geom->getColorArray());
  MarkPiece p;
  // Only the first vertex's red value decides; a piece without a colour array counts as dashed.
  p.solid = c && (*c)[0].r() == 150;
  p.range = range;
  // Vertices 0 and 1 form one end, 2 and 3 the other. Corners (0, -0.1), (0, 0.1), (10, 0.1), (10,
  // -0.1) give a piece from (0, 0) to (10, 0).
  const osg::Vec3 a = ((*v)[0] + (*v)[1]) / 2, b = ((*v)[2] + (*v)[3]) / 2;
  p.x1 = a.x(), p.y1 = a.y(), p.x2 = b.x(), p.y2 = b.y();
  out.push_back(p);
}

}  // namespace

std::vector<MarkPiece> MarkingTest::pieces() const {
  std::vector<MarkPiece> out;
  for (unsigned k = 0; k < marking_->getNumChildren(); ++k) {
    osg::Node* n = marking_->getChild(k);
    if (auto* lod = dynamic_cast<osg::LOD*>(n)) {
      addPiece(out, lod->getChild(0), lod->getMaxRange(0));
    } else if (auto* t = dynamic_cast<osg::MatrixTransform*>(n)) {
      for (unsigned j = 0; j < t->getNumChildren(); ++j) addPiece(out, t->getChild(j), -1);
    } else {
      addPiece(out, n, -1);
    }
  }
  return out;
}

int MarkingTest::gridQuads(int mode) const {
  int n = 0;
  for (const auto& cell : grid_->roadLineCells) {
    // Any negative mode selects the solid lines. Four vertices make one quad.
    const CellKind& k = mode < 0 ? cell->geomOneSolid : cell->geomDash[mode];
    n += k.verts ? static_cast<int>(k.verts->size()) / 4 : 0;
  }
  return n;
}

::testing::AssertionResult pieceAt(const MarkPiece& p, bool solid, double x1, double y1, double x2,
                                   double y2, double tol) {
  // Ends are compared in drawing order, so the same line drawn backwards fails.
  const double got[4] = {p.x1, p.y1, p.x2, p.y2}, want[4] = {x1, y1, x2, y2};
  bool ok = p.solid == solid;
  for (int k = 0; k < 4; ++k) ok = ok && std::fabs(got[k] - want[k]) <= tol;
  if (ok) return ::testing::AssertionSuccess();
  std::ostringstream s;
  s << (p.solid ? "solid" : "dashed") << " (" << p.x1 << ", " << p.y1 << ", " << p.x2 << ", "
    << p.y2 << ") want " << (solid ? "solid" : "dashed") << " (" << x1 << ", " << y1 << ", " << x2
    << ", " << y2 << ")";
  return ::testing::AssertionFailure() << s.str();
}
