// The exam ground's state with its resets and the standstill clock.
#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <vorncar/ExamGroundState.h>

#include <osg/Timer>

#include <cstdio>
#include <string>

namespace vorn {

namespace {

// Keeps the one exam state of the current kvo::World, made on the first instance() call and held
// there by a ref_ptr. The resets differ in reach: resetExamFlags drops the hill progress, clearRun
// the run with its results and points, restartReset does both and counts the restart, and
// constructionReset prepares an exam from the set-up file in the given folder. Standstill times
// are kept as start ticks, which secondsSince turns into elapsed seconds.
osg::ref_ptr<ExamGroundState>& slot() {
  return kvo::World::current().slot<osg::ref_ptr<ExamGroundState>>();
}

}  // namespace

ExamGroundState* ExamGroundState::instance() {
  osg::ref_ptr<ExamGroundState>& s = slot();
  if (!s.valid()) s = new ExamGroundState;
  return s.get();
}

// With null the slot is empty again, and the next instance() makes a new state.
void ExamGroundState::setInstanceForTest(ExamGroundState* state) { slot() = state; }

ExamGroundState::ExamGroundState() = default;

std::int64_t ExamGroundState::tick() const {
  if (!clockForTest) return static_cast<std::int64_t>(osg::Timer::instance()->tick());
  // The test clock gives seconds, so they become ticks here and secondsSince works the same with
  // either clock: 2 s at 0.000001 s a tick are 2000000 ticks.
  return static_cast<std::int64_t>(clockForTest() / osg::Timer::instance()->getSecondsPerTick());
}

double ExamGroundState::secondsSince(std::int64_t from) const {
  return static_cast<double>(tick() - from) * osg::Timer::instance()->getSecondsPerTick();
}

void ExamGroundState::resetExamFlags() {
  for (bool& z : hillZoneReached) z = false;
  hillExerciseStarted = false;
  hillStopFixed = false;
}

void ExamGroundState::clearRun() {
  currentExercise = 0;
  examOver = false;
  for (int i = 0; i < kSlots; ++i) {
    exerciseResult[i] = 0;
    threePointError[i] = 0;
    failureKind[i] = 0;
    lastPrompt[i] = -1;
    automaticUsed[i] = 0;
    leftExerciseArea[i] = false;
  }
  examPoints = 0;
  pendingPrompt = 0;
  abortState = 0;
  standingTimer = false;
  standingTick = 0;
  snake = AreaProgress();
  for (bool& l : snakeLines) l = false;
  boxEntry = AreaProgress();
  parallelParking = AreaProgress();
  uTurn = AreaProgress();
  outlinePromptSpoken = false;
  pendingPromptSpoken = false;
  abortTimerStopped = false;
  beltChecked = false;
  // Makes the judge read the markers again on its next step.
  markersLoaded = false;
  failureAnnounced = false;
  stallCounted = false;
  stallAccountingSuspended = false;
}

void ExamGroundState::restartReset() {
  clearRun();
  resetExamFlags();
  ++restartCounter;
}

void ExamGroundState::readExerciseSelection(const std::string& path) {
  for (bool& s : exerciseSelected) s = false;
  // The set-up program's few short lines; only the first two are looked at.
  constexpr std::size_t kSettingsBytes = 8 * 75;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFileHead(kvo::nativePath(path), text, kSettingsBytes, &fault)) {
    // Only a refused read is reported; after any other failure the selection just stays empty, as
    // cleared above.
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, path.c_str());
    return;
  }
  // Whole lines: the text is smaller than the line buffer.
  kvo::LineReader lines(text);
  std::string first, second;
  if (!lines.next(kSettingsBytes + 1, first) || first[0] != '1') return;
  if (!lines.next(kSettingsBytes + 1, second)) return;
  // Character k stands for exercise k + 1, the way Judge::allDone looks it up: "01" selects
  // exercise 2 alone, and a short line leaves the rest unselected.
  for (int k = 0; k < kSelectable && k < static_cast<int>(second.size()); ++k) exerciseSelected[k] = second[k] == '1';
}

void ExamGroundState::constructionReset(bool truck, const std::string& folder) {
  readExerciseSelection(folder + "/tkrmode1.out");
  std::remove((folder + "/_perak_1.log").c_str());
  markersLoaded = false;
  beltChecked = false;
  currentExercise = 0;
  examOver = false;
  examPoints = 0;
  abortState = 0;
  pendingPrompt = 0;
  pendingPromptSpoken = false;
  for (int i = 0; i < kSlots; ++i) {
    exerciseResult[i] = 0;
    threePointError[i] = 0;
    failureKind[i] = 0;
    lastPrompt[i] = -1;
  }
  failureAnnounced = false;
  stallCounted = false;
  stallAccountingSuspended = false;
  // The truck's exam has its own reset of the hill progress.
  if (!truck) resetExamFlags();
  restartCounter = 0;
  protocolShown = false;
  startTime = kvo::clockNow();
}

}  // namespace vorn

// The result is false in every case and says nothing about the reset.
bool resetExamFlags() {
  vorn::ExamGroundState::instance()->resetExamFlags();
  return false;
}

