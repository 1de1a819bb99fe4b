// Object, roadside-object and drawn-line files, byte for byte.
#include "SceneGen.h"

#include <scene/BbiCodec.h>
#include <scene/DrawnLineCodec.h>
#include <scene/ObjectCodec.h>

#include <kvo/bytes.h>

namespace scenegen {

// The initialiser is positional and puts the object number before the model, the reverse of the
// parameter order. Height z is fixed at 0, and folder is cut to 8 bits, so 300 would be stored as
// 44.
SceneObject sceneObject(int folder, int model, float x, float y, float heading, float scale, float range,
                        int number) {
  // State 1: in use.
  return SceneObject{1, static_cast<std::int8_t>(folder), x, y, 0, heading, scale, range,
                     static_cast<std::int16_t>(number), static_cast<std::int16_t>(model)};
}

// Objects in state 13 are passed to the codec like the others; nothing is filtered here.
std::string objectFile(const std::vector<SceneObject>& objects, std::int32_t tag) {
  std::vector<kvo1make::ObjectRecord> records;
  for (const SceneObject& o : objects)
    records.push_back({o.state, o.folder, o.x, o.y, o.z, o.heading, o.scale, o.range, o.object, o.model});
  std::string out = kvo1make::encodeObjects(records);
  // Another tag, for the tests of the readers.
  kvo::ByteWriter w(&out[0], out.size());
  // Overwrites the first four bytes in place, so the length and the records stay as encoded.
  w.i32(tag);
  return out;
}

// Narrowing is unchecked: a range of -1 becomes 255, a group of 200 becomes -56.
RoadsideObject roadsideObject(char kind, int range, int group, int model, float x, float y, float heading,
                              float scale) {
  return RoadsideObject{kind, static_cast<std::uint8_t>(range), static_cast<std::int8_t>(group),
                        static_cast<std::int16_t>(model), x, y, heading, scale};
}

// Fields are matched by position; the last four are all floats, so swapping two would still
// compile.
std::string bbiFile(const std::vector<RoadsideObject>& objects) {
  std::vector<kvo1make::BbiRecord> records;
  for (const RoadsideObject& o : objects)
    records.push_back({o.kind, o.range, o.group, o.model, o.x, o.y, o.heading, o.scale});
  return kvo1make::encodeBbi(records);
}

// Type and parameters wrap at 16 bits: 40000 becomes -25536.
DrawnLine drawnLine(int type, float x1, float y1, float x2, float y2, int a, int b, int c, int d, int e) {
  DrawnLine l;
  l.type = static_cast<std::int16_t>(type);
  l.a = static_cast<std::int16_t>(a);
  l.b = static_cast<std::int16_t>(b);
  l.c = static_cast<std::int16_t>(c);
  l.d = static_cast<std::int16_t>(d);
  l.e = static_cast<std::int16_t>(e);
  l.x1 = x1;
  l.y1 = y1;
  l.x2 = x2;
  l.y2 = y2;
  return l;
}

// All ten fields are passed on for either file; only the codec acts on second.
std::string drawnLineFile(const std::vector<DrawnLine>& lines, bool second) {
  std::vector<kvo1make::DrawnLine> records;
  for (const DrawnLine& l : lines) records.push_back({l.type, l.a, l.b, l.c, l.d, l.e, l.x1, l.y1, l.x2, l.y2});
  return kvo1make::encodeDrawnLines(records, second);
}

}  // namespace scenegen
