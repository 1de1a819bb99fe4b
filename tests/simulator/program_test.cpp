// Start-up failures of the program itself: each ends before any window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include "Kvo1ParmFile.h"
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
  EXPECT_EQ(run("", 90, {"1"}), 1);
}
