// Picks under the mouse: hit points in message boxes, scene objects for the
// sign editor, and the editor's cancel on Backspace.
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Geometry>
#include <osgGA/EventQueue>
#include <osgViewer/Viewer>

#include <cstdio>
#include <string>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include <manipulators/ViewPickState.h>

#include "freeview_fixture.h"

namespace {

using GEA = osgGA::GUIEventAdapter;

// A level square of 100 x 100 at height z, its diagonals clear of the
// middle of the view (a ray along one would hit both triangles).
osg::Geode* slab(double z) {
  auto* geode = new osg::Geode;
  geode->addDrawable(osg::createTexturedQuadGeometry(osg::Vec3(-30.f, -60.f, static_cast<float>(z)),
                                                     osg::Vec3(100.f, 0.f, 0.f), osg::Vec3(0.f, 100.f, 0.f)));
  return geode;
}

class FreeViewPicks : public FreeViewTest {
 protected:
  void SetUp() override {
    FreeViewTest::SetUp();
    TukSysClass::setPresenter([this](const TukSysClass::Box& box) {
      boxes.push_back(box.text);
      return 0;
    });
    // A scene object holding a part with an over-long name over a plain
    // slab; a slab above both is on the lowest node bits only, which picks
    // do not look at.
    auto* root = new osg::Group;
    auto* object = new osg::Group;
    object->setName("v~K00001");
    part = new osg::MatrixTransform;
    longName = "v~" + std::string(300, 'p');
    part->setName(longName);
    part->addChild(slab(0.0));
    object->addChild(part.get());
    root->addChild(object);
    root->addChild(slab(-5.0));
    osg::Geode* hidden = slab(10.0);
    hidden->setNodeMask(0x0000000Fu);
    root->addChild(hidden);

    viewer = new osgViewer::Viewer;
    viewer->setSceneData(root);
    viewer->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 100), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0));
    viewer->getCamera()->setProjectionMatrixAsPerspective(30.0, 4.0 / 3.0, 1.0, 1000.0);
    view = new KVO_vm_MAN(2);
  }
  void TearDown() override {
    TukSysClass::setPresenter({});
    FreeViewTest::TearDown();
  }

  // A release of the button in the middle of the view.
  bool releaseButton(int button) {
    osg::ref_ptr<GEA> ea = new GEA;
    ea->setEventType(GEA::RELEASE);
    ea->setButton(button);
    ea->setInputRange(-1.f, -1.f, 1.f, 1.f);
    ea->setX(0.f);
    ea->setY(0.f);
    ea->addPointerData(new osgGA::PointerData(viewer->getCamera(), 0.f, -1.f, 1.f, 0.f, -1.f, 1.f));
    return view->handle(*ea, *viewer);
  }
  bool pressKey(int key) { return view->handle(*keyEvent(key), *viewer); }

  std::vector<std::string> boxes;
  osg::ref_ptr<osg::MatrixTransform> part;
  std::string longName;
  osg::ref_ptr<osgViewer::Viewer> viewer;
  osg::ref_ptr<KVO_vm_MAN> view;
};

TEST_F(FreeViewPicks, TabThenMiddleReleaseShowsEveryHitPoint) {
  ViewPickState& pick = ViewPickState::instance();
  EXPECT_TRUE(pressKey(GEA::KEY_Tab));
  EXPECT_TRUE(pick.coordinatePickArmed);
  EXPECT_FALSE(pick.objectPickArmed);
  // Another button disarms without a pick.
  EXPECT_TRUE(releaseButton(GEA::LEFT_MOUSE_BUTTON));
  EXPECT_FALSE(pick.coordinatePickArmed);
  EXPECT_TRUE(boxes.empty());

  pressKey(GEA::KEY_Tab);
  releaseButton(GEA::MIDDLE_MOUSE_BUTTON);
  ASSERT_EQ(boxes.size(), 2u);
  const double heights[2] = {0.0, -5.0};  // nearest first
  for (int i = 0; i < 2; ++i) {
    double x = 1, y = 1, z = 1;
    ASSERT_EQ(std::sscanf(boxes[i].c_str(), "%lf %lf %lf", &x, &y, &z), 3) << boxes[i];
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 0.0, 1e-6);
    EXPECT_NEAR(z, heights[i], 1e-6);
  }
  EXPECT_FALSE(pick.coordinatePickArmed);
  EXPECT_FALSE(pick.pickAvailable);

  releaseButton(GEA::MIDDLE_MOUSE_BUTTON);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(FreeViewPicks, ObjectPickKeepsTheDeepestObjectWithItsNameCut) {
  ViewPickState& pick = ViewPickState::instance();
  pick.objectPickEnabled = true;
  pick.pickedObjectName = "v~old";
  pressKey(GEA::KEY_Tab);
  EXPECT_TRUE(pick.objectPickArmed);
  EXPECT_FALSE(pick.coordinatePickArmed);
  releaseButton(GEA::MIDDLE_MOUSE_BUTTON);

  EXPECT_TRUE(pick.pickAvailable);
  EXPECT_FALSE(pick.objectPickArmed);
  EXPECT_EQ(pick.pickedObjectName, longName.substr(0, ViewPickState::kNameCapacity));
  EXPECT_EQ(pick.pickedObjectName.size(), 259u);
  EXPECT_EQ(pick.pickedNode.get(), part.get());
  EXPECT_NEAR((pick.pickedPoint - osg::Vec3d(0, 0, 0)).length(), 0.0, 1e-4);
  EXPECT_TRUE(boxes.empty());

  // Armed while the editor has not enabled picks: nothing is picked.
  pick.pickAvailable = false;
  pressKey(GEA::KEY_Tab);
  pick.objectPickEnabled = false;
  releaseButton(GEA::MIDDLE_MOUSE_BUTTON);
  EXPECT_FALSE(pick.objectPickArmed);
  EXPECT_FALSE(pick.pickAvailable);
}

TEST_F(FreeViewPicks, BackspaceCancelsAShownSelectionOnce) {
  ViewPickState& pick = ViewPickState::instance();
  pick.selectionShown = true;
  view->handle(*frameEvent(0.0), *viewer);
  pressKey('a');
  pressKey(GEA::KEY_Right);
  view->handle(*frameEvent(1.0), *viewer);
  ASSERT_NEAR(view->getPitch(), 0.5, 1e-12);

  EXPECT_TRUE(pressKey(GEA::KEY_BackSpace));
  EXPECT_TRUE(pick.selectionCancel);
  EXPECT_NEAR(view->getPitch(), 0.5, 1e-12);
  // Cancel already asked for: Backspace levels the tilt.
  pressKey(GEA::KEY_BackSpace);
  EXPECT_EQ(view->getPitch(), 0.0);
}

}  // namespace
