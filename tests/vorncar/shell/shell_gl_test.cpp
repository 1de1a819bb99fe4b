// The car body drawn: a generated car seen from above at a turned pose;
// the body lies where the pose puts it, a steered front wheel shows turned
// and the rear lamp lights with the brake light.
#include <gtest/gtest.h>

#include <osg/Image>

#include <unistd.h>
#include <vorncar/CarNodesTypeDescription.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "demo_install.h"

#include "offscreen.h"
#include "shell_fixture.h"
#include "test_util.h"

using namespace shelltest;

namespace {

constexpr int kW = 320, kH = 240;
constexpr double kPixelsPerMetre = 50.0;
const osg::Vec3d kCarAt(10, 5, 0);

class ShellRender : public ::testing::Test {
 protected:
  void SetUp() override {
    car = makeTestCar();
    // Facing +Y: the car's forward axis is the world's Y, its left is -X.
    car.model->setPosition(osg::Vec3f(kCarAt));
    car.model->setRotation(osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)));
  }

  osg::ref_ptr<osg::Image> render() {
    kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
    if (!view) return nullptr;
    osg::Camera* cam = view->camera();
    const double hw = kW / 2 / kPixelsPerMetre, hh = kH / 2 / kPixelsPerMetre;
    cam->setProjectionMatrixAsOrtho(-hw, hw, -hh, hh, 1, 100);
    cam->setViewMatrixAsLookAt(kCarAt + osg::Vec3d(0, 0, 50), kCarAt, osg::Vec3d(0, 1, 0));
    return view->render(car.shell.get());
  }

  // The pixel under the point (x, y) of the car's own frame.
  static osg::Vec4ub at(const osg::Image& img, double x, double y) {
    const osg::Vec3d world = kCarAt + osg::Vec3d(-y, x, 0);
    const int px = static_cast<int>(std::lround((world.x() - kCarAt.x()) * kPixelsPerMetre + kW / 2));
    const int py = static_cast<int>(std::lround((world.y() - kCarAt.y()) * kPixelsPerMetre + kH / 2));
    return kvotest::Offscreen::pixel(img, px, py);
  }

  static bool near(const osg::Vec4ub& c, const osg::Vec4& want) {
    return std::abs(c.r() - want.r() * 255) < 12 && std::abs(c.g() - want.g() * 255) < 12 &&
           std::abs(c.b() - want.b() * 255) < 12;
  }
  static bool background(const osg::Vec4ub& c) { return c.r() < 30 && c.g() < 30 && c.b() > 220; }

  TestCar car;
};

TEST_F(ShellRender, BodyStandsAtThePoseAndTheSteeredFrontWheelTurns) {
  // A point near the outer rear corner of the front left wheel turned by
  // the steering: outside the wheel as it stands straight.
  const double steer = 0.6;
  const osg::Vec3d corner = osg::Quat(steer, osg::Vec3d(0, 0, 1)) * osg::Vec3d(-0.28, -0.05, 0);
  const double fx = kWheelBase + corner.x(), rx = -kWheelBase + corner.x(), y = -kTrack + corner.y();

  osg::ref_ptr<osg::Image> straight = render();
  if (!straight) KVO_NO_GL("no graphics context");
  EXPECT_TRUE(near(at(*straight, 0, 0), kBodyColour));
  EXPECT_TRUE(near(at(*straight, 1.3, 0), kBodyColour));
  // Where the body's nose would be without the car's turn.
  EXPECT_TRUE(background(at(*straight, 0, -1.3)));
  EXPECT_TRUE(near(at(*straight, kWheelBase, -kTrack - 0.05), kWheelColour));
  EXPECT_TRUE(background(at(*straight, fx, y)));

  car.model->setWheelAngle(steer);
  osg::ref_ptr<osg::Image> steered = render();
  ASSERT_TRUE(steered.valid());
  const osg::Vec4ub front = at(*steered, fx, y);
  EXPECT_TRUE(near(front, kWheelColour)) << int(front.r()) << " " << int(front.g()) << " " << int(front.b());
  EXPECT_TRUE(background(at(*steered, rx, y)));  // the rear wheels do not steer
}

TEST_F(ShellRender, RearLampLightsWithTheBrakeWhileThePowerIsOn) {
  const double lampX = -kBodyHalfLength - 0.1;
  osg::ref_ptr<osg::Image> dark = render();
  if (!dark) KVO_NO_GL("no graphics context");
  EXPECT_TRUE(near(at(*dark, lampX, 0.2), kRearOffColour));

  car.state()->setPowerEnabled(true);
  car.state()->setLight(VornCarState::BRAKE_LIGHT, true);
  osg::ref_ptr<osg::Image> lit = render();
  ASSERT_TRUE(lit.valid());
  const osg::Vec4ub c = at(*lit, lampX, 0.2);
  EXPECT_TRUE(near(c, kRearOnColour)) << int(c.r()) << " " << int(c.g()) << " " << int(c.b());

  car.state()->setPowerEnabled(false);
  osg::ref_ptr<osg::Image> off = render();
  ASSERT_TRUE(off.valid());
  EXPECT_TRUE(near(at(*off, lampX, 0.2), kRearOffColour));
}

// The demo installation's default car, assembled from its folder as the
// factory assembles the user car's body, seen from below (wheels) and from
// behind (rear lamps).
class DemoCarRender : public ::testing::Test {
 protected:
  static constexpr double kScale = 60.0;  // pixels per scene unit

  void SetUp() override {
    ASSERT_TRUE(kvotest::copyDemoInstallation(dir_.path()));
    ASSERT_TRUE(dir_.enter());
    d_ = loadCarNodesTypeDescription("vornData/vornCarData/usercars/defaultCar", true, false);
    ASSERT_TRUE(d_.bodies.valid() && d_.bodies->getNumChildren() > 0);
    model_ = new TestCarModel(VornCarState::USER_CAR);
    model_->setFrontWheelDist(d_.frontWheelDist);
    model_->setRearWheelDist(d_.rearWheelDist);
    model_->setLateralWheelDist(d_.lateralWheelDist);
    model_->setWheelRadius(d_.wheelRadius);
    model_->finishInitialization();
    model_->setPosition(osg::Vec3f());
    shell_ = new VornCarShell(model_.get());
    shell_->setZ0(d_.z0);
    shell_->setBody(d_.bodies->getChild(0));
    shell_->setInterior(d_.interior->getChild(0));
    shell_->setSteeringWheel(d_.steeringWheel.get(), osg::Vec3f(1, 0, 0), d_.steeringWheelPos, false);
    shell_->setWheels(d_.wheel.get());
    shell_->setLights(d_.leftIndicatorOff.get(), d_.leftIndicatorOn.get(), d_.rightIndicatorOff.get(),
                      d_.rightIndicatorOn.get(), d_.rearLampsOff.get(), d_.rearLampsOn.get());
    shell_->initWipers(d_.wiper.get());
  }
  void TearDown() override { dir_.leave(); }

  // Orthographic from eye towards the car's origin; up names the picture's up.
  osg::ref_ptr<osg::Image> render(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) {
    kvotest::Offscreen* view = kvotest::Offscreen::get(kW, kH);
    if (!view) return nullptr;
    osg::Camera* cam = view->camera();
    const double hw = kW / 2 / kScale, hh = kH / 2 / kScale;
    cam->setProjectionMatrixAsOrtho(-hw, hw, -hh, hh, 1, 100);
    cam->setViewMatrixAsLookAt(eye, centre, up);
    return view->render(shell_.get());
  }
  static osg::Vec4ub px(const osg::Image& img, double right, double up) {
    return kvotest::Offscreen::pixel(img, static_cast<int>(std::lround(kW / 2 + right * kScale)),
                                     static_cast<int>(std::lround(kH / 2 + up * kScale)));
  }
  static bool paint(const osg::Vec4ub& c) { return c.b() > c.r() + 40 && c.b() > c.g() + 20; }
  static bool tyre(const osg::Vec4ub& c) { return c.r() < 60 && c.g() < 60 && c.b() < 60; }

  kvotest::WorkFolder dir_;
  CarNodesTypeDescription d_;
  osg::ref_ptr<TestCarModel> model_;
  osg::ref_ptr<VornCarShell> shell_;
};

TEST_F(DemoCarRender, FromBelowTheSteeredFrontWheelTurnsUnderTheBody) {
  // From below: the picture's right is the car's +Y, its up the car's +X.
  const osg::Vec3d eye(0, 0, -50), centre(0, 0, 0), up(1, 0, 0);
  const double steer = 0.5;
  const osg::Vec3d off = osg::Quat(steer, osg::Vec3d(0, 0, 1)) * osg::Vec3d(0.22, 0.06, 0);
  const double y = -d_.lateralWheelDist + off.y();
  const double front = d_.frontWheelDist + off.x(), rear = -d_.rearWheelDist + off.x();
  osg::ref_ptr<osg::Image> straight = render(eye, centre, up);
  if (!straight) KVO_NO_GL("no graphics context");
  EXPECT_TRUE(tyre(px(*straight, -d_.lateralWheelDist, d_.frontWheelDist)));
  EXPECT_TRUE(paint(px(*straight, 0, 0.3)));
  EXPECT_TRUE(paint(px(*straight, y, front)));

  model_->setWheelAngle(steer);
  osg::ref_ptr<osg::Image> steered = render(eye, centre, up);
  ASSERT_TRUE(steered.valid());
  const osg::Vec4ub c = px(*steered, y, front);
  EXPECT_TRUE(tyre(c)) << int(c.r()) << " " << int(c.g()) << " " << int(c.b());
  EXPECT_TRUE(paint(px(*steered, y, rear)));
}

TEST_F(DemoCarRender, FromBehindTheRearLampsLightWithTheBrake) {
  // From behind: the picture's right is the car's -Y, its up the car's +Z.
  const double z = -d_.z0 + 0.16;  // the lamps' height over the car's origin
  const osg::Vec3d eye(-50, 0, z), centre(0, 0, z), up(0, 0, 1);
  osg::ref_ptr<osg::Image> dark = render(eye, centre, up);
  if (!dark) KVO_NO_GL("no graphics context");
  const osg::Vec4ub off = px(*dark, -0.38, 0);
  EXPECT_LT(off.r(), 150);
  EXPECT_TRUE(paint(px(*dark, 0, -0.2)));

  model_->getCarState()->setPowerEnabled(true);
  model_->getCarState()->setLight(VornCarState::BRAKE_LIGHT, true);
  osg::ref_ptr<osg::Image> lit = render(eye, centre, up);
  ASSERT_TRUE(lit.valid());
  for (double side : {-0.38, 0.38}) {
    const osg::Vec4ub on = px(*lit, side, 0);
    EXPECT_GT(on.r(), 200) << side;
    EXPECT_LT(on.g(), 80) << side;
  }
}

}  // namespace
