// Traffic-light models of the demo installation: plain boxes for the light
// heads, lamps, arrows, poles, gantry and stop sign (the stop sign is
// required wherever a junction has car heads), and the fountain's smoke
// texture.
#include <string>

#include "DemoWriter.h"

namespace {

// Writes one single-coloured box model per file name: a lit lamp takes its full colour, its unlit
// twin the same colour put through dim(), and both have the same size, so an on/off pair differs
// in colour alone.
const osg::Vec4 kLightGreen(0.1f, 0.9f, 0.2f, 1.f), kLightYellow(1.f, 0.85f, 0.1f, 1.f), kLightRed(1.f, 0.1f, 0.1f, 1.f);
const osg::Vec4 kBody(0.15f, 0.15f, 0.15f, 1.f), kPole(0.5f, 0.5f, 0.5f, 1.f);

// Scales the three colour channels to a fifth and sets alpha to 1: green (0.1, 0.9, 0.2) becomes
// (0.02, 0.18, 0.04), still recognisably green.
osg::Vec4 dim(const osg::Vec4& c) { return osg::Vec4(c.r() * 0.2f, c.g() * 0.2f, c.b() * 0.2f, 1.f); }

void writeLights(demo::DemoWriter& w) {
  const std::string dir = "_kvo_data/03svet_ive/";
  // Prefixes the light folder to every name, so a model that belongs elsewhere has to call w.model
  // itself, as the stop sign does below.
  auto box = [&w, &dir](const std::string& name, float sx, float sy, float sz, const osg::Vec4& c) {
    w.model(dir + name, demo::boxModel(sx, sy, sz, c).get());
  };
  for (const char* side : {"front", "back"}) {
    // A std::string is needed here because "03" + side would add two pointers; the first pass
    // gives "03front_g_on.ive".
    const std::string s = side;
    box("03" + s + "_g_on.ive", 0.25f, 0.1f, 0.25f, kLightGreen);
    box("03" + s + "_g_off.ive", 0.25f, 0.1f, 0.25f, dim(kLightGreen));
    box("03" + s + "_y_on.ive", 0.25f, 0.1f, 0.25f, kLightYellow);
    box("03" + s + "_y_off.ive", 0.25f, 0.1f, 0.25f, dim(kLightYellow));
    box("03" + s + "_r_on.ive", 0.25f, 0.1f, 0.25f, kLightRed);
    box("03" + s + "_r_off.ive", 0.25f, 0.1f, 0.25f, dim(kLightRed));
    box("03svet_" + s + ".ive", 0.35f, 0.3f, 1.0f, kBody);
  }
  for (const char* name : {"03_right_arrow_green.ive", "03_left_arrow_green.ive", "03_right_arrow_green_back.ive",
                           "03_left_arrow_green_back.ive"})
    box(name, 0.2f, 0.1f, 0.2f, kLightGreen);
  for (const char* name : {"03body_right_arrow.ive", "03body_left_arrow.ive", "03body_right_arrow_back.ive",
                           "03body_left_arrow_back.ive"})
    box(name, 0.3f, 0.3f, 0.3f, kBody);
  box("03svet_stolb.ive", 0.1f, 0.1f, 4.f, kPole);
  box("03svet_podves.ive", 0.35f, 0.3f, 1.0f, kBody);
  // Long in y, unlike the poles, which are long in z.
  box("zsvet2.ive", 0.2f, 8.f, 0.2f, kPole);
  box("psvet.ive", 0.3f, 0.25f, 0.7f, kBody);
  box("psvet_g_on.ive", 0.2f, 0.1f, 0.2f, kLightGreen);
  box("psvet_g_off.ive", 0.2f, 0.1f, 0.2f, dim(kLightGreen));
  box("psvet_r_on.ive", 0.2f, 0.1f, 0.2f, kLightRed);
  box("psvet_r_off.ive", 0.2f, 0.1f, 0.2f, dim(kLightRed));
  box("pstolb.ive", 0.08f, 0.08f, 3.f, kPole);
  w.model("_kvo_data/_sv_stop.ive", demo::boxModel(0.6f, 0.05f, 0.6f, kLightRed).get());
  w.image("_kvo_texu/continous_smoke.rgb", 32, 32, osg::Vec4(0.9f, 0.9f, 0.9f, 0.6f));
}

// Initialising this constant registers the step, so main needs no mention of writeLights.
const bool lightsRegistered = demo::registerStep("lights", 30, &writeLights);

}  // namespace
