/*
 * Supplies values that change with time to shader uniforms, and source text to shaders. The
 * callbacks run in the scene graph's update: one measures from its own construction, the other
 * takes the time from the visitor's frame stamp.
 */
#include "world/Uniforms.h"

#include <osg/FrameStamp>
#include <osg/Notify>
#include <osgDB/FileUtils>

#include <cstdio>
#include <utility>

FloatUniformCallback::FloatUniformCallback(float startValue, float endValue, float duration)
    : FloatUniformCallback(startValue, endValue, duration,
                           [] { return osg::Timer::instance()->tick(); }) {}

// The clock is moved into the member before startTick reads it, so the read goes through
// this->ticks; the parameter is empty by then.
FloatUniformCallback::FloatUniformCallback(float startValue, float endValue, float duration,
                                           TickSource ticks)
    : startValue(startValue),
      endValue(endValue),
      duration(duration),
      ticks(std::move(ticks)),
      startTick(this->ticks()) {}

void FloatUniformCallback::operator()(osg::Uniform* uniform, osg::NodeVisitor*) {
  if (!uniform) return;
  const float elapsed =
      static_cast<float>(osg::Timer::instance()->delta_s(startTick, ticks()));
  // From 0 to 1 over 4 s, 1 s gives 0.25. A duration of 0 fails the test and never reaches the
  // division.
  if (duration > elapsed)
    uniform->set(startValue + elapsed * (endValue - startValue) / duration);
  else
    uniform->set(endValue);
}

void TimeUniformUpdateCallback::operator()(osg::Uniform* uniform, osg::NodeVisitor* nv) {
  if (!uniform || !nv || !nv->getFrameStamp()) return;
  uniform->set(static_cast<float>(nv->getFrameStamp()->getReferenceTime()));
}

void loadShaderFile(osg::Shader* shader, const std::string& fileName) {
  const std::string found = osgDB::findDataFile(fileName, osgDB::CASE_SENSITIVE);
  if (found.empty()) {
    OSG_WARN << "File \"" << fileName << "\" not found." << std::endl;
    std::printf("shader %s not found\n", fileName.c_str());
    return;
  }
  if (shader) shader->loadShaderSourceFromFile(found);
}
