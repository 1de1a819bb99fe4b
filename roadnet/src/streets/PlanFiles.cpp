#include "streets/PlanFiles.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/BuildingCodec.h>
#include <scene/BuildingCorners.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SceneFileFit.h>
#include <scene/TaggedFile.h>

namespace {

// The message of a file whose tag is not want: 7 when it is no scene file,
// 112 when it is another one; 0 for want.
int tagBox(std::int32_t tag, std::int32_t want) {
  constexpr int kNoSceneFileMessage = 7, kOtherSceneFileMessage = 112;
  switch (kvo1make::checkFileTag(tag, want)) {
    case kvo1make::FileTag::Ok: return 0;
    case kvo1make::FileTag::OtherKind: return kOtherSceneFileMessage;
    default: return kNoSceneFileMessage;
  }
}

// Room for count + 1 entries of size bytes each (count -1 = none).
bool fits(const kvo::ByteReader& in, std::int32_t last, std::size_t size) {
  if (last < -1) return false;
  return in.has((static_cast<std::size_t>(last) + 1) * size);
}

// A file that is there but refused unread (no regular file, too large)
// is reported as unreadable.
bool readWhole(const char* path, std::string& bytes) {
  if (!path) return false;
  kvo::ReadFault fault;
  if (kvo::readFile(kvo::nativePath(path), bytes, kvo::kReadLimit, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, path);
  return false;
}

// Bytes 2..29 of both plate records: position, angle, the eight lamp and
// arrow bytes and three number fields.
template <typename Plate>
void readPlateBody(kvo::ByteReader& in, Plate& r) {
  r.ist = in.i16();
  r.x = in.f32();
  r.y = in.f32();
  r.a = in.f32();
  r.b = in.u8();
  r.fl = in.u8();
  r.tl = in.u8();
  r.tr = in.u8();
  r.ml = in.u8();
  r.mr = in.u8();
  r.bl = in.u8();
  r.br = in.u8();
  r.nom = in.i16();
  r.nt1 = in.i16();
  r.nt2 = in.i16();
}

void box(int n, const std::string& text) { TukSysClass::tukBox(n, 0, 1, text.c_str()); }

int segmentCount(const Kvo1MakeClass* scene) { return scene && scene->l_st > 0 ? scene->l_st : 0; }

}  // namespace

// ---- street names -----------------------------------------------------------

PlSnameTables& plSnameTables() {
  static PlSnameTables t;
  return t;
}

namespace {
void resetSname(PlSnameTables& t, int segments) {
  t.segments = segments;
  const std::size_t n = static_cast<std::size_t>(segments) + 1;
  t.stid.assign(n, -1);
  for (auto* v : {&t.mn_f, &t.mn_a, &t.mn_x, &t.mn_y, &t.mw_f, &t.mw_a, &t.mw_x, &t.mw_y})
    v->assign(n, -1.0f);
  t.stn1.clear();
  t.stn2.clear();
  t.stnm.clear();
  t.pts.clear();
  t.nts.clear();
  t.l_stn = t.l_stnm = t.l_pts = t.l_nts = -1;
}
}  // namespace

void PLman(const Kvo1MakeClass* scene) {
  PlSnameTables& t = plSnameTables();
  resetSname(t, segmentCount(scene));
  t.allocated = true;
}

void PLfree() {
  PlSnameTables& t = plSnameTables();
  t = PlSnameTables();
}

int plParseSname(const std::string& bytes, int segments, PlSnameTables& t, int& boxNo, std::string* why) {
  boxNo = 0;
  resetSname(t, segments);
  kvo::ByteReader in(bytes);
  auto shortRead = [&] {
    boxNo = 41;
    return 1;
  };
  if (!in.has(4)) return shortRead();
  boxNo = tagBox(in.i32(), kvo1make::kStreetNameFileTag);
  if (boxNo != 0) return 1;
  if (!in.has(16)) return shortRead();
  // A file saved for another network would be read shifted: refused whole.
  if (std::string misfit = kvo1make::streetNameFileMisfit(bytes, segments); !misfit.empty()) {
    if (why) *why = std::move(misfit);
    return shortRead();
  }
  const std::int32_t lStn = in.i32(), lStnm = in.i32(), lPts = in.i32(), lNts = in.i32();

  if (!fits(in, lStn, 2)) return shortRead();
  t.l_stn = lStn;
  t.stn2.resize(static_cast<std::size_t>(lStn) + 1);
  for (auto& v : t.stn2) v = in.i16();
  t.stn1.assign(t.stn2.size(), -1);

  if (!fits(in, lStnm, 1)) return shortRead();
  t.l_stnm = lStnm;
  t.stnm.resize(static_cast<std::size_t>(lStnm) + 1);
  for (auto& c : t.stnm) c = static_cast<char>(in.u8());

  if (!fits(in, lPts, 32)) return shortRead();
  t.l_pts = lPts;
  t.pts.resize(static_cast<std::size_t>(lPts) + 1);
  for (PlOverheadPlate& r : t.pts) {
    r.brev = in.u8();
    r.mod = in.u8();
    readPlateBody(in, r);
    r.nt3 = in.i16();
  }

  if (!fits(in, lNts, 32)) return shortRead();
  t.l_nts = lNts;
  t.nts.resize(static_cast<std::size_t>(lNts) + 1);
  for (PlStandPlate& r : t.nts) {
    r.mod = in.u8();
    in.skip(1);
    readPlateBody(in, r);
    in.skip(2);
  }

  if (!fits(in, lStn, 2)) return shortRead();
  for (auto& v : t.stn1) v = in.i16();

  if (!fits(in, segments - 1, 2)) return shortRead();
  for (int i = 1; i <= segments; ++i) t.stid[i] = in.i16();

  if (!fits(in, segments - 1, 16)) return shortRead();
  for (int i = 1; i <= segments; ++i) {
    t.mn_f[i] = in.f32();
    t.mn_a[i] = in.f32();
    t.mn_x[i] = in.f32();
    t.mn_y[i] = in.f32();
  }
  // The second labels are optional: the file may end at any segment's
  // boundary within them.
  for (int i = 1; i <= segments; ++i) {
    if (in.remaining() == 0) return 0;
    if (!in.has(16)) return shortRead();
    t.mw_f[i] = in.f32();
    t.mw_a[i] = in.f32();
    t.mw_x[i] = in.f32();
    t.mw_y[i] = in.f32();
  }
  return 0;
}

int plReadSname(int, const char* path, const Kvo1MakeClass* scene) {
  PlSnameTables& t = plSnameTables();
  const int segments = segmentCount(scene);
  std::string bytes;
  if (!readWhole(path, bytes)) {
    resetSname(t, segments);
    return 1;
  }
  int boxNo = 0;
  std::string why;
  const int r = plParseSname(bytes, segments, t, boxNo, &why);
  if (boxNo == 41)
    box(41, why.empty() ? std::string(path) : std::string(path) + " (" + why + ")");
  else if (boxNo != 0)
    box(boxNo, path);
  return r;
}

std::string znGetSname(int k) {
  const PlSnameTables& t = plSnameTables();
  if (k < 0 || k > t.l_stn || static_cast<std::size_t>(k) >= t.stn2.size()) return "";
  const int e = t.stn2[k];
  const int s = k == 0 ? 0 : t.stn2[k - 1] + 1;
  if (e < 0 || e > t.l_stnm || s < 0 || s > e + 1) return "";
  // Labels hold at most 71 characters; a longer name is cut.
  const int n = std::min(e - s + 1, 71);
  return t.stnm.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(n));
}

void znGetSname(int k, char* buffer) {
  const std::string s = znGetSname(k);
  std::memcpy(buffer, s.data(), s.size());
  buffer[s.size()] = 0;
}

std::string znSegmentSname(int i) {
  const PlSnameTables& t = plSnameTables();
  if (i < 1 || static_cast<std::size_t>(i) >= t.stid.size() || t.stid[i] < 0) return "";
  return znGetSname(t.stid[i]);
}

void znSegmentSname(int i, char* buffer) {
  const std::string s = znSegmentSname(i);
  std::memcpy(buffer, s.data(), s.size());
  buffer[s.size()] = 0;
}

// ---- buildings -----------------------------------------------------------------

PlBldTables& plBldTables() {
  static PlBldTables t;
  return t;
}

int plParseBld(const std::string& bytes, PlBldTables& t, int& boxNo, std::string* detail) {
  t.records.clear();
  t.last = -1;
  const kvo1make::Parsed<kvo1make::BuildingFile> parsed = kvo1make::parseBuildingFile(bytes);
  boxNo = parsed.refusal.box;
  if (detail) *detail = parsed.refusal.detail;
  if (!parsed.ok()) return 1;
  t.d1 = parsed.file.plotLength;
  t.d2 = parsed.file.plotWidth;
  for (const kvo1make::BuildingRecord& r : parsed.file.records)
    t.records.push_back({r.kind, static_cast<std::int16_t>(r.segment), r.side,
                         r.state == kvo1make::BuildingRecord::kDeleted ? kvo1make::BuildingRecord::kDeleted
                                                                       : std::uint8_t{1},
                         r.x1, r.y1, r.x2, r.y2});
  t.last = static_cast<int>(t.records.size()) - 1;
  return t.records.empty() ? 1 : 0;
}

int plReadBld(int, const char* path, const Kvo1MakeClass*, double* margins) {
  PlBldTables& t = plBldTables();
  t.records.clear();
  t.last = -1;
  std::string bytes;
  if (!readWhole(path, bytes)) return 1;
  int boxNo = 0;
  std::string detail;
  const int r = plParseBld(bytes, t, boxNo, &detail);
  if (margins && boxNo == 0) {
    margins[0] = t.d1;
    margins[1] = t.d2;
  }
  if (boxNo != 0) box(boxNo, path + detail);
  return r;
}

int plBldLastIndex() { return plBldTables().last; }

void plGetBldCorns(char cmod, char tpov, std::uint16_t type, double x1, double y1, double x2,
                   double y2, double* c1x, double* c1y, double* c2x, double* c2y, double* c3x,
                   double* c3y, double* c4x, double* c4y, const Kvo1ParmClass::BuildingKind* kinds) {
  if (cmod != 'z' && cmod != 'b')
    TukSysClass::fatal0(("Parameter <" + std::string(1, cmod) + "> in plGetBldCorns() is wrong...").c_str());
  if (tpov != 'l' && tpov != 'w')
    TukSysClass::fatal0(
        ("-.-Zarameter <" + std::string(1, tpov) + "> in plGetBldCorns() is wrong...").c_str());
  const PlBldTables& t = plBldTables();
  const bool known = kinds && type < 256;
  kvo1make::buildingCorners(cmod, tpov, known ? kinds[type].bld_len : 0.0, known ? kinds[type].bld_wid : 0.0, t.d1,
                            t.d2, x1, y1, x2, y2, c1x, c1y, c2x, c2y, c3x, c3y, c4x, c4y);
}

bool plBldCorners(int b, osg::Vec3f corners[4], const Kvo1ParmClass::BuildingKind* kinds) {
  const PlBldTables& t = plBldTables();
  if (b < 0 || b > t.last || static_cast<std::size_t>(b) >= t.records.size()) return false;
  const PlBuilding& r = t.records[b];
  if (r.type >= 256 || (r.orientation != 'l' && r.orientation != 'w')) return false;
  if (!std::isfinite(r.x1) || !std::isfinite(r.y1) || !std::isfinite(r.x2) || !std::isfinite(r.y2)) return false;
  double c[8];
  plGetBldCorns('b', r.orientation, r.type, r.x1, r.y1, r.x2, r.y2, &c[0], &c[1], &c[2], &c[3], &c[4],
                &c[5], &c[6], &c[7], kinds);
  for (int i = 0; i < 4; ++i) corners[i].set(static_cast<float>(c[2 * i]), static_cast<float>(c[2 * i + 1]), 0);
  return true;
}

// ---- lawn edge -------------------------------------------------------------------

bool lawnEdgeTest(LawnEdgeArgs& g) {
  const double c = g.side ? -1.0 : 1.0;
  const osg::Vec2f* q = g.q;
  auto slanted = [&](const osg::Vec2f& a, const osg::Vec2f& b) {
    const double edge = a.y() + (b.y() - a.y()) * (g.t - a.x()) / (b.x() - a.x());
    g.penetration = -c * (g.d - edge);
    if (!(g.penetration > 0)) return false;
    const osg::Vec2f pa = g.segment->convertFromStreetCoord(a, g.order);
    const osg::Vec2f pb = g.segment->convertFromStreetCoord(b, g.order);
    osg::Vec2f v = pb - pa;
    v.normalize();
    g.normal = osg::Vec2f(-v.y(), v.x()) * static_cast<float>(c);
    return true;
  };
  if (g.t < q[1].x()) return slanted(q[0], q[1]);
  if (g.t < q[2].x()) {
    g.normal = g.segment->getNorm(g.order) * static_cast<float>(c);
    g.penetration = -c * (g.d - q[1].y());
    return g.penetration > 0;
  }
  return slanted(q[2], q[3]);
}
