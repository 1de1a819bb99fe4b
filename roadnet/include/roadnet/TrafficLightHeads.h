#pragma once
// Light heads and the lamp logic they follow.
//
// The lamp choices are plain functions of the light's state, the segment's
// arrow codes and the frame time, so that the cull and update callbacks
// only apply them to the switch nodes (and the choices are tested without
// rendering). The per-frame record and cluster streams of the lights of all
// junctions are plain functions over the list of their lights too.
#include <osg/PositionAttitudeTransform>
#include <osg/Switch>
#include <osg/ref_ptr>

#include <vector>

class DataConverter;

namespace zelvutils {
class TrafficLight;
}

// A car light head whose lamps are switch nodes: a colour switch holds the
// lit lamp as child 0 and the dark one as child 1; an arrow switch holds the
// lit arrow as its only child.
class TrafficLightPAT : public osg::PositionAttitudeTransform {
 public:
  TrafficLightPAT() = default;
  TrafficLightPAT(const TrafficLightPAT& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);

  void setGreen(osg::Switch* s);
  void setYellow(osg::Switch* s);
  void setRed(osg::Switch* s);
  void setRightArrow(osg::Switch* s);
  void setLeftArrow(osg::Switch* s);
  osg::Switch* getGreen() const { return green.get(); }
  osg::Switch* getYellow() const { return yellow.get(); }
  osg::Switch* getRed() const { return red.get(); }
  osg::Switch* getRightArrow() const { return rightArrow.get(); }
  osg::Switch* getLeftArrow() const { return leftArrow.get(); }

  void setRightArrowOn(bool on);
  void setLeftArrowOn(bool on);
  void setLampsVisible(bool visible);

 protected:
  ~TrafficLightPAT() override = default;

 private:
  osg::ref_ptr<osg::Switch> green;
  osg::ref_ptr<osg::Switch> yellow;
  osg::ref_ptr<osg::Switch> red;
  osg::ref_ptr<osg::Switch> rightArrow;
  osg::ref_ptr<osg::Switch> leftArrow;
};

// The arrow codes of one segment for the order in which it enters the
// junction.
struct HeadArrows {
  bool rightGreen = false;
  bool rightRed = false;
  bool leftGreen = false;
  bool leftRed = false;
};

// What a car head shows: each colour lit or dark, each arrow lit or not.
struct CarHeadLamps {
  bool green = false;
  bool yellow = false;
  bool red = false;
  bool rightArrow = false;
  bool leftArrow = false;
};

// The lamps of a car head for car light s and arrow a of its segment's
// direction at frame time t. leftRedAtEnd: the segment carries the left red
// arrow code at the end that touches the junction (red instead of yellow).
// False (lamps left as they are) for a state outside 0..4.
bool carHeadLamps(int s, int a, const HeadArrows& arrows, bool leftRedAtEnd, double t, CarHeadLamps& out);
void applyCarHeadLamps(TrafficLightPAT* head, const CarHeadLamps& lamps);

// The pedestrian head for pedestrian light b at time t. False (lamps left)
// for a state outside 0..2.
bool bipedHeadLamps(int b, double t, bool& greenLit, bool& redLit);
// A pedestrian head: child 1 the green switch, child 2 the red one. A lit
// lamp shows its child 0; a dark lamp its child 1. Both dark hides both
// lit models (blinking).
void applyBipedHeadLamps(osg::Group* head, bool greenLit, bool redLit);

// Lights of the junctions in the street network's order; null for a
// junction without a light.
typedef std::vector<zelvutils::TrafficLight*> JunctionLights;

// The lights' step of one frame on the primary master: replays the states
// from the record, or advances every light to time t and records it.
void advanceTrafficLights(const JunctionLights& lights, double t);

// Cluster stream: the junction count, then per junction six states or, for
// one without a light, two zeros.
void writeTrafficLights(DataConverter* c, const JunctionLights& lights);
void readTrafficLights(DataConverter* c, const JunctionLights& lights);
