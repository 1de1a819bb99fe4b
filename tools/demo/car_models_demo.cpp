// The default car's models, in the car body's frame (x forward, y left,
// z up; the ground lies 0.35 below, where the body's height offset puts
// it): a small saloon with its cabin and windows, a wheel, a steering
// wheel, the six indicator and rear lamp models, a wiper blade, the
// interior with its dashboard, and the two dial needles. The body's
// setters place them by the car's data file.
#include <osg/Geode>
#include <osg/Group>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <string>

#include "DemoWriter.h"

namespace {

const std::string kCar = "vornData/vornCarData/usercars/defaultCar/";
// The blade a car folder without its own takes.
const std::string kSharedWiper = "vornData/vornCarData/defaultCar/wiper.ive";

// Measures in scene units, matching the default car's data file.
constexpr float kRear = -1.47f, kFront = 1.8f;  // bumpers
constexpr float kHalfWidth = 0.6f;
constexpr float kSill = -0.2f, kBelt = 0.3f, kRoof = 0.75f;
constexpr float kCabinRear = -0.8f, kCabinFront = 0.72f;

void addBox(osg::Geode* g, const osg::Vec3& lo, const osg::Vec3& hi, const osg::Vec4& colour) {
  osg::ref_ptr<osg::ShapeDrawable> d =
      new osg::ShapeDrawable(new osg::Box((lo + hi) * 0.5f, hi.x() - lo.x(), hi.y() - lo.y(), hi.z() - lo.z()));
  d->setColor(colour);
  g->addDrawable(d.get());
}

// A cylinder of the given radius and length lying along the axis.
void addCylinder(osg::Geode* g, const osg::Vec3& centre, float radius, float length, const osg::Vec3& axis,
                 const osg::Vec4& colour) {
  osg::ref_ptr<osg::Cylinder> c = new osg::Cylinder(centre, radius, length);
  osg::Quat turn;
  turn.makeRotate(osg::Vec3d(0, 0, 1), osg::Vec3d(axis));
  c->setRotation(turn);
  osg::ref_ptr<osg::ShapeDrawable> d = new osg::ShapeDrawable(c.get());
  d->setColor(colour);
  g->addDrawable(d.get());
}

osg::ref_ptr<osg::Node> body() {
  const osg::Vec4 paint(0.15f, 0.3f, 0.65f, 1.f), glass(0.08f, 0.12f, 0.16f, 1.f), trim(0.1f, 0.1f, 0.1f, 1.f);
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  // Lower body with bonnet and boot, open over the wheels (arches), the
  // cabin narrower on top.
  const float archTop = 0.2f, inner = 0.36f;
  const float arches[2][2] = {{-1.12f, -0.52f}, {0.85f, 1.45f}};
  addBox(g.get(), {kRear, -kHalfWidth, archTop}, {kFront, kHalfWidth, kBelt}, paint);
  addBox(g.get(), {kRear, -kHalfWidth, kSill}, {arches[0][0], kHalfWidth, archTop}, paint);
  addBox(g.get(), {arches[0][1], -kHalfWidth, kSill}, {arches[1][0], kHalfWidth, archTop}, paint);
  addBox(g.get(), {arches[1][1], -kHalfWidth, kSill}, {kFront, kHalfWidth, archTop}, paint);
  for (const auto& a : arches) addBox(g.get(), {a[0], -inner, kSill}, {a[1], inner, archTop}, paint);
  addBox(g.get(), {kCabinRear, -kHalfWidth + 0.05f, kBelt}, {kCabinFront, kHalfWidth - 0.05f, kRoof}, paint);
  // Windows sit a hair outside the cabin's faces.
  const float e = 0.01f, w = kHalfWidth - 0.05f, low = kBelt + 0.04f, high = kRoof - 0.05f;
  addBox(g.get(), {kCabinFront, -w + 0.05f, low}, {kCabinFront + e, w - 0.05f, high}, glass);   // windscreen
  addBox(g.get(), {kCabinRear - e, -w + 0.05f, low}, {kCabinRear, w - 0.05f, high}, glass);     // rear window
  for (float side : {-1.f, 1.f}) {
    const float y0 = side * w, y1 = side * (w + e);
    addBox(g.get(), {kCabinRear + 0.08f, std::min(y0, y1), low}, {-0.06f, std::max(y0, y1), high}, glass);
    addBox(g.get(), {0.02f, std::min(y0, y1), low}, {kCabinFront - 0.08f, std::max(y0, y1), high}, glass);
  }
  // Bumpers.
  addBox(g.get(), {kFront, -kHalfWidth, kSill}, {kFront + 0.04f, kHalfWidth, kSill + 0.12f}, trim);
  addBox(g.get(), {kRear - 0.04f, -kHalfWidth, kSill}, {kRear, kHalfWidth, kSill + 0.12f}, trim);
  return g;
}

// One wheel, centred at its hub with its axle along Y; the shell places
// each copy where the car's wheel lies.
osg::ref_ptr<osg::Node> wheel() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  addCylinder(g.get(), {}, 0.26f, 0.14f, {0, 1, 0}, {0.08f, 0.08f, 0.08f, 1.f});
  addCylinder(g.get(), {}, 0.14f, 0.15f, {0, 1, 0}, {0.7f, 0.7f, 0.72f, 1.f});
  return g;
}

// The rim turns about X; centred at the hub.
osg::ref_ptr<osg::Node> steeringWheel() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 black(0.05f, 0.05f, 0.05f, 1.f);
  addCylinder(g.get(), {}, 0.13f, 0.015f, {1, 0, 0}, black);
  addBox(g.get(), {-0.02f, -0.12f, -0.015f}, {0.0f, 0.12f, 0.015f}, {0.3f, 0.3f, 0.3f, 1.f});  // spoke
  return g;
}

// Indicator: a front and a rear corner of one side.
osg::ref_ptr<osg::Node> indicator(float side, bool lit) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 amber = lit ? osg::Vec4(1.f, 0.65f, 0.f, 1.f) : osg::Vec4(0.45f, 0.3f, 0.05f, 1.f);
  const float y0 = side * (kHalfWidth - 0.12f), y1 = side * (kHalfWidth + 0.005f);
  addBox(g.get(), {kFront - 0.01f, std::min(y0, y1), 0.12f}, {kFront + 0.01f, std::max(y0, y1), 0.2f}, amber);
  addBox(g.get(), {kRear - 0.01f, std::min(y0, y1), 0.12f}, {kRear + 0.01f, std::max(y0, y1), 0.2f}, amber);
  return g;
}

osg::ref_ptr<osg::Node> rearLamps(bool lit) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 red = lit ? osg::Vec4(1.f, 0.05f, 0.05f, 1.f) : osg::Vec4(0.35f, 0.02f, 0.02f, 1.f);
  for (float side : {-1.f, 1.f}) {
    const float y0 = side * (kHalfWidth - 0.32f), y1 = side * (kHalfWidth - 0.12f);
    addBox(g.get(), {kRear - 0.01f, std::min(y0, y1), 0.1f}, {kRear + 0.01f, std::max(y0, y1), 0.22f}, red);
  }
  if (!lit) return g;
  // Lit lamps glow whatever the scene's light.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

// A blade from its pivot towards the right; the wipers sweep it up.
osg::ref_ptr<osg::Node> wiper() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  addBox(g.get(), {-0.005f, -0.3f, -0.005f}, {0.005f, 0.f, 0.005f}, {0.05f, 0.05f, 0.05f, 1.f});
  return g;
}

osg::ref_ptr<osg::Node> interior() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 dash(0.12f, 0.12f, 0.13f, 1.f), seat(0.3f, 0.22f, 0.18f, 1.f), floor(0.2f, 0.2f, 0.2f, 1.f);
  addBox(g.get(), {kCabinRear, -0.5f, kSill + 0.05f}, {kCabinFront, 0.5f, kSill + 0.1f}, floor);
  // The dashboard with its instrument face just ahead of the needles.
  addBox(g.get(), {0.42f, -0.5f, kBelt - 0.1f}, {kCabinFront, 0.5f, 0.62f}, dash);
  for (float y : {0.24f, -0.24f}) {
    addBox(g.get(), {-0.05f, y - 0.18f, kSill + 0.1f}, {0.2f, y + 0.18f, 0.15f}, seat);
    addBox(g.get(), {-0.12f, y - 0.18f, 0.15f}, {-0.04f, y + 0.18f, 0.6f}, seat);
  }
  addBox(g.get(), {-0.75f, -0.5f, kSill + 0.1f}, {-0.45f, 0.5f, 0.15f}, seat);  // rear bench
  return g;
}

// A needle from its pivot; the car-type loader turns it into the dial
// plane, where it points up at the dial's top speed.
osg::ref_ptr<osg::Node> needle() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  addBox(g.get(), {-0.002f, -0.045f, -0.002f}, {0.002f, 0.f, 0.002f}, {1.f, 0.35f, 0.1f, 1.f});
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

void writeCarModels(demo::DemoWriter& w) {
  w.model(kCar + "00carbod.ive", body().get());
  w.model(kCar + "00carkol.ive", wheel().get());
  w.model(kCar + "00carswl.ive", steeringWheel().get());
  w.model(kCar + "00migl_0.ive", indicator(1.f, false).get());
  w.model(kCar + "00migl_1.ive", indicator(1.f, true).get());
  w.model(kCar + "00migr_0.ive", indicator(-1.f, false).get());
  w.model(kCar + "00migr_1.ive", indicator(-1.f, true).get());
  w.model(kCar + "00back_0.ive", rearLamps(false).get());
  w.model(kCar + "00back_1.ive", rearLamps(true).get());
  w.model(kCar + "wiper.ive", wiper().get());
  w.model(kSharedWiper, wiper().get());
  w.model(kCar + "00carint.ive", interior().get());
  w.model(kCar + "arwspeed.ive", needle().get());
  w.model(kCar + "arwtahom.ive", needle().get());
}

const bool registered = demo::registerStep("car models", 71, &writeCarModels);

}  // namespace
