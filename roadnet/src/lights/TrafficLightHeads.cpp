/*
 * Turns light states into lit lamps in the scene, and carries the lights through time, replay,
 * recording and the DataConverter stream. For a head, one function works out which lamps are lit
 * from state, arrows and time, and a second one sets the switches. The functions that advance,
 * write and read walk a list of lights in which null stands for a junction without one. Entries
 * are matched by position alone, so both ends of a stream or recording need the same list.
 */
#include <roadnet/TrafficLightHeads.h>

#include <roadnet/StateRecorder.h>
#include <roadnet/TrafficLight.h>

#include <cluster/DataConverter.h>

#include <cmath>
#include <iostream>

using zelvutils::TrafficLight;

namespace {
// Opens each recorded frame, so that a replay which has lost its place in the data is noticed.
const std::int32_t kTrafficMarker = 0x12121212;

// Child 0 is the lit model and child 1 the dark one, and exactly one of them shows. A switch with
// a single child is just turned on or off.
void showLamp(osg::Switch* s, bool lit) {
  if (!s || s->getNumChildren() == 0) return;
  if (s->getNumChildren() >= 2) {
    s->setValue(0, lit);
    s->setValue(1, !lit);
  } else {
    s->setValue(0, lit);
  }
}
}  // namespace

TrafficLightPAT::TrafficLightPAT(const TrafficLightPAT& o, const osg::CopyOp& op)
    : osg::PositionAttitudeTransform(o, op),
      green(o.green),
      yellow(o.yellow),
      red(o.red),
      rightArrow(o.rightArrow),
      leftArrow(o.leftArrow) {}

// The switch is kept as a child, to be drawn, and as a pointer, so that the lamp is found without
// relying on child order. Null leaves the head without this lamp.
void TrafficLightPAT::setGreen(osg::Switch* s) {
  green = s;
  if (s) addChild(s);
}
void TrafficLightPAT::setYellow(osg::Switch* s) {
  yellow = s;
  if (s) addChild(s);
}
void TrafficLightPAT::setRed(osg::Switch* s) {
  red = s;
  if (s) addChild(s);
}
void TrafficLightPAT::setRightArrow(osg::Switch* s) {
  rightArrow = s;
  if (s) addChild(s);
}
void TrafficLightPAT::setLeftArrow(osg::Switch* s) {
  leftArrow = s;
  if (s) addChild(s);
}

void TrafficLightPAT::setRightArrowOn(bool on) {
  if (rightArrow && rightArrow->getNumChildren() > 0) rightArrow->setValue(0, on);
}
void TrafficLightPAT::setLeftArrowOn(bool on) {
  if (leftArrow && leftArrow->getNumChildren() > 0) leftArrow->setValue(0, on);
}

void TrafficLightPAT::setLampsVisible(bool visible) {
  const osg::Node::NodeMask mask = visible ? ~0u : 0u;
  for (osg::Switch* s : {green.get(), yellow.get(), red.get(), rightArrow.get(), leftArrow.get()})
    if (s) s->setNodeMask(mask);
}

bool carHeadLamps(int s, int a, const HeadArrows& arrows, bool leftRedAtEnd, double t, CarHeadLamps& out) {
  switch (s) {
    case TrafficLight::Green:
    case TrafficLight::GreenBlinking:
      // Blinking is dark in the first half of each second and lit in the second half: t = 12.3
      // gives dark, t = 12.7 lit.
      out.green = s == TrafficLight::Green || std::fmod(t, 1.0) >= 0.5;
      out.yellow = false;
      out.red = false;
      out.rightArrow = arrows.rightGreen && a == TrafficLight::ArrowRight;
      out.leftArrow = arrows.leftGreen && a == TrafficLight::ArrowLeft;
      return true;
    case TrafficLight::Yellow:
      out.green = false;
      // With leftRedAtEnd the head shows red in place of yellow.
      out.yellow = !leftRedAtEnd;
      out.red = leftRedAtEnd;
      out.rightArrow = false;
      out.leftArrow = false;
      return true;
    case TrafficLight::Red:
    case TrafficLight::RedYellow:
      out.green = false;
      out.yellow = s == TrafficLight::RedYellow;
      out.red = true;
      out.rightArrow = arrows.rightRed && a == TrafficLight::ArrowRight;
      out.leftArrow = arrows.leftRed && a == TrafficLight::ArrowLeft;
      return true;
    default:
      // An unknown state leaves out untouched, so the caller must not apply it.
      return false;
  }
}

void applyCarHeadLamps(TrafficLightPAT* head, const CarHeadLamps& lamps) {
  showLamp(head->getGreen(), lamps.green);
  showLamp(head->getYellow(), lamps.yellow);
  showLamp(head->getRed(), lamps.red);
  head->setRightArrowOn(lamps.rightArrow);
  head->setLeftArrowOn(lamps.leftArrow);
}

bool bipedHeadLamps(int b, double t, bool& greenLit, bool& redLit) {
  switch (b) {
    case TrafficLight::BipedGreen:
      greenLit = true;
      redLit = false;
      return true;
    case TrafficLight::BipedGreenBlinking:
      greenLit = std::fmod(t, 1.0) >= 0.5;
      redLit = false;
      return true;
    case TrafficLight::BipedRed:
      greenLit = false;
      redLit = true;
      return true;
    default:
      return false;
  }
}

void applyBipedHeadLamps(osg::Group* head, bool greenLit, bool redLit) {
  // Child 0 is the housing; children 1 and 2 are the green and red switches, in the order
  // bipedHead adds them.
  if (!head || head->getNumChildren() < 3) return;
  showLamp(dynamic_cast<osg::Switch*>(head->getChild(1)), greenLit);
  showLamp(dynamic_cast<osg::Switch*>(head->getChild(2)), redLit);
}

void advanceTrafficLights(const JunctionLights& lights, double t) {
  StateRecorder* rec = StateRecorder::instance();
  const bool replaying = rec->isReplaying();
  const bool recording = rec->isRecording();
  const std::int32_t count = static_cast<std::int32_t>(lights.size());
  // The reads must mirror the writes below: marker, count, then for each light a 1 and its state,
  // or a 0 for a null light. A mismatch is reported and the replay goes on.
  if (replaying) {
    if (rec->getInt() != kTrafficMarker) std::cerr << "ERROR: Wrong traffic marker in record file" << std::endl;
    if (rec->getInt() != count) std::cerr << "ERROR: Wrong intersections size" << std::endl;
  }
  if (recording) {
    rec->putInt(kTrafficMarker);
    rec->putInt(count);
  }
  for (TrafficLight* light : lights) {
    if (light) {
      if (replaying) {
        if (rec->getInt() != 1) std::cerr << "ERROR: wrong traffic state" << std::endl;
        light->replay();
      } else {
        light->update(t);
      }
      // A replayed state is written into the continuous recording as well.
      if (recording) {
        rec->putInt(1);
        light->record();
      }
    } else {
      if (replaying && rec->getInt() != 0) std::cerr << "ERROR: wrong traffic state" << std::endl;
      if (recording) rec->putInt(0);
    }
  }
}

void writeTrafficLights(DataConverter* c, const JunctionLights& lights) {
  c->write4(static_cast<std::int32_t>(lights.size()));
  for (TrafficLight* light : lights) {
    if (light) {
      light->write(c);
    } else {
      // Two zeros hold the place of a null light; readTrafficLights skips the same two values.
      c->write4(std::int32_t(0));
      c->write4(std::int32_t(0));
    }
  }
}

void readTrafficLights(DataConverter* c, const JunctionLights& lights) {
  const std::int32_t count = c->read4();
  for (std::int32_t i = 0; i < count; ++i) {
    // A stream cut short stops here (the rest of it reads as zeros).
    if (c->remaining() == 0) break;
    // The count comes from the stream, so each index is checked against the local list before use.
    if (static_cast<size_t>(i) < lights.size() && lights[static_cast<size_t>(i)]) {
      lights[static_cast<size_t>(i)]->read(c);
    } else {
      c->read4();
      c->read4();
    }
  }
}
