// Border lines of a segment end: fitting to a segment that continues the
// road, to the arm pairs of a junction, and the plane geometry the
// pavement and lawn pieces use at segment ends.
#include <cmath>

#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace kvo1make {

// Fits the border, pavement and lawn lines of a segment end to the segments that meet it there.
// For a bend, the sides of both segments are matched, their lines crossed, and the results written
// to the shared build state, either as moved line ends or as separate corner lines. A junction end
// runs the same bend routine against one arm and then takes back the side that arm does not bound.
// The last part is plane geometry that trims a pair of lines by a parallel offset. Sides are signs
// relative to a directed line, so the direction chosen for each axis matters throughout.
double sideValue(double ax, double ay, double bx, double by, double qx, double qy) {
  return (ay - by) * qx + (bx - ax) * qy + (ax * by - ay * bx);
}

// With a = (0,0) and b = (1,0), the point (5,2) gives the value 2 and so side 1, the left of the
// direction a to b. Zero means exactly on the line, without tolerance.
int sideOf(double ax, double ay, double bx, double by, double qx, double qy) {
  const double v = sideValue(ax, ay, bx, by, qx, qy);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The sign is dropped, so -925 and 925 both give 2. Codes outside 910..938 give 0, which callers
// turn into no widening.
int widenClass(int code) {
  const int c = code < 0 ? -code : code;
  if (c >= 910 && c <= 919) return 1;
  if (c >= 920 && c <= 929) return 2;
  if (c >= 930 && c <= 938) return 3;
  return 0;
}

// Indexes outside 0..8 never reach the width table and count as zero width.
float cpWidth(int k) { return k >= 0 && k <= 8 ? parm().KVO2widthCP(k) : 0.0f; }
}  // namespace kvo1make

namespace {

void copyLine(double dst[4], const double src[4]) {
  for (int k = 0; k < 4; ++k) dst[k] = src[k];
}

// Four zeros are the mark for "no line"; whoever clears a line relies on this test to have it
// skipped.
bool lineEmpty(const double L[4]) { return L[0] == 0 && L[1] == 0 && L[2] == 0 && L[3] == 0; }

// num is the border (1 or 2) and kon the segment end: br1c and br2c belong to border 1, br3c and
// br4c to border 2.
double* cornerLine(SegmentState& s, int num, int kon) {
  if (num == 1) return kon == 1 ? s.br1c : s.br2c;
  return kon == 1 ? s.br3c : s.br4c;
}

void setCornerFlags(Tuning& t, int num, int kon) {
  if (num == 1 && kon == 1) t.cut_11a = t.cut_11b = 1;
  if (num == 1 && kon == 2) t.cut_12a = t.cut_12b = 1;
  if (num == 2 && kon == 1) t.cut_21a = t.cut_21b = 1;
  if (num == 2 && kon == 2) t.cut_22a = t.cut_22b = 1;
}

}  // namespace

// Width of one side measured from the axis: lanes times lane width. A negative t2st is the negated
// partition index, so -3 adds the width of partition 3.
float Kvo1MakeClass::KVOww(int seg) const {
  float w = static_cast<float>(t1st[seg]) * static_cast<float>(tuning.w_lane);
  if (t2st[seg] < 0) w += cpWidth(-t2st[seg]);
  return w;
}

// Makes the corner line of border num at end kon. (xper, yper) is where border i and border j
// cross; both borders are cut at distance K from it, and the corner line runs from the cut on i to
// the middle between the two cuts. The borders themselves stay as they are.
bool Kvo1MakeClass::KVOcutOneBrd(int mod, int nfar, int num, int kon, double wcut, double xper,
                                 double yper, double xib1, double yib1, double xib2, double yib2,
                                 double xjb1, double yjb1, double xjb2, double yjb2) {
  auto d2 = [&](double x, double y) { return (x - xper) * (x - xper) + (y - yper) * (y - yper); };
  double fix = xib1, fiy = yib1, fjx = xjb1, fjy = yjb1;
  // The ends farther from the crossing give the directions in which the two borders leave the
  // corner, whatever order their points are stored in.
  if (d2(xib2, yib2) > d2(xib1, yib1)) fix = xib2, fiy = yib2;
  if (d2(xjb2, yjb2) > d2(xjb1, yjb1)) fjx = xjb2, fjy = yjb2;
  const double ang = KVOangle1(fix, fiy, xper, yper, fjx, fjy, xper, yper);
  const double half = ang * 3.141592653 / 180.0 * 0.5;
  double K;
  // Here K makes half the distance between the two cuts equal (ang/90) * k * wcut. At 90 degrees
  // with k = 1 and wcut = 7, K is 7 / sin 45, about 9.9.
  if (nfar == 0) {
    const double k = mod == 0 ? tuning.cut_k1 : tuning.cut_k2;
    const double s = std::sin(half);
    if (s == 0.0) {
      TukSysClass::tukBox0("KVOcutOneBrd error: sin==0.0");
      return false;
    }
    K = (ang / 90.0) * k * wcut / s;
  } else {
    const double c = std::cos(half);
    if (c == 0.0) {
      TukSysClass::tukBox0("KVOcutOneBrd error: cos==0.0");
      return false;
    }
    // Dividing by the cosine puts the middle of the two cuts exactly wcut from the crossing,
    // measured along the bisector.
    K = wcut / c;
  }
  auto toward = [&](double fx, double fy, double& cx, double& cy) {
    const double dx = fx - xper, dy = fy - yper, L = std::sqrt(dx * dx + dy * dy);
    cx = xper;
    cy = yper;
    // A border whose far end lies on the crossing has no direction; its cut stays at the crossing
    // instead of dividing by zero.
    if (L > 0) {
      cx += K * dx / L;
      cy += K * dy / L;
    }
  };
  double cix, ciy, cjx, cjy;
  toward(fix, fiy, cix, ciy);
  toward(fjx, fjy, cjx, cjy);
  double* C = cornerLine(*build_, num, kon);
  C[0] = cix;
  C[1] = ciy;
  C[2] = (cix + cjx) * 0.5;
  C[3] = (ciy + cjy) * 0.5;
  setCornerFlags(tuning, num, kon);
  return true;
}

// Numbers the corner line on the outer side of the bend, the one away from segment index: 1 to 4
// stand for br1c to br4c. Needs the corner lines of end kon already made, because their first
// points tell which side each border is on. Returns 0 when the segments are in line or on an
// error.
int Kvo1MakeClass::KVOgetFarCut(int kon, int iii, int index) {
  RoadBuildState& rb = *build_;
  const double jx = kon == 1 ? x1st[iii] : x2st[iii];
  const double jy = kon == 1 ? y1st[iii] : y2st[iii];
  double fx, fy;
  // Ends are compared exactly, so joined segments must carry identical coordinates, not merely
  // close ones.
  if (x1st[index] == jx && y1st[index] == jy) {
    fx = x2st[index];
    fy = y2st[index];
  } else if (x2st[index] == jx && y2st[index] == jy) {
    fx = x1st[index];
    fy = y1st[index];
  } else {
    TukSysClass::tukBox(9, 0, 1, "(KVOgetFarCut)");
    return 0;
  }
  const double ax = x1st[iii], ay = y1st[iii], bx = x2st[iii], by = y2st[iii];
  const double* r1 = kon == 1 ? rb.br1c : rb.br2c;
  const double* r2 = kon == 1 ? rb.br3c : rb.br4c;
  const int zf = sideOf(ax, ay, bx, by, fx, fy);
  if (zf == 0) return 0;
  const int z1 = sideOf(ax, ay, bx, by, r1[0], r1[1]);
  if (z1 == 0) {
    TukSysClass::tukBox0("KVOgetFarCut error: z_otk_1==0");
    return 0;
  }
  if (sideOf(ax, ay, bx, by, r2[0], r2[1]) == 0) {
    TukSysClass::tukBox0("KVOgetFarCut error: z_otk_2==0");
    return 0;
  }
  // If border 1's corner is on the side the road turns to, the outer corner belongs to border 2: 3
  // at end 1, 4 at end 2.
  if (kon == 1) return zf == z1 ? 3 : 1;
  return zf == z1 ? 4 : 2;
}

namespace {

// The joint of segment i's end kon with segment j, the continuation of a
// bend: i's border lines cut at j's curb, pavement and lawn lines.
class SmegJoint {
 public:
  SmegJoint(Kvo1MakeClass& m, int mod, int kon, int iii, int jjj)
      : m_(m), rb_(m.roadBuild()), t_(m.tuning), mod_(mod), kon_(kon), i_(iii), j_(jjj) {}

  // The steps build on each other: sidesOfI sets the joint point and the widenings that linesOfJ
  // needs, linesOfJ sets the lines and the cut width for cutBorders, and cutBorders leaves the
  // crossings for cutAtFarJoint.
  void checkJoint() const;
  bool sidesOfI();
  bool linesOfJ();
  bool cutBorders();
  bool cutAtFarJoint(int nfar);
  void axisAndPartitionLines();

 private:
  // False only when the corner line could not be made; lines that do not cross are no failure.
  bool cutSide(int side, int l);

  Kvo1MakeClass& m_;
  RoadBuildState& rb_;
  const Tuning& t_;
  const int mod_, kon_, i_, j_;
  double doplenJm_ = 0, doplenJp_ = 0;  // j's widenings
  double Bx_ = 0, By_ = 0;              // i's joint end
  int zi_[2] = {};                      // sides of i's border lines
  int zj_[2] = {};                      // sides of j's curb lines
  double w_ = 0;                        // j's half width
  // Lines of j from its joint end outwards: [0] left, [1] right.
  double curb_[2][4] = {}, pave_[2][4] = {}, lawn_[2][4] = {};
  // Half width of the wider segment, with its two widenings averaged.
  double wcut_ = 0;
  // matched_ tells that side and line lie on the same side of the road, crossed_ that they also
  // meet; only then is the point in cross_ valid.
  bool matched_[2][2] = {{false, false}, {false, false}};
  bool crossed_[2][2] = {{false, false}, {false, false}};
  double cross_[2][2][2] = {};
};

void SmegJoint::checkJoint() const {
  if (kon_ != 1 && kon_ != 2)
    TukSysClass::fatal(55, "kvomake01(KVOcountBrdSmeg): input kon ne 1 or 2");
  // A negative joint code is the negated number of the joined segment and must name j. Positive
  // codes pass unchecked, which lets junction ends use this class as well.
  const int c = kon_ == 1 ? m_.c1st[i_] : m_.c2st[i_];
  if (c < 0 && c != -j_)
    TukSysClass::fatal(55, kon_ == 1 ? "kvomake01(KVOcountBrdSmeg): c1st[iii]!=-jjj"
                                     : "kvomake01(KVOcountBrdSmeg): c2st[iii]!=-jjj");
  if (c == 0)
    TukSysClass::fatal(55, kon_ == 1 ? "kvomake01(KVOcountBrdSmeg): c1st[iii]==0"
                                     : "kvomake01(KVOcountBrdSmeg): c2st[iii]==0");
}

// Sides of i on its axis from the far end towards the joint.
bool SmegJoint::sidesOfI() {
  const float laneW = roadParm().laneWidth();
  // Each widening is a whole number of lanes: a code of -925 on the minus side gives two lane
  // widths.
  doplenJm_ = widenClass(m_.KVOchkW4last(j_, -939, -910)) * laneW;
  doplenJp_ = widenClass(m_.KVOchkW4last(j_, 910, 939)) * laneW;
  const double P1x = m_.x1st[i_], P1y = m_.y1st[i_], P2x = m_.x2st[i_], P2y = m_.y2st[i_];
  const double Ax = kon_ == 1 ? P2x : P1x, Ay = kon_ == 1 ? P2y : P1y;
  Bx_ = kon_ == 1 ? P1x : P2x;
  By_ = kon_ == 1 ? P1y : P2y;
  // The middle of the border is tested, not an end, and the axis is directed towards the joint. j
  // is directed away from it, so equal signs in zi_ and zj_ mean the same side of the road through
  // the bend.
  zi_[0] = sideOf(Ax, Ay, Bx_, By_, (rb_.br1i[0] + rb_.br1i[2]) / 2, (rb_.br1i[1] + rb_.br1i[3]) / 2);
  if (zi_[0] == 0) {
    TukSysClass::tukBox0("KVOcountBrdSmeg error: otk_i_1 is 0.0");
    return false;
  }
  zi_[1] = sideOf(Ax, Ay, Bx_, By_, (rb_.br2i[0] + rb_.br2i[2]) / 2, (rb_.br2i[1] + rb_.br2i[3]) / 2);
  if (zi_[1] == 0) {
    TukSysClass::tukBox0("KVOcountBrdSmeg error: otk_i_2  is 0.0");
    return false;
  }
  return true;
}

// j's curb, pavement and lawn lines from the end it shares with i, and
// the cut width of the joint.
bool SmegJoint::linesOfJ() {
  int konj = 0;
  // The joint point was widened to double, so it is cast back to float for an exact comparison
  // with the stored ends.
  if (m_.x1st[j_] == static_cast<float>(Bx_) && m_.y1st[j_] == static_cast<float>(By_)) konj = 1;
  if (m_.x2st[j_] == static_cast<float>(Bx_) && m_.y2st[j_] == static_cast<float>(By_)) konj = 2;
  if (konj == 0) {
    TukSysClass::tukBox(9, 0, 1, "(smeg)");
    return false;
  }
  const double Jnx = konj == 1 ? m_.x1st[j_] : m_.x2st[j_], Jny = konj == 1 ? m_.y1st[j_] : m_.y2st[j_];
  const double Jfx = konj == 1 ? m_.x2st[j_] : m_.x1st[j_], Jfy = konj == 1 ? m_.y2st[j_] : m_.y1st[j_];
  // The y difference is reversed, so (s, co) is the unit normal to the left of j's outward
  // direction. For a j running along +x it is (0, 1), and a positive offset goes up.
  const double a = std::atan2(Jny - Jfy, Jfx - Jnx), s = std::sin(a), co = std::cos(a);
  w_ = m_.KVOww(j_);
  double offL = w_, offR = w_;
  // Minus and plus are tied to j's own direction from end 1 to end 2. Walking out from end 2
  // reverses that direction, so the widenings change sides.
  if (doplenJm_ > 1.0) (konj == 2 ? offL : offR) = w_ + doplenJm_;
  if (doplenJp_ > 1.0) (konj == 1 ? offL : offR) = w_ + doplenJp_;
  const double offs[2] = {offL, -offR};
  for (int l = 0; l < 2; ++l) {
    const double dx = offs[l] * s, dy = offs[l] * co;
    curb_[l][0] = Jnx + dx;
    curb_[l][1] = Jny + dy;
    curb_[l][2] = Jfx + dx;
    curb_[l][3] = Jfy + dy;
    // The sign turns the offset outwards on both sides, so pavement and lawn lines lie beyond the
    // curb.
    const double sg = l == 0 ? 1.0 : -1.0;
    for (int e = 0; e < 2; ++e) {
      pave_[l][2 * e] = curb_[l][2 * e] + sg * t_.r_cut1 * s;
      pave_[l][2 * e + 1] = curb_[l][2 * e + 1] + sg * t_.r_cut1 * co;
      lawn_[l][2 * e] = curb_[l][2 * e] + sg * t_.r_cut2 * s;
      lawn_[l][2 * e + 1] = curb_[l][2 * e + 1] + sg * t_.r_cut2 * co;
    }
  }
  const char* faults[2] = {"KVOcountBrdSmeg error: otk_j_1 is 0.0",
                           "KVOcountBrdSmeg error: otk_j_2 is 0.0"};
  for (int l = 0; l < 2; ++l) {
    zj_[l] = sideOf(Jnx, Jny, Jfx, Jfy, (curb_[l][0] + curb_[l][2]) / 2,
                    (curb_[l][1] + curb_[l][3]) / 2);
    if (zj_[l] == 0) {
      TukSysClass::tukBox0(faults[l]);
      return false;
    }
  }
  // The wider road sets the cut, and j wins a tie. A half width of 7.5 with one widening of 3.75
  // gives 7.5 + 1.875 = 9.375.
  const double widthI = m_.KVOww(i_) + rb_.doplen_m + rb_.doplen_p;
  const double widthJ = w_ + doplenJm_ + doplenJp_;
  wcut_ = widthI > widthJ ? m_.KVOww(i_) + 0.5 * rb_.doplen_m + 0.5 * rb_.doplen_p
                          : w_ + 0.5 * doplenJm_ + 0.5 * doplenJp_;
  return true;
}

// i's pavement, lawn and border lines of each side cut at j's lines on the
// same side.
bool SmegJoint::cutBorders() {
  for (int side = 0; side < 2; ++side)
    for (int l = 0; l < 2; ++l)
      if (zj_[l] == zi_[side] && !cutSide(side, l)) return false;
  return true;
}

bool SmegJoint::cutSide(int side, int l) {
  // Lines store x, y of end 1 and then of end 2, so e selects the point to move and the other end
  // stays fixed.
  const int e = kon_ == 1 ? 0 : 2;  // coordinate index of end kon
  matched_[side][l] = true;
  double px, py;
  double* T = side == 0 ? rb_.tr1i : rb_.tr2i;
  // Pavement and lawn ends move straight to the crossing in every mode; a line without a crossing
  // keeps its old end.
  if (Kvo1MakeClass::KVOperesLines(T[0], T[1], T[2], T[3], pave_[l][0], pave_[l][1], pave_[l][2],
                                   pave_[l][3], &px, &py)) {
    T[e] = px;
    T[e + 1] = py;
  }
  if (t_.ga_zab > 0) {
    double* G = side == 0 ? rb_.ga1i : rb_.ga2i;
    if (Kvo1MakeClass::KVOperesLines(G[0], G[1], G[2], G[3], lawn_[l][0], lawn_[l][1],
                                     lawn_[l][2], lawn_[l][3], &px, &py)) {
      G[e] = px;
      G[e + 1] = py;
    }
  }
  double* Bl = side == 0 ? rb_.br1i : rb_.br2i;
  const double* C = curb_[l];
  if (!Kvo1MakeClass::KVOperesLines(Bl[0], Bl[1], Bl[2], Bl[3], C[0], C[1], C[2], C[3], &px, &py))
    return true;
  crossed_[side][l] = true;
  cross_[side][l][0] = px;
  cross_[side][l][1] = py;
  // Up to mode 1 the border itself is moved to the crossing. From mode 2 on it stays whole and the
  // joint is described by a corner line instead.
  if (t_.c_b <= 1) {
    Bl[e] = px;
    Bl[e + 1] = py;
    return true;
  }
  // Sides count from 0 here but borders from 1 in the corner lines, hence side + 1.
  return m_.KVOcutOneBrd(mod_, 0, side + 1, kon_, wcut_, px, py, Bl[0], Bl[1], Bl[2], Bl[3], C[0],
                         C[1], C[2], C[3]);
}

// The border of the side facing far joint nfar (1..4) cut once more, at
// its distance from that joint's inner corner.
bool SmegJoint::cutAtFarJoint(int nfar) {
  // A straight joint has no outer corner and needs no second cut.
  if (nfar < 1 || nfar > 4) return true;
  const int side = (nfar == 1 || nfar == 2) ? 0 : 1;
  const double* inner = nfar == 1 ? rb_.br3c : nfar == 2 ? rb_.br4c : nfar == 3 ? rb_.br1c : rb_.br2c;
  // The second point of the inner corner line is the middle of that corner, which cutBorders must
  // already have made.
  const double Rx = inner[2], Ry = inner[3];
  for (int l = 0; l < 2; ++l) {
    if (!matched_[side][l] || !crossed_[side][l]) continue;
    const double px = cross_[side][l][0], py = cross_[side][l][1];
    const double dist = std::sqrt((Rx - px) * (Rx - px) + (Ry - py) * (Ry - py));
    double* Bl = side == 0 ? rb_.br1i : rb_.br2i;
    const double* C = curb_[l];
    // With nfar set, the new corner's middle lies dist - 2 * wcut_ from the outer crossing. For
    // dist 20 and wcut_ 7.5 that is 5, leaving 15, the full road width, to the inner corner when
    // all three points are in line.
    if (!m_.KVOcutOneBrd(0, 1, side + 1, kon_, dist - 2.0 * wcut_, px, py, Bl[0], Bl[1], Bl[2],
                         Bl[3], C[0], C[1], C[2], C[3]))
      return false;
  }
  return true;
}

// Axis and partition corner lines of this end.
void SmegJoint::axisAndPartitionLines() {
  const bool k1 = kon_ == 1;
  double* axis = k1 ? rb_.br1a : rb_.br2a;
  const double* s1 = k1 ? rb_.br1c : rb_.br2c;
  const double* s2 = k1 ? rb_.br3c : rb_.br4c;
  // Halfway between the two corner lines is the axis only while both sides have equal widening.
  for (int k = 0; k < 4; ++k) axis[k] = (s1[k] + s2[k]) / 2;
  if (rb_.kdop_m != rb_.kdop_p && (rb_.kdop_m > 0 || rb_.kdop_p > 0)) {
    // Moves the axis so that each side keeps its own lanes. With 2 lanes a side and one extra on
    // the plus side, f is 1 / (2 * 5) = 0.1: the axis goes from 2.5 to 3 of the 5 lanes, counted
    // from border 1.
    const double f = static_cast<double>(rb_.kdop_p - rb_.kdop_m) /
                     (2.0 * (2.0 * m_.t1st[i_] + rb_.kdop_p + rb_.kdop_m));
    for (int k = 0; k < 4; ++k) axis[k] += f * (s2[k] - s1[k]);
  }
  double* cp1 = k1 ? rb_.cp1k1 : rb_.cp1k2;
  double* cp2 = k1 ? rb_.cp2k1 : rb_.cp2k2;
  double* cq1 = k1 ? rb_.cq1k1 : rb_.cq1k2;
  double* cq2 = k1 ? rb_.cq2k1 : rb_.cq2k2;
  // Without a partition, its edges coincide with the axis, so later readers find usable lines in
  // both cases.
  for (double* L : {k1 ? rb_.ax_k1 : rb_.ax_k2, cp1, cp2, cq1, cq2}) copyLine(L, axis);
  if (m_.t2st[i_] >= 0) return;
  const double g = cpWidth(-m_.t2st[i_]);
  // The cq lines are the partition edges less one lane width on a side that has a 940 element; the
  // cp lines keep the full width.
  const double g1 = rb_.is940p != -1 ? g - t_.w_lane : g;
  const double g2 = rb_.is940m != -1 ? g - t_.w_lane : g;
  for (int p = 0; p < 4; p += 2) {
    const double dx = s1[p] - axis[p], dy = s1[p + 1] - axis[p + 1];
    const double L = std::sqrt(dx * dx + dy * dy);
    // Without a direction towards border 1 this point keeps the axis copy made above.
    if (L == 0.0) continue;
    cp1[p] = axis[p] + g / L * dx;
    cp1[p + 1] = axis[p + 1] + g / L * dy;
    cp2[p] = axis[p] - g / L * dx;
    cp2[p + 1] = axis[p + 1] - g / L * dy;
    cq1[p] = axis[p] + g1 / L * dx;
    cq1[p + 1] = axis[p + 1] + g1 / L * dy;
    cq2[p] = axis[p] - g2 / L * dx;
    cq2[p + 1] = axis[p + 1] - g2 / L * dy;
  }
}

}  // namespace

// mod 0 does the whole bend, with the outer corner and axis lines; any other mod stops once the
// corner is known, as KVOcountBrdUzel needs. *nfar stays 0 on every path that returns before the
// corner is looked up.
bool Kvo1MakeClass::KVOcountBrdSmeg(int mod, int kon, int iii, int jjj, int* nfar) {
  *nfar = 0;
  SmegJoint joint(*this, mod, kon, iii, jjj);
  joint.checkJoint();
  // A plain bend between different lane counts is left uncut and still counts as success.
  if (mod == 0 && t1st[iii] != t1st[jjj]) return true;
  if (!joint.sidesOfI() || !joint.linesOfJ() || !joint.cutBorders()) return false;
  // No corner lines are made in these modes, so KVOgetFarCut would have nothing to test.
  if (tuning.c_b <= 1) return true;
  *nfar = KVOgetFarCut(kon, iii, jjj);
  if (mod != 0) return true;
  if (!joint.cutAtFarJoint(*nfar)) return false;
  joint.axisAndPartitionLines();
  return true;
}

// Fits end kon of iii between junction arms j and k. Both borders are first cut against j, then a
// border that j does not bound gets its saved lines back.
bool Kvo1MakeClass::KVOcountBrdUzel(int kon, int iii, int j, int k) {
  RoadBuildState& rb = *build_;
  double sb1[4], sb2[4], st1[4], st2[4], sg1[4], sg2[4];
  // Copies are taken before the bend routine, which writes to these lines in place.
  copyLine(sb1, rb.br1i);
  copyLine(sb2, rb.br2i);
  copyLine(st1, rb.tr1i);
  copyLine(st2, rb.tr2i);
  copyLine(sg1, rb.ga1i);
  copyLine(sg2, rb.ga2i);
  if (kon != 1 && kon != 2) {
    TukSysClass::tukBox(9, 0, 1, "(uzel step 1)");
    return false;
  }
  // The node is kept in float so that the exact comparisons with the arms' stored ends hold.
  const float nx = kon == 1 ? x1st[iii] : x2st[iii], ny = kon == 1 ? y1st[iii] : y2st[iii];
  auto farOf = [&](int s, double& fx, double& fy) {
    bool found = false;
    if (x1st[s] == nx && y1st[s] == ny) fx = x2st[s], fy = y2st[s], found = true;
    if (x2st[s] == nx && y2st[s] == ny) fx = x1st[s], fy = y1st[s], found = true;
    return found;
  };
  double fjx, fjy, fkx, fky;
  if (!farOf(j, fjx, fjy) || !farOf(k, fkx, fky)) {
    TukSysClass::tukBox(9, 0, 1, "(uzel step 1)");
    return false;
  }
  const double ax = x1st[iii], ay = y1st[iii], bx = x2st[iii], by = y2st[iii];
  // Sides are read before the cut, while the borders still have their full length.
  const int z1 =
      sideOf(ax, ay, bx, by, (rb.br1i[0] + rb.br1i[2]) / 2, (rb.br1i[1] + rb.br1i[3]) / 2);
  const int z2 =
      sideOf(ax, ay, bx, by, (rb.br2i[0] + rb.br2i[2]) / 2, (rb.br2i[1] + rb.br2i[3]) / 2);
  const int zj = sideOf(ax, ay, bx, by, fjx, fjy);
  const int zk = sideOf(ax, ay, bx, by, fkx, fky);

  if (!KVOcountBrdSmeg(1, kon, iii, j, &rb.uzelNfar)) return false;

  bool back1, back2;
  // With the arms on different sides, j bounds the border on its own side. If j runs straight on,
  // it bounds the border opposite k; if both do, neither border is restored.
  if (zj == 0 || zk == 0 || zj == -zk) {
    back1 = (zj != 0 && z1 != zj) || (zj == 0 && z1 == zk);
    back2 = (zj != 0 && z2 != zj) || (zj == 0 && z2 == zk);
  } else {
    const double fix = kon == 1 ? bx : ax, fiy = kon == 1 ? by : ay;
    const double angJ = KVOangle1(fix, fiy, nx, ny, x1st[j], y1st[j], x2st[j], y2st[j]);
    const double angK = KVOangle1(fix, fiy, nx, ny, x1st[k], y1st[k], x2st[k], y2st[k]);
    // With both arms on one side, the one with the smaller angle bounds the border on that side
    // and the other arm bounds the opposite border.
    if (angJ <= angK) {
      back1 = z1 != zj;
      back2 = z2 != zj;
    } else {
      back1 = z1 == zj;
      back2 = z2 == zj;
    }
  }
  // Border 1 is restored, and the corner line of border 2, whose cut stays, is kept in the u2
  // line. This has to happen before the corner lines are cleared below.
  if (back1) {
    copyLine(rb.br1i, sb1);
    copyLine(rb.tr1i, st1);
    copyLine(rb.ga1i, sg1);
    copyLine(kon == 1 ? rb.u2k1 : rb.u2k2, kon == 1 ? rb.br3c : rb.br4c);
  }
  if (back2) {
    copyLine(rb.br2i, sb2);
    copyLine(rb.tr2i, st2);
    copyLine(rb.ga2i, sg2);
    copyLine(kon == 1 ? rb.u1k1 : rb.u1k2, kon == 1 ? rb.br1c : rb.br2c);
  }
  if (tuning.c_b >= 2) {
    // Zeroed lines count as empty, so KVOaxisLines draws no joint piece at this end.
    double* const end1[3] = {rb.br1a, rb.br1c, rb.br3c};
    double* const end2[3] = {rb.br2a, rb.br2c, rb.br4c};
    for (double* L : kon == 1 ? end1 : end2)
      for (int q = 0; q < 4; ++q) L[q] = 0;
  }
  return true;
}

namespace kvo1make {

// Shifts L0 parallel by r, towards (px, py) when away is 0 and otherwise from it, and crosses the
// result with L2 (first point of out) and L1 (second). For L0 along the x axis, the point (5,3)
// and r = 2, the shifted line is y = 2.
bool offsetLineCross(char away, double px, double py, double r, const double L0[4],
                     const double L1[4], const double L2[4], double out[4]) {
  for (int q = 0; q < 4; ++q) out[q] = 0;
  if (r == 0 || lineEmpty(L0) || lineEmpty(L1) || lineEmpty(L2)) return false;
  const double a = L0[1] - L0[3], b = L0[2] - L0[0], c = L0[0] * L0[3] - L0[2] * L0[1];
  const double B = std::sqrt(a * a + b * b);
  const double fv = a * px + b * py + c, hv = r * B;
  const int F = fv > 0 ? 1 : (fv < 0 ? -1 : 0);
  const int H = hv > 0 ? 1 : (hv < 0 ? -1 : 0);
  if (F == 0 || H == 0) return false;
  // a and b are not normalised, so the distance r becomes r * B in the line's constant. Comparing
  // the signs makes the direction depend on the point alone, not on the sign of r or the order of
  // L0's ends.
  const double cc = ((away == 0 && F == H) || (away != 0 && F != H)) ? c - r * B : c + r * B;
  auto crossWith = [&](const double L[4], double& x, double& y) {
    const double a2 = L[1] - L[3], b2 = L[2] - L[0], c2 = L[0] * L[3] - L[2] * L[1];
    const double det = a * b2 - a2 * b;
    // A zero determinant means parallel lines, which have no single crossing.
    if (det == 0) return false;
    x = (b * c2 - b2 * cc) / det;
    y = (a2 * cc - a * c2) / det;
    return true;
  };
  double o[4];
  if (!crossWith(L2, o[0], o[1]) || !crossWith(L1, o[2], o[3])) return false;
  if (o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0) return false;
  for (int q = 0; q < 4; ++q) out[q] = o[q];
  if (away != 0) return true;
  // The new point on L2 must lie on the same side of L1 as the given point; otherwise the shift
  // has gone past the place where L1 and L2 meet. out is already filled when this test fails.
  const int sp = sideOf(L1[0], L1[1], L1[2], L1[3], px, py);
  const int so = sideOf(L1[0], L1[1], L1[2], L1[3], out[0], out[1]);
  return sp != 0 && so != 0 && sp == so;
}

}  // namespace kvo1make

// Shortens the neighbouring lines A and B at the chosen ends by one cut square to A, so that their
// new ends face each other. The angles of an end are used only when its flag is 1.
bool Kvo1MakeClass::trimPairAtNodes(int atStart, int atEnd, double A[4], double B[4], double angS1,
                                    double angS2, double angE1, double angE2) const {
  const Tuning& tu = tuning;
  double sa[4], sb[4];
  copyLine(sa, A);
  copyLine(sb, B);
  auto len = [&tu](double g1, double g2) {
    auto t = [&tu](double g) {
      // Sharper angles need a longer cut: 135 / g is 1.5 at 90 degrees and 3 at 45. The larger of
      // the two wins, and with no angle between 0 and 180 the minimum cut applies.
      return g > 0 && g < 180 ? tu.cut_min * tu.cut_f * tu.r_cut2 * 135.0 / g : 0.0;
    };
    const double m = std::max(t(g1), t(g2));
    return m > 0 ? m : tu.cut_min;
  };
  // Both lines are put back, since the start may already be trimmed when the end fails.
  auto fail = [&]() {
    copyLine(A, sa);
    copyLine(B, sb);
    return false;
  };
  double out[4];
  if (atStart == 1) {
    // P passes through A's start at right angles to A. For A from (0,0) to (10,0) and a length of
    // 3, the cut is x = 3: A starts at (3,0) and B where it meets that line.
    const double P[4] = {A[0] + (A[3] - A[1]), A[1] + (A[0] - A[2]), A[0] - (A[3] - A[1]),
                         A[1] - (A[0] - A[2])};
    if (!offsetLineCross(0, A[2], A[3], len(angS1, angS2), P, B, A, out)) return fail();
    A[0] = out[0];
    A[1] = out[1];
    B[0] = out[2];
    B[1] = out[3];
  }
  if (atEnd == 1) {
    const double P[4] = {A[2] + (A[3] - A[1]), A[3] + (A[0] - A[2]), A[2] - (A[3] - A[1]),
                         A[3] - (A[0] - A[2])};
    // A's start may have moved by now, but only along A, so the direction of the cut is unchanged.
    if (!offsetLineCross(0, A[0], A[1], len(angE1, angE2), P, B, A, out)) return fail();
    A[2] = out[0];
    A[3] = out[1];
    B[2] = out[2];
    B[3] = out[3];
  }
  return true;
}
