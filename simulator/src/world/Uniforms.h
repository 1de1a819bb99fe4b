#pragma once
// Uniforms driven by the clock, and the shader-source loader every shader
// of the program uses.
#include <osg/Shader>
#include <osg/Timer>
#include <osg/Uniform>

#include <functional>
#include <string>

// A float uniform that runs linearly from start to end over duration
// seconds from its construction, then stays at end.
class FloatUniformCallback : public osg::Uniform::Callback {
 public:
  // Where the ticks come from: the scene graph's global timer unless a
  // test gives its own clock.
  using TickSource = std::function<osg::Timer_t()>;

  FloatUniformCallback(float startValue, float endValue, float duration);
  FloatUniformCallback(float startValue, float endValue, float duration, TickSource ticks);
  void operator()(osg::Uniform* uniform, osg::NodeVisitor* nv) override;

 protected:
  ~FloatUniformCallback() override = default;

 private:
  float startValue;
  float endValue;
  float duration;
  TickSource ticks;
  osg::Timer_t startTick;
};

// A float uniform that carries the frame's reference time in seconds.
class TimeUniformUpdateCallback : public osg::Uniform::Callback {
 public:
  void operator()(osg::Uniform* uniform, osg::NodeVisitor* nv) override;

 protected:
  ~TimeUniformUpdateCallback() override = default;
};

// Fills the shader with the source of the file found by the data-file
// search; a missing file leaves it without source and says so.
void loadShaderFile(osg::Shader* shader, const std::string& fileName);
