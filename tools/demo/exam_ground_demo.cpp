// The exam ground: an asphalt square with the overpass of the hill start,
// the U-turn, parallel parking, box entry and snake areas, their painted
// lines and the markers the exam judge finds by name (line ends a and b, a
// side marker c on the side the car comes from, the hill's seven zones and
// each area's base), the flags, the buildings around, the inspectors' booth
// with the school's office and garages, the fence, and the street lamps'
// places. Grass with kerbed verges and trees surrounds the asphalt; cones
// and numbered boards mark the areas. The car starts at the origin; the
// areas lie north of it.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoWriter.h"

namespace {

using demo::boxModel;

const osg::Vec4 kAsphalt(0.33f, 0.33f, 0.35f, 1.f);
const osg::Vec4 kArea(0.42f, 0.42f, 0.44f, 1.f);
const osg::Vec4 kPaint(0.95f, 0.95f, 0.92f, 1.f);
const osg::Vec4 kStop(0.95f, 0.2f, 0.15f, 1.f);
const osg::Vec4 kMarker(0.95f, 0.75f, 0.1f, 1.f);
const osg::Vec4 kConcrete(0.62f, 0.6f, 0.56f, 1.f);
const osg::Vec4 kGrass(0.30f, 0.48f, 0.20f, 1.f);
const osg::Vec4 kKerb(0.72f, 0.72f, 0.70f, 1.f);
const osg::Vec4 kCone(0.98f, 0.42f, 0.08f, 1.f);
const osg::Vec4 kWhite(0.96f, 0.96f, 0.96f, 1.f);
const osg::Vec4 kTrunk(0.36f, 0.25f, 0.15f, 1.f);
const osg::Vec4 kGlass(0.18f, 0.24f, 0.32f, 1.f);
const osg::Vec4 kLitWindow(1.0f, 0.86f, 0.45f, 1.f);
const std::string kDir = "_kvo_data/perak0/";

osg::ref_ptr<osg::Node> at(osg::Node* n, const osg::Vec3& p, const std::string& name = "") {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(osg::Matrix::translate(p));
  t->addChild(n);
  t->setName(name);
  return t;
}

// A flat coloured rectangle at height z, lit from above.
osg::ref_ptr<osg::Geode> flat(float x0, float y0, float x1, float y1, float z, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back({x0, y0, z});
  v->push_back({x1, y0, z});
  v->push_back({x1, y1, z});
  v->push_back({x0, y1, z});
  g->setVertexArray(v);
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  n->push_back({0, 0, 1});
  g->setNormalArray(n, osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(colour);
  g->setColorArray(c, osg::Array::BIND_OVERALL);
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g);
  return geode;
}

// A painted stripe from a to b, 0.15 wide, just above the area.
osg::ref_ptr<osg::Node> stripe(const osg::Vec2& a, const osg::Vec2& b, const osg::Vec4& colour, float z) {
  const osg::Vec2 d = b - a;
  const float len = d.length();
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(
      osg::Matrix::rotate(std::atan2(d.y(), d.x()), osg::Vec3(0, 0, 1)) *
      osg::Matrix::translate(a.x(), a.y(), z));
  t->addChild(flat(0, -0.075f, len, 0.075f, 0.005f, colour).get());
  return t;
}

// A marker the judge finds: a small post whose bounding sphere's centre is
// the point.
osg::ref_ptr<osg::Node> marker(const std::string& name, const osg::Vec2& p, float z) {
  return at(boxModel(0.12f, 0.12f, 0.12f, kMarker).get(), osg::Vec3(p.x(), p.y(), z), name);
}

// One painted line with its named ends and, for stop and required lines,
// the side marker 1 unit off its middle towards `side`.
void line(osg::Group* g, const std::string& name, const osg::Vec2& a, const osg::Vec2& b,
          const osg::Vec2* side, const osg::Vec4& colour = kPaint, float z = 0) {
  g->addChild(stripe(a, b, colour, z).get());
  g->addChild(marker(name + "a", a, z).get());
  g->addChild(marker(name + "b", b, z).get());
  if (side) g->addChild(marker(name + "c", *side, z).get());
}

// Shapes gathered in one geode: the small parts of the surroundings
// (posts, windows, trees) would otherwise make thousands of nodes.
class Shapes {
 public:
  Shapes() : geode_(new osg::Geode) {}
  // A box standing on the ground at its centre (x, y), bottom at z.
  void box(float x, float y, float z, float sx, float sy, float sz, const osg::Vec4& colour) {
    add(new osg::Box(osg::Vec3(x, y, z + sz / 2), sx, sy, sz), colour);
  }
  void cone(float x, float y, float z, float radius, float height, const osg::Vec4& colour) {
    // A cone's origin lies a quarter of its height above its base.
    add(new osg::Cone(osg::Vec3(x, y, z + height / 4), radius, height), colour);
  }
  void sphere(float x, float y, float z, float radius, const osg::Vec4& colour) {
    add(new osg::Sphere(osg::Vec3(x, y, z), radius), colour);
  }
  void cylinder(float x, float y, float z, float radius, float height, const osg::Vec4& colour) {
    add(new osg::Cylinder(osg::Vec3(x, y, z + height / 2), radius, height), colour);
  }
  // A bar of square section t from a to b.
  void beam(const osg::Vec3& a, const osg::Vec3& b, float t, const osg::Vec4& colour) {
    osg::Vec3 d = b - a;
    const float len = d.normalize();
    osg::ref_ptr<osg::Box> bar = new osg::Box((a + b) * 0.5f, len, t, t);
    osg::Quat turn;
    turn.makeRotate(osg::Vec3(1, 0, 0), d);
    bar->setRotation(turn);
    add(bar.get(), colour);
  }
  osg::Geode* geode() { return geode_.get(); }

 private:
  void add(osg::Shape* shape, const osg::Vec4& colour) {
    osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(shape);
    d->setColor(colour);
    geode_->addDrawable(d);
  }
  osg::ref_ptr<osg::Geode> geode_;
};

// A traffic cone with its white band.
void trafficCone(Shapes& s, float x, float y) {
  s.box(x, y, 0, 0.4f, 0.4f, 0.03f, kCone);
  s.cone(x, y, 0.03f, 0.15f, 0.5f, kCone);
  s.cylinder(x, y, 0.22f, 0.105f, 0.08f, kWhite);
}

// A striped post of the kind that marks an area's corner.
void markingPost(Shapes& s, float x, float y) {
  for (int i = 0; i < 4; ++i) s.box(x, y, 0.25f * i, 0.08f, 0.08f, 0.25f, i % 2 ? kWhite : kStop);
}

void tree(Shapes& s, float x, float y, float size, bool fir, bool night) {
  const float k = night ? 0.35f : 1.f;
  const osg::Vec4 trunk(kTrunk.r() * k, kTrunk.g() * k, kTrunk.b() * k, 1);
  s.cylinder(x, y, 0, 0.15f * size, 2.2f * size, trunk);
  if (fir) {
    const osg::Vec4 needles(0.10f * k, 0.32f * k, 0.16f * k, 1);
    s.cone(x, y, 1.2f * size, 1.6f * size, 4.5f * size, needles);
    s.cone(x, y, 3.0f * size, 1.1f * size, 3.2f * size, needles);
  } else {
    const osg::Vec4 leaves(0.25f * k, 0.45f * k, 0.14f * k, 1);
    s.sphere(x, y, 3.4f * size, 1.8f * size, leaves);
    s.sphere(x + 0.8f * size, y + 0.4f * size, 4.3f * size, 1.2f * size, leaves);
  }
}

// A block of flats: walls, rows of windows on the long sides and a roof
// edge. The evening's lit windows are a model of their own: the dark walls
// come without windows then.
void house(Shapes& s, float x, float y, float sx, float sy, int floors, const osg::Vec4& wall,
           const osg::Vec4& window, bool walls, bool windows) {
  const float h = 3.0f * floors + 0.6f;
  if (walls) {
    s.box(x, y, 0, sx, sy, h, wall);
    s.box(x, y, h, sx + 0.4f, sy + 0.4f, 0.4f, osg::Vec4(wall.r() * 0.6f, wall.g() * 0.6f, wall.b() * 0.6f, 1));
  }
  if (!windows) return;
  const bool alongX = sx >= sy;
  const float len = alongX ? sx : sy;
  const int columns = static_cast<int>(len / 3.5f);
  for (int f = 0; f < floors; ++f)
    for (int c = 0; c < columns; ++c) {
      const float along = -len / 2 + (c + 0.5f) * len / columns;
      const float z = 1.0f + 3.0f * f;
      for (int side : {-1, 1}) {
        if (alongX)
          s.box(x + along, y + side * (sy / 2 + 0.03f), z, 1.4f, 0.1f, 1.5f, window);
        else
          s.box(x + side * (sx / 2 + 0.03f), y + along, z, 0.1f, 1.4f, 1.5f, window);
      }
    }
}

std::string numbered(const char* prefix, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
  return buf;
}

// An area exercise around its base at c: the area's surface (its base node),
// the outline as frame lines, the required lines across the way in order,
// and the stop line of the finish.
struct AreaPlan {
  const char* file;
  const char* baseName;
  int number;  // exercise 2..5
  osg::Vec2 centre;
  float halfW, halfL;  // of the outline
  int frames;
  int required;
};

// The U-turn runs along x: in from the west over the start line at x 0
// in the southern lane, round to the left, and back west to the finish
// line at x -4 in the northern lane, short of the stop line at x -12. Its
// outline is open to the west where the car comes and goes.
osg::ref_ptr<osg::Group> uTurnArea() {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName("_all-rzv");
  osg::ref_ptr<osg::Group> base = new osg::Group;
  base->setName("pkr_rzv_base");
  base->addChild(flat(-17, 29, 17, 53, 0.0f, kArea).get());
  g->addChild(base.get());
  line(g.get(), "mr_2f01", {-16, 30}, {16, 30}, nullptr);
  line(g.get(), "mr_2f02", {-16, 52}, {16, 52}, nullptr);
  line(g.get(), "mr_2f03", {-16, 48}, {-16, 52}, nullptr);
  line(g.get(), "mr_2f04", {16, 30}, {16, 52}, nullptr);
  const osg::Vec2 in(-1, 35), back(-3, 45), stop(-11, 45);
  line(g.get(), "mr_2n01", {0, 31}, {0, 39}, &in);
  line(g.get(), "mr_2n02", {-4, 41}, {-4, 49}, &back);
  line(g.get(), "mr_2s01", {-12, 41}, {-12, 49}, &stop, kStop);
  return g;
}

osg::ref_ptr<osg::Group> area(const AreaPlan& p) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(std::string("_all-") + p.file);
  const osg::Vec2 c = p.centre;
  osg::ref_ptr<osg::Group> base = new osg::Group;
  base->setName(p.baseName);
  base->addChild(flat(c.x() - p.halfW - 1, c.y() - p.halfL - 1, c.x() + p.halfW + 1,
                      c.y() + p.halfL + 1, 0.0f, kArea).get());
  g->addChild(base.get());

  const char prefix[] = {'m', 'r', '_', static_cast<char>('0' + p.number), 0};
  const std::string fr = std::string(prefix) + "f", rq = std::string(prefix) + "n",
                    st = std::string(prefix) + "s";
  // Frame lines: the outline's sides, split in two on the long sides when
  // there are six.
  const float x0 = c.x() - p.halfW, x1 = c.x() + p.halfW, y0 = c.y() - p.halfL, y1 = c.y() + p.halfL;
  std::vector<std::pair<osg::Vec2, osg::Vec2>> frames;
  if (p.frames == 4) {
    frames = {{{x0, y0 + 4}, {x0, y1}}, {{x0, y1}, {x1, y1}}, {{x1, y1}, {x1, y0 + 4}}, {{x0 + 3, y0}, {x1 - 3, y0}}};
  } else {
    const float ym = c.y();
    frames = {{{x0, y0 + 4}, {x0, ym}}, {{x0, ym}, {x0, y1}}, {{x0, y1}, {x1, y1}},
              {{x1, y1}, {x1, ym}},     {{x1, ym}, {x1, y0 + 4}}, {{x0 + 3, y0}, {x1 - 3, y0}}};
  }
  for (int i = 0; i < p.frames; ++i)
    line(g.get(), numbered(fr.c_str(), i + 1), frames[i].first, frames[i].second, nullptr);
  // Required lines across the way, from the entry (south-west gap) up the
  // area; the side marker is on the side the car comes from.
  for (int i = 0; i < p.required; ++i) {
    const float y = y0 + 2 + (2 * p.halfL - 4) * (i + 1) / (p.required + 1);
    const osg::Vec2 side(c.x(), y - 1);
    line(g.get(), numbered(rq.c_str(), i + 1), {x0 + 0.5f, y}, {x1 - 0.5f, y}, &side);
  }
  // The finish's stop line in the south-east gap, where the car leaves.
  const osg::Vec2 side(x1 - 1.5f, y0 + 3);
  line(g.get(), numbered(st.c_str(), 1), {x1 - 3, y0 + 2}, {x1, y0 + 2}, &side, kStop);
  return g;
}

// The overpass: a ramp up, a level top and a ramp down along y, and the
// hill's seven zones (5, 3, 1, 0, 2, 4, 6 from the foot to the exit) and
// its two stop lines.
osg::ref_ptr<osg::Group> overpass(const osg::Vec2& c) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName("_all-est");
  const float w = 4, rise = 1.2f, run = 10, top = 8;
  const float y0 = c.y() - run - top / 2;
  auto ramp = [&](float ya, float za, float yb, float zb) {
    osg::ref_ptr<osg::Geometry> geo = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({c.x() - w, ya, za});
    v->push_back({c.x() + w, ya, za});
    v->push_back({c.x() + w, yb, zb});
    v->push_back({c.x() - w, yb, zb});
    geo->setVertexArray(v);
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    osg::Vec3 up(0, -(zb - za), yb - ya);
    up.normalize();
    n->push_back(up);
    geo->setNormalArray(n, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec4Array> col = new osg::Vec4Array;
    col->push_back(kConcrete);
    geo->setColorArray(col, osg::Array::BIND_OVERALL);
    geo->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geo);
    return geode;
  };
  // Seven pieces along the way, each one of the judge's zones (its bounds):
  // 5, 3 and 1 up the ramp, 0 the level top, 2, 4 and 6 down.
  const int order[] = {5, 3, 1, 0, 2, 4, 6};
  const float third = run / 3;
  const float ys[] = {y0,       y0 + third,   y0 + 2 * third, y0 + run, y0 + run + top,
                      y0 + run + top + third, y0 + run + top + 2 * third, y0 + 2 * run + top};
  const float zs[] = {0, rise / 3, 2 * rise / 3, rise, rise, 2 * rise / 3, rise / 3, 0};
  for (int i = 0; i < 7; ++i) {
    osg::ref_ptr<osg::Group> part = new osg::Group;
    part->setName("perak_est" + std::to_string(order[i]));
    part->addChild(ramp(ys[i], zs[i], ys[i + 1], zs[i + 1]).get());
    g->addChild(part.get());
  }
  // The ramp's concrete sides down to the ground, and a railing on each
  // side with posts every two units.
  const osg::Vec4 side(kConcrete.r() * 0.8f, kConcrete.g() * 0.8f, kConcrete.b() * 0.8f, 1);
  Shapes rails;
  for (float sx : {-w, w}) {
    osg::ref_ptr<osg::Geometry> wall = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (int i = 0; i < 8; ++i) {
      v->push_back({c.x() + sx, ys[i], 0});
      v->push_back({c.x() + sx, ys[i], zs[i]});
    }
    wall->setVertexArray(v);
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    n->push_back({sx > 0 ? 1.f : -1.f, 0, 0});
    wall->setNormalArray(n, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec4Array> col = new osg::Vec4Array;
    col->push_back(side);
    wall->setColorArray(col, osg::Array::BIND_OVERALL);
    wall->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, 0, 16));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(wall);
    g->addChild(geode.get());

    const float rx = c.x() + sx + (sx > 0 ? 0.1f : -0.1f);
    auto height = [&](float y) {
      for (int i = 0; i < 7; ++i)
        if (y <= ys[i + 1]) return zs[i] + (zs[i + 1] - zs[i]) * (y - ys[i]) / (ys[i + 1] - ys[i]);
      return 0.f;
    };
    for (float y = ys[0] + 1; y < ys[7]; y += 2) rails.box(rx, y, height(y), 0.08f, 0.08f, 0.9f, kWhite);
    for (int i = 0; i < 7; ++i)
      rails.beam({rx, ys[i], zs[i] + 0.9f}, {rx, ys[i + 1], zs[i + 1] + 0.9f}, 0.07f, kStop);
  }
  g->addChild(rails.geode());
  // The stop on the slope and the stop at the exit.
  const osg::Vec2 s1(c.x() + w + 1, y0 + run * 0.6f - 1), s2(c.x() + w + 1, ys[7] + 1);
  line(g.get(), "mr_1s01", {c.x() - w, y0 + run * 0.6f}, {c.x() + w, y0 + run * 0.6f}, &s1, kStop,
       rise * 0.6f);
  line(g.get(), "mr_1s02", {c.x() - w, ys[7] + 2}, {c.x() + w, ys[7] + 2}, &s2, kStop);
  return g;
}

osg::ref_ptr<osg::Group> named(const char* name) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(name);
  return g;
}

// The grass round the asphalt, out to the horizon's buildings, and the
// kerbed grass verges along the ground's sides.
void addGrass(osg::Group* ground) {
  const float x0 = -80, x1 = 80, y0 = -30, y1 = 140, far = 400;
  ground->addChild(flat(-far, -far, far, y0, 0, kGrass).get());
  ground->addChild(flat(-far, y1, far, far, 0, kGrass).get());
  ground->addChild(flat(-far, y0, x0, y1, 0, kGrass).get());
  ground->addChild(flat(x1, y0, far, y1, 0, kGrass).get());
  Shapes kerbs;
  for (float side : {-1.f, 1.f}) {
    // A verge from y -10 to 130 along each side, 6 wide, a kerb round it.
    const float inner = side * 66, outer = side * 80, cx = (inner + outer) / 2;
    ground->addChild(flat(std::min(inner, outer), -10, std::max(inner, outer), 130, 0.12f, kGrass).get());
    kerbs.box(inner, 60, 0, 0.25f, 140, 0.15f, kKerb);
    kerbs.box(cx, -10, 0, 14, 0.25f, 0.15f, kKerb);
    kerbs.box(cx, 130, 0, 14, 0.25f, 0.15f, kKerb);
  }
  // The kerb along the fence.
  kerbs.box(0, y0 + 0.3f, 0, x1 - x0, 0.3f, 0.15f, kKerb);
  kerbs.box(0, y1 - 0.3f, 0, x1 - x0, 0.3f, 0.15f, kKerb);
  ground->addChild(kerbs.geode());
}

// What stands round the exam ground without being driven into: the town's
// houses beyond the fence, trees on the grass, and the cones, posts and
// numbered boards of the exercise areas. By day, at night (dark walls) and
// the lit windows of the evening.
enum class Light { DAY, NIGHT, WINDOWS };
osg::ref_ptr<osg::Group> surroundings(const char* name, Light light) {
  osg::ref_ptr<osg::Group> g = named(name);
  Shapes s;
  const bool night = light == Light::NIGHT;
  struct House {
    float x, y, sx, sy;
    int floors;
    osg::Vec4 wall;
  };
  const House houses[] = {{-115, 20, 14, 40, 5, {0.78f, 0.72f, 0.60f, 1}},
                          {-118, 90, 16, 30, 9, {0.70f, 0.74f, 0.78f, 1}},
                          {112, 30, 14, 36, 5, {0.80f, 0.62f, 0.52f, 1}},
                          {115, 105, 18, 28, 12, {0.86f, 0.84f, 0.78f, 1}},
                          {-30, 178, 40, 14, 5, {0.74f, 0.66f, 0.56f, 1}},
                          {35, 180, 30, 14, 9, {0.68f, 0.70f, 0.74f, 1}},
                          {-40, -70, 36, 12, 5, {0.82f, 0.76f, 0.64f, 1}},
                          {40, -72, 30, 14, 9, {0.72f, 0.72f, 0.76f, 1}}};
  for (const House& h : houses) {
    if (light == Light::WINDOWS) {
      house(s, h.x, h.y, h.sx, h.sy, h.floors, h.wall, kLitWindow, false, true);
    } else {
      const osg::Vec4 wall = night ? osg::Vec4(h.wall.r() * 0.35f, h.wall.g() * 0.35f, h.wall.b() * 0.4f, 1) : h.wall;
      house(s, h.x, h.y, h.sx, h.sy, h.floors, wall, kGlass, true, !night);
    }
  }
  if (light != Light::WINDOWS) {
    // Trees: rows along the fence outside, groups on the verges inside.
    int n = 0;
    for (float y = -40; y <= 150; y += 9) {
      tree(s, -86, y, 0.9f + 0.2f * (n % 3), n % 2 == 0, night);
      tree(s, 86, y + 4, 0.9f + 0.2f * ((n + 1) % 3), n % 2 == 1, night);
      ++n;
    }
    for (float x = -70; x <= 70; x += 10) {
      tree(s, x, 146, 1.0f + 0.15f * (n % 3), n % 3 == 0, night);
      tree(s, x + 5, -36, 1.0f + 0.15f * ((n + 2) % 3), n % 3 == 1, night);
      ++n;
    }
    for (float y = 0; y <= 120; y += 15) {
      tree(s, -73, y, 0.8f, false, night);
      tree(s, 73, y + 7, 0.8f, false, night);
    }
    // Cones at the outlines' corners and either side of the entries and
    // exits; striped posts at the outer corners.
    struct Outline {
      float cx, cy, halfW, halfL;
      int number;
    };
    const Outline outlines[] = {{40, 40, 5, 12, 3}, {40, 95, 5, 12, 4}, {0, 100, 6, 14, 5}};
    for (const Outline& o : outlines) {
      const float x0 = o.cx - o.halfW, x1 = o.cx + o.halfW, y0 = o.cy - o.halfL, y1 = o.cy + o.halfL;
      for (float x : {x0 - 0.6f, x1 + 0.6f}) markingPost(s, x, y1 + 0.6f);
      for (float x : {x0 - 0.6f, x0 + 3.6f, x1 - 3.6f, x1 + 0.6f}) trafficCone(s, x, y0 - 0.6f);
      for (float y = y0 + 4; y < y1; y += 4) {
        trafficCone(s, x0 - 0.6f, y);
        trafficCone(s, x1 + 0.6f, y);
      }
      // The area's board: a blue plate on two posts beside the entry.
      const float bx = x0 - 2.5f, by = y0 - 1.5f;
      s.box(bx - 0.5f, by, 0, 0.08f, 0.08f, 2.2f, kWhite);
      s.box(bx + 0.5f, by, 0, 0.08f, 0.08f, 2.2f, kWhite);
      s.box(bx, by - 0.06f, 1.4f, 1.3f, 0.06f, 0.9f, osg::Vec4(0.1f, 0.3f, 0.7f, 1));
      // Its number in white bars: as many as the exercise's number.
      for (int i = 0; i < o.number; ++i)
        s.box(bx - 0.4f + 0.2f * i, by - 0.1f, 1.55f, 0.08f, 0.02f, 0.6f, kWhite);
    }
    // The U-turn's outline runs along x, open to the west.
    for (float x = -16; x <= 16; x += 4) {
      trafficCone(s, x, 29.4f);
      trafficCone(s, x, 52.6f);
    }
    for (float y : {29.4f, 52.6f}) {
      markingPost(s, -16.6f, y);
      markingPost(s, 16.6f, y);
    }
    s.box(-20, 27.5f, 0, 0.08f, 0.08f, 2.2f, kWhite);
    s.box(-19, 27.5f, 0, 0.08f, 0.08f, 2.2f, kWhite);
    s.box(-19.5f, 27.44f, 1.4f, 1.3f, 0.06f, 0.9f, osg::Vec4(0.1f, 0.3f, 0.7f, 1));
    for (int i = 0; i < 2; ++i) s.box(-19.9f + 0.2f * i, 27.4f, 1.55f, 0.08f, 0.02f, 0.6f, kWhite);
    // The hill start's board.
    s.box(-57, 38, 0, 0.08f, 0.08f, 2.2f, kWhite);
    s.box(-56, 38, 0, 0.08f, 0.08f, 2.2f, kWhite);
    s.box(-56.5f, 37.94f, 1.4f, 1.3f, 0.06f, 0.9f, osg::Vec4(0.1f, 0.3f, 0.7f, 1));
    s.box(-56.5f, 37.9f, 1.55f, 0.08f, 0.02f, 0.6f, kWhite);
  }
  g->addChild(s.geode());
  return g;
}

// The inspectors' booth, the driving school's office and its garages: on
// the asphalt south of the start, solid to the car.
osg::ref_ptr<osg::Group> schoolBuildings() {
  osg::ref_ptr<osg::Group> g = named("gai");
  Shapes s;
  // The booth: white walls, a blue roof, glass all round.
  s.box(-20, -15, 0, 6, 4, 3, osg::Vec4(0.85f, 0.85f, 0.8f, 1));
  s.box(-20, -15, 3, 6.4f, 4.4f, 0.3f, osg::Vec4(0.2f, 0.35f, 0.6f, 1));
  s.box(-20, -17.03f, 1.1f, 5, 0.1f, 1.3f, kGlass);
  s.box(-20, -12.97f, 1.1f, 5, 0.1f, 1.3f, kGlass);
  // The office: two floors, a band of windows on each, a door and a sign.
  const osg::Vec4 wall(0.90f, 0.86f, 0.74f, 1);
  s.box(-52, -22, 0, 22, 9, 7, wall);
  s.box(-52, -22, 7, 22.6f, 9.6f, 0.4f, osg::Vec4(0.45f, 0.3f, 0.25f, 1));
  for (float z : {1.0f, 4.2f})
    for (int i = 0; i < 6; ++i) s.box(-61.5f + 3.8f * i, -17.45f, z, 2.2f, 0.1f, 1.6f, kGlass);
  s.box(-52, -17.45f, 0, 1.6f, 0.12f, 2.3f, osg::Vec4(0.35f, 0.22f, 0.12f, 1));
  s.box(-52, -17.4f, 2.6f, 6, 0.1f, 0.8f, osg::Vec4(0.1f, 0.3f, 0.7f, 1));
  // The garages: a row of six under one flat roof, each with its door.
  const osg::Vec4 brick(0.62f, 0.36f, 0.28f, 1), door(0.55f, 0.58f, 0.60f, 1);
  s.box(45, -24, 0, 27, 7, 3, brick);
  s.box(45, -24, 3, 27.4f, 7.6f, 0.25f, osg::Vec4(0.3f, 0.3f, 0.32f, 1));
  for (int i = 0; i < 6; ++i) s.box(33.75f + 4.5f * i, -20.45f, 0, 3.2f, 0.1f, 2.5f, door);
  g->addChild(s.geode());
  return g;
}

// The fence round the ground: posts every 2.5 units, a low plinth and
// three rails of mesh-green steel.
osg::ref_ptr<osg::Group> fence() {
  osg::ref_ptr<osg::Group> g = named("zabor");
  const osg::Vec4 steel(0.22f, 0.38f, 0.26f, 1), plinth(0.55f, 0.55f, 0.52f, 1);
  Shapes s;
  const float x0 = -80, x1 = 80, y0 = -30, y1 = 140;
  auto side = [&](osg::Vec2 a, osg::Vec2 b) {
    const osg::Vec2 d = b - a;
    const int posts = static_cast<int>(d.length() / 2.5f);
    for (int i = 0; i <= posts; ++i) {
      const osg::Vec2 p = a + d * (static_cast<float>(i) / posts);
      s.box(p.x(), p.y(), 0, 0.1f, 0.1f, 2.0f, steel);
    }
    const osg::Vec2 m = (a + b) * 0.5f;
    const bool alongX = std::fabs(d.x()) > std::fabs(d.y());
    const float len = d.length();
    s.box(m.x(), m.y(), 0, alongX ? len : 0.2f, alongX ? 0.2f : len, 0.3f, plinth);
    for (float z : {0.8f, 1.4f, 1.95f}) s.box(m.x(), m.y(), z, alongX ? len : 0.05f, alongX ? 0.05f : len, 0.05f, steel);
    // The mesh: thin uprights between the posts.
    for (float t = 0.3f; t < len; t += 0.6f) {
      const osg::Vec2 p = a + d * (t / len);
      s.box(p.x(), p.y(), 0.3f, 0.02f, 0.02f, 1.65f, steel);
    }
  };
  side({x0, y0}, {x1, y0});
  side({x0, y1}, {x1, y1});
  side({x0, y0}, {x0, y1});
  side({x1, y0}, {x1, y1});
  g->addChild(s.geode());
  return g;
}

void writeExamGround(demo::DemoWriter& w) {
  osg::ref_ptr<osg::Group> ground = named("pkr0base");
  ground->addChild(flat(-80, -30, 80, 140, 0, kAsphalt).get());
  addGrass(ground.get());
  w.model(kDir + "01__base/pkr0base.ive", ground.get());

  w.model(kDir + "est_-_01/_all-est.ive", overpass({-50, 55}).get());
  w.model(kDir + "rzv_-_01/_all-rzv.ive", uTurnArea().get());
  const AreaPlan plans[] = {{"par", "pkr_par_base", 3, {40, 40}, 5, 12, 6, 3},
                            {"box", "pkr_box_base", 4, {40, 95}, 5, 12, 6, 3},
                            {"zme", "pkr_zme_base", 5, {0, 100}, 6, 14, 4, 5}};
  for (const AreaPlan& p : plans) {
    const std::string folder = std::string(p.file) + "_-_01/";
    w.model(kDir + folder + "_all-" + p.file + ".ive", area(p).get());
  }
  // The snake's cones near the eye.
  osg::ref_ptr<osg::Group> cones = named("_dop-zme");
  Shapes snake;
  for (int i = 0; i < 5; ++i) trafficCone(snake, i % 2 ? 2.5f : -2.5f, 90 + 5 * i);
  cones->addChild(snake.geode());
  w.model(kDir + "zme_-_01/_dop-zme.ive", cones.get());

  // Flags at the areas' corners: each a pole the apparatus can knock down.
  osg::ref_ptr<osg::Group> flags = named("pkr0flag");
  const osg::Vec2 corners[] = {{-17.5f, 53.5f}, {17.5f, 53.5f}, {34, 27}, {46, 27}, {34, 82}, {46, 82}, {-7, 85}, {7, 85}};
  for (const osg::Vec2& p : corners) {
    osg::ref_ptr<osg::Group> flag = new osg::Group;
    flag->addChild(boxModel(0.06f, 0.06f, 1.4f, kPaint).get());
    flag->addChild(at(boxModel(0.02f, 0.5f, 0.3f, kStop).get(), osg::Vec3(0, 0.25f, 1.1f)).get());
    flags->addChild(at(flag.get(), osg::Vec3(p.x(), p.y(), 0)).get());
  }
  w.model(kDir + "flags_01/pkr0flag.ive", flags.get());

  // The houses around and the trees and markings: by day, and the
  // evening's pair (walls and lit windows).
  w.model(kDir + "d_bld_01/d_bldpkr.ive", surroundings("d_bldpkr", Light::DAY).get());
  w.model(kDir + "n_bld_01/n_bldpkr.ive", surroundings("n_bldpkr", Light::NIGHT).get());
  w.model(kDir + "n_bld_01/l_bldpkr.ive", surroundings("l_bldpkr", Light::WINDOWS).get());

  w.model(kDir + "gai/gai.ive", schoolBuildings().get());
  w.model(kDir + "zabor/zabor.ive", fence().get());

  // The street lamps' places (x y z angle kind): along the verges, their
  // arms over the asphalt, and by the office.
  std::string lamps;
  char line[64];
  for (float y = 0; y <= 120; y += 20) {
    std::snprintf(line, sizeof line, "%.1f %.1f 0 0 0\n", -67.5f, y);
    lamps += line;
    std::snprintf(line, sizeof line, "%.1f %.1f 0 3.14159 0\n", 67.5f, y + 10);
    lamps += line;
  }
  for (float x : {-35.f, 0.f, 25.f}) {
    std::snprintf(line, sizeof line, "%.1f %.1f 0 1.5708 0\n", x, -27.5f);
    lamps += line;
  }
  w.text(kDir + "fonar_01/g_fonari.txt", lamps);
}

const bool examGroundRegistered = demo::registerStep("exam ground", 97, &writeExamGround);

}  // namespace
