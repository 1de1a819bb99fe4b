// The street-network file: made from the tables, and read back through the
// same checks the scene model makes before the tables change.
#include <cmath>
#include <cstdio>
#include <string>

#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanNetwork.h>
#include <scene/NetworkCheck.h>
#include <scene/TaggedFile.h>
#include "planedit/PlanIo.h"

namespace planedit {

namespace {

constexpr double kMinLength = kMinSegmentLength;
constexpr int kSegmentBytes = kvo1make::kNetworkSegmentBytes;
// The longest file the tables can come from; later bytes are never read.
constexpr std::size_t kMaxFileBytes = 36 + std::size_t{kMaxSegments} * (kSegmentBytes + 2) + kMaxUref * 4 +
                                      kMaxUzel * 2 + 4 + std::size_t{kCodeEntries} * 4;

bool freeEnd(const PlanTables& t, int i) { return t.c1st[i] == 0 || t.c2st[i] == 0; }

}  // namespace

void readSceneSize(PlanTables& t) {
  t.sceneSizeX = 2000.0f;
  t.sceneSizeY = 1000.0f;
  std::string bytes;
  if (readWhole("kvo02parm.bin", bytes, 8) != FileRead::Read) return;
  kvo::ByteReader in(bytes);
  const float x = in.f32(), y = in.f32();
  if (!in.ok()) {
    refuseFile(5, "kvo02parm.bin");
    return;
  }
  if (!(x > 0 && y > 0 && std::isfinite(x) && std::isfinite(y))) {
    refuseFile(7, "kvo02parm.bin");
    return;
  }
  t.sceneSizeX = x;
  t.sceneSizeY = y;
}

std::string makeStreetFile(const PlanTables& t) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kvo1make::kSceneFileTag);
  for (float v : {t.sceneSizeX, t.sceneSizeY, t.hdr3, t.hdr4, t.hdr5}) w.f32(v);
  w.i32(t.l_st);
  w.i32(t.l_uref);
  w.i32(t.l_uzel);
  for (int i = 1; i <= t.l_st; ++i) {
    for (float v : {t.x1st[i], t.y1st[i], t.x2st[i], t.y2st[i]}) w.f32(v);
    w.u8(t.t1st[i]);
    w.i8(t.t2st[i]);
    w.u8(t.t3st[i]);
    w.i16(t.c1st[i]);
    w.i16(t.c2st[i]);
  }
  for (int r = 1; r <= t.l_uref; ++r) {
    w.i16(t.ubeg[r]);
    w.i16(t.uend[r]);
  }
  for (int k = 1; k <= t.l_uzel; ++k) w.i16(t.uzel[k]);
  w.i32(t.l_stip);
  if (t.l_stip >= 0) {
    for (int i = 1; i <= t.l_st; ++i) w.i16(t.t4st[i]);
    for (int k = 0; k <= t.l_stip; ++k) {
      w.i16(t.wtip[k]);
      w.i16(t.stip[k]);
    }
  }
  return out;
}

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
  return !(free > 0 && TukSysClass::tukBox(0, 1, 3, "Some ST-otrezok has empty end(s). Accept it?") == 0);
}

bool PLwriteST(PlanTables& t, const std::string& path) {
  if (!plNetworkWritable(t)) return false;
  if (!writeWhole(path, makeStreetFile(t))) return false;
  t.fileSegments = t.l_st;
  queueAction(kReloadDynamicGroup);
  return true;
}

int PLreadST(PlanTables& t, int flag, const std::string& path) {
  t.fileSegments = 0;
  std::string bytes;
  switch (readWhole(path, bytes, kMaxFileBytes)) {
    case FileRead::Missing: return 1;
    case FileRead::Refused: t.clearNetwork(); return 1;
    case FileRead::Read: break;
  }
  kvo::ByteReader in(bytes);
  const auto refuse = [&](int box, const std::string& text) {
    t.clearNetwork();
    return refuseFile(box, text);
  };
  if (bytes.size() < 4) return refuse(5, path);
  if (flag != 1) return 0;
  switch (kvo1make::checkFileTag(in.i32(), kvo1make::kSceneFileTag)) {
    case kvo1make::FileTag::Ok: break;
    case kvo1make::FileTag::OtherKind: return refuse(112, path);
    default: return refuse(7, path);
  }
  kvo1make::NetworkBytes n;
  for (float& h : n.hdr) h = in.f32();
  n.l_st = in.i32();
  n.l_uref = in.i32();
  n.l_uzel = in.i32();
  if (!in.ok()) return refuse(5, path);
  char text[400];
  if (n.l_st < 0 || n.l_st > kMaxSegments) {
    std::snprintf(text, sizeof text, " %s l_arr=%d lmax=LMAX", path.c_str(), n.l_st);
    return refuse(7, text);
  }
  if (n.l_uref < 0 || n.l_uref > kMaxUref) {
    std::snprintf(text, sizeof text, " %s l_uref=%d luref=LUREF", path.c_str(), n.l_uref);
    return refuse(7, text);
  }
  if (n.l_uzel < 0 || n.l_uzel > kMaxUzel) {
    std::snprintf(text, sizeof text, " %s l_uzel=%d luzel=LUZEL", path.c_str(), n.l_uzel);
    return refuse(7, text);
  }
  n.segs = in.string(static_cast<std::size_t>(n.l_st) * kSegmentBytes);
  n.refs = in.string(static_cast<std::size_t>(n.l_uref) * 4);
  n.nodes = in.string(static_cast<std::size_t>(n.l_uzel) * 2);
  if (!in.ok()) return refuse(5, path);
  // A file that ends after the node list has no attribute codes.
  if (in.remaining() >= 4) {
    n.l_stip = in.i32();
    if (n.l_stip < 0) n.l_stip = -1;
  }
  if (n.l_stip > kCodeEntries - 1) {
    std::snprintf(text, sizeof text, " %s l_stip=%d lstip=LUZEL", path.c_str(), n.l_stip);
    return refuse(7, text);
  }
  if (n.l_stip >= 0) {
    n.firsts = in.string(static_cast<std::size_t>(n.l_st) * 2);
    n.pool = in.string(static_cast<std::size_t>(n.l_stip + 1) * 4);
    if (!in.ok()) return refuse(5, path);
  }
  const std::string why = kvo1make::checkNetwork(n);
  if (!why.empty()) return refuse(7, path + " (" + why + ")");

  t.clearNetwork();
  t.sceneSizeX = n.hdr[0];
  t.sceneSizeY = n.hdr[1];
  t.hdr3 = n.hdr[2];
  t.hdr4 = n.hdr[3];
  t.hdr5 = n.hdr[4];
  t.l_st = t.fileSegments = n.l_st;
  t.l_uref = n.l_uref;
  t.l_uzel = n.l_uzel;
  kvo::ByteReader segs(n.segs), refs(n.refs), nodes(n.nodes), firsts(n.firsts), pool(n.pool);
  for (int i = 1; i <= t.l_st; ++i) {
    segs.f32s(t.x1st[i], t.y1st[i], t.x2st[i], t.y2st[i]);
    t.t1st[i] = segs.u8();
    t.t2st[i] = segs.i8();
    t.t3st[i] = segs.u8();
    segs.i16s(t.c1st[i], t.c2st[i]);
  }
  for (int r = 1; r <= t.l_uref; ++r) refs.i16s(t.ubeg[r], t.uend[r]);
  for (int k = 1; k <= t.l_uzel; ++k) t.uzel[k] = nodes.i16();
  t.l_stip = n.l_stip;
  if (t.l_stip >= 0) {
    for (int i = 1; i <= t.l_st; ++i) t.t4st[i] = firsts.i16();
    for (int k = 0; k <= t.l_stip; ++k) pool.i16s(t.wtip[k], t.stip[k]);
  }
  return 0;
}

}  // namespace planedit
