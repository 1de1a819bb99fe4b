/*
 * Builds a small helicopter scene out of boxes and drives a manipulator over it with made-up
 * events. SetUp enters a fresh folder, writes the rocket model and the wav files there and resets
 * the shared state; start() then hands over the display and the scene and runs init. After that
 * the key and frame helpers send events to handle() and pass back its answer. Time runs on time_,
 * which frame() sets and frames() advances by 0.02 s a step.
 */
#include "heli_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>

#include "test_util.h"
#include "wave_match.h"

namespace {

osg::Geode* box(const osg::Vec3f& centre, float size) {
  osg::Geode* g = new osg::Geode;
  g->addDrawable(new osg::ShapeDrawable(new osg::Box(centre, size)));
  return g;
}

// The parent owns the new node, so the plain pointer returned is good for as long as the scene's
// root lives. A part named in without keeps its box and children under a name ending in _gone, so
// a test misses just that one node.
template <class T>
T* part(const std::string& name, const std::string& without, osg::Group* parent, const osg::Vec3f& centre,
        float size) {
  T* node = new T;
  node->setName(name == without ? name + "_gone" : name);
  node->addChild(box(centre, size));
  parent->addChild(node);
  return node;
}

// A 16-bit mono wav of five seconds of quiet noise.
void writeWav(const std::string& path) {
  std::vector<std::int16_t> noise(8000 * 5);
  // The samples repeat from run to run and stay within 0 to 199, quiet against the 32767 a sample
  // can hold; sample 1 is 7919 % 200 = 119.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::int16_t>((i * 7919u) % 200u);
  kvotest::writeText(path, kvotest::pcmWave(8000, noise));
}

}  // namespace

HeliScene::HeliScene(const std::string& without) {
  root = new osg::Group;
  body = part<osg::PositionAttitudeTransform>("hcop", without, root.get(), osg::Vec3f(0, 0, 1), 3.f);
  mainRotor = part<osg::MatrixTransform>("hcop2", without, body, osg::Vec3f(0, 0, 3), 1.f);
  tailRotor = part<osg::MatrixTransform>("hcop3", without, body, osg::Vec3f(-6, 0, 2), 0.5f);
  for (int i = 1; i <= 9; ++i) {
    // 2, 5 and 6 ride on the main rotor, 3, 7 and 8 on the tail rotor, and 1, 4 and 9 on the body.
    osg::Group* parent = i == 2 || i == 5 || i == 6 ? static_cast<osg::Group*>(mainRotor)
                         : i == 3 || i == 7 || i == 8 ? static_cast<osg::Group*>(tailRotor)
                                                      : static_cast<osg::Group*>(body);
    sw[i] = part<osg::Switch>("swhcop" + std::to_string(i), without, parent, osg::Vec3f(0, 0, 3), 0.2f);
  }
  part<osg::Switch>("swind2t", without, sw[4], osg::Vec3f(1.5, 0.5, 1.2), 0.05f);
  osg::Switch* swS = part<osg::Switch>("swind2s", without, sw[4], osg::Vec3f(1.5, 0.6, 1.2), 0.05f);
  indicator = part<osg::MatrixTransform>("ind2s", without, swS, osg::Vec3f(1.5, 0.6, 1.3), 0.1f);
  osg::Switch* swGlobe = part<osg::Switch>("swhcglobe", without, sw[4], osg::Vec3f(1.6, 0.25, 1.3), 0.05f);
  globe = part<osg::MatrixTransform>("hcglobe", without, swGlobe, osg::Vec3f(1.6, 0.25, 1.3), 0.08f);
}

void HeliScene::addBox(const osg::Vec3f& centre, float size) { root->addChild(box(centre, size)); }

void resetHelicopterModule() {
  HelicopterState::reset();
  vorn::ClusterSettings single;
  ASSERT_TRUE(VornCluster::instance()->configure(single));
}

void HeliTest::SetUp() {
  // Comes first because the paths below are relative to the working folder.
  ASSERT_TRUE(dir_.enter());
  std::filesystem::create_directories("_kvo_data/_hcop_01");
  osg::ref_ptr<osg::Geode> rocket = box(osg::Vec3f(), 0.3f);
  ASSERT_TRUE(osgDB::writeNodeFile(*rocket, "_kvo_data/_hcop_01/nurs.ive"));
  for (const char* name : {"shut_nurs", "hc_start_engine", "hc_work_engine", "explosion"})
    writeWav(std::string("_kvo_data/_hcop_01/") + name + ".wav");
  ::setenv("KVO_NO_AUDIO", "1", 1);
  resetHelicopterModule();
}

void HeliTest::TearDown() {
  HelicopterState::reset();
  if (!dir_.leave()) ADD_FAILURE() << "cannot return to the folder the test started in";
}

void HeliTest::start() {
  heli->setHUDhc(hud.get());
  heli->setNode(scene.root.get());
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  heli->init(*ea, actions_);
}

bool HeliTest::frame(double t) {
  time_ = t;
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::FRAME);
  ea->setTime(t);
  return heli->handle(*ea, actions_);
}

bool HeliTest::frames(int n) {
  bool any = false;
  for (int i = 0; i < n; ++i) any |= frame(time_ + 0.02);
  return any;
}

bool HeliTest::press(int key, int times) {
  bool all = true;
  // With times 0 nothing is sent and the result is true; a test uses this for a lever left at 0.
  for (int i = 0; i < times; ++i) {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
    ea->setKey(key);
    all &= heli->handle(*ea, actions_);
  }
  return all;
}

bool HeliTest::release(int key) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::KEYUP);
  ea->setKey(key);
  return heli->handle(*ea, actions_);
}

void HeliTest::takeOff() {
  // Thirty presses hold the hover, and the 31st makes it climb.
  press('a', 31);
  frames(1);
  ASSERT_FALSE(helicopterState().onGround);
}

std::string HeliTest::textOf(VornHUD* display, const std::string& name) {
  osgText::Text* t = display->getText(name);
  return t ? t->getText().createUTF8EncodedString() : "<none>";
}
