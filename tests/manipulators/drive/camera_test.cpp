// The driving camera's poses, views, movement and the view switch's effects.
#include <gtest/gtest.h>

#include <osg/ApplicationUsage>
#include <osg/LightSource>
#include <osg/PolygonOffset>

#include <cstdlib>
#include <fstream>

#include <hud/VornHUD.h>
#include <scene/SceneGrid.h>
#include <vorncar/GlobalCarSimState.h>

#include "camera_fixture.h"

namespace drivecam {
namespace {

using GEA = osgGA::GUIEventAdapter;

// In the car's frame +x is the nose, +y the left side and +z up; a camera looks along its own -z.
const osg::Vec3d kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

void expectNear(const osg::Vec3d& want, const osg::Vec3d& got, double tol, const std::string& what) {
  EXPECT_NEAR(want.x(), got.x(), tol) << what;
  EXPECT_NEAR(want.y(), got.y(), tol) << what;
  EXPECT_NEAR(want.z(), got.z(), tol) << what;
}

osg::Vec3d unit(osg::Vec3d v) {
  v.normalize();
  return v;
}

std::string textOf(VornHUD* hud, const char* name) {
  osgText::Text* t = hud->getText(name);
  // The marker tells a text that was never made from one that is blank.
  return t ? t->getText().createUTF8EncodedString() : std::string("<none>");
}

TEST(DriveHeight, TheEnvironmentGivesTheEyeHeightWhenItIsAFinitePositiveNumber) {
  // Text that is no number, zero, negative values, infinity and nan all fall back to 1.5; "1e400"
  // belongs here because it overflows a double.
  struct Case {
    const char* value;  // null: unset
    double height;
  } cases[] = {
      {nullptr, 1.5}, {"1.8", 1.8}, {"0.95", 0.95}, {"abc", 1.5}, {"", 1.5},
      {"0", 1.5},     {"-2", 1.5},  {"inf", 1.5},   {"nan", 1.5}, {"1e400", 1.5},
  };
  for (const Case& c : cases) {
    if (c.value)
      ::setenv("OSG_DRIVE_MANIPULATOR_HEIGHT", c.value, 1);
    else
      ::unsetenv("OSG_DRIVE_MANIPULATOR_HEIGHT");
    EXPECT_DOUBLE_EQ(c.height, KVO_dr_MAN::driverHeight()) << (c.value ? c.value : "unset");
    // The camera is made after the variable is set, so this also shows that the constructor takes
    // the height from the environment.
    osg::ref_ptr<Drive> d = new Drive;
    EXPECT_DOUBLE_EQ(c.height, d->getHeight()) << (c.value ? c.value : "unset");
  }
  ::unsetenv("OSG_DRIVE_MANIPULATOR_HEIGHT");
}

TEST_F(DriveCamera, NewCameraHoldsItsStartValuesAndNodeSetsScaleAndHeight) {
  EXPECT_STREQ("Drive", drive_->className());
  EXPECT_EQ(Free, drive_->getViewMode());
  EXPECT_DOUBLE_EQ(0.01, drive_->getModelScale());
  EXPECT_EQ(1, drive_->getSpeedMode());
  EXPECT_TRUE(drive_->hasRoadGripKey());
  EXPECT_FALSE(drive_->isCullingOff());

  ::setenv("OSG_DRIVE_MANIPULATOR_HEIGHT", "1.7", 1);
  osg::ref_ptr<osg::Geode> node = shelltest::box(osg::Vec3(), osg::Vec3(3, 4, 0), osg::Vec4(1, 1, 1, 1));
  drive_->setNode(node.get());
  EXPECT_EQ(node.get(), drive_->getNode());
  EXPECT_NEAR(node->getBound().radius(), drive_->getModelScale(), 1e-9);
  // The camera was built before the variable became 1.7, so setNode() must have read it again.
  EXPECT_DOUBLE_EQ(1.7, drive_->getHeight());
  ::unsetenv("OSG_DRIVE_MANIPULATOR_HEIGHT");

  osg::ref_ptr<osg::ApplicationUsage> usage = new osg::ApplicationUsage;
  drive_->getUsage(*usage);
  const osg::ApplicationUsage::UsageMap want = {
      {"Drive: Space", "Reset the viewing position to home"},
      {"Drive: q", "Use mouse y for controlling speed"},
      {"Drive: a", "Use mouse middle,right mouse buttons for speed"},
      {"Drive: Down", "Cursor down key to look downwards"},
      {"Drive: Up", "Cursor up key to look upwards"},
  };
  // The whole map is compared, so an added binding fails the test as much as a missing one.
  EXPECT_EQ(want, usage->getKeyboardMouseBindings());
}

TEST_F(DriveCamera, InverseMatrixUndoesTheMatrixInEveryViewWithAndWithoutACar) {
  const osg::Quat attitude = osg::Quat(0.2, kY) * osg::Quat(-0.1, kX) * osg::Quat(2.3, kZ);
  // The offsets and angles are nonzero and unequal, so that a swapped order of rotation and
  // translation in one of the two matrices shows up in the product.
  car_.shell->setDriverPosition(osg::Vec3f(0.3f, 0.4f, 1.1f));
  car_.shell->setInsideCarPosition(osg::Vec3f(0.05f, 0.f, 0.02f));
  car_.shell->setInsideCarZRotationAngle(0.4);
  car_.shell->setInsideCarYRotationAngle(-0.1);
  struct Case {
    bool withCar;
    bool free;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    for (int mode = 0; mode <= 7; ++mode) {
      osg::ref_ptr<Drive> d = new Drive;
      d->computePosition(osg::Vec3d(3, -4, 5), osg::Vec3d(10, 2, 1), kZ);
      d->setPitch(0.3);
      if (c.withCar) {
        car_.model->setPosition(osg::Vec3f(120.f, -45.f, 2.5f));
        car_.model->setRotation(attitude);
        d->setCar(car_.shell.get());
        d->setViewMode(mode);
      }
      // This must come after setViewMode(), which changes the free flag itself; here the flag is
      // forced to combine it with every mode.
      d->setFree(c.free);
      const osg::Matrixd product = d->getInverseMatrix() * d->getMatrix();
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          EXPECT_NEAR(i == j ? 1.0 : 0.0, product(i, j), 1e-5)
              << "mode " << mode << " car " << c.withCar << " free " << c.free << " at " << i << j;
    }
  }
}

TEST_F(DriveCamera, CarViewsSitWhereTheCarsFrameSaysAndLookAtTheCar) {
  const osg::Vec3f p(10.f, 20.f, 0.5f);
  const double yaw = osg::DegreesToRadians(30.0);
  const osg::Quat a(yaw, kZ);
  // The cabin eye is the sum of this offset and the inside position: (0.2 + 0.1, 0.35 + 0, 1.2 +
  // 0) gives the (0.3, 0.35, 1.2) of the table.
  car_.shell->setDriverPosition(osg::Vec3f(0.2f, 0.35f, 1.2f));
  car_.shell->setInsideCarPosition(osg::Vec3f(0.1f, 0.f, 0.f));
  placeCar(p, a);
  const osg::Vec3d ahead(std::cos(yaw), std::sin(yaw), 0);
  struct Case {
    int mode;
    osg::Vec3d offset;  // in the car's frame
    bool looksAtCar;    // else looks ahead, up +z
  } cases[] = {
      {Chase, {-10, 0, 2}, false},     {Cabin, {0.3, 0.35, 1.2}, false}, {Top, {-1, 0, 15}, true},
      {FrontRight, {5, -5, 2}, true}, {FrontLeft, {5, 5, 2}, true},    {RightSide, {0, -5, 2}, true},
  };
  for (const Case& c : cases) {
    drive_->setViewMode(c.mode);
    const osg::Matrixd m = drive_->getMatrix();
    // The offset turns with the car before the position is added. For Chase at 30 degrees, (-10,
    // 0, 2) becomes (-8.66, -5, 2), so the eye is at about (1.34, 15, 2.5).
    const osg::Vec3d want = osg::Vec3d(p) + a * c.offset;
    expectNear(want, eyeOf(m), 1e-4, "eye of view " + std::to_string(c.mode));
    if (c.looksAtCar) {
      expectNear(unit(osg::Vec3d(p) - want), lookOf(m), 1e-5, "look of view " + std::to_string(c.mode));
    } else {
      expectNear(ahead, lookOf(m), 1e-5, "look of view " + std::to_string(c.mode));
      expectNear(kZ, upOf(m), 1e-5, "up of view " + std::to_string(c.mode));
    }
    // The top camera sits 1 behind and 15 above the car, so it looks down at a slight slant. Its
    // up vector meets the heading at 15 / sqrt(226) = 0.998, which is why the bound is 0.99 and
    // not 1.
    if (c.mode == Top) { EXPECT_GT(upOf(m) * ahead, 0.99) << "the nose is up on the screen"; }
    // The comparison relies on the numbering of the views. For these the height of the up vector
    // is the level distance over the full distance, for RightSide 5 / sqrt(29) = 0.93.
    if (c.mode >= FrontRight) { EXPECT_GT(upOf(m).z(), 0.5) << "view " << c.mode; }
  }
}

TEST_F(DriveCamera, ChaseFollowsTheHeadingOnlyAndStaysAboveTenCentimetres) {
  const double yaw = 1.0;
  // Roll, then pitch, then the heading.
  const osg::Quat tilted = osg::Quat(-0.2, kX) * osg::Quat(0.3, kY) * osg::Quat(yaw, kZ);
  // The car is put 5 below zero so that the usual height of 2 above it would be -3 and the lower
  // limit has to act.
  placeCar(osg::Vec3f(0, 0, -5), tilted);
  drive_->setViewMode(Chase);
  const osg::Matrixd m = drive_->getMatrix();
  expectNear(osg::Vec3d(std::cos(yaw), std::sin(yaw), 0), lookOf(m), 1e-5, "look");
  expectNear(kZ, upOf(m), 1e-5, "up");
  // The distance behind stays a full 10 on the level, because pitch and roll do not enter; the
  // height is raised from -3 to 0.1.
  expectNear(osg::Vec3d(-10 * std::cos(yaw), -10 * std::sin(yaw), 0.1), eyeOf(m), 1e-4, "eye");

  // The cabin takes the full attitude.
  drive_->setViewMode(Cabin);
  // The same tilted car now gives a look and an up vector that include roll and pitch, in contrast
  // to Chase.
  expectNear(tilted * kX, lookOf(drive_->getMatrix()), 1e-5, "cabin look");
  expectNear(tilted * kZ, upOf(drive_->getMatrix()), 1e-5, "cabin up");
}

TEST_F(DriveCamera, FreeCameraStartsSixtyAboveTheCarAndTheKeysMoveItTenPerSecond) {
  placeCar(osg::Vec3f(7, -3, 1), osg::Quat(0.7, kZ));
  drive_->setViewMode(Cabin);
  drive_->setViewMode(Free);
  EXPECT_TRUE(drive_->isFree());
  EXPECT_EQ(Free, drive_->getViewMode());
  const osg::Matrixd m = drive_->getMatrix();
  // The height is 1 + 60 = 61. The view is straight down with world +y at the top of the screen,
  // so the car's heading of 0.7 has no influence.
  expectNear(osg::Vec3d(7, -3, 61), eyeOf(m), 1e-9, "eye");
  expectNear(-kZ, lookOf(m), 1e-9, "look");
  expectNear(kY, upOf(m), 1e-9, "up");

  for (int k : {int(GEA::KEY_Up), int(GEA::KEY_Right), int(GEA::KEY_Page_Up)})
    EXPECT_TRUE(drive_->handle(*mantest::key(k), aa_));
  // The first frame only gives the clock its starting point. The second comes 0.5 s later and
  // moves 10 * 0.5 = 5 on each axis, from (7, -3, 61) to (12, 2, 66).
  drive_->handle(*mantest::frame(1.0), aa_);
  drive_->handle(*mantest::frame(1.5), aa_);
  expectNear(osg::Vec3d(12, 2, 66), drive_->getEye(), 1e-9, "moved eye");
  // The first three keys are released before their opposites are pressed, so that only the
  // opposite directions are held in the next half second and the eye returns to its start.
  for (int k : {int(GEA::KEY_Up), int(GEA::KEY_Right), int(GEA::KEY_Page_Up)})
    drive_->handle(*keyUp(k), aa_);
  for (int k : {int(GEA::KEY_Down), int(GEA::KEY_Left), int(GEA::KEY_Page_Down)})
    drive_->handle(*mantest::key(k), aa_);
  drive_->handle(*mantest::frame(2.0), aa_);
  expectNear(osg::Vec3d(7, -3, 61), drive_->getEye(), 1e-9, "moved back");

  // Any other view ends the free camera.
  drive_->setViewMode(Chase);
  EXPECT_FALSE(drive_->isFree());
}

TEST_F(DriveCamera, DriveCameraSpeedTurnAndPitchFollowTheMouse) {
  // Mode 0 replaces the speed by mouse y: 0.5 * 100 * 0.2 = 10, whatever it was before. In mode 1
  // the left button adds 0.5 over the half second and the right takes 0.5 off; middle, or left
  // with right, stops. Left with middle, or no button, keeps the speed.
  struct Case {
    int speedMode;
    unsigned previousButtons;
    float y;
    double startVelocity;
    double velocity;
  } cases[] = {
      {0, 0, 0.5f, 3.0, 10.0},  // mouse y × scale × 0.2
      {1, GEA::LEFT_MOUSE_BUTTON, 0.f, 0.0, 0.5},
      {1, GEA::RIGHT_MOUSE_BUTTON, 0.f, 0.0, -0.5},
      {1, GEA::MIDDLE_MOUSE_BUTTON, 0.f, 3.0, 0.0},
      {1, GEA::LEFT_MOUSE_BUTTON | GEA::RIGHT_MOUSE_BUTTON, 0.f, 3.0, 0.0},
      {1, GEA::LEFT_MOUSE_BUTTON | GEA::MIDDLE_MOUSE_BUTTON, 0.f, 3.0, 3.0},
      {1, 0, 0.f, 3.0, 3.0},
  };
  for (const Case& c : cases) {
    osg::ref_ptr<Drive> d = new Drive;
    d->setModelScale(100.0);
    d->setSpeedMode(c.speedMode);
    d->setVelocity(c.startVelocity);
    // A step needs the time between two events, so calcMovement() answers false until the second
    // one arrives.
    EXPECT_FALSE(d->calcMovement()) << "no events yet";
    // The buttons go on the first event and the second has none, because the speed follows the
    // buttons held during the interval.
    d->addMouseEvent(*mantest::mouse(GEA::DRAG, 0.f, 0.f, 1.0, c.previousButtons));
    EXPECT_FALSE(d->calcMovement()) << "one event";
    d->addMouseEvent(*mantest::mouse(GEA::DRAG, 0.f, c.y, 1.5, 0));
    EXPECT_TRUE(d->calcMovement());
    EXPECT_NEAR(c.velocity, d->getVelocity(), 1e-12) << "mode " << c.speedMode << " buttons " << c.previousButtons;
    // The eye moves with the new speed, not the starting one: at 10 for 0.5 s it ends at z = -5.
    expectNear(osg::Vec3d(0, 0, -0.5 * c.velocity), d->getEye(), 1e-12, "ahead along -z");
  }

  // Mouse x turns about the camera's up; the look keys tilt; a backward
  // time step counts as none.
  osg::ref_ptr<Drive> d = new Drive;
  d->setPitchKeys(true, false);
  d->addMouseEvent(*mantest::mouse(GEA::MOVE, 0.f, 0.f, 1.0, 0));
  d->addMouseEvent(*mantest::mouse(GEA::MOVE, 0.5f, 0.f, 1.2, 0));
  EXPECT_TRUE(d->calcMovement());
  // With mouse x at 0.5 for 0.2 s the camera turns 5 degrees, and the negative angle about +y is a
  // turn to the right. The up key adds 0.1 to the pitch in the same time.
  const osg::Quat want(osg::DegreesToRadians(-5.0), kY);
  EXPECT_NEAR(want.asVec4().x(), d->getRotation().asVec4().x(), 1e-9);
  EXPECT_NEAR(want.asVec4().y(), d->getRotation().asVec4().y(), 1e-9);
  EXPECT_NEAR(want.asVec4().w(), d->getRotation().asVec4().w(), 1e-9);
  EXPECT_NEAR(0.1, d->getPitch(), 1e-12);
  d->setPitchKeys(false, true);
  // The time runs back from 1.2 to 0.8. The step counts as zero, so the held down key leaves the
  // pitch at 0.1, yet the call still answers true.
  d->addMouseEvent(*mantest::mouse(GEA::MOVE, 0.5f, 0.f, 0.8, 0));
  EXPECT_TRUE(d->calcMovement());
  EXPECT_NEAR(0.1, d->getPitch(), 1e-12);
}

TEST_F(DriveCamera, HomeResetsSpeedAndPitchInEveryView) {
  drive_->setHomePosition(osg::Vec3d(0, -10, 2), osg::Vec3d(0, 0, 2), kZ);
  placeCar(osg::Vec3f(), osg::Quat());
  drive_->setViewMode(Cabin);
  drive_->setVelocity(5.0);
  drive_->setPitch(0.3);
  EXPECT_TRUE(drive_->handle(*mantest::key(GEA::KEY_Space), aa_));
  EXPECT_EQ(0.0, drive_->getVelocity());
  EXPECT_EQ(0.0, drive_->getPitch());
  expectNear(osg::Vec3d(0, -10, 2), drive_->getEye(), 1e-12, "home eye");
  expectNear(kY, drive_->getRotation() * osg::Vec3d(0, 0, -1), 1e-9, "home look");
  // Home ends the continuous updates and asks for a single redraw to show the new pose.
  EXPECT_FALSE(aa_.continuous);
  EXPECT_EQ(1, aa_.redraws);
  // Space resets the camera's own eye, speed and pitch but does not leave the chosen view.
  EXPECT_EQ(Cabin, drive_->getViewMode());
}

TEST_F(DriveCamera, TopViewHidesTreesLowersMarkingsOffsetsGroundAndTheOtherViewsRestoreThem) {
  osg::ref_ptr<osg::Group> scene = new osg::Group;
  osg::ref_ptr<SceneGrid> grid = new SceneGrid;
  grid->setName("SceneGrid");
  osg::ref_ptr<osg::Group> ground = new osg::Group;
  ground->setName("geodeGr001");
  osg::ref_ptr<osg::MatrixTransform> mark1 = new osg::MatrixTransform(osg::Matrixd::translate(3, 3, 3));
  mark1->setName("mtGr001");
  osg::ref_ptr<osg::MatrixTransform> mark3 = new osg::MatrixTransform(osg::Matrixd::translate(4, 4, 4));
  mark3->setName("mtGr003");
  // The ground and one marking sit a level deeper than the other marking, so the search by name
  // has to go below the direct children of the scene.
  osg::ref_ptr<osg::Group> inner = new osg::Group;
  inner->addChild(ground);
  inner->addChild(mark3);
  scene->addChild(grid);
  scene->addChild(inner);
  scene->addChild(mark1);
  osg::ref_ptr<osg::LightSource> light = new osg::LightSource;
  light->getLight()->setLightNum(3);
  osg::ref_ptr<osg::Group> lit = new osg::Group;
  drive_->setBackLight(light.get(), lit.get());

  drive_->setNode(scene.get());
  drive_->init(*mantest::frame(0), *view_);
  EXPECT_TRUE(mark1->getMatrix().isIdentity()) << "init straightens the markings";
  EXPECT_TRUE(mark3->getMatrix().isIdentity());
  // The car is needed here, since without one a view switch changes none of these things.
  placeCar(osg::Vec3f(), osg::Quat());
  GlobalCarSimState* state = GlobalCarSimState::instance();

  // Top comes twice, each time followed by a different view, so both the setting and the undoing
  // are repeated. The light is on and the camera inside only in Cabin, while hidden trees, the
  // offset and lowered markings belong to Top alone.
  struct Case {
    int mode;
    bool trees, offset, outside, lightOn;
    double markZ;
  } cases[] = {
      {Top, false, true, true, false, -1.0},  {Cabin, true, false, false, true, 0.0},
      {Top, false, true, true, false, -1.0},  {Chase, true, false, true, false, 0.0},
      {FrontLeft, true, false, true, false, 0.0},
  };
  for (const Case& c : cases) {
    drive_->setViewMode(c.mode);
    const std::string what = "view " + std::to_string(c.mode);
    EXPECT_EQ(c.trees, grid->getTreesSwitch()) << what;
    auto* offset = dynamic_cast<osg::PolygonOffset*>(
        ground->getOrCreateStateSet()->getAttribute(osg::StateAttribute::POLYGONOFFSET));
    EXPECT_EQ(c.offset, offset != nullptr) << what;
    if (offset) {
      EXPECT_EQ(1.f, offset->getFactor());
      EXPECT_EQ(10.f, offset->getUnits());
      // The mode value can carry further flags, so only its ON bit is compared.
      EXPECT_EQ(osg::StateAttribute::ON,
                ground->getStateSet()->getMode(GL_POLYGON_OFFSET_FILL) & osg::StateAttribute::ON);
    }
    for (osg::MatrixTransform* t : {mark1.get(), mark3.get()})
      EXPECT_EQ(osg::Matrixd::translate(0, 0, c.markZ), t->getMatrix()) << what;
    EXPECT_EQ(c.outside, state->isCameraOutside()) << what;
    const osg::StateAttribute::GLModeValue v = c.lightOn ? osg::StateAttribute::ON : osg::StateAttribute::OFF;
    // The light has number 3, so its mode is GL_LIGHT0 + 3, and it has to be switched on both the
    // lit group and the light itself.
    EXPECT_EQ(v, lit->getOrCreateStateSet()->getMode(GL_LIGHT0 + 3)) << what;
    EXPECT_EQ(v, light->getOrCreateStateSet()->getMode(GL_LIGHT0 + 3)) << what;
  }

  // A back light that is gone is left alone.
  light = nullptr;
  drive_->setViewMode(Cabin);
  // Cabin would normally switch this mode on. It keeps the OFF from the FrontLeft view, which
  // shows that the group is skipped too once its light is gone.
  EXPECT_EQ(osg::StateAttribute::OFF, lit->getStateSet()->getMode(GL_LIGHT0 + 3));
}

TEST_F(DriveCamera, WithoutACarTheViewKeysOnlyTouchTheFreeFlag) {
  GlobalCarSimState* state = GlobalCarSimState::instance();
  // The state object is shared, so its present value is noted and compared later instead of
  // assuming a start value.
  const bool outside = state->isCameraOutside();
  drive_->setFree(true);
  drive_->setViewMode(Top);
  // A view request clears the flag even though the view itself stays Free, and asking for Free
  // without a car does not set it again.
  EXPECT_FALSE(drive_->isFree());
  EXPECT_EQ(Free, drive_->getViewMode());
  drive_->setViewMode(Free);
  EXPECT_FALSE(drive_->isFree());
  EXPECT_EQ(outside, state->isCameraOutside()) << "the car bodies are left alone";
}

TEST_F(DriveCamera, RoadGripCyclesRainSnowNormalWithThePanelRowAndTheCabinMark) {
  std::ofstream(path("_infop.txt")) << "1";
  osg::ref_ptr<VornHUD> hud = new VornHUD, panel = new VornHUD;
  drive_->setHUD(hud.get());
  drive_->setInfoPanelHUD(panel.get());
  placeCar(osg::Vec3f(), osg::Quat());
  // The first argument asks for the next grip and the second tells whether the camera is in the
  // cabin. This call changes no grip, so the first step below still arrives at 1.
  drive_->weatherModeView(false, true);

  const std::string row = "переключение качества сцепления с дорогой (текущее:  ";
  struct Step {
    int mode;
    const char* panelWord;
    const char* mark1;
    const char* mark2;
  } steps[] = {
      {1, "дождь)", "*", " "},
      {2, "снег)", "*", "**"},
      {0, "нормальное)", " ", " "},
  };
  // The steps run 1, 2, 0, which closes the cycle. Snow adds the second mark to the first, and
  // normal grip blanks both instead of removing the texts.
  for (const Step& s : steps) {
    drive_->weatherModeView(true, true);
    EXPECT_EQ(s.mode, car_.model->getWeatherMode());
    EXPECT_EQ(row + s.panelWord, textOf(panel.get(), "b14"));
    EXPECT_EQ(s.mark1, textOf(hud.get(), "slippery1")) << s.mode;
    EXPECT_EQ(s.mark2, textOf(hud.get(), "slippery2")) << s.mode;
  }
  osgText::Text* b14 = panel->getText("b14");
  EXPECT_EQ(osg::Vec4(1, 1, 0, 1), b14->getColor());
  // The row number sets the height: 768 - 24 - 26 * 14 = 380.
  EXPECT_EQ(osg::Vec3(110, 768 - 24 - 26 * 14, 0), b14->getPosition());
  osgText::Text* mark = hud->getText("slippery2");
  EXPECT_EQ(osg::Vec4(0, 0, 1, 1), mark->getColor());
  EXPECT_EQ(osg::Vec3(50, 5, 0), mark->getPosition());
  EXPECT_EQ(32.f, mark->getCharacterHeight());

  // Outside the cabin the mark is blank whatever the grip.
  drive_->weatherModeView(true, false);
  // The grip still moves on from 0 to 1 outside the cabin; only the marks stay blank.
  EXPECT_EQ(1, car_.model->getWeatherMode());
  EXPECT_EQ(" ", textOf(hud.get(), "slippery1"));
  EXPECT_EQ(" ", textOf(hud.get(), "slippery2"));

  // Other panel modes leave the panel row alone.
  std::ofstream(path("_infop.txt")) << "2";
  // The row from the earlier steps is removed first, so that its absence afterwards proves that
  // nothing wrote it again. The cabin mark and the grip do not depend on the panel mode.
  panel->clearText("b14");
  drive_->weatherModeView(true, true);
  EXPECT_EQ(2, car_.model->getWeatherMode());
  EXPECT_FALSE(panel->hasText("b14"));
  EXPECT_EQ("**", textOf(hud.get(), "slippery2"));
}

}  // namespace
}  // namespace drivecam
