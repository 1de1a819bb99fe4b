/*
 * Asks for the trainer password and tells the caller whether to go on. The stored password is
 * loaded first, so a file that cannot be used ends the program before any prompt appears.
 * Otherwise the entry is compared once: a match returns true, while a wrong entry or a cancel ends
 * the program with code 0. There is no second try.
 */
#include "PasswordDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "Messages.h"
#include "TextFiles.h"
#include "TrainerPassword.h"

namespace tkr {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Ввод пароля тренера"));
  auto* lay = new QVBoxLayout(this);
  auto* l = new QLabel(QStringLiteral("Пожалуйста, введите пароль:"), this);
  l->setObjectName(QStringLiteral("c1003"));
  lay->addWidget(l);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("c1014"));
  edit_->setEchoMode(QLineEdit::Password);
  // The pattern also accepts an empty field, so OK can arrive with no digits; matches then answers
  // false.
  edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
  lay->addWidget(edit_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("ОК"), this);
  ok->setObjectName(QStringLiteral("c1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
  cancel->setObjectName(QStringLiteral("c2"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool PasswordDialog::pass(const std::string& dir, QWidget* parent) {
  const TrainerPassword pw = TrainerPassword::load(inDir(dir, "tkrdat01.bin"));
  switch (pw.status()) {
    case TrainerPassword::Status::Ok:
      break;
    case TrainerPassword::Status::CannotOpen:
      showBox(QStringLiteral("ОШИБКА\nПрограмма не может открыть для чтения файл \"tkrdat01.bin\".   "));
      endProgram(0);
      // Needed when an end hook is set: endProgram then returns, and without this line the prompt
      // would still open.
      return false;
    case TrainerPassword::Status::CannotRead:
      showBox(QStringLiteral("ОШИБКА\nПрограмма не может прочитать файл \"tkrdat01.bin\".   "));
      endProgram(0);
      return false;
    case TrainerPassword::Status::BadTag:
      showBox(QStringLiteral("ОШИБКА\nНарушена структура файла \"tkrdat01.bin\".   "));
      endProgram(0);
      return false;
  }
  PasswordDialog d(parent);
  const bool accepted = d.exec() == QDialog::Accepted;
  // The typed text is never shown or logged; it is dropped at once.
  const bool right = accepted && pw.matches(d.edit_->text());
  d.edit_->clear();
  if (right) return true;
  // Cancel skips this box but still reaches endProgram below.
  if (accepted) showBox(QStringLiteral("Пароль неправильный"));
  endProgram(0);
  return false;
}

}  // namespace tkr
