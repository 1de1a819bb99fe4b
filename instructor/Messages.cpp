/*
 * Carries the program's messages and exit code out of the process. A box goes to the sink if one
 * is set, else to a modal window, else to standard error; the exit path reports its own failed
 * write the same way. Sink, hook and folder are shared globals, so their setters must run before
 * the box or exit they should affect.
 */
#include "Messages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

#include "TextFiles.h"
#include "kvo/files.h"

namespace tkr {

namespace {
BoxSink g_sink;
EndHook g_endHook;
std::string g_workFolder = ".";

// The cast also gives null for a plain QCoreApplication, which cannot show widgets.
bool windowSession() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  const QString p = QGuiApplication::platformName();
  return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}
}  // namespace

QString programCaption() { return QStringLiteral("Сообщение программы \"Зельварин\""); }

void showBox(const QString& text, BoxIcon icon, const QString& caption) {
  if (g_sink) {
    g_sink(caption, text, icon);
    return;
  }
  if (windowSession()) {
    QMessageBox box(icon == BoxIcon::Information   ? QMessageBox::Information
                    : icon == BoxIcon::Exclamation ? QMessageBox::Warning
                                                   : QMessageBox::Critical,
                    caption, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
}

void setBoxSink(BoxSink sink) { g_sink = std::move(sink); }

bool writeRunCode(const std::string& dir, int code) {
  return kvo::writeFileAtomic(inDir(dir, "tkr_out.txt"), std::to_string(code));
}

void endProgram(int code) {
  if (!writeRunCode(g_workFolder, code))
    showBox(QStringLiteral("ОШИБКА\nПрограмма не может открыть для записи файл \"tkr_out.txt\".   "));
  if (g_endHook) {
    // A hook that returns hands control back to the caller, which must then stop its own work.
    g_endHook(code);
    return;
  }
  std::exit(0);
}

void setEndHook(EndHook hook) { g_endHook = std::move(hook); }

void setWorkFolder(const std::string& dir) { g_workFolder = dir.empty() ? "." : dir; }
const std::string& workFolder() { return g_workFolder; }

}  // namespace tkr
