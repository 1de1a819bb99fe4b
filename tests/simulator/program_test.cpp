// Start-up failures of the program itself: each ends before it shows a
// window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

// A display number nobody serves: no server's lock and no socket of it.
std::string unservedDisplay() {
  for (int n = 9093;; ++n) {
    const std::string number = std::to_string(n);
    if (::access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0 &&
        ::access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0)
      return ":" + number;
  }
}

// DISPLAY as a case wants it (nullptr: unset) while it lives, then as it was.
class DisplaySetting {
 public:
  explicit DisplaySetting(const char* display) {
    if (const char* before = std::getenv("DISPLAY")) before_ = before;
    had_ = std::getenv("DISPLAY") != nullptr;
    if (display)
      ::setenv("DISPLAY", display, 1);
    else
      ::unsetenv("DISPLAY");
  }
  ~DisplaySetting() {
    if (had_)
      ::setenv("DISPLAY", before_.c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }

 private:
  bool had_ = false;
  std::string before_;
};

}  // namespace

class ProgramWithoutWindow : public simtest::DemoInstall {};

// A run that cannot open its window says so, naming the display, and ends
// as a fatal message does, never as a normal end: each edition, the
// editing run mode, a slave and the panel, with no display set and with
// one nobody serves.
TEST_F(ProgramWithoutWindow, SaysWhichDisplayAndFails) {
  const std::string unserved = unservedDisplay();
  struct Display {
    const char* name;
    const char* value;  // nullptr: unset
    std::string named;  // how message 342 names it
  } displays[] = {
      {"no DISPLAY", nullptr, "Дисплей: не задан (переменная DISPLAY не установлена)"},
      {"a display nobody serves", unserved.c_str(), "Дисплей: <" + unserved + ">"},
  };
  struct Case {
    const char* name;
    const char* program;
    const char* role;  // a role folder's cluster role; nullptr: the installation's single master
    int runMode;       // preset and started with a switch; 0: the installation's start
  } cases[] = {
      {"city", "_kvo01con", nullptr, 0},
      {"exam ground", "perak_1", nullptr, 0},
      {"island", "pelgan01", nullptr, 0},
      {"city, editing the scene", "_kvo01con", nullptr, 3},
      {"slave", "_kvo01con", "slave", 0},
      {"panel", "_kvo01con", "panel", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh installation per case
    // The exam ground refuses the installation's city exercise.
    if (std::string(c.program) == "perak_1") kvotest::writeText(file("tkrmode1.out"), "1\n11111\n");
    if (c.runMode) presetRunMode(c.runMode);
    std::string folder;
    if (c.role) {
      // No master runs: the window is opened before the first frame is
      // awaited.
      folder = demo() + "/role";
      const int id = std::string(c.role) == "slave" ? 1 : 2;
      roleFolder(folder, simtest::loopCluster(c.role, simtest::candidatePort(), id, 1, 1));
    }
    const std::vector<std::string> args = c.runMode ? std::vector<std::string>{"1"} : std::vector<std::string>{};
    for (const Display& d : displays) {
      SCOPED_TRACE(d.name);
      std::remove(log().c_str());
      int rc = -1;
      {
        DisplaySetting display(d.value);
        rc = run(folder, args, c.program);
      }
      const std::string text = logText();
      EXPECT_EQ(rc, 2) << text << stderrText();
      EXPECT_THAT(text, ::testing::HasSubstr("message 342: Не удалось открыть окно программы"));
      EXPECT_THAT(text, ::testing::HasSubstr(d.named));
      EXPECT_THAT(stderrText(), ::testing::HasSubstr("message 342: "));
    }
  }
}
