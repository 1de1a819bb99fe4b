#pragma once
// "kvo02parm.bin", the scene's half extents for a scene whose street
// network gives none (a new scene, the exam ground): two little-endian
// float32, x then y, no head; later bytes are not read. No program of the
// system writes it; the simulator's editing runs and the plan editor read
// it, and its values are the ones the street network's head holds, so it
// stands with the scene's codecs.
//
// parse refuses with message
//   5    fewer than its 8 bytes (a file cut short; nothing taken);
//   7    a size that is no number, not above 0 or beyond 100 km
//        (usableSceneSize).
#include <cstddef>
#include <string_view>

#include <scene/FileCodec.h>

namespace kvo1make {

// Scene half extents beyond this are not a town: the road-line geometry
// refuses coordinates beyond 100 km.
constexpr float kMaxSceneExtent = 100000.0f;

struct SceneSize {
  static constexpr std::size_t kSize = 8;
  // Without the file, or when it is refused.
  static constexpr float kDefaultX = 2000.0f, kDefaultY = 1000.0f;
  float x = kDefaultX, y = kDefaultY;
};

// Whether x and y are half extents a scene can have: numbers above 0 and
// not beyond kMaxSceneExtent, as the street network's reader takes them.
bool usableSceneSize(float x, float y);

Parsed<SceneSize> parseSceneSize(std::string_view bytes);

}  // namespace kvo1make
