#pragma once
// A small generated exam ground: the 108 markers of the judge in five
// areas along x (hill start at x 0, U-turn 100, parallel parking 200, box
// entry 300, snake 400, all at y 30), and a car driven over it at a fixed
// step with a clock of its own, its prompts logged in "db3a.out".
#include <osg/Group>
#include <osg/ref_ptr>

#include <functional>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace examtest {

// The marker scene; `omit` leaves out the marker of that name and
// `boundless` keeps that one but without bounds.
osg::Group* makeMarkerScene(const std::string& omit = "", const std::string& boundless = "");

class Drive {
 public:
  static constexpr double kStep = 0.1;

  Drive();
  ~Drive();

  // Places the car, heading in degrees (0 along +x, 90 along +y), standing.
  void place(double x, double y, double heading, double z = 0);
  // Drives in a straight line to (x, y) at the speed (negative: reversing,
  // heading kept), a step of kStep each; a z changes the height on the way.
  void to(double x, double y, double speed);
  void turnTo(double heading);
  // Stands for the seconds.
  void stand(double seconds);
  void step();

  // The prompts spoken, in order.
  std::vector<int> prompts() const;
  // The exam log's bytes so far.
  std::string log() const;
  // The records a test expects: 24 bytes of message, exercise, restart
  // count, the fixed clock and 0 seconds since the last.
  static std::string record(int message, int exercise, int restarts = 0);

  osg::ref_ptr<TestCarModel> car;
  osg::ref_ptr<osg::Group> scene;
  double now = 100.0;
  double heading = 0;
  double z = 0;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace examtest
