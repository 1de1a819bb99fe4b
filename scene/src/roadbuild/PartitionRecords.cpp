// Central-partition outline records and tram cut records of a road build:
// their storage and what the axis-line phase appends to them.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

// Keeps the outline points of central partitions and the tram centre lines in arrays of the build
// state, sized by counting segments before the segment pass. A partition segment is visited twice:
// calls with stepc 1 append records and write their m points, the other calls walk the same
// records and write their p points. Records are paired by position alone, so both visits must take
// ends and points in the same order. l_wcp, wcpLast1 and wcpFilled carry that position between
// calls, and wcpCloseSegment evens out any difference before the next segment.
template <typename T>
T* allocOrDie(std::size_t n, const char* message) {
  // calloc so that a failure gets its numbered text rather than an exception.
  T* p = static_cast<T*>(std::calloc(n == 0 ? 1 : n, sizeof(T)));
  // A request for zero elements was raised to one, because calloc may answer null for zero and
  // that would count as a failure here.
  if (!p) TukSysClass::fatal0(message);
  return p;
}

template <typename T>
void release(T*& p) {
  std::free(p);
  p = nullptr;
}

// Appends one record in the side-2 pass; a full store ends the run.
int appendRecord(RoadBuildState& rb, const char* full) {
  // Valid indices end at m_wcp - 1: with m_wcp 24 the record after index 22 still fits, the one
  // after 23 does not.
  if (rb.l_wcp >= rb.m_wcp - 1) TukSysClass::fatal(55, full);
  ++rb.l_wcp;
  rb.wcpLast1 = rb.l_wcp;
  return rb.l_wcp;
}

// The next record the side-1 pass fills, or -1 past the records the
// side-2 pass appended for this segment (reported once per segment).
int nextRecordToFill(RoadBuildState& rb, int seg) {
  const int k = rb.wcpFilled + 1;
  if (k > rb.wcpLast1) {
    if (!rb.wcpMismatch) {
      char text[96];
      std::snprintf(text, sizeof text, "KVOMAKE02: partition edges differ, segment %d", seg);
      TukSysClass::tukBox(55, 0, 1, text);
      rb.wcpMismatch = true;
    }
    return -1;
  }
  rb.wcpFilled = k;
  return k;
}

void putPoint(float* xs, float* ys, int k, double x, double y) {
  xs[k] = static_cast<float>(x);
  ys[k] = static_cast<float>(y);
}

// The point d along A -> B, or A when the line is not longer than d.
void pointToward(const double A[2], const double B[2], double d, double out[2]) {
  const double dx = B[0] - A[0], dy = B[1] - A[1], len = std::sqrt(dx * dx + dy * dy);
  // Also keeps a line of zero length out of the division below, as long as d is not negative. With
  // d = 7 a line of length 10 gives the point 7 along it, one of length 5 gives A.
  if (len <= d) {
    out[0] = A[0], out[1] = A[1];
    return;
  }
  out[0] = A[0] + d * dx / len;
  out[1] = A[1] + d * dy / len;
}

// The first caller wins: later points leave the start alone until the flag is cleared.
void startLine(RoadBuildState::Mid940& m, double x, double y) {
  if (m.started) return;
  m.start[0] = x, m.start[1] = y;
  m.started = true;
}

void endLine(RoadBuildState::Mid940& m, double x, double y) {
  if (m.ended) return;
  m.end[0] = x, m.end[1] = y;
  m.ended = true;
}

}  // namespace

namespace kvo1make {

// The pointers are nulled on release, so a second call only frees null, which does nothing.
// wcpIndexFor becomes -2 because that is neither the empty l_wcp of -1 nor a record index.
void releaseWcp(RoadBuildState& rb) {
  release(rb.wcp_nst);
  release(rb.wcp_end);
  release(rb.wcp_m_x);
  release(rb.wcp_m_y);
  release(rb.wcp_p_x);
  release(rb.wcp_p_y);
  release(rb.wcp_f);
  release(rb.wcp_r);
  rb.wcpIndex.clear();
  rb.wcpIndexFor = -2;
  rb.ballo_wcp = false;
  rb.l_wcp = rb.l_r_wcp = rb.l_f_wcp = -1;
}

void releaseStcut(RoadBuildState& rb) {
  release(rb.stcut_s);
  release(rb.tmv_x1cut);
  release(rb.tmv_y1cut);
  release(rb.tmv_x2cut);
  release(rb.tmv_y2cut);
  rb.stcutAllocated = false;
  rb.l_stcut = -1;
}

// Takes n + 1 points, pts[0] to pts[n], each with its own record. For n = 2 the codes are -1, -2,
// -3 at end 1 and 1, 2, 3 at end 2.
void wcpArcPoints(Kvo1MakeClass& m, int i, int stepc, int end, const double pts[][2], int n) {
  RoadBuildState& rb = m.roadBuild();
  if (!rb.partitionSeg || !rb.ballo_wcp) return;
  for (int k = 0; k <= n; ++k) {
    if (stepc == 1) {
      char full[64];
      std::snprintf(full, sizeof full, "%d-KVOMAKE02: l_wcp>m_wcp iw=%d", end, k);
      const int r = appendRecord(rb, full);
      rb.wcp_nst[r] = static_cast<std::int16_t>(i);
      // End 1 counts its points down from -1, end 2 up from 1, so that the
      // two rows of one segment stay apart in every lookup.
      rb.wcp_end[r] = static_cast<std::int8_t>(end == 1 ? -1 - k : 1 + k);
      putPoint(rb.wcp_m_x, rb.wcp_m_y, r, pts[k][0], pts[k][1]);
    } else {
      const int r = nextRecordToFill(rb, i);
      // Once the appended records are used up, the rest of the points have no record to go to and
      // are dropped.
      if (r < 0) return;
      putPoint(rb.wcp_p_x, rb.wcp_p_y, r, pts[k][0], pts[k][1]);
    }
  }
}

// Handles the ends that join another segment directly (negative c1st or c2st); wcpBaseRecords
// takes the others. An end whose arc number is set gets no record here.
void wcpJointRecords(Kvo1MakeClass& m, int i, int stepc, const double L[4]) {
  RoadBuildState& rb = m.roadBuild();
  if (!rb.partitionSeg || !rb.ballo_wcp) return;
  const int m940 = rb.is940m, p940 = rb.is940p;
  // The offset is zero when the segment has no 940 code for this side, so A and B below then lie
  // on L itself.
  const double* off = stepc == 1 ? rb.offset940m : rb.offset940p;
  RoadBuildState::Mid940& line = stepc == 1 ? rb.mid940m : rb.mid940p;
  const bool edge940 = (stepc == 1 ? m940 : p940) != -1;
  for (int end = 1; end <= 2; ++end) {
    const int c = end == 1 ? m.c1st[i] : m.c2st[i];
    if (c >= 0) continue;
    if ((end == 1 ? m.tuning.arc_nb1 : m.tuning.arc_nb2) != -1) continue;
    const int j = -c;
    // Which end of neighbour j touches this segment: end 1 if it points back to i, otherwise end 2
    // is assumed.
    const int jkon = m.c1st[j] == -i ? 1 : 2;
    const int jm = m.KVOchkW4last(j, -949, -940), jp = m.KVOchkW4last(j, 940, 949);
    // Codes that pull back the start (941, 943, 945, 946) or the end (942,
    // 944, 945, 946) of a type-940 element.
    auto cutsStart = [](int cm, int cp) { return cm == -941 || cm == -945 || cp == 943 || cp == 946; };
    auto cutsEnd = [](int cm, int cp) { return cm == -944 || cm == -945 || cp == 942 || cp == 946; };
    const bool cut = end == 1 ? cutsStart(m940, p940) : cutsEnd(m940, p940);
    // Only a cut at the neighbour's touching end counts; one at its far end does not concern this
    // joint.
    const bool neighbour = (jkon == 1 && cutsStart(jm, jp)) || (jkon == 2 && cutsEnd(jm, jp));
    // A is the point at this end and B the one at the far end, so a cut moves P inwards from
    // either end.
    const double A[2] = {(end == 1 ? L[0] : L[2]) + off[0], (end == 1 ? L[1] : L[3]) + off[1]};
    const double B[2] = {(end == 1 ? L[2] : L[0]) + off[0], (end == 1 ? L[3] : L[1]) + off[1]};
    double P[2] = {A[0], A[1]};
    if (cut) pointToward(A, B, m.tuning.trap_ratio * m.tuning.w_lane, P);
    if (stepc == 1) {
      const int r = appendRecord(rb, end == 1 ? "131 l_wcp>m_wcp" : "132 l_wcp>m_wcp");
      rb.wcp_nst[r] = static_cast<std::int16_t>(i);
      int code = end == 1 ? 125 : 126;
      // The segment's own cut goes before the neighbour's. Code 943 on this segment, for example,
      // gives its end 1 the code -99, while a neighbour touching that end without a cut of its own
      // there records -98 or 98. The sign is negative for end 1; uncut joints keep 125 or 126,
      // which still fit a signed byte.
      if (cut)
        code = end == 1 ? -99 : 99;
      else if (neighbour)
        code = end == 1 ? -98 : 98;
      rb.wcp_end[r] = static_cast<std::int8_t>(code);
      putPoint(rb.wcp_m_x, rb.wcp_m_y, r, P[0], P[1]);
    } else {
      const int r = nextRecordToFill(rb, i);
      if (r >= 0) putPoint(rb.wcp_p_x, rb.wcp_p_y, r, P[0], P[1]);
    }
    // The 940 line takes the points of L without offset or cut, and does so even when no record
    // was left to fill.
    if (edge940) {
      if (end == 1)
        startLine(line, L[0], L[1]);
      else
        endLine(line, L[2], L[3]);
    }
  }
}

void wcpBaseRecords(Kvo1MakeClass& m, int i, int stepc, const double L[4]) {
  RoadBuildState& rb = m.roadBuild();
  if (!rb.partitionSeg || !rb.ballo_wcp) return;
  const double* off = stepc == 1 ? rb.offset940m : rb.offset940p;
  RoadBuildState::Mid940& line = stepc == 1 ? rb.mid940m : rb.mid940p;
  const bool edge940 = (stepc == 1 ? rb.is940m : rb.is940p) != -1;
  for (int end = 1; end <= 2; ++end) {
    const int c = end == 1 ? m.c1st[i] : m.c2st[i];
    if (c < 0) continue;
    // A zero end gives 110 or 120, a positive one 111 or 122. The lookups compare these codes less
    // 100, so 122 is found as 22.
    const int code = end == 1 ? (c != 0 ? 111 : 110) : (c != 0 ? 122 : 120);
    const double x = (end == 1 ? L[0] : L[2]), y = (end == 1 ? L[1] : L[3]);
    int r;
    if (stepc == 1) {
      r = appendRecord(rb, end == 1 ? "11 l_wcp>m_wcp" : "12 l_wcp>m_wcp");
      rb.wcp_nst[r] = static_cast<std::int16_t>(i);
      rb.wcp_end[r] = static_cast<std::int8_t>(code);
      putPoint(rb.wcp_m_x, rb.wcp_m_y, r, x + off[0], y + off[1]);
    } else {
      r = nextRecordToFill(rb, i);
      if (r >= 0) {
        // The code depends only on the end and its c value, so this repeats what the stepc 1 call
        // stored while both visits keep step.
        rb.wcp_end[r] = static_cast<std::int8_t>(code);
        putPoint(rb.wcp_p_x, rb.wcp_p_y, r, x + off[0], y + off[1]);
      }
    }
    if (edge940) {
      if (end == 1)
        startLine(line, x, y);
      else
        endLine(line, x, y);
    }
  }
}

// Must run after both visits of a segment and before the next one appends, since it moves
// wcpFilled up to the last record.
void wcpCloseSegment(Kvo1MakeClass& m) {
  RoadBuildState& rb = m.roadBuild();
  if (!rb.partitionSeg || !rb.ballo_wcp) return;
  if (rb.wcpFilled < rb.wcpLast1 && !rb.wcpMismatch) {
    char text[96];
    std::snprintf(text, sizeof text, "KVOMAKE02: partition edges differ, segment %d", m.tuning.iotr);
    TukSysClass::tukBox(55, 0, 1, text);
    rb.wcpMismatch = true;
  }
  // Records left without a p point get their m point instead of the zeros from calloc, which would
  // stretch the outline to the origin. With wcpFilled 4 and wcpLast1 6, records 5 and 6 are
  // copied.
  for (int k = rb.wcpFilled + 1; k <= rb.wcpLast1; ++k) {
    rb.wcp_p_x[k] = rb.wcp_m_x[k];
    rb.wcp_p_y[k] = rb.wcp_m_y[k];
  }
  rb.wcpFilled = rb.wcpLast1;
}

}  // namespace kvo1make

// partitionPassAllowed stays false unless c_b is 3 and some segment has a negative t2st; the end
// phase then skips the partitions.
void Kvo1MakeClass::KVOallowcp() {
  RoadBuildState& rb = *build_;
  rb.partitionPassAllowed = false;
  if (tuning.c_b != 3) return;
  if (rb.ballo_wcp) TukSysClass::fatal0("call KVOallowcp() without freewcp()");
  long i = 0, j = 0;
  for (int s = 1; s <= l_st; ++s) {
    if (t2st[s] >= 0) continue;
    for (int c : {static_cast<int>(c1st[s]), static_cast<int>(c2st[s])}) (c < 0 ? i : j)++;
  }
  if (i == 0 && j == 0) return;
  // Each direct joint end reserves 20 records for its arc points, each other end one, plus three
  // spare. One joint end and one other end give m_wcp = 1 + 20 + 3 = 24 and m_r_wcp = 3, cut down
  // from 3.5.
  rb.m_wcp = static_cast<std::int32_t>(j + 20 * i + 3);
  rb.m_r_wcp = static_cast<std::int32_t>(0.5 * static_cast<double>(j) + 3.0);
  const std::size_t n = static_cast<std::size_t>(rb.m_wcp);
  rb.wcp_nst = allocOrDie<std::int16_t>(n, "KVOMAKE04: bad calloc wcp_nst");
  rb.wcp_end = allocOrDie<std::int8_t>(n, "KVOMAKE04: bad calloc wcp_end");
  rb.wcp_m_x = allocOrDie<float>(n, "KVOMAKE04: bad calloc wcp_m_x");
  rb.wcp_m_y = allocOrDie<float>(n, "KVOMAKE04: bad calloc wcp_m_y");
  rb.wcp_p_x = allocOrDie<float>(n, "KVOMAKE04: bad calloc wcp_p_x");
  rb.wcp_p_y = allocOrDie<float>(n, "KVOMAKE04: bad calloc wcp_p_y");
  rb.wcp_f = allocOrDie<std::int16_t>(n, "KVOMAKE04: bad calloc wcp_f");
  rb.wcp_r = allocOrDie<std::int16_t>(static_cast<std::size_t>(rb.m_r_wcp),
                                      "KVOMAKE04: bad calloc wcp_r");
  for (std::size_t k = 0; k < n; ++k) rb.wcp_f[k] = -1;
  for (int k = 0; k < rb.m_r_wcp; ++k) rb.wcp_r[k] = -1;
  rb.l_wcp = -1;
  rb.l_r_wcp = -1;
  rb.l_f_wcp = -1;
  rb.ballo_wcp = true;
  rb.partitionPassAllowed = true;
}

void Kvo1MakeClass::freewcp() {
  RoadBuildState& rb = *build_;
  if (rb.ballo_wcp) releaseWcp(rb);
  rb.l_wcp = rb.l_r_wcp = -1;
  rb.ballo_wcp = false;
}

void Kvo1MakeClass::AlloTMVstCut() {
  RoadBuildState& rb = *build_;
  // Drops the arrays of an earlier call first, so calling again does not leak them.
  FreeTMVstCut();
  rb.l_stcut = -1;
  int n = 0;
  for (int s = 1; s <= l_st; ++s)
    if (KVOchkW4(s, 2000, 2100) != -1) ++n;
  // Counted with the same code range that KVOtramCutRecord tests, so each tram segment has its
  // slot, with three to spare.
  rb.m_stcut = n + 3;
  const std::size_t m = static_cast<std::size_t>(rb.m_stcut);
  rb.tmv_x1cut = allocOrDie<float>(m, "AlloTMVstCut: bad calloc tmv_x1cut");
  rb.tmv_y1cut = allocOrDie<float>(m, "AlloTMVstCut: bad calloc tmv_y1cut");
  rb.tmv_x2cut = allocOrDie<float>(m, "AlloTMVstCut: bad calloc tmv_x2cut");
  rb.tmv_y2cut = allocOrDie<float>(m, "AlloTMVstCut: bad calloc tmv_y2cut");
  rb.stcut_s = allocOrDie<std::int16_t>(m, "AlloTMVstCut: bad calloc tmv_stcut");
  rb.stcutAllocated = true;
}

void Kvo1MakeClass::FreeTMVstCut() { releaseStcut(*build_); }

// Phase 4: the tram centre line of the segment, midway between the two
// base lines of the axis phase.
void Kvo1MakeClass::KVOtramCutRecord(int i) {
  RoadBuildState& rb = *build_;
  if (!rb.stcutAllocated || KVOchkW4(i, 2000, 2100) == -1) return;
  if (rb.l_stcut + 1 >= rb.m_stcut) TukSysClass::fatal(55, "kvomake02: l_stcut>=m_stcut");
  const int k = ++rb.l_stcut;
  rb.stcut_s[k] = static_cast<std::int16_t>(i);
  // Averages matching ends of both base lines: starts (0, 2) and (0, -2) give (0, 0). The base
  // lines must belong to segment i, so KVOaxisLines(i) has to run first.
  rb.tmv_x1cut[k] = static_cast<float>((rb.base1[0] + rb.base2[0]) / 2);
  rb.tmv_y1cut[k] = static_cast<float>((rb.base1[1] + rb.base2[1]) / 2);
  rb.tmv_x2cut[k] = static_cast<float>((rb.base1[2] + rb.base2[2]) / 2);
  rb.tmv_y2cut[k] = static_cast<float>((rb.base1[3] + rb.base2[3]) / 2);
}
