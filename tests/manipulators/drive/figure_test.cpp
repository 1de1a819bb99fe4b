// F2 on the figure ground, as a trainee drives it: the driving camera starts
// the figure exercise and the record keys the manual recording; the slalom
// reacts to the car while the penalty sum stays hidden; the second F2 writes
// the record, and F3 replays the drive from it.
#include <osg/Quat>

#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <roadnet/StateRecordHandler.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/CheckCollisionCallback.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarState.h>

#include "area_fixture.h"
#include "hud_fixture.h"
#include "no_actions.h"

namespace {

using namespace drivetest;
using GEA = osgGA::GUIEventAdapter;

class FigureRunTest : public DriveHudTest {
 protected:
  void SetUp() override {
    DriveHudTest::SetUp();
    ::setenv("KVO_NO_AUDIO", "1", 1);
    areatest::writeAreaSounds();
    areatest::writePositionFile();  // the ground at (100, 50)
    testing::internal::CaptureStderr();
    area = new zelvutils::TrainingArea;
    check = new CheckCollisionCallback;
    testing::internal::GetCapturedStderr();
    area->init(ground.make.get());
    zelvutils::VornStreetManager::instance()->setTrainingArea(area.get());
    recorder = StateRecorder::instance();
    recorder->setHUD(hud.get());
    // The program makes the record keys switched off; the driving camera
    // switches them on, which starts the continuous recording.
    keys = new StateRecordHandler(false);
    keys->setEnabled(false);
    keys->setEnabled(true);
  }
  void TearDown() override {
    zelvutils::VornStreetManager::instance()->setTrainingArea(nullptr);
    DriveHudTest::TearDown();
  }

  // F2 or F3 as a keyboard gives it: pressed (the driving camera sees it),
  // then released (the record keys see it).
  void tap(int key) {
    EXPECT_FALSE(press(key));
    osg::ref_ptr<GEA> up = new GEA;
    up->setEventType(GEA::KEYUP);
    up->setKey(key);
    keys->handle(*up, actions);
  }
  // One frame of the program: the recorder's frame, the keys, then the
  // car's step (recorded, or replayed from the record) and the camera's.
  void frameAt(float x, int key = 0) {
    t += 0.1;
    recorder->startFrame(t);
    if (key) tap(key);
    if (recorder->isManualReplaying()) {
      model->replay(0.1);
    } else {
      model->setPosition(osg::Vec3f(x, 50, 0));
      model->record();
      (*check)(model.get(), 0.1);
    }
    frame();
  }

  areatest::FigureGround ground;
  osg::ref_ptr<zelvutils::TrainingArea> area;
  osg::ref_ptr<CheckCollisionCallback> check;
  osg::ref_ptr<StateRecordHandler> keys;
  StateRecorder* recorder = nullptr;
  kvotest::NoActions actions;
  double t = 100.0;
};

TEST_F(FigureRunTest, F2RecordsTheFigureExerciseAndF3ReplaysIt) {
  // The trainee's car stands east of the slalom, heading west along the
  // cones' line, with the engine running.
  addCar();
  drive->setRsr(ground.make.get());
  model->setRotation(osg::Quat(osg::PI, osg::Vec3d(0, 0, 1)));
  model->setCollisionActive(true);
  model->setCheckCollisionCallback(check.get());
  GlobalCarSimState* sim = GlobalCarSimState::instance();
  sim->setDriveModeEnabled(true);
  sim->setPenalty(4);
  recorder->setStarted(true);
  float x = 112;
  frameAt(x);
  ASSERT_TRUE(recorder->isContinuousRecording());
  EXPECT_EQ("4\n", textOf(hud.get(), "penalty"));
  EXPECT_EQ("", textOf(hud.get(), "record"));

  // F2: the figure exercise and the manual recording start together.
  frameAt(x -= 0.5f, GEA::KEY_F2);
  EXPECT_TRUE(area->isFigurRecording());
  ASSERT_TRUE(recorder->isManualRecording());
  EXPECT_EQ("*", textOf(hud.get(), "record"));
  EXPECT_EQ(kRed, colourOf(hud.get(), "record"));
  std::vector<float> driven = {x};

  // Into the first cone at (100, 50): it falls and costs three points; the
  // display keeps the sum it showed before the exercise.
  sim->setPenalty(9);
  while (area->isZmeikaFallen(0) == 0 && x > 99) {
    frameAt(x -= 0.5f);
    driven.push_back(x);
  }
  ASSERT_EQ(1, area->isZmeikaFallen(0));
  EXPECT_FALSE(areatest::isIdentity(area->getZmeikaMT(0)));
  EXPECT_EQ(97, area->getFigurBalls());
  EXPECT_EQ("Змейка", area->getLastFigurError());
  for (int i = 0; i < 3; ++i) {
    frameAt(x -= 0.5f);
    driven.push_back(x);
  }
  EXPECT_EQ("4\n", textOf(hud.get(), "penalty"));

  // F2 again: the recording ends and is written whole at once.
  frameAt(x -= 0.5f, GEA::KEY_F2);
  EXPECT_FALSE(recorder->isManualRecording());
  EXPECT_TRUE(area->isFigurRecording());  // the exercise goes on until a restart
  ASSERT_EQ(driven.size(), recorder->getManualFrames().size());
  std::string file;
  ASSERT_TRUE(kvo::readFile("recordf2.b", file));
  EXPECT_EQ(recorder->serialize(recorder->getManualFrames()), file);

  // F3: the drive comes back from the record, frame by frame.
  const float stoodAt = x;
  frameAt(x, GEA::KEY_F3);
  ASSERT_TRUE(recorder->isManualReplaying());
  EXPECT_EQ("*", textOf(hud.get(), "record"));
  EXPECT_EQ(kGreen, colourOf(hud.get(), "record"));
  EXPECT_NEAR(driven[0], model->getPosition().x(), 1e-3);
  for (size_t k = 1; k < driven.size(); ++k) {
    frameAt(x);
    EXPECT_NEAR(driven[k], model->getPosition().x(), 1e-3) << k;
  }
  EXPECT_NE(stoodAt, model->getPosition().x());
}

}  // namespace
