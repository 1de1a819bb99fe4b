#pragma once
// "Scene000.kvo6", the free objects (models from numbered model folders,
// kiosks, poster stands): the tag 3516037 and the last index (int32, -1
// for none), then a 32-byte little-endian record an object: the state (13
// deleted), the model folder (int8: 1 kiosk, 2 poster stand, else a
// model), 2 pad bytes, x, y, z, the heading, the scale and the view range
// (float32), the object's number and the model (int16). The one codec of
// the file.
//
// The policy of TaggedFile.h holds: a file cut short gives the whole
// records before the cut (message 96 still shown); a count beyond the
// editor's table is refused whole. The older tag 3516036 stands only on a
// file of no objects. Whether a record's numbers can place an object is
// judged here once (usableObject): every reader leaves out one that
// cannot, with message 7 for it.
#include <string>
#include <string_view>
#include <vector>

#include <scene/RecordCodec.h>

namespace kvo1make {

struct ObjectRecord {
  static constexpr std::size_t kSize = 32;
  // The editor's object table.
  static constexpr std::size_t kMost = 1503;
  // A town lies within 100 km of its origin; no heading (degrees) or view
  // range is larger, and no model is scaled beyond a thousandfold, nor
  // mirrored by a negative scale.
  static constexpr float kMostValue = 100000.0f, kMostScale = 1000.0f;
  std::uint8_t state = 0;
  std::int8_t folder = 0;
  float x = 0, y = 0, z = 0, heading = 0, scale = 1, range = 0;
  std::int16_t object = 0, model = 0;
  bool operator==(const ObjectRecord& o) const;
};

ParsedRecords<ObjectRecord> parseObjects(std::string_view bytes);
std::string encodeObjects(const std::vector<ObjectRecord>& records);
// Whether r's numbers are numbers within the town's bounds, its scale not
// negative.
bool usableObject(const ObjectRecord& r);
// The message of a refused or cut object file: 96 cut short, 7 no tag of
// the scene or beyond the tables, 112 the tag of another file.
int objectRefusalBox(RecordRefusal r);

}  // namespace kvo1make
