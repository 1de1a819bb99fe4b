/*
 * Builds synthetic input events and brackets the manipulator tests. SetUp enters the working
 * folder and then routes message boxes into boxes_; TearDown undoes both in reverse order.
 */
#include "man_fixture.h"

#include <unistd.h>

#include <filesystem>

#include <kvo01sys/TukSysClass.h>

namespace mantest {

Event mouse(osgGA::GUIEventAdapter::EventType type, float x, float y, double t, unsigned buttons) {
  Event e = new osgGA::GUIEventAdapter;
  e->setEventType(type);
  e->setInputRange(-1.0f, -1.0f, 1.0f, 1.0f);
  e->setMouseYOrientation(osgGA::GUIEventAdapter::Y_INCREASING_UPWARDS);
  e->setX(x);
  e->setY(y);
  e->setTime(t);
  e->setButtonMask(buttons);
  return e;
}

Event key(int k, double t) {
  Event e = new osgGA::GUIEventAdapter;
  e->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
  e->setKey(k);
  e->setTime(t);
  return e;
}

Event frame(double t) {
  Event e = new osgGA::GUIEventAdapter;
  e->setEventType(osgGA::GUIEventAdapter::FRAME);
  e->setTime(t);
  return e;
}

void ManTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
  TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
    boxes_.push_back(b.text);
    return 0;
  });
}

void ManTest::TearDown() {
  // The presenter captured this fixture, so it is replaced by an empty one before the object dies
  // and a later box could reach it.
  TukSysClass::setPresenter({});
  ASSERT_TRUE(dir_.leave());
}

}  // namespace mantest
