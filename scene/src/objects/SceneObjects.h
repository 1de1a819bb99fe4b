#pragma once
// Helpers of the background and lamp builders that their tests reach.
#include <osg/Geometry>

#include <cstdint>

namespace kvo1make {

// One quad (x1, y1), (x1, y2), (x2, y2), (x2, y1) at height z, texture
// coordinates 0..1, one grey colour for the whole geometry.
osg::Geometry* makeGroundQuad(int grey, double z, double x1, double y1, double x2, double y2);

// Street-lamp greys: level 1..12 of the day (0), evening (1) or night (2)
// column; 0 outside the table.
enum LampDayTime { kLampDay = 0, kLampEvening = 1, kLampNight = 2 };
std::uint8_t lampGrey(int dayTime, int level);

}  // namespace kvo1make
