#pragma once
// Runs the simulator program on a demo installation generated into a
// temporary folder.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "box_watch.h"
#include "test_util.h"
#include "x_window.h"

namespace simtest {

// The folder of the built programs.
std::string binDir();

class DemoInstall : public ::testing::Test {
 protected:
  void SetUp() override;
  // Starts the program (an edition: "perak_1") in folder (default: the
  // installation) and waits for it to end; -2 when it had to be stopped
  // because it showed no progress (its log, its output, the processor time
  // of it and its children) or ran past the limits. Its standard output and
  // error are kept (stdoutText, stderrText).
  int run(const std::string& folder = "", const std::vector<std::string>& args = {},
          const std::string& program = "_kvo01con", const kvotest::Limits& limits = {});
  // Presets run mode `mode` in parameter set 0 of the installation, menu
  // off, as `kvo_run_mode` does: the next start with a switch runs in it.
  void presetRunMode(int mode);
  // The files that show a run's progress: its log, output and errors.
  std::vector<std::string> evidence() const;
  std::string log() const { return tmp_.path() + "/sim.log"; }
  std::string logText() const { return kvotest::readText(log()); }
  // The answers file of the runs' questions (none written: the safe answers).
  std::string answers() const { return tmp_.path() + "/answers.txt"; }
  std::string stdoutText() const { return kvotest::readText(tmp_.path() + "/stdout.txt"); }
  std::string stderrText() const { return kvotest::readText(tmp_.path() + "/stderr.txt"); }
  std::string file(const std::string& rel) const { return demo_ + "/" + rel; }
  const std::string& demo() const { return demo_; }
  const std::string& tmp() const { return tmp_.path(); }

  // A role folder of the folder-per-role layout below the installation,
  // running the program under the plain name, with the cluster file given.
  void roleFolder(const std::string& dir, const std::string& cluster);

  // Set in a test's constructor when the run looks at the terrain
  // ("Scene000.ive"); the others' installations go without it, as loading
  // and drawing it costs every run seconds of both processors.
  bool withTerrain = false;

 private:
  kvotest::WorkFolder tmp_;
  std::string demo_;
};

// A run of a program of the installation in its window, driven by keys
// sent to it as a user sends them. Skipped (failed where a graphics run is
// promised) without a display and xdotool, and ImageMagick when the test
// takes pictures.
class WindowDrive : public DemoInstall {
 protected:
  // screen: a virtual screen of the test's own of that size ("640x480"),
  // for a run whose keys must land in time; "": the test's display.
  explicit WindowDrive(bool pictures = false, std::string screen = "")
      : pictures_(pictures), screen_(std::move(screen)) {}
  void SetUp() override;
  // A run still going is stopped; a box the watch had to close fails the
  // test.
  void TearDown() override;

  // Starts the program (a built one by name, or a path) in the
  // installation, its standard output into `output` (default
  // tmp()/stdout.txt). False when it did not start.
  bool launch(const std::string& program = "_kvo01con", const std::string& output = "",
              const std::vector<std::string>& args = {});
  // Waits for the run's window, which carries the program's name, and
  // focuses it. False when none showed.
  bool findWindow();
  // Both.
  bool start(const std::string& program = "_kvo01con", const std::string& output = "") {
    return launch(program, output) && findWindow();
  }
  // Ends the run as a user does, with two Esc presses, and answers its
  // exit code as kvotest::waitForExit.
  int end();
  // The files that show the run's progress: its log and output.
  std::vector<std::string> runEvidence() const { return {log(), output_}; }
  // Waits until w, pictured into `picture`, shows more than its black
  // backdrop (a mean over `mean`). False when it never did.
  bool waitForPicture(const kvotest::XWindow& w, const std::string& picture, double mean = 0.05);
  // Waits until the installation's file `name` no longer holds `before`.
  // False when it never changed.
  bool waitForChange(const std::string& name, const std::string& before);
  // Ends an editing run with two Esc presses in its editor's window w, and
  // answers its exit code as kvotest::waitForExit.
  int endEditing(const kvotest::XWindow& w);
  // The pieces the plan editor fitted, as its drawing log has them: x1,
  // y1, x2, y2 each.
  std::vector<std::vector<double>> loggedPieces() const;
  // Runs `draw` (a street's keys and clicks) until the drawing log shows
  // pieces, at most four times; the pieces, or none.
  std::vector<std::vector<double>> drawUntilLogged(const std::function<void()>& draw);

  // A key no editor mode and no drive binds, for a key that must do
  // nothing: one that takes the focus a window gets back (',' lists the
  // objects in a box in the sign editor, and turns an indicator on in the
  // drive).
  static constexpr const char* kIdleKey = "Shift_L";

  kvotest::XWindow window;
  pid_t pid = -1;
  // The boxes the run shows on screen: one the test leaves unanswered is
  // closed after a bounded wait.
  kvotest::BoxWatch boxes;

 private:
  bool pictures_;
  std::string screen_;
  kvotest::PrivateDisplay display_;
  std::string program_;
  std::string output_;
};

// A ten-line cluster file of a loopback cluster.
std::string loopCluster(const std::string& role, int port, int id, int slaves, int panels,
                        const std::string& addresses = "127.0.0.1");

// A TCP port on the loopback that was free a moment ago. Another process
// may take it before it is used: callers retry when the bind fails.
int candidatePort();

}  // namespace simtest
