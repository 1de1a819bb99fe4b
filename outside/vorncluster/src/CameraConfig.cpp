/*
 * Turns the text of a camera file into a projection matrix and a yaw angle, stopping at the first
 * line it refuses. Values are checked for count and range before a matrix is built from them.
 * Frustum and perspective lines fill the same matrix, so the last one wins. On false, out may
 * already hold values from earlier lines.
 */
#include <cluster/CameraConfig.h>

#include <cmath>
#include <sstream>
#include <vector>

#include <kvo/lines.h>

bool parseCameraConfig(const std::string& text, CameraConfig& out, int& n, std::string& why) {
  out = CameraConfig();
  // A line as long as the whole text: no line arrives in pieces.
  kvo::LineReader in(text);
  const std::size_t wholeLine = text.size() + 2;
  std::string line;
  n = 0;
  auto bad = [&](const char* w) {
    why = w;
    return false;
  };
  while (in.next(wholeLine, line)) {
    ++n;
    std::istringstream words(kvo::stripLineEnd(line));
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    std::vector<double> v;
    for (double x; words >> x;) {
      v.push_back(x);
      if (v.size() > 6) return bad("too many values");
    }
    // A word that is no number stops the loop before the line's end, so eof is still unset: "yaw
    // w" is refused here, while a bare "yaw" goes on to its count check.
    if (!words.eof()) return bad("not a number");
    for (double x : v)
      if (!std::isfinite(x)) return bad("not a number");
    if (key == "frustum") {
      if (v.size() != 6) return bad("frustum needs six values");
      if (v[0] >= v[1] || v[2] >= v[3] || v[4] <= 0 || v[5] <= v[4]) return bad("empty frustum");
      out.projection.makeFrustum(v[0], v[1], v[2], v[3], v[4], v[5]);
      out.hasProjection = true;
    } else if (key == "perspective") {
      if (v.size() != 4) return bad("perspective needs four values");
      if (v[0] <= 0 || v[0] >= 180 || v[1] <= 0 || v[2] <= 0 || v[3] <= v[2]) return bad("bad perspective");
      out.projection.makePerspective(v[0], v[1], v[2], v[3]);
      out.hasProjection = true;
    } else if (key == "yaw") {
      if (v.size() != 1 || v[0] < -180 || v[0] > 180) return bad("yaw needs one angle in -180..180");
      out.yaw = v[0];
      out.hasYaw = true;
    } else {
      return bad("unknown key");
    }
  }
  // A projection of finite values can still overflow (a frustum a few
  // units wide and 1e300 deep): such a matrix is no projection.
  if (out.hasProjection)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (!std::isfinite(out.projection(r, c))) {
          n = 0;
          return bad("projection out of range");
        }
  return true;
}
