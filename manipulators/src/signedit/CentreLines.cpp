// Centre-line stretches: the walk over continuing segments, the preview,
// and the cuts that give a stretch its own segments.
#include <manipulators/SignCentreLines.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignLanes.h>
#include "planedit/CodeChain.h"

namespace signedit {

using planedit::PlanTables;

namespace {

using planedit::chain::validSeg;

void cenlinBox(int number, const char* text) { TukSysClass::tukBox(number, 0, 1, text); }

double cenlinDist(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

struct CenlinPoint {
  double x = 0, y = 0;
};

CenlinPoint endPoint(const PlanTables& t, int seg, int end) {
  return end == 1 ? CenlinPoint{t.x1st[seg], t.y1st[seg]} : CenlinPoint{t.x2st[seg], t.y2st[seg]};
}
std::int16_t endLink(const PlanTables& t, int seg, int end) { return end == 1 ? t.c1st[seg] : t.c2st[seg]; }
std::int16_t& endLink(PlanTables& t, int seg, int end) { return end == 1 ? t.c1st[seg] : t.c2st[seg]; }

double cenlinDist(const CenlinPoint& a, const CenlinPoint& b) { return cenlinDist(a.x, a.y, b.x, b.y); }

// The texts a walk shows: a link that does not point back (leaving at end
// 1, at end 2) and a walk that does not end.
struct WalkTexts {
  const char* unlinked1;
  const char* unlinked2;
  const char* tooLong;
};
constexpr WalkTexts kCheckTexts{"error-1 in cenlin chain", "error-2 in cenlin chain",
                                "error: too many steps in cenlin chain (stage 1)"};
constexpr WalkTexts kModTexts{"error-3 in cenlin chain", "error-4 in cenlin chain",
                              "error: too many steps in cenlin chain (MOD)"};

// A segment between A and B: the end the walk enters it by and the end it
// leaves by.
struct Passed {
  int seg, enter, leave;
};

// Walks from segA over its facing end until segB: true with the segments
// passed in between, false (a broken stretch) when a link at a leaving end
// is not a continuation, a continuation does not point back, B's facing
// end is not where the walk arrives, or the walk takes too many steps.
bool walkStretch(const PlanTables& t, const CentreStretch& s, const WalkTexts& texts, std::vector<Passed>& passed) {
  passed.clear();
  int cur = s.segA, leave = s.endA;
  for (int steps = 1;; ++steps) {
    if (steps > kCentreLineSteps) {
      cenlinBox(55, texts.tooLong);
      return false;
    }
    const int link = endLink(t, cur, leave);
    if (link >= 0) return false;
    const int next = -link;
    const bool back1 = validSeg(t, next) && t.c1st[next] == -cur;
    const bool back2 = validSeg(t, next) && t.c2st[next] == -cur;
    if (next == s.segB) return endLink(t, s.segB, s.endB) == -cur;
    if (!back1 && !back2) {
      cenlinBox(55, leave == 1 ? texts.unlinked1 : texts.unlinked2);
      return false;
    }
    const int enter = back1 ? 1 : 2;
    passed.push_back({next, enter, 3 - enter});
    cur = next;
    leave = 3 - enter;
  }
}

constexpr const char* kNoSuchSegment = "znman04(cenlin): no such segment or end";

bool validStretch(const PlanTables& t, const CentreStretch& s) {
  const auto end = [](int e) { return e == 1 || e == 2; };
  if (validSeg(t, s.segA) && validSeg(t, s.segB) && end(s.endA) && end(s.endB)) return true;
  cenlinBox(55, kNoSuchSegment);
  return false;
}

// Whether ZNw4ForDopST can copy the chain of each segment in copied and
// 999 can then go on each chain in marked; the box that would refuse it is
// shown when not.
bool roomForCodes(const PlanTables& t, const std::vector<int>& copied, const std::vector<int>& marked) {
  constexpr int kMaxCopied = 50;
  int need = 0;
  for (int seg : copied) {
    std::vector<std::int16_t> codes;
    if (!planedit::znCollectStreetCodes(t, seg, INT16_MIN, INT16_MAX, kMaxCopied, codes)) {
      cenlinBox(55, "znman04-ZNw4ForDopST: l_n1s>=50");
      return false;
    }
    need += static_cast<int>(codes.size());
  }
  for (int seg : marked) {
    if (ZNchk999tip(t, seg)) continue;
    if (planedit::znFindStreetCode(t, seg, 997, -1) == 997) {
      cenlinBox(215, "( Znman04 (ZNput999tip): [@83] )");
      return false;
    }
    ++need;
  }
  if (need > 0 && t.l_stip + need + 1 >= planedit::kCodeEntries) {
    cenlinBox(55, "znman04-ZNw4ForDopST: l_qws+l_n1s>=LUZEL");
    return false;
  }
  return true;
}

void giveKind(PlanTables& t, int seg, int kind) {
  if (kind >= 0 && kind <= 3) t.t2st[seg] = static_cast<std::int8_t>(kind);
}

// The end of seg that lies at p (the nearer one).
int endAt(const PlanTables& t, int seg, const CenlinPoint& p) {
  return cenlinDist(endPoint(t, seg, 1), p) <= cenlinDist(endPoint(t, seg, 2), p) ? 1 : 2;
}

// What joined S at its old end f (link, at point p) now joins T: the
// continuing segment's link back, or S in the node lists of the segments
// met there.
void relink(PlanTables& t, int S, int T, int link, const CenlinPoint& p) {
  if (link < 0) {
    const int y = -link;
    if (!validSeg(t, y)) return;
    const bool back1 = t.c1st[y] == -S, back2 = t.c2st[y] == -S;
    if (back1 || back2) {
      const int e = back1 && back2 ? endAt(t, y, p) : (back1 ? 1 : 2);
      endLink(t, y, e) = static_cast<std::int16_t>(-T);
    }
    return;
  }
  if (link == 0 || link > t.l_uref) return;
  const auto listOk = [&](int r) {
    return r >= 1 && r <= t.l_uref && t.ubeg[r] >= 1 && t.uend[r] <= t.l_uzel;
  };
  if (!listOk(link)) return;
  for (int i = t.ubeg[link]; i <= t.uend[link]; ++i) {
    const int y = t.uzel[i];
    if (!validSeg(t, y)) continue;
    // Only the list of y's end at this node, not of both its ends: y's
    // other end may meet S at the node S keeps (two streets between the
    // same two nodes), and that list must still name S.
    const int r = endLink(t, y, endAt(t, y, p));
    if (r <= 0 || !listOk(r)) continue;
    for (int j = t.ubeg[r]; j <= t.uend[r]; ++j)
      if (t.uzel[j] == S) t.uzel[j] = static_cast<std::int16_t>(T);
  }
}

// A name whose chain ended at S's end far now ends at T's (same number).
void moveNameEnds(PlanTables& t, int S, int T, int far) {
  const int last = std::min(t.l_stn, static_cast<int>(t.stn1.size()) - 1);
  const int from = far == 1 ? S : -S;
  for (int k = 0; k <= last; ++k)
    if (t.stn1[k] == from) t.stn1[k] = static_cast<std::int16_t>(far == 1 ? T : -T);
}

void cenlinSetEnd(PlanTables& t, int seg, int end, const CenlinPoint& p) {
  (end == 1 ? t.x1st : t.x2st)[seg] = static_cast<float>(p.x);
  (end == 1 ? t.y1st : t.y2st)[seg] = static_cast<float>(p.y);
}

// Cuts S at c: a new segment (returned) takes the piece from c to S's end
// far with that end's number and link, S now ends at c, and the two join
// there. Attributes, codes and objects follow as a split asks.
int cutAt(PlanTables& t, int S, const CenlinPoint& c, int far) {
  const int T = ++t.l_st;
  const CenlinPoint f = endPoint(t, S, far);
  const std::int16_t link = endLink(t, S, far);
  cenlinSetEnd(t, T, far, f);
  cenlinSetEnd(t, T, 3 - far, c);
  endLink(t, T, far) = link;
  endLink(t, T, 3 - far) = static_cast<std::int16_t>(-S);
  cenlinSetEnd(t, S, far, c);
  endLink(t, S, far) = static_cast<std::int16_t>(-T);
  t.t1st[T] = t.t1st[S];
  t.t2st[T] = t.t2st[S];
  t.t3st[T] = t.t3st[S];
  planedit::znDropStreetCodes(t, T);
  // A cut piece is still the same street: it keeps the street's name, so
  // the naming run does not ask for it again as a street of its own and its
  // plates and map label do not go missing.
  t.stid[T] = t.stid[S];
  t.mn[T] = t.mw[T] = planedit::LabelPlace{};
  relink(t, S, T, link, f);
  moveNameEnds(t, S, T, far);
  ZNw4ForDopST(t, S, T);
  return T;
}

// Mode 0 inside one segment: end 1..p1 stays S, p1..p2 becomes M, p2..end
// 2 becomes N.
void cutOutMiddle(PlanTables& t, int S, const CenlinPoint& p1, const CenlinPoint& p2, int kind) {
  const int M = t.l_st + 1, N = t.l_st + 2;
  t.l_st = N;
  const CenlinPoint e2 = endPoint(t, S, 2);
  const std::int16_t link2 = t.c2st[S];
  cenlinSetEnd(t, M, 1, p1);
  cenlinSetEnd(t, M, 2, p2);
  cenlinSetEnd(t, N, 1, p2);
  cenlinSetEnd(t, N, 2, e2);
  cenlinSetEnd(t, S, 2, p1);
  t.c2st[S] = static_cast<std::int16_t>(-M);
  t.c1st[M] = static_cast<std::int16_t>(-S);
  t.c2st[M] = static_cast<std::int16_t>(-N);
  t.c1st[N] = static_cast<std::int16_t>(-M);
  t.c2st[N] = link2;
  for (int p : {M, N}) {
    t.t1st[p] = t.t1st[S];
    t.t2st[p] = t.t2st[S];
    t.t3st[p] = t.t3st[S];
    planedit::znDropStreetCodes(t, p);
    t.stid[p] = t.stid[S];  // the same street, as in cutAt
    t.mn[p] = t.mw[p] = planedit::LabelPlace{};
  }
  giveKind(t, M, kind);
  relink(t, S, N, link2, e2);
  moveNameEnds(t, S, N, 2);
  ZNw4ForDopST(t, S, M);
  ZNw4ForDopST(t, S, N);
  if (kind == kMark999) ZNput999tip(t, M);
}

int oneSegment(PlanTables& t, int mode, const CentreStretch& s, int kind) {
  const int S = s.segA;
  const CenlinPoint a{s.ax, s.ay}, b{s.bx, s.by};
  const CenlinPoint e1 = endPoint(t, S, 1), e2 = endPoint(t, S, 2);
  const double ab = cenlinDist(a, b);
  const bool mark = kind == kMark999;

  if (mode == 0) {
    if (ab < kSegLenMin) return kCentreTooShort;
    const bool aFirst = cenlinDist(a, e1) < cenlinDist(b, e1);
    const CenlinPoint p1 = aFirst ? a : b, p2 = aFirst ? b : a;
    // A pick at an end would leave a piece of no length.
    if (cenlinDist(e1, p1) < kSegLenMin || cenlinDist(p2, e2) < kSegLenMin) return kCentreTooShort;
    if (!roomForCodes(t, {S, S}, mark ? std::vector<int>{S} : std::vector<int>{})) return kCentreNoRoom;
    cutOutMiddle(t, S, p1, p2, kind);
    return kCentreOk;
  }

  int far = 0;  // the end the new piece takes; 0 no cut
  if (mode == 3) {
    if (cenlinDist(a, e1) < kSegLenMin || cenlinDist(a, e2) < kSegLenMin) return kCentreTooShort;
    far = s.endB;
  } else {  // mode 1
    if (ab < kSegLenMin || ab < 51.0) return kCentreTooShort;
    const int e = cenlinDist(e2, b) > cenlinDist(e1, b) ? 2 : 1;
    if (cenlinDist(a, endPoint(t, S, e)) >= 2 * kSegLenMin) {
      if (cenlinDist(a, endPoint(t, S, 3 - e)) < kSegLenMin) return kCentreTooShort;
      far = e;
    }
  }
  std::vector<int> copied;
  if (far != 0) copied.push_back(S);
  if (!roomForCodes(t, copied, mark ? std::vector<int>{S} : std::vector<int>{})) return kCentreNoRoom;
  if (far != 0) cutAt(t, S, a, far);
  if (mode == 1) giveKind(t, S, kind);
  if (mark) ZNput999tip(t, S);
  return kCentreOk;
}

int severalSegments(PlanTables& t, const CentreStretch& s, int kind) {
  std::vector<Passed> passed;
  if (!walkStretch(t, s, kModTexts, passed)) return kCentreBroken;
  const CenlinPoint a{s.ax, s.ay}, b{s.bx, s.by};
  // Both cut segments keep a piece and give one towards the stretch.
  for (const auto& [seg, end, p] : {std::tuple{s.segA, s.endA, a}, std::tuple{s.segB, s.endB, b}})
    if (cenlinDist(p, endPoint(t, seg, end)) < kSegLenMin || cenlinDist(p, endPoint(t, seg, 3 - end)) < kSegLenMin)
      return kCentreTooShort;
  std::vector<int> marked;
  if (kind == kMark999) {
    marked = {s.segA, s.segB};
    for (const Passed& p : passed) marked.push_back(p.seg);
  }
  if (!roomForCodes(t, {s.segA, s.segB}, marked)) return kCentreNoRoom;

  for (const Passed& p : passed) {
    giveKind(t, p.seg, kind);
    if (kind == kMark999) ZNput999tip(t, p.seg);
  }
  for (const auto& [seg, end, p] : {std::tuple{s.segA, s.endA, a}, std::tuple{s.segB, s.endB, b}}) {
    const int piece = cutAt(t, seg, p, end);
    giveKind(t, piece, kind);
    if (kind == kMark999) ZNput999tip(t, piece);
  }
  return kCentreOk;
}

}  // namespace

int ZNchkCenlin(const PlanTables& t, osg::Group* root, const CentreStretch& s, int kind) {
  if (!validStretch(t, s)) return kCentreBroken;
  const CenlinPoint a{s.ax, s.ay}, b{s.bx, s.by};
  std::vector<std::pair<CenlinPoint, CenlinPoint>> lines;
  if (s.segA == s.segB) {
    if (cenlinDist(a, b) < kSegLenMin) return kCentreTooShort;
    lines.push_back({a, b});
  } else {
    const CenlinPoint p = endPoint(t, s.segA, s.endA), p2 = endPoint(t, s.segA, 3 - s.endA);
    const CenlinPoint q = endPoint(t, s.segB, s.endB), q2 = endPoint(t, s.segB, 3 - s.endB);
    const double pq = cenlinDist(p, q);
    if (pq > cenlinDist(p2, q) || pq > cenlinDist(p, q2) || pq > cenlinDist(p2, q2)) return kCentreWrongEnds;
    std::vector<Passed> passed;
    if (!walkStretch(t, s, kCheckTexts, passed)) return kCentreBroken;
    lines.push_back({a, p});
    for (const Passed& m : passed) lines.push_back({endPoint(t, m.seg, m.enter), endPoint(t, m.seg, m.leave)});
    lines.push_back({q, b});
  }
  if (root) {
    ZNdelAllNodesByName2(root, "st_select");
    osg::ref_ptr<osg::MatrixTransform> preview = new osg::MatrixTransform;
    preview->setName("tmp_cenlin");
    const int colour = kind == 1 ? 2 : 4;
    for (const auto& [from, to] : lines)
      preview->addChild(znMakeLineGeode(colour, 1.0, from.x, from.y, to.x, to.y).get());
    root->addChild(preview.get());
  }
  return kCentreOk;
}

int ZNmodCenlin(PlanTables& t, int mode, const CentreStretch& s, int kind) {
  if (mode < 0 || mode > 3) {
    cenlinBox(55, "znman04(ZNmodCenlin): mode error");
    return kCentreBroken;
  }
  if (mode == 2) {
    if (!validSeg(t, s.segA)) {
      cenlinBox(55, kNoSuchSegment);
      return kCentreBroken;
    }
    t.t2st[s.segA] = static_cast<std::int8_t>(kind);
    return kCentreOk;
  }
  if (!validStretch(t, s)) return kCentreBroken;
  if (t.l_st + kCentreLineSegmentRoom >= planedit::kMaxSegments + 1) return kCentreNoRoom;
  return s.segA == s.segB ? oneSegment(t, mode, s, kind) : severalSegments(t, s, kind);
}

osg::ref_ptr<osg::MatrixTransform> ZNshowLine(osg::Group* root, int hold, int colour, double width, double x1,
                                              double y1, double x2, double y2) {
  osg::ref_ptr<osg::MatrixTransform> line = new osg::MatrixTransform;
  line->setName("tmp_show_line");
  line->addChild(znMakeLineGeode(colour, width, x1, y1, x2, y2).get());
  if (!hold && root) root->addChild(line.get());
  return line;
}

}  // namespace signedit
