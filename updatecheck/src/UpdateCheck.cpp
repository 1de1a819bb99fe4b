#include "UpdateCheck.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/process.h>

namespace kazrt {

namespace {
BoxSink g_sink;

const QString kRefusalCaption = QStringLiteral("   ОШИБКА в программе установки   ");

std::string inDir(const std::string& dir, const char* name) {
  return dir.empty() || dir == "." ? std::string(name) : dir + "/" + name;
}

// A line as a C stream hands it out with a buffer of 258 bytes.
std::optional<std::string> nextLine(kvo::LineReader& in) {
  std::string line;
  if (!in.next(258, line)) return std::nullopt;
  return line;
}

using kvo::stripLineEnd;

// A version as a decimal number: blanks, a sign, digits with a point. Not
// "inf", "nan" or a hexadecimal number, which strtod would take: they are
// not comparable versions.
std::optional<double> decimalPrefix(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  std::size_t digits = 0;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++digits;
  if (j < s.size() && s[j] == '.') ++j;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++digits;
  if (digits == 0) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const std::string number = s.substr(i, j - i);
  const double v = std::strtod(number.c_str(), &end);
  if (end == number.c_str() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The required version of record 2: its decimal prefix, 0 when it starts
// with no number (any installation will do, as the C library reads it);
// nothing for "inf" or "nan", with which no version compares.
std::optional<double> requiredVersion(const std::string& s) {
  if (const auto v = decimalPrefix(s)) return v;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  if (end != s.c_str()) return std::nullopt;
  return 0.0;
}

// The installation folder as the package names it: a folder on a drive
// ("D:\..."), never with ".." in it, so the package cannot point the checks
// and the copy anywhere else.
bool driveFolder(const std::string& folder) {
  if (folder.size() < 3 || !std::isalpha(static_cast<unsigned char>(folder[0])) ||
      folder[1] != ':' || (folder[2] != '\\' && folder[2] != '/'))
    return false;
  return kvo::isContainedName(folder.substr(3).empty() ? std::string("x") : folder.substr(3));
}

QString local(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
}  // namespace

void showBox(const QString& caption, const QString& text, Icon icon) {
  if (g_sink) {
    g_sink(caption, text, icon);
    return;
  }
  if (windowSession()) {
    makeMessageBox(caption, text, icon)->exec();
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
  std::fflush(stderr);
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString& caption, const QString& text, Icon icon) {
  auto box = std::make_unique<QMessageBox>(icon == Icon::Information   ? QMessageBox::Information
                                           : icon == Icon::Exclamation ? QMessageBox::Warning
                                                                       : QMessageBox::Critical,
                                           caption, text, QMessageBox::Ok);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  return box;
}

void setBoxSink(BoxSink sink) { g_sink = std::move(sink); }

bool windowSession() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  const QString p = QGuiApplication::platformName();
  return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

UpdateCheck::UpdateCheck(std::string packageDir) : pkg_(std::move(packageDir)) {}

bool UpdateCheck::refuse(const QString& text) {
  showBox(kRefusalCaption, text, Icon::Exclamation);
  return false;
}

bool UpdateCheck::run() {
  std::string checker;
  kvo::ReadFault fault;
  // A file that is there but refused unread (no regular file, too large)
  // has no record to read.
  if (!kvo::readFile(inDir(pkg_, "checker.txt"), checker, kvo::kTextFileLimit, &fault) &&
      fault == kvo::ReadFault::Missing)
    return refuse(QStringLiteral("Программа не может найти установочный файл.   "));
  kvo::LineReader lines(checker);
  const auto r1 = nextLine(lines);
  const auto r2 = r1 ? nextLine(lines) : std::nullopt;
  const auto r3 = r2 ? nextLine(lines) : std::nullopt;
  if (!r1) return refuse(QStringLiteral("Программа не может прочитать запись №1 из установочного файла.   "));
  if (r1->size() >= 76) return refuse(QStringLiteral("Неправильная структура записи №1 в установочном файле.   "));
  const std::string folder = stripLineEnd(*r1);
  if (!r2) return refuse(QStringLiteral("Программа не может прочитать запись №2 из установочного файла.   "));
  if (r2->size() >= 76) return refuse(QStringLiteral("Неправильная структура записи №2 в установочном файле.   "));
  const std::string required = stripLineEnd(*r2);
  if (!r3) return refuse(QStringLiteral("Программа не может прочитать запись №3 из установочного файла.   "));

  const QString qFolder = local(folder);
  const QString wrongPath = QStringLiteral(
      "Программа не может продолжить работу из-за неправильного пути к установочной папке:    \n\n%1");
  if (!driveFolder(folder)) return refuse(wrongPath.arg(qFolder));
  auto inFolder = [&](const char* name) { return kvo::nativePath(folder + name); };
  auto present = [&](const char* name) {
    std::FILE* p = std::fopen(inFolder(name).c_str(), "rb");
    if (p) std::fclose(p);
    return p != nullptr;
  };

  if (!present("start.exe"))
    return refuse(QStringLiteral(
                      "ВНИМАНИЕ!\n\nВозможно это обновление предназначено для другой версии "
                      "программы тренажера, т.к. программа не может найти следующий файл в "
                      "установочной папке:\n\n%1")
                      .arg(qFolder + QStringLiteral("start.exe")));

  const bool wk = present("WK012.dll"), usb = present("usbdll.dll"),
             us4 = present("us4analogdll.dll"), com = present("comdll.dll");
  const QString cannot = QStringLiteral("Программа не может продолжить работу, т.к. в установочной папке:\n\n%1\n\n");
  if (wk && (com || us4 || usb))
    return refuse(cannot.arg(qFolder) + QStringLiteral("были обнаружены несовместимые устройства соединения.   "));
  if (!wk && us4 && usb)
    return refuse(cannot.arg(qFolder) +
                  QStringLiteral("было обнаружено два несовместимых устройства соединения: "
                                 "us4analogdll.dll и usbdll.dll   "));

  std::string vernum;
  if (!kvo::readFile(inFolder("__vernum.dat"), vernum, kvo::kTextFileLimit, &fault) &&
      fault == kvo::ReadFault::Missing)
    return refuse(cannot.arg(qFolder) + QStringLiteral("не найден файл __vernum.dat   "));
  kvo::LineReader verLines(vernum);
  const auto verLine = nextLine(verLines);
  if (!verLine)
    return refuse(cannot.arg(qFolder) + QStringLiteral("возникла ошибка при чтении файла __vernum.dat   "));
  const auto installed = decimalPrefix(stripLineEnd(*verLine));
  const auto needed = requiredVersion(required);
  if (!installed || !needed || !(*installed >= *needed))
    return refuse(cannot.arg(qFolder) +
                  QStringLiteral("находится программа с меньшим номером версии, чем необходимо "
                                 "для данного обновления\n(нужна программа версии %1).")
                      .arg(local(required)));

  const char drive = folder[0];
  if (drive == 'C' || drive == 'c') return runUpdater("qvuser-update.exe");
  if (drive == 'D' || drive == 'd') {
    if (!runUpdater("qv-update.exe")) return false;
    // Not reported when it fails, as before.
    kvo::copyFile(inDir(pkg_, "Manual.pdf"), kvo::nativePath("C:\\sys_pemo\\qv_pdf\\Manual.pdf"));
    return true;
  }
  return refuse(wrongPath.arg(qFolder));
}

bool UpdateCheck::runUpdater(const std::string& program) {
  // The console form of the package runs the updater with its output shown;
  // otherwise it runs without one. Either way it starts directly, never
  // through a command interpreter.
  kvo::ProcessOptions opts;
  opts.workDir = pkg_ == "." ? std::string() : pkg_;
  opts.stdoutToNull = !kvo::fileExists(inDir(pkg_, "_____con.txt"));
  // A path with a folder part: the package's own program, never one found on
  // the search path.
  const std::string path = kvo::findCaseInsensitive((pkg_.empty() ? std::string(".") : pkg_) + "/" + program);
  const pid_t pid = kvo::startProcess(path, {}, opts);
  if (pid < 0) {
    const int err = kvo::fileExists(path) ? EACCES : ENOENT;
    showBox(QStringLiteral("TUKTEM"), QStringLiteral("CreateProcess failed (%1)").arg(err), Icon::Error);
    return false;
  }
  // An updater that fails or is killed has not updated the installation:
  // that is no success, and the manual of the new version is not copied.
  const int status = kvo::waitProcess(pid);
  if (status != 0) {
    showBox(kRefusalCaption,
            QStringLiteral("Программа обновления %1 завершилась с ошибкой (код %2).   ")
                .arg(QString::fromStdString(program))
                .arg(status),
            Icon::Exclamation);
    return false;
  }
  return true;
}

}  // namespace kazrt
