// The island: the sea, the island's ground with its hills, the helicopter
// pad on a headland at height 141 by the sea north of it (where the island
// scene stands the helicopter), a low islet under the parked aircraft's
// plateau at height 70 with the level headland of the sites south of it,
// and the markers of a flown helicopter.
//
// The island scene draws this model 1.4 times larger about its bounding
// centre with lighting off, so it is built in scene units / 1.4 round the
// origin (the sea floor balances the hills) and its light is in its colours.
#include <osg/Geode>
#include <osg/Geometry>

#include <algorithm>
#include <cmath>
#include <string>

#include "DemoWriter.h"

namespace {

constexpr float kScale = 1.4f;
const osg::Vec2 kPad(-5049, -1982);
constexpr float kPadHeight = 141;
const osg::Vec2 kAircraft(-5547 * kScale, 3226 * kScale);
constexpr float kAircraftHeight = 50 * kScale;
// Where the island scene stands its three sites (the bureau, the truck base
// and the truck ground), at the aircraft's height.
const osg::Vec2 kSites(-5640 * kScale, 2524 * kScale);
constexpr float kSea = 14000;  // half the sea's side

float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// Height above the sea (scene units) at a scene point: the main island
// south of the pad, the islet of the aircraft, both levelled where the
// scene stands things.
float height(float x, float y) {
  const float dx = (x + 5600) / 2600, dy = (y + 4800) / 3600;
  const float d2 = dx * dx + dy * dy;
  float main = 175 * (1 - d2) - 22 + 30 * std::sin(x / 370) * std::cos(y / 450) * (1 - d2) +
               14 * std::sin((x + y) / 230);
  const float pad = (kPad - osg::Vec2(x, y)).length();
  main = kPadHeight - 0.05f + (main - kPadHeight + 0.05f) * smooth(45, 320, pad);
  const float ex = (x - kAircraft.x()) / 1100, ey = (y - kAircraft.y()) / 800;
  float islet = 110 * (1 - ex * ex - ey * ey) - 25 + 6 * std::sin(x / 90);
  const float plane = (kAircraft - osg::Vec2(x, y)).length();
  islet = kAircraftHeight - 0.05f + (islet - kAircraftHeight + 0.05f) * smooth(260, 600, plane);
  // the headland of the sites, south of the plateau
  const float hx = (x - kSites.x()) / 650, hy = (y - kSites.y()) / 480;
  float headland = 100 * (1 - hx * hx - hy * hy) - 25 + 5 * std::sin(y / 70);
  const float sites = (kSites - osg::Vec2(x, y)).length();
  headland = kAircraftHeight - 0.05f + (headland - kAircraftHeight + 0.05f) * smooth(120, 420, sites);
  // the sea floor stays shallow: the model's depth must not outgrow its hills
  return std::max({main, islet, headland, -30.f});
}

osg::Vec4 groundColour(float h, float slope) {
  osg::Vec4 c = h < 5 ? osg::Vec4(0.76f, 0.70f, 0.50f, 1) : osg::Vec4(0.30f, 0.46f, 0.20f, 1);
  if (h > 110) c = c * (1 - smooth(110, 170, h)) + osg::Vec4(0.36f, 0.42f, 0.26f, 1) * smooth(110, 170, h);
  // steep sides show their rock
  const float rock = smooth(0.45f, 0.9f, slope);
  return c * (1 - rock) + osg::Vec4(0.48f, 0.45f, 0.42f, 1) * rock;
}

void addGrid(osg::Geometry* g, float x0, float y0, float x1, float y1, float cell, float& top) {
  osg::Vec3Array* v = static_cast<osg::Vec3Array*>(g->getVertexArray());
  osg::Vec4Array* c = static_cast<osg::Vec4Array*>(g->getColorArray());
  const int nx = static_cast<int>((x1 - x0) / cell), ny = static_cast<int>((y1 - y0) / cell);
  const osg::Vec3 sun = osg::Vec3(-0.4f, -0.5f, 0.75f) / osg::Vec3(-0.4f, -0.5f, 0.75f).length();
  for (int j = 0; j < ny; ++j) {
    const unsigned first = v->size();
    for (int i = 0; i <= nx; ++i) {
      for (int k : {j + 1, j}) {
        const float x = x0 + i * cell, y = y0 + k * cell;
        const float h = height(x, y);
        const float hx = height(x + 5, y) - height(x - 5, y), hy = height(x, y + 5) - height(x, y - 5);
        osg::Vec3 n(-hx / 10, -hy / 10, 1);
        n.normalize();
        const float light = 0.45f + 0.65f * std::max(0.f, n * sun);
        osg::Vec4 col = groundColour(h, 1 - n.z() * n.z() > 0 ? std::sqrt(1 - n.z() * n.z()) : 0) * light;
        col.a() = 1;
        v->push_back(osg::Vec3(x, y, h) / kScale);
        c->push_back(col);
        top = std::max(top, h / kScale);
      }
    }
    g->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, first, v->size() - first));
  }
}

void addQuad(osg::Geometry* g, float x0, float y0, float x1, float y1, float z, const osg::Vec4& colour) {
  osg::Vec3Array* v = static_cast<osg::Vec3Array*>(g->getVertexArray());
  osg::Vec4Array* c = static_cast<osg::Vec4Array*>(g->getColorArray());
  const unsigned first = v->size();
  for (const osg::Vec2& p : {osg::Vec2(x0, y0), osg::Vec2(x1, y0), osg::Vec2(x1, y1), osg::Vec2(x0, y1)}) {
    v->push_back(osg::Vec3(p.x(), p.y(), z) / kScale);
    c->push_back(colour);
  }
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, first, 4));
}

// A filled disc (or a ring from r0) at height z.
void addDisc(osg::Geometry* g, const osg::Vec2& at, float r0, float r1, float z, const osg::Vec4& colour) {
  osg::Vec3Array* v = static_cast<osg::Vec3Array*>(g->getVertexArray());
  osg::Vec4Array* c = static_cast<osg::Vec4Array*>(g->getColorArray());
  const unsigned first = v->size();
  const int n = 48;
  for (int i = 0; i <= n; ++i) {
    const float a = 2 * osg::PIf * i / n;
    for (float r : {r1, r0}) {
      v->push_back(osg::Vec3(at.x() + r * std::cos(a), at.y() + r * std::sin(a), z) / kScale);
      c->push_back(colour);
    }
  }
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, first, v->size() - first));
}

// The pad: a concrete disc with its yellow ring and the white H, the bar
// across the helicopter's length (north-south).
void addPad(osg::Geometry* g) {
  const float z = kPadHeight;
  addDisc(g, kPad, 0, 14, z + 0.01f, osg::Vec4(0.55f, 0.54f, 0.52f, 1));
  addDisc(g, kPad, 11, 12, z + 0.02f, osg::Vec4(0.95f, 0.78f, 0.1f, 1));
  const osg::Vec4 white(0.95f, 0.95f, 0.93f, 1);
  const float x = kPad.x(), y = kPad.y();
  addQuad(g, x - 3.5f, y - 5, x - 2.3f, y + 5, z + 0.02f, white);
  addQuad(g, x + 2.3f, y - 5, x + 3.5f, y + 5, z + 0.02f, white);
  addQuad(g, x - 2.3f, y - 0.6f, x + 2.3f, y + 0.6f, z + 0.02f, white);
}

osg::ref_ptr<osg::Node> island() {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  g->setVertexArray(new osg::Vec3Array);
  g->setColorArray(new osg::Vec4Array, osg::Array::BIND_PER_VERTEX);
  float top = 0;
  addGrid(g.get(), -8400, -8600, -2800, -900, 40, top);
  addGrid(g.get(), -9100, 2920, -6000, 5400, 40, top);
  addPad(g.get());
  // near the colour the main camera clears to, past the far plane
  addQuad(g.get(), -kSea, -kSea, kSea, kSea, 0, osg::Vec4(0.18f, 0.32f, 0.42f, 1));
  // Under the sea, as deep as the hills are high: the model's centre stays
  // at the origin, where the scene expects it.
  addQuad(g.get(), -kSea, -kSea, kSea, kSea, -top * kScale, osg::Vec4(0.05f, 0.1f, 0.15f, 1));
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName("water_island");
  geode->addDrawable(g);
  return geode;
}

void writeIsland(demo::DemoWriter& w) {
  w.model("_kvo_dds/_-_03/water_island_ive_dds/master.ive", island().get());
  // The island edition's helicopter, flown by the user.
  w.text("____hcop.txt", "");
  w.text("____ahcop.txt", "");
}

const bool islandRegistered = demo::registerStep("island", 98, &writeIsland);

}  // namespace
