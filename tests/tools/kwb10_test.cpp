// The profile-code dialog program: its answers in "kwb10.out", from the
// command line and from the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <string>

#include <kvo/process.h>
#include "Kwb10.h"
#include "test_util.h"

namespace {

using kvotest::WorkFolder;

TEST(Kwb10, AnswerFromTheCommandLineIsWrittenOnlyWhenItIsAListedCode) {
  struct Case {
    const char* arg;
    int exitCode;
    const char* file;  // kwb10.out afterwards; it held "old\n" before
  };
  const Case cases[] = {{"-8", 0, "-8\n"}, {"-1", 0, "-1\n"}, {"0", 0, "0\n"},  {"3", 0, "3\n"},
                        {"4", 2, "old\n"}, {"-9", 2, "old\n"}, {"1x", 2, "old\n"}, {"", 2, "old\n"}};
  for (const Case& c : cases) {
    WorkFolder dir;
    ASSERT_TRUE(dir.write("kwb10.out", "old\n"));
    kvo::ProcessOptions in;
    in.workDir = dir.path();
    EXPECT_EQ(kvo::runProcess(KVO_KWB10, {"--answer", c.arg}, in), c.exitCode) << c.arg;
    EXPECT_EQ(dir.read("kwb10.out"), c.file) << c.arg;
  }
}

TEST(Kwb10, TheListOffersEveryMedianKindAndTheOrdinaryValues) {
  std::string codes;
  for (const kwb10::ProfileCode& p : kwb10::profileCodes()) {
    codes += std::to_string(p.code) + " ";
    EXPECT_EQ(p.text.rfind(std::to_string(p.code) + ":", 0), 0u) << p.text;
  }
  EXPECT_EQ(codes, "-8 -7 -6 -5 -4 -3 -2 -1 0 1 2 3 ");
}

// OK writes the selected code; Cancel leaves an earlier answer, or none.
TEST(Kwb10, DialogWritesOnOkAndNothingOnCancel) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "kwb10";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  struct Case {
    bool ok;
    const char* before;  // nullptr: no answer file
    const char* after;
  };
  for (const Case& c : {Case{true, nullptr, "-3\n"}, Case{true, "1\n", "-3\n"}, Case{false, "1\n", "1\n"},
                        Case{false, nullptr, nullptr}}) {
    WorkFolder dir;
    ASSERT_TRUE(dir.enter());
    if (c.before) {
      ASSERT_TRUE(dir.write("kwb10.out", c.before));
    }
    kwb10::Kwb10Dialog dialog;
    ASSERT_TRUE(dialog.select(-3));
    if (c.ok)
      QTimer::singleShot(0, &dialog, &QDialog::accept);
    else
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(kwb10::answerFromDialog(dialog), 0);
    if (c.after) {
      EXPECT_EQ(dir.read("kwb10.out"), c.after);
    } else {
      EXPECT_FALSE(dir.has("kwb10.out"));
    }
    dir.leave();
  }
}

}  // namespace
