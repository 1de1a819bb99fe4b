// Where the street lamps stand: the scene lamp file, generation along the
// streets of the network, and the exam ground's text file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <osg/ref_ptr>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <roadnet/RoadElement.h>
#include <roadnet/StreetLamps.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include <scene/LampRecord.h>

namespace zelvutils {

namespace {

constexpr double kSpacing = 20.0;  // one lamp per 20 units and side
constexpr double kPi = 3.14159265358979323846;

// The direction in which s runs into corner c.
bool arrivingOrder(const VornStreetSegment* s, const VornStreetCorner* c) { return s->getEndCorner(true) == c; }

// Lamps along the outside of the right kerb through a bend, from s0
// (arriving) into s1 (leaving).
void bendLamps(const VornStreetCorner* c, const VornStreetSegment* s0, const VornStreetSegment* s1,
               std::vector<StreetLamps::LampPosition>& out) {
  const bool o0 = arrivingOrder(s0, c);
  const bool o1 = c->getOutOrder(s1);
  osg::ref_ptr<ArcRoadElement> e = new ArcRoadElement(
      s0, o0, -s0->segHalfWidth(o0) - 1, s0->getLanes() + s0->getExtraLanesNum(o0), s1, o1,
      -s1->segHalfWidth(o1) - 1, s1->getLanes() + s1->getExtraLanesNum(o1), false, TurnStraight, false);
  if (!e->isValidArc()) return;
  const double length = e->getLength();
  if (!std::isfinite(length)) return;
  const int n = static_cast<int>(std::floor(length / kSpacing));
  if (n <= 0) return;
  const double step = length / n;
  for (int i = 0; i < n; ++i) {
    const double t = (i + 0.5) * step;
    const osg::Vec3f p = e->getXYPosition(t, 0);
    const osg::Vec3f nrm = e->getNorm(t);
    StreetLamps::LampPosition l;
    l.x = p.x();
    l.y = p.y();
    l.z = p.z();
    l.angle = std::atan2(nrm.y(), nrm.x());
    l.kind = 0;
    l.segmentId = s0->getId();
    out.push_back(l);
  }
}

// The scene file's name: the scene's base name with ".fnr", kept in the
// working folder.
std::string sceneLampFile() {
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  const std::string name = std::string(parm.sceneName) + ".fnr";
  return kvo::isContainedName(name) ? name : std::string();
}

}  // namespace

StreetLamps::StreetLamps() = default;
StreetLamps::~StreetLamps() = default;

void StreetLamps::addLampsPositionsFromFile(const std::string& name) {
  std::string text;
  if (!kvo::readFile(name, text)) return;
  kvo::LineReader lines(text);
  std::string line;
  while (lines.next(4096, line)) {
    float x, y, z, angle;
    int kind;
    // A line short of any value would leave the rest unset.
    if (std::sscanf(line.c_str(), "%f %f %f %f %d", &x, &y, &z, &angle, &kind) != 5) continue;
    LampPosition l;
    l.x = x;
    l.y = y;
    l.z = z;
    l.angle = angle;
    l.kind = kind;
    l.segmentId = -1;
    lampPositions.push_back(l);
  }
}

void StreetLamps::addLampsPositionsFromSceneFile(const std::string& name) {
  std::string bytes;
  if (!kvo::readFile(name, bytes)) {
    std::fprintf(stderr, "Can't read fonari\n");
    return;
  }
  // A file cut short gives the lamps before the cut, as to every reader.
  const kvo1make::ParsedRecords<kvo1make::LampRecord> lamps = kvo1make::parseLamps(bytes);
  switch (lamps.refusal) {
    case kvo1make::RecordRefusal::None: break;
    case kvo1make::RecordRefusal::Cut: std::fprintf(stderr, "Can't read fonari\n"); break;
    case kvo1make::RecordRefusal::Empty:
      // No lamps: none to add, and a negative count is a damaged file.
      if (kvo::ByteReader(bytes).i32At(4) < 0) std::fprintf(stderr, "Can't read fonari\n");
      return;
    case kvo1make::RecordRefusal::NotFamily:
    case kvo1make::RecordRefusal::OtherKind: std::fprintf(stderr, "Incorrent fonars version\n"); return;
    default: std::fprintf(stderr, "Can't read fonari\n"); return;
  }
  for (const kvo1make::LampRecord& rec : lamps.records) {
    LampPosition l;
    l.x = rec.x;
    l.y = rec.y;
    l.z = 0;
    l.angle = rec.angle;
    l.segmentId = rec.segment;
    l.kind = rec.kind;
    lampPositions.push_back(l);
  }
}

void StreetLamps::generateLampsPositions() {
  const VornStreetManager* m = VornStreetManager::instance();

  // Straight parts between the corners, both sides, facing the road.
  for (const VornStreetSegment* s : m->getSegments()) {
    if (s->isMagistralStreet()) continue;
    const osg::Vec2f nrm = s->getNorm(true);
    const float a0 = std::atan2(nrm.y(), nrm.x());
    const double b = s->getStreetBegin(true);
    const double len = s->getLength() - s->getStreetBegin(true) - s->getStreetBegin(false);
    if (!(len > 0)) continue;
    const int n = static_cast<int>(std::floor(len / kSpacing));
    if (n <= 0) continue;
    const double step = len / n;
    for (int i = 0; i < n; ++i) {
      const double along = (i + 0.5) * step + b;
      LampPosition l;
      l.segmentId = s->getId();
      if (!s->hasSquare(false)) {
        const osg::Vec2f p = s->convertFromStreetCoord(
            osg::Vec2f(static_cast<float>(along), static_cast<float>(s->segHalfWidth(false) + 1)), true);
        l.x = p.x();
        l.y = p.y();
        l.angle = a0 - kPi;
        lampPositions.push_back(l);
      }
      if (!s->hasSquare(true)) {
        const osg::Vec2f p = s->convertFromStreetCoord(
            osg::Vec2f(static_cast<float>(along), static_cast<float>(-s->segHalfWidth(true) - 1)), true);
        l.x = p.x();
        l.y = p.y();
        l.angle = a0;
        lampPositions.push_back(l);
      }
    }
  }

  // Bends: both travel directions round every corner of two segments.
  for (const VornStreetCorner* c : m->getCorners()) {
    const auto& segs = c->getSegments();
    if (segs.size() != 2 || segs[0] == segs[1]) continue;
    bendLamps(c, segs[0], segs[1], lampPositions);
    bendLamps(c, segs[1], segs[0], lampPositions);
  }

  // The file, written whole: other processes and the editor read it back.
  std::vector<kvo1make::LampRecord> records;
  for (const LampPosition& l : lampPositions) {
    kvo1make::LampRecord rec;
    rec.x = l.x;
    rec.y = l.y;
    rec.angle = static_cast<float>(l.angle);
    rec.segment = static_cast<std::int16_t>(l.segmentId & 0xffff);
    // The kind is not kept: every generated lamp is of kind 0.
    records.push_back(rec);
  }
  const std::string bytes = kvo1make::encodeLamps(records);
  const std::string name = sceneLampFile();
  if (name.empty() || !kvo::writeFileAtomic(name, bytes)) {
    std::fprintf(stderr, "Can't write to scene000.fnr\n");
    return;
  }
  std::printf("Street lamps %d\n", static_cast<int>(lampPositions.size()));
}

}  // namespace zelvutils
