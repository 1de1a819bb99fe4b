// The mirrors without a display: texture sizes, which process builds
// which mirror, what setupMirrors puts on a car, the cameras' pose and
// their culling in stereo.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osg/io_utils>

#include <cmath>
#include <string>
#include <vector>

#include <vorncar/VornCarShell.h>

#include "mirrors/Mirrors.h"
#include "model_fixture.h"

namespace {

TEST(MirrorSizes, HeightIsThePowerOfTwoNotBelowTheAspectsHeight) {
  // Only the ratio h / w matters: the height wanted is width * h / w, raised to a power of two and
  // kept within 1 to 1024. In the first row 512 * 0.025 / 0.1 is 128, already a power, and must
  // not be doubled. The capped row would need 51200, the sliver 0.256.
  const struct {
    int width;
    double w, h;
    int height;
  } cases[] = {
      {512, 0.1, 0.025, 128},     // interior mirror: exactly a quarter
      {256, 0.05, 0.05, 256},     // square side mirror
      {512, 0.06, 0.0198, 256},   // 168.96 rounds up to the next power
      {256, 0.06, 0.03, 128},
      {512, 0.01, 1.0, 1024},     // far taller than wide: capped
      {256, 1.0, 0.001, 1},       // a sliver: one pixel
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.height, mirrorTextureHeight(c.width, c.w, c.h)) << c.width << " " << c.w << " x " << c.h;
  EXPECT_EQ(512, mirrorTextureWidth(MirrorSide::Centre));
  EXPECT_EQ(256, mirrorTextureWidth(MirrorSide::Left));
  EXPECT_EQ(256, mirrorTextureWidth(MirrorSide::Right));
}

TEST(MirrorChoice, ByClusterModeRoleAndScreenAngle) {
  // Mode 0 gives every mirror whatever the other two fields say, modes 1 and 3 give none. Mode 2
  // shares them out: the flag brings the centre mirror, a negative angle the left one, a positive
  // angle the right one. Angles of 0.005 either way still count as front and bring no side mirror.
  const struct {
    const char* what;
    MirrorRole role;
    bool centre, left, right;
  } cases[] = {
      {"mode 0, any process", {0, false, 0.f}, true, true, true},
      {"mode 0, a left slave", {0, false, -45.f}, true, true, true},
      {"mode 1", {1, true, 0.f}, false, false, false},
      {"mode 3", {3, true, -45.f}, false, false, false},
      {"mode 2, primary master", {2, true, 0.f}, true, false, false},
      {"mode 2, another master", {2, false, 0.f}, false, false, false},
      {"mode 2, left slave", {2, false, -45.f}, false, true, false},
      {"mode 2, right slave", {2, false, 45.f}, false, false, true},
      {"mode 2, nearly front", {2, false, -0.005f}, false, false, false},
      {"mode 2, nearly front right", {2, false, 0.005f}, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.centre, mirrorWanted(MirrorSide::Centre, c.role)) << c.what;
    EXPECT_EQ(c.left, mirrorWanted(MirrorSide::Left, c.role)) << c.what;
    EXPECT_EQ(c.right, mirrorWanted(MirrorSide::Right, c.role)) << c.what;
  }
}

// A car with all three mirrors, each of its own size.
struct MirrorCar {
  // The sizes are half-sizes, and their ratios differ (0.25, 1 and 0.5), so mirrors that swapped
  // their sizes would fail the checks. The scene goes into root first, which the camera indices
  // below rely on.
  MirrorCar() {
    model = new TestCarModel;
    shell = new VornCarShell(model.get());
    shell->setCenterMirror(true);
    shell->setCenterMirrorSize(0.1, 0.025);
    shell->setCenterMirrorPos(osg::Vec3f(0.44f, 0.f, 0.55f));
    shell->setLeftMirror(true);
    shell->setLeftMirrorSize(0.05, 0.05);
    shell->setLeftMirrorPos(osg::Vec3f(0.5f, 0.55f, 0.4f));
    shell->setRightMirror(true);
    shell->setRightMirrorSize(0.08, 0.04);
    shell->setRightMirrorPos(osg::Vec3f(0.47f, -0.55f, 0.35f));
    root->addChild(scene.get());
  }
  // Child 0 of root is the scene; setupMirrors adds its cameras after it.
  unsigned cameraCount() const { return root->getNumChildren() - 1; }
  osg::Camera* camera(unsigned i) const { return root->getChild(i + 1)->asCamera(); }
  // The index is the order of building, not a side: when only the left mirror is built, it is
  // mirror 0.
  osg::MatrixTransform* mirror(unsigned i) const {
    return dynamic_cast<osg::MatrixTransform*>(shell->getMirrorsSwitch()->getChild(i));
  }
  osg::Geode* geode(unsigned i) const { return mirror(i)->getChild(0)->asGeode(); }
  // Relies on drawable 0 of the geode being the glass, with its picture on texture unit 0.
  osg::Texture2D* texture(unsigned i) const {
    return dynamic_cast<osg::Texture2D*>(
        geode(i)->getDrawable(0)->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  }
  VornCarState* state() const { return model->getCarState(); }
  // Kept apart from the constructor so that a test can first change the shell's mirrors or sizes.
  void setup(const MirrorRole& role) { setupMirrors(shell.get(), scene.get(), root.get(), role); }

  osg::ref_ptr<TestCarModel> model;
  osg::ref_ptr<VornCarShell> shell;
  // These initialisers run before the constructor's body, so both groups exist when it links them.
  osg::ref_ptr<osg::Group> root = new osg::Group, scene = new osg::Group;
};

double fovyOf(const osg::Camera* c) {
  double fovy, aspect, zNear, zFar;
  c->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
  return fovy;
}

TEST(SetupMirrors, EveryMirrorGetsItsQuadTextureAndCamera) {
  MirrorCar car;
  car.setup({0, false, 0.f});
  ASSERT_EQ(3u, car.cameraCount());
  ASSERT_EQ(3u, car.shell->getMirrorsSwitch()->getNumChildren());
  ASSERT_EQ(3, car.state()->getNumberOfCameras());
  // Rows follow the order of building: centre, left, right. The texture heights come from the
  // half-sizes, for example 256 * 0.04 / 0.08 = 128 for the right mirror.
  const struct {
    int texW, texH;
    double w, h;
    unsigned drawables;  // quad, frame and, inside, the stem
  } want[] = {{512, 128, 0.1, 0.025, 3}, {256, 256, 0.05, 0.05, 2}, {256, 128, 0.08, 0.04, 2}};
  for (unsigned i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    osg::Camera* c = car.camera(i);
    // The camera in the scene graph and the one the car's state lists under the same index must be
    // one object.
    EXPECT_EQ(c, car.state()->getBackViewCamera(static_cast<int>(i)));
    EXPECT_EQ(0xF0000000u, c->getNodeMask());
    // The mirror's picture has to be drawn before the main view samples it, hence PRE_RENDER. The
    // absolute frame keeps transforms above the camera out of its world-space view matrix, and
    // with near and far not computed OSG leaves the projection's own planes alone.
    EXPECT_EQ(osg::Camera::PRE_RENDER, c->getRenderOrder());
    EXPECT_EQ(osg::Transform::ABSOLUTE_RF, c->getReferenceFrame());
    EXPECT_EQ(osg::Camera::FRAME_BUFFER_OBJECT, c->getRenderTargetImplementation());
    EXPECT_EQ(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR, c->getComputeNearFarMode());
    ASSERT_EQ(1u, c->getNumChildren());
    EXPECT_EQ(car.scene.get(), c->getChild(0));
    EXPECT_NE(nullptr, dynamic_cast<CameraUpdateCallback*>(c->getUpdateCallback()));
    EXPECT_NE(nullptr, dynamic_cast<RTTCamCullCallback*>(c->getCullCallback()));
    // The angle is that of a glass of half-height h seen from 0.5 away: for the centre mirror 2 *
    // atan(0.025 / 0.5), about 5.72 degrees.
    EXPECT_NEAR(osg::RadiansToDegrees(2 * std::atan2(want[i].h, 0.5)), fovyOf(c), 1e-6);
    EXPECT_EQ(want[i].texW, c->getViewport()->width());
    EXPECT_EQ(want[i].texH, c->getViewport()->height());

    osg::Texture2D* t = car.texture(i);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(want[i].texW, t->getTextureWidth());
    EXPECT_EQ(want[i].texH, t->getTextureHeight());
    // The camera must draw into the very texture object the glass shows; an equal but separate
    // texture would leave the mirror without the picture.
    EXPECT_EQ(t, c->getBufferAttachmentMap().at(osg::Camera::COLOR_BUFFER)._texture.get());
    EXPECT_EQ(want[i].drawables, car.geode(i)->getNumDrawables());
    // The glass spans the mirror's half-sizes; the frame lies just behind.
    const osg::BoundingBox quad = car.geode(i)->getDrawable(0)->getBoundingBox();
    EXPECT_NEAR(want[i].w, quad.xMax(), 1e-6);
    EXPECT_NEAR(want[i].h, quad.yMax(), 1e-6);
    EXPECT_GT(car.geode(i)->getDrawable(1)->getBoundingBox().xMax(), quad.xMax());
  }
  // Each quad faces the driver (along -x of the car) at its position; the
  // interior mirror's width runs across the car.
  osg::MatrixTransform* centre = car.mirror(0);
  const osg::Matrixd& m = centre->getMatrix();
  // transform3x3 applies the rotation without the translation, as a direction needs. The quad is
  // built in its own xy plane, so its local z is the normal.
  const osg::Vec3d normal = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), m);
  const osg::Vec3d across = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), m);
  EXPECT_NEAR(-1, normal.x(), 1e-6) << normal;
  // The absolute value accepts the width running either way across the car.
  EXPECT_NEAR(1, std::abs(across.y()), 1e-6) << across;
  EXPECT_NEAR(0, (m.getTrans() - osg::Vec3d(0.44, 0, 0.55)).length(), 1e-6);
  // The side mirrors turn towards the driver.
  for (unsigned i : {1u, 2u}) {
    const osg::Vec3d n = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), car.mirror(i)->getMatrix());
    // Both components must exceed 0.4 in size, so the glass is clearly turned and not merely
    // facing straight back. The sign of y is not checked here.
    EXPECT_LT(n.x(), -0.4) << i << " " << n;
    EXPECT_GT(std::abs(n.y()), 0.4) << i << " " << n;
  }
}

TEST(SetupMirrors, OnlyTheRoleWantsAreBuilt) {
  {
    MirrorCar car;
    car.setup({2, false, -45.f});
    ASSERT_EQ(1u, car.cameraCount());
    // The only mirror built has index 0, so its width tells which one it is: 256 for a side
    // mirror, 512 for the centre one.
    EXPECT_EQ(256, car.texture(0)->getTextureWidth());
    EXPECT_EQ(2u, car.geode(0)->getNumDrawables());  // a side mirror: no stem
  }
  {
    MirrorCar car;
    car.setup({2, true, 0.f});
    ASSERT_EQ(1u, car.cameraCount());
    EXPECT_EQ(512, car.texture(0)->getTextureWidth());
  }
  {
    MirrorCar car;
    car.setup({1, true, 0.f});
    EXPECT_EQ(0u, car.cameraCount());
    EXPECT_EQ(0u, car.shell->getMirrorsSwitch()->getNumChildren());
  }
  {  // a car without side mirrors
    MirrorCar car;
    // The role here would allow all three mirrors; the car's own flags cut them to one. They must
    // be changed before setup, which reads them.
    car.shell->setLeftMirror(false);
    car.shell->setRightMirror(false);
    car.setup({0, false, 0.f});
    EXPECT_EQ(1u, car.cameraCount());
  }
}

// The texture's height and the camera's aspect divide by the half-sizes.
TEST(SetupMirrors, AMirrorWithoutPositiveSizeIsSkipped) {
  // The last case matters for how the size is tested: NaN compares false with everything, so a
  // check for "zero or less" would let it through, while a check that fails unless the size is
  // above zero stops it.
  const struct {
    const char* what;
    double w, h;
  } cases[] = {{"zero width", 0, 0.025}, {"zero height", 0.1, 0}, {"negative width", -0.1, 0.025},
               {"negative height", 0.1, -0.02}, {"not a number", std::nan(""), 0.02}};
  for (const auto& c : cases) {
    MirrorCar car;
    car.shell->setCenterMirrorSize(c.w, c.h);
    // Captures standard error around setup alone, so the text found must come from building the
    // mirrors.
    testing::internal::CaptureStderr();
    car.setup({0, false, 0.f});
    const std::string said = testing::internal::GetCapturedStderr();
    // Three mirrors less the skipped one. The car's state must list two cameras as well, with no
    // entry for the missing mirror.
    EXPECT_EQ(2u, car.cameraCount()) << c.what;
    EXPECT_EQ(2, car.state()->getNumberOfCameras()) << c.what;
    EXPECT_NE(std::string::npos, said.find("Mirror centre")) << c.what << ": " << said;
    // The side mirrors are still the ones built.
    EXPECT_EQ(256, car.texture(0)->getTextureWidth()) << c.what;
  }
}

// The result is not guaranteed to have unit length; callers normalise it before comparing
// components or angles.
osg::Vec3d lookDirection(const osg::Matrixd& view) {
  osg::Vec3d eye, centre, up;
  view.getLookAt(eye, centre, up);
  return centre - eye;
}

TEST(CameraUpdate, LooksBackwardsFromTheEyePointOnTheCar) {
  osg::ref_ptr<TestCarModel> model = new TestCarModel;
  osg::ref_ptr<VornCarShell> shell = new VornCarShell(model.get());
  model->setPosition(osg::Vec3f(100, 50, 0));
  // Heading along +y.
  model->rotation = osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1));

  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  // The last two arguments are yaw and pitch, zero here, so only the offset and the car's own pose
  // act. The callback is then run with a null visitor, which it has to accept.
  osg::ref_ptr<CameraUpdateCallback> straight = new CameraUpdateCallback(shell.get(), {-0.1f, 0.f, 0.5f}, 0, 0);
  (*straight)(camera.get(), nullptr);
  osg::Vec3d eye, centre, up;
  camera->getViewMatrix().getLookAt(eye, centre, up);
  // The quarter turn takes the offset (-0.1, 0, 0.5) to (0, -0.1, 0.5); added to the car's
  // position (100, 50, 0) that gives (100, 49.9, 0.5). The car heads along +y, so looking back
  // means -y.
  EXPECT_NEAR(0, (eye - osg::Vec3d(100, 49.9, 0.5)).length(), 1e-5) << eye;
  osg::Vec3d dir = centre - eye;
  dir.normalize();
  EXPECT_NEAR(0, (dir - osg::Vec3d(0, -1, 0)).length(), 1e-6) << dir;
  EXPECT_NEAR(1, up.z(), 1e-6);

  // A side mirror: turned by its yaw about the world's z, tilted down by
  // its pitch about the car's side (nearly its own after the small turn).
  const double yaw = 0.157075, pitch = osg::PI / 100;
  // This one is asked for its matrix directly, without a camera.
  CameraUpdateCallback side(shell.get(), {0.4f, 0.55f, 0.5f}, yaw, pitch);
  dir = lookDirection(side.viewMatrix());
  dir.normalize();
  // For a unit direction z is the sine of the tilt: sin(pi / 100) is about 0.0314, and negative
  // since the mirror looks down.
  EXPECT_NEAR(-std::sin(pitch), dir.z(), 1e-3) << dir;
  EXPECT_LT(dir.z(), 0);
  const double heading = std::atan2(dir.y(), dir.x());
  // Straight back is -pi/2 for this car; the yaw of 0.157075, about 9 degrees, turns that to about
  // -1.414 radians.
  EXPECT_NEAR(-osg::PI_2 + yaw, heading, 1e-3) << dir;

  // A car that is gone leaves the camera as it was.
  shell = nullptr;
  // The callback must not own the shell: if it did, the car would live on here and a real pose
  // would come back instead of the identity.
  EXPECT_TRUE(straight->viewMatrix().isIdentity());
}

// Counts the visits to the camera's children.
struct CountingVisitor : osg::NodeVisitor {
  // The stamp's initialiser has already run when this body uses it. The visitor needs a frame
  // stamp because the frame number is how the callback can tell a second eye from a new frame.
  CountingVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) { setFrameStamp(stamp.get()); }
  // The test camera has a single Geode below it, so one visit stands for one traversal of its
  // children.
  void apply(osg::Geode&) override { ++visits; }
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  int visits = 0;
};

TEST(RTTCamCull, InStereoTheCameraIsCulledOncePerFrame) {
  for (bool stereo : {false, true}) {
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->addChild(new osg::Geode);
    osg::ref_ptr<RTTCamCullCallback> cull = new RTTCamCullCallback(stereo);
    CountingVisitor v;
    for (unsigned frame = 1; frame <= 3; ++frame) {
      // Without a new number for each pass, the calls of all three passes would look like one
      // frame to the stereo callback.
      v.stamp->setFrameNumber(frame);
      (*cull)(camera.get(), &v);  // left eye
      (*cull)(camera.get(), &v);  // right eye
    }
    // Three frames with two calls each make 6 traversals; in stereo the second call of a frame is
    // dropped, which leaves 3.
    EXPECT_EQ(stereo ? 3 : 6, v.visits) << "stereo " << stereo;
  }
}

}  // namespace
