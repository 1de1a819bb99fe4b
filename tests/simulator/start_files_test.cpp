/*
 * Checks the start-up steps that turn small text files into decisions: which conditions a run has,
 * whether the cluster is in mode M, and which slave programs to launch. Tests lay out input files
 * with put() in a work folder, call the step, then compare the returned plan or text, the files
 * written and the messages on stderr. Slave starting goes in two stages: planSlaveStart() reads
 * the cluster file and fills one_folder in StartState, and startSlaves() then launches the list it
 * returned. Refusals end the process with code 2, so those calls run inside EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include "Kvo2ParmTesting.h"
#include "hostile_files.h"
#include "sim_test_util.h"
#include "startup/StartFiles.h"
#include "startup/StartSteps.h"
#include "startup/StartState.h"

using simtest::pcluster;

class ConditionsFile : public simtest::WorkFolder {};

TEST_F(ConditionsFile, Contents) {
  // The four output lines are tkrmode4.out's value, _fonari.txt's value and the two lines of
  // tkrmode3.out, in that order. Unusable values become 0 without failing the write: in the fifth
  // row "2" gives 0, "11" still gives 1, and "x" and "3" both give 0, although 2 is accepted as
  // the last value in the second row.
  struct Case {
    const char* mode4;   // nullptr: file absent
    const char* fonari;
    const char* mode3;
    const char* conds;
  } cases[] = {
      {nullptr, nullptr, nullptr, "0\n0\n0\n0"},
      {"0\n", nullptr, "1\n2\n", "0\n0\n1\n2"},
      {"1\n", "1\n", "0\n1\n", "1\n1\n0\n1"},
      {"1", "0\n", "1\n", "1\n0\n1\n0"},  // a missing line gives 0
      {"2\n", "11\n", "x\n3\n", "0\n1\n0\n0"},
      {"", "", "", "0\n0\n0\n0"},
  };
  for (const Case& c : cases) {
    // All four files go before each row; otherwise a nullptr row would read the inputs of the row
    // before it, and an old _conds.txt could pass for a new one.
    for (const char* f : {"tkrmode4.out", "_fonari.txt", "tkrmode3.out", "_conds.txt"})
      std::remove((root() + "/" + f).c_str());
    if (c.mode4) put("tkrmode4.out", c.mode4);
    if (c.fonari) put("_fonari.txt", c.fonari);
    if (c.mode3) put("tkrmode3.out", c.mode3);
    ASSERT_TRUE(writeConditions(readConditionInputs()));
    EXPECT_EQ(get("_conds.txt"), c.conds);
  }
}

TEST_F(ConditionsFile, UnwritableTargetWritesNothing) {
  // The inner folder keeps the obstacle non-empty, so a plain remove cannot clear it, and its
  // survival shows that the failed write left the target alone.
  ASSERT_TRUE(kvo::makeDirs(root() + "/_conds.txt/inside"));  // a folder in the way
  EXPECT_FALSE(writeConditions(Conditions{1, 1, 1, 2}));
  EXPECT_TRUE(kvo::isDirectory(root() + "/_conds.txt/inside"));
}

// The start goes on when its conditions file cannot be written and says
// so with message 3; the run has the conditions chosen, not the file's
// (none: day): every reader of the process takes them.
TEST_F(ConditionsFile, AConditionsFileThatCannotBeWrittenIsSaidAndTheChoiceHolds) {
  put("tkrmode4.out", "1\n");  // night
  put("tkrmode3.out", "1\n2\n");
  ASSERT_TRUE(kvo::makeDirs(root() + "/_conds.txt/inside"));
  StartState s;
  testing::internal::CaptureStderr();
  writeRunConditions(s);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(kvotest::saysMessage(err, 3, "_conds.txt")) << err;
  EXPECT_TRUE(kvo::isDirectory(root() + "/_conds.txt/inside"));
  // This object is given nothing by the test, so the values it reports can only come from state
  // shared across the process.
  Kvo2ParmClass other;  // another library's instance
  other.KVO2conditions();
  EXPECT_TRUE(other.night);
  // lamps is true although the second line of the text below is 0, so that line must not be read
  // as this flag.
  EXPECT_TRUE(other.lamps);
  EXPECT_EQ(static_cast<int>(other.rain), 1);
  EXPECT_EQ(static_cast<int>(other.road), 2);
  std::string text;
  ASSERT_TRUE(Kvo2ParmClass::KVO2conditionsText(text, 80));
  EXPECT_EQ(text, "1\n0\n1\n2") << "the road builder's first line says night";
  // Drops the shared choice, so the second half depends on its own call of writeRunConditions().
  kvo2parm::resetSharedStateForTest();

  // With the obstacle gone the same inputs must reach the file, and without any message.
  std::filesystem::remove_all(root() + "/_conds.txt");
  testing::internal::CaptureStderr();
  writeRunConditions(s);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(get("_conds.txt"), "1\n0\n1\n2");
}

TEST_F(ConditionsFile, ModeMAndScreenTableSwitch) {
  // noScreenConfig() needs both mode M and a second value of 0: "M" with 1 fails it, and so does
  // "S" with 0.
  put("pcluster.txt", pcluster("m", "0", "0", "0"));
  EXPECT_TRUE(clusterModeM(""));
  EXPECT_TRUE(noScreenConfig(""));
  put("pcluster.txt", pcluster("M", "1", "0", "0"));
  EXPECT_FALSE(noScreenConfig(""));
  put("pcluster.txt", pcluster("S", "0", "0", "0"));
  EXPECT_FALSE(clusterModeM(""));
  EXPECT_FALSE(noScreenConfig(""));
  std::remove((root() + "/pcluster.txt").c_str());
  EXPECT_FALSE(clusterModeM(""));
}

// The presence tests of the start (edition markers, cluster file, the
// master's programs): a thing that is no file counts as absent, is said,
// and is never opened, so a FIFO cannot stop the start.
TEST_F(ConditionsFile, PresenceOfAFileThatIsNoFile) {
  testing::internal::CaptureStderr();
  // Plain absence is an ordinary answer and stays silent, and an empty file already counts as
  // present.
  EXPECT_FALSE(canOpen("_relief.txt"));
  put("_relief.txt", "");
  EXPECT_TRUE(canOpen("_relief.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(root() + "/_relief.txt", k));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(canOpen("_relief.txt"));
    EXPECT_TRUE(kvotest::saysMessage(testing::internal::GetCapturedStderr(), 5, "_relief.txt"));
  }
}

// The run's inputs in hostile hands read as missing, after their message.
TEST_F(ConditionsFile, InputsThatAreNoFiles) {
  put("tkrmode4.out", "1\n");
  for (kvotest::NotAFile k : kvotest::kNotFiles) {
    SCOPED_TRACE(kvotest::nameOf(k));
    ASSERT_TRUE(kvotest::plant(root() + "/tkrmode3.out", k));
    ASSERT_TRUE(kvotest::plant(root() + "/pcluster.txt", k));
    testing::internal::CaptureStderr();
    // One bad input does not spoil the others: the leading 1 still comes from tkrmode4.out, while
    // both lines of tkrmode3.out fall back to 0.
    EXPECT_EQ(conditionsText(readConditionInputs()), "1\n0\n0\n0");
    EXPECT_FALSE(clusterModeM(""));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kvotest::saysMessage(said, 5, "tkrmode3.out")) << said;
    EXPECT_TRUE(kvotest::saysMessage(said, 5, "pcluster.txt")) << said;
    StartState s;
    // The same bad cluster file that clusterModeM() merely answers with false is fatal for
    // planning slaves.
    EXPECT_EXIT(planSlaveStart(s, 'd'), ::testing::ExitedWithCode(2), "message 1: .*pcluster.txt");
  }
  // A huge cluster file: only its first lines are read.
  ASSERT_TRUE(kvotest::plantSized(root() + "/pcluster.txt", std::size_t{4} << 20, 'M'));
  EXPECT_TRUE(clusterModeM(""));
}

class SlavePlan : public simtest::WorkFolder {
 protected:
  // Keeps the order of the plan, so comparing the result also checks the order of launching.
  std::vector<std::string> roles(const std::vector<SlaveLaunch>& plan) {
    std::vector<std::string> out;
    for (const auto& l : plan) out.push_back(l.role);
    return out;
  }
  // Each letter of the string makes one empty program file: "lr" gives _kvo01con_l.exe and
  // _kvo01con_r.exe, and "" gives none.
  void makeMasterPrograms(const char* which) {
    for (const char* p = which; *p; ++p)
      put(std::string("drive_d/zelvarin/master/_kvo01con_") + *p + ".exe", "");
  }
};

TEST_F(SlavePlan, BatchMarkerStartsNothing) {
  // There is no cluster file here, so a plan that went past the marker would end the process with
  // code 2.
  put("_____bat.txt", "");  // pcluster.txt is not even read
  StartState s;
  EXPECT_TRUE(planSlaveStart(s, 'd').empty());
}

TEST_F(SlavePlan, FolderPerRoleLayouts) {
  using V = std::vector<std::string>;
  // The slave count adds roles in steps: 1 is the right one, 2 adds the left, 3 adds slave_f in
  // front. The panel is independent of that count and comes last. A count of 7 is not refused but
  // plans no slave.
  struct Case {
    const char* slaves;
    const char* panel;
    V roles;
  } cases[] = {
      {"0", "0", V{}},
      {"1", "0", V{"slave_r"}},
      {"2", "0", V{"slave_l", "slave_r"}},
      {"3", "1", V{"slave_f", "slave_l", "slave_r", "panel"}},
      {"0", "1", V{"panel"}},
      {"7", "0", V{}},
  };
  for (const Case& c : cases) {
    put("pcluster.txt", pcluster("S", "1", c.slaves, c.panel));
    StartState s;
    // Role flags are not tested in this layout.
    const auto plan = planSlaveStart(s, 'd');
    EXPECT_FALSE(s.one_folder);
    EXPECT_EQ(roles(plan), c.roles) << c.slaves << "/" << c.panel;
    for (const auto& l : plan) {
      EXPECT_EQ(l.workDir, root() + "/drive_d/PEMO/" + l.role + "/");
      // No program exists in these folders, so planning here does not demand one; it falls back to
      // the name with ".exe".
      EXPECT_EQ(l.program, l.workDir + "_kvo01con.exe");
    }
  }
}

TEST_F(SlavePlan, FolderPerRoleFindsProgramWithoutExe) {
  put("drive_d/PEMO/slave_r/_kvo01con", "");
  put("pcluster.txt", pcluster("S", "1", "1", "0"));
  StartState s;
  const auto plan = planSlaveStart(s, 'd');
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].program, root() + "/drive_d/PEMO/slave_r/_kvo01con");
}

TEST_F(SlavePlan, OneFolderLayouts) {
  using V = std::vector<std::string>;
  // slave_f comes last in this layout, not first as with a folder per role. Of the roleFile values
  // just "rf" changes the flags; "1" leaves every role on, as nullptr does.
  struct Case {
    const char* slaves;
    const char* roleFile;  // nullptr: every role
    V roles;
  } cases[] = {
      {"0", nullptr, V{}},
      {"1", nullptr, V{"slave_r"}},
      {"2", nullptr, V{"slave_l", "slave_r"}},
      {"3", "1", V{"slave_l", "slave_r", "slave_f"}},  // no panel in this layout
      {"3", "rf", V{"slave_r", "slave_f"}},           // present but not listed: not started
  };
  // This program in the start folder is what selects the one-folder layout.
  put("_kvo01con_r.exe", "");
  put("drive_d/zelvarin/screen_config.txt", "1 2 3 4\n");
  makeMasterPrograms("lrf");
  for (const Case& c : cases) {
    put("pcluster.txt", pcluster("S", "1", c.slaves, "1"));
    StartState s;
    s.isit_m = s.isit_r = s.isit_l = s.isit_f = true;
    // Role flags are an input to the plan: with isit_l cleared, slave_l drops out although the
    // count is 3 and its program exists.
    if (c.roleFile && std::string(c.roleFile) == "rf") s.isit_l = s.isit_m = false;
    const auto plan = planSlaveStart(s, 'd');
    EXPECT_TRUE(s.one_folder);
    EXPECT_EQ(roles(plan), c.roles) << c.slaves;
    for (const auto& l : plan) EXPECT_EQ(l.workDir, root() + "/drive_d/zelvarin/master/");
  }
}

TEST_F(SlavePlan, OneFolderWithoutSlavesNeedsNoScreenTable) {
  put("_kvo01con_r", "");  // installed without ".exe"
  put("pcluster.txt", pcluster("S", "1", "0", "0"));
  StartState s;
  // A count of 0 returns an empty plan before the screen table is looked for; with a count of 1
  // the same missing table ends the process.
  EXPECT_TRUE(planSlaveStart(s, 'd').empty());
  EXPECT_TRUE(s.one_folder);
}

TEST_F(SlavePlan, RefusedForms) {
  // In the cluster text the eighth line is the slave count and the tenth the panel count. The
  // second row stops after nine lines and is refused as malformed; the third has 2 panels, which
  // is out of range. The last two rows ask for 2 and 3 slaves with one program lacking, and the
  // message must name that one.
  struct Case {
    const char* cluster;  // nullptr: none
    bool oneFolder;
    const char* table;
    const char* programs;
    const char* message;
  } cases[] = {
      {nullptr, false, nullptr, "", "message 1: .*pcluster.txt"},
      {"single\nS\n1\n2\n3\n4\n5\n6\n7\n", false, nullptr, "", "message 5: .*pcluster.txt"},
      {"single\nS\n1\n2\n3\n4\n5\n1\n9\n2\n", false, nullptr, "",
       "message 7: .*pcluster.txt \\(num_panels\\)"},
      {"single\nS\n1\n2\n3\n4\n5\n1\n9\n0\n", true, nullptr, "r",
       "Программа не может найти файл <.*/zelvarin/screen_config.txt>"},
      {"single\nS\n1\n2\n3\n4\n5\n2\n9\n0\n", true, "1 2\n", "r",
       "Программа не может найти файл <.*/zelvarin/master/_kvo01con_l.exe>"},
      {"single\nS\n1\n2\n3\n4\n5\n3\n9\n0\n", true, "1 2\n", "lr",
       "Программа не может найти файл <.*/zelvarin/master/_kvo01con_f.exe>"},
  };
  for (const Case& c : cases) {
    // Leftovers of an earlier row, such as its screen table or programs, would satisfy the check
    // this row expects to fail.
    clear();
    if (c.cluster) put("pcluster.txt", c.cluster);
    if (c.oneFolder) put("_kvo01con_r.exe", "");
    if (c.table) put("drive_d/zelvarin/screen_config.txt", c.table);
    makeMasterPrograms(c.programs);
    StartState s;
    EXPECT_EXIT(planSlaveStart(s, 'd'), ::testing::ExitedWithCode(2), c.message)
        << (c.cluster ? c.cluster : "-");
  }
}

// The plan really starts the program in its folder, with no shell between.
TEST_F(SlavePlan, StartsProgramInItsFolder) {
  const std::string dir = root() + "/drive_d/PEMO/slave_r";
  // The script reports its working folder on the first line and the path it was called by on the
  // second.
  put("drive_d/PEMO/slave_r/_kvo01con.exe",
      "#!/bin/sh\npwd > started.txt\necho \"$0\" >> started.txt\n");
  ::chmod((dir + "/_kvo01con.exe").c_str(), 0755);
  put("pcluster.txt", pcluster("S", "1", "1", "0"));
  StartState s;
  const auto plan = planSlaveStart(s, 'd');
  ASSERT_EQ(plan.size(), 1u);
  startSlaves(plan);
  std::string text;
  // startSlaves() does not wait for the program, so the file is polled for up to 100 x 50 ms = 5 s
  // until it holds two line ends. With no line end yet, the inner find gives npos, and npos + 1
  // wraps to 0, so the outer search starts at the beginning and fails as well.
  for (int i = 0; i < 100 && text.find('\n', text.find('\n') + 1) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = get("drive_d/PEMO/slave_r/started.txt");
  }
  EXPECT_EQ(text, dir + "\n" + dir + "/_kvo01con.exe\n");
}

TEST_F(SlavePlan, MissingProgramIsReportedAndOthersStart) {
  put("drive_d/PEMO/slave_r/_kvo01con.exe", "#!/bin/sh\ntouch started.txt\n");
  ::chmod((root() + "/drive_d/PEMO/slave_r/_kvo01con.exe").c_str(), 0755);
  put("pcluster.txt", pcluster("S", "1", "2", "0"));
  StartState s;
  const auto plan = planSlaveStart(s, 'd');
  // slave_l has no program but is still planned; its absence shows only at launch. It stands
  // first, so its failure comes before slave_r's turn.
  ASSERT_EQ(plan.size(), 2u);
  ::testing::internal::CaptureStderr();
  startSlaves(plan);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot start slave_l"),
            std::string::npos);
  bool started = false;
  // The assignment inside the condition keeps the last answer for the check after the loop, which
  // gives up after about 5 s.
  for (int i = 0; i < 100 && !(started = has("drive_d/PEMO/slave_r/started.txt")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(started);
}
