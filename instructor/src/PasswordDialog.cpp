/*
 * Asks for the trainer password and answers only yes or no. pass() loads the stored password first
 * and shows the dialog only if that worked, so an unusable file is reported before anything is
 * typed. The constructor just builds the form; the comparison is done in pass() after the dialog
 * has closed.
 */
#include "PasswordDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <instructor/TrainerPassword.h>
#include "ExchangeFiles.h"
#include "Messages.h"
#include "Texts.h"

namespace tkr {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(GetMessageText(13));
  auto* lay = new QVBoxLayout(this);
  auto* l = new QLabel(GetMessageText(14), this);
  l->setObjectName(QStringLiteral("1003"));
  lay->addWidget(l);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("1014"));
  edit_->setEchoMode(QLineEdit::Password);
  // Blocks everything but digits while typing. The pattern also matches an empty text, so OK can
  // be pressed with nothing entered and the comparison decides.
  edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
  lay->addWidget(edit_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(GetMessageText(12), this);
  // The buttons carry the names "1" and "2" for OK and Cancel, so they can be looked up without
  // their translated text.
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(GetMessageText(11), this);
  cancel->setObjectName(QStringLiteral("2"));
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
      messageBox(GetMessageText(23));
      return false;
    case TrainerPassword::Status::CannotRead:
      messageBox(GetMessageText(24));
      return false;
    case TrainerPassword::Status::BadTag:
      messageBox(GetMessageText(25));
      return false;
  }
  PasswordDialog d(parent);
  const bool accepted = d.exec() == QDialog::Accepted;
  // The typed text is never shown or logged; it is dropped at once.
  const bool right = accepted && pw.matches(d.edit_->text());
  // Must follow the comparison, which reads the field. It runs after Cancel as well, so text typed
  // before cancelling is dropped too.
  d.edit_->clear();
  if (right) return true;
  if (accepted) messageBox(GetMessageText(15));
  return false;
}

}  // namespace tkr
