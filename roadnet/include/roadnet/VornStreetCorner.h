#pragma once
// Where street segments meet: a junction of three or more segments or a
// joint of two. Keeps the turn tables, builds the turn arcs of cars and
// trams and the kerb arcs, and carries the junction's traffic light.
//
// Throws the string objects "This corner hasn't this segment" and
// "VornStreetCorner::getSegment: wrong turn".
#include <osg/Vec2f>

#include <map>
#include <vector>

namespace zelvutils {

class VornStreetSegment;
class TrafficLight;

enum TurnType { TurnLeft = -1, TurnStraight = 0, TurnRight = 1 };

struct SegmentConnectionArc {
  bool valid = true;
  const VornStreetSegment* from = nullptr;
  const VornStreetSegment* to = nullptr;
  double fromOffset = 0;  // positive to the right of travel
  double toOffset = 0;
  osg::Vec2f center;
  double radius = 0;
  double startAngle = 0;
  double endAngle = 0;
  double tangentLength = 0;
  osg::Vec2f startPoint;
  osg::Vec2f midPoint;
  osg::Vec2f endPoint;
  bool counterClockwise = false;
  double crossT = 0;
  double crossToEnd = 0;
  double length = 0;
};

class VornStreetCorner {
 public:
  VornStreetCorner(int id, osg::Vec2f position) : id_(id), centerPosition_(position) {}

  int getId() const { return id_; }
  osg::Vec2f getCenterPosition() const { return centerPosition_; }
  const std::vector<VornStreetSegment*>& getSegments() const { return segments_; }
  const std::vector<SegmentConnectionArc>& getBorders() const { return borders_; }
  const std::vector<SegmentConnectionArc>& getMedianBorders() const { return medianBorders_; }
  bool hasEquivalentSegments() const { return equivalentSegments_; }
  bool hasTrafficLight() const { return trafficLight_ != nullptr; }
  TrafficLight* getTrafficLight() const { return trafficLight_; }
  void setTrafficLight(TrafficLight* light) { trafficLight_ = light; }
  bool isCross() const { return segments_.size() >= 3; }

  // True when this corner is the segment's begin corner.
  bool getOutOrder(const VornStreetSegment* s) const;
  bool getInOrder(const VornStreetSegment* s) const { return !getOutOrder(s); }
  VornStreetSegment* getAnotherSegment(const VornStreetSegment* s) const;
  // A segment other than s, drawn with the process's 15-bit generator;
  // null when the corner holds no other segment.
  VornStreetSegment* getRandomSegment(const VornStreetSegment* s) const;
  VornStreetSegment* getSegment(const VornStreetSegment* s, int turn) const;

  void setSegments(const std::vector<VornStreetSegment*>& segments);
  void initTurns();
  void initEquivalent();
  void initBorders();

  SegmentConnectionArc getArc(const VornStreetSegment* from, double fromOffset,
                              const VornStreetSegment* to, double toOffset) const;
  SegmentConnectionArc getArcTram(const VornStreetSegment* from, double fromOffset,
                                  const VornStreetSegment* to, double toOffset) const;
  double checkGazons(osg::Vec2f p, osg::Vec2f& normal) const;

  // Signed turn angle (radians, left positive) from arriving s into t.
  double turnAngle(const VornStreetSegment* s, const VornStreetSegment* t) const;

 protected:
  VornStreetSegment* getLeftSegment(const VornStreetSegment* s) const;
  VornStreetSegment* getRightSegment(const VornStreetSegment* s) const;
  VornStreetSegment* getStraightSegment(const VornStreetSegment* s) const;

 private:
  // The other segment whose score of the turn angle from s is lowest and
  // below bound (first one on ties); null at a corner of fewer than three.
  VornStreetSegment* pickTurn(const VornStreetSegment* s, double (*score)(double),
                              double bound) const;

  using TurnMap = std::map<const VornStreetSegment*, VornStreetSegment*>;
  TurnMap leftTurns_;
  TurnMap straightTurns_;
  TurnMap rightTurns_;
  int id_;
  osg::Vec2f centerPosition_;
  bool equivalentSegments_ = false;
  TrafficLight* trafficLight_ = nullptr;
  std::vector<VornStreetSegment*> segments_;
  std::vector<SegmentConnectionArc> borders_;
  std::vector<SegmentConnectionArc> medianBorders_;
};

}  // namespace zelvutils
