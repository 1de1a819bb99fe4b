// The traffic-light, street-name and object files.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <manipulators/PlanSceneFiles.h>
#include <scene/ObjectCodec.h>
#include <scene/StreetNameCodec.h>
#include "planedit/PlanIo.h"
#include "planedit/RecordFile.h"

namespace planedit {

namespace {

// Turns the light, street-name and object tables of PlanTables into file bytes and back. For each
// table a make function builds the bytes without changing the table, a write function stores them
// and queues a reload once the write has succeeded, and a read function clears the table before it
// opens the file, so old entries do not survive a failed read. The l_ counters hold the last used
// index, not a count, so -1 stands for an empty table.
constexpr std::int32_t kLightTag = kvo1make::kSceneFileTag;
// Five floats, one 32-bit integer and four single bytes: 20 + 4 + 4 = 28. makeSvtFile and
// PLreadSvt must both keep to this size and field order.
constexpr std::size_t kLightBytes = 28;
static_assert(kvo1make::ObjectRecord::kMost == kObjectEntries);
constexpr std::size_t kReadLimit = std::size_t{8} << 20;

bool livePlate(const PlateEntry& p) { return p.b != kDeleted; }

// A standing plate has no third name: the editor keeps -1 there.
kvo1make::StreetNamePlate toRecord(const PlateEntry& p, bool overhead) {
  kvo1make::StreetNamePlate r{0, 0, p.ist, p.x, p.y, p.a, p.b, {p.fl, p.tl, p.tr, p.ml, p.mr, p.bl, p.br},
                              p.nom, {p.nt1, p.nt2, 0}};
  // brev, mod and nt3 have no field of their own in the braces above. setPlateKind encodes them,
  // and plateEntry gets them back through plateKind, which needs the same overhead flag.
  kvo1make::setPlateKind(r, overhead, {p.brev, p.mod, p.nt3});
  return r;
}

}  // namespace

PlateEntry plateEntry(const kvo1make::StreetNamePlate& r, bool overhead) {
  PlateEntry p;
  const kvo1make::PlateKind kind = kvo1make::plateKind(r, overhead);
  p.brev = kind.direction;
  p.mod = kind.kind;
  p.nt3 = kind.third;
  p.ist = r.segment;
  p.x = r.x;
  p.y = r.y;
  p.a = r.a;
  p.b = r.state;
  // The order must be that of the flag list in toRecord, or a plate would come back with its flags
  // exchanged.
  std::uint8_t* flags[7] = {&p.fl, &p.tl, &p.tr, &p.ml, &p.mr, &p.bl, &p.br};
  for (int i = 0; i < 7; ++i) *flags[i] = r.flags[i];
  p.nom = r.nom;
  p.nt1 = r.nt[0];
  p.nt2 = r.nt[1];
  return p;
}

namespace {

kvo1make::StreetNameLabel toLabel(const LabelPlace& p) { return {p.f, p.a, p.x, p.y}; }

}  // namespace

// --- traffic lights ----------------------------------------------------

std::string makeSvtFile(const PlanTables& t) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kLightTag);
  const auto live = [](const LightEntry& l) { return l.b != kDeleted; };
  // The file holds the last index rather than the count: three live lights among five entries give
  // 2, and no live light gives -1. PLreadSvt adds the 1 back.
  w.i32(liveCount(t.svt, t.l_svt, live) - 1);
  for (int i = 0; i <= t.l_svt; ++i) {
    const LightEntry& l = t.svt[i];
    if (!live(l)) continue;
    for (float v : {l.x, l.y, l.z, l.a, l.l}) w.f32(v);
    w.i32(l.s);
    // b, d, c, r is the order in the file, and the reader's pointer list repeats it.
    for (std::uint8_t v : {l.b, l.d, l.c, l.r}) w.u8(v);
  }
  return out;
}

bool PLwriteSvt(PlanTables& t, const std::string& path) {
  // A light file of another version stays as it is.
  if (t.lightsFromFile) return true;
  const std::string bytes = makeSvtFile(t);
  // The number printed is the field at byte 4, just after the tag: the last light index, not the
  // length in bytes.
  std::printf("write len %d\n", kvo::ByteReader(bytes).i32At(4));
  if (!writeWhole(path, bytes)) return false;
  queueAction(kReloadTrafficLights);
  return true;
}

int PLreadSvt(PlanTables& t, int, const std::string& path) {
  t.clearLights();
  // Reset before the file is opened, so that a file of another version met earlier does not keep
  // PLwriteSvt from writing after this read.
  t.lightsFromFile = false;
  std::string bytes;
  if (readWhole(path, bytes, kReadLimit) != FileRead::Read) return 1;
  kvo::ByteReader in(bytes);
  const std::int32_t tag = in.i32();
  if (!in.ok()) return refuseFile(96, path);
  switch (tagRefusal(tag, kLightTag, 7, -1)) {
    case 0: break;
    // The lights are not taken from such a file, yet the answer is 0. The flag makes PLwriteSvt
    // leave the file alone and still report success, so the cleared table does not replace it.
    case -1: t.lightsFromFile = true; return 0;
    default: return refuseFile(7, path);
  }
  const std::int32_t count = in.i32();
  if (!in.ok()) return refuseFile(96, path);
  // count is a last index, so kLightEntries - 1 is the largest value accepted.
  if (count >= kLightEntries) return refuseFile(7, path + " (count beyond its table)");
  const std::size_t n = wholeRecords(in, std::int64_t{count} + 1, kLightBytes);
  for (std::size_t i = 0; i < n; ++i) {
    kvo::ByteReader r = in.sub(kLightBytes);
    LightEntry& l = t.svt[i];
    r.f32s(l.x, l.y, l.z, l.a, l.l);
    l.s = r.i32();
    for (std::uint8_t* v : {&l.b, &l.d, &l.c, &l.r}) *v = r.u8();
  }
  t.l_svt = static_cast<int>(n) - 1;
  // n counts the complete records present. With a count of 9 and 200 bytes after it, 7 records of
  // 28 bytes fit, so l_svt becomes 6, and 7 < 10 brings message 96 with those lights kept. The
  // test for count >= 0 keeps a negative value from being turned into a huge unsigned one.
  if (count >= 0 && n < static_cast<std::size_t>(count) + 1) return refuseFile(96, path);
  return 0;
}

// --- street names --------------------------------------------------------

std::string makeStnmFile(const PlanTables& t) {
  kvo1make::StreetNameFile f;
  // A naming left before its name was typed is no name: its number and
  // its segments' marks stay out, as if it had not begun.
  const int names = t.lastTypedName();
  f.ends.assign(t.stn2.begin(), t.stn2.begin() + (names + 1));
  // max_stnm is the last used character index, so the length is one more, and -1 gives an empty
  // block.
  f.chars.assign(t.stnm.data(), static_cast<std::size_t>(t.max_stnm + 1));
  for (int i = 0; i <= t.l_pts; ++i)
    if (livePlate(t.pts[i])) f.overhead.push_back(toRecord(t.pts[i], true));
  for (int i = 0; i <= t.l_nts; ++i)
    if (livePlate(t.nts[i])) f.standing.push_back(toRecord(t.nts[i], false));
  f.second.assign(t.stn1.begin(), t.stn1.begin() + (names + 1));
  for (int j = 1; j <= t.l_st; ++j) {
    // Segments count from 1 in the tables and from 0 in the file's lists: segment j goes to slot j
    // - 1, and PLreadStnm shifts it back. A segment marked for a naming still under way is written
    // as -1.
    f.segmentStreet.push_back(t.stid[j] == kNamingMark ? std::int16_t{-1} : t.stid[j]);
    f.firstLabels.push_back(toLabel(t.mn[j]));
    f.secondLabels.push_back(toLabel(t.mw[j]));
  }
  return kvo1make::encodeStreetNameFile(f);
}

bool PLwriteStnm(PlanTables& t, const std::string& path) {
  if (!writeWhole(path, makeStnmFile(t))) return false;
  queueAction(kReloadStreetNames);
  return true;
}

int PLreadStnm(PlanTables& t, int, const std::string& path) {
  t.clearNames();
  std::string bytes;
  if (readWhole(path, bytes, kReadLimit) != FileRead::Read) return 1;
  // The per-segment parts are those of the network on disk; a file saved
  // for another one or beyond the tables is refused whole, one cut short
  // gives what lies before the cut (read in part: 1).
  const auto parsed = kvo1make::parseStreetNameFile(bytes, t.fileSegments);
  if (!parsed.taken()) return refuseFile(parsed.refusal.box, path + parsed.refusal.detail);
  const kvo1make::StreetNameFile& f = parsed.file;
  std::copy(f.ends.begin(), f.ends.end(), t.stn2.begin());
  std::copy(f.second.begin(), f.second.end(), t.stn1.begin());
  std::copy(f.chars.begin(), f.chars.end(), t.stnm.begin());
  // Live plates were packed together when written, so a plate's index after reading can differ
  // from the one it had before saving.
  for (std::size_t i = 0; i < f.overhead.size(); ++i) t.pts[i] = plateEntry(f.overhead[i], true);
  for (std::size_t i = 0; i < f.standing.size(); ++i) t.nts[i] = plateEntry(f.standing[i], false);
  for (std::size_t j = 0; j < f.segmentStreet.size(); ++j) t.stid[j + 1] = f.segmentStreet[j];
  for (std::size_t j = 0; j < f.firstLabels.size(); ++j) {
    const kvo1make::StreetNameLabel& l = f.firstLabels[j];
    t.mn[j + 1] = {l.f, l.a, l.x, l.y};
  }
  for (std::size_t j = 0; j < f.secondLabels.size(); ++j) {
    const kvo1make::StreetNameLabel& l = f.secondLabels[j];
    t.mw[j + 1] = {l.f, l.a, l.x, l.y};
  }
  // The counters come from the sizes of what was parsed, so for a file cut short they cover just
  // the entries before the cut.
  t.l_stn = static_cast<int>(f.ends.size()) - 1;
  t.max_stnm = static_cast<int>(f.chars.size()) - 1;
  t.l_pts = static_cast<int>(f.overhead.size()) - 1;
  t.l_nts = static_cast<int>(f.standing.size()) - 1;
  return parsed.cut() ? refuseFile(parsed.refusal.box, path + parsed.refusal.detail) : 0;
}

// --- objects -------------------------------------------------------------

void compactObjects(PlanTables& t) {
  // The live objects move down in their old order. With l_nob 4 and entries 1 and 3 deleted,
  // entries 0, 2 and 4 land in 0 to 2, slots 3 and 4 are blanked and l_nob becomes 2. An object
  // index kept from before the call may then mean another object.
  const auto end = std::remove_if(t.nob.begin(), t.nob.begin() + (t.l_nob + 1),
                                  [](const ObjectEntry& o) { return o.b == kDeleted; });
  const int live = static_cast<int>(end - t.nob.begin());
  std::fill(end, t.nob.begin() + (t.l_nob + 1), ObjectEntry{});
  t.l_nob = live - 1;
}

// Deleted objects are not skipped here, unlike lights and plates; PLwriteNB removes them from the
// table first. The cast of d to a signed byte is undone in PLreadNB.
std::string makeNobFile(const PlanTables& t) {
  std::vector<kvo1make::ObjectRecord> records;
  for (int i = 0; i <= t.l_nob; ++i) {
    const ObjectEntry& o = t.nob[i];
    records.push_back({o.b, static_cast<std::int8_t>(o.d), o.x, o.y, o.z, o.a, o.s, o.l, o.nom, o.nameInd});
  }
  return kvo1make::encodeObjects(records);
}

bool PLwriteNB(PlanTables& t, const std::string& path) {
  // This changes the table itself, and the change stays even if the write below fails.
  compactObjects(t);
  if (!writeWhole(path, makeNobFile(t))) return false;
  queueAction(kReloadNobGroup);
  return true;
}

int PLreadNB(PlanTables& t, int, const std::string& path) {
  t.clearObjects();
  std::string bytes;
  if (readWhole(path, bytes, kReadLimit) != FileRead::Read) return 1;
  const kvo1make::ParsedRecords<kvo1make::ObjectRecord> p = kvo1make::parseObjects(bytes);
  if (p.refusal == kvo1make::RecordRefusal::TooMany) return refuseFile(7, path + " (count beyond its table)");
  if (!p.taken()) return refuseFile(kvo1make::objectRefusalBox(p.refusal), path);
  // A file cut short gives the objects before the cut; an object that
  // cannot be placed is left out with its message, as the drive leaves it
  // out. Either way the file is read only in part.
  bool whole = p.ok();
  // The result is not needed, since whole is already false and decides the answer; the objects
  // before the cut are still taken.
  if (p.cut()) refuseFile(kvo1make::objectRefusalBox(p.refusal), path);
  int last = -1;
  for (std::size_t i = 0; i < p.records.size(); ++i) {
    const kvo1make::ObjectRecord& r = p.records[i];
    // A deleted record passes without the placing test and keeps its slot until the next
    // compaction.
    if (r.state != kDeleted && !kvo1make::usableObject(r)) {
      whole = false;
      refuseFile(7, path + " (object " + std::to_string(i) + ")");
      continue;
    }
    // last moves on only for objects kept, so one left out makes no gap: if record 1 of four is
    // refused, records 0, 2 and 3 fill entries 0 to 2.
    t.nob[++last] = {r.state, static_cast<std::uint8_t>(r.folder), r.x, r.y, r.z, r.heading, r.scale, r.range,
                     r.object, r.model};
  }
  t.l_nob = last;
  return whole ? 0 : 1;
}

}  // namespace planedit
