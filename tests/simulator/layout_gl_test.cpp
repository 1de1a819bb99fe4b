// The three-camera layout on whatever display the test has: the main
// camera gets its symmetric frustum and three slave cameras whatever
// screens exist.
#include <gtest/gtest.h>

#include "startup/ScreenConfig.h"

TEST(ThreeCameraLayout, SymmetricFrustumAndThreeSlaves) {
  osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
  view->getCamera()->setProjectionMatrixAsFrustum(-2.0, 1.0, -1.0, 1.0, 1.0, 100.0);
  applyThreeCameraLayout(*view);
  ASSERT_EQ(view->getNumSlaves(), 3u);
  double l, r, b, t, n, f;
  ASSERT_TRUE(view->getCamera()->getProjectionMatrixAsFrustum(l, r, b, t, n, f));
  EXPECT_NEAR(r, 0.5 * n, 1e-9);
  EXPECT_NEAR(l, -0.5 * n, 1e-9);
  EXPECT_NEAR(t, -b, 1e-9);
  for (unsigned i = 0; i < 3; ++i) {
    const osg::View::Slave& slave = view->getSlave(i);
    EXPECT_EQ(slave._projectionOffset, threeCameraProjectionOffset(static_cast<int>(i)));
    EXPECT_EQ(slave._viewOffset, threeCameraViewOffset(static_cast<int>(i)));
    EXPECT_TRUE(slave._useMastersSceneData);
  }
}
