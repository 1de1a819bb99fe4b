// Start-up failures of the program itself: each ends before any window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmFile.h>
#include "program_util.h"

class ProgramStart : public simtest::DemoInstall {};

TEST_F(ProgramStart, RefusedInstallations) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& demo);
    int code;
    const char* logged;
  } cases[] = {
      {"broken cluster file",
       [](const std::string& d) { kvotest::writeText(d + "/pcluster.txt", "nobody\nS\n"); },
       2, "message 7: "},
      {"no monitor file", [](const std::string& d) { std::remove((d + "/__monitor.txt").c_str()); },
       2, "message 1: .*__monitor.txt"},
      {"no interface file",
       [](const std::string& d) { std::remove((d + "/_iconfig.txt").c_str()); }, 2,
       "<_iconfig.txt>"},
      {"no second dialog program",
       [](const std::string& d) { std::remove((d + "/kwb02.exe").c_str()); }, 1,
       "message 1: .*kwb02.exe"},
      {"a folder for the third dialog program",
       [](const std::string& d) {
         std::remove((d + "/kwb03.exe").c_str());
         kvo::makeDirs(d + "/kwb03.exe");
       },
       1, "message 1: .*kwb03.exe"},
      {"a first dialog program that cannot run",
       [](const std::string& d) { ::chmod((d + "/kwb01.exe").c_str(), 0644); }, 1,
       "message 1: .*kwb01.exe"},
      {"bad role file",
       [](const std::string& d) {
         kvo::makeDirs(d + "/drive_d/zelvarin");
         kvotest::writeText(d + "/drive_d/zelvarin/net_settings.dat", "xx\n");
       },
       2, "<net_settings.dat>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh installation per case
    std::remove(log().c_str());
    c.spoil(demo());
    EXPECT_EQ(run(), c.code);
    const std::string text = logText();
    EXPECT_THAT(text, ::testing::ContainsRegex(c.logged));
    EXPECT_EQ(text.find("exit code 2") != std::string::npos, c.code == 2) << text;
  }
}

// The choice program leaves no answer file: a malformed answer.
TEST_F(ProgramStart, ChoiceProgramWithoutAnswer) {
  kvotest::writeText(file("_iconfig.txt"), "0\n0\n-1\n-1\n2\n0\n");
  kvotest::writeText(file(kvo1parm::kFileName),
                     kvo1parm::formatParmFile({{0, {1, 0, 0}}}));
  // A dialog program that answers nothing.
  std::remove(file("vibor.exe").c_str());
  kvotest::writeText(file("vibor.exe"), "#!/bin/sh\nexit 0\n");
  ::chmod(file("vibor.exe").c_str(), 0755);
  EXPECT_EQ(run(), 2);
  EXPECT_NE(logText().find("Ошибка в структуре файла <_vibor.out>"), std::string::npos)
      << logText();
}

TEST_F(ProgramStart, ChoiceProgramQuits) {
  kvotest::writeText(file("_iconfig.txt"), "0\n0\n-1\n-1\n2\n0\n");
  kvotest::writeText(file(kvo1parm::kFileName),
                     kvo1parm::formatParmFile({{0, {1, 0, 0}}}));
  ::setenv("KVO_VIBOR_ANSWER", "0", 1);
  EXPECT_EQ(run(), 1);
  ::unsetenv("KVO_VIBOR_ANSWER");
  EXPECT_EQ(kvotest::readText(file("_vibor.out")), "0\n");
}

// Started with one argument, the parameter dialog may ask to quit.
TEST_F(ProgramStart, ParameterDialogQuits) {
  kvotest::writeText(file(kvo1parm::kFileName),
                     kvo1parm::formatParmFile({{0, {1, 1, 0}}}));  // menu, quit
  EXPECT_EQ(run("", {"1"}), 1);
}

// An answer of an earlier run never stands in for the choice program's.
TEST_F(ProgramStart, ChoiceProgramThatFailsRefusesTheRun) {
  kvotest::writeText(file("_iconfig.txt"), "0\n0\n-1\n-1\n2\n0\n");
  kvotest::writeText(file(kvo1parm::kFileName), kvo1parm::formatParmFile({{0, {1, 0, 0}}}));
  struct Case {
    const char* name;
    const char* script;  // nullptr: no program
    const char* logged;
  } cases[] = {
      {"missing", nullptr, "cannot run vibor.exe"},
      {"fails", "echo 1 > _vibor.out\nexit 5\n", "vibor.exe ended with status 5"},
      {"crashes", "echo 1 > _vibor.out\nkill -SEGV $$\n", "vibor.exe ended with status 139"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(log().c_str());
    std::remove(file("vibor.exe").c_str());
    if (c.script) {
      kvotest::writeText(file("vibor.exe"), std::string("#!/bin/sh\n") + c.script);
      ::chmod(file("vibor.exe").c_str(), 0755);
    }
    kvotest::writeText(file("_vibor.out"), "1\n");
    EXPECT_EQ(run(), 1);
    EXPECT_NE(logText().find(c.logged), std::string::npos) << logText();
  }
}

// In argument mode a parameter dialog that fails refuses the run.
TEST_F(ProgramStart, ParameterDialogThatFailsRefusesTheRun) {
  kvotest::writeText(file(kvo1parm::kFileName), kvo1parm::formatParmFile({{0, {1, 0, 0}}}));
  std::remove(file("kwb01.exe").c_str());
  kvotest::writeText(file("kwb01.exe"), "#!/bin/sh\nexit 3\n");
  ::chmod(file("kwb01.exe").c_str(), 0755);
  EXPECT_EQ(run("", {"1"}), 1);
  EXPECT_NE(logText().find("kwb01.exe ended with status 3"), std::string::npos) << logText();
}
