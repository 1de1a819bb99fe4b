// Central-partition chains: the lookup of a record by segment and end code
// and the walk that orders the records of each continuous partition from
// one base end to the other.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>
#include "roadbuild/PartitionChains.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {

std::uint32_t wcpKey(int nst, int code) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(nst)) << 8) |
         static_cast<std::uint8_t>(static_cast<std::int8_t>(code));
}

void buildWcpIndex(RoadBuildState& rb) {
  rb.wcpIndex.clear();
  for (int k = 0; k <= rb.l_wcp; ++k) {
    const int nst = rb.wcp_nst[k] < 0 ? -rb.wcp_nst[k] : rb.wcp_nst[k];
    rb.wcpIndex[wcpKey(nst, wcpComparedCode(rb.wcp_end[k]))].records.push_back(k);
  }
  rb.wcpIndexFor = rb.l_wcp;
}

bool optionalCode(int end) {
  return end == 25 || end == 26 || end == 98 || end == 99 || end == -98 || end == -99;
}

void appendLine(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendLine(std::string& out, const char* fmt, ...) {
  char line[160];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (n > 0) out.append(line, static_cast<std::size_t>(n < 160 ? n : 159));
}

// The end of t whose link names s (end 2 wins when both do), 0 when none.
int entryEnd(const Kvo1MakeClass& m, int t, int s) {
  int e = 0;
  if (m.c1st[t] == -s) e = 1;
  if (m.c2st[t] == -s) e = 2;
  return e;
}

}  // namespace

namespace kvo1make {

int wcpComparedCode(int code) {
  const int c = static_cast<std::int8_t>(code);
  return c > 100 ? c - 100 : c;
}

std::int16_t getWCPind(RoadBuildState& rb, int nst, int end) {
  const int want = static_cast<std::int8_t>(end);
  if (rb.wcpIndexFor != rb.l_wcp) buildWcpIndex(rb);
  const auto it = nst > 0 && nst <= 32767 ? rb.wcpIndex.find(wcpKey(nst, want)) : rb.wcpIndex.end();
  if (it != rb.wcpIndex.end()) {
    RoadBuildState::WcpSlot& slot = it->second;
    // Entries before next are taken; so may be some after it (a chain
    // start is taken without a lookup).
    while (slot.next < slot.records.size()) {
      const int k = slot.records[slot.next++];
      if (rb.wcp_nst[k] > 0) {
        rb.wcp_nst[k] = static_cast<std::int16_t>(-rb.wcp_nst[k]);
        return static_cast<std::int16_t>(k);
      }
    }
  }
  if (optionalCode(want)) return -1;
  printwcp(rb, 3);
  // The code of the last record a scan over all of them would have looked at.
  const int ichk = rb.l_wcp >= 0 ? wcpComparedCode(rb.wcp_end[rb.l_wcp]) : 0;
  char text[128];
  std::snprintf(text, sizeof text, "KVOMAKE04(getWCPind): ind not found: nst=%d end=%d ichk=%d",
                nst, want, ichk);
  TukSysClass::fatal(55, text);
}

void printwcp(const RoadBuildState& rb, int kind) {
  if (!rb.ballo_wcp) return;
  const char* name = kind == 1   ? "-_-wcp1.txt"
                     : kind == 2 ? "-_-wcp2.txt"
                     : kind == 3 ? "-_-wcp3.txt"
                                 : "-_-wcp0.txt";
  std::string out;
  appendLine(out, "pre-arrays: l_wcp=%d\n\n", rb.l_wcp);
  for (int k = 0; k <= rb.l_wcp; ++k)
    appendLine(out, "%5d) nst=%5d end=%3d wcp_f=%5d m_x=%8.1f m_y=%8.1f p_x=%8.1f p_y=%8.1f\n", k,
               rb.wcp_nst[k], static_cast<int>(rb.wcp_end[k]), rb.wcp_f[k], rb.wcp_m_x[k],
               rb.wcp_m_y[k], rb.wcp_p_x[k], rb.wcp_p_y[k]);
  appendLine(out, "\nwcp_f[] (l_f_wcp=%d):\n\n", rb.l_f_wcp);
  for (int k = 0; k <= rb.l_f_wcp; ++k) appendLine(out, "%5d) wcp_f=%5d\n", k, rb.wcp_f[k]);
  appendLine(out, "\nwcp_r[] (l_r_wcp=%d):\n\n", rb.l_r_wcp);
  for (int k = 0; k <= rb.l_r_wcp; ++k) appendLine(out, "%5d) wcp_r=%5d\n", k, rb.wcp_r[k]);
  // A debug dump: written only over the file someone left to ask for it.
  if (kvo::writeDump(kvo::nativePath(name), out) == kvo::DumpWrite::Failed)
    TukSysClass::tukBox(55, 0, 1, "KVOMAKE04 (printwcp): cannot open file <-_-wcp.txt> for write");
}

}  // namespace kvo1make

void Kvo1MakeClass::KVOreorgWCP() {
  RoadBuildState& rb = *build_;
  if (!rb.ballo_wcp) TukSysClass::fatal(55, "KVOMAKE04 (KVOreorgWCP): !ballo_wcp");
  buildWcpIndex(rb);
  int n = -1;
  rb.l_r_wcp = -1;
  // Against the sense of the chain's first segment the m and p points
  // change sides: such records have them exchanged as they are appended.
  bool against = false;
  auto append = [&](int k, const char* full) {
    if (n >= rb.m_wcp - 1) TukSysClass::fatal(55, full);
    rb.wcp_f[++n] = static_cast<std::int16_t>(k);
    if (against) {
      std::swap(rb.wcp_m_x[k], rb.wcp_p_x[k]);
      std::swap(rb.wcp_m_y[k], rb.wcp_p_y[k]);
    }
  };
  const char* plainFull = "KVOMAKE04 (KVOreorgWCP): n_f>m_wcp";
  int scan = 0;  // every record below it is taken or no chain start
  for (;;) {
    int k = -1;
    for (; scan <= rb.l_wcp; ++scan) {
      const int code = rb.wcp_end[scan];
      if (rb.wcp_nst[scan] > 0 && code > 100 && code - 100 >= 10 && code - 100 <= 24) {
        k = scan;
        break;
      }
    }
    if (k < 0) break;
    if (n >= rb.m_wcp - 1) TukSysClass::fatal(55, plainFull);
    if (rb.l_r_wcp >= rb.m_r_wcp - 1)
      TukSysClass::fatal(55, "KVOMAKE04 (KVOreorgWCP): l_r_wcp>m_r_wcp");
    rb.wcp_r[++rb.l_r_wcp] = static_cast<std::int16_t>(n + 1);
    against = false;
    int s = rb.wcp_nst[k];
    rb.wcp_nst[k] = static_cast<std::int16_t>(-s);
    append(k, plainFull);
    int E = rb.wcp_end[k] - 100 < 20 ? 2 : 1;  // the end being headed for
    bool entered = false;                      // s was entered at E through a cut joint
    for (;;) {
      const int c = E == 1 ? c1st[s] : c2st[s];
      if (c >= 0) {
        append(getWCPind(rb, s, E == 1 ? (c == 0 ? 10 : 11) : (c == 0 ? 20 : 22)), plainFull);
        break;
      }
      const int t = -c;
      // Cut joint: this segment's record, then the neighbour's at its entry end.
      int r = getWCPind(rb, s, E == 1 ? -98 : 98);
      const char* cutFull = E == 1 ? "KVOMAKE04 (KVOreorgWCP)(-98): n_f>m_wcp"
                                   : "KVOMAKE04 (KVOreorgWCP)(+98): n_f>m_wcp";
      if (r < 0) {
        r = getWCPind(rb, s, E == 1 ? -99 : 99);
        cutFull = E == 1 ? "KVOMAKE04 (KVOreorgWCP)(-99): n_f>m_wcp"
                         : "KVOMAKE04 (KVOreorgWCP)(+99): n_f>m_wcp";
      }
      if (r >= 0) {
        append(r, cutFull);
        if (entered) {
          E = 3 - E;
          entered = false;
          continue;
        }
        const int e = entryEnd(*this, t, s);
        if (e == 0)
          TukSysClass::fatal(55, E == 2 ? "KVOMAKE04 (KVOreorgWCP)(+98): kon_curr=0"
                                        : "KVOMAKE04 (KVOreorgWCP)(-98): kon_curr=0");
        if (e == E) against = !against;
        s = t;
        E = e;
        entered = true;
        continue;
      }
      const char* lostFull = E == 2 ? "KVOMAKE04 (KVOreorgWCP): 2-kon_curr=0"
                                    : "KVOMAKE04 (KVOreorgWCP): 1-kon_curr=0";
      // Plain joint: the neighbour's own joint record stays out.
      r = getWCPind(rb, s, E == 1 ? 25 : 26);
      if (r >= 0) {
        append(r, plainFull);
        const int e = entryEnd(*this, t, s);
        if (e == 0) TukSysClass::fatal(55, lostFull);
        if (e == E) against = !against;
        s = t;
        E = 3 - e;
        entered = false;
        continue;
      }
      // Bend: this segment's arc from its far end to the vertex, the
      // neighbour's from the point after the vertex to its far end.
      const int n0 = n;
      if (n0 + 15 >= rb.m_wcp - 1) TukSysClass::fatal(55, plainFull);
      for (int q = 15; q >= 1; --q) append(getWCPind(rb, s, E == 1 ? -q : q), plainFull);
      const int e = entryEnd(*this, t, s);
      if (e == 0) TukSysClass::fatal(55, lostFull);
      if (e == E) against = !against;
      s = t;
      // The neighbour's vertex point is the same as this one: taken, not
      // appended, but on the neighbour's sides like the rest of its records.
      const int vertex = getWCPind(rb, s, e == 1 ? -1 : 1);
      if (against) {
        std::swap(rb.wcp_m_x[vertex], rb.wcp_p_x[vertex]);
        std::swap(rb.wcp_m_y[vertex], rb.wcp_p_y[vertex]);
      }
      if (n0 + 30 >= rb.m_wcp - 1) TukSysClass::fatal(55, plainFull);
      for (int q = 2; q <= 15; ++q) append(getWCPind(rb, s, e == 1 ? -q : q), plainFull);
      E = 3 - e;
      entered = false;
    }
  }
  rb.l_f_wcp = n;
  for (int q = 0; q <= rb.l_wcp; ++q)
    if (rb.wcp_nst[q] < 0) rb.wcp_nst[q] = static_cast<std::int16_t>(-rb.wcp_nst[q]);
  // Taken marks are gone: the index's cursors no longer hold.
  rb.wcpIndex.clear();
  rb.wcpIndexFor = -2;
}
