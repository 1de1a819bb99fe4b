/*
 * Sends key events to the record key handler and checks what follows in the recorder, the
 * on-screen texts and the record files. The handler and the tests work on the same recorder: a key
 * starts or stops something, recordSome feeds frames in between, and the tests then look at the
 * frames and at recordf2.b. F2 starts and stops a manual recording, F3 replays it, z replays the
 * continuous one and q stops replays. A prepared demonstration takes the place of recordf2.b and
 * waits for F3; whether one is pending is asked through a static call, not through the handler
 * object.
 */
#include <roadnet/StateRecordHandler.h>

#include <kvo/files.h>
#include <osgGA/EventQueue>

#include "hostile_files.h"
#include "no_actions.h"
#include "recorder_fixture.h"

namespace {

class KeysTest : public RecorderTest {
 protected:
  void SetUp() override {
    // This override replaces the base set-up, so without the call the recorder and HUD the tests
    // use would not be prepared.
    RecorderTest::SetUp();
    handler_ = new StateRecordHandler(false);
  }
  bool release(int key) { return send(osgGA::GUIEventAdapter::KEYUP, key); }
  bool press(int key) { return send(osgGA::GUIEventAdapter::KEYDOWN, key); }
  // The result tells whether the handler consumed the key, not whether anything happened: z and q
  // act and still return false, while F2 returns true even where it is refused.
  bool send(osgGA::GUIEventAdapter::EventType type, int key) {
    osg::ref_ptr<osgGA::GUIEventAdapter> ea = new osgGA::GUIEventAdapter;
    ea->setEventType(type);
    ea->setKey(key);
    return handler_->handle(*ea, actions_);
  }
  // Records n frames with the car started.
  void recordSome(int n) {
    StateRecorder* r = rec();
    r->setStarted(true);
    for (int i = 0; i < n; ++i) {
      r->putInt(i);
      // Starting the next frame closes the one that holds the integer, so n passes give n frames.
      // The time runs on across calls: after recordSome(3) the next call starts near 0.4, so it
      // never steps back within a test.
      r->startFrame(t_ += 0.1);
    }
  }

  osg::ref_ptr<StateRecordHandler> handler_;
  kvotest::NoActions actions_;
  double t_ = 0.0;
};

const int F2 = osgGA::GUIEventAdapter::KEY_F2;
const int F3 = osgGA::GUIEventAdapter::KEY_F3;


TEST_F(KeysTest, F2RecordsOnlyWithTheCarStartedAndOnRelease) {
  EXPECT_FALSE(press(F2));
  EXPECT_FALSE(rec()->isManualRecording());
  // A refusal still consumes the key and shows its reason on the screen.
  EXPECT_TRUE(release(F2));
  EXPECT_FALSE(rec()->isManualRecording());
  EXPECT_EQ("Невозможно начать запись пока машина не заведена", text("stateRecorderText"));
  rec()->setStarted(true);
  EXPECT_TRUE(release(F2));
  EXPECT_TRUE(rec()->isManualRecording());
  EXPECT_EQ("Начало записи", text("stateRecorderText"));
  recordSome(3);
  EXPECT_TRUE(release(F2));
  EXPECT_FALSE(rec()->isManualRecording());
  EXPECT_EQ("Конец записи", text("stateRecorderText"));
  EXPECT_EQ(3u, rec()->getManualFrames().size());
}

TEST_F(KeysTest, F3ReplaysAndQStops) {
  rec()->setStarted(true);
  release(F2);
  recordSome(3);
  // One key does both steps, and the recording is on disk by the time the replay runs.
  EXPECT_TRUE(release(F3));  // stops the recording and replays it
  EXPECT_FALSE(rec()->isManualRecording());
  EXPECT_TRUE(rec()->isManualReplaying());
  EXPECT_EQ("Начало повтора", text("stateRecorderText"));
  EXPECT_TRUE(kvo::fileExists("recordf2.b"));
  EXPECT_FALSE(release('z'));  // nothing during a manual replay
  EXPECT_FALSE(rec()->isContinuousReplaying());
  EXPECT_FALSE(release('q'));
  EXPECT_FALSE(rec()->isManualReplaying());
}

TEST_F(KeysTest, F2DuringAReplayStartsANewRecording) {
  rec()->setStarted(true);
  release(F2);
  recordSome(2);
  release(F3);
  const std::string first = kvotest::readText("recordf2.b");
  // Planted so that its removal can be seen once the new recording has been written.
  kvotest::writeText("recordf2.b1", "x");
  EXPECT_TRUE(release(F2));
  EXPECT_FALSE(rec()->isManualReplaying());
  EXPECT_TRUE(rec()->isManualRecording());
  // The old record stays until the new one is written whole.
  EXPECT_EQ(first, kvotest::readText("recordf2.b"));
  EXPECT_TRUE(kvo::fileExists("recordf2.b1"));
  // Three frames against the two of the first record, so the files are bound to differ below.
  recordSome(3);
  EXPECT_TRUE(release(F2));
  EXPECT_NE(first, kvotest::readText("recordf2.b"));
  EXPECT_EQ(rec()->serialize(rec()->getManualFrames()), kvotest::readText("recordf2.b"));
  EXPECT_FALSE(kvo::fileExists("recordf2.b1"));
}

TEST_F(KeysTest, F3WithNothingRecordedLeavesTheRecordersText) {
  EXPECT_TRUE(release(F3));
  EXPECT_EQ("Нет информации для просмотра", text("stateRecorderText"));
}

TEST_F(KeysTest, EnablingStartsTheContinuousRecordingAndZReplaysIt) {
  // Disabled first, so that the continuous recording can be seen to start with the enabling and
  // not before.
  handler_->setEnabled(false);
  EXPECT_FALSE(rec()->isContinuousRecording());
  EXPECT_FALSE(release(F2));  // disabled: nothing
  EXPECT_FALSE(release('z'));
  handler_->setEnabled(true);
  EXPECT_TRUE(rec()->isContinuousRecording());
  recordSome(5);
  EXPECT_EQ(5u, rec()->getContinuousFrames().size());
  EXPECT_FALSE(release('z'));
  EXPECT_TRUE(rec()->isContinuousReplaying());
  EXPECT_TRUE(release(F2));  // consumed, nothing happens during a continuous replay
  EXPECT_TRUE(release(F3));
  EXPECT_FALSE(rec()->isManualRecording());
  EXPECT_FALSE(rec()->isManualReplaying());
  EXPECT_FALSE(release('q'));
  EXPECT_FALSE(rec()->isContinuousReplaying());
  // Stopping the replay puts the continuous recording back to work without another key.
  EXPECT_TRUE(rec()->isContinuousRecording());
}

TEST_F(KeysTest, ZDuringAManualRecordingDoesNothing) {
  handler_->setEnabled(false);
  handler_->setEnabled(true);
  // Gives the continuous recording something to replay, so z is refused for the manual recording
  // and not for want of frames. It also marks the car as started, without which the F2 below would
  // be refused.
  recordSome(3);
  release(F2);
  recordSome(1);
  EXPECT_FALSE(release('z'));
  EXPECT_FALSE(rec()->isContinuousReplaying());
}

TEST_F(KeysTest, DemonstrationIsRefusedInThisEdition) {
  // With the car started, the refusal cannot be put down to that condition.
  rec()->setStarted(true);
  EXPECT_FALSE(release('d'));
  EXPECT_EQ("В данном режиме демонстрация недоступна", text("demoStartText"));
  EXPECT_FALSE(StateRecordHandler::isDemoPending());
}

TEST_F(KeysTest, PreparedDemonstrationLoadsTheRecordAndWaitsForF3) {
  // A demonstration record made by an earlier run.
  rec()->setStarted(true);
  release(F2);
  recordSome(4);
  release(F3);
  release('q');
  ASSERT_TRUE(kvo::makeDirs("kamdem01/2"));
  ASSERT_TRUE(kvo::copyFile("recordf2.b", "kamdem01/2/recordf2.b"));
  // With the original gone, a recordf2.b found later can only be the copy made by
  // prepareDemonstration.
  std::remove("recordf2.b");
  // A new recorder holds no frames of its own, so the four counted below must have come from the
  // file.
  StateRecorder* r = fresh();
  r->setStarted(true);
  testing::internal::CaptureStdout();
  StateRecordHandler::prepareDemonstration(2);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(StateRecordHandler::isDemoPending());
  EXPECT_EQ("Для старта демонстрационного режима нажмите клавишу F3 или q - отмена", text("demoStartText"));
  EXPECT_TRUE(kvo::fileExists("recordf2.b1"));
  EXPECT_TRUE(r->isManualFromFile());
  EXPECT_EQ(4u, r->getManualFrames().size());
  // 'q' only drops the prompt; a second 'q' stops replays.
  EXPECT_FALSE(release('q'));
  EXPECT_FALSE(StateRecordHandler::isDemoPending());
  EXPECT_EQ("", text("demoStartText"));
  StateRecordHandler::prepareDemonstration(2);
  EXPECT_TRUE(release(F3));
  EXPECT_FALSE(StateRecordHandler::isDemoPending());
  EXPECT_TRUE(r->isManualReplaying());

  // Asked for while a recording runs: the recording stops, and the
  // demonstration, not the recording, is the record loaded.
  release('q');
  release(F2);
  // Two frames, against four in the demonstration, show which record ends up loaded. Stopping this
  // recording writes it to recordf2.b, so the demonstration has to be copied after the stop or it
  // would be overwritten.
  recordSome(2);
  ASSERT_TRUE(r->isManualRecording());
  testing::internal::CaptureStdout();
  StateRecordHandler::prepareDemonstration(2);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(r->isManualRecording());
  EXPECT_TRUE(StateRecordHandler::isDemoPending());
  EXPECT_EQ(kvotest::readText("kamdem01/2/recordf2.b"), kvotest::readText("recordf2.b"));
  EXPECT_TRUE(kvo::fileExists("recordf2.b1"));
  EXPECT_EQ(4u, r->getManualFrames().size());
}

TEST_F(KeysTest, MissingDemonstrationRecordIsAnError) {
  // The source is looked for before the present record is touched, so a demonstration that does
  // not exist costs the user nothing.
  kvotest::writeText("recordf2.b", "keep");
  StateRecordHandler::prepareDemonstration(5);
  EXPECT_FALSE(StateRecordHandler::isDemoPending());
  EXPECT_EQ("ОШИБКА! Не найден файл с записью для демонстрационного режима", text("demoStartText"));
  EXPECT_EQ(osg::Vec4(1, 0, 0, 1), hud_->getText("demoStartText")->getColor());
  EXPECT_EQ("keep", kvotest::readText("recordf2.b"));  // nothing deleted
}

// A FIFO, device or folder in the record's place is refused unopened with
// its message, as a missing record, and the trainee's records stay.
TEST_F(KeysTest, DemonstrationRecordThatIsNoFileIsAnError) {
  ASSERT_TRUE(kvo::makeDirs("kamdem01/3"));
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    // Both files are written anew for each kind, so every pass starts from the same state.
    kvotest::writeText("recordf2.b", "keep");
    kvotest::writeText("recordf2.b1", "keep");
    ASSERT_TRUE(kvotest::plant("kamdem01/3/recordf2.b", k));
    testing::internal::CaptureStderr();
    StateRecordHandler::prepareDemonstration(3);
    EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "kamdem01/3/recordf2.b"));
    EXPECT_FALSE(StateRecordHandler::isDemoPending());
    EXPECT_EQ("ОШИБКА! Не найден файл с записью для демонстрационного режима", text("demoStartText"));
    EXPECT_EQ("keep", kvotest::readText("recordf2.b"));
    EXPECT_EQ("keep", kvotest::readText("recordf2.b1"));
  }
}

TEST_F(KeysTest, UncopyableDemonstrationRecordIsAnError) {
  ASSERT_TRUE(kvo::makeDirs("kamdem01/1"));
  kvotest::writeText("kamdem01/1/recordf2.b", "data");
  // The folder is not empty, so no file can take its place, and the step that makes recordf2.b1
  // fails.
  ASSERT_TRUE(kvo::makeDirs("recordf2.b1/x"));  // cannot be replaced by a file
  StateRecordHandler::prepareDemonstration(1);
  EXPECT_FALSE(StateRecordHandler::isDemoPending());
  EXPECT_EQ("ОШИБКА(2): программа не может скопировать файл для демонстрационного режима", text("demoStartText"));
  // The record itself was copied before the failing step and is not taken back.
  EXPECT_EQ("data", kvotest::readText("recordf2.b"));
}

TEST_F(KeysTest, TimedTextsLastTheirSeconds) {
  double clock = 1000.0;
  // The lambda refers to the local clock variable, so it must be removed before the test returns.
  // The checks here do not leave the test early, so the reset at the end is reached.
  VornHUD::setClockForTest([&clock] { return clock; });
  release(F2);  // not started: 3 s
  StateRecordHandler::prepareDemonstration(4);  // no record: 5 s
  // Both texts start at 1000. At 1002.9 neither has run out, at 1003.1 the 3 s one is gone, and at
  // 1005.1 the 5 s one as well.
  clock += 2.9;
  hud_->expireTexts();
  EXPECT_NE("<none>", text("stateRecorderText"));
  clock += 0.2;
  hud_->expireTexts();
  EXPECT_EQ("<none>", text("stateRecorderText"));
  EXPECT_NE("<none>", text("demoStartText"));
  clock += 2.0;
  hud_->expireTexts();
  EXPECT_EQ("<none>", text("demoStartText"));
  VornHUD::setClockForTest(nullptr);
}

}  // namespace
