// The building library program: its answers in "kwb05.out", from the
// command line and from the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <string>

#include <kvo/process.h>
#include "BldLibrary.h"
#include "test_util.h"

namespace {

using kvotest::WorkFolder;

TEST(BldLibrary, AnswerFromTheCommandLineIsWrittenOnlyForAKindOfTheTable) {
  struct Case {
    const char* arg;
    int exitCode;
    const char* file;  // kwb05.out afterwards; it held "old\n" before
  };
  const Case cases[] = {{"0", 0, "0\n"},    {"57", 0, "57\n"},   {"255", 0, "255\n"}, {"256", 2, "old\n"},
                        {"-1", 2, "old\n"}, {"5x", 2, "old\n"}, {"", 2, "old\n"}};
  for (const Case& c : cases) {
    WorkFolder dir;
    ASSERT_TRUE(dir.write("kwb05.out", "old\n"));
    kvo::ProcessOptions in;
    in.workDir = dir.path();
    EXPECT_EQ(kvo::runProcess(KVO_BLD_LIBRARY, {"--answer", c.arg}, in), c.exitCode) << c.arg;
    EXPECT_EQ(dir.read("kwb05.out"), c.file) << c.arg;
  }
}

TEST(BldLibrary, TheListOffersEveryKindInOrder) {
  const std::vector<bldlib::BuildingKindLine> kinds = bldlib::buildingKinds();
  ASSERT_EQ(kinds.size(), 256u);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(kinds[k].kind, k);
    EXPECT_EQ(kinds[k].text.rfind(std::to_string(k) + ":", 0), 0u) << kinds[k].text;
  }
}

// OK writes the selected kind; Cancel leaves an earlier answer.
TEST(BldLibrary, DialogWritesOnOkAndNothingOnCancel) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "bld_library";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  for (bool ok : {true, false}) {
    WorkFolder dir;
    ASSERT_TRUE(dir.enter());
    ASSERT_TRUE(dir.write("kwb05.out", "1\n"));
    bldlib::BldLibraryDialog dialog;
    ASSERT_TRUE(dialog.select(60));
    if (ok)
      QTimer::singleShot(0, &dialog, &QDialog::accept);
    else
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(bldlib::answerFromDialog(dialog), 0);
    EXPECT_EQ(dir.read("kwb05.out"), ok ? "60\n" : "1\n");
    dir.leave();
  }
}

}  // namespace
