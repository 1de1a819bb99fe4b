#include <gtest/gtest.h>

#include <cstdlib>

#include <kvo01sys/TukSysClass.h>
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

TEST_F(TukSys, HeadlessQuestionsTakeAnswersFromTheFileThenTheDefault) {
  writeText(dir / "answers.txt", "227 0\n227 1\n108 2\nnot a line\n");
  TukSysClass::reloadAnswers();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TukSysClass::tukBox(227, 1, 3, "\n(4/1/2005)"), 0);
  EXPECT_EQ(TukSysClass::tukBox(227, 1, 3, "\n(4/2/2005)"), 1);
  EXPECT_EQ(TukSysClass::tukBox(227, 1, 3, ""), 1);  // the last answer again
  EXPECT_EQ(TukSysClass::tukBox(108, 2, 3, ""), 2);
  EXPECT_EQ(TukSysClass::tukBox(75, 1, 3, ""), 1);   // no answer given: yes
  EXPECT_EQ(TukSysClass::tukBox(0, 1, 3, "Node number=3\nContinue?"), 1);
  // a message is never a question, whatever the answers file holds
  EXPECT_EQ(TukSysClass::tukBox(108, 0, 1, ""), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("answer 0"), std::string::npos);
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
