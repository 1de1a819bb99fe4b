#pragma once
// A trackball in a fresh working folder with the boxes it shows collected
// and the questions answered from a list, and the means to press its keys.
#include <deque>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Switch>
#include <osg/ref_ptr>
#include <osgGA/GUIActionAdapter>

#include <manipulators/KVO_tb_MAN.h>

#include "scene_fixture.h"

class TrackballTuningTest : public SceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A KEYDOWN of key through the trackball's handle: its result.
  bool press(int key);
  // The help-off flag of the library's parameter object.
  void setHelpOff(bool off);

  osg::ref_ptr<KVO_tb_MAN> tb_;
  std::vector<std::string> boxes_;
  std::vector<std::string> titles_;
  std::deque<int> answers_;  // for questions; yes when it runs out
  int questions_ = 0;
};

// A geode named `name` with one geometry per colour, each holding that
// single 8-bit colour bound overall.
osg::Geode* colourGeode(const std::string& name, const std::vector<osg::Vec4ub>& colours);
// The single colour of drawable i of geode.
osg::Vec4ub colourOf(const osg::Geode* geode, unsigned i);
// A group of the name holding the children.
osg::Group* named(osg::Group* g, const std::string& name, std::initializer_list<osg::Node*> children = {});
osg::Switch* namedSwitch(const std::string& name, std::initializer_list<osg::Node*> children = {});
