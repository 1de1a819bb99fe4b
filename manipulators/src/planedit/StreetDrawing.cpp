// Fitting drawn pieces into the street network.
//
// The order in which segments are tried decides the result (the first
// crossing found cuts or snaps, and the halves of a cut piece are tried
// only against later segments), so the cells only narrow the candidates
// down: they are tried in increasing segment number, as a scan over every
// segment would try them.
//
// The cells live beside the tables, not in them, with a copy of every
// segment's end points: each search first compares that copy with the
// tables (one pass over the coordinates, far cheaper than trying every
// segment) and builds the cells anew when anything differs, so a reader,
// the topology steps or a direct write never leave them stale. The
// fitting keeps the copy and the cells up to date with its own changes.
#include <manipulators/PlanDrawing.h>
#include "planedit/Drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/Kvo1MakeClass.h>

namespace planedit {

namespace {

constexpr double D = kEndTolerance;

// A segment is tried by every search, whatever cells a query meets, when
// the box around it cannot be trusted to hold every crossing the tests
// accept: they compare one coordinate of the computed meeting point with
// a range, so for a segment nearly (not exactly) along an axis the other
// coordinate is ill-determined; a very short or very far segment (or one
// of no numbers) loses too much in the meeting point's arithmetic, and a
// segment of length 0 holds, by the point test's rule, every point. For
// the others (lines meet at one degree or more) the rounding of the
// meeting point stays more than ten times below kPad even at these limits,
// so it lies within kPad of both boxes.
constexpr double kPad = 1.0;
constexpr double kFar = 1.0e5;
constexpr double kShort = 1.0;
constexpr double kSteep = 1.0e-3;

bool regular(double x1, double y1, double x2, double y2) {
  for (double v : {x1, y1, x2, y2})
    if (!(std::fabs(v) <= kFar)) return false;
  const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
  if (dx * dx + dy * dy < kShort * kShort) return false;
  if (dx != 0 && dx < kSteep * dy) return false;
  if (dy != 0 && dy < kSteep * dx) return false;
  return true;
}

struct Box {
  double xmin, xmax, ymin, ymax;
};

Box around(double x1, double y1, double x2, double y2, double pad) {
  return {std::min(x1, x2) - pad, std::max(x1, x2) + pad, std::min(y1, y2) - pad, std::max(y1, y2) + pad};
}

bool overlap(const Box& a, const Box& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Segments the tables hold: l_st, within the arrays.
int segmentCount(const PlanTables& t) {
  const std::size_t size = std::min({t.x1st.size(), t.y1st.size(), t.x2st.size(), t.y2st.size(), t.t1st.size(),
                                     t.t2st.size(), t.t3st.size()});
  if (size == 0) return 0;
  return std::max(0, std::min(t.l_st, static_cast<int>(size) - 1));
}

std::int64_t cellKey(std::int64_t cx, std::int64_t cy) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(cx) << 32) ^
                                   (static_cast<std::uint64_t>(cy) & 0xffffffffu));
}

std::int64_t cellOf(double v, double size) {
  const double c = std::floor(v / size);
  return static_cast<std::int64_t>(std::max(-1.0e9, std::min(1.0e9, c)));
}

// The segments by cells of their boxes, on levels of doubling cell size:
// each stands on the finest level whose cells are at least as large as its
// box, in at most four cells, so a long street and a short block each cost
// a few cells.
class SegmentCells {
 public:
  // Makes the cells agree with the tables.
  void sync(const PlanTables& t) {
    const int n = segmentCount(t);
    if (n == n_ && same(t.x1st, x1_, n) && same(t.y1st, y1_, n) && same(t.x2st, x2_, n) && same(t.y2st, y2_, n))
      return;
    n_ = 0;
    for (auto& level : cells_) level.clear();
    std::fill(std::begin(count_), std::end(count_), 0);
    odd_.clear();
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    x1_.assign(size, 0.0f);
    y1_.assign(size, 0.0f);
    x2_.assign(size, 0.0f);
    y2_.assign(size, 0.0f);
    where_.assign(size, Place{});
    for (int s = 1; s <= n; ++s) changed(t, s);
  }

  // Segment s was changed, or appended as segment count + 1.
  void changed(const PlanTables& t, int s) {
    if (s <= n_) {
      remove(s);
    } else {
      n_ = s;
      if (x1_.size() <= static_cast<std::size_t>(s)) {
        const std::size_t size = static_cast<std::size_t>(s) + 1;
        x1_.resize(size);
        y1_.resize(size);
        x2_.resize(size);
        y2_.resize(size);
        where_.resize(size);
      }
    }
    x1_[s] = t.x1st[s];
    y1_[s] = t.y1st[s];
    x2_[s] = t.x2st[s];
    y2_[s] = t.y2st[s];
    insert(s);
  }

  void forget() { n_ = -1; }

  // The segments of first..last whose boxes may meet q, in increasing
  // order.
  void near(const Box& q, int first, int last, std::vector<int>& out) const {
    out.clear();
    const auto take = [&](int s) {
      if (s >= first && s <= last && overlap(where_[s].box, q)) out.push_back(s);
    };
    for (int s : odd_)
      if (s >= first && s <= last) out.push_back(s);
    for (int level = 0; level < kLevels; ++level) {
      if (count_[level] == 0) continue;
      // A query much larger than the level's cells reads the level whole.
      const double c = cellSize(level);
      const double cellsToVisit = ((q.xmax - q.xmin) / c + 2) * ((q.ymax - q.ymin) / c + 2);
      if (cellsToVisit > 4.0 * count_[level] + 16) {
        for (const auto& cell : cells_[level])
          for (int s : cell.second) take(s);
        continue;
      }
      forCells(level, q, [&](std::int64_t key) {
        const auto it = cells_[level].find(key);
        if (it != cells_[level].end())
          for (int s : it->second) take(s);
      });
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  // The coarsest cells hold every box of a regular segment.
  static constexpr int kLevels = 16;
  static constexpr double kCell = 4 * D;
  struct Place {
    int level = -1;  // -1: among the odd ones
    Box box{};
  };

  static bool same(const std::vector<float>& table, const std::vector<float>& copy, int n) {
    if (n == 0) return true;
    if (copy.size() < static_cast<std::size_t>(n) + 1) return false;
    return std::memcmp(table.data() + 1, copy.data() + 1, sizeof(float) * static_cast<std::size_t>(n)) == 0;
  }

  static double cellSize(int level) { return std::ldexp(kCell, level); }

  template <class Visit>
  static void forCells(int level, const Box& b, Visit visit) {
    const double c = cellSize(level);
    const std::int64_t x0 = cellOf(b.xmin, c), x1 = cellOf(b.xmax, c);
    const std::int64_t y0 = cellOf(b.ymin, c), y1 = cellOf(b.ymax, c);
    for (std::int64_t cx = x0; cx <= x1; ++cx)
      for (std::int64_t cy = y0; cy <= y1; ++cy) visit(cellKey(cx, cy));
  }

  void insert(int s) {
    Place& p = where_[s];
    if (!regular(x1_[s], y1_[s], x2_[s], y2_[s])) {
      p.level = -1;
      odd_.insert(std::lower_bound(odd_.begin(), odd_.end(), s), s);
      return;
    }
    p.box = around(x1_[s], y1_[s], x2_[s], y2_[s], kPad);
    const double extent = std::max(p.box.xmax - p.box.xmin, p.box.ymax - p.box.ymin);
    int level = 0;
    while (level < kLevels - 1 && extent > cellSize(level)) ++level;
    p.level = level;
    forCells(level, p.box, [&](std::int64_t key) { cells_[level][key].push_back(s); });
    ++count_[level];
  }

  void remove(int s) {
    const Place& p = where_[s];
    if (p.level < 0) {
      const auto it = std::lower_bound(odd_.begin(), odd_.end(), s);
      if (it != odd_.end() && *it == s) odd_.erase(it);
      return;
    }
    forCells(p.level, p.box, [&](std::int64_t key) {
      std::vector<int>& v = cells_[p.level][key];
      const auto it = std::find(v.begin(), v.end(), s);
      if (it != v.end()) v.erase(it);
    });
    --count_[p.level];
  }

  int n_ = -1;  // -1: never built
  std::vector<float> x1_, y1_, x2_, y2_;
  std::vector<Place> where_;
  std::vector<int> odd_;  // tried by every search, in increasing order
  std::unordered_map<std::int64_t, std::vector<int>> cells_[kLevels];
  int count_[kLevels] = {};
};

SegmentCells& cellsFor(const PlanTables& t) {
  SegmentCells& c = kvo::World::current().slot<SegmentCells>();
  c.sync(t);
  return c;
}

bool near(double ax, double ay, double bx, double by) { return std::fabs(ax - bx) < D && std::fabs(ay - by) < D; }

bool strictlyBetween(double v, double a, double b) { return std::min(a, b) < v && v < std::max(a, b); }

// A piece and the crossings it accepts.
struct Piece {
  double x1, y1, x2, y2;
  double dx, dy;  // the end extension
  bool vertical;

  Piece(double ax, double ay, double bx, double by) : x1(ax), y1(ay), x2(bx), y2(by), vertical(ax == bx) {
    const double phi = std::atan2(by - ay, bx - ax);
    dx = std::cos(phi) * D;
    dy = std::sin(phi) * D;
  }

  // The box every accepted crossing lies in, or false when the piece is
  // too irregular for one (every segment is then tried).
  bool box(Box& b) const {
    if (!regular(x1, y1, x2, y2)) return false;
    b = around(x1, y1, x2, y2, D + kPad);
    return true;
  }

  // Where the piece's line meets segment i's, when that point lies inside
  // the segment and inside the piece widened by the end tolerance.
  bool crosses(const PlanTables& t, int i, double& px, double& py) const {
    const double sx1 = t.x1st[i], sy1 = t.y1st[i], sx2 = t.x2st[i], sy2 = t.y2st[i];
    if (!Kvo1MakeClass::KVOperesLines(x1, y1, x2, y2, sx1, sy1, sx2, sy2, &px, &py)) return false;
    if (!vertical) {
      if (!(sx1 == sx2 ? strictlyBetween(py, sy1, sy2) : strictlyBetween(px, sx1, sx2))) return false;
      return strictlyBetween(px, x1 - dx, x2 + dx);
    }
    if (!(sy1 == sy2 ? strictlyBetween(px, sx1, sx2) : strictlyBetween(py, sy1, sy2))) return false;
    return strictlyBetween(py, y1 - dy, y2 + dy);
  }
};

// Segments first..last a piece may cross: from the cells, or all of them.
void candidates(const SegmentCells* cells, const Piece& piece, int first, int last, std::vector<int>& out) {
  Box b;
  if (cells && piece.box(b)) {
    cells->near(b, first, last, out);
    return;
  }
  out.clear();
  for (int s = first; s <= last; ++s) out.push_back(s);
}

// What a fitting changed, to be put back when it cannot complete or the
// author takes the piece back.
struct Journal : PieceJournal {
  explicit Journal(const PlanTables& t) {
    l_st = t.l_st;
    networkReady = t.networkReady;
    topologyComputed = t.topologyComputed;
  }
};

void undo(const PieceJournal& j, PlanTables& t) {
  for (auto it = j.slots.rbegin(); it != j.slots.rend(); ++it) {
    t.x1st[it->s] = it->x1;
    t.y1st[it->s] = it->y1;
    t.x2st[it->s] = it->x2;
    t.y2st[it->s] = it->y2;
    t.t1st[it->s] = it->t1;
    t.t2st[it->s] = it->t2;
    t.t3st[it->s] = it->t3;
  }
  t.l_st = j.l_st;
  t.networkReady = j.networkReady;
  t.topologyComputed = j.topologyComputed;
}

double lengthOf(const PlanTables& t, int s) {
  return std::hypot(double{t.x2st[s]} - t.x1st[s], double{t.y2st[s]} - t.y1st[s]);
}

// The first segment the fitting wrote that the network file would refuse
// as too short, or 0.
int shortSegment(const PlanTables& t, const PieceJournal& j) {
  for (const PieceJournal::Slot& slot : j.slots)
    if (slot.s <= t.l_st && lengthOf(t, slot.s) < kMinSegmentLength) return slot.s;
  return 0;
}

class Fitter {
 public:
  Fitter(PlanTables& t, const PieceBytes& bytes, std::FILE* log, SegmentCells* cells, PieceJournal* journal)
      : t_(t), bytes_(bytes), log_(log), cells_(cells), journal_(journal) {}

  bool fit(double x1, double y1, double& x2, double& y2, int first, int last) {
    if (log_) {
      std::fprintf(log_, "new segment %d %d  x1 = %f  y1 = %f  x2 = %f  y2 = %f\n", first, last, x1, y1, x2, y2);
      std::fflush(log_);
    }
    if (last == -1) last = t_.l_st;
    if (first == -1) first = 1;
    first = std::max(first, 1);
    last = std::min(last, segmentCount(t_));
    const Piece piece(x1, y1, x2, y2);
    std::vector<int> cand;
    candidates(cells_, piece, first, last, cand);
    for (int i : cand) {
      double px, py;
      if (!piece.crosses(t_, i, px, py)) continue;
      if (near(px, py, t_.x1st[i], t_.y1st[i])) {
        px = t_.x1st[i];
        py = t_.y1st[i];
      } else if (near(px, py, t_.x2st[i], t_.y2st[i])) {
        px = t_.x2st[i];
        py = t_.y2st[i];
      } else if (!cut(i, px, py)) {
        return false;
      }
      if (near(px, py, x1, y1)) return append(px, py, x2, y2);
      if (near(px, py, x2, y2)) {
        x2 = px;
        y2 = py;
        return append(x1, y1, x2, y2);
      }
      // Each half is tried against the segments after the crossed one; a
      // move of the first half's end stays with that half.
      double qx = px, qy = py;
      if (!fit(x1, y1, qx, qy, i + 1, last)) return false;
      return fit(px, py, x2, y2, i + 1, last);
    }
    return append(x1, y1, x2, y2);
  }

 private:
  bool room() const {
    if (t_.l_st + 3 > kMaxSegments + 1) {
      TukSysClass::tukBox(29, 0, 1, "");
      return false;
    }
    return true;
  }

  void keep(int s) {
    if (journal_)
      journal_->slots.push_back(
          {s, t_.x1st[s], t_.y1st[s], t_.x2st[s], t_.y2st[s], t_.t1st[s], t_.t2st[s], t_.t3st[s]});
  }

  void changed(int s) {
    t_.networkReady = false;
    t_.topologyComputed = false;
    if (cells_) cells_->changed(t_, s);
  }

  void set(int s, double x1, double y1, double x2, double y2) {
    t_.x1st[s] = static_cast<float>(x1);
    t_.y1st[s] = static_cast<float>(y1);
    t_.x2st[s] = static_cast<float>(x2);
    t_.y2st[s] = static_cast<float>(y2);
  }

  // The codes (t4st) stay with segment i: the new number keeps whatever
  // it held.
  bool cut(int i, double px, double py) {
    if (!room()) return false;
    const int s = t_.l_st + 1;
    keep(i);
    keep(s);
    t_.l_st = s;
    const float fx = static_cast<float>(px), fy = static_cast<float>(py);
    set(s, fx, fy, t_.x2st[i], t_.y2st[i]);
    t_.t1st[s] = t_.t1st[i];
    t_.t2st[s] = t_.t2st[i];
    t_.t3st[s] = t_.t3st[i];
    t_.x2st[i] = fx;
    t_.y2st[i] = fy;
    changed(i);
    changed(s);
    return true;
  }

  bool append(double x1, double y1, double x2, double y2) {
    if (!room()) return false;
    const int s = t_.l_st + 1;
    keep(s);
    t_.l_st = s;
    set(s, x1, y1, x2, y2);
    t_.t1st[s] = bytes_.t1;
    t_.t2st[s] = bytes_.t2;
    t_.t3st[s] = bytes_.t3;
    changed(s);
    return true;
  }

  PlanTables& t_;
  PieceBytes bytes_;
  std::FILE* log_;
  SegmentCells* cells_;
  PieceJournal* journal_;
};

// The point test in single precision.
bool holds(const PlanTables& t, int i, float px, float py) {
  const float dx = t.x2st[i] - t.x1st[i], dy = t.y2st[i] - t.y1st[i];
  const float len = std::sqrt(dx * dx + dy * dy);
  float ux = dx, uy = dy;
  if (len != 0.0f) {
    ux /= len;
    uy /= len;
  }
  const float qx = px - t.x1st[i], qy = py - t.y1st[i];
  const float side = -uy * qx + ux * qy;
  const float along = ux * qx + uy * qy;
  return std::fabs(side) < static_cast<float>(D) && along >= 0.0f && along <= len;
}

}  // namespace

PieceBytes pieceBytes(int left, int right, int bottom, std::int16_t specCP, const RoadKinds& kinds) {
  PieceBytes b;
  b.t1 = static_cast<std::uint8_t>(right);
  b.t2 = static_cast<std::int8_t>(specCP < 0 || specCP > 3 ? specCP & 0xff : left);
  const int offset = kinds.magis1 ? 110 : kinds.oneway ? 100 : kinds.circle ? 90 : kinds.magis2 ? 60 : 0;
  b.t3 = static_cast<std::uint8_t>(bottom + offset);
  return b;
}

bool constructNewSegment(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2,
                         int first, int last, std::FILE* log) {
  Fitter f(t, bytes, log, &cellsFor(t), nullptr);
  return f.fit(x1, y1, x2, y2, first, last);
}

namespace {

bool fitJournalled(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2,
                   std::FILE* log, Scan scan, PieceJournal& journal) {
  SegmentCells* cells = scan == Scan::Cells ? &cellsFor(t) : nullptr;
  const double oldX = x2, oldY = y2;
  Fitter f(t, bytes, log, cells, &journal);
  bool fitted = f.fit(x1, y1, x2, y2, -1, -1);
  // A piece cut between two close streets, or a street cut close to its
  // end, could never be saved; the author is told where instead.
  if (fitted) {
    if (const int s = shortSegment(t, journal)) {
      // (+ 0.0: a coordinate of -0 is shown as 0)
      char text[400];
      std::snprintf(text, sizeof text,
                    ": %.1f м между (%.1f, %.1f) и (%.1f, %.1f), нужно не меньше %.0f м; "
                    "проведите улицу дальше от перекрёстков",
                    lengthOf(t, s), t.x1st[s] + 0.0, t.y1st[s] + 0.0, t.x2st[s] + 0.0, t.y2st[s] + 0.0,
                    kMinSegmentLength);
      TukSysClass::tukBox(2, 0, 1, text);
      fitted = false;
    }
  }
  if (fitted) return true;
  undo(journal, t);
  x2 = oldX;
  y2 = oldY;
  if (cells) cells->forget();
  return false;
}

}  // namespace

bool fitPiece(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2, std::FILE* log,
              Scan scan) {
  Journal journal(t);
  return fitJournalled(t, bytes, x1, y1, x2, y2, log, scan, journal);
}

bool fitPiece(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2, std::FILE* log) {
  return fitPiece(t, bytes, x1, y1, x2, y2, log, Scan::Cells);
}

bool checkSegmentEnd(const PlanTables& t, double x1, double y1, double x2, double y2, Scan scan) {
  const Piece piece(x1, y1, x2, y2);
  std::vector<int> cand;
  candidates(scan == Scan::Cells ? &cellsFor(t) : nullptr, piece, 1, segmentCount(t), cand);
  for (int i : cand) {
    double px, py;
    if (piece.crosses(t, i, px, py) && near(px, py, x2, y2)) return true;
  }
  return false;
}

bool checkSegmentEnd(const PlanTables& t, double x1, double y1, double x2, double y2) {
  return checkSegmentEnd(t, x1, y1, x2, y2, Scan::Cells);
}

bool pointOnSegment(const PlanTables& t, double x, double y, Scan scan) {
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  const int n = segmentCount(t);
  std::vector<int> cand;
  if (scan == Scan::Cells && std::isfinite(px) && std::isfinite(py)) {
    // A point on a segment lies within the tolerance of its box.
    cellsFor(t).near(around(px, py, px, py, D + kPad), 1, n, cand);
  } else {
    for (int s = 1; s <= n; ++s) cand.push_back(s);
  }
  for (int i : cand)
    if (holds(t, i, px, py)) return true;
  return false;
}

bool pointOnSegment(const PlanTables& t, double x, double y) { return pointOnSegment(t, x, y, Scan::Cells); }

namespace {

// FNV-1a over the bytes of values.
class Print {
 public:
  template <class T>
  void add(const T& v) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
    for (std::size_t i = 0; i < sizeof v; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const std::vector<T>& v, int from, int to) {
    add(to - from);
    for (int i = std::max(from, 0); i <= to && i < static_cast<int>(v.size()); ++i) add(v[i]);
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

}  // namespace

std::uint64_t networkPrint(const PlanTables& t) {
  Print p;
  const int n = segmentCount(t);
  p.add(n);
  for (const auto* v : {&t.x1st, &t.y1st, &t.x2st, &t.y2st}) p.add(*v, 1, n);
  p.add(t.t1st, 1, n);
  p.add(t.t2st, 1, n);
  p.add(t.t3st, 1, n);
  for (const auto* v : {&t.c1st, &t.c2st, &t.t4st, &t.stid}) p.add(*v, 1, n);
  p.add(t.l_uref);
  p.add(t.l_uzel);
  p.add(t.l_stip);
  p.add(t.wtip, 0, t.l_stip);
  p.add(t.stip, 0, t.l_stip);
  // The tables that refer to segments: a sign, name, light, object or
  // building added for a drawn street ties it down.
  for (int count : {t.l_znak1, t.l_zpodv, t.l_zrefs, t.l_tabs1, t.l_rac, t.l_idn, t.l_cms, t.l_svt, t.l_stn,
                    t.l_nts, t.l_pts, t.l_nob, t.l_tas, t.l_bld, t.l_bbi, t.l_ft})
    p.add(count);
  return p.value();
}

bool DrawnPieces::fit(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2,
                      std::FILE* log) {
  // A piece drawn after something else changed the tables cannot take
  // the earlier ones back with it.
  if (!pieces_.empty() && pieces_.back().after != networkPrint(t)) pieces_.clear();
  Journal journal(t);
  if (!fitJournalled(t, bytes, x1, y1, x2, y2, log, Scan::Cells, journal)) return false;
  pieces_.push_back({std::move(journal), networkPrint(t)});
  return true;
}

DrawnPieces::Removal DrawnPieces::removeLast(PlanTables& t) {
  if (pieces_.empty()) return Removal::NoneDrawn;
  if (pieces_.back().after != networkPrint(t)) {
    pieces_.clear();
    return Removal::Changed;
  }
  undo(pieces_.back().journal, t);
  pieces_.pop_back();
  // The earlier piece's print holds again: the tables are as it left them.
  return Removal::Removed;
}

}  // namespace planedit
