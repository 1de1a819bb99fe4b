#pragma once
// A program's window on the test's X display, found by its name and driven
// by keys as a user drives it (xdotool), with pictures of it (ImageMagick).
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

namespace kvotest {

// What driving a window needs that this machine lacks, "" when nothing: a
// display and xdotool, and with pictures ImageMagick's import and convert.
std::string windowDriveLacks(bool pictures);

// Every line a program writes to its standard output; empty when it cannot
// run or fails.
std::vector<std::string> outputLines(const std::string& program, const std::vector<std::string>& args);

// Waits s seconds of wall time: the gap a user leaves between two keys.
void sleepFor(double s);

// The first line a program writes to its standard output, blanks at its
// end dropped; "" when it cannot run or fails.
std::string firstLine(const std::string& program, const std::vector<std::string>& args);

// The mean of a picture after ImageMagick's operations (none: the picture
// itself); 0 when it cannot be read.
double pictureMean(const std::string& picture, const std::vector<std::string>& operations = {});

// An X server of the test's own, a virtual screen of the size given, made
// the display of the test and of the programs it starts for its lifetime.
// Nothing else opens windows on it, so no other program takes the focus,
// and a small screen keeps the frames of a software-drawn run quick on a
// loaded machine.
class PrivateDisplay {
 public:
  PrivateDisplay() = default;
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  // Starts it ("640x480"); false when no server came up, DISPLAY unchanged.
  bool start(const std::string& size);
  // Ends it, as a server that goes away under its clients, and gives the
  // display back.
  void stop();

 private:
  pid_t pid_ = -1;
  std::string before_;
  bool hadDisplay_ = false;
};

class XWindow {
 public:
  // Waits until a visible window named exactly `name` shows, the programs'
  // progress measured by evidence, idling between looks. False when none
  // showed. Every key sent gives it the focus first.
  bool find(const std::string& name, const std::vector<std::string>& evidence,
            const std::function<void(double)>& idle = sleepFor);
  // The same for a program with several windows of one name: waits until
  // count show and takes the newest (the one made last) that is not
  // `other`.
  bool findNewest(const std::string& name, std::size_t count, const std::vector<std::string>& evidence,
                  const std::string& other = "", const std::function<void(double)>& idle = sleepFor);
  const std::string& id() const { return id_; }
  // The window's size in pixels; false when it cannot be asked.
  bool size(int& width, int& height) const;

  // xdotool actions in one call ("keyup Up keydown Down"): they reach the
  // window together, so the program sees them in the same frame.
  void keys(const std::string& actions) const;
  void key(const std::string& k) const { keys("key " + k); }
  void hold(const std::string& k, double s) const;
  // Two Esc presses, which end a run.
  void escapeTwice() const;
  // Ends the program's run by two Esc presses and waits for it as
  // waitForExit does; answers as waitForExit.
  int endWithEscapes(pid_t pid, const std::vector<std::string>& evidence) const;
  // A picture of the window into path; a capture that hangs (the X server
  // held by another client) is given up. False when none was made.
  bool picture(const std::string& path) const;

 private:
  std::string id_;
};

}  // namespace kvotest

// Ends a test that cannot drive a window here (no display, no xdotool, with
// pictures no ImageMagick): a failure where a graphics run was promised, a
// skip elsewhere.
#define KVO_NEEDS_WINDOW_DRIVE(pictures)                                           \
  do {                                                                             \
    const std::string kvoLacks = ::kvotest::windowDriveLacks(pictures);           \
    if (!kvoLacks.empty()) KVO_NO_GL("driving a window needs " + kvoLacks);       \
  } while (0)
