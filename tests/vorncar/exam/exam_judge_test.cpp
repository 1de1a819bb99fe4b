// The exam ground's judge on a generated marker ground: line tests, the
// finish check, scripted drives through every exercise and failure.
#include <gtest/gtest.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/VornCarState.h>

#include <functional>
#include <string>
#include <vector>

#include "exam_fixture.h"

using examtest::Drive;
using vorn::ExamGroundState;

namespace {

// Looked up at each call, so it follows the state of the drive that is alive now.
ExamGroundState& exam() { return *ExamGroundState::instance(); }

// The markers are read on a first step far from every area.
void loadMarkers(Drive& d) {
  // Tests that call the line checks directly need this first, because they take no step of their
  // own.
  d.place(600, 30, 0);
  d.step();
}

// Joins the expected records in log order; one restart count serves for all of them.
std::string records(const std::vector<std::pair<int, int>>& events, int restarts = 0) {
  std::string out;
  for (const auto& e : events) out += Drive::record(e.first, e.second, restarts);
  return out;
}

}  // namespace

TEST(ExamLines, StopLineCases) {
  struct Case {
    const char* what;
    int exercise, line;
    double x, y, heading;
    int expected;
  };
  // Expected values are 0 before the line, 1 across it, -1 past it and 12 when askew. With half
  // length 2.2, the car at x 89.5 covers 87.3 to 91.7 and so lies over x 90, while at 87 its rear
  // is at 89.2. On the hill the nose is at 27.2 from y 25 and at 28.2 from y 26, on either side of
  // the line at 27.5. At 283.03 degrees the 4.4 long side runs about 0.99 across x.
  const Case cases[] = {
      {"on the line, 0.5 ahead", 2, 2, 89.5, 34, 180, 1},
      {"3 past, away from the side marker", 2, 2, 87, 34, 180, -1},
      {"before the line", 2, 2, 96, 34, 180, 0},
      {"along a line along y: askew", 2, 2, 90, 34, 90, 12},
      {"box entry across a line along x", 4, 4, 300, 19, 270, 1},
      {"box entry, left side 1.0 across x", 4, 4, 300, 24.5, 283.03, 12},
      {"box entry straight", 4, 4, 300, 24.5, 270, 0},
      {"hill stop line ahead", 1, 0, 0, 25, 90, 0},
      {"hill stop line under the car", 1, 0, 0, 26, 90, 1},
  };
  for (const Case& c : cases) {
    // A drive for each case, so nothing set by one case reaches the next.
    Drive d;
    loadMarkers(d);
    // Set by hand in place of a driven start, and only after the loading step, so that step still
    // runs with no exercise chosen here.
    exam().currentExercise = c.exercise;
    d.place(c.x, c.y, c.heading);
    EXPECT_EQ(c.expected, TUK_pkr_chk_stopline(d.car.get(), c.line)) << c.what;
  }
}

TEST(ExamLines, RequiredAndFrameLineCases) {
  Drive d;
  loadMarkers(d);
  struct Needed {
    const char* what;
    int line;
    double x, y, heading;
    bool expected;
  };
  const Needed needed[] = {
      {"across, pointing away from the side marker", 0, 100, 30, 0, true},
      {"across, pointing towards the side marker", 0, 100, 30, 180, false},
      {"across, pointing along the line", 0, 100, 30, 90, false},
      {"beside the line's ends", 0, 100, 36, 0, false},
      {"not reaching the line", 0, 97.5, 30, 0, false},
      {"line along x, pointing away", 7, 300, 24.5, 270, true},
      {"line along x, pointing along x", 7, 300, 24.5, 0, false},
  };
  for (const Needed& c : needed) {
    d.place(c.x, c.y, c.heading);
    EXPECT_EQ(c.expected, TUK_pkr_chk_needline(d.car.get(), c.line)) << c.what;
  }
  struct Frame {
    const char* what;
    int exercise, first, last;
    double x, y, heading;
    bool clear;
  };
  // The frame lines are counted through the exercises too: 0 to 3 U-turn, 4 to 9 parking, 16 to 19
  // snake. Heading 90 puts the half width 0.9 towards x, so 114.0 reaches 114.9 and 114.2 reaches
  // 115.1. At y 45 the tail is at 42.8, above the line's end at 40, and the same x is clear.
  const Frame frames[] = {
      {"parking, along y 0.4 from x 216: half width reaches", 3, 4, 9, 215.6, 30, 90, false},
      {"parking, along y 1.0 from x 216", 3, 4, 9, 215.0, 30, 90, true},
      {"parking, along x 1.0 from x 216: half length reaches", 3, 4, 9, 215.0, 30, 0, false},
      {"U-turn, corners 0.1 short of x 115", 2, 0, 3, 114.0, 30, 90, true},
      {"U-turn, a corner past x 115", 2, 0, 3, 114.2, 30, 90, false},
      {"U-turn, past the line's end", 2, 0, 3, 114.2, 45, 90, true},
      {"snake, nose over y 38", 5, 16, 19, 408, 36, 90, false},
  };
  for (const Frame& c : frames) {
    exam().currentExercise = c.exercise;
    d.place(c.x, c.y, c.heading);
    EXPECT_EQ(c.clear, TUK_pkr_chk_framline(d.car.get(), c.first, c.last)) << c.what;
  }
}

TEST(ExamFinish, Outcomes) {
  struct Case {
    const char* what;
    bool automatic;
    int gear;
    bool engine;
    int handBrake;
    int pointsBefore, errorBefore;
    const char* selection;  // hill start .. snake
    int result, prompt, error, points, failure, lastPrompt;
  };
  // A tolerated error costs 3 points and the result stays 0; with 3 points already there the sum
  // is 6 and the result -1. Hand brake 8 counts as on and 7 as off. Being in gear counts only with
  // a running engine and a manual box, and together with a loose hand brake it fails at once
  // without points. Where no other exercise is selected, the prompt is 35 without points and 36
  // with them.
  const Case cases[] = {
      {"clean", false, 0, true, 8, 0, 0, "11111", 0, 28, 0, 0, 0, -1},
      {"in gear, hand brake on: tolerated", false, 1, true, 8, 0, 0, "11111", 0, 14, 2, 3, 0, -1},
      {"in gear, earlier points: fails", false, 1, true, 8, 3, 0, "11111", -1, 18, 0, 6, 2, 18},
      {"in gear without hand brake", false, 1, true, 7, 0, 0, "11111", -1, 16, 0, 0, 0, 16},
      {"in gear, engine off", false, 1, false, 8, 0, 0, "11111", 0, 28, 0, 0, 0, -1},
      {"automatic in gear", true, 1, true, 8, 0, 0, "11111", 0, 28, 0, 0, 0, -1},
      {"no hand brake: tolerated", false, 0, true, 7, 0, 0, "11111", 0, 15, 3, 3, 0, -1},
      {"no hand brake, earlier points: fails", false, 0, true, 7, 3, 0, "11111", -1, 19, 0, 6, 3, 19},
      {"clean after a tolerated stall", false, 0, true, 8, 3, 1, "11111", 0, 20, 1, 3, 0, -1},
      {"clean after a tolerated reversing", false, 0, true, 8, 3, 4, "11111", 0, 23, 4, 3, 0, -1},
      {"last selected, no points", false, 0, true, 8, 0, 0, "01000", 0, 35, 0, 0, 0, -1},
      {"last selected, earlier points", false, 0, true, 8, 3, 0, "01000", 0, 36, 0, 3, 0, -1},
      {"none selected", false, 0, true, 8, 0, 0, "00000", 0, 35, 0, 0, 0, -1},
      {"none selected, tolerated gear", false, 1, true, 8, 0, 0, "00000", 0, 36, 2, 3, 0, -1},
  };
  for (const Case& c : cases) {
    Drive d;
    loadMarkers(d);
    ExamGroundState& s = exam();
    // The error, failure and prompt arrays are indexed by exercise number, here 2, but the
    // selection starts at 0 with the hill start, so "01000" selects the U-turn alone.
    s.currentExercise = ExamGroundState::U_TURN;
    s.examPoints = static_cast<std::int16_t>(c.pointsBefore);
    s.threePointError[2] = static_cast<std::int16_t>(c.errorBefore);
    for (int k = 0; k < 5; ++k) s.exerciseSelected[k] = c.selection[k] == '1';
    VornCarState* cs = d.car->getCarState();
    cs->setAutoGearBox(c.automatic);
    cs->setGearNum(c.gear);
    cs->setStarted(c.engine);
    cs->setHandBrake(c.handBrake);
    // Straight, with the nose at 93.8 before the stop line at x 90, so the stop-line check passes
    // and the car's controls decide the outcome.
    d.place(96, 34.5, 180);
    // Leaves only the prompt of the finish check in the list.
    d.car->sound()->clearRequests();
    EXPECT_EQ(c.result, TUK_pkr_checkfin(d.car.get())) << c.what;
    EXPECT_EQ(std::vector<int>{c.prompt}, d.prompts()) << c.what;
    EXPECT_EQ(c.error, s.threePointError[2]) << c.what;
    EXPECT_EQ(c.points, s.examPoints) << c.what;
    EXPECT_EQ(c.failure, s.failureKind[2]) << c.what;
    EXPECT_EQ(c.lastPrompt, s.lastPrompt[2]) << c.what;
    EXPECT_EQ(c.automatic ? 1 : 0, s.automaticUsed[2]) << c.what;
  }
}

TEST(ExamFinish, AskewOrBeyondTheStopLineFails) {
  Drive d;
  loadMarkers(d);
  exam().currentExercise = ExamGroundState::BOX_ENTRY;
  d.car->getCarState()->setHandBrake(8);
  // The stop-line check returns 12 for this askew pose, yet the prompt is 24. The next pose,
  // across the line, returns 1 and gives prompt 12, so the two numberings must not be mixed.
  d.place(300, 24.5, 283.03);
  EXPECT_EQ(-1, TUK_pkr_checkfin(d.car.get()));
  d.place(300, 19, 270);
  EXPECT_EQ(-1, TUK_pkr_checkfin(d.car.get()));
  EXPECT_EQ((std::vector<int>{24, 12}), d.prompts());
  EXPECT_EQ(12, exam().lastPrompt[4]);
}

// ---------------------------------------------------------------- drives

namespace {

// In along +x over the start line, round a half circle, back along -x.
void uTurnOut(Drive& d) {
  // Ends with the middle of the car on the start line at x 100 and stands there long enough for
  // the start prompt. Placing the car first lets a test call this again for a restart.
  d.place(92, 30, 0);
  d.to(100, 30, 2);
  d.stand(2.5);
}
void uTurnRound(Drive& d) {
  // Turns happen on the spot between straight legs, as the judge is given poses and not a steering
  // path. The last pose has the nose at 93.8, short of the stop line at 90.
  d.to(104, 30, 2);
  d.turnTo(90);
  d.to(107, 33, 2);
  d.turnTo(180);
  d.to(104, 36, 2);
  d.to(96, 36, 2);
}

}  // namespace

TEST(ExamDrive, UTurnPasses) {
  Drive d;
  uTurnOut(d);
  uTurnRound(d);
  d.car->getCarState()->setHandBrake(8);
  d.stand(3);
  EXPECT_EQ(std::vector<int>{27}, d.prompts());  // not before 4 s
  d.stand(1.5);
  EXPECT_EQ((std::vector<int>{27, 28}), d.prompts());
  EXPECT_EQ(0, exam().currentExercise);
  EXPECT_EQ(1, exam().exerciseResult[2]);
  // The start is logged under exercise 0 and the finish under 2, which shows that the start record
  // is written before the exercise becomes current.
  EXPECT_EQ(records({{27, 0}, {28, 2}}), d.log());
}

TEST(ExamDrive, UTurnOutlineTouchedTwiceFailsAndKeepsTheEngineOff) {
  Drive d;
  uTurnOut(d);
  d.to(104, 30, 2);
  d.turnTo(90);
  // The nose reaches 41.7 here; the reversing leg brings it back to 38.2, so the next touch counts
  // as a new one.
  d.to(104, 39.5, 2);  // nose over y 40: tolerated
  d.to(104, 36, -2);
  EXPECT_FALSE(exam().examOver);
  d.to(104, 39.5, 2);
  EXPECT_TRUE(exam().examOver);
  EXPECT_EQ((std::vector<int>{27, 11}), d.prompts());
  EXPECT_EQ(11, exam().lastPrompt[2]);
  EXPECT_EQ(-1, exam().exerciseResult[2]);
  EXPECT_EQ("00 0 4", d.car->ignition.back());
  // Emptied so that the count below covers just the ten steps of one second.
  d.car->ignition.clear();
  d.stand(1);
  EXPECT_EQ(10u, d.car->ignition.size());  // every frame
  EXPECT_EQ(records({{27, 0}, {11, 2}}), d.log());
}

TEST(ExamDrive, RepeatedReversingAcrossExercisesAndARestartClearingIt) {
  Drive d;
  uTurnOut(d);
  d.to(104, 30, 2);
  d.turnTo(90);
  d.to(104, 39.5, 2);
  d.to(104, 36, -2);  // clear again, reversing: the first episode is free
  // The nose stops at 39.2, inside the outline, so this leg adds no second touch and only parts
  // the two reversing episodes.
  d.to(104, 37, 2);
  d.to(104, 35, -2);  // second episode
  EXPECT_EQ((std::vector<int>{27, 21}), d.prompts());
  EXPECT_EQ(4, exam().threePointError[2]);
  EXPECT_EQ(3, exam().examPoints);
  d.turnTo(180);
  d.to(96, 36, 2);
  d.car->getCarState()->setHandBrake(8);
  d.stand(4.5);
  // The finish prompt is 23 and not 28 because error 4 is still noted for this exercise, as in the
  // tolerated reversing row of the finish table.
  EXPECT_EQ(23, d.prompts().back());
  // Standing across the start line again restarts the U-turn: its error
  // and points are gone.
  d.car->getCarState()->setHandBrake(0);
  uTurnOut(d);
  EXPECT_EQ(27, d.prompts().back());
  EXPECT_EQ(0, exam().threePointError[2]);
  EXPECT_EQ(0, exam().examPoints);
  // The restarted U-turn logs its start like the first one, with a restart count of 0.
  EXPECT_EQ(records({{27, 0}, {21, 2}, {23, 2}, {27, 0}}), d.log());
}

TEST(ExamDrive, ASecondRepeatedReversingInAnotherExerciseFails) {
  Drive d;
  ExamGroundState& s = exam();
  // Stands in for a driven U-turn: the error, its points and its result are put in place before
  // the first step.
  s.threePointError[2] = 4;  // tolerated in the U-turn
  s.examPoints = 3;
  s.exerciseResult[2] = 4;
  d.place(195, 30, 0);
  d.to(200, 30, 2);
  d.stand(2.5);
  // Moves sideways with heading 0, so the side and not the nose touches: 39.3 + 0.9 is 40.2.
  d.to(205, 39.3, 2);  // touch y 40
  d.to(205, 30, -2);   // clear, reversing 1
  d.to(206, 30, 2);
  d.to(205, 30, -2);   // reversing 2
  // In the U-turn alone the second episode brought 3 points and the drive went on. Here 3 points
  // are already held, so the same fault ends the exam with prompt 22.
  EXPECT_EQ((std::vector<int>{31, 22}), d.prompts());
  EXPECT_EQ(3, s.failureKind[3]);
  EXPECT_EQ(22, s.lastPrompt[3]);
  EXPECT_TRUE(s.examOver);
}

TEST(ExamDrive, ParallelParkingPasses) {
  Drive d;
  d.place(195, 30, 0);
  d.to(200, 30, 2);
  d.stand(2.5);
  // One touch of y 40 and one reversing out of it stay without a prompt; the test for repeated
  // reversing shows what a second episode does.
  d.to(203, 39.3, 2);
  d.to(203, 30, -2);
  // The car now covers 202.8 to 207.2, across both finish lines at 204 and 206 and short of the
  // stop line at 212.
  d.to(205, 30, 2);
  d.car->getCarState()->setHandBrake(8);
  d.stand(4.5);
  EXPECT_EQ((std::vector<int>{31, 32}), d.prompts());
  EXPECT_EQ(records({{31, 0}, {32, 3}}), d.log());
}

TEST(ExamDrive, BoxEntryPassesAndFailsOnAnyTouch) {
  {
    Drive d;
    d.place(295, 30, 0);
    d.to(300, 30, 2);
    d.stand(2.5);
    // Reversing before the entry is allowed in this exercise. The final pose has the nose at 22.3,
    // past the box line at y 24 and before the stop line at 18.
    d.to(298, 30, -2);
    d.turnTo(270);
    d.to(300, 24.5, 2);
    d.car->getCarState()->setHandBrake(8);
    d.stand(4.5);
    EXPECT_EQ((std::vector<int>{29, 30}), d.prompts());
    EXPECT_EQ(records({{29, 0}, {30, 4}}), d.log());
  }
  {
    // The drive above has ended with its block, which frees the shared state and the folder for
    // this one.
    Drive d;
    d.place(295, 30, 0);
    d.to(300, 30, 2);
    d.stand(2.5);
    d.turnTo(270);
    // The nose gets to 7.3. Unlike in the U-turn, the first touch already brings prompt 11.
    d.to(300, 9.5, 2);  // nose over y 8
    EXPECT_EQ((std::vector<int>{29, 11}), d.prompts());
    EXPECT_TRUE(exam().outlinePromptSpoken);
  }
}

TEST(ExamDrive, SnakePassesAndFails) {
  {
    Drive d;
    d.place(395, 30, 0);
    d.to(400, 30, 2);
    d.stand(2.5);
    // The straight run at y 30 crosses the lines at 404, 408 and 412 on its way, and the car ends
    // with its middle on the finish line.
    d.to(416, 30, 2);
    d.car->getCarState()->setHandBrake(8);
    d.stand(4.5);
    EXPECT_EQ((std::vector<int>{33, 34}), d.prompts());
    EXPECT_EQ(records({{33, 0}, {34, 5}}), d.log());
  }
  {
    Drive d;  // reversing
    d.place(395, 30, 0);
    d.to(400, 30, 2);
    d.stand(2.5);
    d.to(405, 30, 2);
    // A single short leg backwards is enough to fail here, with no free episode.
    d.to(404, 30, -2);
    EXPECT_EQ((std::vector<int>{33, 26}), d.prompts());
  }
  {
    Drive d;  // the finish reached with line 12 (x 412) passed on the side
    d.place(395, 30, 0);
    d.to(400, 30, 2);
    d.stand(2.5);
    d.to(409, 30, 2);
    d.to(409, 35.9, 2);
    d.to(416, 35.9, 2);
    d.to(416, 30, 2);
    d.stand(4.5);
    EXPECT_EQ((std::vector<int>{33, 25}), d.prompts());
  }
}

TEST(ExamDrive, HillStartPasses) {
  Drive d;
  d.place(0, 12, 90);
  d.to(0, 19.5, 2);
  d.stand(2.5);
  // Changes only the end height of the next leg, so the car climbs evenly from 0 to 1 while it
  // drives to y 25.
  d.z = 1;
  d.to(0, 25, 2);
  d.car->getCarState()->setHandBrake(8);
  // This stop with the hand brake on brings prompt 6; the nose is at 27.2, just before the stop
  // line at 27.5.
  d.stand(2.5);
  d.car->getCarState()->setHandBrake(0);
  d.to(0, 25.1, 2);
  d.to(0, 34, 2);
  d.z = 0;
  d.to(0, 44, 2);
  d.car->getCarState()->setHandBrake(8);
  d.stand(4.5);
  EXPECT_EQ((std::vector<int>{7, 6, 5}), d.prompts());
  // The hill start is logged under exercise 1 from its first prompt on, unlike the starts of the
  // other exercises, which carry 0.
  EXPECT_EQ(records({{7, 1}, {6, 1}, {5, 1}}), d.log());
  EXPECT_EQ(0, exam().currentExercise);
}

TEST(ExamDrive, HillStartFailures) {
  struct Case {
    const char* what;
    std::function<void(Drive&)> rest;
    std::vector<int> prompts;
  };
  // Leaves the car on the ramp at y 25 and height 1 after prompt 7, with the hand brake off and
  // the fixed stop still to be made.
  auto started = [](Drive& d) {
    d.place(0, 12, 90);
    d.to(0, 19.5, 2);
    d.stand(2.5);
    d.z = 1;
    d.to(0, 25, 2);
  };
  const Case cases[] = {
      {"over the top without a fixed stop", [](Drive& d) { d.to(0, 30, 2); }, {7, 1}},
      {"standing on the stop line", [](Drive& d) { d.to(0, 26, 2); d.stand(2.5); }, {7, 12}},
      {"rolled back 0.2", [](Drive& d) {
         // The roll-back is measured after a fixed stop, so this case has to earn prompt 6 first.
         // Going from 25 to 24.8 is too far, while the block further down shows that 24.9 is still
         // accepted.
         d.car->getCarState()->setHandBrake(8);
         d.stand(2.5);
         d.car->getCarState()->setHandBrake(0);
         d.to(0, 24.8, -1);
       }, {7, 6, 2}},
      {"left the hill", [](Drive& d) { d.z = 0; d.to(30, 25, 4); }, {7, 3}},
      {"left after the exit zone", [](Drive& d) {
         d.car->getCarState()->setHandBrake(8);
         d.stand(2.5);
         d.car->getCarState()->setHandBrake(0);
         d.to(0, 34, 2);
         d.z = 0;
         d.to(0, 44, 2);
         // Up to y 44 this is the passing drive, but the car goes on to 52 and never stands for
         // the finish.
         d.to(0, 52, 2);
       }, {7, 6, 4}},
  };
  for (const Case& c : cases) {
    Drive d;
    started(d);
    c.rest(d);
    EXPECT_EQ(c.prompts, d.prompts()) << c.what;
    EXPECT_TRUE(exam().examOver) << c.what;
  }
  {
    Drive d;  // rolling back 0.1 is allowed, and puts a gear in neutral
    started(d);
    d.car->getCarState()->setHandBrake(8);
    d.stand(2.5);
    d.car->getCarState()->setHandBrake(0);
    // Put in gear only so that the change to neutral by the roll-back can be seen.
    d.car->getCarState()->setGearNum(1);
    d.to(0, 24.9, -1);
    EXPECT_FALSE(exam().examOver);
    EXPECT_EQ(0, d.car->getCarState()->getGearNum());
  }
  {
    Drive d;  // up the ramp without a standing start: progress lost, silent
    // No stand at y 19.5, so prompt 7 never comes and the first zone is not kept as reached.
    d.place(0, 12, 90);
    d.z = 1;
    d.to(0, 25, 2);
    EXPECT_TRUE(d.prompts().empty());
    EXPECT_FALSE(exam().hillZoneReached[0]);
  }
}

TEST(ExamDrive, ExamEnders) {
  {
    Drive d;  // a start while another exercise is under way
    d.place(92, 30, 0);
    d.to(100, 30, 2);
    // Set after the car has reached the U-turn's start line but before it has stood there, so the
    // start falls into a running exercise. Prompt 24 is charged to that exercise, index 3, and not
    // to the U-turn.
    exam().currentExercise = ExamGroundState::PARALLEL_PARKING;
    exam().leftExerciseArea[3] = false;
    d.stand(2.5);
    EXPECT_EQ(std::vector<int>{24}, d.prompts());
    EXPECT_EQ(24, exam().lastPrompt[3]);
  }
  {
    Drive d;  // leaving the exercise's area
    uTurnOut(d);
    // Passes the outline at x 115 on the way; that first touch stays silent, and leaving the area
    // gives the prompt.
    d.to(130, 30, 4);
    EXPECT_EQ((std::vector<int>{27, 24}), d.prompts());
  }
  {
    Drive d;  // the belt, checked once at the first fast frame
    d.car->getCarState()->setSafetyBeltState(false);
    d.place(600, 30, 0);
    d.to(601, 30, 1);
    EXPECT_EQ(std::vector<int>{38}, d.prompts());
    EXPECT_TRUE(exam().examOver);
  }
  {
    Drive d;  // belt fastened later is never checked again
    d.place(600, 30, 0);
    d.to(601, 30, 1);
    // The belt comes off after the first fast frame has passed the check, and driving on without
    // it stays silent.
    d.car->getCarState()->setSafetyBeltState(false);
    d.to(602, 30, 1);
    EXPECT_TRUE(d.prompts().empty());
  }
  {
    Drive d;  // a knocked-down flag: its prompt once
    loadMarkers(d);
    // Set by hand as a knocked-down flag would leave it. Ten further steps must speak the prompt
    // once only, and abortState then stands at 2.
    exam().pendingPrompt = 10;
    exam().examOver = true;
    d.stand(1);
    EXPECT_EQ(std::vector<int>{10}, d.prompts());
    EXPECT_EQ(2, exam().abortState);
  }
}

TEST(ExamMarkers, AMissingOrBoundlessMarkerEndsTheProcess) {
  struct Case {
    const char* omit;
    const char* boundless;
    const char* message;
  };
  // The hill zones are reported under a shortened name of their own, while the other markers
  // appear under their node names.
  const Case cases[] = {
      {"pkr_zme_base", "", "V_PKR0: not found node pkr_zme_base"},
      {"mr_1s01a", "", "V_PKR0: not found node mr_1s01a"},
      {"perak_est3", "", "V_PKR0: not found node_pkrest3"},
      {"", "mr_4f02b", "V_PKR0: bad node mr_4f02b"},
      {"", "perak_est6", "V_PKR0: bad node_pkrest6"},
  };
  for (const Case& c : cases) {
    // The block runs in a child process, so the exit with code 2 ends that child and not the test
    // run. The scene is exchanged before the first step because that step looks the markers up;
    // the message is matched against the child's error output.
    EXPECT_EXIT(
        {
          Drive d;
          d.car->setLandscape(examtest::makeMarkerScene(c.omit, c.boundless));
          d.step();
        },
        ::testing::ExitedWithCode(2), c.message);
  }
}

TEST(ExamPoses, JudgeAndTruckStepsTakeTheirCarsPose) {
  Drive d;
  d.place(600, 30, 30, 0.5);
  // A judge step fills the exam car's pose and leaves the truck's at its default, and the truck
  // step below does the reverse. Placing the car writes neither, which is why the old exam pose is
  // still there at the end.
  d.step();
  ExamGroundState& s = exam();
  EXPECT_EQ(osg::Vec3f(600, 30, 0.5), s.examCarPose.position);
  EXPECT_EQ(d.car->getRotation(), s.examCarPose.rotation);
  EXPECT_EQ(osg::Vec3f(), s.truckCarPose.position);
  d.place(4, 5, 0, 6);
  TUK_update_kmz0(d.car.get());
  EXPECT_EQ(osg::Vec3f(4, 5, 6), s.truckCarPose.position);
  EXPECT_EQ(osg::Vec3f(600, 30, 0.5), s.examCarPose.position);
  EXPECT_TRUE(d.prompts().empty());
}
