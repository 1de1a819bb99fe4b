#pragma once
// An editing run of the demo town in the editor view's window, driven as an
// author drives it: keys, clicks, and the boxes it asks on screen.
#include <string>

#include "program_util.h"

namespace simtest {

class EditorRun : public WindowDrive {
 protected:
  EditorRun() : WindowDrive(true, "1024x768") {}

  // The editor's window once it shows more than its backdrop.
  void waitForEditor(const std::string& program, const std::string& picture);
  // The number of the last frame the run drew, from its frame log (the run
  // started with KVO_TEST_VIEW_LOG=views.txt).
  long lastFrame() const;
  // Waits until the run has drawn n frames more: a key or click sent
  // before has been taken.
  void frames(int n);
  void press(const std::string& k, int n = 2);
  void click(int x, int y);

  // Sends key k; when the run asks a box titled `title` before it has drawn
  // two frames more, a picture of the box goes to `shot` (when given) and
  // the box is answered with `answer` (a key: Return, Escape). True when a
  // box was answered.
  bool pressAnswering(const std::string& k, const std::string& title, const std::string& answer,
                      const std::string& shot = "");
  // Waits for the box titled `title` (false when none shows), pictures it
  // into `shot` when given, answers it with `answer` and waits until it
  // has gone. Boxes stand only while the test answers them (see boxes).
  bool answerBox(const std::string& title, const std::string& answer, const std::string& shot = "");

  kvotest::XWindow editor;
};

}  // namespace simtest
