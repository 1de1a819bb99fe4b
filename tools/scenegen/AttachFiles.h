#pragma once
// Files the plan editor and the road network write beside a street network
// that the road builder reads in its end phase: lawn and tree attachments
// ("Scene000.g01".."g03", "Scene000.t01".."t03") and the street-lamp file
// ("Scene000.fnr"), byte for byte.
#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

// One 48-byte lawn record: the quadrilateral corner 4, 1, 2, 3; fences
// across its end (corner 1 to 2), along its outer edge (3 to 2) and across
// its start (4 to 3).
struct LawnRecord {
  std::int16_t lawn = 2;  // the third file skips records holding 0
  std::int32_t closeEnd = 0, fences = 0, closeStart = 0;
  float x[4] = {}, y[4] = {};  // corners 1..4
};
// The tag (sets 1 and 2; the third set has none), then the records.
std::string lawnAttachFile(const std::vector<LawnRecord>& records, bool tagged = true);

// One block of trees: a 100-byte header with the settings per kind 1..4,
// then its points.
struct TreeBlock {
  bool kinds[4] = {}, widthVar[4] = {}, heightVar[4] = {}, tintVar[4] = {};
  float height[4] = {};
  std::int16_t lo[4] = {}, hi[4] = {}, step[4] = {};  // height range, percent
  std::vector<float> xy;  // x, y of each point
  std::int32_t count = -1;  // the header's count; -1: the points given
};
std::string treeAttachFile(const std::vector<TreeBlock>& blocks, bool tagged = true);

// The street-lamp file: tag, count (the lamps given unless count says
// otherwise), then 20-byte records of which x, y and segment are read.
struct Lamp {
  float x = 0, y = 0;
  std::int16_t seg = 0;
};
std::string lampFile(const std::vector<Lamp>& lamps, std::int32_t count = -1);

}  // namespace scenegen
