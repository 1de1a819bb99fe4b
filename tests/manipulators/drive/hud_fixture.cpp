/*
 * Gives each test a driving camera, a display and, on demand, a car, sends made-up events through
 * the camera's handler and reads the display back by item name. SetUp has to run before the rest,
 * since it enters the temporary folder and installs the new simulation state and recorder the
 * camera works with. The read-back helpers answer a stand-out value for an absent item, so a wrong
 * name shows as a failed comparison and not as a null access.
 */
#include "hud_fixture.h"

#include <unistd.h>

#include <climits>

#include <cluster/ClusterSettings.h>
#include <cluster/VornCluster.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>

void DriveHudTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
  GlobalCarSimState::setInstanceForTest(new GlobalCarSimState);
  StateRecorder::setInstanceForTest(new StateRecorder);
  Kvo2ParmClass parm;
  parm.KVO2setSceneType(1);
  parm.KVO2setNavMode(false);
  drive->setHUD(hud.get());
}

void DriveHudTest::TearDown() {
  if (!dir_.leave()) ADD_FAILURE() << "cannot return to the folder the test started in";
}

void DriveHudTest::write(const std::string& name, const std::string& text) const {
  kvotest::writeText(dir_ / name, text);
}

void DriveHudTest::addCar(const std::string& modelName) {
  model = new TestCarModel;
  model->setModelName(modelName);
  model->setLength(4.0);
  model->setWidth(1.8);
  // A plain pointer obtained from the model: a later addCar replaces both, and a copy kept from
  // before then belongs to the old car.
  state = model->getCarState();
  state->setPowerEnabled(true);
  drive->setCar(new VornCarShell(model.get()));
  drive->setViewMode(Cabin);
}

void DriveHudTest::beSlave(bool slave) {
  vorn::ClusterSettings s;
  if (slave) s.role = vorn::Role::Slave;
  ASSERT_TRUE(VornCluster::instance()->configure(s));
}

bool DriveHudTest::frame() {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::FRAME);
  return drive->handle(*ea, actions_);
}

bool DriveHudTest::press(int key) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
  ea->setKey(key);
  return drive->handle(*ea, actions_);
}

std::string DriveHudTest::textOf(VornHUD* hud, const std::string& name) {
  osgText::Text* t = hud->getText(name);
  // The marker keeps an item that was never added apart from one that is present with empty text.
  return t ? t->getText().createUTF8EncodedString() : "<none>";
}

osg::Vec4f DriveHudTest::colourOf(VornHUD* hud, const std::string& name) {
  osgText::Text* t = hud->getText(name);
  return t ? t->getColor() : osg::Vec4f(-1, -1, -1, -1);
}

osg::Vec3f DriveHudTest::placeOf(VornHUD* hud, const std::string& name) {
  osgText::Text* t = hud->getText(name);
  return t ? t->getPosition() : osg::Vec3f(-1, -1, -1);
}
