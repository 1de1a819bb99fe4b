#pragma once
// The exam ground's judging state, one per process: the exercise under
// way, results, three-point errors, prompts, the car poses the judge reads,
// the progress of the exercises and the run's restart counter. The exam
// judge, the outside-city physics, the apparatus checks and the car
// manager's restart share it.
#include <osg/Quat>
#include <osg/Referenced>
#include <osg/Vec3f>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class VornCarModel;

namespace vorn {

class ExamGroundState : public osg::Referenced {
 public:
  // Exercise numbers index the per-exercise tables; only 0..5 are used.
  enum Exercise { NO_EXERCISE = 0, HILL_START = 1, U_TURN = 2, PARALLEL_PARKING = 3, BOX_ENTRY = 4, SNAKE = 5 };
  static constexpr int kSlots = 9;
  static constexpr int kSelectable = 5;
  static constexpr int kHillStages = 7;

  struct CarPose {
    osg::Vec3f position;
    osg::Quat rotation;
  };
  // Touch and reversing progress of an area exercise.
  struct AreaProgress {
    bool touched = false;
    bool clearAfterTouch = false;
    bool reversingNow = false;
    std::int16_t reversingCount = 0;
  };

  // A painted line of the exam ground: its two ends and, for stop and
  // required lines, the marker of the side the car comes from.
  struct MarkerLine {
    double a[2] = {0, 0};
    double b[2] = {0, 0};
    double c[2] = {0, 0};
  };
  struct MarkerZone {
    double x = 0, y = 0, radius2 = 0;
  };
  // The exam ground's markers, read once per car model.
  struct Markers {
    MarkerLine stopLine[6];
    MarkerLine requiredLine[13];
    MarkerLine frameLine[20];
    MarkerZone hillZone[kHillStages];
    double base[kSlots][2] = {};  // centre of each area exercise, by exercise
    double areaRadius2[kSlots] = {};
    double halfLength = 0, halfWidth = 0;
  };

  static ExamGroundState* instance();
  // Replaces the process's state (tests); null makes the next instance()
  // build a fresh one.
  static void setInstanceForTest(ExamGroundState* state);

  ExamGroundState();

  // Clears the hill start's progress only.
  void resetExamFlags();
  // A restart from a start position: the run's values back to their start,
  // the selection and the poses kept; the restart counter grows by 1.
  void restartReset();
  // A new outside-city car: the selection read again from "tkrmode1.out" in
  // folder, "_perak_1.log" there deleted, the judging values cleared, the
  // hill progress cleared unless truck, the restart counter 0, the
  // protocol no longer shown, the start time now.
  void constructionReset(bool truck, const std::string& folder = ".");
  // Characters 0..4 of line 2 of the file ('1' selects), when line 1
  // begins with '1'; otherwise nothing is selected.
  void readExerciseSelection(const std::string& path);

  // ---- judging values ----
  std::int32_t currentExercise = 0;
  bool examOver = false;
  std::int16_t exerciseResult[kSlots] = {};
  std::int16_t threePointError[kSlots] = {};
  std::int16_t failureKind[kSlots] = {};
  std::int16_t examPoints = 0;
  std::int16_t lastPrompt[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::int32_t pendingPrompt = 0;
  std::int16_t abortState = 0;
  std::uint8_t automaticUsed[kSlots] = {};
  bool exerciseSelected[kSelectable] = {};
  CarPose examCarPose;
  CarPose truckCarPose;
  bool standingTimer = false;
  std::int64_t standingTick = 0;
  bool leftExerciseArea[kSlots] = {};

  // ---- progress of the area exercises ----
  AreaProgress snake;
  bool snakeLines[3] = {};  // required lines 10, 11 and 12 crossed
  AreaProgress boxEntry;
  AreaProgress parallelParking;
  AreaProgress uTurn;
  bool outlinePromptSpoken = false;
  bool pendingPromptSpoken = false;
  bool abortTimerStopped = false;
  bool beltChecked = false;
  bool markersLoaded = false;

  // ---- progress of the hill start ----
  bool hillZoneReached[kHillStages] = {};  // zones 5, 3, 1, 0, 2, 4, 6
  bool hillExerciseStarted = false;
  bool hillStopFixed = false;
  // Where the car last moved ahead or fixed its stop on the slope.
  osg::Vec3f hillRollBackReference;
  // The car's height at the judge's first step of the process.
  double hillBaseHeight = 0;
  bool hillBaseHeightTaken = false;

  Markers markers;

  // Timer ticks of the standstill timing; tests set seconds of their own.
  std::function<double()> clockForTest;
  std::int64_t tick() const;
  double secondsSince(std::int64_t tick) const;

  // ---- stall accounting of the outside-city physics ----
  bool failureAnnounced = false;
  bool stallCounted = false;
  bool stallAccountingSuspended = false;
  std::time_t startTime = 0;

  std::int16_t restartCounter = 0;

  // The instructor's exam protocol is on the display. It outlives restarts;
  // a new car clears it, so the next protocol key shows the new run's.
  bool protocolShown = false;

  // The trainee stopped the engine with the wheel's stop button; a restart
  // clears it.
  bool examEngineStopped = false;

  // Judge steps run since construction (the judge's own work comes with
  // the exam ground's rules).
  std::int64_t judgeSteps = 0;
  std::int64_t truckSteps = 0;

 protected:
  ~ExamGroundState() override = default;

 private:
  void clearRun();
};

}  // namespace vorn

// Clears the hill start's progress of the process's exam state; false.
bool resetExamFlags();

// The exam ground's per-frame judge step for the car (the outside-city
// physics' TUK_update_pkr0 hands itself over: call it as ::TUK_update_pkr0,
// the member hides it otherwise). It copies the car's pose into the exam
// state first. A marker missing from the car's landscape ends the process
// (exit code 2).
void TUK_update_pkr0(VornCarModel* car);
// The line tests and the finish check of the judge, on the markers read by
// its first step: stop line i (1 on it, -1 beyond it, 12 askew, 0 else),
// required line i (across it, pointing away from its side marker), frame
// lines first..last (true: none touched), the finish of the current
// exercise (-1 fails the exam, 0 finished).
int TUK_pkr_chk_stopline(VornCarModel* car, int i);
bool TUK_pkr_chk_needline(VornCarModel* car, int i);
bool TUK_pkr_chk_framline(VornCarModel* car, int first, int last);
int TUK_pkr_checkfin(VornCarModel* car);
// The truck exam's step: copies the car's position and rotation into the
// truck's pose.
void TUK_update_kmz0(VornCarModel* car);
