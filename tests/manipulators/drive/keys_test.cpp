// The driving camera's events and keys, its start-up and the building
// culling it drives.
#include <gtest/gtest.h>

#include <osg/Geode>

#include <cstdio>

#include <cluster/ClusterSettings.h>
#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <roadnet/StateRecordHandler.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <scene/Kvo1MakeClass.h>
#include <vorncar/GlobalCarSimState.h>
#include <yxe1/Yxe1Class.h>

#include "camera_fixture.h"
#include "drive/DriveModule.h"

namespace drivecam {
namespace {

using GEA = osgGA::GUIEventAdapter;
using Calls = std::vector<std::string>;

// A new camera is built for each row, so a key held by one row cannot show up in the next. Two
// things are checked separately: whether handle() takes the key, and which held entry the press
// leaves behind.
TEST_F(DriveCamera, KeyDownAnswersAndHeldKeysByTheTable) {
  // held is the text heldKeys() gives after the press. KEY_Up leaves "up" with the free camera off
  // and "+y" with it on. Right, Left and Page Up are taken in both modes but leave an entry only
  // in the free one. With navigator control the arrow and page keys tried here are refused and
  // leave nothing, free or not.
  struct Case {
    int key;
    bool free, navigator;
    bool taken;
    const char* held;
  } cases[] = {
      {GEA::KEY_Up, false, false, true, "up"},
      {GEA::KEY_KP_Up, false, false, true, "up"},
      {'9', false, false, true, "up"},
      {GEA::KEY_Up, true, false, true, "+y"},
      {GEA::KEY_Down, false, false, true, "down"},
      {'6', true, false, true, "-y"},
      {GEA::KEY_KP_Down, true, false, true, "-y"},
      {GEA::KEY_Right, false, false, true, ""},
      {GEA::KEY_Right, true, false, true, "+x"},
      {GEA::KEY_KP_Left, true, false, true, "-x"},
      {GEA::KEY_Left, false, false, true, ""},
      {GEA::KEY_KP_Page_Up, true, false, true, "+z"},
      {GEA::KEY_Page_Down, true, false, true, "-z"},
      {GEA::KEY_Page_Up, false, false, true, ""},
      // The navigator's keys while it has control.
      {GEA::KEY_Up, false, true, false, ""},
      {GEA::KEY_KP_Right, true, true, false, ""},
      {GEA::KEY_Page_Down, true, true, false, ""},
      {GEA::KEY_F4, false, false, true, ""},
      {GEA::KEY_F10, false, false, true, ""},
      {GEA::KEY_F11, false, false, true, ""},
      {GEA::KEY_F12, false, false, true, ""},
      {',', false, false, true, ""},
      {GEA::KEY_F2, false, false, false, ""},
      {GEA::KEY_F3, false, false, false, ""},
      {'V', false, false, false, ""},
      {'q', false, false, false, ""},
      {GEA::KEY_Tab, false, false, false, ""},
      {'w', false, false, false, ""},
  };
  for (const Case& c : cases) {
    osg::ref_ptr<Drive> d = new Drive;
    d->setFree(c.free);
    d->setNavigatorControl(c.navigator);
    // Start from a known 0, so that the last check of the row can tell whether the key changed the
    // speed mode as a side effect.
    d->setSpeedMode(0);
    EXPECT_EQ(c.taken, d->handle(*mantest::key(c.key), aa_)) << std::hex << c.key;
    EXPECT_EQ(c.held, d->heldKeys()) << std::hex << c.key;
    EXPECT_EQ(0, d->getSpeedMode()) << std::hex << c.key;
  }

  // "a" gives the speed to the mouse buttons.
  drive_->setSpeedMode(0);
  EXPECT_TRUE(drive_->handle(*mantest::key('a'), aa_));
  EXPECT_EQ(1, drive_->getSpeedMode());
}

// By the table, a start needs the drive mode, a car, no manual recording under way and a ground.
// The ground is either a figure file together with the scene model, or the exam file, which works
// without the model. Most failing rows drop one condition from the first row, so a failure points
// at that condition.
TEST_F(DriveCamera, F2StartsTheFigureExerciseOnAFigureGround) {
  Kvo1MakeClass scene;
  // The contrast is the file of the "no figure ground" row, which holds just "0": the file being
  // there is not enough, its content decides too.
  const char* const figure = "1\n-440\n-200\n";
  struct Case {
    const char* name;
    bool driveMode, withCar, manualRecording;
    const char* figureFile;  // "_figdrxy.txt", null: none
    bool examGround;         // "_perak0.txt"
    bool sceneModel;
    bool starts;
  } cases[] = {
      {"the city's figure ground", true, true, false, figure, false, true, true},
      {"the exam ground", true, true, false, nullptr, true, true, true},
      {"the exam ground without the scene model", true, true, false, nullptr, true, false, true},
      {"a figure file but no scene model", true, true, false, figure, false, false, false},
      {"no figure ground", true, true, false, "0\n", false, true, false},
      {"before the drive mode", false, true, false, figure, false, true, false},
      {"without a car", true, false, false, figure, false, true, false},
      {"while this F2 stops the manual recording", true, true, true, figure, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drop the area left by the previous row, which may still be recording. The pointer fetched
    // next is the one checked after the key press, so the area must not be replaced in between.
    zelvutils::VornStreetManager::instance()->setTrainingArea(nullptr);
    zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
    // Both files lie in the working directory and outlive a row. Without the removal, the figure
    // file of the first row would still be there for the exam ground rows. A file that does not
    // exist is no problem, as the result of remove() is ignored.
    std::remove("_figdrxy.txt");
    std::remove("_perak0.txt");
    if (c.figureFile) kvotest::writeText("_figdrxy.txt", c.figureFile);
    if (c.examGround) kvotest::writeText("_perak0.txt", "");
    GlobalCarSimState::instance()->setDriveModeEnabled(c.driveMode);
    // A new recorder for each row keeps the manual recording of one row from blocking the start in
    // the next. It has to be installed before the key event, since the camera is not handed a
    // recorder here.
    osg::ref_ptr<StateRecorder> recorder = new StateRecorder;
    StateRecorder::setInstanceForTest(recorder.get());
    // The continuous recording runs all through a drive.
    recorder->startContinuousRecording();
    // The rows that expect a start also have the continuous recording running, so it is the manual
    // one alone that holds the exercise back.
    if (c.manualRecording) recorder->startManualRecord();
    osg::ref_ptr<Drive> d = new Drive;
    if (c.withCar) d->setCar(car_.shell.get());
    if (c.sceneModel) d->setRsr(&scene);

    EXPECT_FALSE(d->handle(*mantest::key(GEA::KEY_F2), aa_));  // the record keys get it too
    EXPECT_EQ(c.starts, area->isFigurRecording());
    // Only the release starts or stops the manual recording.
    EXPECT_EQ(c.manualRecording, recorder->isManualRecording());
  }
  std::remove("_perak0.txt");
  // Take the last row's recorder and training area out of the singletons, so that later tests in
  // the same process do not work on them.
  StateRecorder::setInstanceForTest(nullptr);
  zelvutils::VornStreetManager::instance()->setTrainingArea(nullptr);
}

// The release of Up clears "+y" and "up" together, whatever mode the key was pressed in. A change
// between the free and the driving camera while a key is down therefore cannot leave an entry
// stuck.
TEST_F(DriveCamera, KeyUpReleasesItsGroupUnlessTheNavigatorHasControl) {
  // The eight entries stand in the order in which heldKeys() lists them, and the expected texts
  // below are this one with entries taken out. For '9', "+y" and "up" go, which leaves "-x +x -y
  // +z -z down".
  const std::string all = "-x +x +y -y +z -z up down";
  struct Case {
    int key;
    bool navigator;
    bool taken;
    const char* held;
  } cases[] = {
      {GEA::KEY_Up, false, true, "-x +x -y +z -z down"},
      {'9', false, true, "-x +x -y +z -z down"},
      {GEA::KEY_KP_Down, false, true, "-x +x +y +z -z up"},
      {GEA::KEY_Right, false, true, "-x +y -y +z -z up down"},
      {GEA::KEY_KP_Left, false, true, "+x +y -y +z -z up down"},
      {GEA::KEY_Page_Up, false, true, "-x +x +y -y -z up down"},
      {GEA::KEY_KP_Page_Down, false, true, "-x +x +y -y +z up down"},
      {GEA::KEY_Up, true, false, all.c_str()},
      {'x', false, false, all.c_str()},
  };
  for (const Case& c : cases) {
    osg::ref_ptr<Drive> d = new Drive;
    // Hold everything at once: the six moves by index and both pitch keys. A release that cleared
    // too much or too little then shows in the text.
    for (int i = 0; i < 6; ++i) d->setMove(i, true);
    d->setPitchKeys(true, true);
    d->setNavigatorControl(c.navigator);
    EXPECT_EQ(c.taken, d->handle(*keyUp(c.key), aa_)) << std::hex << c.key;
    EXPECT_EQ(c.held, d->heldKeys()) << std::hex << c.key;
  }
}

// The cycle runs Chase, Top, FrontRight, FrontLeft, RightSide and back to Chase, without passing
// through Cabin. From Cabin, 'x' enters it at Chase, and 'c' in Cabin stays there. The steps share
// one camera, so their order matters. Upper and lower case act alike, and the keys are passed on
// with false.
TEST_F(DriveCamera, XCyclesTheOutsideViewsAndCGoesToTheCabin) {
  placeCar(osg::Vec3f(), osg::Quat());
  struct Step {
    int key;
    int view;
  } steps[] = {{'x', Chase}, {'x', Top}, {'c', Cabin}, {'x', Chase}, {'X', Top}, {'x', FrontRight},
               {'x', FrontLeft}, {'x', RightSide}, {'x', Chase}, {'C', Cabin}, {'C', Cabin}};
  for (const Step& s : steps) {
    EXPECT_FALSE(drive_->handle(*mantest::key(s.key), aa_));
    EXPECT_EQ(s.view, drive_->getViewMode()) << char(s.key);
  }
}

// With the navigator disabled, Tab leaves the control flag as it was, even when it was already
// true; it does not force it off.
TEST_F(DriveCamera, TabTogglesNavigatorControlOnlyWhileTheNavigatorIsEnabled) {
  GlobalCarSimState* state = GlobalCarSimState::instance();
  struct Case {
    bool enabled, before, after;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, true}};
  for (const Case& c : cases) {
    state->setNavigatorEnabled(c.enabled);
    drive_->setNavigatorControl(c.before);
    EXPECT_FALSE(drive_->handle(*mantest::key(GEA::KEY_Tab), aa_));
    EXPECT_EQ(c.after, drive_->isNavigatorControl()) << c.enabled << c.before;
  }
  // Only a pressed Tab counts; with control the arrows pass on untouched.
  state->setNavigatorEnabled(true);
  // The last row left control on, and the navigator is enabled again. A release that toggled would
  // therefore turn control off, which the next check would catch.
  drive_->handle(*keyUp(GEA::KEY_Tab), aa_);
  EXPECT_TRUE(drive_->isNavigatorControl());
  EXPECT_FALSE(drive_->handle(*mantest::key(GEA::KEY_Down), aa_));
  EXPECT_EQ("", drive_->heldKeys());
}

// The first 'N' sets a marker on the car's shell and the second takes it away again, so the state
// lies with the car and not with the camera. These keys return false in every case tried here.
TEST_F(DriveCamera, MarkerAndRoadGripKeysNeedTheirCarAndFlag) {
  EXPECT_FALSE(drive_->handle(*mantest::key('N'), aa_));  // no car: nothing
  placeCar(osg::Vec3f(), osg::Quat());
  EXPECT_FALSE(drive_->handle(*mantest::key('N'), aa_));
  osg::Node* marker = car_.shell->getMarker();
  ASSERT_NE(nullptr, marker);
  // The box is read through asGeode() on the next line, so stop here if the marker is another kind
  // of node.
  ASSERT_NE(nullptr, marker->asGeode());
  const osg::BoundingBox box = marker->asGeode()->getBoundingBox();
  EXPECT_NEAR(5.0, box.center().z(), 1e-5);
  EXPECT_NEAR(2.0, box.xMax(), 1e-5);
  EXPECT_FALSE(drive_->handle(*mantest::key('N'), aa_));
  EXPECT_EQ(nullptr, car_.shell->getMarker());

  EXPECT_FALSE(drive_->handle(*mantest::key('W'), aa_));
  EXPECT_EQ(1, car_.model->getWeatherMode());
  // The second camera shares the car with the first. The weather mode must still be the 1 that the
  // first camera's press gave it.
  osg::ref_ptr<Drive> noGrip = new Drive(false, false);
  noGrip->setCar(car_.shell.get());
  EXPECT_FALSE(noGrip->handle(*mantest::key('W'), aa_));
  EXPECT_EQ(1, car_.model->getWeatherMode());
}

TEST_F(DriveCamera, EventsByType) {
  // Handled events are left alone.
  mantest::Event f1 = mantest::key(GEA::KEY_F4);
  // F4 is a key the camera otherwise takes, so the false below can only come from the handled
  // flag.
  f1->setHandled(true);
  EXPECT_FALSE(drive_->handle(*f1, aa_));
  mantest::Event push = mantest::mouse(GEA::PUSH, 0, 0, 1.0, GEA::LEFT_MOUSE_BUTTON);
  push->setHandled(true);
  EXPECT_FALSE(drive_->handle(*push, aa_));
  // A handled push must not even ask for continuous updates; the same push without the flag does
  // so below.
  EXPECT_EQ(0, aa_.continuousCalls);

  // Mouse events are taken; the drive camera moves from the second one.
  EXPECT_TRUE(drive_->handle(*mantest::mouse(GEA::PUSH, 0, 0, 1.0, GEA::LEFT_MOUSE_BUTTON), aa_));
  EXPECT_TRUE(aa_.continuous);
  EXPECT_EQ(0, aa_.redraws);
  // The push was the first event and gave no redraw. The drag half a second later is the second,
  // so the count goes from 0 to 1.
  EXPECT_TRUE(drive_->handle(*mantest::mouse(GEA::DRAG, 0, 0, 1.5, GEA::LEFT_MOUSE_BUTTON), aa_));
  EXPECT_EQ(1, aa_.redraws);
  for (GEA::EventType t : {GEA::RELEASE, GEA::MOVE})
    EXPECT_TRUE(drive_->handle(*mantest::mouse(t, 0, 0, 2.0, 0), aa_));
  EXPECT_FALSE(drive_->handle(*event(GEA::SCROLL), aa_));
  EXPECT_FALSE(drive_->handle(*event(GEA::FRAME, 3.0), aa_));

  // A resize starts the camera again: the free camera ends.
  drive_->setFree(true);
  drive_->setMove(2, true);
  const int redraws = aa_.redraws;
  mantest::Event resize = event(GEA::RESIZE);
  // Unlike the key and the push above, a resize is acted on even when another handler has marked
  // it as handled.
  resize->setHandled(true);
  EXPECT_TRUE(drive_->handle(*resize, aa_));
  EXPECT_FALSE(drive_->isFree());
  EXPECT_EQ("", drive_->heldKeys());
  EXPECT_EQ(redraws + 1, aa_.redraws);
  EXPECT_FALSE(aa_.continuous);
}

// The order matters: the first init() switches the drive mode on, and the second one runs with it
// already on. What differs between the two calls is what depends on that switch and on the body
// shown.
TEST_F(DriveCamera, InitStartsTheDriveAndTheFirstRecorderKey) {
  placeCar(osg::Vec3f(), osg::Quat());
  car_.shell->showOutsideBody();
  car_.model->setBlocked(true);
  GlobalCarSimState* state = GlobalCarSimState::instance();
  state->setCameraOutside(true);
  ASSERT_FALSE(state->isDriveModeEnabled());
  // Both start disabled, so an enabled one must come from init(). The plain handler added before
  // them checks that the search passes over handlers of other types.
  osg::ref_ptr<StateRecordHandler> first = new StateRecordHandler, second = new StateRecordHandler;
  first->setEnabled(false);
  second->setEnabled(false);
  view_->addEventHandler(new osgGA::GUIEventHandler);
  view_->addEventHandler(first);
  view_->addEventHandler(second);
  drive_->setFree(true);
  drive_->setVelocity(4.0);

  drive_->init(*mantest::frame(0), *view_);
  EXPECT_FALSE(car_.model->isBlocked());
  EXPECT_TRUE(state->isDriveModeEnabled());
  EXPECT_FALSE(state->isCameraOutside()) << "the outside body asks for the cabin body";
  EXPECT_TRUE(first->getEnabled());
  EXPECT_FALSE(second->getEnabled());
  EXPECT_DOUBLE_EQ(5e-6, view_->getCamera()->getNearFarRatio());
  EXPECT_FALSE(drive_->isFree());
  EXPECT_EQ(0.0, drive_->getVelocity());

  // Drive mode already on: the car's block stays; an inside body stays.
  car_.model->setBlocked(true);
  // The outside flag is set to true again before the second call. With the inside body showing,
  // init() must leave it, whereas with the outside body it was cleared.
  car_.shell->showInsideBody();
  state->setCameraOutside(true);
  drive_->init(*mantest::frame(0), *view_);
  EXPECT_TRUE(car_.model->isBlocked());
  EXPECT_TRUE(state->isCameraOutside());
}

TEST_F(DriveCamera, PrimaryMasterWithoutTheMainDisplayEndsInInit) {
  // In this style the child process runs the test binary again from its start instead of going on
  // from a fork, which is safer when threads are already running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This runs in the child, so the primary role set here never reaches the parent, and the last
  // init() of the test still sees the cluster as it was. The exit codes keep the outcomes apart: 9
  // for a failed configuration, 2 when init() ends the process, 0 when it returns. As 9 matches
  // neither expectation, a broken set-up cannot pass.
  auto initOnPrimary = [this](bool withHud) {
    vorn::ClusterSettings s;
    s.role = vorn::Role::Primary;
    s.port = 0;
    s.peers = {"127.0.0.1"};
    if (!VornCluster::instance()->configure(s)) std::_Exit(9);
    if (withHud) drive_->setHUD(new VornHUD);
    drive_->init(*mantest::frame(0), aa_);
    std::_Exit(0);
  };
  EXPECT_EXIT(initOnPrimary(false), ::testing::ExitedWithCode(2), "message 55: .*DRman: BAD _hud");
  EXPECT_EXIT(initOnPrimary(true), ::testing::ExitedWithCode(0), "");
  // Elsewhere a missing display is allowed.
  drive_->init(*mantest::frame(0), aa_);
}

// Two buildings, one before the camera's default view (-z) and one behind.
osg::ref_ptr<osg::Group> townWithTwoBuildings() {
  osg::ref_ptr<osg::Group> scene = new osg::Group, town = new osg::Group, buildings = new osg::Group;
  // The tree has three levels: scene, town and this group. The culling test expects the town, the
  // parent of the named group, as the culling root.
  buildings->setName("BuildingsGroup");
  buildings->addChild(shelltest::box(osg::Vec3(0, 0, -50), osg::Vec3(2, 2, 2), osg::Vec4(1, 1, 1, 1)));
  buildings->addChild(shelltest::box(osg::Vec3(0, 0, 50), osg::Vec3(2, 2, 2), osg::Vec4(1, 1, 1, 1)));
  town->addChild(buildings);
  scene->addChild(town);
  return scene;
}

TEST_F(DriveCamera, FramesSetUpTheCullingOnceAndUpdateItInOrder) {
  watchCulling();
  // With the eye at the origin looking along -z, the box at -50 lies between the planes at 1 and
  // 1000, while the one at +50 is behind the eye.
  view_->getCamera()->setProjectionMatrixAsPerspective(45.0, 1.0, 1.0, 1000.0);
  view_->getCamera()->setViewMatrix(osg::Matrixd::identity());

  // Without a scene, or with an empty one, the set-up waits.
  drive_->handle(*mantest::frame(1.0), *view_);
  osg::ref_ptr<osg::Group> empty = new osg::Group;
  drive_->setNode(empty.get());
  drive_->handle(*mantest::frame(1.1), *view_);
  // The updates ran on the second frame although nothing was set up: they do not wait for the
  // scene, but InitYxe1 does.
  EXPECT_FALSE(kvo01man::DriveModule::instance().cullingSetUp);
  EXPECT_EQ(Calls({"TUKqorFruMyCull", "TUKqorMonMyCull"}), cullingCalls_) << "the drive camera's second event";
  cullingCalls_.clear();

  osg::ref_ptr<osg::Group> scene = townWithTwoBuildings();
  osg::ref_ptr<Drive> d = new Drive;
  d->setNode(scene.get());
  d->handle(*mantest::frame(2.0), *view_);
  // The set-up frame already updates the culling, although it is the first event this new camera
  // gets.
  EXPECT_EQ(Calls({"InitYxe1", "TUKqorFruMyCull", "TUKqorMonMyCull"}), cullingCalls_);
  EXPECT_EQ(scene->getChild(0), kvo01man::DriveModule::instance().culling.root.get());
  EXPECT_EQ(2u, Yxe1Class::buildingCount());
  EXPECT_EQ(1u, Yxe1Class::switchedOffCount()) << "the building behind the eye";
  // The list is not cleared in between, so it shows both frames. InitYxe1 must stand in it once,
  // with one more pair of updates behind it.
  d->handle(*mantest::frame(2.1), *view_);
  EXPECT_EQ(Calls({"InitYxe1", "TUKqorFruMyCull", "TUKqorMonMyCull", "TUKqorFruMyCull", "TUKqorMonMyCull"}),
            cullingCalls_);

  // F11 does nothing while the culling runs by itself.
  cullingCalls_.clear();
  EXPECT_TRUE(d->handle(*mantest::key(GEA::KEY_F11), *view_));
  EXPECT_EQ(Calls(), cullingCalls_);

  // A car view updates the culling on every frame and mouse event.
  placeCar(osg::Vec3f(), osg::Quat());
  d->setCar(car_.shell.get());
  d->setViewMode(Cabin);
  d->handle(*mantest::frame(3.0), *view_);
  EXPECT_TRUE(d->handle(*mantest::mouse(GEA::MOVE, 0, 0, 3.1, 0), *view_));
  EXPECT_EQ(Calls({"TUKqorFruMyCull", "TUKqorMonMyCull", "TUKqorFruMyCull", "TUKqorMonMyCull"}), cullingCalls_);
}

TEST_F(DriveCamera, CullingFramesKeepTheDriveCameraTiltAndTheCarViewsEye) {
  osg::ref_ptr<osg::Group> scene = townWithTwoBuildings();
  drive_->setNode(scene.get());
  // The eye looks along +y and is then tilted by 0.2. A level pose would not show whether the tilt
  // gets lost.
  drive_->computePosition(osg::Vec3d(1, 2, 3), osg::Vec3d(1, 12, 3), osg::Vec3d(0, 0, 1));
  drive_->setPitch(0.2);
  const osg::Matrixd before = drive_->getMatrix();
  // Four frames, because a small error written back to the pose on each of them would add up
  // beyond the 1e-9 allowed.
  for (double t : {1.0, 1.1, 1.2, 1.3}) drive_->handle(*mantest::frame(t), *view_);
  // Without the set-up having happened, an unchanged matrix would prove little.
  ASSERT_TRUE(kvo01man::DriveModule::instance().cullingSetUp);
  const osg::Matrixd after = drive_->getMatrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(before(i, j), after(i, j), 1e-9) << i << j;

  // In a car view the drive pose takes the view's eye for the culling.
  placeCar(osg::Vec3f(30, 40, 0), osg::Quat());
  drive_->setViewMode(Top);
  drive_->handle(*mantest::frame(1.4), *view_);
  // The car stands at (30, 40, 0) without rotation, so the Top eye is 1 back along x and 15 up:
  // (29, 40, 15).
  EXPECT_NEAR(0.0, (drive_->getEye() - osg::Vec3d(29, 40, 15)).length(), 1e-5);
}

// The set-up counts as done here without InitYxe1 being called, and it clears both culling flags
// in the shared module. F11 then runs the two updates by hand and shows the buildings they
// switched off.
TEST_F(DriveCamera, WithCullingOffTheFramesCullNothingAndF11ShowsTheCulledBuildings) {
  watchCulling();
  osg::ref_ptr<Drive> d = new Drive(true, true);
  osg::ref_ptr<osg::Group> scene = townWithTwoBuildings();
  d->setNode(scene.get());
  d->handle(*mantest::frame(1.0), *view_);
  d->handle(*mantest::frame(1.1), *view_);
  kvo01man::DriveModule& m = kvo01man::DriveModule::instance();
  EXPECT_TRUE(m.cullingSetUp);
  EXPECT_FALSE(m.mainCulling);
  EXPECT_FALSE(m.backCulling);
  EXPECT_EQ(Calls(), cullingCalls_);

  EXPECT_TRUE(d->handle(*mantest::key(GEA::KEY_F11), *view_));
  EXPECT_EQ(Calls({"TUKqorFruMyCull", "Build4SidePlanesForFrustum", "TUKqorMonMyCull", "ShowSwitchedOffBuildings"}),
            cullingCalls_);

  // The culling stays off for every later camera of the process.
  cullingCalls_.clear();
  // This camera is built with the defaults, which cull by themselves in the tests above. It stays
  // quiet because the flags belong to the module and not to the camera.
  osg::ref_ptr<Drive> later = new Drive;
  later->setNode(scene.get());
  later->handle(*mantest::frame(2.0), *view_);
  later->handle(*mantest::frame(2.1), *view_);
  EXPECT_EQ(Calls(), cullingCalls_);
}

}  // namespace
}  // namespace drivecam
