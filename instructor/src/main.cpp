// tkr05: the instructor's set-up program. Started by the launcher in the
// simulator's working folder; it tells the launcher what to do next through
// "tkr_out.txt" there.
#include <QApplication>
#include <QDir>

#include <instructor/MainPanelDlg.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("tkr05");
  tkr::SetupPanelApp setup;
  return setup.InitInstance(QDir::currentPath().toStdString());
}
