// Sign files as the plan editor saves them.
#include "SceneGen.h"

#include <scene/SignCodec.h>

#include <cmath>

namespace scenegen {

kvo1make::SignPostRecord postRecord(const SignRecord& s) {
  return {s.x, s.y, s.z, s.a, s.seg, s.k, s.g1, s.n1, s.g2, s.n2, s.g3, s.n3, s.b, s.r, s.nom};
}

std::string signFile(int segments, const SignSet& set) {
  // Per-segment lists: the file positions of the segment's signs, segment
  // by segment, as the editor rebuilds them before saving.
  kvo1make::SignFile f;
  f.ranges.resize(static_cast<std::size_t>(segments));
  for (int j = 1; j <= segments; ++j)
    for (std::size_t k = 0; k < set.signs.size(); ++k) {
      if (set.signs[k].seg != j) continue;
      f.refs.push_back(static_cast<std::int16_t>(k));
      kvo1make::SignRange& r = f.ranges[j - 1];
      if (r.first > r.last) r.first = static_cast<std::int16_t>(f.refs.size() - 1);
      r.last = static_cast<std::int16_t>(f.refs.size() - 1);
    }
  for (const auto& p : set.pairs) f.pairs.push_back({p.first, p.second});
  for (const SignRecord& s : set.signs) f.posts.push_back(postRecord(s));
  f.beamPart = set.beamPart;
  for (const BeamRecord& b : set.beams) f.beams.push_back({b.n, b.x1, b.y1, b.x2, b.y2});
  return kvo1make::encodeSignFile(f);
}

}  // namespace scenegen

namespace scenegen {

namespace {

// The foot of a post with one plate: the sign builder sinks a post by 0.5
// and by 0.8 more when it carries one plate, and the sign editor stores
// that foot with the post it places.
constexpr float kOnePlatePostFoot = -0.5f - 0.8f;

SignRecord one(int seg, float x, float y, float a, int g, int n, int end, std::int16_t nom) {
  SignRecord s;
  s.seg = seg;
  s.x = x;
  s.y = y;
  s.z = g == 20 ? 0.0f : kOnePlatePostFoot;  // a hanging sign has no post
  s.a = a;
  s.k = 1;
  s.g1 = static_cast<std::int8_t>(g);
  s.n1 = static_cast<std::int8_t>(n);
  s.b = static_cast<std::int8_t>(end);
  s.nom = nom;
  return s;
}

// Segment of net from (x1, y1) to (x2, y2), 0 when there is none.
int find(const Network& net, float x1, float y1, float x2, float y2) {
  for (int i = 1; i <= net.count(); ++i) {
    const Segment& s = net.at(i);
    if (s.x1 == x1 && s.y1 == y1 && s.x2 == x2 && s.y2 == y2) return i;
  }
  return 0;
}

}  // namespace

// Plates face -y before they are turned: a heading of 0 faces traffic
// driving north, 180 south, 90 west... as seen by the driver, 270 east.
// Traffic keeps to the right.
SignSet townSigns(const Network& net) {
  SignSet set;
  std::int16_t nom = 0;
  auto add = [&](int seg, float x, float y, float a, int g, int n, int end) {
    if (seg > 0) set.signs.push_back(one(seg, x, y, a, g, n, end, ++nom));
  };
  // Give way on the cross streets at x = -300 and 300 before the avenue,
  // stop on the one at x = 0.
  for (float x : {-300.0f, 300.0f}) {
    add(find(net, x, -400, x, 0), x + 6, -25, 0, 2, 6, 2);
    add(find(net, x, 0, x, 400), x - 6, 25, 180, 2, 6, 1);
  }
  add(find(net, 0, -400, 0, 0), 6, -25, 0, 2, 7, 2);
  add(find(net, 0, 0, 0, 400), -6, 25, 180, 2, 7, 1);
  // Speed limits where the avenue begins, pedestrian crossings before its
  // middle junction: on the pavement half a metre behind the kerb (14 m off
  // the axis), the post clear of the kerb lane.
  constexpr float kAvenuePost = 14.5f;
  add(find(net, -600, 0, -300, 0), -570, -kAvenuePost, 270, 3, 4, 1);
  add(find(net, 300, 0, 600, 0), 570, kAvenuePost, 90, 3, 4, 2);
  add(find(net, -300, 0, 0, 0), -30, -kAvenuePost, 270, 5, 1, 2);
  add(find(net, 0, 0, 300, 0), 30, kAvenuePost, 90, 5, 1, 1);
  // A no-entry sign where a one-way street of the town would be entered
  // against its direction (class 100..119: it starts at its first end).
  for (int i = 1; i <= net.count(); ++i) {
    const Segment& s = net.at(i);
    if (s.t3 < 100 || s.t3 > 119) continue;
    const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 40) continue;
    const float ux = dx / len, uy = dy / len;
    // Facing traffic that would come in at the second end, on its right.
    const float a = std::atan2(ux, -uy) * 180.0f / 3.14159265f;
    add(i, s.x2 - 15 * ux - 5 * uy, s.y2 - 15 * uy + 5 * ux, a < 0 ? a + 360 : a, 3, 1, 2);
  }
  // A beam across the avenue at x = 150 with a lane sign over each
  // carriageway (heading in radians).
  const int avenue = find(net, 0, 0, 300, 0);
  if (avenue > 0) {
    SignRecord east = one(avenue, 150, -7, 4.712389f, 20, 1, 1, 1);
    SignRecord west = one(avenue, 150, 7, 1.570796f, 20, 2, 2, 1);
    set.signs.push_back(east);
    set.signs.push_back(west);
    set.beams.push_back(BeamRecord{1, 150, -12, 150, 12});
  }
  return set;
}

}  // namespace scenegen
