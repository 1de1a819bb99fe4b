#pragma once
// The few ways every city checker reads the car and the street, written
// once: the car's pose and speed, street coordinates for a driving
// direction, the deviation inside a junction from its connecting arc,
// lanes from a deviation, turn detection against the last street and the
// checkers' timers.
#include <osg/Vec2f>
#include <osg/Vec3f>

#include <cstdint>

class VornCarEntity;
class VornCarModel;
class VornCarState;
namespace zelvutils {
class VornStreetCorner;
class VornStreetSegment;
}  // namespace zelvutils

namespace rules {

using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

// The car as the checkers see it in one frame.
struct CarView {
  const VornCarModel* model = nullptr;
  const VornCarState* state = nullptr;
  osg::Vec2f position;  // of the model, in the plane
  osg::Vec2f heading;   // unit x axis turned by the model's rotation
  osg::Vec2f left;      // unit y axis turned the same way
  osg::Vec3f velocity;
  double length = 0.0, width = 0.0;
  double speed = 0.0;  // the state's signed speed; negative reversing
  double kmh = 0.0;    // real speed in km/h
};
CarView viewCar(const VornCarEntity* car);

// The direction the car drives in: the side's own direction when it heads
// along it, else the opposite one.
inline bool drivingFlag(bool order, bool along) { return along ? order : !order; }

// Distance along the segment lies within its street proper for flag.
bool onStreetProper(const VornStreetSegment* s, bool flag, double distance);
bool onStreetProper(const VornStreetSegment* s, bool flag, osg::Vec2f p);
// The corner of the junction area a distance outside the street proper
// lies in: the begin corner before the street begin, else the end corner.
VornStreetCorner* junctionCorner(const VornStreetSegment* s, bool flag, double distance);

// Signed deviation from the centre line (left positive) for flag: on the
// street proper from the segment; in a junction area from the arc that
// joins the segment to the one beyond a non-crossing corner. False when
// neither applies: the car counts as off the street.
bool streetDeviation(const VornStreetSegment* s, bool flag, osg::Vec2f p, double& deviation);

// Lane of a deviation: 0 next to the centre line, growing to the right,
// negative left of the centre line.
std::int32_t laneOfDeviation(const VornStreetSegment* s, double deviation);
// Deviations of lane k's left and right edges.
double laneLeftEdge(const VornStreetSegment* s, std::int32_t k);
double laneRightEdge(const VornStreetSegment* s, std::int32_t k);

enum class Turn { None, Left, Right };
// Heading against a segment's direction: turning while the cosine lies
// strictly between cos 150 and cos 30 degrees, left when the cross
// product of direction and heading is positive.
Turn detectTurn(const VornStreetSegment* s, bool flag, osg::Vec2f heading);

// The segment the car drove last on the street proper, for turn detection.
struct TurnWatch {
  const VornStreetSegment* segment = nullptr;
  bool flag = false;
  void remember(const VornStreetSegment* s, bool f) {
    segment = s;
    flag = f;
  }
  void clear() { segment = nullptr; }
  Turn detect(osg::Vec2f heading) const { return segment ? detectTurn(segment, flag, heading) : Turn::None; }
};

// Seconds of the simulation's clock (the global state's, which tests set).
double now();

// A checker's timer: started at a moment, read in elapsed seconds.
class CheckerTimer {
 public:
  void start() {
    started_ = now();
    running_ = true;
  }
  void stop() { running_ = false; }
  bool running() const { return running_; }
  double elapsed() const { return now() - started_; }

 private:
  double started_ = 0.0;
  bool running_ = false;
};

}  // namespace rules
