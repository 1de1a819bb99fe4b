#include "editor_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include <kvo/files.h>
#include <kvo/process.h>

namespace simtest {

using kvotest::sleepFor;

void EditorRun::waitForEditor(const std::string& program, const std::string& picture) {
  // A run that ended before its window showed (a start-up error) ends the
  // wait at once instead of at the wait's limit.
  const auto idle = [&](double s) {
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      throw std::runtime_error("the editor ended before its view showed (status " + std::to_string(status) +
                               "):\n" + logText());
    }
    sleepFor(s);
  };
  ASSERT_TRUE(editor.findNewest(program, 2, runEvidence(), "", idle)) << "no editor window";
  editor.keys("windowraise " + editor.id());
  const bool shown = kvotest::waitUntil(
      [&] {
        if (editor.picture(picture) && kvotest::pictureMean(picture) > 0.05) return true;
        idle(1);
        return false;
      },
      runEvidence());
  ASSERT_TRUE(shown) << "the editor view never showed";
  // Keys go to the view under the pointer; a key sent while the window is
  // still new may not reach it: one that does nothing goes first.
  editor.keys("mousemove --window " + editor.id() + " 300 200");
  sleepFor(0.5);
  editor.key(kIdleKey);
  sleepFor(1);
}

long EditorRun::lastFrame() const { return std::atol(kvotest::readText(file("views.txt.frame")).c_str()); }

void EditorRun::frames(int n) {
  const long from = lastFrame();
  kvotest::waitUntil(
      [&] {
        if (lastFrame() >= from + n) return true;
        sleepFor(0.1);
        return false;
      },
      runEvidence(), kvotest::Limits{60, 120});
}

void EditorRun::press(const std::string& k, int n) {
  editor.key(k);
  frames(n);
}

void EditorRun::click(int x, int y) {
  editor.keys("mousemove --window " + editor.id() + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  frames(3);
}

namespace {

std::string boxId(const std::string& title) {
  return kvotest::firstLine("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
}

}  // namespace

bool EditorRun::answerBox(const std::string& title, const std::string& answer, const std::string& shot) {
  const kvotest::BoxWatch::Answering answering(boxes);
  kvotest::XWindow box;
  if (!box.find(title, runEvidence())) return false;
  // The box draws itself a moment after it maps.
  if (!shot.empty()) {
    // The whole screen: the box in front of the program's windows.
    kvotest::waitUntil(
        [&] {
          const std::string alone = shot + ".box.png";
          if (!box.picture(alone) || kvotest::pictureMean(alone) < 0.3) {
            sleepFor(0.3);
            return false;
          }
          kvo::ProcessOptions quiet;
          quiet.stdoutToNull = true;
          return kvo::runProcess("timeout", {"20", "import", "-window", "root", shot}, quiet) == 0;
        },
        runEvidence(), kvotest::Limits{30, 60});
    if (const char* dir = std::getenv("KVO_TEST_SHOTS")) {
      const std::string name = shot.substr(shot.rfind('/') + 1);
      kvo::copyFile(shot, std::string(dir) + "/" + name);
    }
  }
  box.key(answer);
  const bool gone = kvotest::waitUntil(
      [&] {
        if (boxId(title).empty()) return true;
        sleepFor(0.2);
        return false;
      },
      runEvidence(), kvotest::Limits{30, 60});
  // The viewer drops the keys queued with the focus it gets back: a key
  // that does nothing takes that, and the next keys land.
  if (gone && !editor.id().empty()) press(kIdleKey);
  return gone;
}

bool EditorRun::pressAnswering(const std::string& k, const std::string& title, const std::string& answer,
                               const std::string& shot) {
  const kvotest::BoxWatch::Answering answering(boxes);
  editor.key(k);
  // Counted from when the key has gone out (sending it takes two tool runs,
  // which on a loaded machine outlast frames): the second frame after it
  // begins with the key taken, and a question it asks holds that frame.
  const long from = lastFrame();
  bool asked = false;
  kvotest::waitUntil(
      [&] {
        if (!boxId(title).empty()) return asked = true;
        if (lastFrame() >= from + 2) return true;
        sleepFor(0.1);
        return false;
      },
      runEvidence(), kvotest::Limits{60, 120});
  if (!asked) return false;
  return answerBox(title, answer, shot);
}

}  // namespace simtest
