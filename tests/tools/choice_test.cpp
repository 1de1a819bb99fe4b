// The list-choice programs (the profile-code dialog and the building
// library): their answers from the command line and from the dialog, and
// what they say when they refuse one or cannot write it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/process.h>
#include "BldLibrary.h"
#include "Kwb10.h"
#include "offscreen_app.h"
#include "test_util.h"

namespace {

using kvotest::WorkFolder;

// Puts a folder where the answer file goes, so that it cannot be written.
bool blockAnswer(const WorkFolder& dir, const char* answerFile) {
  return dir.write(std::string(answerFile) + "/keep", "");
}

TEST(ChoicePrograms, AnswerFromTheCommandLineIsWrittenOnlyWhenTheProgramTakesIt) {
  struct Case {
    const char* program;
    const char* answerFile;
    const char* arg;
    int exitCode;
    const char* file;  // the answer file afterwards; it held "old\n" before
  };
  const Case cases[] = {
      // Only the listed profile codes.
      {KVO_KWB10, "kwb10.out", "-8", 0, "-8\n"},
      {KVO_KWB10, "kwb10.out", "-1", 0, "-1\n"},
      {KVO_KWB10, "kwb10.out", "0", 0, "0\n"},
      {KVO_KWB10, "kwb10.out", "3", 0, "3\n"},
      {KVO_KWB10, "kwb10.out", "4", 2, "old\n"},
      {KVO_KWB10, "kwb10.out", "-9", 2, "old\n"},
      {KVO_KWB10, "kwb10.out", "1x", 2, "old\n"},
      {KVO_KWB10, "kwb10.out", "", 2, "old\n"},
      // Any kind of the table.
      {KVO_BLD_LIBRARY, "kwb05.out", "0", 0, "0\n"},
      {KVO_BLD_LIBRARY, "kwb05.out", "57", 0, "57\n"},
      {KVO_BLD_LIBRARY, "kwb05.out", "255", 0, "255\n"},
      {KVO_BLD_LIBRARY, "kwb05.out", "256", 2, "old\n"},
      {KVO_BLD_LIBRARY, "kwb05.out", "-1", 2, "old\n"},
      {KVO_BLD_LIBRARY, "kwb05.out", "5x", 2, "old\n"},
      {KVO_BLD_LIBRARY, "kwb05.out", "", 2, "old\n"},
      // 57 + 2^32: a number too large for the value, not kind 57.
      {KVO_BLD_LIBRARY, "kwb05.out", "4294967353", 2, "old\n"},
  };
  for (const Case& c : cases) {
    WorkFolder dir;
    ASSERT_TRUE(dir.write(c.answerFile, "old\n"));
    kvo::ProcessOptions in;
    in.workDir = dir.path();
    EXPECT_EQ(kvo::runProcess(c.program, {"--answer", c.arg}, in), c.exitCode) << c.program << " " << c.arg;
    EXPECT_EQ(dir.read(c.answerFile), c.file) << c.program << " " << c.arg;
  }
}

TEST(ChoicePrograms, AnAnswerFileThatCannotBeWrittenFailsTheProgram) {
  struct Case {
    const char* program;
    const char* answerFile;
    const char* arg;
  };
  for (const Case& c : {Case{KVO_KWB10, "kwb10.out", "-2"}, Case{KVO_BLD_LIBRARY, "kwb05.out", "57"}}) {
    WorkFolder dir;
    ASSERT_TRUE(blockAnswer(dir, c.answerFile));
    kvo::ProcessOptions in;
    in.workDir = dir.path();
    EXPECT_EQ(kvo::runProcess(c.program, {"--answer", c.arg}, in), 2) << c.program;
    EXPECT_TRUE(dir.has(std::string(c.answerFile) + "/keep")) << c.program;
  }
}

// Every refusal names the program and exits with 2, leaving the folder.
TEST(ChoicePrograms, RefusalsSayWhatWasWrong) {
  struct Case {
    choice::Program program;
    std::vector<std::string> args;
    bool blocked;  // a folder stands where the answer file goes
    const char* message;
  };
  const Case cases[] = {
      {kwb10::program(), {"--answer", "4"}, false, "kwb10: '4' is not a profile code (-8 .. 3)\n"},
      {bldlib::program(), {"--answer", "256"}, false, "bld_library: '256' is not a building kind (0 .. 255)\n"},
      {kwb10::program(), {"--answer", "-2"}, true, "kwb10: cannot write kwb10.out\n"},
      {bldlib::program(), {"--answer", "57"}, true, "bld_library: cannot write kwb05.out\n"},
      {kwb10::program(), {"-x"}, false, "usage: kwb10 [--answer N]\n"},
      {kwb10::program(), {"--answer"}, false, "usage: kwb10 [--answer N]\n"},
      {bldlib::program(), {"--answer", "1", "2"}, false, "usage: bld_library [--answer N]\n"},
  };
  for (const Case& c : cases) {
    WorkFolder dir;
    ASSERT_TRUE(dir.enter());
    if (c.blocked) {
      ASSERT_TRUE(blockAnswer(dir, c.program.answerFile));
    }
    std::vector<std::string> words{c.program.name};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    const int exitCode = choice::run(c.program, static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(exitCode, 2) << c.message;
    EXPECT_EQ(dir.has(c.program.answerFile), c.blocked) << c.message;
    dir.leave();
  }
}

// OK writes the selected value, or the one the dialog opened with; Cancel
// leaves an earlier answer, or none.
TEST(ChoicePrograms, DialogWritesOnOkAndNothingOnCancel) {
  toolstest::OffscreenApp app("choice");
  constexpr int kOpening = INT_MIN;  // the selection the dialog opened with
  struct Case {
    choice::Program program;
    int select;
    bool ok;
    const char* before;  // nullptr: no answer file; "/": a folder in its way
    const char* after;   // nullptr: none
    int exitCode;
  };
  const Case cases[] = {
      {kwb10::program(), -3, true, nullptr, "-3\n", 0},
      {kwb10::program(), -3, true, "1\n", "-3\n", 0},
      {kwb10::program(), -3, false, "1\n", "1\n", 0},
      {kwb10::program(), -3, false, nullptr, nullptr, 0},
      {kwb10::program(), kOpening, true, nullptr, "0\n", 0},
      {kwb10::program(), -3, true, "/", nullptr, 2},
      {bldlib::program(), 60, true, "1\n", "60\n", 0},
      {bldlib::program(), 60, false, "1\n", "1\n", 0},
      // Without the models of an installation the library offers the drawn
      // kinds only, and opens on the first of them.
      {bldlib::program(), kOpening, true, nullptr, "54\n", 0},
      {bldlib::program(), 60, true, "/", nullptr, 2},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.program.name) + " " + std::to_string(c.select) + (c.ok ? " ok" : " cancel");
    WorkFolder dir;
    ASSERT_TRUE(dir.enter());
    const bool blocked = c.before && std::string(c.before) == "/";
    if (blocked) {
      ASSERT_TRUE(blockAnswer(dir, c.program.answerFile));
    } else if (c.before) {
      ASSERT_TRUE(dir.write(c.program.answerFile, c.before));
    }
    choice::ChoiceDialog dialog(c.program);
    if (c.select != kOpening) {
      ASSERT_TRUE(dialog.select(c.select)) << what;
    }
    if (c.ok)
      QTimer::singleShot(0, &dialog, &QDialog::accept);
    else
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(choice::answerFromDialog(dialog), c.exitCode) << what;
    if (blocked) {
      EXPECT_TRUE(dir.has(std::string(c.program.answerFile) + "/keep")) << what;
    } else if (c.after) {
      EXPECT_EQ(dir.read(c.program.answerFile), c.after) << what;
    } else {
      EXPECT_FALSE(dir.has(c.program.answerFile)) << what;
    }
    dir.leave();
  }
}

}  // namespace
