/*
 * Runs the weather changes of one process and passes them between processes. A key or a received
 * flag starts a blend: the sky and storm uniforms get an update callback that carries them along,
 * while the fog density and the sun's angle advance at each frame event. The start methods also
 * raise a request flag, which write() sends and clears and read() on the other side turns into the
 * same start call. The uniforms, the lamps and the sun's angle live in the shared WorldState, the
 * fog here.
 */
#include "weather/WeatherHandler.h"

#include <osg/Uniform>

#include <cstdint>
#include <utility>

#include <params/Kvo2ParmClass.h>
#include <vorncar/GlobalCarSimState.h>
#include "world/SkyDome.h"
#include "world/Uniforms.h"
#include "world/WorldState.h"

namespace {

constexpr float kBlendSeconds = 10.0f;
constexpr double kFogDensity = 0.005;
constexpr double kEveningAngle = 1.4835298641951802;  // 85 degrees
constexpr double kNightAngle = 1.6580627893946132;    // 95 degrees
constexpr double kSunSeconds = 2.0;

}  // namespace

WeatherHandler::WeatherHandler(WorldState& w)
    : WeatherHandler(w, [] { return osg::Timer::instance()->tick(); }) {}

WeatherHandler::WeatherHandler(WorldState& w, TickSource ticks)
    : w(w), ticks(std::move(ticks)), fog(new osg::Fog) {
  fog->setMode(osg::Fog::EXP);
  fog->setDensity(0.0f);
  fog->setColor(osg::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
}

WeatherHandler::~WeatherHandler() = default;

bool WeatherHandler::atNight() const { return w.parm && w.parm->night; }

bool WeatherHandler::lampsAllowed() const {
  return w.parm && w.parm->lamps && w.streetLamps.valid();
}

double WeatherHandler::timeSinceStart() const {
  const osg::Timer* timer = osg::Timer::instance();
  return timer->delta_s(timer->getStartTick(), ticks());
}

void WeatherHandler::blendUniform(osg::Uniform* uniform, float to) {
  if (!uniform) return;
  // The blend starts from the value the uniform has now, so a change chosen in the middle of
  // another one goes on from there without a jump.
  float from = 0;
  uniform->get(from);
  uniform->setUpdateCallback(new FloatUniformCallback(from, to, kBlendSeconds, ticks));
}

void WeatherHandler::startFogBlend(double to) {
  fogStartDensity = fog->getDensity();
  fogEndDensity = to;
  fogDuration = kBlendSeconds;
  fogStartTick = ticks();
  fogBlendActive = true;
}

void WeatherHandler::startSunMovement(double to) {
  sunBlendActive = true;
  sunStartAngle = w.sunAngle;
  sunTargetAngle = to;
  sunDuration = kSunSeconds;
}

void WeatherHandler::startClearWeather() {
  if (atNight()) {
    startSunMovement(kEveningAngle);
  } else {
    blendUniform(w.skyIntensityUniform.get(), 1.0f);
    blendUniform(w.stormUniform.get(), 1.0f);
  }
  clearRequested = true;
}

void WeatherHandler::startOvercastWeather() {
  if (atNight()) {
    startSunMovement(kNightAngle);
  } else {
    blendUniform(w.skyIntensityUniform.get(), 0.4f);
    blendUniform(w.stormUniform.get(), 0.0f);
  }
  overcastRequested = true;
}

void WeatherHandler::startFog() {
  blendUniform(w.stormUniform.get(), 0.0f);
  startFogBlend(kFogDensity);
  fogOnRequested = true;
}

void WeatherHandler::stopFog() {
  blendUniform(w.stormUniform.get(), 1.0f);
  startFogBlend(0.0);
  fogOffRequested = true;
}

void WeatherHandler::setLightingFlag(bool on) {
  // At night the density stays as it is; the storm uniform below is switched by day and night
  // alike.
  if (!atNight()) fog->setDensity(on ? static_cast<float>(kFogDensity) : 0.0f);
  if (w.stormUniform.valid()) w.stormUniform->set(on ? 0.0f : 1.0f);
}

void WeatherHandler::frame() {
  if (fogBlendActive) {
    // The time is cut to the duration so that the last step lands on the target: fading in from 0
    // to 0.005 over 10 seconds gives 0.002 after 4 seconds, and a frame at 10.3 counts as 10 and
    // gives 0.005.
    float elapsed = static_cast<float>(osg::Timer::instance()->delta_s(fogStartTick, ticks()));
    if (elapsed > fogDuration) {
      elapsed = static_cast<float>(fogDuration);
      fogBlendActive = false;
    }
    fog->setDensity(
        static_cast<float>(fogStartDensity + (fogEndDensity - fogStartDensity) * elapsed / fogDuration));
  }
  const double t = timeSinceStart();
  if (sunBlendActive) {
    // Radians per second, signed by the direction: from 85 to 95 degrees in 2 seconds is 5 degrees
    // a second, so a frame of 0.1 seconds moves the sun by half a degree.
    const double rate = (sunTargetAngle - sunStartAngle) / sunDuration;
    w.sunAngle += rate * (t - lastFrameTime);
    updateSunLight(w);
    if ((rate > 0 && w.sunAngle > sunTargetAngle) || (rate < 0 && w.sunAngle < sunTargetAngle))
      sunBlendActive = false;
  }
  // Kept up in frames without a sun movement too; otherwise the first step of a movement would
  // cover all the time since the last one.
  lastFrameTime = t;
}

bool WeatherHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  switch (ea.getEventType()) {
    case osgGA::GUIEventAdapter::FRAME:
      frame();
      break;
    case osgGA::GUIEventAdapter::KEYDOWN:
      switch (ea.getKey()) {
        case 'I': startClearWeather(); break;
        case 'O': startOvercastWeather(); break;
        case 'L': startFog(); break;
        case 'K': stopFog(); break;
        case '|':
          if (GlobalCarSimState::instance()->isDriveModeEnabled() && lampsAllowed())
            w.streetLamps->setState(!w.streetLamps->getState());
          break;
        default: break;
      }
      break;
    default:
      break;
  }
  return false;
}

void WeatherHandler::write(DataConverter* c) {
  c->write4(std::int32_t(clearRequested ? 1 : 0));
  c->write4(std::int32_t(overcastRequested ? 1 : 0));
  c->write4(std::int32_t(fogOnRequested ? 1 : 0));
  c->write4(std::int32_t(fogOffRequested ? 1 : 0));
  clearRequested = overcastRequested = fogOnRequested = fogOffRequested = false;
  // The lamps go out as their present state each time, not as a one-time request, so a receiver
  // that differs is brought in line at the next exchange.
  c->write4(std::int32_t(lampsAllowed() && w.streetLamps->getState() ? 1 : 0));
}

void WeatherHandler::read(DataConverter* c) {
  // A short stream applies only the fields it carries: a missing lamp
  // field must not read as "off" and put out the slave's lamps.
  std::int32_t v[4];
  for (std::int32_t& x : v)
    if (!c->read4(x)) x = 0;
  if (v[0] > 0) startClearWeather();
  if (v[1] > 0) startOvercastWeather();
  if (v[2] > 0) startFog();
  if (v[3] > 0) stopFog();
  std::int32_t lamps = 0;
  if (!c->read4(lamps)) return;
  if (w.streetLamps.valid() && (lamps > 0) != w.streetLamps->getState())
    w.streetLamps->setState(lamps > 0);
}
