/*
 * Chooses, positions, records and draws the street-name and direction plates of one stretch of
 * street. ZNputOneTS turns the stretch into plate points and angles, asks the junction analysis
 * what a direction plate should say, and hands the result to PlateWriter. The writer first stores
 * a row through znFillNormTS or znFillPodvTS, which check the texts against the name table, and
 * then adds a model to the scene. Posted and suspended plates draw their numbers from one counter
 * in run.stab. False means a reported fault and ends work on the stretch, while a stretch that
 * needs no plates returns true.
 */
#include <manipulators/SignPlates.h>

#include <algorithm>
#include <cmath>

#include <osg/MatrixTransform>

#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanRoadside.h>
#include <manipulators/SignNames.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>

namespace signedit {

using planedit::PlanTables;
using planedit::PlateEntry;

namespace {

// This limits the row index in the plate tables, not the plate number.
constexpr int kMaxPlateIndex = 20000;
// Length without the closing zero, so the name buffers below are declared one larger, 72 bytes.
constexpr int kMaxNameChars = 71;
constexpr int kPlateMedianKinds = 8;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Returning false lets a caller report and fail in a single return statement.
bool plateFault(const char* text) {
  TukSysClass::tukBox(55, 0, 1, text);
  return false;
}

// Segment numbers start at 1, so 0 can stand for "no segment" and fails here. The size test reads
// x1st alone; the other end arrays must be as long.
bool segmentOk(const PlanTables& t, int s) {
  return s >= 1 && s <= t.l_st && s < static_cast<int>(t.x1st.size());
}

struct PlatePt {
  double x = 0, y = 0;
};
PlatePt segEnd1(const PlanTables& t, int s) { return {t.x1st[s], t.y1st[s]}; }
PlatePt segEnd2(const PlanTables& t, int s) { return {t.x2st[s], t.y2st[s]}; }
PlatePt segEndOf(const PlanTables& t, int s, int end) { return end == 1 ? segEnd1(t, s) : segEnd2(t, s); }

// Side of F against the line from O along D: +1 left, -1 right, 0 within
// the dead band.
int plateSide(PlatePt o, PlatePt d, PlatePt f) {
  // This is the cross product of D and OF: the distance of F from the line times the length of D.
  // The dead band therefore narrows as D grows: for a D of length 100 it covers 0.00001 on either
  // side.
  const double c = d.x * (f.y - o.y) - d.y * (f.x - o.x);
  return c > 0.001 ? 1 : c < -0.001 ? -1 : 0;
}

// The members of node record k, or false when the record or its list lies
// outside the tables.
bool plateNodeList(const PlanTables& t, int k, int& first, int& last) {
  // On this exit first and last keep the caller's values, so callers preset them to 0 and -1,
  // which reads as an empty list.
  if (k < 1 || k > t.l_uref || k >= static_cast<int>(t.ubeg.size())) return false;
  first = t.ubeg[k];
  last = t.uend[k];
  // An empty record counts as valid and its bounds are not checked. Loops from first to last do
  // not run, but a caller that needs a member has to test for it.
  if (first > last) return true;
  return first >= 1 && last <= t.l_uzel && last < static_cast<int>(t.uzel.size());
}

bool plateListNames(const PlanTables& t, int k, int seg) {
  int first = 0, last = -1;
  // An unreadable record and one that lacks seg give the same answer, false.
  if (!plateNodeList(t, k, first, last)) return false;
  for (int p = first; p <= last; ++p)
    if (t.uzel[p] == seg) return true;
  return false;
}

// A segment's name number and text; no name: -1 and "".
struct PlateName {
  int number = -1;
  std::string text;
};
bool nameOfSegment(const PlanTables& t, int seg, PlateName& out) {
  out = PlateName{};
  // Segment 0 or a segment without a name is no fault: it gives -1 and an empty text. The junction
  // analysis relies on this when there is no third street.
  if (!segmentOk(t, seg) || seg >= static_cast<int>(t.stid.size()) || t.stid[seg] < 0) return true;
  char buf[kMaxNameChars + 1];
  // False comes back here when the stored name is too long for the buffer; znGetSname has then
  // shown the message.
  if (!znGetSname(t, t.stid[seg], buf)) return false;
  out.number = t.stid[seg];
  out.text = buf;
  return true;
}

// A row keeps the name's number but not its text, so the text drawn on the model must equal the
// one stored under that number. Without this check the plate seen and the plate stored could
// differ.
bool textChecked(const PlanTables& t, int nt, const std::string& text, const char* negative, const char* differs) {
  if (nt < 0) return text.empty() || plateFault(negative);
  char check[kMaxNameChars + 1];
  if (!znGetSname(t, nt, check)) return false;
  return text == check || plateFault(differs);
}

// The tables are sized beforehand and `last` is the index of the last row in use. Nothing grows
// here: a full table shows a message and leaves rows and index as they were.
bool appendPlate(std::vector<PlateEntry>& rows, int& last, const PlateEntry& e) {
  if (last >= kMaxPlateIndex || last + 1 >= static_cast<int>(rows.size())) {
    TukSysClass::tukBox(74, 0, 1, "");
    return false;
  }
  rows[++last] = e;
  return true;
}

// Fills what posted and suspended plates have in common. The name numbers, and brev for a
// suspended plate, are left to the caller.
PlateEntry plateEntry(int mod, int seg, double x, double y, double angle, const int flags[7], int number) {
  PlateEntry e;
  e.mod = static_cast<std::uint8_t>(mod);
  e.ist = static_cast<std::int16_t>(seg);
  e.x = static_cast<float>(x);
  e.y = static_cast<float>(y);
  e.a = static_cast<float>(angle);
  e.b = 0;
  // The flag order fl, tl, tr, ml, mr, bl, br is shared by this array, PlateFlag and the long
  // argument lists. Changing it in one place would move arrows to other positions without a
  // compile error.
  std::uint8_t* f[7] = {&e.fl, &e.tl, &e.tr, &e.ml, &e.mr, &e.bl, &e.br};
  for (int i = 0; i < 7; ++i) *f[i] = static_cast<std::uint8_t>(flags[i]);
  e.nom = static_cast<std::int16_t>(number);
  return e;
}

// Either sign of the code counts, and -1 is the search's "not found".
bool carries950(const PlanTables& t, int seg) {
  return planedit::znFindStreetCode(t, seg, 950, -1) != -1 || planedit::znFindStreetCode(t, seg, -950, -1) != -1;
}

// What the junction puts on the direction plate of an end.
enum PlateFlag { kFl, kTl, kTr, kMl, kMr, kBl, kBr };
struct DirPlate {
  bool none = false;  // the end gets no direction plate
  int mod = 0;
  // Indexed by PlateFlag; an arrow stays off unless a branch of the analysis sets it.
  int flags[7] = {};
  int nt1 = -1, nt2 = -1;
  std::string line1, line2;

  void setLine(int line, const PlateName& n) {
    (line == 1 ? nt1 : nt2) = n.number;
    (line == 1 ? line1 : line2) = n.text;
  }
  // Arrows by side: a street on the right points right, any other left.
  void bySide(int s, PlateFlag left, PlateFlag right) {
    // A side of 0, when the street lies within the dead band, gets the left arrow.
    flags[left] = s < 0 ? 0 : 1;
    flags[right] = s < 0 ? 1 : 0;
  }
};

// The junction analysis at seg's end `end`, whose node record lists at
// most three other segments.
bool analyseJunction(PlanTables& t, int end, int seg, const PlateName& t0, DirPlate& dp) {
  int m1 = 0, m2 = 0;
  // The pair m1 and m2 are the side streets where there are four arms. With three arms one of them
  // may be the continuation of seg.
  if (!planedit::plFindUzelPair(t, end, seg, &m1, &m2))
    return plateFault(end == 1 ? "ZNman: ASfindUzelPair() U1" : "ZNman: ASfindUzelPair() U2");
  const int k = end == 1 ? t.c1st[seg] : t.c2st[seg];
  // The member of the record outside the pair is the opposite street. With only two members m3
  // stays 0, and m3 >= 1 is what tells a four-arm junction from a three-arm one below.
  int first = 0, last = -1, m3 = 0;
  plateNodeList(t, k, first, last);
  for (int p = first; p <= last; ++p)
    if (t.uzel[p] != m1 && t.uzel[p] != m2) m3 = t.uzel[p];

  PlateName n1, n2, n3;
  if (!nameOfSegment(t, m1, n1) || !nameOfSegment(t, m2, n2) || !nameOfSegment(t, m3, n3)) return false;
  int s1 = 0, s2 = 0, s3 = 0;
  if (!ZNanalizLR(t, end, seg, m1, m2, m3, &s1, &s2, &s3)) return false;
  const std::string& T0 = t0.text;
  const std::string &T1 = n1.text, &T2 = n2.text, &T3 = n3.text;

  // Seg's name may go on into one other arm at most. The branches below depend on this: once one
  // arm is known to share the name, the others are known to differ.
  if ((T1 == T0) + (T2 == T0) + (T3 == T0) >= 2) return plateFault("ZNputAllStab: kolsame>1");
  if (m3 >= 1 && T0 != T1 && T0 != T2 && T0 != T3 && T1 != T2 && T1 != T3 && T2 != T3) {
    dp.none = true;
    return true;
  }

  const bool u1 = end == 1;
  if (m3 >= 1) {
    // From here the 950 codes of the four arms are looked at before the names; the names decide
    // when no arm carries the code.
    const bool f0 = carries950(t, seg), f1 = carries950(t, m1), f2 = carries950(t, m2), f3 = carries950(t, m3);
    // Line 2 names the side street that is not cut off by a 950 line.
    auto sideWithout950 = [&] {
      if (!f1) {
        dp.setLine(2, n1);
        dp.bySide(s1, kBl, kBr);
      } else if (!f2) {
        dp.setLine(2, n2);
        dp.bySide(s2, kBl, kBr);
      }
    };
    if (f0) {
      // With the code on seg itself, the opposite street must be free of it and so must at least
      // one side street.
      if (f3) return plateFault(u1 ? "ZNputOneTS: UZEL-1 wrong 950 opposite street-1"
                              : "ZNputOneTS: UZEL-2 wrong 950 opposite street-1");
      if (f1 && f2) return plateFault(u1 ? "ZNputOneTS: UZEL-1 wrong 950 side streets-1"
                                    : "ZNputOneTS: UZEL-2 wrong 950 side streets-1");
      dp.mod = 2;
      dp.flags[kFl] = 1;
      dp.setLine(1, n3);
      sideWithout950();
    } else if (f3) {
      if (!f1 && !f2) return plateFault(u1 ? "ZNputOneTS: UZEL-1 wrong 950 side streets-2"
                                      : "ZNputOneTS: UZEL-2 wrong 950 side streets-2");
      dp.mod = 2;
      dp.setLine(1, n3);
      sideWithout950();
    } else {
      if (f1 || f2) return plateFault(u1 ? "ZNputOneTS: UZEL-1 wrong 950 opposite street-2"
                                     : "ZNputOneTS: UZEL-2 wrong 950 opposite street-2");
      if (T3 != T0) {
        dp.mod = 2;
        dp.flags[kFl] = 1;
        dp.setLine(1, n3);
        if (T1 != T0) {
          dp.setLine(2, n1);
          dp.bySide(s1, kBl, kBr);
        } else if (T2 != T0) {
          dp.setLine(2, n2);
          dp.bySide(s2, kBl, kBr);
        }
      } else if (T1 != T2) {
        // Here seg's name goes on straight ahead, so both side streets bear other names, and each
        // gets its own line and arrow.
        dp.mod = 2;
        // The longer name goes on top and a tie keeps n1 there. With 6 characters in T1 and 10 in
        // T2, n2 is the upper line, and the side values swap along with the names.
        const bool firstLonger = T1.size() >= T2.size();
        const PlateName& upper = firstLonger ? n1 : n2;
        const PlateName& lower = firstLonger ? n2 : n1;
        dp.setLine(1, upper);
        dp.bySide(firstLonger ? s1 : s2, kTl, kTr);
        dp.setLine(2, lower);
        dp.bySide(firstLonger ? s2 : s1, kBl, kBr);
      } else {
        dp.mod = 1;
        dp.setLine(1, n1);
        dp.setLine(2, n2);
        dp.flags[kMl] = dp.flags[kMr] = 1;
      }
    }
    return true;
  }

  // Three arms: if one of the pair continues seg's name, the plate is a single line for the other
  // one.
  if (T2 == T0) {
    dp.mod = 1;
    dp.setLine(1, n1);
    dp.bySide(s1, kMl, kMr);
  } else if (T1 == T0) {
    dp.mod = 1;
    dp.setLine(1, n2);
    dp.bySide(s2, kMl, kMr);
  } else if (T1 != T2) {
    // Neither arm continues the name, and the two differ: n2 takes the top line with the upper
    // arrows, n1 the bottom line with the lower ones.
    dp.mod = 2;
    dp.setLine(1, n2);
    dp.bySide(s2, kTl, kTr);
    dp.setLine(2, n1);
    dp.bySide(s1, kBl, kBr);
  } else {
    dp.mod = 1;
    dp.flags[kMl] = dp.flags[kMr] = 1;
    dp.setLine(1, n1);
    dp.setLine(2, n2);
  }
  return true;
}

// Kinds outside 1 to 8 add no width instead of reaching the parameter lookup.
double plateMedianWidth(int kind) {
  return kind >= 1 && kind <= kPlateMedianKinds ? Kvo2ParmClass().KVO2widthCP(kind) : 0.0;
}

// Writes the plates and builds their models; the number counter moves only
// when a plate was written.
class PlateWriter {
 public:
  explicit PlateWriter(PlateRun& run) : run_(run), t_(run.t) {}

  bool normal(int mod, int seg, PlatePt p, double angle, const int flags[7], int nt1, int nt2, const std::string& l1,
              const std::string& l2) {
    // The number is taken provisionally. If the row is refused the counter stays put and the next
    // plate gets the same number, so no gap appears.
    const int number = run_.stab.placedPlates + 1;
    if (!znFillNormTS(t_, mod, seg, p.x, p.y, angle, flags[0], flags[1], flags[2], flags[3], flags[4], flags[5],
                      flags[6], number, nt1, nt2, l1, l2))
      return false;
    run_.stab.placedPlates = number;
    // The row alone makes the plate count; without a model builder or scene group the call still
    // succeeds.
    if (!run_.model || !run_.stab.tAll) return true;
    // KVOmakeTS receives the address of cls and may change it. A value of 25 selects the plate25
    // mark, anything else, this start value included, plate17.
    short cls = 17;
    run_.stab.tAll->addChild(run_.model->KVOmakeTS(
        static_cast<short>(mod), static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(angle),
        flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6], number, l1.c_str(), l2.c_str(), &cls));
    // The plan view marks each plate on a post with the mark of its size.
    osg::Node* mark = cls == 25 ? run_.stab.plate25.get() : run_.stab.plate17.get();
    if (mark && run_.stab.mAll) {
      osg::ref_ptr<osg::MatrixTransform> m = new osg::MatrixTransform;
      // OSG applies the left matrix first, so the mark turns about its own origin and is then
      // moved to the plate. The rotation takes radians, hence the division. The mark node itself
      // is shared by the transforms of many plates.
      m->setMatrix(osg::Matrixd::rotate(angle / kDegrees, 0, 0, 1) * osg::Matrixd::translate(p.x, p.y, 0));
      m->addChild(mark);
      run_.stab.mAll->addChild(m.get());
    }
    return true;
  }

  bool suspended(int brev, int mod, int seg, PlatePt p, double angle, const int flags[7], int nt1, int nt2, int nt3,
                 const std::string& l1, const std::string& l2, const std::string& l3) {
    // Same counter as for posted plates, so a number is not repeated between the two tables within
    // a run.
    const int number = run_.stab.placedPlates + 1;
    if (!znFillPodvTS(t_, brev, mod, seg, p.x, p.y, angle, flags[0], flags[1], flags[2], flags[3], flags[4],
                      flags[5], flags[6], number, nt1, nt2, nt3, l1, l2, l3))
      return false;
    run_.stab.placedPlates = number;
    if (run_.model && run_.stab.tAll)
      run_.stab.tAll->addChild(run_.model->KVOputPodvTS(
          brev != 0, static_cast<short>(mod), seg, static_cast<float>(p.x), static_cast<float>(p.y),
          static_cast<float>(angle), flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6], number,
          l1.c_str(), l2.c_str(), l3.c_str(), nullptr));
    return true;
  }

 private:
  PlateRun& run_;
  PlanTables& t_;
};

}  // namespace

PlateParams PlateParams::from(const SignEditorState& st, double laneWidth) {
  PlateParams p;
  p.suspendedDist = st.znPlateSuspendedDist;
  p.stretchMargin = st.znPlateStretchMargin;
  p.nameSuspendedDist = st.znPlateNameSuspendedDist;
  p.jointMargin = st.znPlateJointMargin;
  p.postOffset = st.znPlatePostOffset;
  p.shortNameOffset = st.znPlateShortNameOffset;
  p.longNameOffset = st.znPlateLongNameOffset;
  p.laneWidth = laneWidth;
  return p;
}

// The buffer must hold 72 bytes. A number outside the table gives an empty text and true; false is
// kept for a name that does not fit.
bool znGetSname(const PlanTables& t, int n, char* out) {
  out[0] = 0;
  if (n < 0 || n > t.l_stn || n >= static_cast<int>(t.stn2.size())) return true;
  // stn2 holds the index of the last character of each name in stnm, so a name starts one past the
  // end of the previous one. With stn2 = {5, 11}, name 0 is characters 0 to 5 and name 1 is
  // characters 6 to 11.
  const int first = n == 0 ? 0 : t.stn2[n - 1] + 1;
  const int last = std::min<int>(t.stn2[n], static_cast<int>(t.stnm.size()) - 1);
  if (first < 0 || last < first) return true;
  if (last - first + 1 > kMaxNameChars) {
    TukSysClass::tukBox0(n == 0 ? "Error-1 in znGetSname(): j>70" : "Error-2 in znGetSname(): j>70");
    znDumpStreetNames(t);
    return false;
  }
  std::copy(t.stnm.begin() + first, t.stnm.begin() + last + 1, out);
  out[last - first + 1] = 0;
  return true;
}

bool znFillNormTS(PlanTables& t, int mod, int seg, double x, double y, double angle, int fl, int tl, int tr, int ml,
                  int mr, int bl, int br, int number, int nt1, int nt2, const std::string& text1,
                  const std::string& text2) {
  // These two tests catch a text without a number first, which is why textChecked below gets an
  // empty message for that case.
  if (nt1 < 0 && !text1.empty()) return plateFault("znFillNormTS: nt1<0 && strlen(text1)>0");
  if (nt2 < 0 && !text2.empty()) return plateFault("znFillNormTS: nt2<0 && strlen(text2)>0");
  if (!textChecked(t, nt1, text1, "", "znFillNormTS: text1 != check")) return false;
  if (!textChecked(t, nt2, text2, "", "znFillNormTS: text2 != check")) return false;
  const int flags[7] = {fl, tl, tr, ml, mr, bl, br};
  PlateEntry e = plateEntry(mod, seg, x, y, angle, flags, number);
  e.nt1 = static_cast<std::int16_t>(nt1);
  e.nt2 = static_cast<std::int16_t>(nt2);
  e.nt3 = -1;
  return appendPlate(t.nts, t.l_nts, e);
}

bool znFillPodvTS(PlanTables& t, int brev, int mod, int seg, double x, double y, double angle, int fl, int tl,
                  int tr, int ml, int mr, int bl, int br, int number, int nt1, int nt2, int nt3,
                  const std::string& text1, const std::string& text2, const std::string& text3) {
  if (nt1 < 0 && !text1.empty()) return plateFault("znFillPodvTS: nt1<0 && strlen(text1)>0");
  if (nt2 < 0 && !text2.empty()) return plateFault("znFillPodvTS: nt2<0 && strlen(text2)>0");
  if (nt3 < 0 && !text3.empty()) return plateFault("znFillPodvTS: nt3<0 && strlen(text3)>0");
  if (!textChecked(t, nt1, text1, "", "znFillPodvTS: text1 != check")) return false;
  if (!textChecked(t, nt2, text2, "", "znFillPodvTS: text2 != check")) return false;
  if (!textChecked(t, nt3, text3, "", "znFillPodvTS: text3 != check")) return false;
  const int flags[7] = {fl, tl, tr, ml, mr, bl, br};
  PlateEntry e = plateEntry(mod, seg, x, y, angle, flags, number);
  e.brev = static_cast<std::uint8_t>(brev);
  e.nt1 = static_cast<std::int16_t>(nt1);
  e.nt2 = static_cast<std::int16_t>(nt2);
  e.nt3 = static_cast<std::int16_t>(nt3);
  return appendPlate(t.pts, t.l_pts, e);
}

// The base angle points 90 degrees clockwise from the direction A to B. The variants then decide
// oppositely on a half turn, by which way the plate lies from its nearer end. With A (0,0), B
// (100,0) and a plate at (10,0), the base is -90: variant 0 returns 90, variant 1 returns -90.
// Results can be negative.
float znTsAngle(int variant, double px, double py, double ax, double ay, double bx, double by) {
  double a = std::atan2(ax - bx, by - ay) * kDegrees;
  const bool nearA = std::hypot(px - ax, py - ay) <= std::hypot(px - bx, py - by);
  const double dx = px - (nearA ? ax : bx), dy = py - (nearA ? ay : by);
  bool turn = false;
  if (variant == 0)
    turn = (ax < bx && dx > 0) || (by > ay && dy > 0) || (ax > bx && dx < 0) || (by < ay && dy < 0);
  else if (variant == 1)
    turn = (ax < bx && dx < 0) || (by > ay && dy < 0) || (ax > bx && dx > 0) || (by < ay && dy > 0);
  if (turn) a += 180.0;
  if (a > 360.0) a -= 360.0;
  return static_cast<float>(a);
}

// Gives the side of each arm as seen when driving along seg towards `end`: 1 left, -1 right, 0 in
// line. An invalid segment or an end without a junction returns true with all sides 0.
bool ZNanalizLR(const PlanTables& t, int end, int seg, int m1, int m2, int m3, int* s1, int* s2, int* s3) {
  *s1 = *s2 = *s3 = 0;
  if (!segmentOk(t, seg) || (end != 1 && end != 2)) return true;
  const int k = end == 1 ? t.c1st[seg] : t.c2st[seg];
  if (k <= 0) return true;
  if (m1 < 1) return plateFault("ZNanalizLR: n1<=0");
  if (m2 < 1) return plateFault("ZNanalizLR: n2<=0");
  int first = 0, last = -1;
  if (!plateNodeList(t, k, first, last) || first > last) return plateFault("ZNanalizLR: kon1=0");
  // The line of sight runs from seg's other end to the junction. From (0,0) to (100,0), an arm
  // whose far end is (100,50) gives 100 * 50 = 5000, so it is on the left.
  const PlatePt far = segEndOf(t, seg, 3 - end), near = segEndOf(t, seg, end);
  const PlatePt dir{near.x - far.x, near.y - far.y};
  struct Member {
    int m;
    int* s;
    const char* missing;
  } members[] = {{m1, s1, "ZNanalizLR: kon1=0"}, {m2, s2, "ZNanalizLR: kon2=0"}, {m3, s3, "ZNanalizLR: kon0=0"}};
  for (const Member& mb : members) {
    // The third arm may be missing and keeps side 0; m1 and m2 were already required above.
    if (mb.m < 1) continue;
    bool listed = false;
    for (int p = first; p <= last && !listed; ++p) listed = t.uzel[p] == mb.m;
    if (!listed || !segmentOk(t, mb.m)) return plateFault(mb.missing);
    // The member's far end: an end without a junction, else the end whose
    // junction does not list seg.
    int farEnd = 1;
    // Ends can be stored in either order, so the far end has to be worked out; measuring the end
    // at the junction itself would give a side near 0.
    if (t.c1st[mb.m] <= 0)
      farEnd = 1;
    else if (t.c2st[mb.m] <= 0)
      farEnd = 2;
    else
      farEnd = plateListNames(t, t.c1st[mb.m], seg) ? 2 : 1;
    *mb.s = plateSide(far, dir, segEndOf(t, mb.m, farEnd));
  }
  return true;
}

int ZNanalizSmegLR(const PlanTables& t, int end, int seg) {
  if (!segmentOk(t, seg) || (end != 1 && end != 2)) return 0;
  const int c = end == 1 ? t.c1st[seg] : t.c2st[seg];
  // A negative entry is a direct join to the segment with that number: -12 means segment 12. Zero,
  // a junction record or a bad number gives 0, no bend.
  if (c >= 0 || !segmentOk(t, -c)) return 0;
  const int n = -c;
  const PlatePt from = segEndOf(t, seg, 3 - end), to = segEndOf(t, seg, end);
  const double a = Kvo1MakeClass::KVOangle1(from.x, from.y, to.x, to.y, t.x1st[n], t.y1st[n], t.x2st[n], t.y2st[n]);
  if (std::fabs(a) > 120.0 || a == 0.0) return 0;
  const PlatePt n1 = segEnd1(t, n), n2 = segEnd2(t, n);
  // The neighbour's end farther from the joint shows which way the street bends, whatever order
  // its ends are stored in.
  const PlatePt farN = std::hypot(n1.x - to.x, n1.y - to.y) > std::hypot(n2.x - to.x, n2.y - to.y) ? n1 : n2;
  return plateSide(from, {to.x - from.x, to.y - from.y}, farN);
}

// Mode 1 handles the one end given, any other mode both ends. In mode 1, flag false places the
// direction plate and flag true the name plate. A crossSeg of 1 or more supplies the street name
// in place of seg.
bool ZNputOneTS(PlateRun& run, int mode, int seg, int end, int crossSeg, bool flag, double x1, double y1, double x2,
                double y2) {
  PlanTables& t = run.t;
  const PlateParams& p = run.p;
  if (!segmentOk(t, seg)) return true;
  if (mode == 1 && end != 1 && end != 2) return true;
  const double L = std::hypot(x2 - x1, y2 - y1);
  // Leaves at least 5 between the plates of the two ends: with a margin of 10 and L = 25 they
  // stand at 10 and 15. The negated test also turns away a length that is not a number.
  if (!(L >= 2 * p.stretchMargin + 5)) return true;

  PlateName t0;
  if (!nameOfSegment(t, crossSeg >= 1 ? crossSeg : seg, t0)) return false;

  const bool joint = mode == 1, nameAtJoint = joint && flag;
  double r = p.stretchMargin / L;
  if (nameAtJoint) {
    if (L < 2 * p.jointMargin + 5) return true;
    r = p.jointMargin / L;
  }
  double e = p.postOffset;
  // The formula separates names at 10 characters: 10 give 0.156 and the short offset, 11 give
  // 0.142 and the long one.
  if (joint && t.t3st[seg] > 2)
    e = 1.0 / (0.64 * static_cast<double>(t0.text.size())) < 0.15 ? p.longNameOffset : p.shortNameOffset;
  // The distance from the line grows with t1st lane widths. A negative t2st holds a median kind,
  // whose width is added: -3 looks up kind 3.
  double d = t.t1st[seg] * p.laneWidth + e;
  if (t.t2st[seg] < 0) d += plateMedianWidth(-t.t2st[seg]);
  // The angle is the negated direction of the street, which makes n the normal to the left of A to
  // B with length d. For A (0,0), B (100,0) and d = 8, n is (0, 8).
  const double g = std::atan2(y1 - y2, x2 - x1);
  const PlatePt n{d * std::sin(g), d * std::cos(g)};
  const PlatePt A{x1, y1}, B{x2, y2};

  PlateWriter w(run);
  const int none[7] = {};
  auto plateEnd = [&](int en) {
    // The direction plate stands on the approach side of the end, the
    // street-name plate across the road from it.
    const double sgn = en == 1 ? 1.0 : -1.0;
    const PlatePt E = en == 1 ? A : B, F = en == 1 ? B : A;
    auto along = [&](double f) { return PlatePt{E.x + f * (F.x - E.x), E.y + f * (F.y - E.y)}; };
    // The fraction r runs from the end being handled, so the same code measures the margin from A
    // or from B.
    const PlatePt base = along(r);
    const PlatePt dirP{base.x + sgn * n.x, base.y + sgn * n.y}, nameP{base.x - sgn * n.x, base.y - sgn * n.y};
    // Both line ends are shifted by the same normal as the plate, so znTsAngle compares the plate
    // with points on its own parallel line.
    const double dirAngle = znTsAngle(0, dirP.x, dirP.y, A.x + sgn * n.x, A.y + sgn * n.y, B.x + sgn * n.x,
                                      B.y + sgn * n.y);
    const double nameAngle = znTsAngle(1, nameP.x, nameP.y, A.x - sgn * n.x, A.y - sgn * n.y, B.x - sgn * n.x,
                                       B.y - sgn * n.y);
    const int k = en == 1 ? t.c1st[seg] : t.c2st[seg];

    bool withDir = false, noDir = false;
    DirPlate dp;
    if (joint && !flag) {
      withDir = true;
      dp.mod = 1;
      dp.setLine(1, t0);
      if (crossSeg >= 1) {
        // At a bend the arrow follows the side the street turns to, and a straight run gets the
        // forward arrow. Without a crossSeg no arrow is set.
        const int side = ZNanalizSmegLR(t, en, seg);
        dp.flags[side < 0 ? kMr : side > 0 ? kMl : kFl] = 1;
      }
    } else if (!joint) {
      if (k < 0) return true;  // the street runs on: no junction, no plates
      int first = 0, last = -1;
      // An open end, an unreadable record or more than three other streets gets no direction
      // plate. The street name is then a candidate for the suspended plate further down.
      if (k == 0 || !plateNodeList(t, k, first, last) || last - first > 2) {
        noDir = true;
      } else {
        if (!analyseJunction(t, en, seg, t0, dp)) return false;
        noDir = dp.none;
        withDir = !dp.none;
      }
    }

    if (withDir) {
      if (!w.normal(dp.mod, seg, dirP, dirAngle, dp.flags, dp.nt1, dp.nt2, dp.line1, dp.line2)) return false;
      // The longer stretch and the wider street are both needed for a second, suspended copy,
      // which hangs over the line itself instead of at the roadside.
      if (L > 3 * p.suspendedDist && (t.t1st[seg] > 1 || (t.t3st[seg] > 2 && crossSeg >= 1))) {
        const PlatePt hang = along(p.suspendedDist / L);
        // Without a crossSeg the copy keeps the plate's layout and adds the street's own name as a
        // third line. With one it is a single-line plate.
        const bool ok = crossSeg < 1 ? w.suspended(1, dp.mod, seg, hang, dirAngle, dp.flags, dp.nt1, dp.nt2,
                                                   t0.number, dp.line1, dp.line2, t0.text)
                                     : w.suspended(0, 1, seg, hang, dirAngle, dp.flags, dp.nt1, -1, -1, dp.line1,
                                                   "", "");
        if (!ok) return false;
      }
    }
    if (joint && !flag) return true;

    // An open end of a street with t3st of 3 or more gets no posted name plate.
    if (!(k == 0 && t.t3st[seg] >= 3) &&
        !w.normal(1, seg, nameP, nameAngle, none, t0.number, -1, t0.text, ""))
      return false;
    if (L > 2 * p.nameSuspendedDist && (noDir || (nameAtJoint && t.t3st[seg] > 2)) &&
        !w.suspended(0, 1, seg, along(p.nameSuspendedDist / L), nameAngle, none, t0.number, -1, -1, t0.text, "",
                     ""))
      return false;
    return true;
  };

  // The second end is not tried when the first fails, and rows already written for the first end
  // stay in the table.
  if (joint) return plateEnd(end);
  return plateEnd(1) && plateEnd(2);
}

}  // namespace signedit
