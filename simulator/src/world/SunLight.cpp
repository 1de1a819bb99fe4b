/*
 * Turns the world state's sun angle into the direction and strength of one directional light and
 * into the brightness carried by the sky and storm uniforms, creating the light if its source
 * holds none.
 */
#include <osg/Light>
#include <osg/LightSource>

#include <cmath>

#include "world/SkyDome.h"

void updateSunLight(WorldState& w) {
  if (w.sunAngle > osg::PI) w.sunAngle -= 2 * osg::PI;
  if (!w.sunLightSource.valid()) return;
  osg::Light* light = w.sunLightSource->getLight();
  if (!light) {
    light = new osg::Light(0);
    w.sunLightSource->setLight(light);
  }
  const double a = w.sunAngle;
  light->setPosition(osg::Vec4(0, std::sin(a), -std::cos(a), 0));

  const double abs_a = std::fabs(a);
  double ambient, diffuse, sky;
  if (abs_a > osg::PI_2) {
    ambient = 0.1;
    diffuse = 0.0;
    sky = 0.0;
  } else if (abs_a >= 0.4 * osg::PI) {
    // s runs from 0 at 72 degrees to 1 at 90. At 81 degrees it is 0.5: ambient 0.55, diffuse 0.1,
    // sky 0.5.
    const double s = (abs_a - 0.4 * osg::PI) / (0.1 * osg::PI);
    ambient = 1 - 0.9 * s;
    diffuse = 0.2 - 0.2 * s;
    sky = 1 - s;
  } else {
    ambient = 1.0;
    diffuse = 0.2;
    sky = 1.0;
  }
  light->setAmbient(osg::Vec4(ambient, ambient, ambient, 1));
  light->setDiffuse(osg::Vec4(diffuse, diffuse, diffuse, 1));
  if (w.skyIntensityUniform.valid()) w.skyIntensityUniform->set(static_cast<float>(sky));
  if (w.stormUniform.valid()) w.stormUniform->set(static_cast<float>(sky));
}
