// The models of the default car and of the training cars, in the car
// body's frame (x forward, y left, z up; the ground lies 0.35 below, where
// the body's height offset puts it): a small saloon with its cabin and windows, a wheel, a steering
// wheel, the six indicator and rear lamp models, a wiper blade, the
// interior with its dashboard, and the two dial needles. The body's
// setters place them by the car's data file.
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Group>
#include <osg/ShapeDrawable>

#include <algorithm>
#include <cmath>
#include <string>

#include "CarShapes.h"
#include "DemoWriter.h"

namespace {

using namespace demo;

const std::string kCar = "vornData/vornCarData/usercars/defaultCar/";
// The blade a car folder without its own takes.
const std::string kSharedWiper = "vornData/vornCarData/defaultCar/wiper.ive";

// The rim turns about X; centred at the hub. A ring of short bars, so the
// driver sees the road through it.
osg::ref_ptr<osg::Node> steeringWheel() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 black(0.05f, 0.05f, 0.05f, 1.f);
  const int bars = 16;
  const float radius = 0.13f, bar = 2.f * osg::PIf * radius / bars * 1.05f;
  for (int i = 0; i < bars; ++i) {
    const float a = 2.f * osg::PIf * (i + 0.5f) / bars;
    addCylinder(g.get(), {0.f, radius * std::cos(a), radius * std::sin(a)}, 0.012f, bar,
                {0.f, -std::sin(a), std::cos(a)}, black);
  }
  addBox(g.get(), {-0.02f, -0.12f, -0.015f}, {0.0f, 0.12f, 0.015f}, {0.3f, 0.3f, 0.3f, 1.f});  // spoke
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
  const osg::Vec4 dash(0.3f, 0.3f, 0.32f, 1.f), seat(0.3f, 0.22f, 0.18f, 1.f), floor(0.2f, 0.2f, 0.2f, 1.f);
  addBox(g.get(), {kCabinRear, -0.5f, kSill + 0.05f}, {kCabinFront, 0.5f, kSill + 0.1f}, floor);
  // The dashboard, low enough for the driver's eye (about 0.5 up) to see
  // the road over it.
  addBox(g.get(), {0.42f, -0.5f, kBelt - 0.1f}, {kCabinFront, 0.5f, 0.44f}, dash);
  for (float y : {0.24f, -0.24f}) {
    addBox(g.get(), {-0.05f, y - 0.18f, kSill + 0.1f}, {0.2f, y + 0.18f, 0.15f}, seat);
    addBox(g.get(), {-0.12f, y - 0.18f, 0.15f}, {-0.04f, y + 0.18f, 0.6f}, seat);
  }
  addBox(g.get(), {-0.75f, -0.5f, kSill + 0.1f}, {-0.45f, 0.5f, 0.15f}, seat);  // rear bench
  // Lit evenly: the sun rarely reaches into the cabin.
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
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

// A training car's body; seen from the cabin its faces turn away from the
// eye and are not drawn, so the driver looks out through the cabin. (The
// car's shell draws both sides of every face unless a model protects its
// own choice.)
osg::ref_ptr<osg::Node> trainingBody(const osg::Vec4& paint) {
  osg::ref_ptr<osg::Node> body = saloonBody(paint);
  body->getOrCreateStateSet()->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK),
                                                    osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
  return body;
}

void writeCarFolder(demo::DemoWriter& w, const std::string& folder, const osg::Vec4& paint) {
  w.model(folder + "00carbod.ive", trainingBody(paint).get());
  w.model(folder + "00carswl.ive", steeringWheel().get());
  writeWheelAndLamps(w, folder);
  w.model(folder + "wiper.ive", wiper().get());
  w.model(folder + "00carint.ive", interior().get());
  w.model(folder + "arwspeed.ive", needle().get());
  w.model(folder + "arwtahom.ive", needle().get());
}

void writeCarModels(demo::DemoWriter& w) {
  writeCarFolder(w, kCar, {0.15f, 0.3f, 0.65f, 1.f});
  w.model(kSharedWiper, wiper().get());
  // The training cars the trainee's record chooses, each in the colour the
  // set-up program's car list gives it (white, red, yellow, blue, cherry,
  // red, blue), and the island's truck.
  const struct {
    const char* folder;
    osg::Vec4 paint;
  } training[] = {
      {"v2107blu", {0.9f, 0.9f, 0.88f, 1.f}},   {"mini__01", {0.75f, 0.1f, 0.1f, 1.f}},
      {"mini__02", {0.9f, 0.75f, 0.2f, 1.f}},   {"vw____01", {0.12f, 0.25f, 0.6f, 1.f}},
      {"vw____02", {0.42f, 0.05f, 0.13f, 1.f}}, {"6mazda01", {0.7f, 0.08f, 0.08f, 1.f}},
      {"6mazda02", {0.1f, 0.22f, 0.55f, 1.f}},  {"vodez4350", {0.3f, 0.36f, 0.22f, 1.f}},
  };
  for (const auto& c : training)
    writeCarFolder(w, std::string("vornData/vornCarData/usercars/") + c.folder + "/", c.paint);
}

const bool carModelsRegistered = demo::registerStep("car models", 71, &writeCarModels);

}  // namespace
