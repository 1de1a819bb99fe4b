#pragma once
// One event of the exercise logs "db3a.out" and "db3c.out": 24 bytes,
// little-endian, records one after the other with no header.
#include <cstdint>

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

namespace kvo2parm {
// The record's file bytes (the padding bytes zero) and back.
void encodeLogRecord(const ExerciseEventRecord& r, unsigned char out[24]);
ExerciseEventRecord decodeLogRecord(const unsigned char in[24]);
}  // namespace kvo2parm
