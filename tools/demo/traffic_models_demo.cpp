// The models of the town's other vehicles: each computer car type's body in
// its own paint with its wheel and lamps, the bus, the two-car tram with
// its doors and route plates (in "kvo_dat04", beside the types' data
// files), and the parked cars of "kvo_dat03", whole and standing on the
// ground. "patrol" is never loaded and has none.
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>

#include <algorithm>
#include <string>

#include "CarShapes.h"
#include "DemoWriter.h"

namespace {

using namespace demo;

const std::string kTypes = "drive_d/dat_qvkvo/kvo_dat04/";
const std::string kParked = "drive_d/dat_qvkvo/kvo_dat03/";

const osg::Vec4 kGlass(0.08f, 0.12f, 0.16f, 1.f), kTrim(0.1f, 0.1f, 0.1f, 1.f);

struct Paint {
  const char* name;
  osg::Vec4 colour;
};
const Paint kSaloons[] = {{"sedan_red", {0.7f, 0.08f, 0.08f, 1.f}},
                          {"sedan_blue", {0.1f, 0.15f, 0.45f, 1.f}},
                          {"sedan_white", {0.86f, 0.86f, 0.83f, 1.f}},
                          {"hatch_green", {0.2f, 0.42f, 0.22f, 1.f}}};

// A box body of length l, width wd and height h over the ground (0.35
// below the origin) with a band of windows along both sides and the ends.
void addBoxBody(osg::Geode* g, float x0, float x1, float wd, float h, const osg::Vec4& paint) {
  const float ground = -0.35f, floor = ground + 0.35f, top = ground + h, half = wd / 2;
  addBox(g, {x0, -half, floor}, {x1, half, top}, paint);
  const float low = floor + 0.45f * (top - floor), high = top - 0.15f * (top - floor), e = 0.01f;
  for (float side : {-1.f, 1.f}) {
    const float y0 = side * half, y1 = side * (half + e);
    addBox(g, {x0 + 0.2f, std::min(y0, y1), low}, {x1 - 0.2f, std::max(y0, y1), high}, kGlass);
  }
  addBox(g, {x1, -half + 0.15f, low}, {x1 + e, half - 0.15f, high}, kGlass);
  addBox(g, {x0 - e, -half + 0.15f, low}, {x0, half - 0.15f, high}, kGlass);
  addBox(g, {x0, -half, floor - 0.05f}, {x1, half, floor}, kTrim);  // skirt
}

osg::ref_ptr<osg::Node> busBody() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  addBoxBody(g.get(), -2.7f, 2.7f, 1.9f, 2.2f, {0.85f, 0.55f, 0.1f, 1.f});
  return g;
}

// Two cars joined by a dark bellows, a pantograph on the front car's roof.
osg::ref_ptr<osg::Node> tramBody() {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  const osg::Vec4 red(0.72f, 0.1f, 0.1f, 1.f);
  addBoxBody(g.get(), 0.1f, 3.0f, 1.9f, 2.4f, red);
  addBoxBody(g.get(), -3.0f, -0.1f, 1.9f, 2.4f, red);
  addBox(g.get(), {-0.1f, -0.85f, 0.1f}, {0.1f, 0.85f, 1.9f}, kTrim);
  addBox(g.get(), {1.0f, -0.5f, 2.05f}, {1.6f, 0.5f, 2.1f}, kTrim);
  addBox(g.get(), {1.25f, -0.03f, 2.1f}, {1.35f, 0.03f, 2.6f}, kTrim);
  return g;
}

// A door leaf on the right side (y < 0), which the body slides open.
osg::ref_ptr<osg::Node> tramDoor(float x) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  addBox(g.get(), {x - 0.4f, -0.97f, 0.05f}, {x + 0.4f, -0.955f, 1.85f}, {0.55f, 0.08f, 0.08f, 1.f});
  addBox(g.get(), {x - 0.3f, -0.975f, 0.9f}, {x + 0.3f, -0.97f, 1.7f}, kGlass);
  return g;
}

// A route plate behind the windscreen: white with the route's strokes.
osg::ref_ptr<osg::Node> routePlate(int route) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  addBox(g.get(), {3.0f, -0.3f, 1.75f}, {3.02f, 0.3f, 1.95f}, {0.95f, 0.95f, 0.92f, 1.f});
  for (int k = 0; k < route; ++k)
    addBox(g.get(), {3.02f, -0.2f + 0.1f * k, 1.78f}, {3.025f, -0.16f + 0.1f * k, 1.92f}, kTrim);
  g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  return g;
}

// A whole parked car standing on the ground at the origin.
osg::ref_ptr<osg::Node> parkedCar(const osg::Vec4& paint) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(osg::Matrix::translate(0, 0, 0.35f));
  t->addChild(saloonBody(paint).get());
  for (float x : {-0.82f, 1.15f})
    for (float y : {-0.52f, 0.52f}) {
      osg::ref_ptr<osg::MatrixTransform> at = new osg::MatrixTransform(osg::Matrix::translate(x, y, -0.09f));
      at->addChild(carWheel().get());
      t->addChild(at.get());
    }
  t->addChild(rearLamps(false).get());
  return t;
}

void writeTrafficModels(demo::DemoWriter& w) {
  for (const Paint& p : kSaloons) {
    const std::string f = kTypes + p.name + "/";
    w.model(f + "00carbod.ive", saloonBody(p.colour).get());
    writeWheelAndLamps(w, f);
  }
  const std::string bus = kTypes + "BUS_liaz/";
  w.model(bus + "00carbod.ive", busBody().get());
  writeWheelAndLamps(w, bus);
  const std::string tram = kTypes + "tram_71/";
  w.model(tram + "00carbod.ive", tramBody().get());
  writeWheelAndLamps(w, tram);
  w.model(tram + "door_front.ive", tramDoor(2.2f).get());
  w.model(tram + "door_back.ive", tramDoor(-2.2f).get());
  w.model(tram + "tmvnum01.ive", routePlate(1).get());
  w.model(tram + "tmvnum02.ive", routePlate(2).get());

  int n = 0;
  for (const Paint& p : kSaloons) w.model(kParked + "parked_0" + std::to_string(++n) + ".ive", parkedCar(p.colour).get());
}

const bool trafficModelsRegistered = demo::registerStep("traffic models", 72, &writeTrafficModels);

}  // namespace
