#pragma once
// A parameter-library test in a fresh working folder with its own drive
// roots, a fresh process state and a clock the test sets.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <kvo/clock.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include "Kvo2ParmTesting.h"
#include "test_util.h"

namespace parmtest {

// Thrown by the test presenter so a fatal message can be inspected without
// ending the test process.
struct Shown {
  TukSysClass::Box box;
};

class ParmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.enter());
    ::setenv("KVO_LOG", (dir / "test.log").c_str(), 1);
    ::setenv("KVO_HOME", dir.path().c_str(), 1);
    ::unsetenv("KVO_DRIVE_C");
    ::unsetenv("KVO_DRIVE_D");
    ::mkdir("drive_c", 0755);
    ::mkdir("drive_d", 0755);
    ::mkdir("drive_c/sys_pemo", 0755);
    kvo::resetPathRoots();
    kvo2parm::resetSharedStateForTest();
    kvo::setClockForTest(1700000000);
    TukSysClass::setPresenter({});
  }
  void TearDown() override {
    TukSysClass::setPresenter({});
    kvo2parm::resetSharedStateForTest();
    kvo::setClockForTest(std::nullopt);
    ASSERT_TRUE(dir.leave());
    ::unsetenv("KVO_LOG");
    ::unsetenv("KVO_HOME");
    kvo::resetPathRoots();
  }

  void write(const std::string& name, const std::string& text) { kvotest::writeText(name, text); }
  std::string read(const std::string& name) { return kvotest::readText(name); }
  bool exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
  }

  // Runs f, which must show a message that ends the process; answers it.
  template <class F>
  TukSysClass::Box fatalBox(F f) {
    TukSysClass::setPresenter([](const TukSysClass::Box& b) -> int { throw Shown{b}; });
    TukSysClass::Box got{-2, 0, 0, "", ""};
    ::testing::internal::CaptureStderr();
    try {
      f();
      ADD_FAILURE() << "no message was shown";
    } catch (const Shown& s) {
      got = s.box;
    }
    ::testing::internal::GetCapturedStderr();
    TukSysClass::setPresenter({});
    return got;
  }

  // The text a numbered box shows for a caller's text.
  static std::string boxText(int number, const std::string& text) {
    return std::string(TukSysClass::text(number)) + text;
  }

  kvotest::WorkFolder dir;
};

}  // namespace parmtest
