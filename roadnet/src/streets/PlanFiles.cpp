/*
 * Loads street names and buildings from plan files into two process-wide tables and answers
 * lookups from them. Each reader takes the file's bytes whole, hands them to a parse function that
 * empties the table before filling it, and shows the numbered message the parser gave. A segment's
 * name is then found in two steps, from segment to street number and from there to a run of
 * characters. Building corners combine a stored record with the margins kept from the same file,
 * so a read must come first. The lawn-edge test uses none of these tables and works only on its
 * argument.
 */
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
#include <scene/StreetNameCodec.h>
#include <scene/TaggedFile.h>

namespace {

// A file that is there but refused unread (no regular file, too large)
// is reported as unreadable.
bool readWhole(const char* path, std::string& bytes) {
  // A null path ends like a missing file: false, without a message.
  if (!path) return false;
  kvo::ReadFault fault;
  if (kvo::readFile(kvo::nativePath(path), bytes, kvo::kReadLimit, &fault)) return true;
  // Only a refused file gets a message here; other read faults stay silent, and the caller merely
  // sees false.
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, path);
  return false;
}

void box(int n, const std::string& text) { TukSysClass::tukBox(n, 0, 1, text.c_str()); }

// A null scene or a count of 0 or below gives 0, so the vectors sized from it still hold entry 0.
int segmentCount(const Kvo1MakeClass* scene) { return scene && scene->l_st > 0 ? scene->l_st : 0; }

}  // namespace

// ---- street names -----------------------------------------------------------

PlSnameTables& plSnameTables() {
  static PlSnameTables t;
  return t;
}

namespace {
// Segment numbers start at 1 and index the vectors directly, so 3 segments need 4 entries and
// entry 0 stays unset. The l_ fields are last indices, not counts, hence -1 for an empty table.
// The allocated flag is left as it was.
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
  // Assigning a fresh value empties the one static object in place, so references to it stay valid
  // and later lookups answer an empty name.
  t = PlSnameTables();
}

int plParseSname(const std::string& bytes, int segments, PlSnameTables& t, int& boxNo, std::string* why) {
  boxNo = 0;
  // Emptied before parsing, so a refused file leaves unset tables and not the names of an earlier
  // one.
  resetSname(t, segments);
  const kvo1make::Parsed<kvo1make::StreetNameFile> parsed = kvo1make::parseStreetNameFile(bytes, segments);
  boxNo = parsed.refusal.box;
  const std::string& d = parsed.refusal.detail;
  // Drops the first two characters and the last one, since plReadSname adds its own brackets. A
  // detail of six characters gives characters 2 to 4; one of three or fewer leaves why untouched.
  if (why && d.size() > 3) *why = d.substr(2, d.size() - 3);
  if (!parsed.taken()) return 1;
  const kvo1make::StreetNameFile& f = parsed.file;
  t.l_stn = static_cast<std::int32_t>(f.ends.size()) - 1;
  t.stn2 = f.ends;
  t.stn1 = f.second;
  t.l_stnm = static_cast<std::int32_t>(f.chars.size()) - 1;
  t.stnm = f.chars;
  t.l_pts = static_cast<std::int32_t>(f.overhead.size()) - 1;
  t.pts.clear();
  for (const kvo1make::StreetNamePlate& p : f.overhead)
    t.pts.push_back({p.lead, p.mod, p.segment, p.x, p.y, p.a, p.state, p.flags[0], p.flags[1],
                     p.flags[2], p.flags[3], p.flags[4], p.flags[5], p.flags[6], p.nom, p.nt[0],
                     p.nt[1], p.nt[2]});
  t.l_nts = static_cast<std::int32_t>(f.standing.size()) - 1;
  t.nts.clear();
  for (const kvo1make::StreetNamePlate& p : f.standing)
    t.nts.push_back({p.lead, p.segment, p.x, p.y, p.a, p.state, p.flags[0], p.flags[1], p.flags[2],
                     p.flags[3], p.flags[4], p.flags[5], p.flags[6], p.nom, p.nt[0], p.nt[1]});
  // The parsed lists start at 0 and the tables at 1, so element 0 belongs to segment 1. The label
  // loops below shift in the same way.
  for (std::size_t i = 0; i < f.segmentStreet.size(); ++i) t.stid[i + 1] = f.segmentStreet[i];
  for (std::size_t i = 0; i < f.firstLabels.size(); ++i) {
    const kvo1make::StreetNameLabel& l = f.firstLabels[i];
    t.mn_f[i + 1] = l.f;
    t.mn_a[i + 1] = l.a;
    t.mn_x[i + 1] = l.x;
    t.mn_y[i + 1] = l.y;
  }
  for (std::size_t i = 0; i < f.secondLabels.size(); ++i) {
    const kvo1make::StreetNameLabel& l = f.secondLabels[i];
    t.mw_f[i + 1] = l.f;
    t.mw_a[i + 1] = l.a;
    t.mw_x[i + 1] = l.x;
    t.mw_y[i + 1] = l.y;
  }
  // A cut file answers 1 although the tables are filled, so 1 does not mean that they are empty.
  return parsed.cut() ? 1 : 0;
}

int plReadSname(int, const char* path, const Kvo1MakeClass* scene) {
  PlSnameTables& t = plSnameTables();
  const int segments = segmentCount(scene);
  std::string bytes;
  if (!readWhole(path, bytes)) {
    // The parser is not reached here, so the reset is done by hand; otherwise names from an
    // earlier read would remain.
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
  // stn2 holds the index of the last character of each name, and a name starts right after the end
  // of the one before. With ends 4 and 9, name 1 is characters 5 to 9.
  const int e = t.stn2[k];
  const int s = k == 0 ? 0 : t.stn2[k - 1] + 1;
  // Ends that run backwards or past the text give an empty name. A start of e + 1 is allowed and
  // means a name of length 0.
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
  // Entry 0 is no segment, and a negative stid marks a segment without a street.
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

// Records are emptied first, but d1 and d2 change only when the file is taken.
int plParseBld(const std::string& bytes, PlBldTables& t, int& boxNo, std::string* detail) {
  t.records.clear();
  t.last = -1;
  const kvo1make::Parsed<kvo1make::BuildingFile> parsed = kvo1make::parseBuildingFile(bytes);
  boxNo = parsed.refusal.box;
  if (detail) *detail = parsed.refusal.detail;
  if (!parsed.taken()) return 1;
  t.d1 = parsed.file.plotLength;
  t.d2 = parsed.file.plotWidth;
  // The state is reduced to two values: deleted is kept and whatever else the file holds becomes
  // 1.
  for (const kvo1make::BuildingRecord& r : parsed.file.records)
    t.records.push_back({r.kind, static_cast<std::int16_t>(r.segment), r.side,
                         r.state == kvo1make::BuildingRecord::kDeleted ? kvo1make::BuildingRecord::kDeleted
                                                                       : std::uint8_t{1},
                         r.x1, r.y1, r.x2, r.y2});
  t.last = static_cast<int>(t.records.size()) - 1;
  // A file without records answers 1 even when it was read to its end.
  return t.records.empty() || parsed.cut() ? 1 : 0;
}

int plReadBld(int, const char* path, const Kvo1MakeClass*, double* margins) {
  PlBldTables& t = plBldTables();
  // Done before the read, so after a failure plBldLastIndex() is -1 and a loop up to it does
  // nothing.
  t.records.clear();
  t.last = -1;
  std::string bytes;
  if (!readWhole(path, bytes)) return 1;
  int boxNo = 0;
  std::string detail;
  const int r = plParseBld(bytes, t, boxNo, &detail);
  // The margins of a file taken, whole or cut short.
  if (margins && (boxNo == 0 || !t.records.empty())) {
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
  // Kinds of 256 and above, or a null table, get a body size of 0 instead of an index outside the
  // table.
  const bool known = kinds && type < 256;
  kvo1make::buildingCorners(cmod, tpov, known ? kinds[type].bld_len : 0.0, known ? kinds[type].bld_wid : 0.0, t.d1,
                            t.d2, x1, y1, x2, y2, c1x, c1y, c2x, c2y, c3x, c3y, c4x, c4y);
}

bool plBldCorners(int b, osg::Vec3f corners[4], const Kvo1ParmClass::BuildingKind* kinds) {
  const PlBldTables& t = plBldTables();
  if (b < 0 || b > t.last || static_cast<std::size_t>(b) >= t.records.size()) return false;
  const PlBuilding& r = t.records[b];
  // The orientation is checked here because plGetBldCorns ends the process on a wrong letter; a
  // bad record in a file only makes this building fail.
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
  // The sign makes penetration positive inside the lawn on either side. With side unset, d = -5
  // and an edge at -3 give 2; with side set, d = 5 and an edge at 3 give 2 as well.
  const double c = g.side ? -1.0 : 1.0;
  const osg::Vec2f* q = g.q;
  auto slanted = [&](const osg::Vec2f& a, const osg::Vec2f& b) {
    // Interpolates the edge's offset at t: from (0, 0) to (4, -2), t = 2 gives -1. A t before q[0]
    // or beyond q[3] extends the outer edge's line.
    const double edge = a.y() + (b.y() - a.y()) * (g.t - a.x()) / (b.x() - a.x());
    g.penetration = -c * (g.d - edge);
    // Written as a negation so that a penetration that is NaN also counts as no hit.
    if (!(g.penetration > 0)) return false;
    // The normal is wanted in world coordinates, so both ends are converted before the edge
    // direction is turned by 90 degrees.
    const osg::Vec2f pa = g.segment->convertFromStreetCoord(a, g.order);
    const osg::Vec2f pb = g.segment->convertFromStreetCoord(b, g.order);
    osg::Vec2f v = pb - pa;
    v.normalize();
    g.normal = osg::Vec2f(-v.y(), v.x()) * static_cast<float>(c);
    return true;
  };
  if (g.t < q[1].x()) return slanted(q[0], q[1]);
  // The middle edge is taken as parallel to the street, at the offset of q[1], so the segment's
  // own normal serves. The points must come in rising x for this choice of edge to work.
  if (g.t < q[2].x()) {
    g.normal = g.segment->getNorm(g.order) * static_cast<float>(c);
    g.penetration = -c * (g.d - q[1].y());
    return g.penetration > 0;
  }
  return slanted(q[2], q[3]);
}
