#pragma once
// "Scene000.x05": the end checks of two-way segments that the sign builder
// leaves for the road builder. int32 count, then per record int32 segment,
// int32 check at end 1, int32 check at end 2 (32000: no junction there).
#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

struct X05Record {
  std::int32_t seg;
  std::int32_t end1;
  std::int32_t end2;
};

constexpr std::int32_t kNoJunctionCheck = 32000;

// The file of the given records; count overrides the count field when >= 0.
std::string x05File(const std::vector<X05Record>& records, std::int32_t count = -1);

}  // namespace scenegen
