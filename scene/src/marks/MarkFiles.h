#pragma once
// The sign editor's road-arrow, crossing-line and speed-bump files of the
// working folder, parsed from their bytes into plain records before the
// signs builder touches the scene model. A parse answers false with the
// message that refuses the file: 5 when the file is shorter than its
// records, 7 for a tag of another family or kind (the builder then ends).
#include <cstdint>
#include <string>
#include <vector>

#include "model/SceneFiles.h"

namespace kvo1make {

// "Scene000.rac": 24-byte records.
struct RacRecord {
  std::int16_t seg = 0;
  std::int8_t dir = 0;  // 1 or 2: direction on the segment
  std::int16_t nom = 0;
  float x = 0, y = 0, heading = 0;  // radians
  std::int8_t type = 0;  // 1..8
  std::int8_t lane = 0;  // 1..8 bound to that lane; else a free marking
  bool laneBound() const { return lane >= 1 && lane <= 8; }
};
bool parseRac(const std::string& bytes, std::vector<RacRecord>& out, FileFault& fault);

// "Scene000.cms": 76-byte records.
struct CmsObject {
  std::int16_t seg = 0;
  std::int16_t nom = 0;
  std::int8_t kind = 0;  // 4: four signs, else two
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the crossing line
  float signX[4] = {}, signY[4] = {}, signA[4] = {};  // heading in radians
  std::uint8_t flags = 0;  // 14: no lane markings, 15: no signs
  int signCount() const { return kind == 4 ? 4 : 2; }
};
bool parseCmsObjects(const std::string& bytes, std::vector<CmsObject>& out, FileFault& fault);

// "Scene000.idn": 32-byte records.
struct IdnRecord {
  std::int16_t seg = 0;
  std::int16_t nom = 0;
  float x = 0, y = 0, heading = 0;  // the bump, radians
  float signX = 0, signY = 0, signA = 0;
  std::uint8_t noSign = 0;  // 1: the bump has no sign
};
bool parseIdn(const std::string& bytes, std::vector<IdnRecord>& out, FileFault& fault);

// Half length of a speed bump across a segment of lanes lanes per side.
inline float bumpHalfLength(int lanes) { return lanes == 1 ? 1.75f : 3.8f; }

}  // namespace kvo1make
