// Traffic lights at the junctions of a prepared network, worked out in
// single precision throughout.
#include <manipulators/PlanLights.h>

#include <cmath>
#include <cstdio>

#include <kvo01sys/TukSysClass.h>

namespace planedit {

namespace {

constexpr float kTwoPi = 6.283185307179586f;
constexpr float kNinetyPercentPi = 2.827433388230814f;
constexpr float kQuarterPi = 0.7853981633974483f;
constexpr float kHalfPi = 1.5707963267948966f;
// Streets leaving a junction within one degree of each other (half angle
// below half a degree) have no corner between their edges worth the name:
// the corner formula divides by sin 2a and tan a, which vanish with a, and
// the network's own line meeting treats lines within one degree as
// parallel. Such a light stands as if the street had no neighbour.
constexpr float kMinHalfAngle = 0.5f * 3.14159265f / 180.0f;

bool validSegment(const PlanTables& t, int s) { return s >= 1 && s <= t.l_st && s < static_cast<int>(t.x1st.size()); }

float lanes(const PlanTables& t, int s) { return validSegment(t, s) ? static_cast<float>(t.t1st[s]) : 0.0f; }

// The unit vector from (ax, ay) to (bx, by); the difference itself when
// the two are one point.
void unit(float ax, float ay, float bx, float by, float& ux, float& uy) {
  ux = bx - ax;
  uy = by - ay;
  const float len = std::sqrt(ux * ux + uy * uy);
  if (len > 0.0f) {
    ux /= len;
    uy /= len;
  }
}

}  // namespace

bool plPlaceLight(PlanTables& t, double laneWidth, int r, int s, float x, float y, float phi, float nx, float ny) {
  if (t.l_svt < -1) t.l_svt = -1;  // no negative index but the empty table's
  if (t.l_svt + 2 > kLightEntries - 1 || t.l_svt + 1 >= static_cast<int>(t.svt.size())) {
    TukSysClass::tukBox(113, 0, 1, "");
    return false;
  }
  const float lw = static_cast<float>(laneWidth);
  const float ex = -nx, ey = -ny;

  // The neighbour: the next street counter-clockwise from this one, within
  // 0.9 pi.
  int m = 0;
  float psiM = 0.0f;
  if (r >= 1 && r <= t.l_uref && r < static_cast<int>(t.ubeg.size())) {
    for (int k = t.ubeg[r]; k <= t.uend[r]; ++k) {
      if (k < 1 || k >= static_cast<int>(t.uzel.size())) continue;
      const int j = t.uzel[k];
      if (j == s || !validSegment(t, j)) continue;
      const bool startHere = t.x1st[j] == x && t.y1st[j] == y;
      float psi = startHere ? std::atan2(t.y2st[j] - t.y1st[j], t.x2st[j] - t.x1st[j])
                            : std::atan2(t.y1st[j] - t.y2st[j], t.x1st[j] - t.x2st[j]);
      // Both angles come from atan2, so two turns at most; the bound keeps
      // a wild phi from turning for ever.
      for (int turns = 0; psi < phi && turns < 4; ++turns) psi += kTwoPi;
      if (psi < phi + kNinetyPercentPi && (m == 0 || psi < psiM)) {
        m = j;
        psiM = psi;
      }
    }
  }

  const float wS = lw * lanes(t, s);
  float lx, ly;
  const float alpha = m != 0 ? std::fabs(phi - psiM) / 2.0f : 0.0f;
  if (m != 0 && alpha >= kMinHalfAngle) {
    const bool startHere = t.x1st[m] == x && t.y1st[m] == y;
    float ox, oy;
    if (startHere)
      unit(t.x1st[m], t.y1st[m], t.x2st[m], t.y2st[m], ox, oy);
    else
      unit(t.x2st[m], t.y2st[m], t.x1st[m], t.y1st[m], ox, oy);
    const float wM = lw * lanes(t, m);
    const float w = wS > wM ? wS : wM;
    const float c = std::cos(kHalfPi - 2.0f * alpha);
    const float cx = x + (ex * wM + ox * wS) / c;
    const float cy = y + (ey * wM + oy * wS) / c;
    float bx = ex + ox, by = ey + oy;
    const float blen = std::sqrt(bx * bx + by * by);
    if (blen > 0.0f) {
      bx /= blen;
      by /= blen;
    }
    const float along = (alpha / kQuarterPi * w * 0.5f) / std::tan(alpha);
    lx = cx + along * bx;
    ly = cy + along * by;
  } else {
    // Beside the road, right of the traffic driving into the junction.
    lx = x + wS * ny;
    ly = y - wS * nx;
  }

  LightEntry& e = t.svt[++t.l_svt];
  e = LightEntry{};
  e.x = lx;
  e.y = ly;
  e.z = 2.0f;
  e.s = s;
  return true;
}

bool plCreateLights(PlanTables& t, double laneWidth) {
  if (t.l_svt == -1) {
    for (int i = 1; i <= t.l_st && validSegment(t, i); ++i) {
      const float x1 = t.x1st[i], y1 = t.y1st[i], x2 = t.x2st[i], y2 = t.y2st[i];
      float nx, ny;
      if (t.c1st[i] > 0) {
        unit(x2, y2, x1, y1, nx, ny);
        const float phi = std::atan2(y2 - y1, x2 - x1);
        if (!plPlaceLight(t, laneWidth, t.c1st[i], i, x1, y1, phi, nx, ny)) break;
      }
      if (t.c2st[i] > 0) {
        unit(x1, y1, x2, y2, nx, ny);
        const float phi = std::atan2(y1 - y2, x1 - x2);
        if (!plPlaceLight(t, laneWidth, t.c2st[i], i, x2, y2, phi, nx, ny)) break;
      }
    }
  }
  std::printf("svetofors created %d\n", t.l_svt);
  std::fflush(stdout);
  return true;
}

}  // namespace planedit
