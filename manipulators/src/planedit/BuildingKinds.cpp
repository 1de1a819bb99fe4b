// The building classes and the preferred kinds of the automatic buildings,
// emptying the building table, and the small geometry the building editor
// works with: the nearest building, the turn of an entry, the markers.
#include <manipulators/PlanBuildingEditor.h>

#include <osg/Geometry>

#include <cmath>
#include <cstdio>
#include <string>

#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanAreas.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanGraph.h>
#include <params/Kvo2ParmClass.h>

#include "planedit/PlanIo.h"

namespace planedit {

namespace {

constexpr const char* kPreferredFile = "__-_abld.txt";
// Nothing of the file matters beyond twenty short lines, but comment lines
// may stand between them.
constexpr std::size_t kPreferredLimit = 1 << 20;
// The reader's line buffer: 69 characters and the terminator.
constexpr std::size_t kPieceChars = 69;

void addMarkerLine(osg::Geode* g, double ax, double ay, double bx, double by, const osg::Vec4& colour) {
  g->addDrawable(plMakeLineGeode(ax, ay, bx, by, colour.r(), colour.g(), colour.b())->getDrawable(0));
}

// The run-length ranges of the classes: the defaults, then set 3. True
// when set 3 was read (into parm).
bool readClassRanges(PlanTables& t, Kvo1ParmClass& parm) {
  Kvo2ParmClass parm2;
  parm2.KVO2flagParm();
  for (int c = 0; c < 3; ++c) {
    t.bldClassLo[c] = parm2.plInt[2 * c];
    t.bldClassHi[c] = parm2.plInt[2 * c + 1];
  }
  if (parm.KVOreadParm(3) != 0) return false;
  for (int c = 0; c < 3; ++c) {
    t.bldClassLo[c] = parm.bldClassLo[c];
    t.bldClassHi[c] = parm.bldClassHi[c];
  }
  return true;
}

void clearBuildingEntries(PlanTables& t) {
  t.bld.assign(kBuildingEntries, BuildingEntry{});
  t.l_bld = -1;
}

}  // namespace

bool isBuildingKind(long long kind) { return kind >= 0 && kind <= kFigureKind; }

PreferredKinds readPreferredKinds(const std::string& text) {
  PreferredKinds out;
  auto fail = [&out](const std::string& message) {
    out.triples.clear();
    out.error = message;
    return out;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    // One piece as a line buffer takes it: through the line end, or 69
    // characters of a longer line.
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - pos > kPieceChars) end = pos + kPieceChars;
    long long value[3] = {0, 0, 0};
    long long number = 0;
    int digits = 0;
    bool stored = false;
    for (std::size_t i = pos; i < end && !stored; ++i) {
      const char ch = text[i];
      if (ch >= '0' && ch <= '9') {
        if (++digits > 12) return fail("PLMAN03: ERROR-1: i_dnom>10");
        number = number * 10 + (ch - '0');
        continue;
      }
      if (digits == 0) continue;
      if (digits == 12) return fail("PLMAN03: ERROR-2: i_dnom>10");
      if (value[0] == 0) {
        value[0] = number;
      } else if (value[1] == 0) {
        value[1] = number;
      } else {
        value[2] = number;
        stored = true;
      }
      number = 0;
      digits = 0;
    }
    if (!stored && digits > 0) {
      // The piece ended inside a number.
      if (value[0] == 0 || value[1] == 0) return fail("PLMAN03: ERROR: wrong line in file <__-_abld.txt>");
      value[2] = number;
      stored = true;
    }
    if (stored) {
      if (static_cast<int>(out.triples.size()) >= PlanTables::kMaxTriples)
        return fail("PLMAN03: ERROR: l_pbld > MAX_PBLD");
      for (long long k : value)
        if (!isBuildingKind(k))
          return fail("PLMAN03: ERROR: kind " + std::to_string(k) +
                      " is not in the building kinds (file <__-_abld.txt>)");
      out.triples.push_back({value[0], value[1], value[2]});
    }
    pos = end;
  }
  return out;
}

void plResetBuildingSettings(PlanTables& t, Kvo1ParmClass& parm) {
  parm.KVOflagParm();
  t.sta_len = parm.sta_len;
  t.sta_wid = parm.sta_wid;
  if (readClassRanges(t, parm)) {
    t.sta_len = parm.sta_len;
    t.sta_wid = parm.sta_wid;
  }
}

void plInitBuildingKinds(PlanTables& t, Kvo1ParmClass& parm, int loadScene) {
  readClassRanges(t, parm);
  t.bldClassCount = 0;
  for (int c = 0; c < 3; ++c) {
    const int lo = t.bldClassLo[c], hi = t.bldClassHi[c];
    t.bldClassOn[c] = lo != 0 && hi != 0 && hi >= lo;
    if (t.bldClassOn[c]) ++t.bldClassCount;
  }
  if (t.bldClassOn[0]) t.btip = 1;
  else if (t.bldClassOn[2]) t.btip = 3;
  else if (t.bldClassOn[1]) t.btip = 2;
  // The class the current kind stands for, before a list replaces the
  // kind by one of its own: the run limit is drawn from its range. A kind
  // left from an earlier list (no class enabled) falls back to class 1.
  const int cls = t.btip >= 1 && t.btip <= 3 ? t.btip : 1;

  t.l_pbld = -1;
  for (int k = 0; k < PlanTables::kMaxTriples; ++k) {
    t.pbld1[k] = 1;
    t.pbld2[k] = 2;
    t.pbld3[k] = 3;
  }
  std::string text;
  if (readWhole(kPreferredFile, text, kPreferredLimit) == FileRead::Read) {
    const PreferredKinds kinds = readPreferredKinds(text);
    if (!kinds.error.empty()) TukSysClass::tukBox0(kinds.error.c_str());
    for (const std::array<long long, 3>& k : kinds.triples) {
      ++t.l_pbld;
      t.pbld1[t.l_pbld] = static_cast<std::uint16_t>(k[0]);
      t.pbld2[t.l_pbld] = static_cast<std::uint16_t>(k[1]);
      t.pbld3[t.l_pbld] = static_cast<std::uint16_t>(k[2]);
    }
  }
  t.bldTriple = 0;
  if (t.l_pbld >= 0 && t.btip >= 1 && t.btip <= 3) {
    const std::uint16_t* entry[3] = {t.pbld1, t.pbld2, t.pbld3};
    t.btip = static_cast<std::int16_t>(entry[t.btip - 1][0]);
  }
  t.bldRunLimit = Kvo2ParmClass().KVO2tukRand(t.bldClassLo[cls - 1], t.bldClassHi[cls - 1]);
  t.bldRun = 1;
  if (loadScene != 1) clearBuildingEntries(t);
}

void plClearBuildings(PlanTables& t) {
  clearBuildingEntries(t);
  t.bldRun = 1;
  writeFigurePosition(false, 0, 0);
}

int plNearestBuilding(const PlanTables& t, double x, double y) {
  int best = -1;
  double bestDist = 0;
  for (int i = 0; i <= t.l_bld && i < static_cast<int>(t.bld.size()); ++i) {
    const BuildingEntry& e = t.bld[i];
    if (e.bblk == kDeleted) continue;
    const double d = std::hypot((e.xb + e.xe) / 2.0 - x, (e.yb + e.ye) / 2.0 - y);
    if (best < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best >= 0 && bestDist <= kSelectRadius ? best : -1;
}

void plTurnBuilding(BuildingEntry& e, double d) {
  const double xb = e.xb, yb = e.yb, xe = e.xe, ye = e.ye;
  const double cx = (xb + xe) / 2, cy = (yb + ye) / 2;
  const double r = std::hypot(xb - cx, yb - cy);
  const double a = std::atan2(yb - ye, xe - xb) - d;
  e.xb = static_cast<float>(cx + r * std::cos(a));
  e.yb = static_cast<float>(cy - r * std::sin(a));
  e.xe = static_cast<float>(cx - r * std::cos(a));
  e.ye = static_cast<float>(cy + r * std::sin(a));
}

osg::ref_ptr<osg::Geode> plBuildingMarker(const PlanTables& t, const Kvo1ParmClass& parm, int i, double r, double g,
                                          double b) {
  double c[8];
  if (i < 0 || i >= static_cast<int>(t.bld.size()) || !plGetBldCorns(t, parm, 'b', i, c)) return nullptr;
  return plLineMarker(c[0], c[1], c[4], c[5], c[2], c[3], c[6], c[7], r, g, b);
}

osg::ref_ptr<osg::Geode> plLineMarker(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                                      double dy, double r, double g, double b) {
  const osg::Vec4 colour(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  addMarkerLine(geode.get(), ax, ay, bx, by, colour);
  addMarkerLine(geode.get(), cx, cy, dx, dy, colour);
  return geode;
}

}  // namespace planedit
