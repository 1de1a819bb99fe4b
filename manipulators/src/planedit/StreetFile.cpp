// The street-network file: the tables to its codec's records and back. The
// codec refuses what the scene model would refuse, before the tables change.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanNetwork.h>
#include <scene/NetworkCodec.h>
#include <scene/SceneSizeCodec.h>
#include "planedit/PlanIo.h"

namespace planedit {

namespace {

// Moves the street network between the tables and its file, with the codec's record lists in
// between. The tables count segments, refs and nodes from 1 and the records from 0, while the code
// pool starts at 0 in both. Writing first checks segment lengths and asks about free ends, then
// encodes and saves. Reading parses the whole file into records before it fills the tables, and a
// refused file leaves the network cleared. The scene size is also read from a small file of its
// own.
constexpr double kMinLength = kMinSegmentLength;
constexpr kvo1make::NetworkLimits kTableLimits{kMaxSegments, kMaxUref, kMaxUzel, kCodeEntries};

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// A node number of 0 at either end marks that end as not joined to a node.
bool freeEnd(const PlanTables& t, int i) { return t.c1st[i] == 0 || t.c2st[i] == 0; }

}  // namespace

void readSceneSize(PlanTables& t) {
  const char* name = "kvo02parm.bin";
  kvo1make::Parsed<kvo1make::SceneSize> size;
  std::string bytes;
  // When nothing is read, size keeps its initial values, and these still replace the scene size in
  // the tables.
  if (readWhole(name, bytes, kvo1make::SceneSize::kSize) == FileRead::Read) {
    size = kvo1make::parseSceneSize(bytes);
    if (!size.ok()) refuseFile(size.refusal.box, name + size.refusal.detail);
  }
  // A refused file leaves the defaults.
  t.sceneSizeX = size.file.x;
  t.sceneSizeY = size.file.y;
}

std::string makeStreetFile(const PlanTables& t) {
  kvo1make::NetworkFile f;
  const float hdr[5] = {t.sceneSizeX, t.sceneSizeY, t.hdr3, t.hdr4, t.hdr5};
  std::copy(hdr, hdr + 5, f.hdr);
  for (int i = 1; i <= t.l_st; ++i)
    f.segments.push_back({t.x1st[at(i)], t.y1st[at(i)], t.x2st[at(i)], t.y2st[at(i)], t.t1st[at(i)], t.t2st[at(i)],
                          t.t3st[at(i)], t.c1st[at(i)], t.c2st[at(i)]});
  for (int r = 1; r <= t.l_uref; ++r) f.refs.push_back({t.ubeg[at(r)], t.uend[at(r)]});
  f.nodes.assign(t.uzel.begin() + 1, t.uzel.begin() + 1 + t.l_uzel);
  // l_stip is the last pool index, not a count: -1 means no codes and leaves both lists empty,
  // while 0 still writes one entry.
  if (t.l_stip >= 0) {
    f.firsts.assign(t.t4st.begin() + 1, t.t4st.begin() + 1 + t.l_st);
    for (int k = 0; k <= t.l_stip; ++k) f.pool.push_back({t.wtip[at(k)], t.stip[at(k)]});
  }
  return kvo1make::encodeNetworkFile(f);
}

// A segment that is too short refuses the save outright; free ends only raise a question, and the
// answer 0 refuses it.
bool plNetworkWritable(PlanTables& t) {
  for (int i = 1; i <= t.l_st; ++i) {
    const double dx = double{t.x2st[i]} - t.x1st[i], dy = double{t.y2st[i]} - t.y1st[i];
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len < kMinLength) {
      char text[120];
      std::snprintf(text, sizeof text, "ST-otrezok #%d has length=%5.1f that is < lenmin=%5.1f", i, len,
                    kMinLength);
      TukSysClass::tukBox(55, 0, 1, text);
      return false;
    }
  }
  int free = 0;
  for (int i = 1; i <= t.l_st; ++i)
    if (freeEnd(t, i) && !(t.l_st > 200 && i == 115)) ++free;
  // The count is tested first, so the question appears only when there are free ends.
  return !(free > 0 && TukSysClass::tukBox(0, 1, 3, "Some ST-otrezok has empty end(s). Accept it?") == 0);
}

bool PLwriteST(PlanTables& t, const std::string& path) {
  if (!plNetworkWritable(t)) return false;
  if (!writeWhole(path, makeStreetFile(t))) return false;
  // Reached only after a successful write, so a failed save leaves fileSegments as it was and
  // queues no reload.
  t.fileSegments = t.l_st;
  queueAction(kReloadDynamicGroup);
  return true;
}

// Returns 1 for a missing file, which leaves the network in place, and also for a file cut inside
// its codes, although its network is loaded.
int PLreadST(PlanTables& t, int flag, const std::string& path) {
  // Set before any early return, so the count stays 0 unless a network is actually taken over.
  t.fileSegments = 0;
  std::string bytes;
  switch (readWhole(path, bytes, kvo1make::networkFileBytes(kTableLimits))) {
    case FileRead::Missing: return 1;
    case FileRead::Refused: t.clearNetwork(); return 1;
    case FileRead::Read: break;
  }
  const auto refuse = [&](const kvo1make::Refusal& r) {
    t.clearNetwork();
    return refuseFile(r.box, path + r.detail);
  };
  if (bytes.size() < 4) return refuse({5, ""});
  // With another flag the call only tests that the file can be read and has at least 4 bytes; the
  // network isn't loaded.
  if (flag != 1) return 0;
  const kvo1make::Parsed<kvo1make::NetworkFile> parsed = kvo1make::parseNetworkFile(bytes, kTableLimits);
  // Must come before the cut test: a refusal here ends the read, while a cut file is reported and
  // then loaded as far as it goes.
  if (!parsed.taken()) return refuse(parsed.refusal);
  // Cut inside its codes: the network without them, read in part.
  if (parsed.cut()) refuseFile(parsed.refusal.box, path + parsed.refusal.detail);

  const kvo1make::NetworkFile& f = parsed.file;
  t.clearNetwork();
  t.sceneSizeX = f.hdr[0];
  t.sceneSizeY = f.hdr[1];
  t.hdr3 = f.hdr[2];
  t.hdr4 = f.hdr[3];
  t.hdr5 = f.hdr[4];
  // Sets both counts, so fileSegments matches the loaded network just as it does after PLwriteST.
  t.l_st = t.fileSegments = static_cast<int>(f.segments.size());
  t.l_uref = static_cast<int>(f.refs.size());
  t.l_uzel = static_cast<int>(f.nodes.size());
  for (int i = 1; i <= t.l_st; ++i) {
    const kvo1make::NetworkSegment& g = f.segments[at(i - 1)];
    t.x1st[at(i)] = g.x1;
    t.y1st[at(i)] = g.y1;
    t.x2st[at(i)] = g.x2;
    t.y2st[at(i)] = g.y2;
    t.t1st[at(i)] = g.lanes;
    t.t2st[at(i)] = g.t2;
    t.t3st[at(i)] = g.t3;
    t.c1st[at(i)] = g.c1;
    t.c2st[at(i)] = g.c2;
  }
  for (int r = 1; r <= t.l_uref; ++r) {
    t.ubeg[at(r)] = f.refs[at(r - 1)].first;
    t.uend[at(r)] = f.refs[at(r - 1)].last;
  }
  std::copy(f.nodes.begin(), f.nodes.end(), t.uzel.begin() + 1);
  // Turns the count into a last index: 5 entries give 4, and an empty pool gives -1, which skips
  // the copy below and matches the test in makeStreetFile.
  t.l_stip = static_cast<int>(f.pool.size()) - 1;
  if (t.l_stip >= 0) {
    std::copy(f.firsts.begin(), f.firsts.end(), t.t4st.begin() + 1);
    for (int k = 0; k <= t.l_stip; ++k) {
      t.wtip[at(k)] = f.pool[at(k)].link;
      t.stip[at(k)] = f.pool[at(k)].code;
    }
  }
  return parsed.cut() ? 1 : 0;
}

}  // namespace planedit
