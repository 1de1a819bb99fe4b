// The island's helicopter: each part a model of its own as the island scene
// reads them from "_kvo_data/_hcop_01/", in the body's frame (x forward,
// y left, z up, the skids on z 0): the exterior, the main and tail rotors
// turning about their own centres, the cockpit interior seen from the eye
// at (1.1, 0.25, 1.6), two blur images of each rotor, the running hub, the
// collective lever's indicator, the horizon ball, the rocket and the four
// sounds (16-bit mono wav, 22050 Hz).
#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Material>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <kvo/rand15.h>
#include "DemoWriter.h"
#include "SoundShapes.h"

namespace {

using demo::edges;
using demo::noise;
using demo::tone;

const osg::Vec4 kWhite(0.92f, 0.92f, 0.9f, 1.f);
const osg::Vec4 kBlue(0.1f, 0.22f, 0.48f, 1.f);
const osg::Vec4 kBelly(0.55f, 0.57f, 0.6f, 1.f);
const osg::Vec4 kGlass(0.1f, 0.16f, 0.22f, 1.f);
const osg::Vec4 kMetal(0.18f, 0.18f, 0.2f, 1.f);
const osg::Vec4 kSteel(0.6f, 0.62f, 0.64f, 1.f);
const osg::Vec4 kPanel(0.12f, 0.12f, 0.13f, 1.f);
const osg::Vec4 kBezel(0.05f, 0.05f, 0.055f, 1.f);
const osg::Vec4 kFace(0.02f, 0.02f, 0.025f, 1.f);
const osg::Vec4 kFrame(0.3f, 0.31f, 0.33f, 1.f);
const osg::Vec4 kSeat(0.25f, 0.2f, 0.15f, 1.f);
const osg::Vec4 kRed(0.9f, 0.15f, 0.1f, 1.f);
const osg::Vec4 kYellow(0.95f, 0.8f, 0.1f, 1.f);
const osg::Vec4 kAmber(1.f, 0.6f, 0.05f, 1.f);
const osg::Vec4 kGreen(0.2f, 0.85f, 0.3f, 1.f);
const std::string kDir = "_kvo_data/_hcop_01/";

// Above the eye of the view behind the tail (z 3), so its disc shows.
const osg::Vec3 kMainHub(0, 0, 3.3f);
const osg::Vec3 kTailHub(-6.6f, 0.25f, 2.2f);
constexpr float kMainRadius = 5.4f;
constexpr float kTailRadius = 0.85f;

const osg::Quat kAlongX(osg::PI_2, osg::Vec3(0, 1, 0));
const osg::Quat kAlongY(osg::PI_2, osg::Vec3(1, 0, 0));

void add(osg::Geode* g, osg::Shape* shape, const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(shape);
  d->setColor(colour);
  g->addDrawable(d);
}

osg::Box* box(const osg::Vec3& c, float sx, float sy, float sz) { return new osg::Box(c, sx, sy, sz); }

osg::Box* box(const osg::Vec3& c, float sx, float sy, float sz, const osg::Quat& q) {
  osg::Box* b = new osg::Box(c, sx, sy, sz);
  b->setRotation(q);
  return b;
}

osg::Cylinder* rod(const osg::Vec3& c, float r, float len, const osg::Quat& q) {
  osg::Cylinder* cyl = new osg::Cylinder(c, r, len);
  cyl->setRotation(q);
  return cyl;
}

// A strut between two points.
osg::Cylinder* strut(const osg::Vec3& a, const osg::Vec3& b, float r) {
  osg::Vec3 d = b - a;
  const float len = d.length();
  osg::Quat q;
  q.makeRotate(osg::Vec3(0, 0, 1), d / len);
  return rod((a + b) * 0.5f, r, len, q);
}

osg::ref_ptr<osg::Geode> named(const char* name) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->setName(name);
  return g;
}

// One cross-section of a lofted hull: an ellipse of half width w and half
// height h about (x, 0, z).
struct Station {
  float x, w, h, z;
};

float catmull(float p0, float p1, float p2, float p3, float t) {
  return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

// A smooth closed hull through the stations (nose first), each vertex
// coloured by where it lies, so the livery and the glazing follow the shape.
template <class Paint>
osg::ref_ptr<osg::Geometry> loft(const std::vector<Station>& st, Paint paint) {
  const int sub = 8, around = 120;
  std::vector<Station> rings;
  for (std::size_t i = 0; i + 1 < st.size(); ++i) {
    const Station& a = st[i ? i - 1 : 0];
    const Station& b = st[i];
    const Station& c = st[i + 1];
    const Station& d = st[std::min(i + 2, st.size() - 1)];
    for (int k = 0; k < sub; ++k) {
      const float t = float(k) / sub;
      rings.push_back({catmull(a.x, b.x, c.x, d.x, t), catmull(a.w, b.w, c.w, d.w, t), catmull(a.h, b.h, c.h, d.h, t),
                       catmull(a.z, b.z, c.z, d.z, t)});
    }
  }
  rings.push_back(st.back());
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> col = new osg::Vec4Array;
  osg::ref_ptr<osg::Geometry> geo = new osg::Geometry;
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    osg::ref_ptr<osg::DrawArrays> strip = new osg::DrawArrays(GL_QUAD_STRIP, v->size(), 2 * (around + 1));
    for (int j = 0; j <= around; ++j) {
      const float a = 2 * osg::PIf * j / around;
      for (std::size_t k : {i, i + 1}) {
        const Station& r = rings[k];
        const Station& fwd = rings[k ? k - 1 : 0];
        const Station& aft = rings[std::min(k + 1, rings.size() - 1)];
        const float dx = fwd.x - aft.x;
        // the slope of the hull along x tilts the normal towards the nose or tail
        const float slope = dx > 1e-4f ? ((fwd.w + fwd.h) - (aft.w + aft.h)) * 0.5f / dx : 0.f;
        const osg::Vec3 p(r.x, r.w * std::cos(a), r.z + r.h * std::sin(a));
        const float w = std::max(r.w, 0.01f), h = std::max(r.h, 0.01f);
        osg::Vec3 nn(-slope * 2 / (w + h), std::cos(a) / w, std::sin(a) / h);
        nn.normalize();
        if (r.w < 0.02f) nn = osg::Vec3(k == 0 && i == 0 ? 1 : -1, 0, 0);
        v->push_back(p);
        n->push_back(nn);
        col->push_back(paint(p, a));
      }
    }
    geo->addPrimitiveSet(strip);
  }
  geo->setVertexArray(v);
  geo->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
  geo->setColorArray(col, osg::Array::BIND_PER_VERTEX);
  return geo;
}

// A flat plate of thickness t in the plane y = y0 from a convex outline in
// (x, z).
osg::ref_ptr<osg::Geometry> plate(const std::vector<osg::Vec2>& outline, float y0, float t, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  osg::ref_ptr<osg::Geometry> geo = new osg::Geometry;
  for (float side : {1.f, -1.f}) {
    const unsigned first = v->size();
    for (const osg::Vec2& p : outline) {
      v->push_back(osg::Vec3(p.x(), y0 + side * t / 2, p.y()));
      n->push_back(osg::Vec3(0, side, 0));
    }
    geo->addPrimitiveSet(new osg::DrawArrays(GL_POLYGON, first, outline.size()));
  }
  const unsigned first = v->size();
  for (std::size_t i = 0; i <= outline.size(); ++i) {
    const osg::Vec2& p = outline[i % outline.size()];
    const osg::Vec2& q = outline[(i + 1) % outline.size()];
    osg::Vec3 edge(q.y() - p.y(), 0, p.x() - q.x());
    edge.normalize();
    for (float side : {1.f, -1.f}) {
      v->push_back(osg::Vec3(p.x(), y0 + side * t / 2, p.y()));
      n->push_back(-edge);
    }
  }
  geo->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, first, v->size() - first));
  osg::ref_ptr<osg::Vec4Array> col = new osg::Vec4Array;
  col->push_back(colour);
  geo->setVertexArray(v);
  geo->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
  geo->setColorArray(col, osg::Array::BIND_OVERALL);
  return geo;
}

// The livery: white over a grey belly, a blue cheat line with a red pin
// stripe along the cabin and the boom.
osg::Vec4 livery(const osg::Vec3& p) {
  const float line = 1.28f + 0.1f * std::max(0.f, -p.x() - 1.f);  // rises with the boom
  if (p.z() < 0.95f && p.x() > -2.0f) return kBelly;
  if (std::abs(p.z() - line) < 0.09f) return kBlue;
  if (std::abs(p.z() - line - 0.13f) < 0.025f) return kRed;
  return kWhite;
}

// The cabin: the glazed nose reaches back over the pilots, side windows
// and doors, and the body narrows into the boom. The nose ends short of
// x 1.9, where the first outside view looks ahead.
osg::Vec4 cabinPaint(const osg::Vec3& p, float angle) {
  const float up = std::sin(angle);
  if (p.x() > 1.0f && up > -0.55f + 0.25f * (1.85f - p.x())) return kGlass;   // windscreen and chin windows
  if (p.x() > 0.15f && p.x() < 1.0f && up > 0.05f && up < 0.8f + 0.2f * (p.x() - 0.15f)) {
    if (std::abs(p.x() - 0.6f) > 0.03f) return kGlass;                          // door windows, a post between
    return kWhite;
  }
  if (p.x() > -0.9f && p.x() < 0.05f && up > 0.15f && up < 0.7f) return kGlass;  // rear cabin windows
  return livery(p);
}

osg::ref_ptr<osg::Node> exterior() {
  osg::ref_ptr<osg::Geode> g = named("body_out");
  const std::vector<Station> hull = {
      {1.85f, 0.01f, 0.01f, 1.25f}, {1.78f, 0.35f, 0.38f, 1.27f}, {1.55f, 0.6f, 0.62f, 1.36f},
      {1.1f, 0.74f, 0.76f, 1.46f},  {0.4f, 0.8f, 0.82f, 1.52f},   {-0.5f, 0.78f, 0.8f, 1.52f},
      {-1.2f, 0.6f, 0.62f, 1.6f},   {-1.8f, 0.34f, 0.38f, 1.72f}, {-2.4f, 0.2f, 0.22f, 1.84f},
      {-4.5f, 0.15f, 0.16f, 1.93f}, {-6.6f, 0.1f, 0.11f, 2.02f},  {-6.95f, 0.06f, 0.07f, 2.04f},
      {-7.0f, 0.01f, 0.01f, 2.04f}};
  g->addDrawable(loft(hull, cabinPaint));
  // The engine cowling under the mast, with its intake and exhaust.
  const std::vector<Station> cowl = {{0.75f, 0.01f, 0.01f, 2.2f},  {0.6f, 0.36f, 0.28f, 2.28f},
                                     {0.2f, 0.46f, 0.38f, 2.32f},  {-0.8f, 0.46f, 0.38f, 2.32f},
                                     {-1.6f, 0.32f, 0.26f, 2.24f}, {-2.0f, 0.01f, 0.01f, 2.12f}};
  g->addDrawable(loft(cowl, [](const osg::Vec3& p, float) { return std::abs(p.x() - 0.55f) < 0.04f ? kMetal : kWhite; }));
  add(g, rod(osg::Vec3(-1.72f, 0, 2.3f), 0.06f, 0.4f, osg::Quat(osg::PI_2 - 0.25, osg::Vec3(0, 1, 0))), kSteel);  // exhaust
  add(g, rod(osg::Vec3(0, 0, 2.95f), 0.09f, 0.75f, osg::Quat()), kSteel);  // mast
  // Fin over the boom's end, the tail rotor on its left; a ventral fin
  // and tail skid below. Its top stays below the eye of the tail view.
  g->addDrawable(plate({{-6.0f, 1.98f}, {-6.5f, 2.75f}, {-6.82f, 2.78f}, {-6.95f, 2.02f}}, 0, 0.07f, kWhite));
  g->addDrawable(plate({{-6.55f, 1.96f}, {-6.9f, 1.5f}, {-7.0f, 1.52f}, {-6.95f, 1.98f}}, 0, 0.06f, kWhite));
  add(g, box(osg::Vec3(-6.42f, 0, 2.62f), 0.22f, 0.08f, 0.08f, osg::Quat(-0.9, osg::Vec3(0, 1, 0))), kRed);
  add(g, new osg::Sphere(osg::Vec3(-6.6f, 0.12f, 2.2f), 0.1f), kSteel);  // tail gearbox
  add(g, strut(osg::Vec3(-6.9f, 0, 1.52f), osg::Vec3(-7.15f, 0, 1.45f), 0.015f), kSteel);
  // Horizontal stabiliser with end plates.
  add(g, box(osg::Vec3(-5.2f, 0, 1.97f), 0.45f, 1.9f, 0.05f), kWhite);
  for (float y : {-0.95f, 0.95f}) add(g, box(osg::Vec3(-5.25f, y, 2.0f), 0.4f, 0.03f, 0.32f), kBlue);
  // Skids on two arched cross tubes, the fronts turned up.
  for (float y : {-1.0f, 1.0f}) {
    add(g, rod(osg::Vec3(0.15f, y, 0.06f), 0.045f, 3.5f, kAlongX), kSteel);
    add(g, strut(osg::Vec3(1.9f, y, 0.06f), osg::Vec3(2.15f, y, 0.3f), 0.045f), kSteel);
    add(g, new osg::Sphere(osg::Vec3(1.9f, y, 0.06f), 0.045f), kSteel);
    for (float x : {-0.9f, 1.0f}) {
      add(g, strut(osg::Vec3(x, y, 0.06f), osg::Vec3(x, y * 0.82f, 0.62f), 0.04f), kSteel);
      add(g, new osg::Sphere(osg::Vec3(x, y * 0.82f, 0.62f), 0.04f), kSteel);
    }
    // rocket pods on short pylons
    add(g, box(osg::Vec3(-0.2f, y * 0.95f, 1.1f), 0.4f, 0.4f, 0.05f), kBelly);
    add(g, rod(osg::Vec3(-0.1f, y * 1.2f, 0.98f), 0.13f, 1.1f, kAlongX), kBelly);
    add(g, rod(osg::Vec3(0.46f, y * 1.2f, 0.98f), 0.1f, 0.03f, kAlongX), kMetal);
  }
  for (float x : {-0.9f, 1.0f}) add(g, rod(osg::Vec3(x, 0, 0.62f), 0.04f, 1.64f, kAlongY), kSteel);
  // Lights: the beacon on the cowling, red and green at the sides.
  add(g, new osg::Sphere(osg::Vec3(-1.3f, 0, 2.58f), 0.06f), kRed);
  add(g, new osg::Sphere(osg::Vec3(-5.2f, 0.97f, 2.18f), 0.04f), kRed);
  add(g, new osg::Sphere(osg::Vec3(-5.2f, -0.97f, 2.18f), 0.04f), kGreen);
  // Some light of its own, so the white stays white on the side away from
  // the sun, as the behind-the-tail view sees it.
  osg::ref_ptr<osg::Material> m = new osg::Material;
  m->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
  m->setEmission(osg::Material::FRONT_AND_BACK, osg::Vec4(0.15f, 0.15f, 0.15f, 1));
  g->getOrCreateStateSet()->setAttributeAndModes(m);
  return g;
}

// Four blades round the hub: symmetric, so the hub is the model's centre.
osg::ref_ptr<osg::Node> mainRotor() {
  osg::ref_ptr<osg::Geode> g = named("vint");
  for (int i = 0; i < 4; ++i) {
    const osg::Quat q(osg::PI_2 * i, osg::Vec3(0, 0, 1));
    const float len = kMainRadius - 0.3f, tip = 0.3f;
    add(g, box(kMainHub + q * osg::Vec3(0.3f + (len - tip) / 2, 0, 0), len - tip, 0.28f, 0.04f, q), kMetal);
    add(g, box(kMainHub + q * osg::Vec3(kMainRadius - tip / 2, 0, 0), tip, 0.28f, 0.04f, q), kYellow);
    add(g, box(kMainHub + q * osg::Vec3(0.3f, 0, 0), 0.36f, 0.12f, 0.1f, q), kSteel);  // blade grip
  }
  add(g, rod(kMainHub, 0.22f, 0.14f, osg::Quat()), kSteel);
  return g;
}

// Two blades across the hub on the fin's left side.
osg::ref_ptr<osg::Node> tailRotor() {
  osg::ref_ptr<osg::Geode> g = named("rudder");
  const float tip = 0.12f;
  add(g, box(kTailHub, 0.13f, 0.03f, 2 * (kTailRadius - tip)), kMetal);
  for (float s : {-1.f, 1.f}) add(g, box(kTailHub + osg::Vec3(0, 0, s * (kTailRadius - tip / 2)), 0.13f, 0.03f, tip), kYellow);
  add(g, rod(kTailHub, 0.06f, 0.1f, kAlongY), kSteel);
  return g;
}

// A see-through disc of softly alternating sectors about centre, in the
// plane of the unit vectors u and v; phase turns the sectors. With
// sectors of one shade it is the faint disc the turning blades leave.
osg::ref_ptr<osg::Geometry> disc(const osg::Vec3& centre, const osg::Vec3& u, const osg::Vec3& v, float radius,
                                 float phase, float light, float dark) {
  const int n = 64;
  osg::ref_ptr<osg::Vec3Array> verts = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
  verts->push_back(centre);
  colours->push_back(osg::Vec4(0.25f, 0.25f, 0.27f, dark));
  for (int i = 0; i <= n; ++i) {
    const float a = 2 * osg::PIf * i / n;
    verts->push_back(centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a)));
    const bool bright = (static_cast<int>(std::floor((a + phase) / (osg::PIf / 4))) % 2) == 0;
    colours->push_back(bright ? osg::Vec4(0.6f, 0.6f, 0.62f, light) : osg::Vec4(0.22f, 0.22f, 0.24f, dark));
  }
  osg::ref_ptr<osg::Geometry> geo = new osg::Geometry;
  geo->setVertexArray(verts);
  geo->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
  geo->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, verts->size()));
  return geo;
}

void seeThrough(osg::Node* node) {
  osg::StateSet* ss = node->getOrCreateStateSet();
  ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
  ss->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0, 1, false));
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
}

osg::ref_ptr<osg::Node> blurDisc(const char* name, const osg::Vec3& centre, const osg::Vec3& u,
                                 const osg::Vec3& v, float radius, float phase) {
  osg::ref_ptr<osg::Geode> g = named(name);
  g->addDrawable(disc(centre, u, v, radius, phase, 0.22f, 0.12f));
  seeThrough(g.get());
  return g;
}

// A round instrument facing the pilot: bezel, dark face, ticks, and the
// needle at angle (radians from twelve o'clock, clockwise as seen).
void gauge(osg::Geode* g, float y, float z, float r, float needle, int ticks, const osg::Vec4& arc) {
  const float x = 1.665f;
  add(g, rod(osg::Vec3(x, y, z), r + 0.006f, 0.01f, kAlongX), kBezel);
  add(g, rod(osg::Vec3(x - 0.006f, y, z), r, 0.002f, kAlongX), kFace);
  for (int i = 0; i < ticks; ++i) {
    const float a = 2 * osg::PIf * i / ticks;
    const osg::Quat q(-a, osg::Vec3(1, 0, 0));
    const bool coloured = i > 0 && i < ticks / 3;
    add(g, box(osg::Vec3(x - 0.008f, y, z) + q * osg::Vec3(0, 0, r * 0.85f), 0.001f, 0.0025f, r * 0.22f, q),
        coloured ? arc : kWhite);
  }
  const osg::Quat q(-needle, osg::Vec3(1, 0, 0));
  add(g, box(osg::Vec3(x - 0.01f, y, z) + q * osg::Vec3(0, 0, r * 0.35f), 0.001f, 0.003f, r * 0.75f, q), kWhite);
  add(g, rod(osg::Vec3(x - 0.011f, y, z), 0.004f, 0.002f, kAlongX), kMetal);
}

osg::ref_ptr<osg::Node> cockpit() {
  osg::ref_ptr<osg::Geode> g = named("body_int");
  add(g, box(osg::Vec3(0.8f, 0, 0.55f), 2.0f, 1.6f, 0.05f), kPanel);  // floor
  // The cockpit view shows the panel's top row below the horizon (the
  // picture's lower edge is some 14 degrees down); the glare shield is low
  // enough that the row shows whole, with the horizon ball in the middle.
  add(g, box(osg::Vec3(1.72f, 0, 1.3f), 0.1f, 1.5f, 0.5f), kFrame);                  // panel
  add(g, box(osg::Vec3(1.675f, 0, 1.553f), 0.11f, 1.52f, 0.012f), kBezel);          // glare shield
  add(g, rod(osg::Vec3(1.62f, 0, 1.553f), 0.006f, 1.52f, kAlongY), kBezel);          // its rounded lip
  // The attitude indicator's bezel round the horizon ball.
  add(g, box(osg::Vec3(1.668f, 0.25f, 1.47f), 0.004f, 0.11f, 0.12f), kBezel);
  for (int i = 0; i < 4; ++i) {
    const osg::Quat q(osg::PI_2 * i, osg::Vec3(1, 0, 0));
    add(g, box(osg::Vec3(1.664f, 0.25f, 1.465f) + q * osg::Vec3(0, 0, 0.044f), 0.002f, 0.005f, 0.012f, q), kWhite);
  }
  // The six flight instruments round it and the engine gauges outside them
  // (left of the pilot is +y).
  gauge(g, 0.355f, 1.495f, 0.032f, 0.6f, 12, kGreen);   // airspeed
  gauge(g, 0.145f, 1.495f, 0.032f, 2.0f, 10, kWhite);   // altimeter
  gauge(g, 0.355f, 1.41f, 0.032f, 0.f, 8, kWhite);      // turn
  gauge(g, 0.25f, 1.39f, 0.032f, 0.f, 12, kWhite);      // heading
  gauge(g, 0.145f, 1.41f, 0.032f, -1.6f, 10, kWhite);   // climb
  gauge(g, 0.445f, 1.5f, 0.026f, 1.4f, 10, kGreen);     // rotor and engine speed
  gauge(g, 0.055f, 1.5f, 0.026f, 1.0f, 10, kGreen);     // torque
  gauge(g, 0.02f, 1.44f, 0.02f, 0.8f, 8, kGreen);       // temperatures and pressures
  gauge(g, 0.48f, 1.44f, 0.02f, 0.5f, 8, kGreen);
  // Warning lights over the attitude indicator.
  int i = 0;
  for (const osg::Vec4& c : {kGreen, kAmber, kRed, kAmber, kGreen}) {
    add(g, box(osg::Vec3(1.664f, 0.21f + 0.02f * i++, 1.532f), 0.003f, 0.014f, 0.009f), c * 0.75f);
  }
  for (float y : {-0.7f, 0.7f}) {  // canopy frame
    add(g, strut(osg::Vec3(1.8f, y, 0.95f), osg::Vec3(1.1f, y * 0.85f, 2.25f), 0.03f), kFrame);
    add(g, strut(osg::Vec3(0.0f, y, 0.9f), osg::Vec3(0.2f, y * 0.85f, 2.25f), 0.04f), kFrame);
  }
  add(g, strut(osg::Vec3(1.82f, 0, 1.3f), osg::Vec3(1.05f, 0, 2.3f), 0.025f), kFrame);
  add(g, box(osg::Vec3(0.6f, 0, 2.3f), 1.0f, 1.3f, 0.04f), kFrame);  // roof
  for (float y : {0.25f, -0.45f}) {                                     // seats
    add(g, box(osg::Vec3(0.75f, y, 0.85f), 0.55f, 0.5f, 0.12f), kSeat);
    add(g, box(osg::Vec3(0.45f, y, 1.25f), 0.1f, 0.5f, 0.75f), kSeat);
  }
  add(g, strut(osg::Vec3(1.3f, 0.25f, 0.58f), osg::Vec3(1.4f, 0.25f, 0.95f), 0.02f), kMetal);  // cyclic
  add(g, strut(osg::Vec3(0.8f, 0.62f, 0.7f), osg::Vec3(1.1f, 0.62f, 0.9f), 0.02f), kMetal);    // collective
  // The panel faces the pilot, away from the sun: its own colours show.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

// Shown while the engine runs: the rotor head and the faint discs the
// turning blades leave, under the blur images that flicker over them.
osg::ref_ptr<osg::Node> runningHub() {
  osg::ref_ptr<osg::Geode> g = named("vintcone");
  add(g, rod(kMainHub, 0.24f, 0.16f, osg::Quat()), kSteel);
  add(g, new osg::Sphere(kMainHub + osg::Vec3(0, 0, 0.08f), 0.16f), kMetal);
  for (osg::ref_ptr<osg::Geometry> d : {disc(kMainHub + osg::Vec3(0, 0, 0.02f), osg::X_AXIS, osg::Y_AXIS, kMainRadius, 0, 0.18f, 0.18f),
                                        disc(kTailHub + osg::Vec3(0, 0.02f, 0), osg::X_AXIS, osg::Z_AXIS, kTailRadius, 0, 0.14f, 0.14f)}) {
    seeThrough(d.get());
    g->addDrawable(d);
  }
  return g;
}

// The lever indicator: a plate on the panel and the bar that grows with it.
osg::ref_ptr<osg::Node> indicatorPlate() {
  osg::ref_ptr<osg::Geode> g = named("ind2-text");
  add(g, box(osg::Vec3(1.662f, -0.25f, 1.46f), 0.01f, 0.06f, 0.08f), kWhite);
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

osg::ref_ptr<osg::Node> indicatorBar() {
  osg::ref_ptr<osg::Geode> g = named("ind2-step");
  add(g, box(osg::Vec3(1.655f, -0.25f, 1.46f), 0.01f, 0.02f, 0.07f), kRed);
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

// The horizon ball: sky above, earth below, a latitude-longitude sphere.
osg::ref_ptr<osg::Node> horizonBall() {
  const osg::Vec3 c(1.63f, 0.25f, 1.465f);
  const float r = 0.035f;
  const int rings = 16, segments = 24;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> col = new osg::Vec4Array;
  osg::ref_ptr<osg::Geometry> geo = new osg::Geometry;
  for (int i = 0; i < rings; ++i) {
    osg::ref_ptr<osg::DrawArrays> strip = new osg::DrawArrays(GL_QUAD_STRIP, v->size(), 2 * (segments + 1));
    for (int j = 0; j <= segments; ++j) {
      for (int k : {i, i + 1}) {
        const float lat = osg::PIf * (static_cast<float>(k) / rings - 0.5f);
        const float lon = 2 * osg::PIf * j / segments;
        const osg::Vec3 d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
        v->push_back(c + d * r);
        n->push_back(d);
        col->push_back(i >= rings / 2 ? osg::Vec4(0.2f, 0.45f, 0.85f, 1) : osg::Vec4(0.45f, 0.28f, 0.12f, 1));
      }
    }
    geo->addPrimitiveSet(strip);
  }
  geo->setVertexArray(v);
  geo->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
  geo->setColorArray(col, osg::Array::BIND_PER_VERTEX);
  osg::ref_ptr<osg::Geode> g = named("globe");
  g->addDrawable(geo);
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

// The unguided rocket, nose along x.
osg::ref_ptr<osg::Node> rocket() {
  osg::ref_ptr<osg::Geode> g = named("nurs");
  add(g, rod(osg::Vec3(0, 0, 0), 0.04f, 0.9f, kAlongX), kMetal);
  osg::Cone* nose = new osg::Cone(osg::Vec3(0.45f, 0, 0), 0.04f, 0.15f);
  nose->setRotation(kAlongX);
  add(g, nose, kRed);
  for (int i = 0; i < 4; ++i) {
    const float a = osg::PI_2f * i;
    add(g, box(osg::Vec3(-0.4f, 0.05f * std::cos(a), 0.05f * std::sin(a)), 0.12f, 0.01f + 0.05f * std::abs(std::cos(a)),
               0.01f + 0.05f * std::abs(std::sin(a))),
        kMetal);
  }
  return g;
}

void writeHelicopter(demo::DemoWriter& w) {
  const osg::Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  w.model(kDir + "body_out.ive", exterior().get());
  w.model(kDir + "vint.ive", mainRotor().get());
  w.model(kDir + "rudder.ive", tailRotor().get());
  w.model(kDir + "body_int.ive", cockpit().get());
  w.model(kDir + "vint1a.ive", blurDisc("vint1a", kMainHub, x, y, 5.4f, 0).get());
  w.model(kDir + "vint1b.ive", blurDisc("vint1b", kMainHub, x, y, 5.4f, osg::PIf / 4).get());
  w.model(kDir + "rudd1a.ive", blurDisc("rudd1a", kTailHub, x, z, 0.85f, 0).get());
  w.model(kDir + "rudd1b.ive", blurDisc("rudd1b", kTailHub, x, z, 0.85f, osg::PIf / 4).get());
  w.model(kDir + "vintcone.ive", runningHub().get());
  w.model(kDir + "ind2-text.ive", indicatorPlate().get());
  w.model(kDir + "ind2-step.ive", indicatorBar().get());
  w.model(kDir + "globe.ive", horizonBall().get());
  w.model(kDir + "nurs.ive", rocket().get());

  kvo::srand15(1962);
  w.wav(kDir + "shut_nurs.wav", 1.2, [](double t) {
    return 0.6 * (0.8 * noise() + 0.3 * tone(t, 180 - 100 * t)) * std::exp(-3.0 * t) * edges(t, 1.2, 0.005);
  });
  // The turbine winds up over the start; the running sound loops.
  w.wav(kDir + "hc_start_engine.wav", 5.0, [](double t) {
    const double hz = 30 + 60 * t / 5.0;
    return 0.45 * (tone(t, hz) + 0.4 * tone(t, 400 + 900 * t / 5.0) + 0.2 * noise()) * edges(t, 5.0, 0.05);
  });
  w.wav(kDir + "hc_work_engine.wav", 2.0, [](double t) {
    // the blades' beat at 6 per second over the turbine's whine
    const double beat = 0.6 + 0.4 * std::pow(std::abs(std::sin(M_PI * 6 * t)), 4);
    return 0.45 * (beat * (tone(t, 90) + 0.3 * noise()) + 0.25 * tone(t, 1300)) * edges(t, 2.0);
  });
  w.wav(kDir + "explosion.wav", 2.0, [](double t) {
    return 0.8 * (noise() + 0.5 * tone(t, 45)) * std::exp(-2.2 * t) * edges(t, 2.0, 0.003);
  });

  // The helicopter's controllers, each bound only to a controller of its
  // kind; without them the helicopter is flown from the keyboard. The stick
  // is read as device 1, the pedals as device 0; the lever shares place 0
  // and gives it up to the pedals.
  w.text("_devconfig-hcop1.txt",
         "# cyclic stick: X and Y\nname stick\nindex 1\naxis wheel 0\naxis throttle 1\nmode 1\n");
  w.text("_devconfig-hcop2.txt", "# collective lever\nname throttle\nindex 0\naxis clutch 0\nmode 1\n");
  w.text("_devconfig-hcop3.txt",
         "# pedals: right and left\nname pedal\nindex 0\naxis throttle 1\naxis brake 2\nmode 1\n");
}

const bool helicopterRegistered = demo::registerStep("helicopter", 98, &writeHelicopter);

}  // namespace
