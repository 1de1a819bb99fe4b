#pragma once
// The Qt application a dialog test shows its dialogs in, drawing off
// screen.
#include <stdlib.h>

#include <string>

#include <QApplication>

namespace toolstest {

class OffscreenApp {
 public:
  explicit OffscreenApp(const char* name) : name_(offscreen(name)), argv_{name_.data(), nullptr}, app_(argc_, argv_) {}

 private:
  // The platform is chosen before the application is made.
  static std::string offscreen(const char* name) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return name;
  }

  std::string name_;
  int argc_ = 1;
  char* argv_[2];
  QApplication app_;
};

}  // namespace toolstest
