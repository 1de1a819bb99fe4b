#pragma once
// "kwb09.out", the run's traffic record as the set-up program (or a mode-M
// run) leaves it: five little-endian int32, the trainee's car index, the
// moving-traffic, parked-car and pedestrian levels (1..6), and the tag
// 31248. A longer file is read by its first 20 bytes. The one reader and
// writer of the record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvo2parm {

constexpr std::size_t kKwb09Size = 20;
constexpr std::int32_t kKwb09Tag = 31248;
// Positions in the record.
enum Kwb09Field { kKwb09Car = 0, kKwb09Moving = 1, kKwb09Parked = 2, kKwb09Pedestrians = 3, kKwb09TagField = 4 };

// The record of the first 20 bytes; false (record untouched) when there
// are fewer or the tag is not 31248.
bool parseKwb09(std::string_view bytes, std::int32_t record[5]);
// The 20 bytes of record.
std::string kwb09Bytes(const std::int32_t record[5]);

}  // namespace kvo2parm
