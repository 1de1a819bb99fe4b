#pragma once
// One application object for the Qt suites, made on first use (never at
// static initialisation: test discovery runs the binaries at build time) on
// the offscreen platform.
#include <QApplication>
#include <QByteArray>

#include <cstdlib>

namespace kvotest {

inline QApplication* qtApp() {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kvotest";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

}  // namespace kvotest
