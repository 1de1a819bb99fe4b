#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <kvo01sys/TukSysClass.h>
#include "box/BoxExit.h"
#include "hostile_files.h"
#include "test_util.h"

using kvotest::WorkFolder;
using kvotest::readText;
using kvotest::writeText;

namespace {

class TukSys : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KVO_LOG", (dir / "test.log").c_str(), 1);
    ::setenv("KVO_ANSWERS", (dir / "answers.txt").c_str(), 1);
    TukSysClass::setPresenter({});
    TukSysClass::reloadAnswers();
  }
  void TearDown() override {
    ::unsetenv("KVO_LOG");
    ::unsetenv("KVO_ANSWERS");
    TukSysClass::reloadAnswers();
  }
  WorkFolder dir;
};

TEST_F(TukSys, FatalMessageEndsTheProcessWithCodeTwoAndPrintsItsText) {
  EXPECT_EXIT(TukSysClass::fatal(55, "KVOMAKE01(test): n_edge==-1"), ::testing::ExitedWithCode(2),
              "message 55: .*KVOMAKE01\\(test\\): n_edge==-1");
  EXPECT_EXIT(TukSysClass::fatal0("KVOalloSt: bad calloc x1st"), ::testing::ExitedWithCode(2),
              "message: KVOalloSt: bad calloc x1st");
  // the child logged the message and its end
  const std::string log = readText(dir / "test.log");
  EXPECT_NE(log.find("message 55:"), std::string::npos);
  EXPECT_NE(log.find("exit code 2"), std::string::npos);
}

TEST_F(TukSys, MessagesGoOnAndAnswerZero) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TukSysClass::tukBox(1, 0, 1, "__monitor.txt"), 0);
  TukSysClass::tukBox0("Warning! Program cannot find image file <x.bmp>.");
  TukSysClass::tukBox1("help text", "Автотренажер: помощь");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("message 1: Не найден файл"), std::string::npos) << err;
  EXPECT_NE(err.find("__monitor.txt"), std::string::npos);
  EXPECT_NE(err.find("message: Warning!"), std::string::npos);
  EXPECT_NE(err.find("message [Автотренажер: помощь]: help text"), std::string::npos);
}

// A caller's text comes from files and dialogs: its control bytes and bytes
// that are no UTF-8 reach the terminal, the log and the box as \xNN, never
// raw; line ends, tabs and Cyrillic stay. The table's own words are kept.
TEST_F(TukSys, ControlBytesOfACallersTextAreShownEscaped) {
  std::vector<std::string> shown;
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    shown.push_back(b.title + "|" + b.text);
    return 0;
  });
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"Сцена\tодин\nдва", "Сцена\tодин\nдва"},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},
      {"bell\a cr\r del\x7f", "bell\\x07 cr\\x0D del\\x7F"},
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},   // a C1 control in UTF-8
      {"\xe0\xb0", "\\xE0\\xB0"},              // cut short
      {"\xc0\xaf", "\\xC0\\xAF"},              // overlong
      {"\xff\xcf\xf0", "\\xFF\\xCF\\xF0"},  // Windows-1251 bytes
  };
  for (const auto& c : cases) {
    shown.clear();
    TukSysClass::tukBox(5, 0, 1, c.text.c_str());
    TukSysClass::tukBox0(c.text.c_str());
    TukSysClass::tukBox1(c.text.c_str(), c.text.c_str());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "|" + std::string(TukSysClass::text(5)) + c.shown) << c.text;
    EXPECT_EQ(shown[1], "|" + c.shown) << c.text;
    EXPECT_EQ(shown[2], c.shown + "|" + c.shown) << c.text;
  }
  TukSysClass::setPresenter({});
  const std::string log = readText(dir / "test.log");
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << "no raw escape reaches the log";
}

TEST_F(TukSys, ScriptedQuestionsTakeAnswersFromTheFileThenTheSafeAnswer) {
  writeText(dir / "answers.txt", "227 0\n227 1\n108 2\nnot a line\n");
  TukSysClass::reloadAnswers();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TukSysClass::tukBox(227, 1, 3, "\n(4/1/2005)"), 0);
  EXPECT_EQ(TukSysClass::tukBox(227, 1, 3, "\n(4/2/2005)"), 1);
  EXPECT_EQ(TukSysClass::tukBox(227, 1, 3, ""), 1);  // the last answer again
  EXPECT_EQ(TukSysClass::tukBox(108, 2, 3, ""), 2);
  // No answer scripted: no for yes/no, cancel for yes/no/cancel; never yes.
  EXPECT_EQ(TukSysClass::tukBox(75, 1, 3, ""), 0);
  EXPECT_EQ(TukSysClass::tukBox(209, 2, 3, ""), 2);
  EXPECT_EQ(TukSysClass::tukBox(0, 1, 3, "Node number=3\nContinue?"), 0);
  // a message is never a question, whatever the answers file holds
  EXPECT_EQ(TukSysClass::tukBox(108, 0, 1, ""), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("answer 0 (no answer scripted: the safe answer)"), std::string::npos) << err;
  EXPECT_NE(err.find("answer 2 (no answer scripted: the safe answer)"), std::string::npos) << err;
  EXPECT_NE(readText(dir / "test.log").find("no answer scripted"), std::string::npos);
}

// A box program that notes its arguments and answers with the exit code
// the test gives it.
class ScreenBoxes : public TukSys {
 protected:
  void SetUp() override {
    TukSys::SetUp();
    ::unsetenv("KVO_ANSWERS");
    ASSERT_TRUE(dir.enter());
    TukSysClass::reloadAnswers();
    const char* display = std::getenv("DISPLAY");
    display_ = display ? display : "";
    ::setenv("DISPLAY", ":kvo-test", 1);
  }
  void TearDown() override {
    TukSysClass::showBoxesOnScreen(false);
    TukSysClass::setMainWindowHWND(nullptr);
    if (display_.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", display_.c_str(), 1);
    dir.leave();
    TukSys::TearDown();
  }
  void boxAnswers(int code) {
    writeText(dir / "box", "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> \"" + (dir / "shown") +
                               "\"\necho >> \"" + (dir / "shown") + "\"\nexit " + std::to_string(code) + "\n");
    ::chmod((dir / "box").c_str(), 0755);
    TukSysClass::showBoxesOnScreen(true, dir / "box");
  }
  std::string display_;
};

TEST_F(ScreenBoxes, TheUserAnswersOnScreenWithTheTablesWordsAndTheStylesButtons) {
  TukSysClass::setMainWindowHWND(reinterpret_cast<void*>(std::uintptr_t{0x2a00007}));
  ::testing::internal::CaptureStderr();
  boxAnswers(kvobox::exitCodeOf(1));
  EXPECT_EQ(TukSysClass::tukBox(39, 1, 3, ""), 1);
  boxAnswers(kvobox::exitCodeOf(2));
  EXPECT_EQ(TukSysClass::tukBox(108, 2, 3, ""), 2);
  boxAnswers(kvobox::exitCodeOf(0));
  EXPECT_EQ(TukSysClass::tukBox(5, 0, 1, "pcluster.txt"), 0);
  TukSysClass::tukBox1("line", "Автотренажер: помощь");
  ::testing::internal::GetCapturedStderr();
  const std::string shown = readText(dir / "shown");
  const std::string owner = "--owner|" + std::to_string(0x2a00007) + "|";
  EXPECT_NE(shown.find("--title|Автотренажер: сообщение 39|--text|" + std::string(TukSysClass::text(39)) +
                       "|--buttons|yesno|--kind|3|" + owner + "--default|no|"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("--buttons|yesnocancel|--kind|3|" + owner + "\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("--text|" + std::string(TukSysClass::text(5)) + "pcluster.txt|--buttons|ok|--kind|1|"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("--title|Автотренажер: помощь|--text|line|--buttons|ok|"), std::string::npos) << shown;
}

TEST_F(ScreenBoxes, WhereNoBoxCanBeShownAQuestionTakesTheSafeAnswer) {
  ::testing::internal::CaptureStderr();
  // The box program ends with no answer of its own: its display lost (the
  // graphics library's 1), a crash or a kill, no program to run, its own
  // faults, an exit code that was once an answer. Never yes.
  for (const int code : {1, 0, 2, 3, 4, 5, 127, 134, 143}) {
    boxAnswers(code);
    EXPECT_EQ(TukSysClass::tukBox(162, 1, 3, ""), 0) << code;
    EXPECT_EQ(TukSysClass::tukBox(46, 2, 3, ""), 2) << code;
  }
  // A box program that answers cancel to a yes/no question answered no.
  boxAnswers(kvobox::exitCodeOf(2));
  EXPECT_EQ(TukSysClass::tukBox(114, 1, 3, ""), 0);
  // No display.
  boxAnswers(kvobox::exitCodeOf(1));
  ::unsetenv("DISPLAY");
  EXPECT_EQ(TukSysClass::tukBox(39, 1, 3, ""), 0);
  ::setenv("DISPLAY", ":kvo-test", 1);
  // No box program.
  TukSysClass::showBoxesOnScreen(true, dir / "no-such-box");
  EXPECT_EQ(TukSysClass::tukBox(39, 1, 3, ""), 0);
  // Screen boxes off (a slave).
  boxAnswers(kvobox::exitCodeOf(1));
  TukSysClass::showBoxesOnScreen(false);
  EXPECT_EQ(TukSysClass::tukBox(39, 1, 3, ""), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("answer 0 (the box ended without an answer, exit code 1: the safe answer)"), std::string::npos)
      << err;
  EXPECT_NE(err.find("answer 0 (the box could not be shown: the safe answer)"), std::string::npos) << err;
  EXPECT_NE(err.find("answer 0 (nobody to ask: the safe answer)"), std::string::npos) << err;
  // A scripted run answers from its file and shows nothing.
  std::remove((dir / "shown").c_str());
  boxAnswers(kvobox::exitCodeOf(1));
  writeText(dir / "__answers.txt", "39 1\n");
  TukSysClass::reloadAnswers();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TukSysClass::tukBox(39, 1, 3, ""), 1);
  EXPECT_EQ(TukSysClass::tukBox(114, 1, 3, ""), 0);
  TukSysClass::tukBox(5, 0, 1, "x");
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(dir.has("shown"));
}

// An answer that is none of the question's buttons is no answer: never
// taken as yes by a caller that tests for non-zero.
TEST_F(TukSys, AScriptedAnswerOutsideTheButtonsTakesTheSafeAnswer) {
  const struct {
    const char* line;
    int number, a, answer;
  } cases[] = {
      {"0 5", 0, 1, 0}, {"162 2", 162, 1, 0}, {"46 3", 46, 2, 2}, {"46 -1", 46, 2, 2}, {"39 1", 39, 1, 1},
  };
  for (const auto& c : cases) {
    writeText(dir / "answers.txt", std::string(c.line) + "\n");
    TukSysClass::reloadAnswers();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TukSysClass::tukBox(c.number, c.a, 3, "Continue?"), c.answer) << c.line;
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.answer != 1) {
      EXPECT_NE(err.find("is none of its buttons: the safe answer"), std::string::npos) << c.line << "\n" << err;
    }
  }
}

// An answers file refused unread is named in the log. One named by the
// environment still scripts the run (its questions take their safe
// answers); in the working folder anything but a regular file of that name
// is no answers file, and the user answers on screen.
TEST_F(ScreenBoxes, ARefusedAnswersFileIsNamedInTheLog) {
  boxAnswers(kvobox::exitCodeOf(1));
  const std::string longText(70000, '\n');
  const auto fifo = [](const std::string& p) { return kvotest::plant(p, kvotest::NotAFile::Fifo); };
  const auto folder = [](const std::string& p) { return kvotest::plant(p, kvotest::NotAFile::Folder); };
  const struct {
    const char* what;
    std::string path;
    bool named;
    std::function<bool(const std::string&)> make;  // false: could not be made
    int answer;
  } cases[] = {
      {"a FIFO", dir / "fifo.txt", true, fifo, 0},
      {"a device", "/dev/null", true, [](const std::string&) { return true; }, 0},
      {"a folder", dir / "folder.txt", true, folder, 0},
      {"a file too long", dir / "long.txt", true,
       [&](const std::string& p) {
         writeText(p, longText + "39 1\n");
         return true;
       },
       0},
      {"a FIFO here", "__answers.txt", false, fifo, 1},
      {"a folder here", "__answers.txt", false, folder, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.make(c.path)) << c.what;
    if (c.named)
      ::setenv("KVO_ANSWERS", c.path.c_str(), 1);
    else
      ::unsetenv("KVO_ANSWERS");
    std::remove((dir / "test.log").c_str());
    ::testing::internal::CaptureStderr();
    TukSysClass::reloadAnswers();
    EXPECT_EQ(TukSysClass::tukBox(39, 1, 3, ""), c.answer) << c.what;
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(readText(dir / "test.log").find("answers file " + c.path + " refused"), std::string::npos)
        << c.what << ": " << readText(dir / "test.log");
    if (!c.named) std::remove(c.path.c_str());  // a FIFO or an empty folder
  }
}

// The working folder's answers file answers only for its owner, and only
// while nobody else may change it: any other is said once and answers
// nothing, so the user is asked on screen (with nobody to ask, the safe
// answer). The file that answers is named once, and in every answer.
TEST_F(ScreenBoxes, OnlyTheUsersOwnAnswersFileAnswersHisQuestions) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* what;
    mode_t mode;
    bool otherOwner;
    const char* why;  // empty: the file answers
  } cases[] = {
      {"this user's own", 0644, false, ""},
      {"writable by all", 0666, false, "may be written by other users"},
      {"writable by the group", 0664, false, "may be written by other users"},
      {"of another account", 0644, true, "belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && !root) continue;
    const std::string file = dir / "__answers.txt";
    writeText(file, "320 1\n");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
    }
    for (const bool display : {true, false}) {
      if (display) ::setenv("DISPLAY", ":kvo-test", 1);
      else ::unsetenv("DISPLAY");
      std::remove((dir / "shown").c_str());
      boxAnswers(kvobox::exitCodeOf(0));
      ::testing::internal::CaptureStderr();
      TukSysClass::reloadAnswers();
      const int first = TukSysClass::tukBox(320, 1, 3, "Scene000.kvo4");
      const int second = TukSysClass::tukBox(320, 1, 3, "Scene000.kvo5");
      const std::string err = ::testing::internal::GetCapturedStderr();
      const auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
        return n;
      };
      if (!*c.why) {
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);
        EXPECT_FALSE(dir.has("shown"));
        EXPECT_EQ(count("questions are answered by the answers file __answers.txt"), 1) << err;
        EXPECT_EQ(count("answer 1, answers file __answers.txt\n"), 2) << err;
      } else {
        EXPECT_EQ(first, 0) << "never the file's yes";
        EXPECT_EQ(second, 0);
        EXPECT_EQ(dir.has("shown"), display) << "the box is shown where there is a display";
        EXPECT_EQ(count("answers file __answers.txt refused: it " + std::string(c.why)), 1) << err;
        EXPECT_EQ(count(", answers file __answers.txt"), 0) << err;
      }
    }
    std::remove(file.c_str());
  }
}

TEST_F(TukSys, AWindowSessionAsksThroughItsPresenter) {
  std::vector<TukSysClass::Box> shown;
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    shown.push_back(b);
    return b.kind == 3 ? 0 : 7;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TukSysClass::tukBox(209, 2, 3, ""), 0);
  EXPECT_EQ(TukSysClass::tukBox(5, 0, 1, "pcluster.txt"), 0);
  ::testing::internal::GetCapturedStderr();
  TukSysClass::setPresenter({});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].number, 209);
  EXPECT_EQ(shown[0].a, 2);
  EXPECT_EQ(shown[1].text, std::string(TukSysClass::text(5)) + "pcluster.txt");
}

}  // namespace
