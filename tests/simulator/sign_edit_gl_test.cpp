// The sign editor under key '2' of the editor view, as an author reaches
// it: the city edition editing the demo town (run mode 3) and the island
// edition starting a new scene (run mode 5, the new-scene question answered
// yes). '2' puts the scene from above in place of the plan editor's plan
// and tool bars; Esc twice ends the run with code 0. An author places a
// sign with the sign editor's keys and clicks, saves it with the plan
// editor's, and the next driving run shows it on its post.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <kvo/bytes.h>
#include <kvo/files.h>

#include "program_util.h"
#include "signs/SignFile.h"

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

  // The number of the last frame the run drew, from its frame log.
  long lastFrame() const { return std::atol(kvotest::readText(file("views.txt.frame")).c_str()); }
  // Waits until the run has drawn n frames more: a key or click sent
  // before has been taken.
  void frames(int n) {
    const long from = lastFrame();
    kvotest::waitUntil(
        [&] {
          if (lastFrame() >= from + n) return true;
          sleepFor(0.1);
          return false;
        },
        runEvidence(), kvotest::Limits{60, 120});
  }
  void press(const std::string& k, int n = 2) {
    editor.key(k);
    frames(n);
  }
  void click(int x, int y) {
    editor.keys("mousemove --window " + editor.id() + " " + std::to_string(x) + " " + std::to_string(y) +
                " click 1");
    frames(3);
  }

  std::string shotName;
  kvotest::XWindow editor;
};

// The share of stop-sign red in a part of a picture (fractions of its
// width and height).
double redShare(const std::string& picture, int w, int h, double x0, double y0, double x1, double y1) {
  const std::string crop = std::to_string(static_cast<int>((x1 - x0) * w)) + "x" +
                           std::to_string(static_cast<int>((y1 - y0) * h)) + "+" +
                           std::to_string(static_cast<int>(x0 * w)) + "+" + std::to_string(static_cast<int>(y0 * h));
  return kvotest::pictureMean(picture, {"-crop", crop, "+repage", "-fx", "(r>0.6 && g<0.3 && b<0.3)"});
}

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

TEST_F(SignEditRun, ASignPlacedAndSavedStandsOnItsPostInTheNextDrive) {
  presetRunMode(3);
  // The sign-choice dialog's answers: one sign, group 2 entry 7 (stop).
  ASSERT_TRUE(kvo::makeDirs(file("answers")));
  kvotest::writeText(file("answers/zntemp00.txt"), "1\n");
  kvotest::writeText(file("answers/zntemp01.txt"), "2-7;\n");
  ::setenv("KVO_DIALOG_SCRIPT", file("answers").c_str(), 1);
  ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
  // F11 asks whether to keep the town's dead end: yes.
  kvotest::writeText(answers(), "0 1\n");
  const std::string signsBefore = kvotest::readText(file("Scene000.kvo4"));
  const std::string networkBytes = kvotest::readText(file("Scene000.kvo1"));
  kvo::ByteReader network(networkBytes);
  network.skip(24);
  const int segments = network.i32();
  ASSERT_GT(segments, 0);
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  int w = 0, h = 0;
  ASSERT_TRUE(editor.size(w, h));
  editor.keys("mousemove --window " + editor.id() + " 300 200");
  sleepFor(0.5);
  editor.key("comma");
  sleepFor(1);
  press("2", 5);
  // 'g': 300 m each way across about the view's middle, the town's origin.
  press("g");
  const auto px = [&](double x) { return static_cast<int>(std::lround((x / 300 + 1) * w / 2)); };
  const auto py = [&](double y) { return static_cast<int>(std::lround((1 - y / (300.0 * h / w)) * h / 2)); };
  // F3, F3: an ordinary sign; its place on the avenue's south kerb ahead of
  // the user car's start, then a point across the avenue; F5 chooses it,
  // Return stores it on its post.
  press("F3");
  press("F3");
  click(px(-121), py(-14));
  click(px(-121), py(17));
  press("F5", 5);
  press("Return", 5);
  // The plan editor saves the signs with the scene: F12, F11, F9.
  press("1", 5);
  press("F12", 3);
  press("F11", 3);
  editor.key("F9");
  ASSERT_TRUE(kvotest::waitUntil(
      [&] {
        if (kvotest::readText(file("Scene000.kvo4")) != signsBefore) return true;
        sleepFor(0.5);
        return false;
      },
      runEvidence()))
      << "the signs were not saved";
  editor.key("comma");
  sleepFor(1);
  editor.escapeTwice();
  EXPECT_EQ(kvotest::waitForExit(pid, runEvidence()), 0) << kvotest::readText(tmp() + "/stdout.txt");
  pid = -1;
  ::unsetenv("KVO_DIALOG_SCRIPT");
  ::unsetenv("KVO_TEST_VIEW_LOG");

  // The scene builder reads one post more: the stop sign where it was
  // clicked, on the avenue.
  kvo1make::SignFile before, after;
  ASSERT_EQ(kvo1make::parseSignFile(signsBefore, segments, before), kvo1make::SignFile::Ok);
  ASSERT_EQ(kvo1make::parseSignFile(kvotest::readText(file("Scene000.kvo4")), segments, after),
            kvo1make::SignFile::Ok);
  ASSERT_EQ(after.posts.size(), before.posts.size() + 1);
  const kvo1make::SignPost& p = after.posts.back();
  EXPECT_NEAR(p.x, -121, 1.5);
  EXPECT_NEAR(p.y, -14, 1.5);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(p.g1, 2);
  EXPECT_EQ(p.n1, 7);

  // The next driving run: from the cabin the plate stands above the kerb
  // ahead, right of the middle.
  presetRunMode(1);
  ASSERT_TRUE(start("_kvo01con", tmp() + "/drive.txt"));
  ASSERT_TRUE(window.size(w, h));
  const std::string drive = tmp() + "/sign-drive.png";
  ASSERT_TRUE(kvotest::waitUntil(
      [&] {
        if (window.picture(drive) && kvotest::pictureMean(drive) > 0.05) return true;
        sleepFor(1);
        return false;
      },
      runEvidence()))
      << "the driving run never showed the town";
  // A key sent while the window is new may not reach it: one that does
  // nothing first, and '2' again while the cabin has not shown.
  window.key("comma");
  sleepFor(1);
  int looks = 0;
  const bool shown = kvotest::waitUntil(
      [&] {
        if (looks++ % 10 == 0) window.key("2");
        if (window.picture(drive) && redShare(drive, w, h, 0.5, 0.25, 0.65, 0.48) > 0.004) return true;
        sleepFor(1);
        return false;
      },
      runEvidence(), kvotest::Limits{60, 180});
  if (const char* dir = std::getenv("KVO_TEST_SHOTS")) kvo::copyFile(drive, std::string(dir) + "/sign-placed.png");
  EXPECT_TRUE(shown) << "no stop sign ahead in the cabin view";
  EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/drive.txt");
}

// A free tree line of no length (two clicks on one point) saved with the
// scene: it gives a lawn and no tree, the save leaves no file the scene
// builder refuses, and both the town rebuilt after the save and the next
// driving run come up and end with code 0.
TEST_F(SignEditRun, AFreeTreeLineOfNoLengthSavedAndDrivenOn) {
  presetRunMode(3);
  // The tree-line dialog's answer: a lawn, one row of kind 2, 3 apart.
  ASSERT_TRUE(kvo::makeDirs(file("answers")));
  std::string settings;
  for (int v : {1, 0, 1, 0, 1, 1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) settings += std::to_string(v) + "\n";
  kvotest::writeText(file("answers/kwb17.out"), settings);
  ::setenv("KVO_DIALOG_SCRIPT", file("answers").c_str(), 1);
  ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
  // F11 asks whether to keep the town's dead end: yes.
  kvotest::writeText(answers(), "0 1\n");
  ASSERT_FALSE(kvo::fileExists(file("Scene000.g03")));
  ASSERT_TRUE(launch("_kvo01con", "", {"1"}));
  ASSERT_NO_FATAL_FAILURE(waitForEditor("_kvo01con", tmp() + "/plan0.png"));
  int w = 0, h = 0;
  ASSERT_TRUE(editor.size(w, h));
  editor.keys("mousemove --window " + editor.id() + " 300 200");
  sleepFor(0.5);
  editor.key("comma");
  sleepFor(1);
  press("2", 5);
  press("g");
  // F7, F3, F5: free tree lines; F2 their settings; the line's two ends
  // clicked on one point in a block south of the avenue, a right click
  // stores it.
  press("F7");
  press("F3");
  press("F5");
  press("F2", 5);
  const int x = static_cast<int>(std::lround(w * 0.4)), y = static_cast<int>(std::lround(h * 0.65));
  click(x, y);
  click(x, y);
  editor.keys("mousemove --window " + editor.id() + " " + std::to_string(x) + " " + std::to_string(y) +
              " click 3");
  frames(3);
  // The plan editor saves it with the scene: F12, F11, F9.
  press("1", 5);
  press("F12", 3);
  press("F11", 3);
  editor.key("F9");
  ASSERT_TRUE(kvotest::waitUntil(
      [&] {
        if (kvotest::readText(file("Scene000.g03")).size() == 48) return true;
        sleepFor(0.5);
        return false;
      },
      runEvidence()))
      << "the line was not saved";
  EXPECT_FALSE(kvo::fileExists(file("Scene000.t03"))) << "a line without trees leaves no row file";
  // The town is rebuilt from the saved files while the editor goes on.
  frames(30);
  editor.key("comma");
  sleepFor(1);
  editor.escapeTwice();
  EXPECT_EQ(kvotest::waitForExit(pid, runEvidence()), 0) << kvotest::readText(tmp() + "/stdout.txt");
  pid = -1;
  ::unsetenv("KVO_DIALOG_SCRIPT");
  ::unsetenv("KVO_TEST_VIEW_LOG");

  presetRunMode(1);
  ASSERT_TRUE(start("_kvo01con", tmp() + "/drive.txt"));
  const std::string drive = tmp() + "/line-drive.png";
  EXPECT_TRUE(kvotest::waitUntil(
      [&] {
        if (window.picture(drive) && kvotest::pictureMean(drive) > 0.05) return true;
        sleepFor(1);
        return false;
      },
      runEvidence()))
      << "the driving run never showed the town";
  EXPECT_EQ(end(), 0) << kvotest::readText(tmp() + "/drive.txt");
}

}  // namespace
