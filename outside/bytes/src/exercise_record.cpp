/*
 * Converts exercise log records to file bytes and back field by field, so the struct's padding
 * value stays out of the file.
 */
#include <kvo/exercise_record.h>

namespace kvo {

std::string encodeExerciseRecord(const ExerciseEventRecord& r) {
  std::string out;
  out.reserve(kExerciseRecordSize);
  ByteWriter w(out);
  w.i32(r.msg_nom);
  w.i32(r.exs_nom);
  w.i16(r.n_start);
  w.zeros(2);
  w.i64(r.time);
  w.i32(r.delta);
  return out;
}

bool decodeExerciseRecord(ByteReader& in, ExerciseEventRecord& out) {
  // Taking 24 bytes at once makes a short tail fail before out is touched.
  ByteReader b = in.sub(kExerciseRecordSize);
  if (!in.ok()) return false;
  ExerciseEventRecord r{};
  r.msg_nom = b.i32();
  r.exs_nom = b.i32();
  r.n_start = b.i16();
  b.skip(2);
  r.time = b.i64();
  r.delta = b.i32();
  out = r;
  return true;
}

}  // namespace kvo
