// The island's three sites on the headland south of the parked aircraft,
// each in its own frame (the island scene places and scales it by 1.4):
// the bureau "kb92" (its building and its paved apron, drawn unlit in
// their own colours), the truck base "akb" (garages, the gauge arches over
// the lane, the yard and its kerbs) and the truck ground of site 5 (the
// title board, the fence, the exercise flags, the ramp and the ground it
// all stands on).
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>

#include <cmath>
#include <string>

#include "CarShapes.h"
#include "DemoWriter.h"

namespace {

using demo::addBox;
using demo::addCylinder;

const osg::Vec4 kAsphalt(0.33f, 0.33f, 0.34f, 1), kConcrete(0.62f, 0.61f, 0.58f, 1);
const osg::Vec4 kSiteWhite(0.93f, 0.93f, 0.9f, 1), kSiteRed(0.78f, 0.1f, 0.08f, 1), kSiteGlass(0.12f, 0.17f, 0.22f, 1);

osg::ref_ptr<osg::Geode> siteNamed(const char* name) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setName(name);
  return g;
}

// A flat plate on the ground, a hair above it.
void addPlate(osg::Geode* g, float x0, float y0, float x1, float y1, float z, const osg::Vec4& colour) {
  addBox(g, {x0, y0, z - 0.02f}, {x1, y1, z}, colour);
}

// --- kb92: the bureau (drawn unlit: its light is in its colours) ---

osg::ref_ptr<osg::Node> bureau() {
  osg::ref_ptr<osg::Geode> g = siteNamed("pkb92");
  const float hx = 7, hy = 3.5f, h = 5;
  addBox(g.get(), {-hx, -hy, 0}, {hx, hy, h}, osg::Vec4(0.80f, 0.72f, 0.58f, 1));  // brick
  addBox(g.get(), {-hx - 0.15f, -hy - 0.15f, h}, {hx + 0.15f, hy + 0.15f, h + 0.3f}, osg::Vec4(0.3f, 0.3f, 0.32f, 1));
  // two rows of window bands on the long faces, a shade on the short ones
  for (float z : {1.0f, 3.0f})
    for (float side : {-1.f, 1.f}) {
      addBox(g.get(), {-hx + 0.6f, side * hy - 0.05f, z}, {hx - 0.6f, side * hy + 0.05f, z + 1.1f}, kSiteGlass);
      addBox(g.get(), {side * hx - 0.05f, -hy + 0.8f, z}, {side * hx + 0.05f, hy - 0.8f, z + 1.1f},
             osg::Vec4(0.18f, 0.22f, 0.27f, 1));
    }
  // the entrance with its canopy on the south face
  addBox(g.get(), {-1, -hy - 0.1f, 0}, {1, -hy + 0.05f, 2.2f}, osg::Vec4(0.25f, 0.16f, 0.1f, 1));
  addBox(g.get(), {-1.6f, -hy - 1.4f, 2.4f}, {1.6f, -hy, 2.6f}, osg::Vec4(0.5f, 0.5f, 0.52f, 1));
  // the name plate over the canopy
  addBox(g.get(), {-2.4f, -hy - 0.12f, 2.8f}, {2.4f, -hy - 0.02f, 3.5f}, osg::Vec4(0.1f, 0.25f, 0.6f, 1));
  return g;
}

osg::ref_ptr<osg::Node> bureauApron() {
  osg::ref_ptr<osg::Geode> g = siteNamed("pkb_hide");
  addPlate(g.get(), -16, -12, 16, 10, 0.02f, kAsphalt);
  // parking bays before the entrance
  for (int i = -4; i <= 4; ++i) addPlate(g.get(), i * 2.f - 0.06f, -11, i * 2.f + 0.06f, -7.5f, 0.04f, kSiteWhite);
  return g;
}

// --- akb: the truck base ---

osg::ref_ptr<osg::Node> garages() {
  osg::ref_ptr<osg::Geode> g = siteNamed("akb_base");
  const float hx = 8, y0 = 4, y1 = 10, h = 3.5f;
  addBox(g.get(), {-hx, y0, 0}, {hx, y1, h}, osg::Vec4(0.7f, 0.7f, 0.66f, 1));
  addBox(g.get(), {-hx - 0.2f, y0 - 0.6f, h}, {hx + 0.2f, y1 + 0.2f, h + 0.25f}, osg::Vec4(0.35f, 0.38f, 0.4f, 1));
  // four gates towards the yard
  for (int i = 0; i < 4; ++i) {
    const float x = -hx + 2 + i * 4;
    addBox(g.get(), {x - 1.4f, y0 - 0.06f, 0}, {x + 1.4f, y0 + 0.02f, 2.8f}, osg::Vec4(0.2f, 0.35f, 0.25f, 1));
  }
  return g;
}

// Red and white portals over the lane: a truck's gauge.
osg::ref_ptr<osg::Node> gaugeArches() {
  osg::ref_ptr<osg::Geode> g = siteNamed("akb_dugi");
  for (int i = 0; i < 3; ++i) {
    const float y = -6 + i * 4.f, half = 1.9f, top = 2.6f;
    for (float side : {-1.f, 1.f})
      for (int s = 0; s < 4; ++s)
        addBox(g.get(), {side * half - 0.1f, y - 0.1f, s * top / 4}, {side * half + 0.1f, y + 0.1f, (s + 1) * top / 4},
               s % 2 ? kSiteWhite : kSiteRed);
    for (int s = 0; s < 6; ++s)
      addBox(g.get(), {-half - 0.1f + s * (2 * half + 0.2f) / 6, y - 0.1f, top},
             {-half - 0.1f + (s + 1) * (2 * half + 0.2f) / 6, y + 0.1f, top + 0.2f}, s % 2 ? kSiteWhite : kSiteRed);
  }
  return g;
}

osg::ref_ptr<osg::Node> baseYard() {
  osg::ref_ptr<osg::Geode> g = siteNamed("akb_plan");
  addPlate(g.get(), -12, -10, 12, 10.5f, 0.02f, kConcrete);
  // the lane under the arches, its edges painted
  for (float x : {-2.2f, 2.2f}) addPlate(g.get(), x - 0.08f, -9, x + 0.08f, 3, 0.04f, kSiteWhite);
  return g;
}

osg::ref_ptr<osg::Node> yardKerbs() {
  osg::ref_ptr<osg::Geode> g = siteNamed("akb_hide");
  const osg::Vec4 kerb(0.75f, 0.75f, 0.72f, 1);
  addBox(g.get(), {-12.2f, -10.2f, 0}, {-12, 10.5f, 0.2f}, kerb);
  addBox(g.get(), {12, -10.2f, 0}, {12.2f, 10.5f, 0.2f}, kerb);
  // the south side open where the lane leaves the yard
  addBox(g.get(), {-12.2f, -10.2f, 0}, {-3, -10, 0.2f}, kerb);
  addBox(g.get(), {3, -10.2f, 0}, {12.2f, -10, 0.2f}, kerb);
  return g;
}

// --- site 5: the truck ground ---

constexpr float kGroundX = 17, kGroundY = 12;

osg::ref_ptr<osg::Node> titleBoard() {
  osg::ref_ptr<osg::Geode> g = siteNamed("s5_title");
  const float y = -kGroundY - 1.5f;
  for (float x : {-3.f, 3.f}) addCylinder(g.get(), {x, y, 1.6f}, 0.1f, 3.2f, {0, 0, 1}, osg::Vec4(0.4f, 0.4f, 0.42f, 1));
  addBox(g.get(), {-3.6f, y - 0.06f, 2.2f}, {3.6f, y + 0.06f, 3.8f}, osg::Vec4(0.08f, 0.28f, 0.62f, 1));
  addBox(g.get(), {-3.3f, y - 0.1f, 2.8f}, {3.3f, y - 0.06f, 3.2f}, kSiteWhite);  // the lettering's band
  return g;
}

osg::ref_ptr<osg::Node> fence() {
  osg::ref_ptr<osg::Geode> g = siteNamed("s5_zabor");
  const osg::Vec4 post(0.35f, 0.36f, 0.35f, 1), mesh(0.55f, 0.6f, 0.55f, 1);
  auto side = [&](const osg::Vec2& a, const osg::Vec2& b) {
    const osg::Vec2 d = b - a;
    const int n = static_cast<int>(d.length() / 2.5f);
    for (int i = 0; i <= n; ++i) {
      const osg::Vec2 p = a + d * (static_cast<float>(i) / n);
      addBox(g.get(), {p.x() - 0.06f, p.y() - 0.06f, 0}, {p.x() + 0.06f, p.y() + 0.06f, 1.4f}, post);
    }
    const osg::Vec2 lo(std::fmin(a.x(), b.x()) - 0.02f, std::fmin(a.y(), b.y()) - 0.02f);
    const osg::Vec2 hi(std::fmax(a.x(), b.x()) + 0.02f, std::fmax(a.y(), b.y()) + 0.02f);
    addBox(g.get(), {lo.x(), lo.y(), 0.1f}, {hi.x(), hi.y(), 1.3f}, mesh);
  };
  const float X = kGroundX, Y = kGroundY;
  side({-X, -Y}, {-4, -Y});  // the gate's gap in the south side
  side({4, -Y}, {X, -Y});
  side({X, -Y}, {X, Y});
  side({X, Y}, {-X, Y});
  side({-X, Y}, {-X, -Y});
  return g;
}

// One child per flag, so the ground's flags can be knocked down one by one.
osg::ref_ptr<osg::Node> flags() {
  osg::ref_ptr<osg::Group> group = new osg::Group;
  group->setName("s5_flags");
  int n = 0;
  auto flag = [&](float x, float y) {
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->setName("flag" + std::to_string(n++));
    addCylinder(g.get(), {x, y, 0.6f}, 0.03f, 1.2f, {0, 0, 1}, kSiteWhite);
    addBox(g.get(), {x, y - 0.01f, 0.85f}, {x + 0.4f, y + 0.01f, 1.15f}, kSiteRed);
    group->addChild(g.get());
  };
  // a slalom along the ground's north half and a box to park in
  for (int i = 0; i < 6; ++i) flag(-12 + i * 4.f, i % 2 ? 7.5f : 4.5f);
  for (float x : {8.f, 12.f})
    for (float y : {-6.f, -1.f}) flag(x, y);
  return group;
}

// A ramp a truck drives up, stops on and leaves: slope, deck, slope.
osg::ref_ptr<osg::Node> ramp() {
  osg::ref_ptr<osg::Geode> g = siteNamed("s5_estak");
  osg::ref_ptr<osg::Geometry> geo = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  const float y0 = -9, y1 = -6, h = 1.1f;
  const float xs[4] = {-13, -7, -3, 3};  // foot, top, top, foot
  const float zs[4] = {0, h, h, 0};
  auto quad = [&](const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c, const osg::Vec3& d) {
    osg::Vec3 normal = (b - a) ^ (d - a);
    normal.normalize();
    for (const osg::Vec3& p : {a, b, c, d}) {
      v->push_back(p);
      n->push_back(normal);
    }
  };
  for (int i = 0; i < 3; ++i) {
    // the driving surface, then the two sides down to the ground
    quad({xs[i], y0, zs[i]}, {xs[i + 1], y0, zs[i + 1]}, {xs[i + 1], y1, zs[i + 1]}, {xs[i], y1, zs[i]});
    quad({xs[i], y0, 0}, {xs[i + 1], y0, 0}, {xs[i + 1], y0, zs[i + 1]}, {xs[i], y0, zs[i]});
    quad({xs[i + 1], y1, 0}, {xs[i], y1, 0}, {xs[i], y1, zs[i]}, {xs[i + 1], y1, zs[i + 1]});
  }
  geo->setVertexArray(v.get());
  geo->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
  osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
  c->push_back(osg::Vec4(0.55f, 0.5f, 0.42f, 1));
  geo->setColorArray(c.get(), osg::Array::BIND_OVERALL);
  geo->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, static_cast<GLsizei>(v->size())));
  g->addDrawable(geo.get());
  // the stop line on the deck and the kerbs along its edges
  addBox(g.get(), {-5.1f, y0, h}, {-4.9f, y1, h + 0.02f}, kSiteWhite);
  for (float y : {y0 - 0.15f, y1}) addBox(g.get(), {-7, y, h}, {-3, y + 0.15f, h + 0.2f}, kSiteRed);
  return g;
}

osg::ref_ptr<osg::Node> truckGround() {
  osg::ref_ptr<osg::Geode> g = siteNamed("s5_hides");
  addPlate(g.get(), -kGroundX, -kGroundY - 3, kGroundX, kGroundY, 0.02f, kAsphalt);
  // the start line by the gate
  addPlate(g.get(), -4, -kGroundY + 1.5f, 4, -kGroundY + 1.7f, 0.04f, kSiteWhite);
  return g;
}

void writeIslandSites(demo::DemoWriter& w) {
  w.model("_kvo_data/_kb92/pkb92.ive", bureau().get());
  w.model("_kvo_data/_kb92/pkb_hide.ive", bureauApron().get());
  w.model("_kvo_data/_kb92/akb_base.ive", garages().get());
  w.model("_kvo_data/_kb92/akb_dugi.ive", gaugeArches().get());
  w.model("_kvo_data/_kb92/akb_plan.ive", baseYard().get());
  w.model("_kvo_data/_kb92/akb_hide.ive", yardKerbs().get());
  w.model("_kvo_data/__site5/s5_title.ive", titleBoard().get());
  w.model("_kvo_data/__site5/s5_zabor.ive", fence().get());
  w.model("_kvo_data/__site5/s5_flags.ive", flags().get());
  w.model("_kvo_data/__site5/s5_estak.ive", ramp().get());
  w.model("_kvo_data/__site5/s5_hides.ive", truckGround().get());
}

const bool islandSitesRegistered = demo::registerStep("island sites", 99, &writeIslandSites);

}  // namespace
