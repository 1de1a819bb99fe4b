#pragma once
// Where one computer car or tram stands on the lane graph: its element,
// the distance t from that element's start, the element it enters next and,
// during a lane change, the sideways track into the neighbouring lane.
//
// At a fork (several next links) the position does not choose: it runs on
// past the element's end until the driver picks the next element with
// setNextElement; needNextElement() tells when to.
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <vector>

#include <roadnet/RoadElement.h>

namespace zelvutils {

class RoadElementPosition : public osg::Referenced {
 public:
  RoadElementPosition(int id, double length, double width);
  RoadElementPosition(const RoadElementPosition& other);
  RoadElementPosition& operator=(const RoadElementPosition& other);

  int getID() const { return id; }
  double getLength() const { return length; }
  double getEffectiveLength() const { return effectiveLength; }
  void setEffectiveLength(double l) { effectiveLength = l; }
  double getT() const { return t; }
  double getSpeed() const { return speed; }
  RoadElement* getPrevElement() const { return prevElement.get(); }
  RoadElement* getRoadElement() const { return roadElement.get(); }
  RoadElement* getNextElement() const { return nextElement.get(); }
  bool needNextElement() const { return !nextElement.valid(); }
  bool isLaneChanging() const { return laneChanging; }
  TurnType getChangeTurnType() const { return changeTurnType; }
  std::vector<osg::Vec3f>& getTrack() { return track; }
  bool isLessThanHalfTrack() const { return trackPosition < trackLength * 0.5; }

  // Places the position; cancels a lane change. True when the element
  // differs from the current one.
  bool setRoadElement(RoadElement* element, double t);
  // Chooses the next element among the current element's next links.
  void setNextElement(RoadElement* element);
  // The neighbour lanes of a lane change (null when not changing lanes).
  RoadElement* getParallelElement() const;
  RoadElement* getNextParallelElement() const;
  // Moves by speed * dt; true when another element was entered.
  bool progress(double speed, double dt);
  // Starts a change into the lane to the right (turnType 1) or left (any
  // other value): after a straight run of the car's length its front
  // reaches the lane's centre within `length` units.
  bool tryLaneChange(double length, TurnType turnType);
  // The point `ahead` units further along the way.
  osg::Vec3f getPosition(double ahead) const;
  // Heading about the vertical axis, from the points 0 and length ahead.
  osg::Quat getRotation() const;
  // Distance along the current street segment.
  double getSegmentT() const;

 protected:
  ~RoadElementPosition() override;

 private:
  RoadElement* parallelOf(const RoadElement* e) const;

  int id;
  double length;
  double width;
  double effectiveLength;
  double t = 0;
  double speed = 0;
  osg::ref_ptr<RoadElement> prevElement;
  osg::ref_ptr<RoadElement> roadElement;
  osg::ref_ptr<RoadElement> nextElement;
  bool laneChanging = false;
  TurnType changeTurnType = TurnStraight;
  std::vector<osg::Vec3f> track;
  osg::ref_ptr<RoadElement> laneChangeElement;
  double laneChangeEndT = 0;
  double trackPosition = 0;
  double trackLength = 0;
};

}  // namespace zelvutils
