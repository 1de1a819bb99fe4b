#pragma once
// One event of the exercise logs "db3a.out" and "db3c.out": 24 bytes,
// little-endian, records one after the other with no header. The simulator
// writes them, the set-up program reads them.
#include <cstddef>
#include <cstdint>
#include <string>

#include <kvo/bytes.h>

#pragma pack(push, 4)
struct ExerciseEventRecord {
  std::int32_t msg_nom;  // message number; -101 run started, -102 run ended
  std::int32_t exs_nom;  // exercise number (0 in the start and end records)
  std::int16_t n_start;  // start number of the run (0 in the start and end records)
  std::int16_t padding;  // always written as 0; readers skip it
  std::int64_t time;     // seconds since 1970-01-01 00:00:00 UTC
  std::int32_t delta;    // whole seconds since the previous record (the opening for the first)
};
#pragma pack(pop)
static_assert(sizeof(ExerciseEventRecord) == 24, "exercise log records are 24 bytes");

namespace kvo {

constexpr std::size_t kExerciseRecordSize = 24;

// The record's file bytes: bytes 10 and 11 (the padding) are always zero.
std::string encodeExerciseRecord(const ExerciseEventRecord& r);
// The next record of in; false (in failed) when fewer than 24 bytes remain.
// The padding is read as 0 whatever the file holds.
bool decodeExerciseRecord(ByteReader& in, ExerciseEventRecord& out);

}  // namespace kvo
