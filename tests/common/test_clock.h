#pragma once
// A clock that moves only when told to, for handlers that read the scene
// graph's timer ticks; the ticks follow the seconds without the rounding
// of each step adding up.
#include <osg/Timer>

#include <cmath>

namespace kvotest {

struct TestClock {
  double seconds = 1;
  osg::Timer_t now = tickAt(seconds);
  void advance(double s) {
    seconds += s;
    now = tickAt(seconds);
  }
  static osg::Timer_t tickAt(double s) {
    const osg::Timer* timer = osg::Timer::instance();
    return timer->getStartTick() + static_cast<osg::Timer_t>(std::llround(s / timer->getSecondsPerTick()));
  }
};

}  // namespace kvotest
