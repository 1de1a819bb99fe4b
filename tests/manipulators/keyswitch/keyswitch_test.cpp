// The key switch: which keys switch, the code that opens every digit, the
// free view's release on each switch key, usage and the pose carried over.
#include <gtest/gtest.h>

#include <osg/ApplicationUsage>
#include <osg/Group>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>

#include <string>
#include <vector>

#include <manipulators/KVO_vm_MAN.h>
#include <manipulators/VornKeySwitchMatrixManipulator.h>

#include "no_actions.h"

namespace {

// A manipulator that keeps a matrix and a node and counts what it is asked.
class SwitchProbe : public osgGA::CameraManipulator {
 public:
  explicit SwitchProbe(bool answer = false) : answer(answer) {}
  const char* className() const override { return "Probe"; }
  void setByMatrix(const osg::Matrixd& m) override { matrix = m; }
  void setByInverseMatrix(const osg::Matrixd& m) override { matrix = osg::Matrixd::inverse(m); }
  osg::Matrixd getMatrix() const override { return matrix; }
  osg::Matrixd getInverseMatrix() const override { return osg::Matrixd::inverse(matrix); }
  void setNode(osg::Node* n) override { node = n; }
  const osg::Node* getNode() const override { return node.get(); }
  osg::Node* getNode() override { return node.get(); }
  void init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter&) override { ++inits; }
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) override {
    if (ea.getEventType() == osgGA::GUIEventAdapter::KEYDOWN) keys.push_back(ea.getKey());
    return answer;
  }

  bool answer;
  osg::Matrixd matrix;
  osg::ref_ptr<osg::Node> node;
  int inits = 0;
  std::vector<int> keys;
};

bool press(osgGA::GUIEventHandler& h, int key, kvotest::NoActions& aa) {
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  ea->setEventType(osgGA::GUIEventAdapter::KEYDOWN);
  ea->setKey(key);
  return h.handle(*ea, aa);
}

struct Rig {
  Rig() {
    for (int i = 0; i < 4; ++i) probes.push_back(new SwitchProbe(false));
    // Registered out of order: the map keeps the key order.
    keySwitch->addMatrixManipulator('3', "Third", probes[3].get());
    keySwitch->addMatrixManipulator('1', "First", probes[1].get());
    keySwitch->addMatrixManipulator('2', "Second", probes[2].get());
    keySwitch->addMatrixManipulator('9', "Ninth", probes[0].get());
  }
  osg::ref_ptr<VornKeySwitchMatrixManipulator> keySwitch = new VornKeySwitchMatrixManipulator;
  std::vector<osg::ref_ptr<SwitchProbe>> probes;  // [0] under '9', [n] under n
  kvotest::NoActions aa;
};

struct KeyCase {
  const char* name;
  std::string keys;  // typed in order
  int currentKey;    // the key the current manipulator is stored under afterwards
  bool allKeys;
  bool lastAnswer;  // what the last key's handling returned
};

class KeySwitchKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySwitchKeys, SwitchesOnlyOnPermittedDigits) {
  const KeyCase& c = GetParam();
  Rig rig;
  // The first one added is current ('3'), so '3' itself is no switch.
  ASSERT_EQ(rig.keySwitch->getCurrentMatrixManipulator(), rig.probes[3].get());
  bool answer = false;
  for (char k : c.keys) answer = press(*rig.keySwitch, k, rig.aa);
  EXPECT_EQ(rig.keySwitch->getCurrentMatrixManipulator(), rig.keySwitch->getMatrixManipulatorWithKey(c.currentKey));
  EXPECT_EQ(rig.keySwitch->allKeysSwitch(), c.allKeys);
  EXPECT_EQ(answer, c.lastAnswer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeySwitchKeys,
    ::testing::Values(
        // Before the code only '2' switches; the switch answers true even
        // though the probe answers false.
        KeyCase{"OneBeforeCode", "1", '3', false, false}, KeyCase{"NineBeforeCode", "9", '3', false, false},
        KeyCase{"Two", "2", '2', false, true},
        // '2' again: already current, so the probe's own answer.
        KeyCase{"TwoTwice", "22", '2', false, false}, KeyCase{"TwoThenOne", "21", '2', false, false},
        KeyCase{"CodeThenOne", "qbzt1", '1', true, true}, KeyCase{"CodeThenNine", "qbzt9", '9', true, true},
        KeyCase{"CodeTwiceThenOne", "qbztqbzt1", '3', false, false},
        // A wrong key, also a digit, breaks the code, and the breaking key is
        // no new start: "qbq" and "qq" start nothing.
        KeyCase{"BrokenByLetter", "qbxzt1", '3', false, false}, KeyCase{"BrokenByDigit", "qb5zt1", '3', false, false},
        KeyCase{"DoubledFirst", "qqbzt1", '3', false, false},
        KeyCase{"BrokenByFirstLetter", "qbqbzt1", '3', false, false}, KeyCase{"RestartAfterBreak", "qbxqbzt1", '1', true, true},
        KeyCase{"ZeroAfterCode", "qbzt0", '3', true, false}, KeyCase{"Zero", "0", '3', false, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(KeySwitch, SwitchCarriesThePoseAndNodeAndInitsOnce) {
  Rig rig;
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  rig.probes[3]->setNode(scene.get());
  const osg::Matrixd pose = osg::Matrixd::rotate(0.7, osg::Vec3d(0, 0, 1)) * osg::Matrixd::translate(10, -20, 3);
  rig.probes[3]->setByMatrix(pose);

  EXPECT_TRUE(press(*rig.keySwitch, '2', rig.aa));
  EXPECT_EQ(rig.probes[2]->getMatrix(), pose);
  EXPECT_EQ(rig.keySwitch->getMatrix(), pose);
  EXPECT_EQ(rig.probes[2]->getNode(), scene.get());
  EXPECT_EQ(rig.probes[2]->inits, 1);
  // The key goes on to the new manipulator.
  EXPECT_EQ(rig.probes[2]->keys, std::vector<int>{'2'});
  EXPECT_TRUE(rig.probes[3]->keys.empty());

  press(*rig.keySwitch, '2', rig.aa);
  EXPECT_EQ(rig.probes[2]->inits, 1);
}

TEST(KeySwitch, EverySwitchKeyReleasesTheFreeViewUnderOne) {
  osg::ref_ptr<VornKeySwitchMatrixManipulator> keySwitch = new VornKeySwitchMatrixManipulator;
  osg::ref_ptr<SwitchProbe> second = new SwitchProbe;
  osg::ref_ptr<KVO_vm_MAN> freeView = new KVO_vm_MAN(2);
  keySwitch->addMatrixManipulator('2', "Drive", second.get());
  keySwitch->addMatrixManipulator('1', "ViewMode", freeView.get());
  kvotest::NoActions aa;
  ASSERT_TRUE(freeView->getConfineMode());

  // Not a switch key before the code: the free view keeps its car.
  press(*keySwitch, '1', aa);
  EXPECT_TRUE(freeView->getConfineMode());
  EXPECT_DOUBLE_EQ(freeView->getNearFarRatio(), 0.0005);

  // '2' while '2' is already current still releases it.
  press(*keySwitch, '2', aa);
  EXPECT_EQ(keySwitch->getCurrentMatrixManipulator(), second.get());
  EXPECT_FALSE(freeView->getConfineMode());
  EXPECT_DOUBLE_EQ(freeView->getNearFarRatio(), 0.000005);

  freeView->setConfineMode(true);
  for (char k : std::string("qbzt1")) press(*keySwitch, k, aa);
  EXPECT_EQ(keySwitch->getCurrentMatrixManipulator(), freeView.get());
  EXPECT_FALSE(freeView->getConfineMode());
}

TEST(KeySwitch, UsageListsKeysInOrderWithTheCurrentMarked) {
  Rig rig;
  osg::ref_ptr<osg::ApplicationUsage> usage = new osg::ApplicationUsage;
  rig.keySwitch->getUsage(*usage);
  std::vector<std::pair<std::string, std::string>> lines(usage->getKeyboardMouseBindings().begin(),
                                                         usage->getKeyboardMouseBindings().end());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1", "Select 'First' camera manipulator"},
      {"2", "Select 'Second' camera manipulator"},
      {"3", "Select 'Third' camera manipulator (default)"},
      {"9", "Select 'Ninth' camera manipulator"},
  };
  EXPECT_EQ(lines, expected);

  // Numbered registration takes the next digit and the class name.
  osg::ref_ptr<SwitchProbe> fifth = new SwitchProbe;
  rig.keySwitch->addNumberedMatrixManipulator(fifth.get());
  EXPECT_EQ(rig.keySwitch->getMatrixManipulatorWithKey('5'), fifth.get());
  EXPECT_EQ(rig.keySwitch->getKeyManipMap().at('5').first, "Probe");
}

TEST(KeySwitch, AddingAndSelectingHandOverHomeNodeAndPose) {
  osg::ref_ptr<VornKeySwitchMatrixManipulator> keySwitch = new VornKeySwitchMatrixManipulator;
  keySwitch->setHomePosition(osg::Vec3d(1, 2, 3), osg::Vec3d(4, 5, 6), osg::Vec3d(0, 0, 1), true);
  osg::ref_ptr<SwitchProbe> first = new SwitchProbe, second = new SwitchProbe;
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  first->setNode(scene.get());
  keySwitch->addMatrixManipulator('1', "First", first.get());
  // The first one becomes current, loses its node and takes the home.
  EXPECT_EQ(keySwitch->getCurrentMatrixManipulator(), first.get());
  EXPECT_EQ(first->getNode(), nullptr);
  osg::Vec3d eye, centre, up;
  first->getHomePosition(eye, centre, up);
  EXPECT_EQ(eye, osg::Vec3d(1, 2, 3));
  EXPECT_TRUE(first->getAutoComputeHomePosition());

  keySwitch->setNode(scene.get());
  keySwitch->addMatrixManipulator('2', "Second", second.get());
  EXPECT_EQ(keySwitch->getCurrentMatrixManipulator(), first.get());
  first->setByMatrix(osg::Matrixd::translate(7, 8, 9));

  keySwitch->selectMatrixManipulator(5);  // no such entry
  EXPECT_EQ(keySwitch->getCurrentMatrixManipulator(), first.get());
  keySwitch->selectMatrixManipulator(1);
  EXPECT_EQ(keySwitch->getCurrentMatrixManipulator(), second.get());
  EXPECT_EQ(second->getNode(), scene.get());
  EXPECT_EQ(second->getMatrix(), osg::Matrixd::translate(7, 8, 9));
  EXPECT_EQ(second->inits, 0);
  EXPECT_EQ(keySwitch->getMatrixManipulatorWithIndex(1), second.get());
  EXPECT_EQ(keySwitch->getMatrixManipulatorWithIndex(2), nullptr);
  EXPECT_EQ(keySwitch->getMatrixManipulatorWithKey('7'), nullptr);
}

TEST(KeySwitch, EmptySwitchAnswersIdentityAndNoNode) {
  osg::ref_ptr<VornKeySwitchMatrixManipulator> keySwitch = new VornKeySwitchMatrixManipulator;
  kvotest::NoActions aa;
  keySwitch->setByMatrix(osg::Matrixd::translate(1, 2, 3));
  keySwitch->setByInverseMatrix(osg::Matrixd::translate(1, 2, 3));
  EXPECT_TRUE(keySwitch->getMatrix().isIdentity());
  EXPECT_TRUE(keySwitch->getInverseMatrix().isIdentity());
  EXPECT_EQ(keySwitch->getNode(), nullptr);
  EXPECT_EQ(static_cast<const VornKeySwitchMatrixManipulator&>(*keySwitch).getNode(), nullptr);
  EXPECT_EQ(keySwitch->getCurrentMatrixManipulator(), nullptr);
  // Keys are not even tracked: the code typed now does not count.
  for (char k : std::string("qbzt2")) EXPECT_FALSE(press(*keySwitch, k, aa));
  EXPECT_FALSE(keySwitch->allKeysSwitch());
  osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
  keySwitch->home(*ea, aa);
  keySwitch->init(*ea, aa);
  keySwitch->addMatrixManipulator('1', "none", nullptr);
  EXPECT_EQ(keySwitch->getNumMatrixManipulators(), 0u);
}

}  // namespace
