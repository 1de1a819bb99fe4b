// The town's buildings: "Scene000.kvo2" with houses along every block of
// the demo town, the facade atlases of the scene grid and the per-kind
// textures of the drawn kinds (day and night), and one model kind.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Image>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>
#include "DemoWriter.h"
#include "EditorFiles.h"
#include "SceneGen.h"

namespace {

constexpr int kModelKind = 7;
const int kDrawnKinds[] = {54, 55, 56, 57, 58, 59, 60, 61, 62, 64, 65,
                           66, 67, 68, 69, 70, 71, 72, 73, 74, 75};
const int kRoofKinds[] = {54, 55, 56, 61};

const char* kTex = "drive_d/dat_qvkvo/kvo_dat05/";
const char* kModels = "drive_d/dat_qvkvo/kvo_dat01/";

// A small deterministic generator: the same town on every run.
struct Lcg {
  std::uint32_t s;
  int next(int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 16) % static_cast<std::uint32_t>(n));
  }
};

struct Rgb {
  unsigned char r, g, b;
};

const Rgb kWalls[] = {{214, 198, 168}, {196, 196, 190}, {226, 212, 160}, {168, 92, 70},
                      {178, 190, 200}, {232, 222, 200}, {150, 140, 128}, {205, 170, 140}};

Rgb wallOf(int kind) { return kWalls[(kind * 7) % 8]; }

class Canvas {
 public:
  Canvas(int w, int h) : img_(new osg::Image) {
    img_->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
  }
  osg::Image* image() { return img_.get(); }
  int w() const { return img_->s(); }
  int h() const { return img_->t(); }
  void set(int x, int row, Rgb c) {
    if (x < 0 || row < 0 || x >= w() || row >= h()) return;
    unsigned char* p = img_->data(x, row);
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }

 private:
  osg::ref_ptr<osg::Image> img_;
};

// A facade of floors x bays into the rectangle x0..x0+w; v runs from the
// wall's top (0) to its foot (h - 1) and lands on image row top - v.
void paintFacade(Canvas& c, int x0, int w, int top, int h, int floors, int bays, int kind,
                 bool night) {
  const Rgb wall = wallOf(kind);
  const Rgb dark = night ? Rgb{40, 38, 48} : wall;
  const Rgb sill = night ? Rgb{30, 30, 36} : Rgb{static_cast<unsigned char>(wall.r * 0.8),
                                                 static_cast<unsigned char>(wall.g * 0.8),
                                                 static_cast<unsigned char>(wall.b * 0.8)};
  Lcg lit{static_cast<std::uint32_t>(kind * 977 + (night ? 1 : 0))};
  floors = std::max(floors, 1);
  bays = std::max(bays, 1);
  const double fh = static_cast<double>(h) / floors, bw = static_cast<double>(w) / bays;
  std::vector<bool> on(static_cast<size_t>(floors * bays));
  for (auto&& b : on) b = lit.next(100) < 55;
  for (int v = 0; v < h; ++v) {
    const int floor = std::min(static_cast<int>(v / fh), floors - 1);
    const double fv = v - floor * fh;  // within the floor, from its top
    const bool ground = floor == floors - 1 && floors > 1;
    for (int u = 0; u < w; ++u) {
      const int bay = std::min(static_cast<int>(u / bw), bays - 1);
      const double bu = u - bay * bw;
      Rgb col = dark;
      // Windows: a pane in the middle of each bay; shop windows below.
      const bool pane = ground ? (fv > 0.2 * fh && fv < 0.85 * fh && bu > 0.08 * bw && bu < 0.92 * bw)
                               : (fv > 0.25 * fh && fv < 0.75 * fh && bu > 0.25 * bw && bu < 0.75 * bw);
      if (pane) {
        const bool mullion = std::fabs(bu - 0.5 * bw) < 0.03 * bw;
        if (night)
          col = on[static_cast<size_t>(floor * bays + bay)] || ground ? Rgb{250, 214, 120}
                                                                      : Rgb{22, 26, 40};
        else
          col = mullion ? Rgb{235, 235, 235} : Rgb{70, 92, 118};
        if (!night && fv < 0.32 * fh && !ground) col = Rgb{110, 135, 160};  // sky reflection
      } else if (fv > 0.75 * fh && fv < 0.8 * fh && !ground) {
        col = sill;
      } else if ((u + v) % 7 == 0) {
        col = Rgb{static_cast<unsigned char>(col.r * 0.96), static_cast<unsigned char>(col.g * 0.96),
                  static_cast<unsigned char>(col.b * 0.96)};
      }
      c.set(x0 + u, top - v, col);
    }
  }
}

// Roof tiles in rows, or the gable's plain wall.
void paintRoof(Canvas& c, int x0, int w, int top, int h, bool night) {
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) {
      const bool groove = v % 18 < 2 || (u + (v / 18) % 2 * 12) % 24 < 2;
      Rgb col = groove ? Rgb{90, 40, 32} : Rgb{150, 62, 46};
      if (night) col = Rgb{static_cast<unsigned char>(col.r / 4), static_cast<unsigned char>(col.g / 4),
                           static_cast<unsigned char>(col.b / 4)};
      c.set(x0 + u, top - v, col);
    }
}

int floorsOf(const Kvo1ParmClass::BuildingKind& k) {
  return std::max(1, static_cast<int>(std::lround(k.bld_hgt / 3.0f)));
}
int baysOf(float length) { return std::max(1, static_cast<int>(std::lround(length / 3.5f))); }

// The grid's atlas: every drawn kind's facades at their places.
void writeAtlas(demo::DemoWriter& w, const Kvo1ParmClass& p, bool night) {
  auto tmap = std::make_unique<Kvo2ParmClass>();
  Canvas c(4096, 1860);
  for (int row = 0; row < c.h(); ++row)
    for (int x = 0; x < c.w(); ++x) c.set(x, row, night ? Rgb{40, 38, 48} : Rgb{200, 190, 170});
  for (int k : kDrawnKinds)
    for (int view = 1; view <= 2; ++view) {
      std::int16_t x, wd, y, h;
      tmap->KVO2getBldTmap(static_cast<std::int16_t>(k), static_cast<char>(view), &x, &wd, &y, &h);
      const float len = view == 1 ? p.bldKind[k].bld_len : p.bldKind[k].bld_wid;
      // The grid flips the atlas on loading: atlas row y is image row H-1-y.
      paintFacade(c, x, wd, c.h() - 1 - y, h, floorsOf(p.bldKind[k]), baysOf(len), k, night);
    }
  for (int k : kRoofKinds)
    for (int view = 1; view <= 2; ++view) {
      std::int16_t x, wd, y, h;
      tmap->KVO2getTopTmap(static_cast<std::int16_t>(k), static_cast<char>(view), &x, &wd, &y, &h);
      if (view == 2)
        paintRoof(c, x, wd, c.h() - 1 - y, h, night);
      else
        paintFacade(c, x, wd, c.h() - 1 - y, h, 1, 1, k, night);
    }
  w.image(night ? std::string(kTex) + "2/_2btm00.dnz" : std::string(kTex) + "1/_1btm00.dnz",
          *c.image());
}

// The per-kind faces the drawn buildings read: a and b walls, c gables, d
// roof planes, day (folder 1) and night (folder 2).
void writeKindTextures(demo::DemoWriter& w, const Kvo1ParmClass& p) {
  for (int k : kDrawnKinds)
    for (bool night : {false, true}) {
      const char folder = night ? '2' : '1';
      for (char face : {'a', 'b', 'c', 'd'}) {
        Canvas c(128, 128);
        const Kvo1ParmClass::BuildingKind& kd = p.bldKind[k];
        if (face == 'd')
          paintRoof(c, 0, 128, 127, 128, night);
        else
          paintFacade(c, 0, 128, 127, 128, face == 'c' ? 1 : floorsOf(kd),
                      baysOf(face == 'a' ? kd.bld_len : kd.bld_wid), k, night);
        char name[64];
        std::snprintf(name, sizeof name, "%c/%c%c%06d.dnz", folder, folder, face, k);
        w.image(std::string(kTex) + name, *c.image());
      }
    }
}

// The model kind: a house with a pitched roof, its night and light models
// and an invisible model.
osg::ref_ptr<osg::Node> house(const osg::Vec4& walls, const osg::Vec4& roof) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  osg::ref_ptr<osg::ShapeDrawable> body = new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 5), 24, 12, 10));
  body->setColor(walls);
  g->addDrawable(body);
  osg::ref_ptr<osg::Geometry> r = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  const osg::Vec3 a(-12, -6, 10), b(12, -6, 10), c(12, 6, 10), d(-12, 6, 10), e(12, 0, 14), f(-12, 0, 14);
  for (const osg::Vec3& p : {a, b, e, f, c, d, f, e}) v->push_back(p);
  for (const osg::Vec3& p : {b, c, e, d, a, f}) v->push_back(p);
  r->setVertexArray(v);
  osg::ref_ptr<osg::Vec4Array> col = new osg::Vec4Array;
  col->push_back(roof);
  r->setColorArray(col, osg::Array::BIND_OVERALL);
  r->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 8));
  r->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 8, 6));
  g->addDrawable(r);
  return g;
}

void writeModelKind(demo::DemoWriter& w) {
  const std::string m = kModels;
  char num[8];
  std::snprintf(num, sizeof num, "%05d", kModelKind);
  w.model(m + "_bld_ive/bld" + num + ".ive", house({0.86f, 0.80f, 0.66f, 1}, {0.55f, 0.22f, 0.16f, 1}));
  w.model(m + "_ngt_ive/bld" + num + ".ive", house({0.22f, 0.20f, 0.18f, 1}, {0.14f, 0.06f, 0.05f, 1}));
  w.model(m + "_bld_lg2/1lg" + num + ".ive", demo::boxModel(24.2f, 6, 2.5f, {1.0f, 0.85f, 0.5f, 1}));
  // Invisible models stand in the scene for collision and picking only.
  osg::ref_ptr<osg::Group> inv = new osg::Group;
  inv->setName("inv");
  w.model(m + "_bld_inv/inv" + num + ".ive", inv.get());
}

// The segment a house at (cx, cy) lines: of the segments running along
// its street (within about 15 degrees of (dx, dy)) and lying on the street
// side of it (against the inward normal (nx, ny)), the nearest one; 0 when
// there is none.
std::uint16_t facedSegment(const std::vector<scenegen::Segment>& segs, double cx, double cy, double dx,
                           double dy, double nx, double ny) {
  std::uint16_t best = 0;
  double bestDist = 0;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const scenegen::Segment& s = segs[i];
    const double sx = s.x2 - s.x1, sy = s.y2 - s.y1, len = std::hypot(sx, sy);
    if (!(len > 0) || std::fabs(sx * dy - sy * dx) / len > 0.26) continue;
    if ((cx - s.x1) * nx + (cy - s.y1) * ny <= 0) continue;
    const double u = std::clamp(((cx - s.x1) * sx + (cy - s.y1) * sy) / (len * len), 0.0, 1.0);
    const double dist = std::hypot(cx - (s.x1 + u * sx), cy - (s.y1 + u * sy));
    if (best == 0 || dist < bestDist) {
      best = static_cast<std::uint16_t>(i + 1);
      bestDist = dist;
    }
  }
  return best;
}

// Houses along every block of the town (see the town's plan in Town.cpp):
// blocks between the avenue (y = 0) and the rims, cut by the cross streets.
// Each house lines the street its side of the block faces, on the segment
// of the network (as the editor cuts it, segs) that runs past its middle.
// Their placement lines reach the file's length margin (staLen) beyond the
// house at both ends, as the editor's own lines do; the houses themselves
// stand 2 kSpacing and a little more apart: the tree zones that F8 lays
// beside two neighbours then share the gap between them (at 4 or less
// they would not give way to each other and reach into the neighbour).
std::vector<scenegen::Building> townBuildings(const Kvo1ParmClass& p, double staLen,
                                              const std::vector<scenegen::Segment>& segs) {
  constexpr float kSpacing = 2.5f;  // before and after each house along its street
  std::vector<scenegen::Building> out;
  Lcg rnd{20240611u};
  const std::vector<int> kinds(std::begin(kDrawnKinds), std::end(kDrawnKinds));
  auto pick = [&]() {
    const int r = rnd.next(100);
    return r < 6 ? kModelKind : kinds[static_cast<size_t>(rnd.next(static_cast<int>(kinds.size())))];
  };
  const float xs[] = {-600, -300, 0, 300, 600};
  const float ys[] = {-400, 0, 400};
  constexpr float kCorner = 40;
  // Line along a street from (ax, ay) in direction (dx, dy), inward normal
  // (nx, ny); setback from the street's axis to the building fronts.
  auto side = [&](float ax, float ay, float dx, float dy, float nx, float ny, float length,
                  float setback, float skipFrom, float skipTo) {
    float s = kCorner;
    while (true) {
      const int k = pick();
      const Kvo1ParmClass::BuildingKind& kd = p.bldKind[k];
      const float plot = static_cast<float>(kd.bld_len) + 2 * kSpacing;
      if (s + plot > length - kCorner) break;
      if (s + plot > skipFrom && s < skipTo) {
        s = skipTo;
        continue;
      }
      const float off = setback + kd.bld_wid / 2 + static_cast<float>(rnd.next(3));
      scenegen::Building b;
      b.type = static_cast<std::uint16_t>(k);
      b.pov = 'l';
      const float from = s + kSpacing - static_cast<float>(staLen);
      const float line = static_cast<float>(kd.bld_len + 2 * staLen);
      b.x1 = ax + dx * from + nx * off;
      b.y1 = ay + dy * from + ny * off;
      b.x2 = b.x1 + dx * line;
      b.y2 = b.y1 + dy * line;
      b.seg = facedSegment(segs, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, dx, dy, nx, ny);
      out.push_back(b);
      s += plot + static_cast<float>(rnd.next(4));
    }
  };
  const float none = 1e9f;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) {
      const float x0 = xs[i], x1 = xs[i + 1], y0 = ys[j], y1 = ys[j + 1];
      const float w = x1 - x0, h = y1 - y0;
      const float southBack = y0 == 0 ? 24.0f : 16.0f, northBack = y1 == 0 ? 24.0f : 16.0f;
      // The dead end leaves the south rim at x = -450.
      const bool deadEnd = j == 0 && i == 0;
      side(x0, y0, 1, 0, 0, 1, w, southBack, deadEnd ? 150 - 30 : none, deadEnd ? 150 + 30 : none);
      side(x0, y1, 1, 0, 0, -1, w, northBack, none, none);
      side(x0, y0, 0, 1, 1, 0, h, 16.0f, none, none);
      // The east side bends out at y = 200: the houses on either side of the
      // bend line two segments, and their tree zones, which give way only
      // to a neighbour on the same segment, need the room of a plot apart.
      const bool bend = i == 3 && j == 1;
      const float bendRoom = static_cast<float>(p.sta_len);
      side(x1, y0, 0, 1, -1, 0, h, 16.0f, bend ? 200 - bendRoom : none, bend ? 200 + bendRoom : none);
    }
  return out;
}

void writeBuildings(demo::DemoWriter& w) {
  Kvo1ParmClass p;  // the kind table as the scene builders see it
  // The margins the plan editor works with when a scene is new: its
  // automatic houses and their trees on an edited street then keep to the
  // pavement's outer edge, as they do in any scene made with it.
  const std::vector<scenegen::Segment> segs = demo::editorCutSegments(scenegen::town());
  w.binary("Scene000.kvo2", demo::editorBldFile(p.sta_len, p.sta_wid, townBuildings(p, p.sta_len, segs)));
  writeAtlas(w, p, false);
  writeAtlas(w, p, true);
  writeKindTextures(w, p);
  writeModelKind(w);
}

const bool buildingsRegistered = demo::registerStep("buildings", 35, &writeBuildings);

}  // namespace
