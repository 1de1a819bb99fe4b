// The island's parked aircraft: the body, its hatch and four propellers as
// the scene expects them (each moving part a named node of its own, the
// hatch hinged on the line through (0, 3.373, 1) along x, each propeller
// turning about y through its own centre), the box drawn from afar, and
// the hatch and engine sounds (16-bit mono wav, 22050 Hz).
#include <osg/Group>
#include <osg/MatrixTransform>

#include <cmath>
#include <string>

#include <kvo/rand15.h>
#include "DemoWriter.h"
#include "SoundShapes.h"

namespace {

using demo::boxModel;
using demo::edges;
using demo::noise;
using demo::tone;

const osg::Vec4 kBody(0.82f, 0.84f, 0.86f, 1.f);
const osg::Vec4 kDark(0.15f, 0.15f, 0.17f, 1.f);

osg::ref_ptr<osg::Node> placed(osg::Node* model, const osg::Vec3& at, const char* name) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(osg::Matrix::translate(at));
  t->addChild(model);
  t->setName(name);
  return t;
}

// The body along y (nose at +y), the wings across x, the tail fin.
osg::ref_ptr<osg::Node> body() {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName("air01bas");
  g->addChild(placed(boxModel(4, 30, 4, kBody).get(), osg::Vec3(0, 0, 0), "fuselage").get());
  g->addChild(placed(boxModel(36, 5, 0.5f, kBody).get(), osg::Vec3(0, 2, 3), "wings").get());
  g->addChild(placed(boxModel(0.5f, 4, 5, kBody).get(), osg::Vec3(0, -13, 4), "fin").get());
  return g;
}

// The rear loading ramp hangs from the hinge at y 3.373, z 1 of the
// model's own frame; closed it lies flat in front of the hinge.
osg::ref_ptr<osg::Node> hatch() {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName("air01hat");
  g->addChild(placed(boxModel(3.6f, 3, 0.2f, kDark).get(), osg::Vec3(0, 4.9f, 0.9f), "ramp").get());
  return g;
}

// Two blades crossing in the x-z plane around the hub at `at`.
osg::ref_ptr<osg::Node> propeller(const char* name, const osg::Vec3& at) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(name);
  g->addChild(placed(boxModel(4, 0.2f, 0.3f, kDark).get(), at + osg::Vec3(0, 0, -0.15f), "blade1").get());
  g->addChild(placed(boxModel(0.3f, 0.2f, 4, kDark).get(), at + osg::Vec3(0, 0, -2), "blade2").get());
  return g;
}

void writeAircraft(demo::DemoWriter& w) {
  const std::string dir = "_kvo_data/_aircraft/";
  w.model(dir + "air01bas.ive", body().get());
  osg::ref_ptr<osg::Group> hide = new osg::Group;
  hide->setName("air_hide");
  w.model(dir + "air_hide.ive", hide.get());
  osg::ref_ptr<osg::Group> box = new osg::Group;
  box->setName("air_box");
  box->addChild(boxModel(36, 30, 6, kBody).get());
  w.model(dir + "air_box.ive", box.get());
  w.model(dir + "air01hat.ive", hatch().get());
  // Outer and inner engines on the left (-x) and right wings.
  w.model(dir + "air01_lf.ive", propeller("air01_lf", osg::Vec3(-13, 5, 3)).get());
  w.model(dir + "air01_ln.ive", propeller("air01_ln", osg::Vec3(-7, 5, 3)).get());
  w.model(dir + "air01_rf.ive", propeller("air01_rf", osg::Vec3(13, 5, 3)).get());
  w.model(dir + "air01_rn.ive", propeller("air01_rn", osg::Vec3(7, 5, 3)).get());

  kvo::srand15(1944);
  w.wav(dir + "air01_hatch_open.wav", 2.0, [](double t) {
    return 0.4 * (tone(t, 70 + 20 * t) + 0.3 * noise()) * edges(t, 2.0, 0.05);
  });
  // The start rises from a whine to the running drone, which loops.
  w.wav(dir + "air01_start_engine.wav", 4.0, [](double t) {
    const double hz = 40 + 50 * t / 4.0;
    return 0.45 * (tone(t, hz) + 0.5 * tone(t, 3 * hz) + 0.2 * noise()) * edges(t, 4.0, 0.05);
  });
  w.wav(dir + "air01_work_engine.wav", 2.0,
        [](double t) { return 0.45 * (tone(t, 90) + 0.5 * tone(t, 270) + 0.2 * noise()) * edges(t, 2.0); });
  w.wav(dir + "air01_shutdown.wav", 3.0, [](double t) {
    const double hz = 90 - 60 * t / 3.0;
    return 0.45 * (tone(t, hz) + 0.5 * tone(t, 3 * hz) + 0.2 * noise()) * std::exp(-0.8 * t) * edges(t, 3.0, 0.05);
  });
}

const bool aircraftRegistered = demo::registerStep("aircraft", 96, &writeAircraft);

}  // namespace
