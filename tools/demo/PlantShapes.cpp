#include "PlantShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace demo {

// Named: the generator's files are compiled together.
namespace plant_shapes {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator: the same installation on every machine.
class Rng {
 public:
  explicit Rng(unsigned seed) : s_(seed * 2654435761u + 0x9e3779b9u) {
    if (s_ == 0) s_ = 1;
  }
  double unit() {  // [0, 1)
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return (s_ >> 8) / 16777216.0;
  }
  double range(double a, double b) { return a + (b - a) * unit(); }

 private:
  std::uint32_t s_;
};

struct Colour {
  double r, g, b;
};

Colour scaled(const Colour& c, double f) {
  return {std::clamp(c.r * f, 0.0, 1.0), std::clamp(c.g * f, 0.0, 1.0), std::clamp(c.b * f, 0.0, 1.0)};
}

Colour mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Straight (not premultiplied) RGBA in doubles, painted over with
// coverage; y counts up from the bottom row, as the image's rows do.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 4, 0.0) {}
  int w() const { return w_; }
  int h() const { return h_; }

  void paint(int x, int y, const Colour& c, double a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0.0) return;
    double* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    a = std::min(a, 1.0);
    const double out = a + p[3] * (1.0 - a);
    if (out <= 0.0) return;
    const double keep = p[3] * (1.0 - a);
    p[0] = (c.r * a + p[0] * keep) / out;
    p[1] = (c.g * a + p[1] * keep) / out;
    p[2] = (c.b * a + p[2] * keep) / out;
    p[3] = out;
  }

  // A disc with a soft one-pixel rim.
  void disc(double cx, double cy, double r, const Colour& c, double a = 1.0) {
    for (int y = static_cast<int>(std::floor(cy - r - 1)); y <= static_cast<int>(std::ceil(cy + r + 1)); ++y)
      for (int x = static_cast<int>(std::floor(cx - r - 1)); x <= static_cast<int>(std::ceil(cx + r + 1)); ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        paint(x, y, c, a * std::clamp(r + 0.5 - d, 0.0, 1.0));
      }
  }

  // A stroke from (x0, y0) to (x1, y1), w0 wide at its start and w1 at its end.
  void stroke(double x0, double y0, double x1, double y1, double w0, double w1, const Colour& c, double a = 1.0) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    const double pad = std::max(w0, w1) / 2 + 1;
    for (int y = static_cast<int>(std::floor(std::min(y0, y1) - pad)); y <= static_cast<int>(std::ceil(std::max(y0, y1) + pad)); ++y)
      for (int x = static_cast<int>(std::floor(std::min(x0, x1) - pad)); x <= static_cast<int>(std::ceil(std::max(x0, x1) + pad)); ++x) {
        const double px = x + 0.5 - x0, py = y + 0.5 - y0;
        const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        const double d = std::hypot(px - t * dx, py - t * dy);
        const double half = (w0 + (w1 - w0) * t) / 2;
        paint(x, y, c, a * std::clamp(half + 0.5 - d, 0.0, 1.0));
      }
  }

  // A filled triangle, sampled at pixel centres.
  void triangle(double ax, double ay, double bx, double by, double cx, double cy, const Colour& c) {
    const auto edge = [](double x0, double y0, double x1, double y1, double x, double y) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const double area = edge(ax, ay, bx, by, cx, cy);
    if (area == 0.0) return;
    for (int y = static_cast<int>(std::floor(std::min({ay, by, cy}))); y <= static_cast<int>(std::ceil(std::max({ay, by, cy}))); ++y)
      for (int x = static_cast<int>(std::floor(std::min({ax, bx, cx}))); x <= static_cast<int>(std::ceil(std::max({ax, bx, cx}))); ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double e0 = edge(ax, ay, bx, by, px, py) / area, e1 = edge(bx, by, cx, cy, px, py) / area,
                     e2 = edge(cx, cy, ax, ay, px, py) / area;
        if (e0 >= 0 && e1 >= 0 && e2 >= 0) paint(x, y, c, 1.0);
      }
  }

  // RGBA bytes. Clear pixels take the mean colour of the painted ones, so
  // that filtering at the outline blends towards the tree, not to black.
  osg::ref_ptr<osg::Image> image() const {
    double sum[3] = {0, 0, 0}, weight = 0;
    for (std::size_t i = 0; i < px_.size(); i += 4) {
      for (int k = 0; k < 3; ++k) sum[k] += px_[i + k] * px_[i + 3];
      weight += px_[i + 3];
    }
    osg::ref_ptr<osg::Image> img = new osg::Image;
    img->allocateImage(w_, h_, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    unsigned char* d = img->data();
    for (std::size_t i = 0; i < px_.size(); i += 4) {
      const bool clear = px_[i + 3] < 1.0 / 255;
      for (int k = 0; k < 3; ++k) {
        const double v = clear ? (weight > 0 ? sum[k] / weight : 0.0) : px_[i + k];
        d[i + k] = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
      }
      d[i + 3] = static_cast<unsigned char>(std::lround(std::clamp(px_[i + 3], 0.0, 1.0) * 255.0));
    }
    return img;
  }

 private:
  int w_, h_;
  std::vector<double> px_;
};

// What sets one tree apart from another of its kind.
struct TreeForm {
  double trunkTop;  // share of the height
  double trunkWidth;
  double crownX, crownY, crownRx, crownRy;  // pixels
  Colour leaves, bark;
  int clusters;
  double clusterMin, clusterMax;  // share of the width
  double taper;  // how much narrower the crown grows towards its top (0: round)
};

// A round crown on a trunk: the ranges a tree of the kind draws from.
struct RoundCrown {
  double trunkTop[2], trunkWidth;  // share of the height; of the width
  double crownRy[2], crownRx[2], crownGap;  // shares of the height, width, height
  double leaves[3][2];
  Colour bark;
  int clusters;
  double clusterMin, clusterMax, taper;
};

constexpr RoundCrown kColumnar{{0.10, 0.16}, 0.14, {0.40, 0.45}, {0.40, 0.45}, 0.02,
                               {{0.16, 0.22}, {0.40, 0.48}, {0.14, 0.20}}, {0.38, 0.33, 0.27}, 90, 0.12, 0.20, 0.7};
// A tall pale trunk under a light, loose crown.
constexpr RoundCrown kBirch{{0.45, 0.55}, 0.08, {0.28, 0.34}, {0.36, 0.45}, 0.03,
                            {{0.36, 0.44}, {0.56, 0.64}, {0.20, 0.26}}, {0.90, 0.89, 0.84}, 55, 0.07, 0.12, 0};
// A round crown on a stout trunk.
constexpr RoundCrown kBroadLeaved{{0.34, 0.42}, 0.11, {0.31, 0.36}, {0.42, 0.46}, 0.02,
                                  {{0.18, 0.26}, {0.42, 0.50}, {0.14, 0.20}}, {0.36, 0.26, 0.18}, 80, 0.09, 0.15, 0};

TreeForm formOf(int kind, Rng& rng, double w, double h) {
  TreeForm f{};
  const double lean = rng.range(-0.03, 0.03) * w;
  if (kind == 4) {  // fir
    f.trunkTop = rng.range(0.08, 0.12);
    f.trunkWidth = 0.08 * w;
    f.crownRx = rng.range(0.40, 0.46) * w;
    f.crownRy = h;
    f.crownY = 0;
    f.leaves = {rng.range(0.08, 0.12), rng.range(0.28, 0.34), rng.range(0.16, 0.22)};
    f.bark = {0.33, 0.24, 0.17};
  } else {
    const RoundCrown& c = kind == 2 ? kColumnar : kind == 3 ? kBirch : kBroadLeaved;
    f.trunkTop = rng.range(c.trunkTop[0], c.trunkTop[1]);
    f.trunkWidth = c.trunkWidth * w;
    f.crownRy = rng.range(c.crownRy[0], c.crownRy[1]) * h;
    f.crownRx = rng.range(c.crownRx[0], c.crownRx[1]) * w;
    f.crownY = h - f.crownRy - c.crownGap * h;
    // The draws in this order: a braced list is evaluated left to right.
    f.leaves = {rng.range(c.leaves[0][0], c.leaves[0][1]), rng.range(c.leaves[1][0], c.leaves[1][1]),
                rng.range(c.leaves[2][0], c.leaves[2][1])};
    f.bark = c.bark;
    f.clusters = c.clusters;
    f.clusterMin = c.clusterMin;
    f.clusterMax = c.clusterMax;
    f.taper = c.taper;
  }
  f.crownX = w / 2 + lean;
  return f;
}

void drawTrunk(Canvas& c, const TreeForm& f, bool birch) {
  const double w = c.w(), h = c.h();
  const double top = f.trunkTop * h + (f.crownRy > 0 && f.crownY > 0 ? 0.1 * f.crownRy : 0.0);
  c.stroke(w / 2, 0, f.crownX, top, f.trunkWidth, f.trunkWidth * 0.6, f.bark);
  // Shade on the trunk's right side.
  c.stroke(w / 2 + f.trunkWidth * 0.25, 0, f.crownX + f.trunkWidth * 0.15, top, f.trunkWidth * 0.35,
           f.trunkWidth * 0.2, scaled(f.bark, 0.7));
  if (birch)
    for (double y = 0.06 * h; y < top - 2; y += 0.07 * h) {
      const double x = w / 2 + (f.crownX - w / 2) * y / top;
      c.stroke(x - f.trunkWidth * 0.4, y, x + f.trunkWidth * 0.1, y + 0.5, 1.5, 1.5, {0.15, 0.14, 0.13});
    }
}

// A leafy crown: dark clumps inside, lit ones towards the upper left.
void drawLeafyCrown(Canvas& c, const TreeForm& f, Rng& rng) {
  const double w = c.w();
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < f.clusters; ++i) {
      double u, v;
      do {
        u = rng.range(-1, 1);
        v = rng.range(-1, 1);
      } while (u * u + v * v > 1.0);
      const double r = rng.range(f.clusterMin, f.clusterMax) * w * (pass == 0 ? 1.2 : 1.0);
      // Clumps stay inside the crown's outline (and so inside the picture).
      const double shrink = pass == 0 ? 0.85 : 1.0, narrow = 1.0 - f.taper * (v + 1) * (v + 1) / 4;
      const double x = f.crownX + u * std::max(0.0, f.crownRx * shrink * narrow - r),
                   y = f.crownY + v * std::max(0.0, f.crownRy * shrink - r);
      // Light from the upper left: the lower right stays in shade.
      const double light = pass == 0 ? 0.65 : 0.85 + 0.25 * (v - u) / 2 + rng.range(-0.08, 0.08);
      c.disc(x, y, r, scaled(f.leaves, light));
    }
  // Highlights on the lit side.
  for (int i = 0; i < f.clusters / 3; ++i) {
    const double a = rng.range(0.5 * kPi, 1.1 * kPi), d = rng.range(0.45, 0.9);
    c.disc(f.crownX + std::cos(a) * d * f.crownRx, f.crownY + std::sin(a) * d * f.crownRy * 0.9 + 0.2 * f.crownRy,
           rng.range(0.03, 0.06) * w, scaled(mix(f.leaves, {0.75, 0.85, 0.4}, 0.25), 1.15));
  }
}

// A bare crown: limbs forking from the trunk's top within the outline the
// leaves would fill, and a faint haze of twigs at their tips.
void branch(Canvas& c, Rng& rng, double x, double y, double angle, double length, double width, int depth,
            double spread, const Colour& bark, const TreeForm& f) {
  double x1 = x + std::cos(angle) * length, y1 = y + std::sin(angle) * length;
  const double nx = (x1 - f.crownX) / (0.88 * f.crownRx), ny = (y1 - f.crownY) / (0.9 * f.crownRy);
  const double out = std::sqrt(nx * nx + ny * ny);
  if (out > 1.0) {
    x1 = f.crownX + (x1 - f.crownX) / out;
    y1 = f.crownY + (y1 - f.crownY) / out;
  }
  c.stroke(x, y, x1, y1, width, width * 0.7, bark);
  if (depth == 0) {
    for (int i = 0; i < 3; ++i)
      c.stroke(x1, y1, x1 + rng.range(-0.04, 0.04) * c.w(), y1 + rng.range(0.0, 0.04) * c.h(), 1.0, 0.6,
               scaled(bark, 1.2), 0.35);
    return;
  }
  const int forks = depth > 2 ? 3 : 2;
  for (int i = 0; i < forks; ++i) {
    double a = angle + spread * (forks == 3 ? (i - 1) : (i == 0 ? -0.6 : 0.6)) + rng.range(-0.15, 0.15);
    // Near the outline the limbs turn back in.
    if (out > 0.8) a = angle + (std::atan2(f.crownY - y1, f.crownX - x1) - angle) * 0.3;
    branch(c, rng, x1, y1, a, length * rng.range(0.62, 0.75), width * 0.6, depth - 1, spread * 0.9, bark, f);
  }
}

void drawBareCrown(Canvas& c, const TreeForm& f, Rng& rng, int kind) {
  const double h = c.h();
  const Colour bark = kind == 3 ? Colour{0.30, 0.26, 0.24} : scaled(f.bark, 0.85);
  const double top = f.trunkTop * h;
  const double reach = (f.crownY + f.crownRy) - top;
  // Columnar trees hold their limbs up; the others spread them.
  const double spread = kind == 2 ? 0.18 : 0.45;
  const int limbs = kind == 2 ? 5 : 4;
  for (int i = 0; i < limbs; ++i) {
    const double a = kPi / 2 + (i - (limbs - 1) / 2.0) * (kind == 2 ? 0.12 : 0.42) + rng.range(-0.1, 0.1);
    branch(c, rng, f.crownX, top, a, reach * rng.range(0.34, 0.44), f.trunkWidth * 0.55, 3, spread, bark, f);
  }
  // The trunk runs on up into the crown.
  c.stroke(f.crownX, top, f.crownX, top + reach * 0.6, f.trunkWidth * 0.6, 1.5, kind == 3 ? f.bark : bark);
}

// A fir: tiers of branches, each a triangle with a ragged hem; in winter
// snow lies on the upper side of every tier.
void drawFir(Canvas& c, const TreeForm& f, Rng& rng, bool winter) {
  const double w = c.w(), h = c.h();
  const double base = f.trunkTop * h, apex = h - 1;
  const int tiers = 7;
  const Colour needles = winter ? scaled(f.leaves, 0.85) : f.leaves;
  for (int i = 0; i < tiers; ++i) {
    const double s = static_cast<double>(i) / tiers;  // 0 at the lowest tier
    const double bottom = base + (apex - base) * s * 0.92;
    const double top = std::min(apex, bottom + (apex - base) * 0.34);
    const double half = f.crownRx * (1.0 - s * 0.85) * rng.range(0.92, 1.05);
    const double x = f.crownX + (w / 2 - f.crownX) * (1 - s);
    c.triangle(x - half, bottom, x + half, bottom, x, top, scaled(needles, 0.75));
    // The lit left half.
    c.triangle(x - half, bottom, x, bottom + 0.2 * (top - bottom), x, top, needles);
    // A ragged hem.
    for (double px = x - half; px < x + half; px += 0.06 * w)
      c.triangle(px, bottom + 2, px + 0.06 * w, bottom + 2, px + 0.03 * w, bottom - rng.range(1.0, 4.0),
                 scaled(needles, 0.7));
    if (winter) {
      const Colour snow{0.93, 0.95, 0.98};
      c.stroke(x - half * 0.9, bottom + 2, x, top - 1, 3.0, 2.0, snow);
      c.stroke(x + half * 0.9, bottom + 2, x, top - 1, 2.5, 1.5, scaled(snow, 0.9));
      for (int k = 0; k < 5; ++k)
        c.disc(x + rng.range(-0.7, 0.7) * half, bottom + rng.range(0.1, 0.5) * (top - bottom), rng.range(1.0, 2.2),
               snow);
    }
  }
}

// Tileable value noise in [0, 1): a lattice of `cells` per side, wrapping.
double lattice(int x, int y, unsigned seed) {
  std::uint32_t n = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    seed * 2246822519u;
  n = (n ^ (n >> 13)) * 1274126177u;
  return ((n ^ (n >> 16)) & 0xffffff) / 16777216.0;
}

double noise(double x, double y, int cells, unsigned seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int i, int j) { return lattice(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

// Noise over a w x h tile, repeating at its edges: coarse and fine.
double grain(int x, int y, int w, int h, unsigned seed) {
  const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
  return 0.6 * noise(u * 4, v * 4, 4, seed) + 0.4 * noise(u * 16, v * 16, 16, seed + 1);
}

osg::ref_ptr<osg::Image> rgbImage(int w, int h, const std::vector<Colour>& px) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
  unsigned char* d = img->data();
  for (std::size_t i = 0; i < px.size(); ++i) {
    d[3 * i + 0] = static_cast<unsigned char>(std::lround(std::clamp(px[i].r, 0.0, 1.0) * 255.0));
    d[3 * i + 1] = static_cast<unsigned char>(std::lround(std::clamp(px[i].g, 0.0, 1.0) * 255.0));
    d[3 * i + 2] = static_cast<unsigned char>(std::lround(std::clamp(px[i].b, 0.0, 1.0) * 255.0));
  }
  return img;
}

}  // namespace plant_shapes

namespace ps = plant_shapes;

osg::ref_ptr<osg::Image> drawTree(int kind, int variant, bool winter) {
  kind = std::clamp(kind, 1, kTreeKinds);
  ps::Canvas c(kTreeW, kTreeH);
  ps::Rng rng(static_cast<unsigned>(kind * 1000 + variant));
  const ps::TreeForm f = ps::formOf(kind, rng, kTreeW, kTreeH);
  if (kind == 4) {
    ps::drawTrunk(c, f, false);
    ps::drawFir(c, f, rng, winter);
  } else if (winter) {
    ps::drawTrunk(c, f, kind == 3);
    ps::drawBareCrown(c, f, rng, kind);
  } else {
    ps::drawTrunk(c, f, kind == 3);
    ps::drawLeafyCrown(c, f, rng);
  }
  return c.image();
}

osg::ref_ptr<osg::Image> drawTreePair(int kind, int pair, bool winter) {
  osg::ref_ptr<osg::Image> left = drawTree(kind, 2 * pair, winter), right = drawTree(kind, 2 * pair + 1, winter);
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(2 * kTreeW, kTreeH, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  for (int y = 0; y < kTreeH; ++y) {
    std::copy(left->data(0, y), left->data(0, y) + 4 * kTreeW, img->data(0, y));
    std::copy(right->data(0, y), right->data(0, y) + 4 * kTreeW, img->data(kTreeW, y));
  }
  return img;
}

osg::ref_ptr<osg::Image> drawLawn(int w, int h, bool winter, unsigned seed) {
  std::vector<ps::Colour> px(static_cast<std::size_t>(w) * h);
  ps::Rng rng(seed);
  const ps::Colour grass{0.30, 0.53, 0.21}, dry{0.45, 0.52, 0.24}, snow{0.90, 0.92, 0.95}, shadow{0.78, 0.83, 0.92};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double g = ps::grain(x, y, w, h, seed);
      const double speck = rng.range(-0.06, 0.06);
      px[static_cast<std::size_t>(y) * w + x] =
          winter ? ps::scaled(ps::mix(shadow, snow, g), 1.0 + speck * 0.4) : ps::scaled(ps::mix(grass, dry, g * g), 0.85 + 0.3 * g + speck);
    }
  if (!winter) {
    // Blades: short strokes a little darker or lighter, wrapping at the edges.
    for (int i = 0; i < w * h / 24; ++i) {
      const int x = static_cast<int>(rng.unit() * w), y = static_cast<int>(rng.unit() * h);
      const double f = rng.unit() < 0.5 ? 0.8 : 1.15;
      for (int k = 0; k < 3; ++k) {
        ps::Colour& p = px[static_cast<std::size_t>((y + k) % h) * w + x];
        p = ps::scaled(p, f);
      }
    }
  }
  return ps::rgbImage(w, h, px);
}

osg::ref_ptr<osg::Image> drawPaving(int w, int h, int slab, float r, float g, float b, unsigned seed) {
  std::vector<ps::Colour> px(static_cast<std::size_t>(w) * h);
  ps::Rng rng(seed);
  const ps::Colour base{r, g, b};
  const int cols = std::max(1, w / slab), rows = std::max(1, h / slab);
  std::vector<double> tone(static_cast<std::size_t>(cols) * rows);
  for (double& t : tone) t = rng.range(0.92, 1.08);
  // Odd seeds lay the rows half a slab apart.
  const bool bond = seed % 2 == 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int row = y / slab;
      const int sx = (x + (bond && row % 2 == 1 ? slab / 2 : 0)) % w;
      const int col = sx / slab;
      const bool joint = sx % slab < 2 || y % slab < 2;
      const double f = joint ? 0.62 : tone[static_cast<std::size_t>(row % rows) * cols + col % cols] *
                                          (0.94 + 0.12 * ps::grain(x, y, w, h, seed)) + rng.range(-0.03, 0.03);
      px[static_cast<std::size_t>(y) * w + x] = ps::scaled(base, f);
    }
  return ps::rgbImage(w, h, px);
}

}  // namespace demo
