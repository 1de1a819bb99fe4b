#pragma once
// Program-wide state of the set-up program, its working folder, and the few
// places where it meets the desktop (message boxes, ending the process,
// opening the help file, choosing a scene), which tests replace.
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace tkr {

// Values that live as long as the program and are shared by its dialogs.
struct ProgramState {
  bool traineeRun = false;  // db1.out holds a complete trainee identity
  int runCode = 0;          // the code START decided
  // The route pair written for the simulator, and the four route-display
  // switches behind it.
  int routeMode = 0;
  int routeFlag = 0;
  int useNavigator = 1;
  int showRouteOnNavigator = 1;
  int useList = 1;
  int highlightStreet = 1;
};
ProgramState& programState();
void resetProgramState();

enum class BoxIcon { Exclamation, Error, Information };

struct Box {
  BoxIcon icon = BoxIcon::Exclamation;
  QString caption;
  QString text;
  bool topmost = false;
};

struct UiHooks {
  // Shows a modal message box; on a platform without windows (offscreen,
  // minimal) its caption and text go to standard error instead.
  std::function<void(QWidget* parent, const Box& box)> showBox;
  // Ends the process at once with the given status (does not return in the
  // program).
  std::function<void(int status)> endProcess;
  // Opens a PDF document in a viewer; false when there is none or it cannot
  // start.
  std::function<bool(const QUrl& url)> openUrl;
  // Lets the user choose a file under nativeRoot whose name matches the
  // extension list; answers its name relative to the root ('/' separated),
  // empty when cancelled.
  std::function<std::string(QWidget* parent, const std::string& nativeRoot,
                            const QString& title, const std::string& extensions)>
      chooseFile;
};
UiHooks& uiHooks();
void resetUiHooks();

void showBox(QWidget* parent, BoxIcon icon, const QString& caption, const QString& text,
             bool topmost = false);
// The modal box the program shows for a box, not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const Box& box);

// The program that shows PDF files here: the desktop's opener when it knows
// a viewer for PDF, else the first known viewer on the search path; empty
// when there is none.
QString findPdfViewer();
// Starts the viewer on a local file, not waiting for it; false when there
// is no viewer or it cannot start.
bool openInPdfViewer(const QUrl& url);

// The working folder: the exchange files with the simulator live here.
class WorkFolder {
 public:
  explicit WorkFolder(std::string dir);
  const std::string& dir() const { return dir_; }
  // Native path of a file of the folder, found case-insensitively.
  std::string path(const std::string& name) const;
  // True when the file can be opened for reading.
  bool readable(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Deletes a file; a missing file is no error.
  void remove(const std::string& name) const;

 private:
  std::string dir_;
};

enum class WriteResult { Ok, OpenFailed, WriteFailed };
// Writes a file whole: either the old file stays or the new one replaces it.
WriteResult writeWhole(const std::string& path, const std::string& data);

}  // namespace tkr
