/*
 * Holds the panel's shared state, its replaceable user-interface hooks, and the helpers for files
 * in the working folder. Message boxes run from showBox through the hook table to makeMessageBox,
 * or to stderr when no window can be shown. PDF documents go through the openUrl hook to the first
 * viewer found. WorkFolder turns a bare file name into a path for its checks and removals, while
 * writeWhole writes to a path it is given.
 */
#include <instructor/Program.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

#include <kvo/files.h>
#include <kvo/paths.h>
#include "SceneFileDialog.h"

namespace tkr {

// Built on the first call and kept at one address; resetProgramState assigns into it, so
// references taken earlier, such as the one in startRun, see the reset values.
ProgramState& programState() {
  static ProgramState state;
  return state;
}

void resetProgramState() { programState() = ProgramState(); }

namespace {

// A platform that shows no window (offscreen, minimal): a modal box there
// would wait for a click nobody can give.
bool windowSession() {
  // Without an application object the cast gives null, so a message shown before QApplication
  // exists also goes to stderr.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString p = QGuiApplication::platformName();
  return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

UiHooks defaultHooks() {
  UiHooks h;
  h.showBox = [](QWidget* parent, const Box& b) {
    if (!windowSession()) {
      std::fprintf(stderr, "%s: %s\n", b.caption.toUtf8().constData(), b.text.toUtf8().constData());
      std::fflush(stderr);
      return;
    }
    // The temporary unique_ptr lives until exec() returns, so the box is destroyed once it is
    // closed.
    makeMessageBox(parent, b)->exec();
  };
  h.endProcess = [](int status) {
    // _Exit flushes no stdio buffers and runs no destructors or exit handlers, hence the explicit
    // flush first.
    std::fflush(nullptr);
    // Every file that matters is already written whole; leave at once, from
    // whatever dialog is open.
    std::_Exit(status);
  };
  h.openUrl = [](const QUrl& url) { return openInPdfViewer(url); };
  h.chooseFile = [](QWidget* parent, const std::string& root, const QString& title,
                    const std::string& extensions) {
    return SceneFileDialog::choose(parent, root, title, extensions);
  };
  return h;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const Box& b) {
  // Any icon other than Error and Information, Exclamation included, becomes a warning.
  auto box = std::make_unique<QMessageBox>(b.icon == BoxIcon::Error         ? QMessageBox::Critical
                                           : b.icon == BoxIcon::Information ? QMessageBox::Information
                                                                            : QMessageBox::Warning,
                                           b.caption, b.text, QMessageBox::Ok, parent);
  if (b.topmost) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return box;
}

QString findPdfViewer() {
  // The desktop's opener only when it has a PDF viewer to hand the file to:
  // otherwise it may open nothing and still report success.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (!opener.isEmpty() && !mime.isEmpty()) {
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    // Waits at most three seconds for the answer; a timeout, a failing exit code or blank output
    // falls through to the viewers named below.
    if (query.waitForFinished(3000) && query.exitCode() == 0 &&
        !query.readAllStandardOutput().trimmed().isEmpty())
      return opener;
  }
  // Tried in this order, and the first one installed wins.
  for (const char* name : {"evince", "okular", "atril", "xreader", "qpdfview", "zathura", "mupdf",
                           "xpdf", "epdfview", "gv", "firefox", "chromium"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return QString();
}

bool openInPdfViewer(const QUrl& url) {
  const QString viewer = findPdfViewer();
  return !viewer.isEmpty() && QProcess::startDetached(viewer, {url.toLocalFile()});
}

UiHooks& uiHooks() {
  static UiHooks hooks = defaultHooks();
  return hooks;
}

void resetUiHooks() { uiHooks() = defaultHooks(); }

void showBox(QWidget* parent, BoxIcon icon, const QString& caption, const QString& text,
             bool topmost) {
  Box b;
  b.icon = icon;
  b.caption = caption;
  b.text = text;
  b.topmost = topmost;
  uiHooks().showBox(parent, b);
}

// The size test keeps "/" itself: "/run//" becomes "/run", but "/" stays.
WorkFolder::WorkFolder(std::string dir) : dir_(std::move(dir)) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

std::string WorkFolder::path(const std::string& name) const {
  return kvo::findCaseInsensitive(dir_ + "/" + name);
}

bool WorkFolder::readable(const std::string& name) const {
  const std::string p = path(name);
  // On Linux fopen can open a directory for reading, so directories are ruled out first.
  if (kvo::isDirectory(p)) return false;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool WorkFolder::exists(const std::string& name) const { return kvo::fileExists(path(name)); }

void WorkFolder::remove(const std::string& name) const {
  const std::string p = path(name);
  // std::remove would also delete an empty directory. Its result is ignored, so a missing file
  // passes silently.
  if (!kvo::isDirectory(p)) std::remove(p.c_str());
}

WriteResult writeWhole(const std::string& path, const std::string& data) {
  kvo::AtomicFile f(path);
  if (!f.ok()) return WriteResult::OpenFailed;
  // Data counts as written only after commit succeeds; startRun shows a different message for
  // OpenFailed than for WriteFailed.
  if (!f.write(data) || !f.commit()) return WriteResult::WriteFailed;
  return WriteResult::Ok;
}

}  // namespace tkr
