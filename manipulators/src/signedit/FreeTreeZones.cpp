// The saved free tree zones: shown as crosses, picked by their centre,
// deleted with their rows from both tree files.
#include <manipulators/SignTreeZones.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/SignGeodes.h>
#include <scene/AttachmentCodec.h>
#include "planedit/PlanIo.h"

namespace signedit {

// Named, not anonymous: the library's files compile in batches.
namespace ftzones {

using kvo1make::LawnZoneFile;
using kvo1make::Parsed;
using kvo1make::TreeRowFile;

constexpr const char* kZones = "Scene000.g03";
constexpr const char* kRows = "Scene000.t03";
constexpr const char* kNewZones = "Scene000.gw3";
constexpr const char* kNewRows = "Scene000.tw3";

// A tree this near outside a zone's edge still stands in it.
constexpr double kEdgeSlack = 0.01;
constexpr double kPickRadius = 5.0;

struct Zone {
  bool lawn = false;
  double x[4] = {}, y[4] = {};
};

// The editor's corners 0..3 are the record's corners 1..4.
Zone zoneOf(const kvo1make::LawnZone& r) {
  Zone z;
  z.lawn = r.lawn != 0;
  for (int c = 0; c < 4; ++c) {
    z.x[c] = r.x[c];
    z.y[c] = r.y[c];
  }
  return z;
}

void box(const std::string& who, const std::string& what) {
  TukSysClass::tukBox0(("znman01(" + who + "): ERROR " + what).c_str());
}

// The zone file whole; false with the caller's message when it cannot be
// read.
bool readZones(const char* who, std::string& bytes) {
  if (kvo::readFile(kvo::nativePath(kZones), bytes, kvo::kReadLimit)) return true;
  box(who, std::string("fopen-r on <") + kZones + ">");
  return false;
}

// The zones to show or pick: the whole ones before a cut, which is said.
bool shownZones(const char* who, LawnZoneFile& zones) {
  std::string bytes;
  if (!readZones(who, bytes)) return false;
  Parsed<LawnZoneFile> parsed = kvo1make::parseLawnZones(bytes, false);
  if (parsed.cut()) TukSysClass::tukBox(parsed.refusal.box, 0, 1, (kZones + parsed.refusal.detail).c_str());
  zones = std::move(parsed.file);
  return true;
}

void drawDiagonals(osg::Group* modelsChild, const Zone& z, int kind02, int kind13, double width) {
  if (!modelsChild) return;
  modelsChild->addChild(znMakeLineGeode(kind02, width, z.x[0], z.y[0], z.x[2], z.y[2]));
  modelsChild->addChild(znMakeLineGeode(kind13, width, z.x[1], z.y[1], z.x[3], z.y[3]));
}

double distanceToPiece(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double l2 = dx * dx + dy * dy;
  double f = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
  f = f < 0 ? 0 : (f > 1 ? 1 : f);
  return std::hypot(px - (ax + f * dx), py - (ay + f * dy));
}

// Inside by the crossing rule, so a zone of any corner order (or a twisted
// one from a damaged file) answers; on or beside an edge counts as inside.
bool inZone(const Zone& z, double px, double py) {
  bool in = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    if (distanceToPiece(px, py, z.x[j], z.y[j], z.x[i], z.y[i]) <= kEdgeSlack) return true;
    if ((z.y[i] > py) != (z.y[j] > py) &&
        px < z.x[j] + (py - z.y[j]) * (z.x[i] - z.x[j]) / (z.y[i] - z.y[j]))
      in = !in;
  }
  return in;
}

void removeTemporaries() {
  std::remove(kvo::nativePath(kNewZones).c_str());
  std::remove(kvo::nativePath(kNewRows).c_str());
}

// Puts the new pair in place of the old: both are first written whole
// beside the old files, then renamed over them, the row file first. When
// the zone file cannot follow, the old row file comes back.
bool replacePair(const std::string& zones, const std::string& rows, const std::string& oldRows, bool rowsExisted) {
  const char* who = "ZNdelFT";
  const std::string newZones = kvo::nativePath(kNewZones), newRows = kvo::nativePath(kNewRows);
  const std::string zonePath = kvo::nativePath(kZones), rowPath = kvo::nativePath(kRows);
  auto fail = [&](const std::string& what) {
    box(who, what);
    removeTemporaries();
    return false;
  };
  if (!rows.empty() && !kvo::writeFileAtomic(newRows, rows))
    return fail(std::string("fopen-w on <") + kNewRows + ">");
  if (!kvo::writeFileAtomic(newZones, zones)) return fail(std::string("fopen-w on <") + kNewZones + ">");
  if (rows.empty()) {
    if (rowsExisted && std::remove(rowPath.c_str()) != 0) return fail(std::string("remove <") + kRows + ">");
  } else if (std::rename(newRows.c_str(), rowPath.c_str()) != 0) {
    return fail(std::string("fopen-w on <") + kRows + ">");
  }
  if (std::rename(newZones.c_str(), zonePath.c_str()) != 0) {
    if (rowsExisted)
      kvo::writeFileAtomic(rowPath, oldRows);
    else
      std::remove(rowPath.c_str());
    return fail(std::string("fopen-w on <") + kZones + ">");
  }
  return true;
}

void show(bool ftPresent, osg::Group* modelsChild) {
  LawnZoneFile zones;
  if (!ftPresent || !shownZones("ZNshowFT", zones)) return;
  for (const kvo1make::LawnZone& r : zones.zones) {
    const Zone z = zoneOf(r);
    drawDiagonals(modelsChild, z, z.lawn ? 2 : 6, z.lawn ? 4 : 7, 1.0);
  }
}

int mark(bool ftPresent, osg::Group* modelsChild, float x, float y) {
  LawnZoneFile zones;
  if (!ftPresent || !shownZones("ZNmarkFT", zones)) return 0;
  double best = 99999999.9;
  int picked = 0;
  Zone bestZone;
  for (std::size_t k = 0; k < zones.zones.size(); ++k) {
    const Zone z = zoneOf(zones.zones[k]);
    const double cx = (z.x[0] + z.x[1] + z.x[2] + z.x[3]) / 4, cy = (z.y[0] + z.y[1] + z.y[2] + z.y[3]) / 4;
    const double d = std::hypot(x - cx, y - cy);
    if (d < best) {
      best = d;
      picked = static_cast<int>(k) + 1;
      bestZone = z;
    }
  }
  if (picked == 0 || !(best <= kPickRadius)) return 0;
  drawDiagonals(modelsChild, bestZone, 1, 1, 3.0);
  return picked;
}

bool del(bool& ftPresent, int ndel) {
  const char* who = "ZNdelFT";
  if (!ftPresent) return false;
  if (ndel == 0) {
    box(who, "ndel=0");
    return false;
  }
  std::string zoneBytes;
  if (!readZones(who, zoneBytes)) return false;
  const Parsed<LawnZoneFile> zones = kvo1make::parseLawnZones(zoneBytes, false);
  const std::vector<kvo1make::LawnZone>& all = zones.file.zones;
  // A zone file cut short: its whole zones can be deleted from, once the
  // author agrees to lose the cut tail (asked below).
  if (zones.cut()) {
    box(who, std::string("read <") + kZones + ">");
    if (all.empty()) return false;
  }
  const std::size_t count = all.size();
  if (ndel < 0 || static_cast<std::size_t>(ndel) > count) {
    box(who, "ndel=" + std::to_string(ndel) + " (" + std::to_string(count) + " zones)");
    return false;
  }

  std::string rowBytes;
  kvo::ReadFault fault = kvo::ReadFault::None;
  const bool rowsExisted = kvo::readFile(kvo::nativePath(kRows), rowBytes, kvo::kReadLimit, &fault);
  if (!rowsExisted && fault != kvo::ReadFault::Missing) {
    box(who, std::string("fopen-r on <") + kRows + ">");
    return false;
  }
  // A missing row file holds no rows.
  const Parsed<TreeRowFile> rows =
      rowsExisted ? kvo1make::parseTreeRows(rowBytes, false) : Parsed<TreeRowFile>{};
  if (zones.cut() && !planedit::authorAllowsWriteOver(kZones)) return false;
  if (rows.cut()) {
    box(who, std::string("read <") + kRows + ">");
    if (!planedit::authorAllowsWriteOver(kRows)) return false;
  }

  if (count == 1) {
    // The last zone goes with every row: trees left without a zone could
    // no longer be picked or deleted.
    std::remove(kvo::nativePath(kZones).c_str());
    std::remove(kvo::nativePath(kRows).c_str());
    removeTemporaries();
    ftPresent = false;
    return true;
  }

  const std::size_t gone = static_cast<std::size_t>(ndel) - 1;
  std::vector<Zone> before;
  for (std::size_t k = 0; k <= gone; ++k) before.push_back(zoneOf(all[k]));
  TreeRowFile keptRows;
  for (const kvo1make::TreeRow& r : rows.file.rows) {
    bool dropped = false;
    if (!r.trees.empty() && inZone(before[gone], r.trees[0].x, r.trees[0].y)) {
      // The row belongs to the first zone it lies in.
      dropped = true;
      for (std::size_t k = 0; k < gone && dropped; ++k)
        if (inZone(before[k], r.trees[0].x, r.trees[0].y)) dropped = false;
    }
    if (!dropped) keptRows.rows.push_back(r);
  }
  LawnZoneFile keptZones = zones.file;
  keptZones.zones.erase(keptZones.zones.begin() + static_cast<std::ptrdiff_t>(gone));
  return replacePair(kvo1make::encodeLawnZones(keptZones, false), kvo1make::encodeTreeRows(keptRows, false),
                     rowBytes, rowsExisted);
}

}  // namespace ftzones

void ZNshowFT(bool ftPresent, osg::Group* modelsChild) { ftzones::show(ftPresent, modelsChild); }
int ZNmarkFT(bool ftPresent, osg::Group* modelsChild, float x, float y) {
  return ftzones::mark(ftPresent, modelsChild, x, y);
}
bool ZNdelFT(bool& ftPresent, int ndel) { return ftzones::del(ftPresent, ndel); }

}  // namespace signedit
