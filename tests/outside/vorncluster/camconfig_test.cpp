#include <gtest/gtest.h>

#include "CompositeClusterViewer.h"
#include "test_util.h"

namespace {

osg::ref_ptr<CompositeClusterViewer> makeViewer(VornCluster* c) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  osg::ArgumentParser args(&argc, argv);
  return new CompositeClusterViewer(args, c);
}

TEST(CameraProjection, FrustumPerspectiveAndYaw) {
  kvotest::TempDir dir;
  VornCluster c;
  auto viewer = makeViewer(&c);
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  const osg::Matrixd before = cam->getProjectionMatrix();
  EXPECT_FALSE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt"));
  EXPECT_EQ(cam->getProjectionMatrix(), before);

  kvotest::writeText(dir / "_camconfig.txt", "# left screen\nfrustum -1 1 -0.75 0.75 1 1000\nyaw -45\n");
  EXPECT_TRUE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt"));
  EXPECT_EQ(cam->getProjectionMatrix(), osg::Matrixd::frustum(-1, 1, -0.75, 0.75, 1, 1000));
  EXPECT_EQ(viewer->cameraYaw(cam.get()), -45.0);

  kvotest::writeText(dir / "_camconfig.txt", "perspective 40 1.333 0.1 1000\n");
  EXPECT_TRUE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt"));
  EXPECT_EQ(cam->getProjectionMatrix(), osg::Matrixd::perspective(40, 1.333, 0.1, 1000));
}

TEST(CameraProjection, BadFilesChangeNothing) {
  kvotest::TempDir dir;
  VornCluster c;
  auto viewer = makeViewer(&c);
  for (const char* text : {"frustum 1 -1 -1 1 1 10\n", "frustum 1 2 3\n", "perspective 200 1 1 10\n",
                           "zoom 3\n", "yaw west\n", "frustum -1 1 -1 1 1 nan\n"}) {
    osg::ref_ptr<osg::Camera> cam = new osg::Camera;
    const osg::Matrixd before = cam->getProjectionMatrix();
    kvotest::writeText(dir / "_camconfig.txt", text);
    EXPECT_FALSE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt")) << text;
    EXPECT_EQ(cam->getProjectionMatrix(), before) << text;
  }
}

TEST(CameraProjection, ASideScreenTakesTheClusterAngle) {
  VornCluster c;
  vorn::ClusterSettings s;
  s.screenAngle = 45;
  ASSERT_TRUE(c.configure(s));
  auto viewer = makeViewer(&c);
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  viewer->setupCameraProjection(cam.get(), "/nonexistent/_camconfig.txt");
  EXPECT_EQ(viewer->cameraYaw(cam.get()), 45.0);
}

}  // namespace
