// Width transitions: where a widened segment meets its narrower neighbour
// end to end, its curb, pavement and lawn lines step back by the
// transition length and a diagonal curb, a pavement quadrilateral and a
// lawn piece close the step.
#include <osg/Geode>
#include <osg/MatrixTransform>

#include <cmath>
#include <cstdio>

#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

[[noreturn]] void structureError(int n) {
  char text[80];
  std::snprintf(text, sizeof text, "kvomake05(KVOtrapCount): contact structure error-%d", n);
  TukSysClass::fatal(55, text);
}

// Which ends a code asks for by its last digit: bit 1 end 1, bit 2 end 2.
int endsOf(int code) {
  if (code == -1) return 0;
  switch ((code < 0 ? -code : code) % 10) {
    case 1: case 3: return 1;
    case 2: case 4: return 2;
    case 5: case 6: return 3;
    default: return 0;
  }
}

}  // namespace

void Kvo1MakeClass::KVOtrapCount(int n_st, short tip_m, short tip_p, osg::Geode* geode,
                                 osg::MatrixTransform* transform) {
  RoadBuildState& rb = *build_;
  // 1.
  if (tip_m == -1 && tip_p == -1) return;
  if (tip_m != -1 && (tip_m < -936 || tip_m > -911))
    TukSysClass::fatal(55, "kvomake05(KVOtrapCount): tip_m<-936 or tip_m>-911");
  if (tip_p != -1 && (tip_p < 911 || tip_p > 936))
    TukSysClass::fatal(55, "kvomake05(KVOtrapCount): tip_p<911 or tip_p>936");

  // 2. A bus pocket gets no lawn pieces.
  const std::int32_t savedGaZab = tuning.ga_zab;
  if (rb.busPocket) tuning.ga_zab = 0;

  // 3. Neighbours at the ends asked for, each pointing back.
  const int wantP = endsOf(tip_p), wantM = endsOf(tip_m);
  int j1 = 0, k1 = 0, j2 = 0, k2 = 0;
  auto neighbour = [&](int end, int errLink, int errBack, int& j, int& k) {
    const int c = end == 1 ? c1st[n_st] : c2st[n_st];
    if (c >= 0) structureError(errLink);
    j = -c;
    if (c1st[j] == -n_st)
      k = 1;
    else if (c2st[j] == -n_st)
      k = 2;
    else
      structureError(errBack);
  };
  // Codes ending in 5 or 6 check both links before either neighbour.
  auto both = [&](int e1, int e2, int e3, int e4) {
    if (c1st[n_st] >= 0) structureError(e1);
    if (c2st[n_st] >= 0) structureError(e2);
    neighbour(1, e1, e3, j1, k1);
    neighbour(2, e2, e4, j2, k2);
  };
  if (wantP == 1) neighbour(1, 1, 2, j1, k1);
  if (wantM == 1) neighbour(1, 3, 4, j1, k1);
  if (wantP == 2) neighbour(2, 5, 6, j2, k2);
  if (wantM == 2) neighbour(2, 7, 8, j2, k2);
  if (wantP == 3) both(9, 10, 11, 12);
  if (wantM == 3) both(13, 14, 15, 16);

  // 4. Side points of the neighbours at their touching ends.
  double at1[12] = {}, at2[12] = {};
  if (j1) KVOgetSTsides(j1, static_cast<short>(k1), at1);
  if (j2) KVOgetSTsides(j2, static_cast<short>(k2), at2);

  const float dskos = tuning.trap_ratio * roadParm().laneWidth();
  // side 1 (s = 1) or side 2 (s = 2).
  auto side = [&](int s, int want) {
    double* br = s == 1 ? rb.br1i : rb.br2i;
    double* tr = s == 1 ? rb.tr1i : rb.tr2i;
    double* ga = s == 1 ? rb.ga1i : rb.ga2i;
    const char* tag = s == 1 ? "tip_p" : "tip_m";
    const double dx = br[0] - br[2], dy = br[1] - br[3];
    const double L = std::sqrt(dx * dx + dy * dy);
    char text[96];
    if (L < dskos + 1.0) {
      std::snprintf(text, sizeof text, "kvomake05(KVOtrapCount): dlen < dskos + 1.0 (%s)", tag);
      TukSysClass::fatal(55, text);
    }
    const double Dx = dskos / L * dx, Dy = dskos / L * dy;
    for (int end = 1; end <= 2; ++end) {
      if (!(want & end)) continue;
      const int j = end == 1 ? j1 : j2, k = end == 1 ? k1 : k2;
      if (j == 0) {
        std::snprintf(text, sizeof text, "kvomake05(KVOtrapCount): %s!=-1 but j%d%c==0", tag,
                      end, s == 1 ? 'p' : 'm');
        TukSysClass::fatal(55, text);
      }
      // The neighbour's side that continues this one: the same side when
      // the two run the same way through the joint (end 1 meets its end 2
      // or end 2 its end 1), else the other.
      const bool sameWay = end != k;
      const bool nbSide1 = (s == 1) == sameWay;
      const double* pts = end == 1 ? at1 : at2;
      const int o = nbSide1 ? 2 : 0;  // curb, pavement, lawn at o, o + 4, o + 8
      const double G[2] = {pts[o], pts[o + 1]};
      const double T[2] = {pts[o + 4], pts[o + 5]};
      const double A[2] = {pts[o + 8], pts[o + 9]};
      const int p = end == 1 ? 0 : 2;
      const double sg = end == 1 ? -1.0 : 1.0;
      for (double* line : {br, tr, ga}) {
        line[p] += sg * Dx;
        line[p + 1] += sg * Dy;
      }
      if (osg::Geometry* g = KVOprepBordSides(rb.curbSideColour, br[p], br[p + 1], G[0], G[1]))
        geode->addDrawable(g);
      if (osg::Geometry* g = KVOprepBordTop(rb.curbTopColour, br[p], br[p + 1], G[0], G[1]))
        geode->addDrawable(g);
      if (osg::Geometry* g =
              kvoPrepareTrotRect(br[p], br[p + 1], G[0], G[1], T[0], T[1], tr[p], tr[p + 1]))
        geode->addDrawable(g);
      if (tuning.ga_zab >= 1) {
        const double e1[4] = {br[p], br[p + 1], G[0], G[1]};
        const double e2[4] = {ga[p], ga[p + 1], A[0], A[1]};
        if (osg::MatrixTransform* t = KVOcreateGaRect(n_st, e1, e2, 0, 0)) transform->addChild(t);
      }
    }
  };
  // 5.-7.
  if (tip_p != -1) side(1, wantP);
  if (tip_m != -1) side(2, wantM);
  tuning.ga_zab = savedGaZab;
}
