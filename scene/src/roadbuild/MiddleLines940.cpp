// The dashed middle line between a type-940 lane and the main lanes: along
// the segment, pulled back and split before junctions as its code says, and
// around the arc of a junction corner.
#include <osg/LOD>
#include <osg/MatrixTransform>

#include <cmath>

#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

constexpr double kPullBack940 = 8.0;

bool pullsStart940(int code) {
  const int c = code < 0 ? -code : code;
  return c == 941 || c == 943 || c == 945 || c == 946;
}

bool pullsEnd940(int code) {
  const int c = code < 0 ? -code : code;
  return c == 942 || c == 944 || c == 945 || c == 946;
}

// Moves point p kPullBack940 metres towards q unless the line is no longer.
void pullBack940(double p[2], const double q[2]) {
  const double dx = q[0] - p[0], dy = q[1] - p[1], L = std::hypot(dx, dy);
  if (L <= kPullBack940) return;
  p[0] += kPullBack940 * dx / L;
  p[1] += kPullBack940 * dy / L;
}

// Adds a dashed piece, under its own LOD when lines take levels of detail.
void addDash940(Kvo1MakeClass& m, osg::MatrixTransform* t, osg::Node* n) {
  const Kvo2ParmClass& p = moduleParm();
  if (n && p.lodOn && p.lodRoad1 && m.lodScene && !m.roadBuild().sceneGrid) {
    auto* lod = new osg::LOD;
    lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
    lod->addChild(n, 0.0f, p.distRoad1);
    t->addChild(lod);
  } else if (n) {
    t->addChild(n);
  }
}

}  // namespace

void Kvo1MakeClass::KVOdraw940midOTR(int seg, double x1, double y1, double x2, double y2,
                                     osg::MatrixTransform* transform) {
  const RoadBuildState& rb = *build_;
  double a[2] = {x1, y1}, b[2] = {x2, y2};
  const int m = rb.is940m, p = rb.is940p;
  if ((m != -1 && pullsStart940(m)) || (p != -1 && pullsStart940(p))) pullBack940(a, b);
  if ((m != -1 && pullsEnd940(m)) || (p != -1 && pullsEnd940(p))) pullBack940(b, a);

  const bool at1 = seg >= 1 && seg <= l_st && c1st[seg] > 0 && p != -1;
  const bool at2 = seg >= 1 && seg <= l_st && c2st[seg] > 0 && m != -1;
  auto split = [&](int end, const double L[4]) {
    double dash[4], solid[4];
    const bool ok = KVOsplitDash(seg, end, L, dash, solid);
    if (osg::Node* n = KVOdashLine(tuning.mod_dash, dash[0], dash[1], dash[2], dash[3]))
      transform->addChild(n);
    if (!ok) return;
    if (osg::Node* n = KVOoneSolidLine(1, env_->w_line, solid[0], solid[1], solid[2], solid[3]))
      transform->addChild(n);
  };
  const double L[4] = {a[0], a[1], b[0], b[1]};
  if (at1 && at2) {
    const double mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
    const double h1[4] = {a[0], a[1], mx, my}, h2[4] = {mx, my, b[0], b[1]};
    split(1, h1);
    split(2, h2);
  } else if (at1) {
    split(1, L);
  } else if (at2) {
    split(2, L);
  } else {
    addDash940(*this, transform, KVOdashLine(1, a[0], a[1], b[0], b[1]));
  }
}

void Kvo1MakeClass::KVOdraw940midARC(int, short, const double points[][2],
                                     osg::MatrixTransform* transform) {
  for (int k = 0; k < tuning.nalc; ++k)
    addDash940(*this, transform,
               KVOdashLine(1, points[k][0], points[k][1], points[k + 1][0], points[k + 1][1]));
}
