/*
 * Builds a scene with one box building ahead of the camera, one behind and one far to the left,
 * and reads their node masks to see what the cull hides. The root must be set before InitYxe1, and
 * a cull takes two calls, TUKqorFruMyCull and then TUKqorMonMyCull. The building list is shared by
 * the instances, so a second object can restore the masks and empty it.
 */
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Group>
#include <osg/ShapeDrawable>

#include <yxe1/Yxe1Class.h>

namespace {

osg::ref_ptr<osg::Geode> building(const osg::Vec3& at) {
  osg::ref_ptr<osg::Geode> g = new osg::Geode;
  g->addDrawable(new osg::ShapeDrawable(new osg::Box(at, 10.0f)));
  return g;
}

TEST(Yxe1, SwitchesOffBuildingsOutsideTheViewAndRestoresThem) {
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  osg::ref_ptr<osg::Group> buildings = new osg::Group;
  buildings->setName("BuildingsGroup");
  osg::ref_ptr<osg::Geode> ahead = building({0, 100, 5});
  osg::ref_ptr<osg::Geode> behind = building({0, -100, 5});
  osg::ref_ptr<osg::Geode> left = building({-300, 20, 5});
  buildings->addChild(ahead);
  buildings->addChild(behind);
  buildings->addChild(left);
  scene->addChild(buildings);

  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  // 60 degrees vertically at 4:3 gives about 37.6 degrees to each side, while the left building
  // lies about 86 degrees off the +Y axis.
  cam->setProjectionMatrixAsPerspective(60.0, 4.0 / 3.0, 1.0, 5000.0);
  cam->setViewMatrixAsLookAt({0, 0, 2}, {0, 1, 2}, {0, 0, 1});

  Yxe1Class yxe;
  yxe.root = scene;
  yxe.InitYxe1();
  EXPECT_EQ(Yxe1Class::buildingCount(), 3u);
  yxe.TUKqorFruMyCull(cam, osg::Vec3f(0, 0, 2));
  yxe.TUKqorMonMyCull();
  EXPECT_NE(ahead->getNodeMask(), 0u);
  EXPECT_EQ(behind->getNodeMask(), 0u);
  EXPECT_EQ(left->getNodeMask(), 0u);

  // a wide view takes the building on the left in again
  yxe.Build4SidePlanesForFrustum(20, 1, 0);
  yxe.TUKqorFruMyCull(cam, osg::Vec3f(0, 0, 2));
  yxe.TUKqorMonMyCull();
  EXPECT_NE(left->getNodeMask(), 0u);
  yxe.Build4SidePlanesForFrustum(1, 1, 0);

  yxe.ShowSwitchedOffBuildings();
  EXPECT_EQ(scene->getNumChildren(), 2u);
  yxe.RemoveTempNodes();
  EXPECT_EQ(scene->getNumChildren(), 1u);

  // another instance frees what the first set up
  Yxe1Class program;
  program.FreeAmc1();
  EXPECT_NE(behind->getNodeMask(), 0u);
  EXPECT_EQ(Yxe1Class::buildingCount(), 0u);
  program.FreeAmc1();  // safe again, and without any set-up
}

}  // namespace
