/*
 * Packs the records in order into one string.
 */
#include "X05File.h"

#include "SceneGen.h"

namespace scenegen {

std::string x05File(const std::vector<X05Record>& records, std::int32_t count) {
  std::string out;
  // An override, 0 included, leaves the records below unchanged.
  putI32(out, count >= 0 ? count : static_cast<std::int32_t>(records.size()));
  for (const X05Record& r : records) {
    putI32(out, r.seg);
    putI32(out, r.end1);
    putI32(out, r.end2);
  }
  return out;
}

}  // namespace scenegen
