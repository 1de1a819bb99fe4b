// The height field of the landscape, the trees' places and the map of
// roads and buildings that the terrain shader reads.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <kvo/rand15.h>
#include <roadnet/VornStreetManager.h>
#include <roadnet/VornStreetSegment.h>
#include "terrain/TerrainBuild.h"

namespace terrain {

namespace {

using zelvutils::VornStreetManager;
using zelvutils::VornStreetSegment;

double unit() { return static_cast<double>(kvo::rand15()) / kvo::RAND15_MAX; }

// Half width of a road for the flattening and the map: lanes of direction
// true, its extra lanes and the central strip.
double roadHalf(const VornStreetSegment* s) {
  return (s->getLanes() + s->getExtraLanesNum(true)) * s->getLaneWidth() + s->getDemarcationHalfWidth();
}

int clampIndex(long v, int n) { return static_cast<int>(std::max(0L, std::min<long>(v, n - 1))); }

// Truncated grid index of a coordinate, kept in long range first so that a
// far point cannot overflow.
long gridIndex(double v, double lo, double span, int n) {
  const double f = (n - 1) * (v - lo) / span;
  return static_cast<long>(std::max(-1e9, std::min(1e9, f)));
}

}  // namespace

int ipow(int a, int b) {
  int r = 1;
  for (int i = 0; i < b; ++i) r *= a;
  return r;
}

void raiseHill(HeightField& f, int row0, int col0, double height, int radius) {
  const int n = f.n;
  for (int i = std::max(row0 - radius, 0); i < std::min(n - 1, row0 + radius); ++i)
    for (int j = std::max(col0 - radius, 0); j < std::min(n - 1, col0 + radius); ++j) {
      const double dist = std::sqrt(double(col0 - j) * (col0 - j) + double(row0 - i) * (row0 - i));
      const double g = std::min(1.0, dist / radius);
      f.at(j, i) = static_cast<float>(height * (1 - (3 - 2 * g) * g * g));
    }
}

void displace(HeightField& f, int levels) {
  const int n = f.n;
  int step = n / 16;
  double d = std::exp(-0.9);
  auto h = [&f](int c, int r) { return static_cast<double>(f.at(c, r)); };
  for (int round = 0; round < levels - 3 && step > 0; ++round) {
    // Square step: the centres of the squares from their four corners.
    for (int r = step; r + step < n; r += 2 * step)
      for (int c = step; c + step < n; c += 2 * step) {
        const double u = unit();
        f.at(c, r) = static_cast<float>((2 * u - 1) * d + 0.25 * (h(c - step, r - step) + h(c + step, r - step) +
                                                                  h(c - step, r + step) + h(c + step, r + step)));
      }
    // Diamond step: the edge midpoints; the grid wraps at its borders.
    for (int r = 0; r < n; r += step)
      for (int c = 0; c < n; c += step) {
        if ((r / step + c / step) % 2 == 0) continue;
        const int up = r == 0 ? n - 1 - step : r - step;
        const int down = r == n - 1 ? step : r + step;
        const int left = c == 0 ? n - 1 - step : c - step;
        const int right = c == n - 1 ? step : c + step;
        if (up < 0 || down >= n || left < 0 || right >= n) continue;
        const double u = unit();
        f.at(c, r) =
            static_cast<float>((2 * u - 1) * d + 0.25 * (h(left, r) + h(right, r) + h(c, up) + h(c, down)));
      }
    d *= std::exp(-0.3);
    std::printf("d = %f\n", d);
    step /= 2;
  }
}

void flattenRoads(HeightField& f, const Square& sq) {
  const int n = f.n;
  const double interval = sq.width() / n;
  const int roadDelta = static_cast<int>(50 / interval);
  std::cout << "Road delta " << roadDelta << " " << interval << std::endl;
  for (const VornStreetSegment* s : VornStreetManager::instance()->getSegments()) {
    const osg::Vec2f b = s->getBeginPoint(true), e = s->getEndPoint(true);
    const long c1 = gridIndex(b.x(), sq.xmin, sq.width(), n), c2 = gridIndex(e.x(), sq.xmin, sq.width(), n);
    const long r1 = gridIndex(b.y(), sq.ymin, sq.height(), n), r2 = gridIndex(e.y(), sq.ymin, sq.height(), n);
    const int cLo = clampIndex(std::min(c1, c2) - roadDelta, n), cHi = clampIndex(std::max(c1, c2) + roadDelta, n);
    const int rLo = clampIndex(std::min(r1, r2) - roadDelta, n), rHi = clampIndex(std::max(r1, r2) + roadDelta, n);
    const double edge = roadHalf(s) + 2 * interval;
    const double len = s->getLength();
    for (int r = rLo; r <= rHi; ++r)
      for (int c = cLo; c <= cHi; ++c) {
        const osg::Vec2f p(static_cast<float>(sq.xmin + c * sq.width() / (n - 1)),
                           static_cast<float>(sq.ymin + r * sq.height() / (n - 1)));
        const double t = s->getDistance(p, true);
        if (t < -50 || t > len + 50) continue;
        const double v = std::fabs(s->getDeviation(p, true));
        if (v < edge)
          f.at(c, r) = 0;
        else if (v < edge + 50)
          f.at(c, r) = static_cast<float>(f.at(c, r) * (1 - std::exp(-0.1 * (v - edge))));
      }
  }
}

void flattenBuildings(HeightField& f, const Square& sq) {
  const int n = f.n;
  const double interval = sq.width() / n;
  const int buildingDelta = static_cast<int>(500 / interval);
  std::cout << "Building delta " << buildingDelta << " " << interval << std::endl;
  for (const zelvutils::BuildingRect& b : VornStreetManager::instance()->getBuildings()) {
    const long c0 = gridIndex(b.center.x(), sq.xmin, sq.width(), n);
    const long r0 = gridIndex(b.center.y(), sq.ymin, sq.height(), n);
    const long k = static_cast<long>(std::min(1e9, std::max(0.0, b.radius / interval)));
    const int cLo = clampIndex(c0 - k - buildingDelta, n), cHi = clampIndex(c0 + k + buildingDelta, n);
    const int rLo = clampIndex(r0 - k - buildingDelta, n), rHi = clampIndex(r0 + k + buildingDelta, n);
    const double edge = b.radius + 2 * interval;
    for (int r = rLo; r <= rHi; ++r)
      for (int c = cLo; c <= cHi; ++c) {
        const osg::Vec3f p(static_cast<float>(sq.xmin + c * sq.width() / (n - 1)),
                           static_cast<float>(sq.ymin + r * sq.height() / (n - 1)), 0.0f);
        const double dist = (p - b.center).length();
        if (dist < edge) {
          f.at(c, r) = 0;
        } else if (dist < edge + 500) {
          const double u = (dist - edge) / 500;
          f.at(c, r) = static_cast<float>(f.at(c, r) * (3 - 2 * u) * u * u);
        }
      }
  }
}

void smoothAndScale(HeightField& f) {
  const int n = f.n;
  auto blend = [&f](int c, int r, int fc, int fr) {
    if (f.at(c, r) > 0.1f) f.at(c, r) = 0.2f * f.at(fc, fr) + 0.8f * f.at(c, r);
  };
  for (int r = 0; r < n; ++r)
    for (int c = 1; c < n; ++c) blend(c, r, c - 1, r);
  for (int r = 0; r < n; ++r)
    for (int c = n - 2; c >= 0; --c) blend(c, r, c + 1, r);
  for (int r = 1; r < n; ++r)
    for (int c = 0; c < n; ++c) blend(c, r, c, r - 1);
  for (int r = n - 2; r >= 0; --r)
    for (int c = 0; c < n; ++c) blend(c, r, c, r + 1);
  for (float& v : f.h) v = v < 0 ? 0.0f : v * 80.0f;
  for (int r = 0; r < n; ++r)
    for (int c = 1; c < n; ++c)
      if (f.at(c, r) < 0.1f) f.at(c, r) = 0.1f;
}

HeightField generateHeightField(int levels, const Square& sq, bool hill) {
  const int n = ipow(2, levels) + 1;
  HeightField f(n);
  const double interval = sq.width() / n;
  if (hill) raiseHill(f, n / 4, n / 2, 4.0, static_cast<int>(std::min(1e9, 700 / interval)));
  displace(f, levels);
  flattenRoads(f, sq);
  flattenBuildings(f, sq);
  smoothAndScale(f);
  return f;
}

std::vector<osg::Vec3f> treePositions(const HeightField& f, const Square& sq) {
  std::vector<osg::Vec3f> out;
  const auto& segs = VornStreetManager::instance()->getSegments();
  const auto& blds = VornStreetManager::instance()->getBuildings();
  const int n = f.n;
  for (const VornStreetSegment* s : segs) {
    if (!s->isMagistralStreet()) continue;
    const osg::Vec2f b = s->getBeginPoint(true);
    osg::Vec2f d = s->getDir(true);
    const double len = d.normalize();
    const osg::Vec2f nrm(-d.y(), d.x());
    const double own = roadHalf(s) + 10;
    for (double along = 0; along < len; along += unit() + 0.5) {
      for (int attempt = 0; attempt < 10; ++attempt) {
        const double r = (unit() - 0.5) * 100;
        if (!(std::fabs(r) > own)) continue;
        const osg::Vec2f p2 = b + d * static_cast<float>(along) + nrm * static_cast<float>(r);
        if (p2.x() < sq.xmin || p2.x() > sq.xmax || p2.y() < sq.ymin || p2.y() > sq.ymax) continue;
        const int c = clampIndex(gridIndex(p2.x(), sq.xmin, sq.width(), n), n);
        const int row = clampIndex(gridIndex(p2.y(), sq.ymin, sq.width(), n), n);
        if (!(f.at(c, row) < 1)) continue;
        bool clear = true;
        for (const VornStreetSegment* q : segs) {
          const double t = q->getDistance(p2, true), v = q->getDeviation(p2, true);
          if (t > -20 && t < q->getLength() + 20 && std::fabs(v) < roadHalf(q) + 10) {
            clear = false;
            break;
          }
        }
        const osg::Vec3f p(p2.x(), p2.y(), 0.0f);
        for (std::size_t i = 0; clear && i < blds.size(); ++i)
          if ((p - blds[i].center).length() < blds[i].radius + 5) clear = false;
        if (clear) out.push_back(p);
      }
    }
  }
  return out;
}

osg::Image* buildMapTexture(const Square& sq) {
  constexpr int kSize = 1024;
  osg::Image* img = new osg::Image;
  img->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  std::fill(img->data(), img->data() + img->getTotalSizeInBytes(), 0);
  const double w = sq.width(), h = sq.height();
  std::printf("area %f %f\n", w, h);
  auto point = [&](int px, int py) {
    return osg::Vec2f(static_cast<float>(sq.xmin + px * w / (kSize - 1)),
                      static_cast<float>(sq.ymin + py * h / (kSize - 1)));
  };
  auto mark = [img](int px, int py, double value) {
    unsigned char* p = img->data(px, py);
    const int v = static_cast<int>(value);
    if (v > p[0]) {
      p[0] = static_cast<unsigned char>(std::min(v, 255));
      p[1] = p[2] = 0;
      p[3] = 255;
    }
  };
  for (const VornStreetSegment* s : VornStreetManager::instance()->getSegments()) {
    const osg::Vec2f b = s->getBeginPoint(true), e = s->getEndPoint(true);
    const long x1 = gridIndex(b.x(), sq.xmin, w, kSize), x2 = gridIndex(e.x(), sq.xmin, w, kSize);
    const long y1 = gridIndex(b.y(), sq.ymin, h, kSize), y2 = gridIndex(e.y(), sq.ymin, h, kSize);
    const int xLo = clampIndex(std::min(x1, x2) - 10, kSize), xHi = clampIndex(std::max(x1, x2) + 10, kSize);
    const int yLo = clampIndex(std::min(y1, y2) - 10, kSize), yHi = clampIndex(std::max(y1, y2) + 10, kSize);
    const double edge = roadHalf(s) + 5;
    for (int py = yLo; py <= yHi; ++py)
      for (int px = xLo; px <= xHi; ++px) {
        const osg::Vec2f p = point(px, py);
        const double t = s->getDistance(p, true);
        if (t < -30 || t > s->getLength() + 30) continue;
        const double v = std::fabs(s->getDeviation(p, true));
        if (v < edge)
          mark(px, py, 255);
        else if (v < edge + 10)
          mark(px, py, std::trunc((1 - (v - edge) / 10) * 255));
      }
  }
  for (const zelvutils::BuildingRect& b : VornStreetManager::instance()->getBuildings()) {
    const long cx = gridIndex(b.center.x(), sq.xmin, w, kSize), cy = gridIndex(b.center.y(), sq.ymin, h, kSize);
    const long half = static_cast<long>(std::min(1e9, std::max(0.0, b.radius * (kSize - 1) / w))) + 5;
    for (int py = clampIndex(cy - half, kSize); py <= clampIndex(cy + half, kSize); ++py)
      for (int px = clampIndex(cx - half, kSize); px <= clampIndex(cx + half, kSize); ++px) {
        const osg::Vec2f p2 = point(px, py);
        const double dist = (osg::Vec3f(p2.x(), p2.y(), 0.0f) - b.center).length();
        if (dist < b.radius + 10)
          mark(px, py, 255);
        else if (dist < b.radius + 110)
          mark(px, py, std::trunc((1 - (dist - b.radius - 10) / 100) * 255));
      }
  }
  return img;
}

}  // namespace terrain
