// The sign editor under key '2' of the editor view, as an author reaches
// it: the city edition editing the demo town (run mode 3) and the island
// edition starting a new scene (run mode 5, the new-scene question answered
// yes). '2' puts the scene from above in place of the plan editor's plan
// and tool bars; Esc twice ends the run with code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <kvo/files.h>

#include "program_util.h"

namespace {

using kvotest::sleepFor;

class SignEditRun : public simtest::WindowDrive {
 protected:
  SignEditRun() : WindowDrive(true, "1024x768") {}

  // The editor's window once it shows more than its backdrop.
  void waitForEditor(const std::string& program, const std::string& picture) {
    ASSERT_TRUE(editor.findNewest(program, 2, runEvidence())) << "no editor window";
    editor.keys("windowraise " + editor.id());
    const bool shown = kvotest::waitUntil(
        [&] {
          if (editor.picture(picture) && kvotest::pictureMean(picture) > 0.05) return true;
          sleepFor(1);
          return false;
        },
        runEvidence());
    ASSERT_TRUE(shown) << "the editor view never showed";
  }

  // '2' and a picture of what the view shows then: different from the
  // plan editor's picture, and not empty.
  void switchToSignEditor(const std::string& plan, const std::string& sign) {
    // Keys go to the view under the pointer; a key sent while the window is
    // still new may not reach it: one that does nothing goes first.
    editor.keys("mousemove --window " + editor.id() + " 300 200");
    sleepFor(0.5);
    editor.key("comma");
    sleepFor(1);
    ASSERT_TRUE(editor.picture(plan));
    editor.key("2");
    const bool changed = kvotest::waitUntil(
        [&] {
          if (editor.picture(sign) && kvotest::readText(sign) != kvotest::readText(plan) &&
              kvotest::pictureMean(sign) > 0.05)
            return true;
          sleepFor(1);
          return false;
        },
        runEvidence(), kvotest::Limits{30, 30});
    EXPECT_TRUE(changed) << "'2' changed nothing in the editor view";
    if (const char* dir = std::getenv("KVO_TEST_SHOTS")) kvo::copyFile(sign, std::string(dir) + "/" + shotName);
  }

  std::string shotName;
  kvotest::XWindow editor;
};

TEST_F(SignEditRun, CityEditingRunSwitchesToTheSignEditor) {
  presetRunMode(3);
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  shotName = "sign-editor-city.png";
  ASSERT_NO_FATAL_FAILURE(switchToSignEditor(tmp() + "/plan.png", tmp() + "/sign.png"));
  editor.escapeTwice();
  EXPECT_EQ(kvotest::waitForExit(pid, runEvidence()), 0) << kvotest::readText(tmp() + "/stdout.txt");
  pid = -1;
}

TEST_F(SignEditRun, IslandNewSceneHasTheSignEditor) {
  presetRunMode(5);
  kvotest::writeText(tmp() + "/answers.txt", "75 1\n");
  ::setenv("KVO_ANSWERS", (tmp() + "/answers.txt").c_str(), 1);
  ASSERT_TRUE(launch("pelgan01", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("pelgan01", tmp() + "/plan0.png"));
  EXPECT_EQ(logText().find("scene editing is not available"), std::string::npos) << logText();
  shotName = "sign-editor-island.png";
  ASSERT_NO_FATAL_FAILURE(switchToSignEditor(tmp() + "/plan.png", tmp() + "/sign.png"));
  editor.escapeTwice();
  EXPECT_EQ(kvotest::waitForExit(pid, runEvidence()), 0) << kvotest::readText(tmp() + "/stdout.txt");
  pid = -1;
}

}  // namespace
