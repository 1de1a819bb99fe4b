// The island's helicopter: each part a model of its own as the island scene
// reads them from "_kvo_data/_hcop_01/", in the body's frame (x forward,
// y left, z up, the skids on z 0): the exterior, the main and tail rotors
// turning about their own centres, the cockpit interior seen from the eye
// at (1.1, 0.25, 1.6), two blur images of each rotor, the running hub, the
// collective lever's indicator, the horizon ball, the rocket and the four
// sounds (16-bit mono wav, 22050 Hz).
#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/ShapeDrawable>

#include <cmath>
#include <string>

#include "DemoWriter.h"
#include "SoundShapes.h"
#include "kvo/rand15.h"

namespace {

using demo::edges;
using demo::noise;
using demo::tone;

const osg::Vec4 kOlive(0.30f, 0.37f, 0.22f, 1.f);
const osg::Vec4 kOliveDark(0.22f, 0.27f, 0.16f, 1.f);
const osg::Vec4 kGlass(0.12f, 0.18f, 0.26f, 1.f);
const osg::Vec4 kMetal(0.18f, 0.18f, 0.2f, 1.f);
const osg::Vec4 kPanel(0.12f, 0.12f, 0.13f, 1.f);
const osg::Vec4 kSeat(0.25f, 0.2f, 0.15f, 1.f);
const osg::Vec4 kWhite(0.92f, 0.92f, 0.9f, 1.f);
const osg::Vec4 kRed(0.9f, 0.15f, 0.1f, 1.f);
const osg::Vec4 kYellow(0.95f, 0.8f, 0.1f, 1.f);
const std::string kDir = "_kvo_data/_hcop_01/";

// Above the eye of the view behind the tail (z 3), so its disc shows.
const osg::Vec3 kMainHub(0, 0, 3.3f);
const osg::Vec3 kTailHub(-6.6f, 0.25f, 2.2f);

const osg::Quat kAlongX(osg::PI_2, osg::Vec3(0, 1, 0));
const osg::Quat kAlongY(osg::PI_2, osg::Vec3(1, 0, 0));

void add(osg::Geode* g, osg::Shape* shape, const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(shape);
  d->setColor(colour);
  g->addDrawable(d);
}

osg::Box* box(const osg::Vec3& c, float sx, float sy, float sz) { return new osg::Box(c, sx, sy, sz); }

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

osg::ref_ptr<osg::Node> exterior() {
  osg::ref_ptr<osg::Geode> g = named("body_out");
  // The nose ends short of x 1.9, where the first outside view looks ahead.
  osg::Capsule* cabin = new osg::Capsule(osg::Vec3(0.1f, 0, 1.45f), 0.9f, 1.4f);
  cabin->setRotation(kAlongX);
  add(g, cabin, kOlive);
  add(g, new osg::Sphere(osg::Vec3(1.15f, 0, 1.6f), 0.68f), kGlass);          // canopy
  add(g, box(osg::Vec3(-0.3f, 0, 2.5f), 2.4f, 1.1f, 0.6f), kOliveDark);      // engine housing
  add(g, rod(osg::Vec3(-4.0f, 0, 1.85f), 0.26f, 5.6f, kAlongX), kOlive);     // tail boom
  add(g, box(osg::Vec3(-6.5f, 0, 2.3f), 0.8f, 0.1f, 1.1f), kOliveDark);      // fin, below the tail view
  add(g, box(osg::Vec3(-5.8f, 0, 1.85f), 0.55f, 2.0f, 0.06f), kOliveDark);   // stabiliser
  add(g, rod(osg::Vec3(0, 0, 3.0f), 0.09f, 0.6f, osg::Quat()), kMetal);      // mast
  for (float y : {-1.0f, 1.0f}) {
    add(g, rod(osg::Vec3(0.2f, y, 0.08f), 0.06f, 4.2f, kAlongX), kMetal);    // skid
    add(g, new osg::Sphere(osg::Vec3(2.3f, y, 0.14f), 0.08f), kMetal);  // skid tips
    for (float x : {-0.9f, 1.2f}) add(g, strut(osg::Vec3(x, y, 0.08f), osg::Vec3(x, y * 0.6f, 0.9f), 0.05f), kMetal);
    // rocket pods on the stub wings
    add(g, box(osg::Vec3(0.2f, y * 1.1f, 1.15f), 0.5f, 1.0f, 0.06f), kOliveDark);
    add(g, rod(osg::Vec3(0.3f, y * 1.5f, 1.0f), 0.17f, 1.3f, kAlongX), kMetal);
  }
  add(g, new osg::Sphere(osg::Vec3(-1.0f, -0.75f, 1.2f), 0.12f), kRed);      // anti-collision light
  return g;
}

// Blades crossing at the hub: symmetric, so the hub is the model's centre.
osg::ref_ptr<osg::Node> mainRotor() {
  osg::ref_ptr<osg::Geode> g = named("vint");
  add(g, box(kMainHub, 10.8f, 0.32f, 0.05f), kMetal);
  add(g, box(kMainHub, 0.32f, 10.8f, 0.05f), kMetal);
  add(g, rod(kMainHub, 0.22f, 0.2f, osg::Quat()), kMetal);
  return g;
}

osg::ref_ptr<osg::Node> tailRotor() {
  osg::ref_ptr<osg::Geode> g = named("rudder");
  add(g, box(kTailHub, 1.7f, 0.04f, 0.14f), kMetal);
  add(g, box(kTailHub, 0.14f, 0.04f, 1.7f), kMetal);
  add(g, rod(kTailHub, 0.08f, 0.12f, kAlongY), kMetal);
  return g;
}

// A see-through disc of alternating light and dark sectors about centre,
// in the plane of the unit vectors u and v; phase turns the sectors.
osg::ref_ptr<osg::Node> blurDisc(const char* name, const osg::Vec3& centre, const osg::Vec3& u,
                                 const osg::Vec3& v, float radius, float phase) {
  const int n = 48;
  osg::ref_ptr<osg::Vec3Array> verts = new osg::Vec3Array;
  osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
  verts->push_back(centre);
  colours->push_back(osg::Vec4(0.2f, 0.2f, 0.22f, 0.45f));
  for (int i = 0; i <= n; ++i) {
    const float a = 2 * osg::PIf * i / n;
    verts->push_back(centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a)));
    const bool light = (static_cast<int>(std::floor((a + phase) / (osg::PIf / 4))) % 2) == 0;
    colours->push_back(light ? osg::Vec4(0.55f, 0.55f, 0.58f, 0.22f) : osg::Vec4(0.1f, 0.1f, 0.12f, 0.3f));
  }
  osg::ref_ptr<osg::Geometry> geo = new osg::Geometry;
  geo->setVertexArray(verts);
  geo->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
  geo->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, verts->size()));
  osg::ref_ptr<osg::Geode> g = named(name);
  g->addDrawable(geo);
  osg::StateSet* ss = g->getOrCreateStateSet();
  ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
  ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  return g;
}

osg::ref_ptr<osg::Node> cockpit() {
  osg::ref_ptr<osg::Geode> g = named("body_int");
  add(g, box(osg::Vec3(0.8f, 0, 0.55f), 2.0f, 1.6f, 0.05f), kPanel);               // floor
  // The cockpit view shows little below the horizon (its lower edge is
  // some 14 degrees down): the panel's top row of instruments fills it.
  add(g, box(osg::Vec3(1.72f, 0, 1.28f), 0.1f, 1.5f, 0.46f), kPanel);              // instrument panel
  add(g, box(osg::Vec3(1.66f, 0, 1.515f), 0.12f, 1.5f, 0.012f), kMetal);           // glare shield lip
  for (float y : {0.55f, 0.4f, 0.1f, -0.05f}) {                                     // gauges
    add(g, rod(osg::Vec3(1.665f, y, 1.465f), 0.035f, 0.01f, kAlongX), kWhite);
    add(g, rod(osg::Vec3(1.658f, y, 1.465f), 0.03f, 0.01f, kAlongX), kPanel);
    add(g, box(osg::Vec3(1.652f, y, 1.475f), 0.005f, 0.005f, 0.025f), kYellow);
  }
  for (float y : {-0.7f, 0.7f}) {                                                   // canopy frame
    add(g, strut(osg::Vec3(1.8f, y, 0.95f), osg::Vec3(1.1f, y * 0.85f, 2.25f), 0.03f), kOliveDark);
    add(g, strut(osg::Vec3(0.0f, y, 0.9f), osg::Vec3(0.2f, y * 0.85f, 2.25f), 0.04f), kOliveDark);
  }
  add(g, strut(osg::Vec3(1.82f, 0, 1.3f), osg::Vec3(1.05f, 0, 2.3f), 0.025f), kOliveDark);
  add(g, box(osg::Vec3(0.6f, 0, 2.3f), 1.0f, 1.3f, 0.04f), kOliveDark);             // roof
  for (float y : {0.25f, -0.45f}) {                                                 // seats
    add(g, box(osg::Vec3(0.75f, y, 0.85f), 0.55f, 0.5f, 0.12f), kSeat);
    add(g, box(osg::Vec3(0.45f, y, 1.25f), 0.1f, 0.5f, 0.75f), kSeat);
  }
  add(g, strut(osg::Vec3(1.3f, 0.25f, 0.58f), osg::Vec3(1.4f, 0.25f, 0.95f), 0.02f), kMetal);   // cyclic
  add(g, strut(osg::Vec3(0.8f, 0.62f, 0.7f), osg::Vec3(1.1f, 0.62f, 0.9f), 0.02f), kMetal);     // collective
  // The panel faces the pilot, away from the sun: its own colours show.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

osg::ref_ptr<osg::Node> runningHub() {
  osg::ref_ptr<osg::Geode> g = named("vintcone");
  add(g, new osg::Cone(kMainHub + osg::Vec3(0, 0, 0.1f), 0.25f, 0.4f), kRed);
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
}

const bool registered = demo::registerStep("helicopter", 98, &writeHelicopter);

}  // namespace
