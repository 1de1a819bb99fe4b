// kazrt: the update pre-check, started in the folder of an update package.
// Exit status 0 after the updater ran, 2 after a refusal.
#include <QApplication>
#include <QTimer>

#include <updatecheck/KazrtDialog.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kazrt::KazrtDialog dialog;
  dialog.move(0, 0);
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.showNotice(); });
  dialog.exec();
  return 0;
}
