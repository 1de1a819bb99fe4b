// Stops, a courtyard entrance and a crossing line of the demo town, on its
// cross streets (see Town.cpp): the street from (-300, -400) to (-300, 0)
// is segment 16, from (0, -400) to (0, 0) segment 18, from (300, -400) to
// (300, 0) segment 20, and from (-300, 0) to (-300, 400) segment 17. The
// points lie on the pavement: 7 m off the axis of a cross street (its kerb
// at 4 m), 15.7 m off the avenue's (its kerb at 14 m), so that a shelter,
// 1.6 m deep about its point, stands clear of the kerb lane.
#include "SceneGen.h"

namespace scenegen {

namespace {

// The segment running from (x, y1) to (x, y2).
int segmentAt(const Network& net, float x, float y1, float y2) {
  for (int i = 1; i <= net.count(); ++i) {
    const Segment& s = net.at(i);
    if (s.x1 == x && s.x2 == x && s.y1 == y1 && s.y2 == y2) return i;
  }
  return 0;
}

// The avenue's segment running from (x1, 0) to (x2, 0).
int avenueAt(const Network& net, float x1, float x2) {
  for (int i = 1; i <= net.count(); ++i) {
    const Segment& s = net.at(i);
    if (s.y1 == 0 && s.y2 == 0 && s.x1 == x1 && s.x2 == x2) return i;
  }
  return 0;
}

}  // namespace

void townStops(Network& town, std::vector<TasRecord>& stops, std::vector<CmsLine>& crossings) {
  const int busWest = segmentAt(town, -300, -400, 0), busMiddle = segmentAt(town, 0, -400, 0);
  const int busAvenue = avenueAt(town, -600, -300), tramAvenue = avenueAt(town, 0, 300);
  const int yard = segmentAt(town, 300, -400, 0), crossed = segmentAt(town, -300, 0, 400);
  stops.clear();
  crossings.clear();
  if (!busWest || !busMiddle || !busAvenue || !tramAvenue || !yard || !crossed) return;
  town.code(busWest, 897);
  town.code(busMiddle, 898);
  town.code(busAvenue, 897);
  town.code(tramAvenue, 897);
  town.code(yard, 896);
  // On the avenue: a bus stop for the eastbound buses before the crossing
  // at x = -300 (a block west of the user car's start, whose kerb lane
  // stays open up to the middle crossing), and tram shelters on both
  // pavements beyond the middle crossing, one for each direction.
  constexpr float kAvenuePavement = 15.7f;
  stops.push_back({3, 0, static_cast<std::int16_t>(busAvenue), -360, -kAvenuePavement, 0, 0});
  stops.push_back({1, 1, static_cast<std::int16_t>(tramAvenue), 40, -kAvenuePavement, 70, kAvenuePavement});
  stops.push_back({3, 0, static_cast<std::int16_t>(busWest), -293, -200, 0, 0});
  stops.push_back({4, 0, static_cast<std::int16_t>(busMiddle), -7, -150, 0, 0});
  stops.push_back({20, 0, static_cast<std::int16_t>(yard), 306, -250, 0, 0});
  // The crossing line's two signs stand at the kerb before it, facing the
  // traffic of each direction.
  CmsLine line{static_cast<std::int16_t>(crossed), -320, 200, -280, 200};
  line.nom = 1;
  line.kind = 2;
  line.signX[0] = -293.5f;
  line.signY[0] = 190;
  line.signA[0] = 0;
  line.signX[1] = -306.5f;
  line.signY[1] = 210;
  line.signA[1] = 3.14159265f;
  crossings.push_back(line);
}

}  // namespace scenegen
