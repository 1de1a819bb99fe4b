#pragma once
// "kvo01parm.bin": the persisted parameter sets, little-endian:
//   int32 tag 3516050, int32 number of sets k (0..8),
//   k times: int32 set id (0..7), int32 value count n (0..16), n x int32.
// Later records of the same set replace earlier ones.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvo1parm {

constexpr std::int32_t kFileTag = 3516050;
constexpr int kMaxSets = 8;
constexpr int kMaxValues = 16;
constexpr const char* kFileName = "kvo01parm.bin";

using ParmSets = std::map<int, std::vector<std::int32_t>>;

// Parses the file's bytes. False when the bytes are not a whole, valid file.
bool parseParmFile(const std::string& bytes, ParmSets& out);
std::string formatParmFile(const ParmSets& sets);

}  // namespace kvo1parm
