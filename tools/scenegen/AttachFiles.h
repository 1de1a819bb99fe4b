#pragma once
// A file the road network writes beside a street network that the road
// builder reads in its end phase: the street-lamp file ("Scene000.fnr"),
// byte for byte. (The lawn and tree files have their codec,
// scene/AttachmentCodec.h.)
#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

// The street-lamp file: tag, count (the lamps given unless count says
// otherwise), then 20-byte records of which x, y and segment are read.
struct Lamp {
  float x = 0, y = 0;
  std::int16_t seg = 0;
};
std::string lampFile(const std::vector<Lamp>& lamps, std::int32_t count = -1);

}  // namespace scenegen
