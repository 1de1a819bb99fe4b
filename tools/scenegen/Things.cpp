// Object, roadside-object and drawn-line files, byte for byte.
#include "SceneGen.h"

namespace scenegen {

std::string objectFile(const std::vector<SceneObject>& objects, std::int32_t tag) {
  std::string out;
  putI32(out, tag);
  putI32(out, static_cast<std::int32_t>(objects.size()) - 1);
  for (const SceneObject& o : objects) {
    out.push_back(static_cast<char>(o.state));
    out.push_back(static_cast<char>(o.folder));
    out.append(2, '\0');
    for (float v : {o.x, o.y, o.z, o.heading, o.scale, o.range}) putF32(out, v);
    putI16(out, o.object);
    putI16(out, o.model);
  }
  return out;
}

std::string bbiFile(const std::vector<RoadsideObject>& objects) {
  std::string out;
  putI32(out, kTag);
  putI32(out, static_cast<std::int32_t>(objects.size()) - 1);
  for (const RoadsideObject& o : objects) {
    out.push_back(o.kind);
    out.push_back(static_cast<char>(o.range));
    out.push_back(static_cast<char>(o.group));
    out.push_back('\0');
    putI16(out, o.model);
    out.append(2, '\0');
    for (float v : {o.x, o.y, o.heading, o.scale}) putF32(out, v);
  }
  return out;
}

std::string drawnLineFile(const std::vector<DrawnLine>& lines, bool second) {
  std::string out;
  for (const DrawnLine& l : lines) {
    putI16(out, l.type);
    if (second) {
      for (std::int16_t v : {l.a, l.b, l.c, l.d, l.e}) putI16(out, v);
    } else {
      out.append(2, '\0');
    }
    for (float v : {l.x1, l.y1, l.x2, l.y2}) putF32(out, v);
  }
  return out;
}

}  // namespace scenegen
