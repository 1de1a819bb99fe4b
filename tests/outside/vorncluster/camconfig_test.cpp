/*
 * Checks how the cluster viewer turns a small text file into a camera's projection and yaw. Each
 * test builds a viewer on a cluster of its own, hands a camera and a path to
 * setupCameraProjection() and compares the projection matrix with the one before or the one
 * expected. Refused files must leave the matrix as it was. The last test takes the yaw from the
 * cluster's settings instead of a file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <cluster/CameraConfig.h>
#include <cluster/CompositeClusterViewer.h>
#include <kvo/files.h>
#include "cluster_viewer.h"
#include "hostile_files.h"
#include "test_util.h"

namespace {

TEST(CameraProjection, FrustumPerspectiveAndYaw) {
  kvotest::WorkFolder dir;
  VornCluster c;
  // The cluster is declared before the viewer that gets its address, so it is destroyed after it.
  auto viewer = kvotest::makeClusterViewer(&c);
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  const osg::Matrixd before = cam->getProjectionMatrix();
  // The folder is still empty: a missing file answers false and leaves the projection alone.
  EXPECT_FALSE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt"));
  EXPECT_EQ(cam->getProjectionMatrix(), before);

  kvotest::writeText(dir / "_camconfig.txt", "# left screen\nfrustum -1 1 -0.75 0.75 1 1000\nyaw -45\n");
  EXPECT_TRUE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt"));
  EXPECT_EQ(cam->getProjectionMatrix(), osg::Matrixd::frustum(-1, 1, -0.75, 0.75, 1, 1000));
  // The yaw is kept by the viewer for this camera and is not worked into the projection, which
  // equals the plain frustum above.
  EXPECT_EQ(viewer->cameraYaw(cam.get()), -45.0);

  kvotest::writeText(dir / "_camconfig.txt", "perspective 40 1.333 0.1 1000\n");
  EXPECT_TRUE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt"));
  EXPECT_EQ(cam->getProjectionMatrix(), osg::Matrixd::perspective(40, 1.333, 0.1, 1000));
}

TEST(CameraProjection, BadFilesChangeNothing) {
  kvotest::WorkFolder dir;
  VornCluster c;
  auto viewer = kvotest::makeClusterViewer(&c);
  // In order: left beyond right, three values where six are needed, an opening angle of 200
  // degrees, an unknown word, a word for a number, and nan.
  for (const char* text : {"frustum 1 -1 -1 1 1 10\n", "frustum 1 2 3\n", "perspective 200 1 1 10\n",
                           "zoom 3\n", "yaw west\n", "frustum -1 1 -1 1 1 nan\n"}) {
    osg::ref_ptr<osg::Camera> cam = new osg::Camera;
    const osg::Matrixd before = cam->getProjectionMatrix();
    kvotest::writeText(dir / "_camconfig.txt", text);
    EXPECT_FALSE(viewer->setupCameraProjection(cam.get(), dir / "_camconfig.txt")) << text;
    EXPECT_EQ(cam->getProjectionMatrix(), before) << text;
  }
}

// What a hostile user puts in the projection file's place: no regular file
// or one larger than its format is refused unread (message 5), numbers that
// are none, negative or too large are refused with message 7; the camera
// keeps its projection either way.
TEST(CameraProjection, HostileFilesAreRefused) {
  kvotest::WorkFolder dir;
  VornCluster c;
  auto viewer = kvotest::makeClusterViewer(&c);
  const std::string path = dir / "_camconfig.txt";
  // Gives back a function that writes the text when called. The cases share one path, so each file
  // may appear only when its turn comes; text and path are copied into the function.
  auto text = [&](std::string t) { return [t, path] { return kvo::writeFileAtomic(path, t); }; };
  std::vector<kvotest::HostileCase> cases = kvotest::unreadableFiles(path, kCameraConfigLimit);
  // In the last case each number fits a double, but the matrix does not: twice a near plane of
  // 1e308 is already infinite.
  cases.insert(cases.end(), {
      {"one value short", text("frustum -1 1 -1 1 1\n"), 7},
      {"one value too many", text("yaw 10 20\n"), 7},
      {"negative near plane", text("perspective 40 1.3 -1 1000\n"), 7},
      {"not a number", text("yaw nan\n"), 7},
      {"huge", text("frustum 0 1e-308 0 1e-308 1e308 1.5e308\n"), 7},
  });
  for (const kvotest::HostileCase& k : cases) {
    SCOPED_TRACE(k.what);
    osg::ref_ptr<osg::Camera> cam = new osg::Camera;
    const osg::Matrixd before = cam->getProjectionMatrix();
    ASSERT_TRUE(k.plant());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(viewer->setupCameraProjection(cam.get(), path));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(err, k.message, "_camconfig.txt")) << err;
    EXPECT_EQ(cam->getProjectionMatrix(), before);
    // The planted thing may be something a plain write cannot replace, so it is removed before the
    // next case.
    kvotest::removeAny(path);
  }
  // Empty: no projection asked for, none changed.
  kvotest::writeText(path, "");
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  const osg::Matrixd before = cam->getProjectionMatrix();
  EXPECT_TRUE(viewer->setupCameraProjection(cam.get(), path));
  EXPECT_EQ(cam->getProjectionMatrix(), before);
}

TEST(CameraProjection, ASideScreenTakesTheClusterAngle) {
  VornCluster c;
  vorn::ClusterSettings s;
  s.screenAngle = 45;
  ASSERT_TRUE(c.configure(s));
  auto viewer = kvotest::makeClusterViewer(&c);
  osg::ref_ptr<osg::Camera> cam = new osg::Camera;
  // The file does not exist and the call's answer is not looked at; the yaw must still be the 45
  // configured above.
  viewer->setupCameraProjection(cam.get(), "/nonexistent/_camconfig.txt");
  EXPECT_EQ(viewer->cameraYaw(cam.get()), 45.0);
}

}  // namespace
