// Rows of trees in a zone: a first row along each chosen side, then further
// rows inwards until the requested number is laid or the zone is full.
#include <manipulators/PlanTrees.h>

#include <cmath>

#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/AttachmentCodec.h>

namespace planedit {

namespace {

struct Pt {
  double x = 0, y = 0;
};
Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }
double len(Pt a) { return std::hypot(a.x, a.y); }

bool positive(double v) { return std::isfinite(v) && v > 0; }

// Lays one row and appends its record when it has trees.
bool layRow(Pt a, Pt b, int s, const TreeRowParams& p, double dbeg, double btma, TreeFile& out) {
  float xt[kMaxTreesLane], yt[kMaxTreesLane];
  int n = 0;
  if (!plTreeLane(a.x, a.y, b.x, b.y, p.brat[s], p.laneShift[s], dbeg, p.btmi[s], btma, xt, yt, n)) {
    if (!out.longRowShown) TukSysClass::tukBox0("PLMAN01(plTreeLane): ERROR: ltar>=MAX_TREES_LANE");
    out.longRowShown = true;
    return false;
  }
  if (n == 0) return false;
  kvo1make::TreeRow row;
  const std::int16_t(*pct[6])[4] = {p.kindPct1, p.kindPct2, p.kindPct3, p.kindPct4, p.kindPct5, p.kindPct6};
  for (int k = 0; k < 4; ++k) {
    row.kindOn[k] = p.kindOn[k][s] ? 1 : 0;
    row.kindSw1[k] = p.kindSw1[k][s] ? 1 : 0;
    row.kindSw2[k] = p.kindSw2[k][s] ? 1 : 0;
    row.kindSw3[k] = p.kindSw3[k][s] ? 1 : 0;
    row.kindSize1[k] = p.kindSize1[k][s];
    row.kindSize2[k] = p.kindSize2[k][s];
    for (int i = 0; i < 6; ++i) row.kindPct[i][k] = pct[i][k][s];
  }
  for (int i = 0; i < n; ++i) row.trees.push_back({xt[i], yt[i]});
  out.bytes += kvo1make::encodeTreeRows({{row}}, false);
  return true;
}

}  // namespace

bool plTreeLane(double x1, double y1, double x2, double y2, bool brat, bool noRandomStart, double dbeg,
                double btmi, double btma, float xt[kMaxTreesLane], float yt[kMaxTreesLane], int& ltar) {
  ltar = 0;
  const double dlen = std::hypot(x2 - x1, y2 - y1);
  // Spacings that do not advance would fill the row without end.
  if (!positive(btmi) || !positive(btma) || !std::isfinite(dbeg)) return true;
  if (!(dlen > 0) || !std::isfinite(dlen) || dlen < btmi || dlen < dbeg) return true;
  // A largest spacing below the smallest would draw starts before the row.
  if (btma < btmi) btma = btmi;
  double dsum = dbeg;
  if (brat && !noRandomStart) dsum = dbeg + (kvo::rand15() % 6) * (btma - btmi) / 5;
  for (;;) {
    const double f = dsum / dlen;
    xt[ltar] = static_cast<float>(x1 + f * (x2 - x1));
    yt[ltar] = static_cast<float>(y1 + f * (y2 - y1));
    if (++ltar >= kMaxTreesLane) {
      ltar = 0;
      return false;
    }
    const double dcur = brat ? btmi + (kvo::rand15() % 6) * (btma - btmi) / 5 : (btmi + btma) / 2;
    double next = dsum + dcur;
    if (dlen < next + btmi / 2) {
      next = dsum + btmi;
      if (dlen < next + btmi) return true;
    }
    dsum = next;
  }
}

int PLrectTrees(const double xrt[4], const double yrt[4], const TreeRowParams& p, TreeFile& out) {
  const Pt c[4] = {{xrt[0], yrt[0]}, {xrt[1], yrt[1]}, {xrt[2], yrt[2]}, {xrt[3], yrt[3]}};
  const Pt d01 = c[0] - c[1], d12 = c[1] - c[2];
  const double l01 = len(d01), l12 = len(d12);
  // The zone is taken as a parallelogram on sides 0 and 1: without both
  // there is no direction to lay rows in.
  if (!positive(l01) || !positive(l12)) return 0;
  const Pt a3 = d01 * (p.drt[3] / l01), a1 = d01 * (p.drt[1] / l01);
  const Pt p0 = d12 * (p.drt[0] / l12), p2 = d12 * (p.drt[2] / l12);
  const Pt P0 = c[0] - p0 - a3, P1 = c[1] - p0 + a1, P2 = c[2] + p2 + a1, P3 = c[3] + p2 - a3;
  const double dins1 = len(P0 - P1), dins2 = len(P1 - P2);
  // Ends of the innermost rows of the sides laid so far, and how far sides
  // 0 and 1 went inwards.
  Pt P0i = P0, P1i = P1, P2i = P2, P3i = P3;
  double acc0 = 0, acc1 = 0;
  bool full = false;
  int written = 0;
  for (int s = 0; s < 4 && !full; ++s) {
    if (!p.sideOn[s] || !positive(p.btmi[s]) || !positive(p.btma[s])) continue;
    const double btmi = p.btmi[s], btmaBase = p.btma[s];
    // Start and end of the first row, the unit offset of further rows and
    // the room they have.
    Pt a, b, dir;
    double room;
    switch (s) {
      case 0: a = P0, b = P1, dir = d12 * (-1 / l12), room = dins2; break;
      case 1: a = P1i, b = P2, dir = d01 * (1 / l01), room = dins1; break;
      case 2: a = P2i, b = P3, dir = d12 * (1 / l12), room = dins2 - acc0 - p.lmin[2] / 2; break;
      default: a = P3i, b = P0i, dir = d01 * (-1 / l01), room = dins1 - acc1 - p.lmin[3] / 2; break;
    }
    if (layRow(a, b, s, p, btmi / 2, btmaBase, out)) ++written;
    int first = 2, last = p.k2[s];
    if (p.laneRnd[s]) {
      const int jjnd = p.k2[s] - p.k1[s] + 1;
      first = p.k1[s];
      last = first - 1;
      if (jjnd > 0) {
        const int span = static_cast<int>(1.5 * jjnd);
        int iind = kvo::rand15() % span;
        if (iind > jjnd - 1) iind = jjnd - 1;
        last = first + iind;
      }
    }
    double acc = 0;
    bool shifted = true;
    for (int row = first; row <= last; ++row) {
      const double step =
          p.stepRnd[s] ? p.lmin[s] + (kvo::rand15() % 6) * (p.lmax[s] - p.lmin[s]) / 5 : (p.lmin[s] + p.lmax[s]) / 2;
      // Rows that do not move inwards would all lie on one another.
      if (!positive(step)) break;
      const double d = acc + step;
      if (d > room) {
        full = true;
        break;
      }
      acc = d;
      const double dbeg = p.laneShift[s] && shifted ? btmi / 2 + (btmi + btmaBase) / 4 : btmi / 2;
      shifted = !shifted;
      double btma = btmaBase;
      if (p.brat[s] && btmi < btmaBase) {
        btma = btmaBase - (kvo::rand15() % 5) * (btmaBase - btmi) / 8;
        if (btma < btmi) btma = btmi;
      }
      const Pt o = dir * d;
      if (layRow(a + o, b + o, s, p, dbeg, btma, out)) ++written;
    }
    const Pt o = dir * acc;
    switch (s) {
      case 0: P0i = P0 + o, P1i = P1 + o, acc0 = acc; break;
      case 1: P2i = P2 + o, acc1 = acc; break;
      case 2: P3i = P3 + o; break;
      default: break;
    }
  }
  return written;
}

void appendZoneRecord(std::string& out, std::int16_t glawn, std::int32_t flag1, std::int32_t flag2,
                      std::int32_t flag3, const double x[4], const double y[4]) {
  kvo1make::LawnZone z;
  z.lawn = glawn;
  z.closeEnd = flag1;
  z.fences = flag2;
  z.closeStart = flag3;
  for (int k = 0; k < 4; ++k) {
    z.x[k] = static_cast<float>(x[k]);
    z.y[k] = static_cast<float>(y[k]);
  }
  out += kvo1make::encodeLawnZones({{z}}, false);
}

}  // namespace planedit
