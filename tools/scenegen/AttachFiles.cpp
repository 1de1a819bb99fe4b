/*
 * Encodes the street-lamp file as bytes in memory.
 */
#include "AttachFiles.h"

#include "SceneGen.h"

namespace scenegen {

std::string lampFile(const std::vector<Lamp>& lamps, std::int32_t count) {
  std::string out;
  putI32(out, kTag);
  // A count of zero or more is written as given, even if it differs from the records.
  putI32(out, count >= 0 ? count : static_cast<std::int32_t>(lamps.size()));
  for (const Lamp& l : lamps) {
    putF32(out, l.x);
    putF32(out, l.y);
    putF32(out, 0);  // angle
    putI16(out, l.seg);
    putI16(out, 0);
    out.append(4, '\0');  // kind and padding
  }
  return out;
}

}  // namespace scenegen
