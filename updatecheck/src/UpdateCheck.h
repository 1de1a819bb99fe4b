#pragma once
// Checks an installation before the updater of an update package runs: the
// package's "checker.txt" names the installation folder and the lowest
// installed version it updates; the installation must hold "start.exe", a
// usable combination of connection-device libraries and "__vernum.dat".
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace kazrt {

enum class Icon { Information, Exclamation, Error };
using BoxSink = std::function<void(const QString& caption, const QString& text, Icon icon)>;
// Where boxes go: a modal box in a window session, standard error headless;
// tests install a sink.
void showBox(const QString& caption, const QString& text, Icon icon);
// A session whose windows someone sees: not the offscreen or minimal
// platform.
bool windowSession();
void setBoxSink(BoxSink sink);
// The top-most modal box shown in a window session, not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const QString& caption, const QString& text, Icon icon);

class UpdateCheck {
 public:
  // packageDir: the update package (the program's current folder).
  explicit UpdateCheck(std::string packageDir = ".");

  // Runs the checks and the updater. True when the updater ran and ended
  // with 0 (and, for a drive-D installation, the manual was copied); false
  // after a refusal or a failed updater, with its box shown.
  bool run();

  // Starts the updater program of the package and waits for it; false, with
  // its box, when it could not be started, ended with a status other than 0
  // or was killed.
  bool runUpdater(const std::string& program);

 private:
  bool refuse(const QString& text);
  std::string pkg_;
};

}  // namespace kazrt
