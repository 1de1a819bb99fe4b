// The box program on a screen of the test's own, started by the system
// services as an editor starts it: what Return, Esc and the yes key answer,
// and that every ending without an answer (its display gone, its window
// destroyed by another program, a signal, bad arguments) gives the
// question's safe answer, never yes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <kvo/process.h>
#include <kvo01sys/TukSysClass.h>

#include "box_watch.h"
#include "test_util.h"
#include "x_window.h"

namespace {

using kvotest::readText;


class BoxProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    KVO_NEEDS_WINDOW_DRIVE(false);
    ASSERT_TRUE(dir.enter());
    ::setenv("KVO_LOG", (dir / "test.log").c_str(), 1);
    ::unsetenv("KVO_ANSWERS");
    TukSysClass::setPresenter({});
    TukSysClass::reloadAnswers();
    TukSysClass::showBoxesOnScreen(true, KVO_BOX_PROGRAM);
    freshDisplay();
    boxes.start();
  }
  void TearDown() override {
    for (const std::string& line : boxes.stop()) ADD_FAILURE() << line;
    TukSysClass::showBoxesOnScreen(false);
    display.reset();
    ::unsetenv("KVO_LOG");
    TukSysClass::reloadAnswers();
    dir.leave();
  }

  void freshDisplay() {
    display.reset();
    display = std::make_unique<kvotest::PrivateDisplay>();
    if (!display->start("640x480")) KVO_NO_GL("no X server of the test's own (Xvfb, xdpyinfo)");
  }

  // Asks question `number` (a: 1 yes/no, 2 yes/no/cancel) and, once its box
  // shows, does `act` to its window; answers what the question answered.
  // With no act the box is not waited for. A box left open is ended by the
  // watch, so the answer always comes.
  int ask(int number, int a, const std::function<void(kvotest::XWindow&)>& act) {
    std::future<int> answer = std::async(std::launch::async, [=] { return TukSysClass::tukBox(number, a, 3, ""); });
    if (act) {
      const kvotest::BoxWatch::Answering answering(boxes);
      kvotest::XWindow box;
      const std::string title = "Автотренажер: сообщение " + std::to_string(number);
      if (box.find(title, {dir / "test.log"}))
        act(box);
      else
        ADD_FAILURE() << "no box " << title << " on screen";
    }
    return answer.get();
  }

  kvotest::WorkFolder dir;
  std::unique_ptr<kvotest::PrivateDisplay> display;
  kvotest::BoxWatch boxes;
};

void xdotool(const std::vector<std::string>& args) {
  kvo::ProcessOptions quiet;
  quiet.stdoutToNull = true;
  std::vector<std::string> all = {"10", "xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  kvo::runProcess("timeout", all, quiet);
}

// Return takes the default button: no where yes loses the author's work
// (the street names, the edits, a file written over), yes elsewhere. Esc
// answers no, or cancel; the yes key answers yes.
TEST_F(BoxProgram, ReturnTakesNoWhereYesLosesWork) {
  const struct {
    int number, a;
    const char* key;
    int answer;
  } cases[] = {
      {39, 1, "Return", 0},  {321, 1, "Return", 0}, {320, 1, "Return", 0}, {46, 2, "Return", 0},
      {162, 1, "Return", 1}, {39, 1, "Escape", 0},  {46, 2, "Escape", 2},  {39, 1, kvotest::kBoxYesKeys, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ask(c.number, c.a, [&](kvotest::XWindow& box) { box.key(c.key); }), c.answer)
        << "question " << c.number << ", key " << c.key;
}

// The box ends without an answer: the question takes its safe answer, also
// the one whose Return answers yes (162), and the log says why.
TEST_F(BoxProgram, ABoxEndedWithoutAnAnswerGivesTheSafeAnswer) {
  const auto boxProcess = [] {
    const std::vector<pid_t> pids = kvotest::descendantsNamed(kvotest::BoxWatch::kProgram);
    return pids.empty() ? pid_t{-1} : pids.front();
  };
  const struct {
    const char* ending;
    std::function<void(kvotest::XWindow&)> act;
    const char* logged;
  } cases[] = {
      {"its window destroyed by another program", [](kvotest::XWindow& box) { xdotool({"windowclose", box.id()}); },
       "exit code 5"},
      {"its display connection closed", [](kvotest::XWindow& box) { xdotool({"windowkill", box.id()}); },
       "exit code 1"},
      {"a signal",
       [&](kvotest::XWindow&) {
         const pid_t pid = boxProcess();
         if (pid > 0)
           ::kill(pid, SIGTERM);
         else
           ADD_FAILURE() << "no box process";
       },
       "signal 15"},
      {"the display gone", [&](kvotest::XWindow&) { display->stop(); }, "exit code 1"},
  };
  for (const auto& c : cases) {
    for (const auto& [number, a, safe] : {std::tuple{162, 1, 0}, std::tuple{46, 2, 2}}) {
      freshDisplay();
      std::remove((dir / "test.log").c_str());
      EXPECT_EQ(ask(number, a, c.act), safe) << c.ending << ", question " << number;
      EXPECT_NE(readText(dir / "test.log").find(std::string(c.logged) + ": the safe answer"), std::string::npos)
          << c.ending << ":\n"
          << readText(dir / "test.log");
    }
  }
}

// The tests' bounded wait: a box nobody answers is closed once its bound
// has passed, takes the safe answer, and is reported.
TEST_F(BoxProgram, ABoxLeftOpenIsClosedAfterTheBoundedWait) {
  kvotest::BoxWatch quick(1);
  quick.start();
  EXPECT_EQ(ask(162, 1, nullptr), 0);
  const std::vector<std::string> closed = quick.stop();
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_NE(closed[0].find("\"Автотренажер: сообщение 162\""), std::string::npos) << closed[0];
}

// A box program given an argument it does not know shows nothing and gives
// no answer.
TEST_F(BoxProgram, BadArgumentsGiveTheSafeAnswer) {
  const std::string wrapper = dir / "box";
  kvotest::writeText(wrapper, std::string("#!/bin/sh\nexec '") + KVO_BOX_PROGRAM + "' --colour red \"$@\"\n");
  ::chmod(wrapper.c_str(), 0755);
  TukSysClass::showBoxesOnScreen(true, wrapper);
  EXPECT_EQ(ask(162, 1, nullptr), 0);
  EXPECT_EQ(ask(46, 2, nullptr), 2);
  EXPECT_NE(readText(dir / "test.log").find("exit code 3: the safe answer"), std::string::npos)
      << readText(dir / "test.log");
}

}  // namespace
