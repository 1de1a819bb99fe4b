// Road arrows and speed bumps of the sign editor, and the demo town's: lane
// arrows on the avenue (segments 1..4 along y = 0, two lanes each way
// beside a 6 m partition) before its junctions at x = 0 and x = 300, and a
// speed bump on the cross street from (0, -400) to (0, 0).
#include "SceneGen.h"

#include <scene/IdnCodec.h>
#include <scene/RacCodec.h>

namespace scenegen {

std::string racFile(const std::vector<RacRecord>& arrows) {
  return kvo1make::encodeRac(std::vector<kvo1make::RacRecord>(arrows.begin(), arrows.end()));
}

std::string idnFile(const std::vector<IdnRecord>& bumps) { return kvo1make::encodeIdn(bumps); }

namespace {

int segmentBetween(const Network& net, float x1, float y1, float x2, float y2) {
  for (int i = 1; i <= net.count(); ++i) {
    const Segment& s = net.at(i);
    if (s.x1 == x1 && s.y1 == y1 && s.x2 == x2 && s.y2 == y2) return i;
  }
  return 0;
}

}  // namespace

void townMarks(const Network& town, std::vector<RacRecord>& arrows, std::vector<IdnRecord>& bumps) {
  arrows.clear();
  bumps.clear();
  const int west = segmentBetween(town, -300, 0, 0, 0), east = segmentBetween(town, 0, 0, 300, 0);
  const int side = segmentBetween(town, 0, -400, 0, 0);
  if (!west || !east || !side) return;
  // Lane centres beside the partition: lane 2 next to it, lane 1 at the kerb.
  constexpr float kInner = 8, kOuter = 12, kBefore = 25;
  constexpr float kPi = 3.14159265f;
  constexpr std::int8_t kStraight = 1, kRight = 2, kLeft = 3, kStraightOrRight = 4;
  auto arrow = [&](int seg, std::int8_t dir, float x, float y, float heading, std::int8_t type,
                   std::int8_t lane) {
    RacRecord a;
    a.seg = static_cast<std::int16_t>(seg);
    a.dir = dir;
    a.nom = static_cast<std::int16_t>(arrows.size() + 1);
    a.x = x;
    a.y = y;
    a.heading = heading;
    a.type = type;
    a.lane = lane;
    arrows.push_back(a);
  };
  // Eastbound before x = 0: turn left from the inner lane, straight or right
  // from the kerb lane; before x = 300: straight, and right from the kerb.
  arrow(west, 1, -kBefore, -kInner, 0, kLeft, 2);
  arrow(west, 1, -kBefore, -kOuter, 0, kStraightOrRight, 1);
  arrow(east, 1, 300 - kBefore, -kInner, 0, kStraight, 2);
  arrow(east, 1, 300 - kBefore, -kOuter, 0, kRight, 1);
  // Westbound before x = 0.
  arrow(east, 2, kBefore, kInner, kPi, kStraight, 2);
  arrow(east, 2, kBefore, kOuter, kPi, kStraightOrRight, 1);

  // Across the northbound lane of the side street halfway (a bump spans
  // one direction's lanes), its sign at the kerb 15 m before it, facing the
  // traffic.
  IdnRecord b;
  b.seg = static_cast<std::int16_t>(side);
  b.nom = 1;
  b.x = 2;
  b.y = -200;
  b.heading = 0;
  b.signX = 6.5f;
  b.signY = -215;
  b.signA = 0;
  bumps.push_back(b);
}

}  // namespace scenegen
