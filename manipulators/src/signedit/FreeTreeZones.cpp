// The saved free tree zones: shown as crosses, picked by their centre,
// deleted with their rows from both tree files.
#include <manipulators/SignTreeZones.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/SignGeodes.h>

namespace signedit {

// Named, not anonymous: the library's files compile in batches.
namespace ftzones {

using planedit::kTreePoint;
using planedit::kTreeRowHeader;
using planedit::kZoneRecord;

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

Zone zoneAt(const std::string& bytes, std::size_t k) {
  kvo::ByteReader r(std::string_view(bytes).substr(k * kZoneRecord, kZoneRecord));
  Zone z;
  z.lawn = r.i16At(0) != 0;
  for (int c = 0; c < 4; ++c) {
    z.x[c] = r.f32At(16 + 8 * c);
    z.y[c] = r.f32At(20 + 8 * c);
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

struct Row {
  std::size_t at = 0, size = 0;
  bool hasTree = false;
  double x = 0, y = 0;  // its first tree
};

// The rows of the row file; false when a row is cut short or counts
// trees below 0, since what follows it could not be told apart.
bool splitRows(const std::string& bytes, std::vector<Row>& rows) {
  kvo::ByteReader in(bytes);
  while (in.remaining() > 0) {
    Row r;
    r.at = in.position();
    if (!in.has(kTreeRowHeader)) return false;
    const std::int32_t n = in.i32At(r.at);
    if (n < 0 || (in.remaining() - kTreeRowHeader) / kTreePoint < static_cast<std::size_t>(n)) return false;
    in.skip(kTreeRowHeader);
    if (n > 0) {
      r.hasTree = true;
      r.x = in.f32At(in.position());
      r.y = in.f32At(in.position() + 4);
    }
    in.skip(static_cast<std::size_t>(n) * kTreePoint);
    r.size = in.position() - r.at;
    rows.push_back(r);
  }
  return true;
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
  if (!ftPresent) return;
  std::string bytes;
  if (!readZones("ZNshowFT", bytes)) return;
  for (std::size_t k = 0; k < bytes.size() / kZoneRecord; ++k) {
    const Zone z = zoneAt(bytes, k);
    drawDiagonals(modelsChild, z, z.lawn ? 2 : 6, z.lawn ? 4 : 7, 1.0);
  }
}

int mark(bool ftPresent, osg::Group* modelsChild, float x, float y) {
  if (!ftPresent) return 0;
  std::string bytes;
  if (!readZones("ZNmarkFT", bytes)) return 0;
  double best = 99999999.9;
  int picked = 0;
  Zone bestZone;
  for (std::size_t k = 0; k < bytes.size() / kZoneRecord; ++k) {
    const Zone z = zoneAt(bytes, k);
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
  std::string zones;
  if (!readZones(who, zones)) return false;
  if (zones.empty() || zones.size() % kZoneRecord != 0) {
    box(who, std::string("read <") + kZones + ">");
    return false;
  }
  const std::size_t count = zones.size() / kZoneRecord;
  if (ndel < 0 || static_cast<std::size_t>(ndel) > count) {
    box(who, "ndel=" + std::to_string(ndel) + " (" + std::to_string(count) + " zones)");
    return false;
  }

  std::string rows;
  kvo::ReadFault fault = kvo::ReadFault::None;
  const bool rowsExisted = kvo::readFile(kvo::nativePath(kRows), rows, kvo::kReadLimit, &fault);
  if (!rowsExisted && fault != kvo::ReadFault::Missing) {
    box(who, std::string("fopen-r on <") + kRows + ">");
    return false;
  }
  std::vector<Row> split;
  if (!splitRows(rows, split)) {
    box(who, std::string("read <") + kRows + ">");
    return false;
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
  std::vector<Zone> all;
  for (std::size_t k = 0; k <= gone; ++k) all.push_back(zoneAt(zones, k));
  std::string keptRows;
  for (const Row& r : split) {
    bool dropped = false;
    if (r.hasTree && inZone(all[gone], r.x, r.y)) {
      // The row belongs to the first zone it lies in.
      dropped = true;
      for (std::size_t k = 0; k < gone && dropped; ++k)
        if (inZone(all[k], r.x, r.y)) dropped = false;
    }
    if (!dropped) keptRows.append(rows, r.at, r.size);
  }
  const std::string keptZones = zones.substr(0, gone * kZoneRecord) + zones.substr((gone + 1) * kZoneRecord);
  return replacePair(keptZones, keptRows, rows, rowsExisted);
}

}  // namespace ftzones

void ZNshowFT(bool ftPresent, osg::Group* modelsChild) { ftzones::show(ftPresent, modelsChild); }
int ZNmarkFT(bool ftPresent, osg::Group* modelsChild, float x, float y) {
  return ftzones::mark(ftPresent, modelsChild, x, y);
}
bool ZNdelFT(bool& ftPresent, int ndel) { return ftzones::del(ftPresent, ndel); }

}  // namespace signedit
