/*
 * Builds street networks in memory and encodes them, and the files that go with them, through the
 * scene codecs. A network is filled with add() and code(), joined by link(), then encoded by
 * bytes() or written by write(). link() derives the end codes, refs and nodes from the segments'
 * coordinates, so it has to run after the last add(). Segment numbers in a network start at 1,
 * while the vector behind them starts at 0.
 */
#include "SceneGen.h"

#include <scene/BuildingCodec.h>
#include <scene/NetworkCodec.h>
#include <scene/SignCodec.h>
#include <scene/StreetNameCodec.h>
#include <scene/TaggedFile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <scene/LawnCodec.h>
#include <scene/StopCodec.h>

namespace scenegen {

void putI32(std::string& out, std::int32_t v) { kvo::ByteWriter(out).i32(v); }
void putI16(std::string& out, std::int16_t v) { kvo::ByteWriter(out).i16(v); }
void putF32(std::string& out, float v) { kvo::ByteWriter(out).f32(v); }
void putF64(std::string& out, double v) { kvo::ByteWriter(out).f64(v); }

// Returns the new segment's number, which code() and codesOf() take. The end codes are not worked
// out until link() runs.
int Network::add(float x1, float y1, float x2, float y2, int lanes, int t2, int t3) {
  Segment s;
  s.x1 = x1;
  s.y1 = y1;
  s.x2 = x2;
  s.y2 = y2;
  s.lanes = static_cast<std::int8_t>(lanes);
  s.t2 = static_cast<std::int8_t>(t2);
  s.t3 = static_cast<std::int8_t>(t3);
  segs.push_back(s);
  return count();
}

// Lays two opposite one-way segments, each half the gap from the given line. For (0, 0) to (100,
// 0) with gap 10 the offset is (0, 5): the first runs from (0, -5) to (100, -5), the second from
// (100, 5) back to (0, 5). The two points must differ, because the offsets divide by their
// distance. The second segment's number is the returned one plus 1.
int Network::addOneWayPair(float x1, float y1, float x2, float y2, float gap, int lanes) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Offsets to the left and right of the direction of the pair.
  const float ox = -dy / len * gap / 2, oy = dx / len * gap / 2;
  const int first = add(x1 - ox, y1 - oy, x2 - ox, y2 - oy, lanes, 0, 100);
  add(x2 + ox, y2 + oy, x1 + ox, y1 + oy, lanes, 0, 100);
  return first;
}

void Network::code(int id, std::int16_t value) {
  // bytes() uses the stored number as an index, so the segment must exist before it gets a code.
  if (id < 1 || id > count()) throw std::out_of_range("scenegen: no such segment");
  pool_.push_back({id, value});
}

std::vector<std::int16_t> Network::codesOf(int id) const {
  std::vector<std::int16_t> out;
  for (const Entry& e : pool_)
    if (e.seg == id) out.push_back(e.value);
  return out;
}

namespace {
// Packs the bits of x into the upper half and those of y into the lower. Ends therefore meet only
// when their coordinates are equal bit for bit; there is no tolerance.
std::uint64_t pointKey(float x, float y) {
  // +0.0f folds -0.0f onto the same key.
  std::string bits;
  kvo::ByteWriter w(bits);
  w.f32(x + 0.0f);
  w.f32(y + 0.0f);
  kvo::ByteReader r(bits);
  const std::uint64_t a = r.u32();
  return a << 32 | r.u32();
}
}  // namespace

void Network::link() {
  // Starting from empty tables lets link() run again after more segments are added.
  refs.clear();
  nodes.clear();
  // Segment ends by point.
  std::unordered_map<std::uint64_t, std::vector<int>> at;
  at.reserve(segs.size() * 2);
  for (int i = 1; i <= count(); ++i) {
    const Segment& s = segs[i - 1];
    at[pointKey(s.x1, s.y1)].push_back(i);
    // A segment that ends where it begins is entered once, so that its neighbours do not list it
    // twice.
    if (pointKey(s.x2, s.y2) != pointKey(s.x1, s.y1)) at[pointKey(s.x2, s.y2)].push_back(i);
  }
  for (int i = 1; i <= count(); ++i) {
    Segment& s = segs[i - 1];
    for (int e = 1; e <= 2; ++e) {
      const std::uint64_t key = e == 1 ? pointKey(s.x1, s.y1) : pointKey(s.x2, s.y2);
      std::vector<int> others;
      for (int j : at[key])
        if (j != i) others.push_back(j);  // already in increasing order
      // The code is 0 for a free end, minus the neighbour's number for a single neighbour, and
      // otherwise the 1-based number of a ref.
      std::int16_t c = 0;
      if (others.size() == 1) {
        c = static_cast<std::int16_t>(-others[0]);
      } else if (others.size() > 1) {
        // A ref holds the first and last 1-based places of its neighbours in nodes. With three
        // segments meeting at one point, segment 1 gets ref 1 with places 1 to 2 (segments 2, 3),
        // segment 2 gets ref 2 with places 3 to 4 (segments 1, 3).
        NodeRef r;
        r.beg = static_cast<std::int16_t>(nodes.size() + 1);
        for (int j : others) nodes.push_back(static_cast<std::int16_t>(j));
        r.end = static_cast<std::int16_t>(nodes.size());
        refs.push_back(r);
        c = static_cast<std::int16_t>(refs.size());
      }
      (e == 1 ? s.c1 : s.c2) = c;
    }
  }
}

std::string Network::bytes(Codes mode) const {
  kvo1make::NetworkFile f;
  const float hdr[5] = {sx, sy, f3, zb, f5};
  std::copy(hdr, hdr + 5, f.hdr);
  for (const Segment& s : segs)
    f.segments.push_back({s.x1, s.y1, s.x2, s.y2, static_cast<std::uint8_t>(s.lanes), s.t2,
                          static_cast<std::uint8_t>(s.t3), s.c1, s.c2});
  for (const NodeRef& r : refs) f.refs.push_back({r.beg, r.end});
  f.nodes = nodes;
  f.codeCount = mode != Codes::NoCount;
  // Without the count or without codes, firsts and pool stay empty.
  if (!f.codeCount || pool_.empty()) return kvo1make::encodeNetworkFile(f);

  // Chains in insertion order: each entry links to the next entry of its
  // segment; the last holds minus the segment's number.
  std::vector<std::int16_t> first(segs.size() + 1, -1), link(pool_.size(), 0);
  std::vector<int> last(segs.size() + 1, -1);
  // Codes added for segments 1, 2, 1 give links 2, -2, -1 and first entries 0 and 1. A segment
  // without codes keeps -1.
  for (std::size_t k = 0; k < pool_.size(); ++k) {
    const int s = pool_[k].seg;
    if (first[s] < 0) first[s] = static_cast<std::int16_t>(k);
    if (last[s] >= 0) link[last[s]] = static_cast<std::int16_t>(k);
    last[s] = static_cast<int>(k);
    link[k] = static_cast<std::int16_t>(-s);
  }
  // Place 0 is skipped because segment numbers start at 1.
  f.firsts.assign(first.begin() + 1, first.end());
  for (std::size_t k = 0; k < pool_.size(); ++k) f.pool.push_back({link[k], pool_[k].value});
  return kvo1make::encodeNetworkFile(f);
}

bool Network::write(const std::string& path, Codes mode) const {
  return kvo::writeFileAtomic(path, bytes(mode));
}

Network linked(std::initializer_list<SegmentSpec> segments) {
  Network net;
  for (const SegmentSpec& s : segments) net.add(s.x1, s.y1, s.x2, s.y2, s.lanes, s.t2, s.t3);
  net.link();
  return net;
}

Network straightRoad(int n, float length) {
  Network net;
  // Each end is computed by the same expression as the next begin, so link() finds them equal.
  for (int i = 0; i < n; ++i) net.add(i * length, 0, (i + 1) * length, 0);
  net.sx = std::max(1000.0f, n * length);
  net.sy = 1000;
  net.link();
  return net;
}

Network ringRoad(int n, float radius, int lanes) {
  Network net;
  if (n < 3) n = 3;
  const double step = 2.0 * 3.14159265358979323846 / n;
  // The end point of one segment is the begin point of the next, bit for
  // bit, so link() joins them.
  std::vector<float> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = static_cast<float>(radius * std::cos(i * step));
    ys[i] = static_cast<float>(radius * std::sin(i * step));
  }
  // The modulo leads the last segment back to the first point and closes the ring.
  for (int i = 0; i < n; ++i) net.add(xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n], lanes);
  net.sx = net.sy = std::max(1000.0f, radius + 100);
  net.link();
  return net;
}

Network gridNetwork(int n, float spacing, int split) {
  Network net;
  if (split < 1) split = 1;
  // Finds the smallest m by m grid of crossings with room for n segments. With n = 20 and split =
  // 1, m = 3 offers 12 and m = 4 offers 24, so m is 4.
  int m = 2;
  while (2 * m * (m - 1) * split < n) ++m;
  // Centres the grid on the origin: m = 4 and spacing 100 put the crossings between -150 and 150.
  const float half = (m - 1) * spacing / 2;
  const float step = spacing / split;
  auto street = [&](float x, float y, float dx, float dy) {
    // The count is checked for each piece, so the grid stops at n segments even in the middle of a
    // street.
    for (int k = 0; k < split && net.count() < n; ++k)
      net.add(x + k * step * dx, y + k * step * dy, x + (k + 1) * step * dx, y + (k + 1) * step * dy);
  };
  for (int row = 0; row < m; ++row)
    for (int col = 0; col + 1 < m; ++col) street(col * spacing - half, row * spacing - half, 1, 0);
  for (int col = 0; col < m; ++col)
    for (int row = 0; row + 1 < m; ++row) street(col * spacing - half, row * spacing - half, 0, 1);
  net.sx = net.sy = half + 100;
  net.link();
  return net;
}

std::string cmsFile(const std::vector<CmsLine>& lines) {
  return kvo1make::encodeCms(std::vector<kvo1make::CmsRecord>(lines.begin(), lines.end()));
}

std::string tasFile(const std::vector<TasRecord>& records) { return kvo1make::encodeTas(records); }

kvo1make::StreetNamePlate plateRecord(const PlateRecord& p, bool overhead) {
  kvo1make::StreetNamePlate r{0, 0, p.seg, p.x, p.y, p.a, p.state, {}, p.nom, {p.nt[0], p.nt[1], 0}};
  std::copy(p.flags, p.flags + 7, r.flags);
  // The third number is passed on with brev and mod, separately from the first two.
  kvo1make::setPlateKind(r, overhead, {p.brev, p.mod, p.nt[2]});
  return r;
}

std::string snameFile(const StreetNames& n, int segments) {
  kvo1make::StreetNameFile f;
  // Names are stored end to end, each with the place of its last byte: "ab" and "cde" give ends 1
  // and 4. An empty name repeats the end before it.
  for (const std::string& name : n.names) {
    f.chars += name;
    f.ends.push_back(static_cast<std::int16_t>(f.chars.size()) - 1);
  }
  for (const PlateRecord& p : n.overhead)
    if (p.state != 13) f.overhead.push_back(plateRecord(p, true));
  for (const PlateRecord& p : n.standalone)
    if (p.state != 13) f.standing.push_back(plateRecord(p, false));
  // Lists that are too short are filled up, here and below, so that there is one entry per name or
  // per segment.
  for (std::size_t k = 0; k < f.ends.size(); ++k) f.second.push_back(k < n.second.size() ? n.second[k] : -1);
  for (int i = 0; i < segments; ++i)
    f.segmentStreet.push_back(i < static_cast<int>(n.stid.size()) ? n.stid[i] : -1);
  auto labels = [&](const std::vector<Label>& v, std::vector<kvo1make::StreetNameLabel>& to) {
    for (int i = 0; i < segments; ++i) {
      const Label l = i < static_cast<int>(v.size()) ? v[i] : Label();
      to.push_back({l.f, l.a, l.x, l.y});
    }
  };
  labels(n.first, f.firstLabels);
  if (n.writeSecondLabels) labels(n.secondLabels, f.secondLabels);
  return kvo1make::encodeStreetNameFile(f);
}

std::string bldFile(double staLen, double staWid, const std::vector<Building>& buildings) {
  kvo1make::BuildingFile f;
  f.plotLength = staLen;
  f.plotWidth = staWid;
  // Deleted buildings are left out; the others keep their order.
  for (const Building& b : buildings)
    if (b.state != kvo1make::BuildingRecord::kDeleted)
      f.records.push_back({b.type, b.seg, b.pov, b.state, b.x1, b.y1, b.x2, b.y2});
  return kvo1make::encodeBuildingFile(f);
}

std::string signFileHead(std::int32_t lastPost, std::int32_t lastPair, std::int32_t lastRef) {
  return kvo1make::encodeSignFileHead({lastPost, lastPair, lastRef});
}

std::string emptySignFile(int segments) {
  kvo1make::SignFile f;
  // A negative segment count is treated as 0.
  f.ranges.resize(static_cast<std::size_t>(std::max(segments, 0)));  // empty: 1..0
  return kvo1make::encodeSignFile(f);
}

}  // namespace scenegen
