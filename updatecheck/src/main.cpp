// kazrt: the update pre-check, started in the folder of an update package.
// Exit status 0 after the updater ran, 2 after a refusal.
#include <QApplication>
#include <QTimer>

#include <updatecheck/KazrtDialog.h>

#include "UpdateCheck.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The check waits for its OK button: without a window nobody can press
  // it, and the program would never end.
  if (!kazrt::windowSession()) {
    kazrt::showBox(QStringLiteral("   ОШИБКА в программе установки   "),
                   QStringLiteral("Программа обновления работает только в окне: проверка не выполнена.   "),
                   kazrt::Icon::Exclamation);
    return 2;
  }
  kazrt::KazrtDialog dialog;
  dialog.move(0, 0);
  QTimer::singleShot(0, &dialog, [&dialog] { dialog.showNotice(); });
  dialog.exec();
  return 0;
}
