// Street-name plates and the avenue's gantry of the demo town (see Town.cpp
// for the layout). Plates stand on the south-west corner of each avenue
// junction and face west, so eastbound drivers read them before the
// junction; one stands on the lawn of the cross street the user car starts
// in, facing it; the gantry spans the avenue's second segment.
#include "SceneGen.h"

namespace scenegen {

namespace {

// Name indices of streets_demo.cpp.
enum Name : std::int16_t { kAvenue = 0, kNorth = 1, kWest = 3, kSadovaya = 4, kSchool = 5 };

// Heading that turns a plate's face (its -y side) towards -x.
constexpr float kFaceWest = -90.0f, kFaceSouth = 0.0f;

PlateRecord plate(int seg, float x, float y, float heading, int nom, std::uint8_t kind,
                  std::int16_t name1, std::int16_t name2) {
  PlateRecord p;
  p.mod = kind;
  p.seg = static_cast<std::int16_t>(seg);
  p.x = x;
  p.y = y;
  p.a = heading;
  p.nom = static_cast<std::int16_t>(nom);
  p.nt[0] = name1;
  p.nt[1] = name2;
  return p;
}

}  // namespace

void townPlates(StreetNames& names) {
  // Avenue junctions at x = -300, 0, 300: the avenue and the cross street
  // (segments 2, 3, 4 end there on the west side of each junction).
  const float junctions[] = {-300, 0, 300};
  const std::int16_t cross[] = {kSadovaya, kSchool, 6};
  for (int k = 0; k < 3; ++k)
    names.standalone.push_back(
        plate(k + 1, junctions[k] - 16, -17, kFaceWest, k + 1, 2, kAvenue, cross[k]));
  // Ahead of the user car's start (segment 19, x = 0 north of the avenue):
  // this street, and straight on to the north rim.
  PlateRecord ahead = plate(19, 7.5f, 172, kFaceSouth, 4, 2, kSchool, kNorth);
  ahead.flags[0] = 1;
  names.standalone.push_back(ahead);
  // A direction plate at the west end of the avenue: ahead and right.
  PlateRecord west = plate(1, -560, -17, kFaceWest, 5, 2, kAvenue, kWest);
  west.flags[0] = 1;
  west.flags[6] = 1;
  names.standalone.push_back(west);

  // The gantry over the avenue's second segment, its main panel over the
  // eastbound carriageway: straight on along the avenue, both ways into
  // the next cross street; the reverse plate names the west side street.
  PlateRecord g;
  g.brev = 1;
  g.mod = 2;
  g.seg = 2;
  g.x = -150;
  g.y = 0;
  g.a = kFaceWest;
  g.nom = 1;
  g.flags[0] = 1;
  g.flags[5] = g.flags[6] = 1;
  g.nt[0] = kAvenue;
  g.nt[1] = kSchool;
  g.nt[2] = kWest;
  names.overhead.push_back(g);
}

}  // namespace scenegen
