// The editions' start plans. The exam ground: the exercise-type gate, the edition
// markers, the run conditions, the exam log and the slave commands, which
// are computed but never started here.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cluster/VornCluster.h>
#include <kvo/bytes.h>
#include <kvo/exercise_record.h>
#include <simulator/Edition.h>
#include "edition/AdditionalViews.h"
#include "sim_test_util.h"
#include "startup/SimGlobals.h"
#include "startup/StartFiles.h"
#include "startup/StartSteps.h"
#include "startup/ViewSteps.h"

namespace {

using simtest::pcluster;

// Sets the start state to the exam ground's edition. Tests that end the program do so through
// EXPECT_EXIT in a child process: files written there stay visible to the parent, while changes to
// s or to global parameters do not.
class ExamEdition : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    s.edition = &examGroundEdition();
  }
  StartState s;
};

TEST_F(ExamEdition, ExerciseTypeGate) {
  // A missing or empty file passes. Otherwise the first line has to be 1, so a blank line before
  // the 1 is refused, while a further line such as 00000 does not matter.
  struct Case {
    const char* file;  // nullptr: no file
    bool passes;
  } cases[] = {{nullptr, true}, {"", true}, {"\n1\n", false}, {"1\n00000\n", true},
               {"3\n", false}, {"0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "<none>");
    clear();
    if (c.file) put("tkrmode1.out", c.file);
    // checkExerciseType returns when it passes, so the added exit with 0 shows that it came back;
    // a refusal ends the process itself with 2.
    if (c.passes)
      EXPECT_EXIT({ checkExerciseType(); std::exit(0); }, testing::ExitedWithCode(0), "");
    else
      EXPECT_EXIT(checkExerciseType(), testing::ExitedWithCode(2), "message 55: .*\\(tkrmode1.out\\)");
  }
}

TEST_F(ExamEdition, GateComesBeforeTheExamLog) {
  put("db2.out", "");
  put("tkrmode1.out", "3\n");
  put("routshow.txt", "x");
  // The child stops at the gate with message 55. The parent then finds no db3a.out, so the gate
  // comes before the log is opened.
  EXPECT_EXIT(joinCluster(s, *VornCluster::instance()), testing::ExitedWithCode(2), "message 55");
  EXPECT_FALSE(has("db3a.out"));
}

TEST_F(ExamEdition, JoiningOpensTheExamLogWithItsStartEvent) {
  put("db2.out", "");
  put("tkrmode1.out", "1\n11111\n");
  put("routshow.txt", "x");
  put("SceneTerrain.ive", "x");
  EXPECT_EXIT({ joinCluster(s, *VornCluster::instance()); std::exit(0); },
              testing::ExitedWithCode(0), "");
  EXPECT_FALSE(has("routshow.txt"));
  EXPECT_TRUE(has("SceneTerrain.ive")) << "only the city removes it";
  EXPECT_FALSE(has("db3c.out"));
  const std::string log = get("db3a.out");
  // One record takes 24 bytes, so this size means exactly one event: the start, with number -101.
  ASSERT_EQ(log.size(), 24u);
  kvo::ByteReader in(log.data(), log.size());
  ExerciseEventRecord r{};
  ASSERT_TRUE(kvo::decodeExerciseRecord(in, r));
  EXPECT_EQ(r.msg_nom, -101);
  EXPECT_EQ(r.exs_nom, 0);
}

// A slave of the one-folder layout runs in its master's folder: it keeps
// no log of its own there, which would overwrite the master's.
TEST_F(ExamEdition, ASlaveKeepsNoExerciseLog) {
  // The exam ground logs to db3a.out and the city to db3c.out, so both editions are tried with
  // both files in place.
  for (const Edition* e : {&examGroundEdition(), &cityEdition()}) {
    SCOPED_TRACE(e->logWord);
    clear();
    put("db2.out", "");
    put("tkrmode1.out", "1\n11111\n");
    // The text stands for logs the master is already writing; a slave that created or truncated
    // them would lose it.
    put("db3a.out", "master's");
    put("db3c.out", "master's");
    s.edition = e;
    s.config_dir = "../slave_r/";
    EXPECT_EXIT({ joinCluster(s, *VornCluster::instance()); std::exit(0); },
                testing::ExitedWithCode(0), "");
    EXPECT_EQ(get("db3a.out"), "master's");
    EXPECT_EQ(get("db3c.out"), "master's");
  }
}

TEST_F(ExamEdition, MarkersAndConditions) {
  put("_relief.txt", "");
  put("tkrmode4.out", "1\n");
  put("_fonari.txt", "1\n");
  put("tkrmode3.out", "0\n2\n");
  writeRunConditions(s);
  setEditionMarkers(*s.edition);
  EXPECT_FALSE(has("_relief.txt"));
  EXPECT_TRUE(has("_perak0.txt"));
  EXPECT_EQ(get("_perak0.txt"), "");
  // The two lines of tkrmode3.out come last, after one value each from tkrmode4.out and
  // _fonari.txt, and no newline ends the file.
  EXPECT_EQ(get("_conds.txt"), "1\n1\n0\n2");

  // the city removes the exam ground's marker again
  setEditionMarkers(cityEdition());
  EXPECT_FALSE(has("_perak0.txt"));
}

TEST_F(ExamEdition, MarkerThatCannotBeCreatedEndsTheRun) {
  put("_perak0.txt/x", "");  // a folder of the marker's name
  EXPECT_EXIT(setEditionMarkers(*s.edition), testing::ExitedWithCode(2), "message 3: .*_perak0.txt");
}

TEST_F(ExamEdition, RolesSceneTypeAndNoCommandLineSwitches) {
  put("kvo01parm.bin", "old");
  put("__monitor.txt", "1\n0\n0\n");
  // The role comes from the end of the program's name: _r gives ../slave_r/. The old parameter
  // file is deleted along the way.
  readRoles(s, "./perak_1_r.exe");  // a slave: no monitor set-up
  EXPECT_EQ(s.config_dir, "../slave_r/");
  EXPECT_FALSE(has("kvo01parm.bin"));
  EXPECT_EQ(kvo2Parm.KVO2getSceneType(), 2);
  EXPECT_FALSE(kvo2Parm.chkPelgan());
  std::string a0 = "perak_1", a1 = "1";
  char* argv[] = {&a0[0], &a1[0]};
  readCommandLine(s, 2, argv);
  EXPECT_FALSE(s.args_mode);
  EXPECT_EQ(s.start_sw1, 0);
}

TEST_F(ExamEdition, MasterAlwaysDrives) {
  s.is_master = true;
  // Menu off with preset 5 makes the island edition run mode 5; here each starting mode ends as 1.
  for (int mode : {1, 3, 5}) {
    kvo1Parm.menuFlag = false;
    kvo1Parm.presetMode = 5;
    kvo1Parm.runMode = mode;
    parameterStep(s);
    EXPECT_EQ(kvo1Parm.runMode, 1) << mode;
  }
}

// Shortens each launch to its role and file name, dropping the folder. Without a slash rfind gives
// npos, and npos + 1 wraps to 0, so the whole name is kept.
std::vector<std::string> programs(const std::vector<SlaveLaunch>& plan) {
  std::vector<std::string> v;
  for (const auto& l : plan) v.push_back(l.role + " " + l.program.substr(l.program.rfind('/') + 1));
  return v;
}

TEST_F(ExamEdition, SlaveCommandsOfBothLayouts) {
  // folder per role: reported as old, then the plain program in each folder
  put("pcluster.txt", pcluster("S", "1", "3", "1"));
  testing::internal::CaptureStderr();
  auto plan = planSlaveStart(s, 'd');
  EXPECT_NE(testing::internal::GetCapturedStderr().find("PERAK_1: old configuration"),
            std::string::npos);
  EXPECT_EQ(programs(plan), (std::vector<std::string>{"slave_f perak_1.exe", "slave_l perak_1.exe",
                                                      "slave_r perak_1.exe", "panel perak_1.exe"}));

  // one folder: the edition's programs beside each other, no panel
  put("perak_1_r.exe", "");
  put("drive_d/zelvarin/screen_config.txt", "");
  for (const char* p : {"perak_1_l.exe", "perak_1_r.exe"}) put(std::string("drive_d/zelvarin/master/") + p, "");
  put("pcluster.txt", pcluster("S", "1", "2", "1"));
  s.isit_l = s.isit_r = true;
  plan = planSlaveStart(s, 'd');
  EXPECT_TRUE(s.one_folder);
  EXPECT_EQ(programs(plan), (std::vector<std::string>{"slave_l perak_1_l.exe", "slave_r perak_1_r.exe"}));

  // Adding this file empties the whole plan, though everything else is still in place for a start.
  put("_____bat.txt", "");
  EXPECT_TRUE(planSlaveStart(s, 'd').empty());
}

TEST_F(ExamEdition, OneFolderMissingProgramIsNamed) {
  put("perak_1_r.exe", "");
  put("drive_d/zelvarin/screen_config.txt", "");
  put("drive_d/zelvarin/master/perak_1_r.exe", "");
  // Two slaves are asked for, but only perak_1_r.exe lies in the master folder, so the message has
  // to name perak_1_l.exe.
  put("pcluster.txt", pcluster("S", "1", "2", "0"));
  EXPECT_EXIT(planSlaveStart(s, 'd'), testing::ExitedWithCode(2),
              "Программа не может найти файл <.*master/perak_1_l.exe>");
}

// The island edition: the helicopter's devices, its markers, the run mode
// its parameters hold, its slaves.
class IslandEdition : public simtest::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    s.edition = &islandEdition();
  }
  StartState s;
};

TEST_F(IslandEdition, RolesSceneTypeAndIslandFlag) {
  put("kvo01parm.bin", "old");
  put("__monitor.txt", "1\n0\n0\n");
  readRoles(s, "./pelgan01_l.exe");
  EXPECT_EQ(s.config_dir, "../slave_l/");
  EXPECT_FALSE(has("kvo01parm.bin"));
  EXPECT_EQ(kvo2Parm.KVO2getSceneType(), 3);
  EXPECT_TRUE(kvo2Parm.chkPelgan());
  std::string a0 = "pelgan01", a1 = "1";
  char* argv[] = {&a0[0], &a1[0]};
  readCommandLine(s, 2, argv);
  EXPECT_FALSE(s.args_mode) << "arguments go only to the viewer";
  // the island flag does not outlive its edition
  s.edition = &cityEdition();
  // kvo2Parm is global and keeps its values from the call above, so readRoles has to clear the
  // flag and not only set it.
  readRoles(s, "./_kvo01con_r.exe");
  EXPECT_FALSE(kvo2Parm.chkPelgan());
}

// The parameter file goes at start, but the run mode it asks for (menu
// off) is run by this start, and only by this one.
TEST_F(IslandEdition, TheRequestedRunModeOutlivesTheParameterFile) {
  put("__monitor.txt", "1\n0\n0\n");
  s.is_master = true;
  s.view_mode = 2;
  for (const int preset : {5, 3, 0}) {
    SCOPED_TRACE(preset);
    // Leaves a parameter file for the next start to find, with the wanted mode in presetMode.
    Kvo1ParmClass file;
    file.KVOdefaParm(0);
    file.presetMode = preset;
    ASSERT_EQ(file.KVOwriteParm(0), 0);
    s.requestedRunMode = 0;
    readRoles(s, "./pelgan01.exe");
    EXPECT_FALSE(has("kvo01parm.bin"));
    // The defaults wipe the global parameters and the file is gone, so the mode parameterStep
    // picks can come only from what readRoles noted in s.
    kvo1Parm.KVOdefaParm(0);
    EXPECT_EQ(kvo1Parm.KVOreadParm(0), 1) << "no file to read";
    kvo1Parm.runMode = 1;
    parameterStep(s);
    // Preset 0 means no request, so the mode stays 1; 5 and 3 are taken over.
    EXPECT_EQ(kvo1Parm.runMode, preset ? preset : 1);
  }
  // kvo1Parm is shared by the tests in this program, so the mode is put back.
  kvo1Parm.runMode = 1;
}

TEST_F(IslandEdition, ReliefMarkerNoConditionsNoLogNoRouteRemoval) {
  put("_perak0.txt", "");
  put("routshow.txt", "x");
  put("SceneTerrain.ive", "x");
  put("tkrmode1.out", "3\n");  // the island has no exercise-type gate
  put("db2.out", "");
  put("pcluster.txt", pcluster("M", "0", "0", "0"));
  setEditionMarkers(*s.edition);
  writeRunConditions(s);
  // The route file is looked for inside the child. Exit code 3 tells a removed file apart from the
  // 2 of a start that was refused.
  EXPECT_EXIT({ joinCluster(s, *VornCluster::instance()); std::exit(has("routshow.txt") ? 0 : 3); },
              testing::ExitedWithCode(0), "");
  EXPECT_FALSE(has("_perak0.txt"));
  EXPECT_TRUE(has("_relief.txt"));
  EXPECT_FALSE(has("_conds.txt"));
  EXPECT_FALSE(s.no_screen_config) << "the mode-M screen flag stays off";
  EXPECT_TRUE(has("SceneTerrain.ive"));
  EXPECT_FALSE(has("db3a.out"));
  EXPECT_FALSE(has("db3c.out"));
}

TEST_F(IslandEdition, MasterRunsTheRunModeItsParametersHold) {
  s.is_master = true;
  s.view_mode = 2;
  // An edition without an editor view drives instead of editing.
  Edition noEditor = islandEdition();
  noEditor.hasEditorView = false;
  // With the menu off, a preset other than 0 replaces the run mode: 1 with preset 5 becomes 5.
  // With the menu on the preset is ignored, so 3 stays 3. Without an editor view, a result of 3 or
  // 5 falls back to 1 and is reported on stderr, even if the mode was 3 from the outset.
  struct Case {
    const Edition* e;
    bool menu;
    int preset, before, after;
    bool said;
  } cases[] = {{&islandEdition(), false, 0, 1, 1, false}, {&islandEdition(), false, 5, 1, 5, false},
               {&islandEdition(), false, 3, 1, 3, false}, {&islandEdition(), true, 5, 1, 1, false},
               {&islandEdition(), true, 0, 3, 3, false},  {&noEditor, false, 5, 1, 1, true},
               {&noEditor, false, 3, 1, 1, true},         {&noEditor, true, 0, 3, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.preset) + " " + std::to_string(c.before) + (c.e == &noEditor ? " no editor" : ""));
    s.edition = c.e;
    kvo1Parm.menuFlag = c.menu;
    kvo1Parm.presetMode = c.preset;
    kvo1Parm.runMode = c.before;
    testing::internal::CaptureStderr();
    parameterStep(s);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kvo1Parm.runMode, c.after);
    EXPECT_EQ(said.find("pelgan01: run mode") != std::string::npos, c.said) << said;
  }
}

TEST_F(IslandEdition, DevicesAndSoundByModeAndRole) {
  // A slave gets no devices and no sound, even with the helicopter flown. Run mode 3 drops the
  // devices but keeps the sound. The exam ground ignores the helicopter, and there a master that
  // does not lead gets nothing, whereas on the island being master is enough.
  struct Case {
    const char* name;
    const Edition* e;
    bool master, leads;
    int runMode;
    bool hcop;
    bool cabin, helicopter, sound;
  } cases[] = {
      {"island, car", &islandEdition(), true, false, 1, false, true, false, true},
      {"island, helicopter", &islandEdition(), true, false, 1, true, false, true, true},
      {"island, slave", &islandEdition(), false, false, 1, true, false, false, false},
      {"island, editing", &islandEdition(), true, true, 3, false, false, false, true},
      {"exam, secondary", &examGroundEdition(), true, false, 1, false, false, false, false},
      {"exam, primary", &examGroundEdition(), true, true, 1, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DevicePlan p = planDevices(*c.e, c.master, c.leads, c.runMode, c.hcop);
    EXPECT_EQ(p.cabin, c.cabin);
    EXPECT_EQ(p.helicopter, c.helicopter);
    EXPECT_EQ(p.sound, c.sound);
  }
}

TEST_F(IslandEdition, SeaColourOnlyWithTheReliefMarker) {
  // Vec4 compares exactly, so the colours are written as fractions of 255; a rounded decimal such
  // as 0.267 for 68 / 255 would not match.
  const osg::Vec4 sea(68.0f / 255, 94.0f / 255, 112.0f / 255, 1);
  const osg::Vec4 ground(96.0f / 255, 91.0f / 255, 62.0f / 255, 1);
  EXPECT_EQ(clearColour(islandEdition(), true), sea);
  EXPECT_EQ(clearColour(islandEdition(), false), ground);
  EXPECT_EQ(clearColour(cityEdition(), true), ground);
  put("_perak0.txt", "");
  // With the exam ground's marker in the folder the background is black, although the relief
  // argument is still true.
  EXPECT_EQ(clearColour(islandEdition(), true), osg::Vec4(0, 0, 0, 1));
}

TEST_F(IslandEdition, SlaveCommandsOfBothLayouts) {
  // folder per role: no message about an old configuration
  put("pcluster.txt", pcluster("S", "1", "2", "1"));
  testing::internal::CaptureStderr();
  auto plan = planSlaveStart(s, 'd');
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("old configuration"), std::string::npos);
  EXPECT_EQ(programs(plan), (std::vector<std::string>{"slave_l pelgan01.exe", "slave_r pelgan01.exe",
                                                      "panel pelgan01.exe"}));

  // one folder: nothing is checked beforehand; only the roles listed start,
  // and the panel starts from its own folder
  put("pelgan01_r.exe", "");
  // pcluster.txt still asks for two slaves, but in this layout the isit flags decide, so slave_l
  // is left out.
  s.isit_l = false;
  s.isit_r = true;
  plan = planSlaveStart(s, 'd');
  EXPECT_TRUE(s.one_folder);
  EXPECT_EQ(programs(plan), (std::vector<std::string>{"slave_r pelgan01_r.exe", "panel pelgan01.exe"}));
  // The panel comes last in the plan and runs the plain pelgan01.exe from its own folder, unlike
  // the exam ground, whose one-folder plan has no panel.
  EXPECT_NE(plan.back().workDir.find("zelvarin/panel"), std::string::npos) << plan.back().workDir;
}

// "s_config.txt": one additional view per line, its screen and view type;
// anything else is refused with its message and adds no view.
TEST_F(IslandEdition, AdditionalViewsFile) {
  // Up to four views are accepted, with screens 0 to 3 and view type 0 or 1. One bad line discards
  // the good ones before it, as in the row with screen 4, whose first line was valid. Line numbers
  // in the message start at 1.
  struct Case {
    const char* name;
    const char* text;  // null: no file
    std::vector<std::pair<int, int>> views;
    const char* message;  // null: none
  } cases[] = {
      {"none", nullptr, {}, nullptr},
      {"empty", "", {}, nullptr},
      {"two", "0 0\n1 1\n", {{0, 0}, {1, 1}}, nullptr},
      {"blank lines and spaces", "\n  2\t1 \r\n\n", {{2, 1}}, nullptr},
      {"four", "0 0\n1 0\n2 1\n3 1\n", {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, nullptr},
      {"five", "0 0\n1 0\n2 1\n3 1\n0 1\n", {}, "message 7: .*s_config.txt, line 5"},
      {"screen out of range", "0 0\n4 0\n", {}, "message 7: .*s_config.txt, line 2"},
      {"negative screen", "-1 0\n", {}, "message 7: .*line 1"},
      {"view type 2", "0 2\n", {}, "message 7: .*line 1"},
      {"no view type", "0\n", {}, "message 7: .*line 1"},
      {"trailing word", "0 1 x\n", {}, "message 7: .*line 1"},
      {"not a number", "nan 0\n", {}, "message 7: .*line 1"},
      {"huge", "99999999999999999999 0\n", {}, "message 7: .*line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    if (c.text) put("s_config.txt", c.text);
    testing::internal::CaptureStderr();
    const std::vector<AdditionalView> views = readAdditionalViews("s_config.txt");
    const std::string said = testing::internal::GetCapturedStderr();
    std::vector<std::pair<int, int>> got;
    for (const AdditionalView& v : views) got.emplace_back(v.screen, v.viewType);
    EXPECT_EQ(got, c.views);
    if (c.message)
      EXPECT_THAT(said, testing::ContainsRegex(c.message));
    else
      EXPECT_EQ(said.find("message"), std::string::npos) << said;
  }
  // A FIFO in the file's place is refused unread, never waited on.
  clear();
  // Opening a FIFO for reading normally blocks until someone writes, so a reader that did not look
  // at the file type first would hang here. The refusal is message 5, as against 7 for bad
  // contents.
  ASSERT_EQ(::mkfifo((root() + "/s_config.txt").c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(readAdditionalViews("s_config.txt").empty());
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::ContainsRegex("message 5: .*s_config.txt"));
}

}  // namespace
