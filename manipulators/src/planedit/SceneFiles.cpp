// The traffic-light, street-name and object files.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <manipulators/PlanSceneFiles.h>
#include <scene/ObjectCodec.h>
#include <scene/SceneFileFit.h>
#include "planedit/PlanIo.h"
#include "planedit/RecordFile.h"

namespace planedit {

namespace {

constexpr std::int32_t kLightTag = kvo1make::kSceneFileTag;
constexpr std::int32_t kNameTag = 3516036;
constexpr std::size_t kLightBytes = 28, kPlateBytes = 32;
static_assert(kvo1make::ObjectRecord::kMost == kObjectEntries);
constexpr std::size_t kReadLimit = std::size_t{8} << 20;

bool livePlate(const PlateEntry& p) { return p.b != kDeleted; }

void putPlate(kvo::ByteWriter& w, const PlateEntry& p, bool overhead) {
  if (overhead) {
    w.u8(p.brev);
    w.u8(p.mod);
  } else {
    w.u8(p.mod);
    w.u8(0);
  }
  w.i16(p.ist);
  for (float v : {p.x, p.y, p.a}) w.f32(v);
  for (std::uint8_t v : {p.b, p.fl, p.tl, p.tr, p.ml, p.mr, p.bl, p.br}) w.u8(v);
  w.i16(p.nom);
  w.i16(p.nt1);
  w.i16(p.nt2);
  if (overhead)
    w.i16(p.nt3);
  else
    w.zeros(2);
}

PlateEntry getPlate(kvo::ByteReader r, bool overhead) {
  PlateEntry p;
  if (overhead) {
    p.brev = r.u8();
    p.mod = r.u8();
  } else {
    p.mod = r.u8();
    r.skip(1);
  }
  p.ist = r.i16();
  r.f32s(p.x, p.y, p.a);
  for (std::uint8_t* v : {&p.b, &p.fl, &p.tl, &p.tr, &p.ml, &p.mr, &p.bl, &p.br}) *v = r.u8();
  r.i16s(p.nom, p.nt1, p.nt2);
  p.nt3 = overhead ? r.i16() : std::int16_t{-1};
  return p;
}

}  // namespace

// --- traffic lights ----------------------------------------------------

std::string makeSvtFile(const PlanTables& t) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kLightTag);
  const auto live = [](const LightEntry& l) { return l.b != kDeleted; };
  w.i32(liveCount(t.svt, t.l_svt, live) - 1);
  for (int i = 0; i <= t.l_svt; ++i) {
    const LightEntry& l = t.svt[i];
    if (!live(l)) continue;
    for (float v : {l.x, l.y, l.z, l.a, l.l}) w.f32(v);
    w.i32(l.s);
    for (std::uint8_t v : {l.b, l.d, l.c, l.r}) w.u8(v);
  }
  return out;
}

bool PLwriteSvt(PlanTables& t, const std::string& path) {
  // A light file of another version stays as it is.
  if (t.lightsFromFile) return true;
  const std::string bytes = makeSvtFile(t);
  std::printf("write len %d\n", kvo::ByteReader(bytes).i32At(4));
  if (!writeWhole(path, bytes)) return false;
  queueAction(kReloadTrafficLights);
  return true;
}

int PLreadSvt(PlanTables& t, int, const std::string& path) {
  t.clearLights();
  t.lightsFromFile = false;
  std::string bytes;
  if (readWhole(path, bytes, kReadLimit) != FileRead::Read) return 1;
  kvo::ByteReader in(bytes);
  const std::int32_t tag = in.i32();
  if (!in.ok()) return refuseFile(96, path);
  switch (tagRefusal(tag, kLightTag, 7, -1)) {
    case 0: break;
    case -1: t.lightsFromFile = true; return 0;
    default: return refuseFile(7, path);
  }
  const std::int32_t count = in.i32();
  if (!in.ok()) return refuseFile(96, path);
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
  if (count >= 0 && n < static_cast<std::size_t>(count) + 1) return refuseFile(96, path);
  return 0;
}

// --- street names --------------------------------------------------------

std::string makeStnmFile(const PlanTables& t) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(kNameTag);
  w.i32(t.l_stn);
  w.i32(t.max_stnm);
  w.i32(liveCount(t.pts, t.l_pts, livePlate) - 1);
  w.i32(liveCount(t.nts, t.l_nts, livePlate) - 1);
  for (int k = 0; k <= t.l_stn; ++k) w.i16(t.stn2[k]);
  w.bytes(t.stnm.data(), static_cast<std::size_t>(t.max_stnm + 1));
  for (int i = 0; i <= t.l_pts; ++i)
    if (livePlate(t.pts[i])) putPlate(w, t.pts[i], true);
  for (int i = 0; i <= t.l_nts; ++i)
    if (livePlate(t.nts[i])) putPlate(w, t.nts[i], false);
  for (int k = 0; k <= t.l_stn; ++k) w.i16(t.stn1[k]);
  for (int j = 1; j <= t.l_st; ++j) w.i16(t.stid[j]);
  for (const std::vector<LabelPlace>* labels : {&t.mn, &t.mw})
    for (int j = 1; j <= t.l_st; ++j) {
      const LabelPlace& p = (*labels)[j];
      for (float v : {p.f, p.a, p.x, p.y}) w.f32(v);
    }
  return out;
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
  kvo::ByteReader in(bytes);
  const std::int32_t tag = in.i32();
  if (!in.ok()) return refuseFile(41, path);
  if (const int box = tagRefusal(tag, kNameTag, 7, 112)) return refuseFile(box, path);
  const std::int32_t lStn = in.i32(), maxStnm = in.i32(), lPts = in.i32(), lNts = in.i32();
  if (!in.ok()) return refuseFile(41, path);
  // The per-segment parts are those of the network on disk; a file saved
  // for another one, or beyond the tables, is refused before anything is
  // taken from it.
  if (const std::string why = kvo1make::streetNameFileMisfit(bytes, t.fileSegments); !why.empty())
    return refuseFile(41, path + " (" + why + ")");

  // Each part in turn; the first that the file cuts short ends the reading
  // with the whole records before it.
  bool whole = true;
  const auto part = [&](std::int64_t count, std::size_t size) -> std::size_t {
    if (!whole) return 0;
    const std::size_t n = wholeRecords(in, count, size);
    if (count > 0 && n < static_cast<std::size_t>(count)) whole = false;
    return n;
  };
  const std::size_t ends = part(std::int64_t{lStn} + 1, 2);
  for (std::size_t k = 0; k < ends; ++k) t.stn2[k] = in.i16();
  const std::size_t chars = part(std::int64_t{maxStnm} + 1, 1);
  for (std::size_t k = 0; k < chars; ++k) t.stnm[k] = static_cast<char>(in.u8());
  const std::size_t over = part(std::int64_t{lPts} + 1, kPlateBytes);
  for (std::size_t i = 0; i < over; ++i) t.pts[i] = getPlate(in.sub(kPlateBytes), true);
  const std::size_t alone = part(std::int64_t{lNts} + 1, kPlateBytes);
  for (std::size_t i = 0; i < alone; ++i) t.nts[i] = getPlate(in.sub(kPlateBytes), false);
  const std::size_t seconds = part(std::int64_t{lStn} + 1, 2);
  for (std::size_t k = 0; k < seconds; ++k) t.stn1[k] = in.i16();
  const int segs = std::max(t.fileSegments, 0);
  const std::size_t ids = part(segs, 2);
  for (std::size_t j = 0; j < ids; ++j) t.stid[j + 1] = in.i16();
  const std::size_t firstLabels = part(segs, 16);
  for (std::size_t j = 0; j < firstLabels; ++j) {
    LabelPlace& p = t.mn[j + 1];
    in.f32s(p.f, p.a, p.x, p.y);
  }
  // The second labels may be missing altogether.
  const bool secondPart = whole && in.remaining() > 0;
  const std::size_t secondLabels = secondPart ? part(segs, 16) : 0;
  for (std::size_t j = 0; j < secondLabels; ++j) {
    LabelPlace& p = t.mw[j + 1];
    in.f32s(p.f, p.a, p.x, p.y);
  }
  t.l_stn = static_cast<int>(ends) - 1;
  t.max_stnm = static_cast<int>(chars) - 1;
  t.l_pts = static_cast<int>(over) - 1;
  t.l_nts = static_cast<int>(alone) - 1;
  if (!whole) return refuseFile(41, path);
  return 0;
}

// --- objects -------------------------------------------------------------

void compactObjects(PlanTables& t) {
  const auto end = std::remove_if(t.nob.begin(), t.nob.begin() + (t.l_nob + 1),
                                  [](const ObjectEntry& o) { return o.b == kDeleted; });
  const int live = static_cast<int>(end - t.nob.begin());
  std::fill(end, t.nob.begin() + (t.l_nob + 1), ObjectEntry{});
  t.l_nob = live - 1;
}

std::string makeNobFile(const PlanTables& t) {
  std::vector<kvo1make::ObjectRecord> records;
  for (int i = 0; i <= t.l_nob; ++i) {
    const ObjectEntry& o = t.nob[i];
    records.push_back({o.b, static_cast<std::int8_t>(o.d), o.x, o.y, o.z, o.a, o.s, o.l, o.nom, o.nameInd});
  }
  return kvo1make::encodeObjects(records);
}

bool PLwriteNB(PlanTables& t, const std::string& path) {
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
  if (!p.ok()) return refuseFile(kvo1make::objectRefusalBox(p.refusal), path);
  for (std::size_t i = 0; i < p.records.size(); ++i) {
    const kvo1make::ObjectRecord& r = p.records[i];
    t.nob[i] = {r.state, static_cast<std::uint8_t>(r.folder), r.x, r.y, r.z, r.heading, r.scale, r.range,
                r.object, r.model};
  }
  t.l_nob = static_cast<int>(p.records.size()) - 1;
  return 0;
}

}  // namespace planedit
