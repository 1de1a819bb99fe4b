/*
 * Builds frame and key events by hand and passes them straight to the view's handle, with no
 * viewer or window, while each test runs in a working folder entered before it and left after it.
 */
#include "freeview_fixture.h"

#include <unistd.h>

#include <climits>

void FreeViewTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
}

void FreeViewTest::TearDown() {
  if (!dir_.leave()) ADD_FAILURE() << "cannot return to the folder the test started in";
}

void FreeViewTest::write(const std::string& name, const std::string& text) const {
  kvotest::writeText(file(name), text);
}

osg::ref_ptr<osgGA::GUIEventAdapter> FreeViewTest::frameEvent(double t, double xn, unsigned buttons) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::FRAME);
  ea->setTime(t);
  // With a range of -1 to 1 the normalised x equals the xn passed in.
  ea->setInputRange(-1.f, -1.f, 1.f, 1.f);
  ea->setX(static_cast<float>(xn));
  ea->setY(0.f);
  ea->setButtonMask(buttons);
  return ea;
}

osg::ref_ptr<osgGA::GUIEventAdapter> FreeViewTest::keyEvent(int key, bool down) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(down ? osgGA::GUIEventAdapter::KEYDOWN : osgGA::GUIEventAdapter::KEYUP);
  ea->setKey(key);
  return ea;
}

bool FreeViewTest::frame(KVO_vm_MAN& view, double t, double xn, unsigned buttons) {
  // The temporary ref_ptr keeps the event alive until handle returns.
  return view.handle(*frameEvent(t, xn, buttons), actions_);
}

bool FreeViewTest::press(KVO_vm_MAN& view, int key) { return view.handle(*keyEvent(key), actions_); }
bool FreeViewTest::release(KVO_vm_MAN& view, int key) { return view.handle(*keyEvent(key, false), actions_); }
