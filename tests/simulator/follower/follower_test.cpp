// The follower camera's pose and the side-view file, without a window.
#include <osg/io_utils>

#include <fstream>

#include <gtest/gtest.h>

#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include "follower/CarFollowerView.h"
#include "model_fixture.h"
#include "test_util.h"

namespace {

// Bounds the length of the difference, so one tolerance covers all three axes together.
void expectNearVec(const osg::Vec3d& a, const osg::Vec3d& b) {
  EXPECT_NEAR((a - b).length(), 0.0, 1e-4) << a << " vs " << b;
}

TEST(CarFollower, CameraStandsBehindLeftOfAndAboveTheCar) {
  struct Case {
    double heading;  // about z, from the scene's +x
    osg::Vec3d offset;
  };
  const osg::Vec3f p(100, -40, 3);
  // The offset turns with the car while its height stays. A quarter turn takes (x, y) to (-y, x),
  // so (-10, 5) becomes (-5, -10), and a half turn gives (10, -5).
  for (const Case& c : {Case{0, {-10, 5, 2}}, Case{osg::PI_2, {-5, -10, 2}},
                        Case{osg::PI, {10, -5, 2}}}) {
    SCOPED_TRACE(c.heading);
    const osg::Quat q(c.heading, osg::Vec3d(0, 0, 1));
    osg::ref_ptr<TestCarModel> model = new TestCarModel;
    model->setPosition(p);
    model->rotation = q;
    osg::ref_ptr<VornCarShell> shell = new VornCarShell(model.get());
    osg::ref_ptr<CarFollowerManipulator> follower = new CarFollowerManipulator(shell.get());
    const osg::Vec3d at = shell->getPosition();
    expectNearVec(CarFollowerManipulator::eyeFor(at, q), at + c.offset);

    // looks at the car's reference point with the world's z up
    osg::Vec3d eye, centre, up;
    // getLookAt puts the centre at the given distance along the line of sight. With the offset's
    // length, sqrt(129) or about 11.36, it lands on the car just when the camera aims at it.
    follower->getInverseMatrix().getLookAt(eye, centre, up, c.offset.length());
    expectNearVec(eye, at + c.offset);
    expectNearVec(centre, at);
    EXPECT_GT(up.z(), 0.9);
  }
}

TEST(CarFollower, FixedPoseAndNoControl) {
  osg::ref_ptr<CarFollowerManipulator> follower = new CarFollowerManipulator;
  osg::Vec3d eye, centre, up;
  // getMatrix places the camera in the world, while getLookAt reads a view matrix, hence the
  // inverse.
  osg::Matrixd::inverse(follower->getMatrix()).getLookAt(eye, centre, up, 1.0);
  expectNearVec(eye, osg::Vec3d(0, -100, 10));
  // Both setters get a pose far from the fixed one, so a manipulator that took either would fail
  // the second check.
  follower->setByMatrix(osg::Matrixd::translate(1, 2, 3));
  follower->setByInverseMatrix(osg::Matrixd::translate(1, 2, 3));
  osg::Matrixd::inverse(follower->getMatrix()).getLookAt(eye, centre, up, 1.0);
  expectNearVec(eye, osg::Vec3d(0, -100, 10));
}

TEST(CarFollower, SideViewFileNamesScreenZeroOrOne) {
  struct Case {
    const char* text;  // null: no file
    int screen;
  };
  // The first number decides, so " 1 2" gives 1. Numbers other than 0 and 1, an empty file, a word
  // and a missing file all give -1.
  for (const Case& c : {Case{"0\n", 0}, Case{"1", 1}, Case{" 1 2\n", 1}, Case{"2\n", -1},
                        Case{"-1\n", -1}, Case{"", -1}, Case{"one\n", -1}, Case{nullptr, -1}}) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    kvotest::WorkFolder dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // reader opens the file.
    if (c.text) std::ofstream(dir.path() + "/_sideView.txt") << c.text;
    EXPECT_EQ(readSideViewScreen(dir.path() + "/"), c.screen);
  }
}

}  // namespace
