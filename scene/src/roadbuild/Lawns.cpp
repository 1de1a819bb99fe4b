// Lawns: strips between two edges, corner triangles and fans, quads and
// bands between two arcs, each with the fences and trees ga_zab asks for.
// With the scene grid the lawn polygon goes to its cell and the makers
// answer null; without one they answer a transform holding the geode
// "geodeGr006", the fences and the trees.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <cmath>
#include <string>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneGrid.h>
#include "grid/GridEnv.h"
#include "grid/TreePlacement.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

// ga_zab 2 asks for fences, 3 for trees and 4 for both; another value leaves bare grass.
bool withFences(int ga_zab) { return ga_zab == 2 || ga_zab == 4; }
bool withTrees(int ga_zab) { return ga_zab == 3 || ga_zab == 4; }

// The lawn geode over the points (x, y pairs) as one polygon.
osg::Geode* lawnGeode(const std::vector<double>& xy, double z, osg::StateSet* stateSet) {
  // The points must come in outline order, since they become one polygon as they stand. A last
  // coordinate without its pair is ignored.
  auto* v = new osg::Vec3Array;
  for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
    v->push_back(osg::Vec3(static_cast<float>(xy[k]), static_cast<float>(xy[k + 1]),
                           static_cast<float>(z)));
  auto* g = new osg::Geometry;
  g->setVertexArray(v);
  // One white colour and one upward normal serve the whole polygon through BIND_OVERALL, so these
  // two arrays keep a single element whatever the number of points.
  auto* c = new osg::Vec4ubArray;
  c->push_back(osg::Vec4ub(255, 255, 255, 255));
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  auto* n = new osg::Vec3Array;
  n->push_back(osg::Vec3(0, 0, 1));
  g->setNormalArray(n, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_POLYGON, 0, static_cast<GLsizei>(v->size())));
  auto* geode = new osg::Geode;
  geode->setName("geodeGr006");
  geode->setDataVariance(osg::Object::STATIC);
  geode->setStateSet(stateSet);
  geode->addDrawable(g);
  return geode;
}

double dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

// ---- strips ----

osg::MatrixTransform* Kvo1MakeClass::KVOcreateGaRect(int seg, const double e1[4],
                                                     const double e2[4], int closeStart,
                                                     int closeEnd) {
  // The wrapper is answered even when the strip maker gives null, so a caller has to look at the
  // child count instead of testing for null, as KVOlawnStrips does when a grid is in use.
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  osg::Node* piece = nullptr;
  // Crossing lines win over a stop record. Segment 0 skips both lookups and gets the plain strip.
  if (seg != 0 && !crossingLinesOf(seg).empty())
    piece = KVOcreateGaRectCMS(seg, e1, e2, closeStart, closeEnd);
  else if (seg != 0 && stopRecordOf(seg) >= 0)
    piece = KVOcreateGaRectTAS(seg, e1, e2, closeStart, closeEnd);
  else
    piece = KVOcreateGaRect1(e1, e2, closeStart, closeEnd);
  if (piece) t->addChild(piece);
  return t.release();
}

osg::Node* Kvo1MakeClass::KVOcreateGaRect1(const double e1[4], const double e2[4], int closeStart,
                                           int closeEnd) {
  RoadBuildState& rb = *build_;
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  auto add = [&t](osg::Node* n) {
    if (n) t->addChild(n);
  };
  if (withFences(tuning.ga_zab)) {
    // The long fence follows e2 and e1 gets none; the closing fences run across the strip's ends
    // from e1 to e2.
    add(prepFenceGeometry(e2[0], e2[1], e2[2], e2[3]));
    if (closeStart == 1) add(prepFenceGeometry(e1[0], e1[1], e2[0], e2[1]));
    if (closeEnd == 1) add(prepFenceGeometry(e1[2], e1[3], e2[2], e2[3]));
  }
  const double d = tuning.dis_trees_a;
  // A spacing of 0 or less would never leave the row: no trees then.
  if (withTrees(tuning.ga_zab) && d > 0) {
    const double m1x = (e1[0] + e2[0]) / 2, m1y = (e1[1] + e2[1]) / 2;
    const double m2x = (e1[2] + e2[2]) / 2, m2y = (e1[3] + e2[3]) / 2;
    const double L = dist(m1x, m1y, m2x, m2y);
    // Trees stand on the middle line every d, the last one more than 0.2 d short of the end: with
    // d = 10 and L = 35 they come at 10, 20 and 30. With L = 0 the condition fails at once, so the
    // divisions by L are not reached.
    for (int k = 1; k * d + 0.2 * d < L; ++k)
      add(placeTree(*env_, rb.sceneGrid, m1x + k * d * (m2x - m1x) / L,
                    m1y + k * d * (m2y - m1y) / L, rb.treeWidth, rb.treeHeight, 1,
                    rb.treeStateSet));
  }
  // Fences and trees are asked for above this branch because it returns early; moved below it,
  // they would be skipped whenever there is a grid.
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoCreateGaRect(e1, e2);
    return nullptr;
  }
  add(lawnGeode({e1[0], e1[1], e1[2], e1[3], e2[2], e2[3], e2[0], e2[1]}, env_->z_gazon,
                rb.lawnStateSet));
  // release() gives up the reference without deleting the node, so the receiver must hang it into
  // the scene or hold it in a ref_ptr.
  return t.release();
}

osg::MatrixTransform* Kvo1MakeClass::KVOcreateGaRectCMS(int seg, const double e1[4],
                                                        const double e2[4], int closeStart,
                                                        int closeEnd) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  auto add = [&t](osg::Node* n) {
    if (n) t->addChild(n);
  };
  // A find in the range 952 to 959 leaves the strip uncut, whatever crossing lines the segment
  // has.
  if (KVOchkW4(seg, 952, 959) != -1) {
    add(KVOcreateGaRect1(e1, e2, closeStart, closeEnd));
    return t.release();
  }
  const std::vector<int>& lines = crossingLinesOf(seg);
  if (lines.size() > 11) TukSysClass::fatal(55, "k_cms>=10");
  // Nearest first from the strip's start; equal distances keep file order.
  const double sx = (e1[0] + e2[0]) / 2, sy = (e1[1] + e2[1]) / 2;
  std::vector<int> order(lines);
  std::vector<double> far(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int m = order[k];
    // Distance from the strip's start to the middle of each line. The pieces are cut off one after
    // another from that end, so lines taken out of order would make a piece run backwards.
    far[k] = dist(sx, sy, (mms_x1[m] + mms_x2[m]) / 2, (mms_y1[m] + mms_y2[m]) / 2);
  }
  // Selection sort that swaps both arrays together, so far[k] keeps belonging to order[k].
  for (std::size_t a = 0; a < order.size(); ++a) {
    std::size_t best = a;
    for (std::size_t b = a + 1; b < order.size(); ++b)
      if (far[b] < far[best]) best = b;
    std::swap(order[a], order[best]);
    std::swap(far[a], far[best]);
  }
  double a1[2] = {e1[0], e1[1]}, a2[2] = {e2[0], e2[1]};  // start of the current piece
  int close = closeStart;
  for (int m : order) {
    double X1, Y1, X2, Y2;
    const bool c1 = KVOperesLines(mms_x1[m], mms_y1[m], mms_x2[m], mms_y2[m], e1[0], e1[1], e1[2],
                                  e1[3], &X1, &Y1);
    const bool c2 = KVOperesLines(mms_x1[m], mms_y1[m], mms_x2[m], mms_y2[m], e2[0], e2[1], e2[2],
                                  e2[3], &X2, &Y2);
    if (!c1 || !c2) {
      // A line along the lawn cannot cut it: the lawn stays whole there.
      TukSysClass::tukBox(55, 0, 1, "KVOcreateGaRect: BAD peres(1) mms[]");
      continue;
    }
    // (ux, uy) is square to the crossing line and 4 long. For a line from (0, 0) to (0, 10) the
    // angle is -90 degrees, which gives (-4, 0).
    const double a = std::atan2(Y1 - Y2, X2 - X1), ux = 4 * std::sin(a), uy = 4 * std::cos(a);
    const double mx = (X1 + X2) / 2, my = (Y1 + Y2) / 2;
    // The sign makes s * u point back to the strip's start. In the same example with the start at
    // x = -50, the point at -4 is nearer than the one at 4, so s is 1 and the piece ends at x =
    // -4.
    const double s = dist(sx, sy, mx - ux, my - uy) < dist(sx, sy, mx + ux, my + uy) ? -1 : 1;
    const double p1[4] = {a1[0], a1[1], X1 + s * ux, Y1 + s * uy};
    const double p2[4] = {a2[0], a2[1], X2 + s * ux, Y2 + s * uy};
    add(KVOcreateGaRect1(p1, p2, closeStart, 1));
    // The next piece starts 4 beyond the line on both edges, which leaves a gap 8 wide around the
    // crossing.
    a1[0] = X1 - s * ux, a1[1] = Y1 - s * uy;
    a2[0] = X2 - s * ux, a2[1] = Y2 - s * uy;
    close = 1;
  }
  // The rest of the strip, from the last gap to its end. If no line cut it, this is the whole
  // strip with the caller's own closeStart.
  const double p1[4] = {a1[0], a1[1], e1[2], e1[3]};
  const double p2[4] = {a2[0], a2[1], e2[2], e2[3]};
  add(KVOcreateGaRect1(p1, p2, close, closeEnd));
  return t.release();
}

// ---- corner shapes ----

osg::Node* Kvo1MakeClass::kvoCreateGaSec2(double ax, double ay, double x1, double y1, double x2,
                                          double y2) {
  // A triangle with its apex at (ax, ay): the fence stands on the side opposite the apex, and the
  // two sides that meet there stay open.
  RoadBuildState& rb = *build_;
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  if (withFences(tuning.ga_zab))
    if (osg::Node* f = prepFenceGeometry(x1, y1, x2, y2)) t->addChild(f);
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoCreateGaSec2(ax, ay, x1, y1, x2, y2);
    return nullptr;
  }
  t->addChild(lawnGeode({x1, y1, x2, y2, ax, ay}, env_->z_gazon, rb.lawnStateSet));
  return t.release();
}

osg::Node* Kvo1MakeClass::kvoCreateGaSec3(double ax, double ay, const double p[5][2]) {
  // A fan from the apex over five points in arc order. Fences follow the four edges of the arc,
  // not the two sides that lead to the apex.
  RoadBuildState& rb = *build_;
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  if (withFences(tuning.ga_zab))
    for (int k = 0; k < 4; ++k)
      if (osg::Node* f = prepFenceGeometry(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]))
        t->addChild(f);
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoCreateGaSec3(ax, ay, &p[0][0]);
    return nullptr;
  }
  std::vector<double> xy = {ax, ay};
  for (int k = 0; k < 5; ++k) xy.insert(xy.end(), {p[k][0], p[k][1]});
  t->addChild(lawnGeode(xy, env_->z_gazon, rb.lawnStateSet));
  return t.release();
}

osg::Node* Kvo1MakeClass::kvoCreateGaPol2(const double e1[4], const double e2[4]) {
  RoadBuildState& rb = *build_;
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  if (withFences(tuning.ga_zab))
    if (osg::Node* f = prepFenceGeometry(e2[0], e2[1], e2[2], e2[3])) t->addChild(f);
  const double d = tuning.dis_trees_a;
  if (withTrees(tuning.ga_zab) && d > 0) {
    const double m1x = (e1[0] + e2[0]) / 2, m1y = (e1[1] + e2[1]) / 2;
    const double m2x = (e1[2] + e2[2]) / 2, m2y = (e1[3] + e2[3]) / 2;
    // One tree at most, in the middle of the quad, and only if the middle line is longer than d /
    // 1.5: with d = 10 a length of 7 gets one, a length of 6 does not.
    const double B = dist(m1x, m1y, m2x, m2y);
    // A quad without length holds no tree (and no division by zero).
    if (B > 0 && d / B < 1.5)
      if (osg::Node* n = placeTree(*env_, rb.sceneGrid, (m1x + m2x) / 2, (m1y + m2y) / 2,
                                   rb.treeWidth, rb.treeHeight, 1, rb.treeStateSet))
        t->addChild(n);
  }
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoCreateGaPol2(e1, e2);
    return nullptr;
  }
  // The second edge is walked against the first, e1 start, e2 start, e2 end, e1 end, so that the
  // outline does not cross itself.
  t->addChild(lawnGeode({e1[0], e1[1], e2[0], e2[1], e2[2], e2[3], e1[2], e1[3]}, env_->z_gazon,
                        rb.lawnStateSet));
  return t.release();
}

osg::Node* Kvo1MakeClass::kvoCreateGaPol3(const double I[5][2], const double O[5][2],
                                          int fenceArc2) {
  RoadBuildState& rb = *build_;
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  if (withFences(tuning.ga_zab)) {
    const double(*A)[2] = fenceArc2 == 1 ? O : I;
    for (int k = 0; k < 4; ++k)
      if (osg::Node* f = prepFenceGeometry(A[k][0], A[k][1], A[k + 1][0], A[k + 1][1]))
        t->addChild(f);
  }
  const double d = tuning.dis_trees_a;
  if (withTrees(tuning.ga_zab) && d > 0) {
    auto tree = [&](double x, double y) {
      if (osg::Node* n = placeTree(*env_, rb.sceneGrid, x, y, rb.treeWidth, rb.treeHeight, 1,
                                   rb.treeStateSet))
        t->addChild(n);
    };
    auto quadMean = [&](int k, double& x, double& y) {
      x = (O[k][0] + O[k + 1][0] + I[k][0] + I[k + 1][0]) / 4;
      y = (O[k][1] + O[k + 1][1] + I[k][1] + I[k + 1][1]) / 4;
    };
    // Walk the band from its last quad back; an edge of no length (with
    // nothing carried over) holds no tree.
    auto fits = [d](double len, double factor) { return len > 0 && d / len < factor; };
    // acc carries the length of outer edges passed without a tree; a tree needs more than d / 1.8.
    // With d = 10 and four edges of 4, quad 3 is too short, quad 2 reaches 8 and gets a tree, then
    // quad 1 is too short again and quad 0 gets the second.
    double acc = 0, total = 0;
    bool placed = false;
    for (int k = 3; k >= 0; --k) {
      const double len = dist(O[k][0], O[k][1], O[k + 1][0], O[k + 1][1]);
      total += len;
      if (fits(len + acc, 1.8)) {
        double x, y;
        quadMean(k, x, y);
        tree(x, y);
        placed = true;
        acc = 0;
      } else {
        acc += len;
      }
    }
    // A band too short for the walk still gets one tree at its middle if the whole outer arc is
    // longer than d / 3: with d = 10 and four edges of 1, the total of 4 is enough.
    if (!placed && fits(total, 3))
      tree((I[2][0] + O[2][0]) / 2, (I[2][1] + O[2][1]) / 2);
  }
  if (rb.sceneGrid) {
    rb.sceneGrid->kvoCreateGaPol3(&I[0][0], &O[0][0]);
    return nullptr;
  }
  std::vector<double> xy;
  // Out along O and back along I, so the ten points go once round the band.
  for (int k = 0; k < 5; ++k) xy.insert(xy.end(), {O[k][0], O[k][1]});
  for (int k = 4; k >= 0; --k) xy.insert(xy.end(), {I[k][0], I[k][1]});
  t->addChild(lawnGeode(xy, env_->z_gazon, rb.lawnStateSet));
  return t.release();
}
