// Cutting segments where others meet their interior, and the end
// references. Both work on a copy of the network and put it back only when
// they complete, so a refused step leaves the network as it was.
//
// The order of the scans decides the result (a cut changes what later pairs
// see, a moved end what later segments meet), so the cell grids only narrow
// down the candidates: they are visited in increasing segment number, as a
// scan over every segment would visit them.
#include "planedit/Topology.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanNetwork.h>
#include <scene/Kvo1MakeClass.h>

namespace planedit {

namespace {

constexpr double D = kEndTolerance;

struct Net {
  int l_st, l_uref, l_uzel;
  std::vector<float> x1, y1, x2, y2;
  std::vector<std::uint8_t> t1, t3;
  std::vector<std::int8_t> t2;
  std::vector<std::int16_t> c1, c2, t4, ubeg, uend, uzel;

  explicit Net(const PlanTables& t)
      : l_st(t.l_st), l_uref(t.l_uref), l_uzel(t.l_uzel), x1(t.x1st), y1(t.y1st), x2(t.x2st), y2(t.y2st),
        t1(t.t1st), t3(t.t3st), t2(t.t2st), c1(t.c1st), c2(t.c2st), t4(t.t4st), ubeg(t.ubeg), uend(t.uend),
        uzel(t.uzel) {}

  void commit(PlanTables& t) {
    t.l_st = l_st;
    t.l_uref = l_uref;
    t.l_uzel = l_uzel;
    t.x1st.swap(x1);
    t.y1st.swap(y1);
    t.x2st.swap(x2);
    t.y2st.swap(y2);
    t.t1st.swap(t1);
    t.t2st.swap(t2);
    t.t3st.swap(t3);
    t.c1st.swap(c1);
    t.c2st.swap(c2);
    t.t4st.swap(t4);
    t.ubeg.swap(ubeg);
    t.uend.swap(uend);
    t.uzel.swap(uzel);
  }
};

std::int64_t cellKey(std::int64_t cx, std::int64_t cy) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(cx) << 32) ^ (static_cast<std::uint64_t>(cy) & 0xffffffffu));
}

std::int64_t cellOf(double v, double size) {
  const double c = std::floor(v / size);
  // Coordinates far out of any town share the outermost cells.
  return static_cast<std::int64_t>(std::max(-1.0e9, std::min(1.0e9, c)));
}

struct Box {
  double xmin, xmax, ymin, ymax;
};

// Segment s's bounding box widened by the end tolerance (and a little
// more, so rounding never leaves out a pair the exact test would take).
Box widened(const Net& n, int s) {
  const double pad = D + 0.5;
  return {std::min<double>(n.x1[s], n.x2[s]) - pad, std::max<double>(n.x1[s], n.x2[s]) + pad,
          std::min<double>(n.y1[s], n.y2[s]) - pad, std::max<double>(n.y1[s], n.y2[s]) + pad};
}

bool overlap(const Box& a, const Box& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Segments by cells of their widened boxes, on levels of doubling cell
// size: each segment stands on the finest level whose cells are at least
// as large as its box, in at most four cells. A cut segment moves down to
// its own level, so a long street cut block by block costs a few cells
// per cut, and a query finds near each level's cells only what is near.
class SegmentCells {
 public:
  SegmentCells(const Net& n, Scan scan) : n_(n), full_(scan == Scan::Full) {
    if (full_) return;
    where_.assign(n.x1.size(), Place{});
    for (int s = 1; s <= n.l_st; ++s) insert(s);
  }

  void insert(int s) {
    if (full_) return;
    const Box b = widened(n_, s);
    const double extent = std::max(b.xmax - b.xmin, b.ymax - b.ymin);
    int level = 0;
    while (level < kLevels - 1 && extent > cellSize(level)) ++level;
    Place& p = where_[s];
    p.level = level;
    p.box = b;
    forCells(level, b, [&](std::int64_t key) { cells_[level][key].push_back(s); });
    ++count_[level];
  }

  // Segment s was cut: it leaves its former cells for those of its box.
  void moved(int s) {
    if (full_) return;
    const Place& p = where_[s];
    forCells(p.level, p.box, [&](std::int64_t key) {
      std::vector<int>& v = cells_[p.level][key];
      const auto it = std::find(v.begin(), v.end(), s);
      if (it != v.end()) v.erase(it);
    });
    --count_[p.level];
    insert(s);
  }

  // Candidates whose widened box may meet segment i's, in increasing order.
  void near(int i, std::vector<int>& out) const {
    out.clear();
    if (full_) {
      for (int s = 1; s <= n_.l_st; ++s) out.push_back(s);
      return;
    }
    const Box b = widened(n_, i);
    for (int level = 0; level < kLevels; ++level) {
      if (count_[level] == 0) continue;
      // Boxes that meet share a cell of every level. A query box larger
      // than the level holds segments reads the level whole instead.
      const double c = cellSize(level);
      const double cellsToVisit = ((b.xmax - b.xmin) / c + 2) * ((b.ymax - b.ymin) / c + 2);
      if (cellsToVisit > 4.0 * count_[level] + 16) {
        for (const auto& cell : cells_[level]) out.insert(out.end(), cell.second.begin(), cell.second.end());
        continue;
      }
      forCells(level, b, [&](std::int64_t key) {
        auto it = cells_[level].find(key);
        if (it != cells_[level].end()) out.insert(out.end(), it->second.begin(), it->second.end());
      });
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  bool full() const { return full_; }

 private:
  // Enough doublings that the coarsest cells hold any finite float.
  static constexpr int kLevels = 128;
  struct Place {
    int level = 0;
    Box box{};
  };

  double cellSize(int level) const { return std::ldexp(size_, level); }

  template <class Visit>
  void forCells(int level, const Box& b, Visit visit) const {
    const double c = cellSize(level);
    const std::int64_t x0 = cellOf(b.xmin, c), x1 = cellOf(b.xmax, c);
    const std::int64_t y0 = cellOf(b.ymin, c), y1 = cellOf(b.ymax, c);
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy) visit(cellKey(cx, cy));
  }

  const Net& n_;
  bool full_;
  // The finest cells: a little more than two end tolerances, so a short
  // segment stands in few of them and a cell holds few segments.
  const double size_ = 4 * D;
  std::unordered_map<std::int64_t, std::vector<int>> cells_[kLevels];
  int count_[kLevels] = {};
  std::vector<Place> where_;
};

bool inRange(double v, double a, double b, double widen) {
  return v >= std::min(a, b) - widen && v <= std::max(a, b) + widen;
}
bool awayFromEnds(double v, double a, double b) { return v - std::min(a, b) >= D && std::max(a, b) - v >= D; }

// Whether segment j is to be cut at the point where the line through
// segment i meets it.
bool cutsAt(const Net& n, int i, int j, double& X, double& Y) {
  if (!Kvo1MakeClass::KVOperesLines(n.x1[j], n.y1[j], n.x2[j], n.y2[j], n.x1[i], n.y1[i], n.x2[i], n.y2[i], &X,
                                    &Y))
    return false;
  const bool inJx = inRange(X, n.x1[j], n.x2[j], D), inJy = inRange(Y, n.y1[j], n.y2[j], D);
  if (!inJx || !inJy) return false;
  if (!inRange(X, n.x1[i], n.x2[i], D) || !inRange(Y, n.y1[i], n.y2[i], D)) return false;
  return awayFromEnds(X, n.x1[j], n.x2[j]) || awayFromEnds(Y, n.y1[j], n.y2[j]);
}

// The end points of segments, by cells of the end tolerance: an end within
// the tolerance of a point lies in the 3 x 3 cells around it.
class EndCells {
 public:
  EndCells(const Net& n, Scan scan) : n_(n), full_(scan == Scan::Full) {
    if (full_) return;
    for (int s = 1; s <= n.l_st; ++s) {
      add(2 * s, n.x1[s], n.y1[s]);
      add(2 * s + 1, n.x2[s], n.y2[s]);
    }
  }

  // Moves end e (2s start, 2s + 1 end) of its segment from where it was.
  void moved(int e, double oldX, double oldY, double x, double y) {
    if (full_) return;
    const std::int64_t from = key(oldX, oldY), to = key(x, y);
    if (from == to) return;
    std::vector<int>& v = cells_[from];
    const auto it = std::find(v.begin(), v.end(), e);
    if (it != v.end()) v.erase(it);
    cells_[to].push_back(e);
  }

  // Ends that may lie within the tolerance of (x, y).
  void near(double x, double y, std::vector<int>& out) const {
    out.clear();
    if (full_) {
      for (int s = 1; s <= n_.l_st; ++s) {
        out.push_back(2 * s);
        out.push_back(2 * s + 1);
      }
      return;
    }
    const std::int64_t cx = cellOf(x, D), cy = cellOf(y, D);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        auto it = cells_.find(cellKey(cx + dx, cy + dy));
        if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
      }
  }

 private:
  static std::int64_t key(double x, double y) { return cellKey(cellOf(x, D), cellOf(y, D)); }
  void add(int e, double x, double y) { cells_[key(x, y)].push_back(e); }

  const Net& n_;
  bool full_;
  std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

bool at(double ax, double ay, double bx, double by) { return std::fabs(ax - bx) < D && std::fabs(ay - by) < D; }

struct UrefBuilder {
  Net& n;
  EndCells ends;
  std::vector<int> buf;

  float& ex(int e) { return (e & 1) ? n.x2[e >> 1] : n.x1[e >> 1]; }
  float& ey(int e) { return (e & 1) ? n.y2[e >> 1] : n.y1[e >> 1]; }

  void setEnd(int e, double x, double y) {
    const double ox = ex(e), oy = ey(e);
    ex(e) = static_cast<float>(x);
    ey(e) = static_cast<float>(y);
    ends.moved(e, ox, oy, ex(e), ey(e));
  }

  // Segment k's end nearer to (x, y); the second end on a tie.
  int nearerEnd(int k, double x, double y) {
    const double d1 = (n.x1[k] - x) * (n.x1[k] - x) + (n.y1[k] - y) * (n.y1[k] - y);
    const double d2 = (n.x2[k] - x) * (n.x2[k] - x) + (n.y2[k] - y) * (n.y2[k] - y);
    return d1 < d2 ? 2 * k : 2 * k + 1;
  }

  // The segments other than i with an end at end e of i, in increasing
  // order; false (message 2) for one with both ends there.
  bool collect(int i, int e, std::vector<int>& list) {
    list.clear();
    const double px = ex(e), py = ey(e);
    ends.near(px, py, buf);
    for (int f : buf) {
      const int j = f >> 1;
      if (j == i || !at(ex(f), ey(f), px, py)) continue;
      list.push_back(j);
    }
    std::sort(list.begin(), list.end());
    for (std::size_t k = 1; k < list.size(); ++k)
      if (list[k] == list[k - 1]) {
        TukSysClass::tukBox(2, 0, 1, "");
        return false;
      }
    return true;
  }

  bool meet(int i, int k, double& X, double& Y) {
    return Kvo1MakeClass::KVOperesLines(n.x1[i], n.y1[i], n.x2[i], n.y2[i], n.x1[k], n.y1[k], n.x2[k], n.y2[k], &X,
                                        &Y);
  }

  // Joins end e of segment i with the segments of list; answers its end
  // reference value, or false when the tables cannot hold the reference.
  bool join(int i, int e, const std::vector<int>& list, std::int16_t& c) {
    c = 0;
    if (list.empty()) return true;
    double X = 0, Y = 0;
    if (list.size() == 1) {
      const int k = list[0];
      if (meet(i, k, X, Y)) {
        setEnd(e, X, Y);
        setEnd(nearerEnd(k, X, Y), X, Y);
      } else {
        setEnd(nearerEnd(k, ex(e), ey(e)), ex(e), ey(e));
      }
      c = static_cast<std::int16_t>(-k);
      return true;
    }
    bool found = false, missedBefore = false;
    for (int k : list) {
      if (!found) {
        if (!meet(i, k, X, Y)) {
          missedBefore = true;
          continue;
        }
        found = true;
      }
      setEnd(e, X, Y);
      setEnd(nearerEnd(k, X, Y), X, Y);
    }
    if (found && missedBefore)
      for (int k : list) {
        setEnd(e, X, Y);
        setEnd(nearerEnd(k, X, Y), X, Y);
      }
    const int r = n.l_uref + 1;
    if (r > kMaxUref) {
      TukSysClass::tukBox(8, 0, 1, " l_uref");
      return false;
    }
    if (n.l_uzel + static_cast<int>(list.size()) > kMaxUzel) {
      TukSysClass::tukBox(8, 0, 1, " l_uzel");
      return false;
    }
    n.ubeg[r] = static_cast<std::int16_t>(n.l_uzel + 1);
    for (int k : list) n.uzel[++n.l_uzel] = static_cast<std::int16_t>(k);
    n.uend[r] = static_cast<std::int16_t>(n.l_uzel);
    n.l_uref = r;
    c = static_cast<std::int16_t>(r);
    return true;
  }
};

}  // namespace

bool splitSegments(PlanTables& t, Scan scan) {
  Net n(t);
  SegmentCells cells(n, scan);
  std::vector<int> cand;
  bool cutAny = false;
  for (bool cut = true; cut;) {
    cut = false;
    for (int i = 1; i <= n.l_st; ++i) {
      cells.near(i, cand);
      const Box bi = widened(n, i);
      for (std::size_t c = 0; c < cand.size() || (cells.full() && static_cast<int>(c) < n.l_st); ++c) {
        // A full scan visits the segments cut off during this one too.
        const int j = c < cand.size() ? cand[c] : static_cast<int>(c) + 1;
        if (j == i) continue;
        double X, Y;
        if (!cutsAt(n, i, j, X, Y)) continue;
        if (n.l_st + 3 > kMaxSegments + 1) {
          TukSysClass::tukBox(29, 0, 1, "");
          return false;
        }
        const int s = ++n.l_st;
        n.x1[s] = static_cast<float>(X);
        n.y1[s] = static_cast<float>(Y);
        n.x2[s] = n.x2[j];
        n.y2[s] = n.y2[j];
        n.t1[s] = n.t1[j];
        n.t2[s] = n.t2[j];
        n.t3[s] = n.t3[j];
        n.t4[s] = -1;
        n.c1[s] = n.c2[s] = 0;
        n.x2[j] = static_cast<float>(X);
        n.y2[j] = static_cast<float>(Y);
        cells.moved(j);
        cells.insert(s);
        if (!cells.full() && overlap(widened(n, s), bi)) cand.push_back(s);
        cut = cutAny = true;
      }
    }
  }
  n.commit(t);
  if (cutAny) t.topologyComputed = t.networkReady = false;
  return true;
}

bool makeEndReferences(PlanTables& t, Scan scan) {
  Net n(t);
  n.l_uref = 0;
  n.l_uzel = 0;
  UrefBuilder b{n, EndCells(n, scan), {}};
  std::vector<int> list1, list2;
  for (int i = 1; i <= n.l_st; ++i) {
    n.c1[i] = n.c2[i] = 0;
    if (!b.collect(i, 2 * i, list1) || !b.collect(i, 2 * i + 1, list2)) return false;
    if (static_cast<int>(list1.size()) > kMaxPerEnd) {
      TukSysClass::tukBox(8, 0, 1, " l_buf1");
      return false;
    }
    if (static_cast<int>(list2.size()) > kMaxPerEnd) {
      TukSysClass::tukBox(8, 0, 1, " l_buf2");
      return false;
    }
    if (!b.join(i, 2 * i, list1, n.c1[i]) || !b.join(i, 2 * i + 1, list2, n.c2[i])) return false;
  }
  n.commit(t);
  t.topologyComputed = true;
  return true;
}

bool prepareNetwork(PlanTables& t, Scan scan) {
  Net before(t);
  const bool ready = t.networkReady, computed = t.topologyComputed;
  auto restore = [&] {
    before.commit(t);
    t.networkReady = ready;
    t.topologyComputed = computed;
    return false;
  };
  if (!splitSegments(t, scan) || !makeEndReferences(t, scan)) return restore();
  for (int i = 1; i <= t.l_st; ++i) {
    const double len = std::hypot(double{t.x2st[i]} - t.x1st[i], double{t.y2st[i]} - t.y1st[i]);
    if (len >= kMinSegmentLength) continue;
    // (+ 0.0: a coordinate of -0 is shown as 0)
    char text[400];
    std::snprintf(text, sizeof text,
                  ": отрезок %d, %.1f м между (%.1f, %.1f) и (%.1f, %.1f), нужно не меньше %.0f м; "
                  "уберите улицу, которая его отрезала (Delete при рисовании улиц)",
                  i, len, t.x1st[i] + 0.0, t.y1st[i] + 0.0, t.x2st[i] + 0.0, t.y2st[i] + 0.0, kMinSegmentLength);
    TukSysClass::tukBox(2, 0, 1, text);
    return restore();
  }
  return true;
}

bool plSplitST(PlanTables& t) { return splitSegments(t, Scan::Cells); }
bool plPrepareNetwork(PlanTables& t) { return prepareNetwork(t, Scan::Cells); }
bool plMakeUref(PlanTables& t) { return makeEndReferences(t, Scan::Cells); }

}  // namespace planedit
