#include "tkr_fixture.h"

#include <QApplication>

#include <cstdlib>

#include "kvo/files.h"
#include "kvo/paths.h"

namespace kvotest {

void ensureQtApp(const char* platform) {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", platform);
  static int argc = 1;
  static char name[] = "tkr05_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

void Tkr05Test::SetUp() {
  ensureQtApp("offscreen");
  ::setenv("KVO_DRIVE_D", (dir_ / "drive_d").c_str(), 1);
  ::setenv("KVO_DRIVE_C", (dir_ / "drive_c").c_str(), 1);
  kvo::resetPathRoots();
  tkr::resetProgramState();
  tkr::resetUiHooks();
  tkr::UiHooks& h = tkr::uiHooks();
  h.showBox = [this](QWidget*, const tkr::Box& b) { boxes.push_back(b); };
  h.endProcess = [this](int status) { exits.push_back(status); };
  h.openUrl = [this](const QUrl& url) {
    urls.push_back(url);
    return true;
  };
  h.chooseFile = [this](QWidget*, const std::string& root, const QString&, const std::string&) {
    chooserRoots.push_back(root);
    return nextChoice;
  };
}

void Tkr05Test::TearDown() {
  tkr::resetUiHooks();
  ::unsetenv("KVO_DRIVE_D");
  ::unsetenv("KVO_DRIVE_C");
  kvo::resetPathRoots();
}

void Tkr05Test::put(const std::string& name, const std::string& text) const {
  const std::string path = dir_ / name;
  const size_t slash = path.rfind('/');
  kvo::makeDirs(path.substr(0, slash));
  writeText(path, text);
}

std::string Tkr05Test::get(const std::string& name) const { return readText(dir_ / name); }

bool Tkr05Test::has(const std::string& name) const { return kvo::fileExists(dir_ / name); }

void Tkr05Test::block(const std::string& name) const { kvo::makeDirs(dir_ / name); }

}  // namespace kvotest
