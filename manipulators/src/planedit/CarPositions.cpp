// Start positions of the user car. The placement is computed in single
// precision, as the positions are stored.
#include <manipulators/PlanCars.h>

#include <cmath>
#include <vector>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <scene/StartCodec.h>
#include "planedit/PlanIo.h"

namespace planedit {

namespace {
constexpr float kPiF = 3.14159265358979f;
static_assert(kMaxCars == kvo1make::StartFile::kPlacedRecords, "the tables hold the positions placed");
}  // namespace

bool calcCarPosition(const PlanTables& t, double laneWidth, double& x, double& y, double& heading) {
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  float best = 1000000.0f;
  int bi = 0;
  float bux = 0, buy = 0, bs = 0, bt = 0;
  for (int i = 1; i <= t.l_st; ++i) {
    const float dx = t.x2st[i] - t.x1st[i], dy = t.y2st[i] - t.y1st[i];
    const float len = std::sqrt(dx * dx + dy * dy);
    const float ux = len > 0 ? dx / len : dx, uy = len > 0 ? dy / len : dy;
    const float qx = px - t.x1st[i], qy = py - t.y1st[i];
    const float s = -uy * qx + ux * qy;
    const float tt = ux * qx + uy * qy;
    if (std::fabs(s) < best && tt > 0 && tt < len) {
      best = std::fabs(s);
      bi = i;
      bux = ux;
      buy = uy;
      bs = s;
      bt = tt;
    }
  }
  if (bi == 0) {
    x = y = heading = 0;
    return false;
  }
  const float side = bs < 0 ? -1.0f : 1.0f;
  const float o = (static_cast<std::int8_t>(t.t1st[bi]) - 0.5f + 0.3f) * static_cast<float>(laneWidth);
  const float nx = -buy, ny = bux;
  x = t.x1st[bi] + bux * bt + side * nx * o;
  y = t.y1st[bi] + buy * bt + side * ny * o;
  // 0 - v, not -v: a zero stays +0, so traffic running along -x heads +pi.
  heading = bs > 0 ? std::atan2(0.0f - buy, 0.0f - bux) : std::atan2(buy, bux);
  return true;
}

bool placeCarPosition(PlanTables& t, double laneWidth, double x, double y) {
  if (t.l_car >= kMaxCars) return false;
  double heading = 0;
  if (!calcCarPosition(t, laneWidth, x, y, heading)) return false;
  t.l_car = t.l_car < 1 ? 1 : t.l_car + 1;
  t.carX[t.l_car] = static_cast<float>(x);
  t.carY[t.l_car] = static_cast<float>(y);
  t.carHeading[t.l_car] = heading;
  t.carPosDirty = true;
  return true;
}

void addCarPosMarker(osg::Group* group, float size, float x, float y, float heading) {
  if (!group) return;
  const float r = size;
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  const osg::Vec4 green(0, 1, 0, 1);
  osg::ref_ptr<osg::ShapeDrawable> post = new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(), r, 10.0f));
  post->setColor(green);
  osg::ref_ptr<osg::ShapeDrawable> pointer = new osg::ShapeDrawable(new osg::Box(osg::Vec3(r, 0, 0), 2 * r, r, r));
  pointer->setColor(green);
  geode->addDrawable(post);
  geode->addDrawable(pointer);
  osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(
      osg::Matrix::rotate(heading - kPiF / 2, osg::Vec3(0, 0, 1)) * osg::Matrix::translate(x, y, 0));
  place->addChild(geode);
  group->addChild(place);
}

std::string packCarPositions(const PlanTables& t) {
  kvo1make::StartFile f;
  for (int i = 1; i <= t.l_car && i <= kMaxCars; ++i) f.records.push_back({t.carX[i], t.carY[i], t.carHeading[i]});
  return kvo1make::encodeStartFile(f);
}

bool writeCarPositions(const PlanTables& t) {
  queueAction(kSaveCarPositions, packCarPositions(t));
  return true;
}

int readCarPositions(PlanTables& t, const std::string& path) {
  t.l_car = -1;
  std::string bytes;
  // Read as a drive reads it: a file no drive would take is refused here
  // too.
  switch (readWhole(path, bytes, kvo1make::StartFile::kReadLimit, false)) {
    case FileRead::Missing: return refuseFile(1, path);
    case FileRead::Refused: return 1;
    case FileRead::Read: break;
  }
  const kvo1make::Parsed<kvo1make::StartFile> parsed = kvo1make::parseStartFile(bytes);
  if (!parsed.taken()) return refuseFile(parsed.refusal.box, path + parsed.refusal.detail);
  const std::vector<kvo1make::StartRecord>& records = parsed.file.records;
  int kept = 0;
  std::size_t k = 0;
  // Records are taken until the tables hold the nine positions the editor
  // places; those after are not read.
  for (; k < records.size() && kept < kMaxCars; ++k) {
    const kvo1make::StartRecord& r = records[k];
    // As the car manager takes them: a record that is no place to start
    // from is left out with its message, the others stay.
    if (!kvo1make::usableStart(r)) {
      refuseFile(7, path + " (start position " + std::to_string(k) + ")");
      continue;
    }
    ++kept;
    t.carX[kept] = r.x;
    t.carY[kept] = r.y;
    t.carHeading[kept] = r.heading;
  }
  t.l_car = kept > 0 ? kept : -1;
  if (kept > 0) t.carPosDirty = true;
  // A short last record is dropped silently, and positions after the
  // ninth are left unread, without a message: either way the file is read
  // only in part, and a save asks before writing the editor's positions
  // over it.
  return parsed.cut() || k < records.size() ? 1 : 0;
}

}  // namespace planedit
