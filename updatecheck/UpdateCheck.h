#pragma once
// Checks an installation before the updater of an update package runs: the
// package's "checker.txt" names the installation folder and the lowest
// installed version it updates; the installation must hold "start.exe", a
// usable combination of connection-device libraries and "__vernum.dat".
#include <QString>

#include <functional>
#include <string>

namespace kazrt {

enum class Icon { Information, Exclamation, Error };
using BoxSink = std::function<void(const QString& caption, const QString& text, Icon icon)>;
// Where boxes go: a modal box in a window session, standard error headless;
// tests install a sink.
void showBox(const QString& caption, const QString& text, Icon icon);
void setBoxSink(BoxSink sink);

class UpdateCheck {
 public:
  // packageDir: the update package (the program's current folder).
  explicit UpdateCheck(std::string packageDir = ".");

  // Runs the checks and the updater. True when the updater ran (and, for a
  // drive-D installation, the manual was copied); false after a refusal or a
  // failed start, with its box shown and nothing changed.
  bool run();

  // Starts the updater program of the package and waits for it; false when
  // it could not be started.
  bool runUpdater(const std::string& program);

 private:
  bool refuse(const QString& text);
  std::string pkg_;
};

}  // namespace kazrt
