/*
 * Checks which exam values each of three resets clears and which it keeps. The fixture installs a
 * fresh state as the instance and offers a helper that moves the judging values off their start,
 * so a reset that skips one shows up. The hill-start reset is the narrowest, the restart clears
 * the judging but keeps selection and poses, and the construction reset also reads the selection
 * file from a folder. The tests write that file into their own work folder and compare the fields
 * afterwards.
 */
#include <gtest/gtest.h>
#include <kvo/clock.h>
#include <vorncar/ExamGroundState.h>

#include <fstream>
#include <string>

#include "hostile_files.h"
#include "test_util.h"

using vorn::ExamGroundState;

namespace {

class ExamGroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = new ExamGroundState;
    ExamGroundState::setInstanceForTest(state_.get());
  }
  void TearDown() override {
    // The instance is unset while state_ still holds the object, and the clock override is dropped
    // so that a fixed time doesn't reach later tests.
    ExamGroundState::setInstanceForTest(nullptr);
    kvo::setClockForTest(std::nullopt);
  }

  void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // reset reads it.
    std::ofstream(dir_ / name) << text;
  }
  bool exists(const std::string& name) { return std::ifstream(dir_ / name).good(); }

  // Every judging value set away from its start.
  void dirty() {
    // restartCounter is left alone here, so tests that depend on it start from the fresh state or
    // set it themselves.
    ExamGroundState& s = *state_;
    s.currentExercise = 3;
    s.examOver = true;
    for (int i = 0; i < ExamGroundState::kSlots; ++i) {
      s.exerciseResult[i] = 4;
      s.threePointError[i] = 1;
      s.failureKind[i] = 2;
      s.lastPrompt[i] = 17;
      s.automaticUsed[i] = 1;
      s.leftExerciseArea[i] = true;
    }
    s.examPoints = 6;
    s.pendingPrompt = 10;
    s.abortState = 2;
    s.exerciseSelected[1] = true;
    s.examCarPose.position.set(1, 2, 3);
    s.truckCarPose.position.set(4, 5, 6);
    s.snake.touched = true;
    s.uTurn.reversingCount = 2;
    s.markersLoaded = s.beltChecked = s.pendingPromptSpoken = true;
    for (bool& z : s.hillZoneReached) z = true;
    s.hillExerciseStarted = s.hillStopFixed = true;
    s.failureAnnounced = s.stallCounted = s.stallAccountingSuspended = true;
    s.protocolShown = true;
  }

  kvotest::WorkFolder dir_;
  osg::ref_ptr<ExamGroundState> state_;
};

}  // namespace

// The call takes no state, so it reaches state_ through the instance installed in SetUp. The
// checks from currentExercise on prove that the other judging values survive.
TEST_F(ExamGroundTest, ResetExamFlagsClearsOnlyTheHillStart) {
  dirty();
  EXPECT_FALSE(resetExamFlags());
  const ExamGroundState& s = *state_;
  for (bool z : s.hillZoneReached) EXPECT_FALSE(z);
  EXPECT_FALSE(s.hillExerciseStarted);
  EXPECT_FALSE(s.hillStopFixed);
  EXPECT_EQ(3, s.currentExercise);
  EXPECT_TRUE(s.examOver);
  EXPECT_TRUE(s.snake.touched);
  EXPECT_EQ(2, s.uTurn.reversingCount);
  EXPECT_EQ(17, s.lastPrompt[3]);
}

TEST_F(ExamGroundTest, RestartsCountAndKeepSelectionAndPoses) {
  dirty();
  state_->restartReset();
  state_->restartReset();
  const ExamGroundState& s = *state_;
  EXPECT_EQ(2, s.restartCounter);
  EXPECT_EQ(0, s.currentExercise);
  EXPECT_FALSE(s.examOver);
  for (int i = 0; i < ExamGroundState::kSlots; ++i) {
    // The start value of a prompt slot is -1, not 0, so it can't join the sum below.
    EXPECT_EQ(-1, s.lastPrompt[i]);
    EXPECT_EQ(0, s.exerciseResult[i] + s.threePointError[i] + s.failureKind[i] + s.automaticUsed[i]);
  }
  EXPECT_EQ(0, s.examPoints + s.pendingPrompt + s.abortState);
  EXPECT_FALSE(s.snake.touched);
  EXPECT_EQ(0, s.uTurn.reversingCount);
  EXPECT_FALSE(s.hillExerciseStarted);
  EXPECT_FALSE(s.stallCounted || s.stallAccountingSuspended || s.failureAnnounced);
  EXPECT_TRUE(s.exerciseSelected[1]);
  EXPECT_EQ(osg::Vec3f(1, 2, 3), s.examCarPose.position);
  EXPECT_EQ(osg::Vec3f(4, 5, 6), s.truckCarPose.position);
  EXPECT_TRUE(s.protocolShown);
}

// The selection file in hostile hands: no regular file is said with message
// 5 and selects nothing; a longer file is read as far as its two lines.
TEST_F(ExamGroundTest, HostileSelectionFilesAreSaidOrReadAsTheFormatSays) {
  const std::string path = dir_ / "tkrmode1.out";
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(path, k));
    // Set again for each kind, since the previous pass cleared it; otherwise the check for an
    // empty selection would prove nothing.
    state_->exerciseSelected[2] = true;
    testing::internal::CaptureStderr();
    state_->constructionReset(false, dir_.path());
    EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "tkrmode1.out"));
    for (bool b : state_->exerciseSelected) EXPECT_FALSE(b);
  }
  // Whatever was planted last has to go before a regular file can be written at this path.
  kvotest::removeAny(path);
  write("tkrmode1.out", "1\n01\n" + std::string(4000, '1'));
  state_->constructionReset(false, dir_.path());
  EXPECT_FALSE(state_->exerciseSelected[0]);
  EXPECT_TRUE(state_->exerciseSelected[1]);
  // The digits after the second line break are ones, so a reader that ran past line two would
  // select this exercise.
  EXPECT_FALSE(state_->exerciseSelected[2]);
}

TEST_F(ExamGroundTest, ConstructionReadsTheSelectionAndStartsAfresh) {
  struct Case {
    const char* file;  // null: no file
    bool selected[5];
  };
  // The first line switches the selection on, and digit k of the second selects exercise k: "11"
  // gives the first two and leaves the missing three false, while a leading 0 selects none despite
  // five ones.
  const Case cases[] = {
      {"1\n10110\n", {true, false, true, true, false}},
      {"1\n11\n", {true, true, false, false, false}},
      {"1\n", {false, false, false, false, false}},
      {"0\n11111\n", {false, false, false, false, false}},
      {nullptr, {false, false, false, false, false}},
  };
  kvo::setClockForTest(1700000000);
  for (const Case& c : cases) {
    // Removes the previous case's file, which the null case relies on.
    std::remove((dir_ / "tkrmode1.out").c_str());
    if (c.file) write("tkrmode1.out", c.file);
    write("_perak_1.log", "old");
    dirty();
    state_->restartCounter = 5;
    state_->constructionReset(false, dir_.path());
    const ExamGroundState& s = *state_;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(c.selected[k], s.exerciseSelected[k]) << (c.file ? c.file : "none") << k;
    EXPECT_FALSE(exists("_perak_1.log"));
    EXPECT_EQ(0, s.restartCounter);
    EXPECT_EQ(0, s.currentExercise);
    EXPECT_EQ(-1, s.lastPrompt[0]);
    EXPECT_EQ(0, s.threePointError[2] + s.failureKind[2] + s.examPoints);
    EXPECT_FALSE(s.markersLoaded || s.beltChecked || s.pendingPromptSpoken);
    EXPECT_FALSE(s.hillExerciseStarted);
    EXPECT_FALSE(s.protocolShown);
    EXPECT_EQ(1700000000, s.startTime);
  }
  // The truck's exam keeps the hill progress.
  dirty();
  state_->constructionReset(true, dir_.path());
  EXPECT_TRUE(state_->hillExerciseStarted);
}
