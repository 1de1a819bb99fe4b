#include "AttachFiles.h"

#include "SceneGen.h"

namespace scenegen {

std::string lawnAttachFile(const std::vector<LawnRecord>& records, bool tagged) {
  std::string out;
  if (tagged) putI32(out, kTag);
  for (const LawnRecord& r : records) {
    putI16(out, r.lawn);
    putI16(out, 0);
    putI32(out, r.closeEnd);
    putI32(out, r.fences);
    putI32(out, r.closeStart);
    for (int k = 0; k < 4; ++k) {
      putF32(out, r.x[k]);
      putF32(out, r.y[k]);
    }
  }
  return out;
}

std::string treeAttachFile(const std::vector<TreeBlock>& blocks, bool tagged) {
  std::string out;
  if (tagged) putI32(out, kTag);
  for (const TreeBlock& b : blocks) {
    putI32(out, b.count >= 0 ? b.count : static_cast<std::int32_t>(b.xy.size() / 2));
    for (const bool* row : {b.kinds, b.widthVar, b.heightVar, b.tintVar})
      for (int k = 0; k < 4; ++k) out.push_back(row[k] ? 1 : 0);
    for (int k = 0; k < 4; ++k) putF32(out, b.height[k]);
    out.append(16 + 24, '\0');  // unread widths and groups
    for (const std::int16_t* row : {b.lo, b.hi, b.step})
      for (int k = 0; k < 4; ++k) putI16(out, row[k]);
    for (float v : b.xy) putF32(out, v);
  }
  return out;
}

std::string lampFile(const std::vector<Lamp>& lamps, std::int32_t count) {
  std::string out;
  putI32(out, kTag);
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
