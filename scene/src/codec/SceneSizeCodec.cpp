/*
 * Reads a scene's two extents as floats and takes them only when both are finite, positive and no
 * larger than kMaxSceneExtent; a refused file leaves the defaults.
 */
#include <scene/SceneSizeCodec.h>

#include <cmath>

#include <kvo/bytes.h>

namespace kvo1make {

bool usableSceneSize(float x, float y) {
  const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f && v <= kMaxSceneExtent; };
  return usable(x) && usable(y);
}

Parsed<SceneSize> parseSceneSize(std::string_view bytes) {
  Parsed<SceneSize> p;
  if (bytes.size() < SceneSize::kSize) {
    // Cut short: no size to take, the defaults stand.
    p.refusal = {5, "", true};
    return p;
  }
  kvo::ByteReader in(bytes);
  const float x = in.f32(), y = in.f32();
  if (!usableSceneSize(x, y)) {
    p.refusal = {7, ""};
    return p;
  }
  p.file.x = x;
  p.file.y = y;
  return p;
}

}  // namespace kvo1make
