// Parked cars along the kerbs of narrow streets, or those of a record
// replayed from its file.
#include <vorncar/VornCarManager.h>

#include <osg/LOD>
#include <osg/PositionAttitudeTransform>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <params/Kwb09Record.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/StreetLamps.h>
#include <roadnet/VornStreetManager.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <vorncar/VornCarFactory.h>

#include "carmanager/ManagerFiles.h"

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

namespace {

// A small file of the working folder: missing is no fault; one that is
// there but refused (no regular file, larger than its format) is said with
// message 5 and read as missing. With head set only the first limit bytes
// of a larger file are read.
bool readBounded(const char* name, size_t limit, bool head, std::string& bytes) {
  kvo::ReadFault fault = kvo::ReadFault::None;
  const std::string path = kvo::nativePath(name);
  if (head ? kvo::readFileHead(path, bytes, limit, &fault) : kvo::readFile(path, bytes, limit, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, name);
  return false;
}

// Gap before every car per parked-car level 1..6.
constexpr double kLevelGap[6] = {1.0, 40.0, 25.0, 10.0, 5.0, 2.0};

// The borders belong to the area, so a point exactly on an edge is inside.
bool insideArea(const NoParkingArea& a, const osg::Vec2f& p) {
  return a.xmin <= p.x() && p.x() <= a.xmax && a.ymin <= p.y() && p.y() <= a.ymax;
}
}  // namespace

namespace parking {

// Returns the corner values record by record and hands the refusal back separately. The list alone
// does not tell whether the file was taken; the caller has to look at the refusal before using it.
std::vector<NoParkingArea> parseAreas(const std::string& bytes, kvo1make::Refusal& refusal) {
  const kvo1make::Parsed<kvo1make::AreaFile> p = kvo1make::parseAreaFile(bytes);
  refusal = p.refusal;
  std::vector<NoParkingArea> out;
  for (const kvo1make::AreaRecord& r : p.file.records) {
    if (out.size() == kMaxAreas) break;
    out.push_back({r.xmin, r.ymin, r.xmax, r.ymax});
  }
  return out;
}

}  // namespace parking

// Starts from the default density, so a missing file, one that does not parse or a level outside 1
// to 6 leaves the defaults in force. Level 3, for example, gives kLevelGap[2] = 25.0 and a divisor
// of 5.
void VornCarManager::readStaticCarDensity() {
  density = StaticCarDensity();
  // "kwb09.out": car, moving traffic, parked-car level, pedestrians, tag.
  std::string bytes;
  std::int32_t record[5];
  if (readBounded("kwb09.out", kvo2parm::kKwb09Size, true, bytes) && kvo2parm::parseKwb09(bytes, record)) {
    const std::int32_t level = record[kvo2parm::kKwb09Parked];
    if (level >= 1 && level <= 6) {
      density.gapBefore = kLevelGap[level - 1];
      // A divisor of 0 makes disposeStaticCarsGroupedAlongTheStreet return at once, so level 1
      // parks no cars and its table gap is not used for placing. With 5, about one car in five is
      // followed by the extra group gap.
      density.groupDivisor = level == 1 ? 0 : 5;
    }
  }
  // A training ground has no parked cars.
  if (VornStreetManager::instance()->getTrainingArea()->isFigurPlaneExist()) density.groupDivisor = 0;
}

void VornCarManager::readNoParkingAreas() {
  const char* name = "Scene000.x03";
  std::string bytes;
  if (!readBounded(name, parking::kFileLimit, true, bytes)) return;
  kvo1make::Parsed<std::vector<NoParkingArea>> parsed;
  parsed.file = parking::parseAreas(bytes, parsed.refusal);
  if (parsed.refusal.box != 0) TukSysClass::tukBox(parsed.refusal.box, 0, 1, (name + parsed.refusal.detail).c_str());
  // A refused file, like one that is not there, leaves the table as it was.
  if (parsed.taken()) noParkingAreas = std::move(parsed.file);
}

// The result holds the factory's type numbers in ascending order, with the unusable ones left out.
// An index into this list is therefore not a type; take the element at that index.
std::vector<int> VornCarManager::usableStaticCarTypes() const {
  std::vector<int> usable;
  const int n = factory.valid() ? factory->getNumStaticCarTypes() : 0;
  for (int t = 0; t < n; ++t) {
    const double length = factory->buildStaticCar(t).length;
    // A car of no length would stand on the same spot for ever.
    if (length > 0 && std::isfinite(length)) usable.push_back(t);
  }
  return usable;
}

// The node comes back through release(), with no reference held on it. The caller has to add it to
// a group or keep it in a ref_ptr. A type without a model still gives a transform, just an empty
// one.
osg::Node* VornCarManager::makeStaticCarNode(int type, const osg::Vec3f& position, const osg::Quat& attitude,
                                             bool lodSwitch, double lodRange) {
  osg::Node* model = factory->buildStaticCar(type).node.get();
  osg::ref_ptr<osg::PositionAttitudeTransform> pat = new osg::PositionAttitudeTransform;
  pat->setPosition(position);
  pat->setAttitude(attitude);
  if (model) {
    if (lodSwitch) {
      osg::ref_ptr<osg::LOD> lod = new osg::LOD;
      lod->addChild(model, 0.0f, static_cast<float>(lodRange));
      pat->addChild(lod.get());
    } else {
      pat->addChild(model);
    }
  }
  return pat.release();
}

void VornCarManager::createStaticCars() {
  if (!factory.valid() || factory->getNumStaticCarTypes() == 0) return;
  Kvo2ParmClass parm;
  parm.KVO2flagParm();
  const bool lodSwitch = parm.lodOn && parm.lodParked;
  const double lodRange = parm.distParked;
  // Makes the next write() send the parked-car list once. It is set before the replay branch, so
  // both ways through this method announce a change.
  staticCarsChanged = true;

  StateRecorder* recorder = StateRecorder::instance();
  if (recorder->fromFileMode()) {
    const int types = factory->getNumStaticCarTypes();
    for (int i = 0; i < recorder->getNumStaticCars(); ++i) {
      osg::Vec3f position;
      osg::Quat attitude;
      int type = -1;
      // Recorded poses are used as they stand, without the random placement and the distance tests
      // below. An entry without data is passed over, and a type left at -1 fails the range check
      // that follows.
      if (!recorder->getStaticCarData(i, position, attitude, type)) continue;
      if (type < 0 || type >= types) {
        std::cerr << "VornCarManager::createStaticCars: recorded parked car " << i << " has unknown type " << type
                  << std::endl;
        continue;
      }
      if (staticCarsGroup.valid())
        staticCarsGroup->addChild(makeStaticCarNode(type, position, attitude, lodSwitch, lodRange));
    }
    return;
  }

  // Has to come before the loop over the segments, because the per-segment method tests each
  // candidate against this table.
  readNoParkingAreas();
  const std::vector<int> usable = usableStaticCarTypes();
  if (usable.size() < static_cast<size_t>(factory->getNumStaticCarTypes()))
    std::cout << "VornCarManager::createStaticCars: "
              << factory->getNumStaticCarTypes() - static_cast<int>(usable.size())
              << " parked-car types have no length and are not used" << std::endl;
  if (usable.empty()) return;
  for (VornStreetSegment* segment : VornStreetManager::instance()->getSegments()) {
    for (bool dir : {true, false}) {
      // Written as a negated comparison so that a length that is not a number is passed over too,
      // as is one of exactly 30.
      if (segment->getTotalLanes(dir) > 2 || !(segment->getLength() > 30) || segment->doNotSpawnStaticCarsHere() ||
          segment->hasSquare(dir))
        continue;
      const int placed = createStaticCars(segment, dir);
      // Set for zero cars as well, so a side that was tried and stayed empty ends with no
      // obstacles and type 0. Sides passed over above keep what they had.
      segment->setObstacles(dir, placed > 0);
      if (placed == 0) {
        segment->setStaticCarsType(dir, zelvutils::StaticCarsSegmentType(0));
      } else if (segment->getTotalLanes(dir) == 1) {
        segment->setStaticCarsType(dir, zelvutils::StaticCarsSegmentType(1));
        segment->setWidthObstacles(dir, segment->getLaneWidth() * 0.5);
      } else {
        segment->setStaticCarsType(dir, zelvutils::StaticCarsSegmentType(2));
        segment->setWidthObstacles(dir, segment->getLaneWidth());
      }
    }
  }
}

// Proposes places without testing them. It walks s along the street from the begin margin to the
// end margin and appends to positions and types in step, so entry k of one belongs to entry k of
// the other. createStaticCars(segment, dir) then drops the places that are not allowed.
void VornCarManager::disposeStaticCarsGroupedAlongTheStreet(VornStreetSegment* segment, bool dir, double A, double B,
                                                            double C, int N, std::vector<osg::Vec2f>& positions,
                                                            std::vector<int>& types) const {
  // Besides meaning "no cars", this guards the remainder by N further down against division by
  // zero.
  if (N <= 0) return;
  const std::vector<int> usable = usableStaticCarTypes();
  if (usable.empty()) return;
  const int lanes = segment->getTotalLanes(dir);
  const double w = segment->getLaneWidth(), h = segment->getDemarcationHalfWidth();
  const double j = lanes == 2 ? 0.1 : 0.5;
  const zelvutils::VornStreetCorner* bc = segment->getBeginCorner(dir);
  const zelvutils::VornStreetCorner* ec = segment->getEndCorner(dir);
  // Cars keep 40 away from a corner that is a crossing and 10 from any other end, including one
  // without a corner object.
  const double beginMargin = bc && bc->isCross() ? 40.0 : 10.0;
  const double endMargin = ec && ec->isCross() ? 40.0 : 10.0;
  const double stop = segment->getStreetEnd(dir) - endMargin;
  double s = segment->getStreetBegin(dir) + beginMargin;
  // The middle line for the car centres, negative because this side of the street has negative
  // lateral values. With w = 3.5 and h = 0.1 it is -3.775 for one lane, just past the lane width,
  // and -6.05 for two lanes, inside the outer lane.
  const double L = lanes == 1 ? -((1 + 0.05) * w) - h : -((lanes - 0.3) * w) - h;
  // A street without finite ends would never be filled.
  if (!std::isfinite(stop) || !std::isfinite(s)) return;
  while (stop > s) {
    const int type = usable[static_cast<size_t>(std::rand()) % usable.size()];
    const double length = factory->buildStaticCar(type).length;
    // Moves s to the centre of the car; the other half length is added after the car is stored.
    // From s = 10 with A = 2, length 4, B = 1 and a draw of 5 the centre is 14.5, and the next car
    // starts from 16.5.
    s += A + length / 2 + (std::rand() % 10) * 0.1 * B;
    // Scatters the car around L: for j = 0.5 from -0.25 to +0.20, for j = 0.1 from -0.05 to +0.04.
    const double lateral = (std::rand() % 10) * 0.1 * j + L - j / 2;
    positions.push_back(osg::Vec2f(static_cast<float>(s), static_cast<float>(lateral)));
    types.push_back(type);
    s += length / 2;
    if (std::rand() % N == 0) s += C;
  }
}

// Filters the proposed places, shifts cars away from posts on one-lane sides, and returns how many
// cars were really placed. The caller derives the segment's obstacle type and width from that
// number.
int VornCarManager::createStaticCars(VornStreetSegment* segment, bool dir) {
  std::vector<zelvutils::StreetLamps::LampPosition> lamps;
  if (streetLamps.valid()) lamps = streetLamps->getLampPositions();
  std::vector<osg::Vec2f> candidates;
  std::vector<int> types;
  disposeStaticCarsGroupedAlongTheStreet(segment, dir, density.gapBefore, density.spread, density.groupGap,
                                         density.groupDivisor, candidates, types);
  Kvo2ParmClass parm;
  parm.KVO2flagParm();
  const bool lodSwitch = parm.lodOn && parm.lodParked;
  const int lanes = segment->getTotalLanes(dir);
  const double length = segment->getLength();
  // Posts up to 5 beyond the outer lane still count as standing at this kerb; one lane of 3.5
  // gives a limit of -8.5.
  const double acrossMin = -(lanes * segment->getLaneWidth()) - 5;

  int placed = 0;
  for (size_t k = 0; k < candidates.size(); ++k) {
    const int type = types[k];
    const StaticCarTypeDescription& d = factory->buildStaticCar(type);
    const double along = candidates[k].x();
    double lateral = candidates[k].y();
    const osg::Vec2f p = segment->convertFromStreetCoord(candidates[k], dir);

    // The tests below use the centre of the car as proposed, before any sideways shift. One hit is
    // enough to drop the place, and no other place is sought for that car.
    bool skip = false;
    for (const osg::Vec3f& home : homePositions)
      if ((osg::Vec2f(home.x(), home.y()) - p).length() < 15) skip = true;
    for (double e : segment->getIDN(dir))
      if (std::fabs(e - along) < 5) skip = true;
    for (const zelvutils::StreetZebra* z : segment->getZebras())
      if (z && std::fabs(z->t(dir) - along) < 8) skip = true;
    // The free stretch at a stop is longer ahead than behind: with t = 50, centres between 42 and
    // 65 are dropped.
    if (segment->hasStopStation(dir)) {
      const double t = segment->getStopStationT(dir);
      if (t - 8 < along && along < t + 15) skip = true;
    }
    if (segment->hasExit(dir) && std::fabs(segment->getExitT(dir) - along) < 8) skip = true;
    for (const NoParkingArea& a : noParkingAreas)
      if (insideArea(a, p)) skip = true;
    if (skip) continue;

    if (lanes == 1) {
      // Clear a lamp or sign post at the kerb by 0.2.
      auto nudge = [&](const osg::Vec2f& post) {
        const osg::Vec2f q = segment->convertToStreetCoord(post, dir);
        if (q.x() < 0 || q.x() > length || q.y() < acrossMin || q.y() > 0) return false;
        if (std::fabs(q.x() - along) > 2.5) return false;
        // Puts the car's outer side 0.2 to the street side of the post. A post at -4.5 and a width
        // of 1.8 give -3.4. When several posts match, the last one decides, and signs are tried
        // after lamps.
        lateral = q.y() + d.width / 2 + 0.2;
        return true;
      };
      for (const zelvutils::StreetLamps::LampPosition& lamp : lamps) nudge(osg::Vec2f(lamp.x, lamp.y));
      for (const zelvutils::VornStreetSign* sign : segment->getSigns())
        if (sign && sign->order == dir && nudge(osg::Vec2f(sign->x, sign->y))) std::cout << "Collision with sign\n";
    }

    addStaticCar(type, segment, dir, along, lateral, lodSwitch, parm.distParked);
    // Candidates come in ascending order along the street, so the first car placed fixes the begin
    // of the obstacles, while the end is overwritten by each later car and stays at the last.
    if (placed == 0) {
      if (dir)
        segment->setBeginRightObstacles(along - d.length / 2);
      else
        segment->setBeginLeftObstacles(along - d.length / 2);
    }
    if (dir)
      segment->setEndRightObstacles(along + d.length / 2);
    else
      segment->setEndLeftObstacles(along + d.length / 2);
    ++placed;
  }
  return placed;
}

// Enters one car in three places that have to agree: the scene, staticCarDescriptions, which
// write() sends to the slaves, and the recorder, from which a replay reads it back.
void VornCarManager::addStaticCar(int type, VornStreetSegment* segment, bool dir, double along, double lateral,
                                  bool lodSwitch, double lodRange) {
  const StaticCarTypeDescription& d = factory->buildStaticCar(type);
  const bool twoLanes = segment->getTotalLanes(dir) == 2;
  const double m = twoLanes ? 0.05 : 0.2;
  const osg::Vec2f p =
      segment->convertFromStreetCoord(osg::Vec2f(static_cast<float>(along), static_cast<float>(lateral)), dir);
  const osg::Vec2f heading = segment->getDir(dir);
  // A small random turn so the row does not look ruled: -0.10 to +0.08 radians on one-lane sides,
  // -0.025 to +0.02 with two lanes.
  const double yaw = std::atan2(heading.y(), heading.x()) + (std::rand() % 10) * m * 0.1 - m / 2;
  osg::Quat rotation(yaw, osg::Vec3d(0, 0, 1));
  if (segment->isOneWay() && segment->getOneWayOrder() != dir) rotation = rotation * osg::Quat(osg::PI, osg::Vec3d(0, 0, 1));

  osg::Quat attitude = rotation;
  double height = 0.0;
  if (segment->getTotalLanes(dir) < 2) {
    // One side up on the kerb.
    attitude = osg::Quat(-std::atan2(0.15, d.width), osg::Vec3d(1, 0, 0)) * rotation;
    // Half of the 0.15 kerb height. The tilt lifts one side by about 0.075 and lowers the other as
    // much, so raising the centre by this amount brings the lower side back to the road.
    height = 0.075;
  }
  const osg::Vec3f position(p.x(), p.y(), static_cast<float>(height));
  if (staticCarsGroup.valid()) staticCarsGroup->addChild(makeStaticCarNode(type, position, attitude, lodSwitch, lodRange));

  StaticCarDescription desc;
  desc.type = type;
  desc.position = position;
  desc.rotation = rotation;
  desc.attitude = attitude;
  desc.width = d.width;
  desc.length = d.length;
  // The corners are turned by rotation, without the tilt, so they form a level outline at the
  // height of the car's position. They run front left, front right, rear right, rear left.
  const float hl = static_cast<float>(d.length / 2), hw = static_cast<float>(d.width / 2);
  const osg::Vec3f corners[4] = {{hl, hw, 0}, {hl, -hw, 0}, {-hl, -hw, 0}, {-hl, hw, 0}};
  for (int c = 0; c < 4; ++c) desc.corners[c] = position + rotation * corners[c];
  staticCarDescriptions.push_back(desc);
  StateRecorder::instance()->putStaticCarData(position, attitude, type);
}
