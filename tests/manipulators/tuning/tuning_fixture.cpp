/*
 * Runs the trackball's keys with no user present: boxes it shows land in vectors, and questions
 * take their replies from a queue. SetUp clears the module's process-wide state and installs the
 * presenter before it makes the manipulator; TearDown removes the presenter again. The free
 * functions build small named scene graphs and read colours back for comparison.
 */
#include "tuning_fixture.h"

#include <osgGA/GUIEventAdapter>

#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include "libparm/LibraryParm.h"
#include "no_actions.h"
#include "trackball/TrackballModule.h"

void TrackballTuningTest::SetUp() {
  SceneTest::SetUp();
  // The module's state lives for the process; each test starts it afresh.
  kvo01man::TrackballModule& m = kvo01man::TrackballModule::instance();
  m.nightSky = false;
  m.roadLinesShown = m.bordersShown = m.buildingsShown = false;
  m.roadLinesSwitch = m.bordersSwitch = m.buildingsSwitch = nullptr;
  // The callback holds this, so TearDown must replace it before the fixture dies.
  TukSysClass::setPresenter([this](const TukSysClass::Box& b) {
    boxes_.push_back(b.text);
    titles_.push_back(b.title);
    // Kind 3 counts as a question. With answers_ = {1, 1, 0} the third gets 0 and a fourth would
    // get 1.
    if (b.kind != 3) return 0;
    ++questions_;
    if (answers_.empty()) return 1;
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  });
  tb_ = new KVO_tb_MAN;
}

void TrackballTuningTest::TearDown() {
  TukSysClass::setPresenter(nullptr);
  // The flag sits in a shared object and would silence keys in the next test.
  kvo01man::libraryParm().helpOff = 0;
  SceneTest::TearDown();
}

bool TrackballTuningTest::press(int key) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
  ea->setKey(key);
  kvotest::NoActions aa;
  return tb_->handle(*ea, aa);
}

void TrackballTuningTest::setHelpOff(bool off) { kvo01man::libraryParm().helpOff = off ? 1 : 0; }

osg::Geode* colourGeode(const std::string& name, const std::vector<osg::Vec4ub>& colours) {
  auto* geode = new osg::Geode;
  geode->setName(name);
  for (const osg::Vec4ub& c : colours) {
    auto* g = new osg::Geometry;
    auto* a = new osg::Vec4ubArray;
    a->push_back(c);
    g->setColorArray(a, osg::Array::BIND_OVERALL);
    geode->addDrawable(g);
  }
  return geode;
}

osg::Vec4ub colourOf(const osg::Geode* geode, unsigned i) {
  const auto* a = dynamic_cast<const osg::Vec4ubArray*>(geode->getDrawable(i)->asGeometry()->getColorArray());
  // A missing, empty or differently typed array reads the same as a true all-zero colour.
  return a && !a->empty() ? (*a)[0] : osg::Vec4ub(0, 0, 0, 0);
}

osg::Group* named(osg::Group* g, const std::string& name, std::initializer_list<osg::Node*> children) {
  g->setName(name);
  for (osg::Node* c : children) g->addChild(c);
  return g;
}

osg::Switch* namedSwitch(const std::string& name, std::initializer_list<osg::Node*> children) {
  auto* sw = new osg::Switch;
  named(sw, name, children);
  return sw;
}
