/*
 * Holds the defaults of the scene parameters and moves the persisted sets between the object and a
 * small binary file. A read turns the file's bytes into a map of sets through parseParmFile and
 * copies one set into the members; a write puts one set into the map read from the file and
 * formats the whole map again. KVOdefaParm covers the persisted sets, KVOflagParm the geometry and
 * buildings. Both assign sta_len and sta_wid, so whichever runs last decides them.
 */
#include <kvo1parm/Kvo1ParmClass.h>

#include <cstring>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmFile.h>

namespace kvo1parm {

// On false, out may already hold the records read before the bad one, so a caller must discard it.
// Set 1 with the single value 20 is five integers: tag, 1, 1, 1, 20.
bool parseParmFile(const std::string& bytes, ParmSets& out) {
  out.clear();
  kvo::ByteReader in(bytes);
  auto take = [&](std::int32_t& v) {
    v = in.i32();
    return in.ok();
  };
  std::int32_t tag, k;
  if (!take(tag) || tag != kFileTag || !take(k) || k < 0 || k > kMaxSets) return false;
  for (std::int32_t r = 0; r < k; ++r) {
    std::int32_t id, n;
    // The count is checked before the vector is sized, so a damaged file cannot ask for a huge or
    // negative allocation.
    if (!take(id) || id < 0 || id >= kMaxSets || !take(n) || n < 0 || n > kMaxValues) return false;
    std::vector<std::int32_t> values(static_cast<size_t>(n));
    for (auto& v : values)
      if (!take(v)) return false;
    out[id] = std::move(values);
  }
  // Bytes left after the last record make the file invalid too.
  return in.remaining() == 0;
}

// The map yields its sets in rising id order, so equal sets give equal bytes. The limits on ids
// and counts are not checked here; the parser refuses a file that exceeds them.
std::string formatParmFile(const ParmSets& sets) {
  std::string b;
  kvo::ByteWriter w(b);
  w.i32(kFileTag);
  w.i32(static_cast<std::int32_t>(sets.size()));
  for (const auto& [id, values] : sets) {
    w.i32(id);
    w.i32(static_cast<std::int32_t>(values.size()));
    for (auto v : values) w.i32(v);
  }
  return b;
}

}  // namespace kvo1parm

namespace {

void setKindDefaults(Kvo1ParmClass& p) {
  // Plain boxes with flat roofs, taller in steps, so that a scene without
  // its own table still shows varied blocks.
  for (int k = 0; k < 256; ++k) {
    Kvo1ParmClass::BuildingKind& b = p.bldKind[k];
    b.bld_len = 24.0f;
    b.bld_wid = 12.0f;
    b.bld_band_dx = 0.0f;
    // Heights repeat every six kinds: kind 0 gets 9, kind 5 gets 24, kind 6 gets 9 again.
    b.bld_hgt = 9.0f + 3.0f * static_cast<float>(k % 6);
    b.bld_band_dy = 0.0f;
    b.bld_band_h = 0.0f;
    b.bld_roof_h = 0.0f;
    b.bld_band_rgb[0] = 255;
    b.bld_band_rgb[1] = 230;
    b.bld_band_rgb[2] = 160;
  }
  // Kind -1 marks all ten entries unused before the two real ones are filled in below.
  for (auto& r : p.roofOverhang) r = {-1, 0, 0};
  std::memset(p.roofEaveMode, 0, sizeof p.roofEaveMode);

  // Drawn kinds of the town: the kinds the grid's facade atlas has a place
  // for, in varied sizes, heights and roofs (roof height > 0 gable, < 0
  // gable with overhangs, kind 61 a pyramid), each with its own band colour
  // for lit shop windows at night.
  struct Drawn {
    int kind;
    float len, wid, hgt, roof;
    unsigned char r, g, b;
  };
  static const Drawn kDrawn[] = {
      {54, 20, 12, 9, 4.0f, 255, 214, 140},    {55, 24, 14, 12, -3.5f, 255, 230, 170},
      {56, 18, 12, 6, -3.0f, 250, 200, 120},   {57, 30, 14, 18, 0, 255, 225, 160},
      {58, 36, 16, 27, 0, 230, 235, 255},      {59, 22, 12, 12, 0, 255, 205, 130},
      {60, 40, 18, 36, 0, 220, 230, 255},      {61, 14, 14, 9, -4.0f, 255, 210, 150},
      {62, 28, 12, 15, 0, 255, 240, 190},      {64, 32, 14, 21, 0, 255, 220, 150},
      {65, 48, 16, 15, 0, 240, 240, 220},      {66, 26, 13, 12, 0, 255, 200, 140},
      {67, 20, 10, 9, 0, 255, 215, 155},       {68, 34, 15, 24, 0, 235, 235, 250},
      {69, 24, 12, 15, 0, 255, 225, 165},      {70, 44, 16, 30, 0, 225, 230, 255},
      {71, 26, 12, 12, 0, 255, 210, 145},      {72, 22, 11, 9, 0, 250, 220, 160},
      {73, 36, 15, 18, 0, 255, 230, 175},      {74, 30, 14, 27, 0, 230, 235, 255},
      {75, 24, 12, 12, 0, 255, 205, 135},
  };
  for (const Drawn& d : kDrawn) {
    Kvo1ParmClass::BuildingKind& b = p.bldKind[d.kind];
    b.bld_len = d.len;
    b.bld_wid = d.wid;
    b.bld_hgt = d.hgt;
    b.bld_roof_h = d.roof;
    b.bld_band_dx = -0.3f;
    b.bld_band_dy = 0.3f;
    b.bld_band_h = 3.0f;
    b.bld_band_rgb[0] = d.r;
    b.bld_band_rgb[1] = d.g;
    b.bld_band_rgb[2] = d.b;
  }
  // Overhangs: kind 55 with a base under its eaves, kind 56 with eaves
  // continuing the roof slope.
  p.roofOverhang[0] = {55, 40, 60};
  // roofEaveMode runs parallel to roofOverhang: its index is the entry's place in that table, not
  // the building kind.
  p.roofEaveMode[0] = 1;
  p.roofOverhang[1] = {56, 50, 80};
  p.roofEaveMode[1] = 0;
}

std::string parmFilePath() { return kvo::nativePath(kvo1parm::kFileName); }

}  // namespace

// The persisted sets need their own calls because KVOflagParm leaves the menu, car count and class
// bound fields untouched; without them those fields would start undefined.
Kvo1ParmClass::Kvo1ParmClass() {
  KVOdefaParm(0);
  KVOdefaParm(1);
  KVOdefaParm(3);
  runMode = 1;
  KVOflagParm();
}

void Kvo1ParmClass::KVOflagParm() {
  std::strcpy(sceneName, "Scene000");
  std::memset(fileName, 0, sizeof fileName);
  c_b = 3;
  arc_k = 0.33;
  cut_k1 = 1.0;
  cut_k2 = 0.5;
  w_lane = 4.0f;
  r_cut1 = 10.0;
  r_cut2 = 4.0;
  ang_straight = 175.0;
  ang_arcmax = 160.0;
  edgeWidth = 0.0;
  sta_len = 30.0;
  sta_wid = 10.0;
  setKindDefaults(*this);
  helpOff = 0;
}

void Kvo1ParmClass::KVOdefaParm(int set) {
  switch (set) {
    case 0:
      menuFlag = 0;
      quitFlag = 0;
      presetMode = 0;
      break;
    case 1:
      defaultCarCount = 20;
      break;
    case 3:
      sta_len = 30.0;
      sta_wid = 10.0;
      bldClassLo[0] = 3; bldClassHi[0] = 6;
      bldClassLo[1] = 1; bldClassHi[1] = 4;
      bldClassLo[2] = 2; bldClassHi[2] = 5;
      break;
    default:
      break;
  }
}

// Members change only when 0 is returned, so after 1 or 2 the values held before the call stay in
// force.
int Kvo1ParmClass::KVOreadParm(int set) {
  std::string bytes;
  kvo::ReadFault fault;
  if (!kvo::readFile(parmFilePath(), bytes, kvo::kTextFileLimit, &fault)) {
    // A plain failure to read counts as no file and stays quiet; a refused file is reported like a
    // malformed one.
    if (!kvo::refused(fault)) return 1;
    TukSysClass::tukBox(5, 0, 0, kvo1parm::kFileName);
    return 2;
  }
  kvo1parm::ParmSets sets;
  if (!kvo1parm::parseParmFile(bytes, sets)) {
    TukSysClass::tukBox(5, 0, 0, kvo1parm::kFileName);
    return 2;
  }
  auto it = sets.find(set);
  if (it == sets.end()) return 1;
  const std::vector<std::int32_t>& v = it->second;
  // A record shorter than expected keeps the member's present value for each missing entry.
  auto at = [&](size_t i, int fallback) { return i < v.size() ? v[i] : fallback; };
  switch (set) {
    case 0:
      menuFlag = at(0, menuFlag) != 0;
      quitFlag = at(1, quitFlag) != 0;
      presetMode = at(2, presetMode);
      return 0;
    case 1:
      defaultCarCount = at(0, defaultCarCount);
      return 0;
    case 3:
      // Set 3 is taken whole or not at all: two margins, then a low and high bound for each of
      // three classes, eight values. Class 1 reads v[4] and v[5].
      if (v.size() < 8) return 2;
      sta_len = v[0];
      sta_wid = v[1];
      for (int c = 0; c < 3; ++c) {
        bldClassLo[c] = v[2 + 2 * c];
        bldClassHi[c] = v[3 + 2 * c];
      }
      return 0;
    default:
      return 1;
  }
}

int Kvo1ParmClass::KVOwriteParm(int set) {
  const std::string path = parmFilePath();
  kvo1parm::ParmSets sets;
  std::string bytes;
  // A failed parse can leave some records behind; clearing them starts the new file from this set
  // alone.
  if (kvo::readFile(path, bytes, kvo::kTextFileLimit) && !kvo1parm::parseParmFile(bytes, sets)) sets.clear();
  std::vector<std::int32_t> v;
  switch (set) {
    case 0:
      v = {menuFlag, quitFlag, presetMode};
      break;
    case 1:
      v = {defaultCarCount};
      break;
    case 3:
      // The file holds whole numbers, so a margin of 12.5 is stored as 12.
      v = {static_cast<std::int32_t>(sta_len), static_cast<std::int32_t>(sta_wid)};
      for (int c = 0; c < 3; ++c) {
        v.push_back(bldClassLo[c]);
        v.push_back(bldClassHi[c]);
      }
      break;
    default:
      return 1;
  }
  sets[set] = v;
  return kvo::writeFileAtomic(path, kvo1parm::formatParmFile(sets)) ? 0 : 1;
}
