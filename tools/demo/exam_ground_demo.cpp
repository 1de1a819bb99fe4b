// The exam ground: an asphalt square with the overpass of the hill start,
// the U-turn, parallel parking, box entry and snake areas, their painted
// lines and the markers the exam judge finds by name (line ends a and b, a
// side marker c on the side the car comes from, the hill's seven zones and
// each area's base), the flags, the buildings around, the inspectors' booth
// and the fence. The car starts at the origin; the areas lie north of it.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>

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

void writeExamGround(demo::DemoWriter& w) {
  osg::ref_ptr<osg::Group> ground = named("pkr0base");
  ground->addChild(flat(-80, -30, 80, 140, 0, kAsphalt).get());
  w.model(kDir + "01__base/pkr0base.ive", ground.get());

  w.model(kDir + "est_-_01/_all-est.ive", overpass({-50, 55}).get());
  const AreaPlan plans[] = {{"rzv", "pkr_rzv_base", 2, {0, 40}, 7, 11, 4, 2},
                            {"par", "pkr_par_base", 3, {40, 40}, 5, 12, 6, 3},
                            {"box", "pkr_box_base", 4, {40, 95}, 5, 12, 6, 3},
                            {"zme", "pkr_zme_base", 5, {0, 100}, 6, 14, 4, 5}};
  for (const AreaPlan& p : plans) {
    const std::string folder = std::string(p.file) + "_-_01/";
    w.model(kDir + folder + "_all-" + p.file + ".ive", area(p).get());
  }
  // The snake's cones near the eye.
  osg::ref_ptr<osg::Group> cones = named("_dop-zme");
  for (int i = 0; i < 5; ++i)
    cones->addChild(at(boxModel(0.3f, 0.3f, 0.5f, kStop).get(), osg::Vec3(i % 2 ? 2.5f : -2.5f, 90 + 5 * i, 0)).get());
  w.model(kDir + "zme_-_01/_dop-zme.ive", cones.get());

  // Flags at the areas' corners: each a pole the apparatus can knock down.
  osg::ref_ptr<osg::Group> flags = named("pkr0flag");
  const osg::Vec2 corners[] = {{-8, 28}, {8, 28}, {34, 27}, {46, 27}, {34, 82}, {46, 82}, {-7, 85}, {7, 85}};
  for (const osg::Vec2& p : corners) {
    osg::ref_ptr<osg::Group> flag = new osg::Group;
    flag->addChild(boxModel(0.06f, 0.06f, 1.4f, kPaint).get());
    flag->addChild(at(boxModel(0.02f, 0.5f, 0.3f, kStop).get(), osg::Vec3(0, 0.25f, 1.1f)).get());
    flags->addChild(at(flag.get(), osg::Vec3(p.x(), p.y(), 0)).get());
  }
  w.model(kDir + "flags_01/pkr0flag.ive", flags.get());

  // The buildings around: by day, and the evening's pair (walls and lit windows).
  auto buildings = [&](const char* name, const osg::Vec4& colour, float height) {
    osg::ref_ptr<osg::Group> g = named(name);
    const osg::Vec3 places[] = {{-110, 20, 0}, {-110, 90, 0}, {110, 30, 0}, {110, 110, 0}, {0, 175, 0}};
    for (const osg::Vec3& p : places) g->addChild(at(boxModel(20, 30, height, colour).get(), p).get());
    return g;
  };
  w.model(kDir + "d_bld_01/d_bldpkr.ive", buildings("d_bldpkr", osg::Vec4(0.75f, 0.7f, 0.6f, 1), 18).get());
  w.model(kDir + "n_bld_01/n_bldpkr.ive", buildings("n_bldpkr", osg::Vec4(0.3f, 0.3f, 0.35f, 1), 18).get());
  w.model(kDir + "n_bld_01/l_bldpkr.ive", buildings("l_bldpkr", osg::Vec4(0.9f, 0.8f, 0.4f, 1), 0.5f).get());

  osg::ref_ptr<osg::Group> booth = named("gai");
  booth->addChild(at(boxModel(6, 4, 3, osg::Vec4(0.85f, 0.85f, 0.8f, 1)).get(), osg::Vec3(-20, -15, 0)).get());
  booth->addChild(at(boxModel(6.4f, 4.4f, 0.3f, osg::Vec4(0.2f, 0.35f, 0.6f, 1)).get(), osg::Vec3(-20, -15, 3)).get());
  w.model(kDir + "gai/gai.ive", booth.get());

  osg::ref_ptr<osg::Group> fence = named("zabor");
  const osg::Vec4 kFence(0.35f, 0.45f, 0.3f, 1);
  fence->addChild(at(boxModel(160, 0.2f, 2, kFence).get(), osg::Vec3(0, -30, 0)).get());
  fence->addChild(at(boxModel(160, 0.2f, 2, kFence).get(), osg::Vec3(0, 140, 0)).get());
  fence->addChild(at(boxModel(0.2f, 170, 2, kFence).get(), osg::Vec3(-80, 55, 0)).get());
  fence->addChild(at(boxModel(0.2f, 170, 2, kFence).get(), osg::Vec3(80, 55, 0)).get());
  w.model(kDir + "zabor/zabor.ive", fence.get());
}

const bool registered = demo::registerStep("exam ground", 97, &writeExamGround);

}  // namespace
