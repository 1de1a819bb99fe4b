/*
 * Lets the user pick one of three times of day and keeps the pick in two files of one digit each.
 * The constructor turns the files into an index from 0 to 2, the list's chosen signal changes it,
 * and accept() writes it back. A 0 in tkrmode4.out is day; with a 1 there, tkrmod4a.out decides
 * between evening (1) and night (0).
 */
#include "DayTimeDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ChoiceList.h"
#include "ExchangeFiles.h"

namespace tkr {

namespace {
const char* const kTimes[3] = {"Дневное время", "Вечернее время", "Ночное время"};

// A missing file, a file without lines and an empty first line all answer false.
bool firstCharIsOne(const std::string& path) {
  auto l = readLines(path, 75, 1);
  return l && !l->empty() && !(*l)[0].empty() && (*l)[0][0] == '1';
}
}  // namespace

DayTimeDialog::DayTimeDialog(const std::string& dir, QWidget* parent) : QDialog(parent), dir_(dir) {
  setWindowTitle(QStringLiteral("Время суток"));
  auto* lay = new QVBoxLayout(this);
  list_ = new ChoiceList({}, {1.0}, this);
  list_->setObjectName(QStringLiteral("1030"));
  list_->setRows({{QString::fromUtf8(kTimes[0])}, {QString::fromUtf8(kTimes[1])},
                  {QString::fromUtf8(kTimes[2])}});
  lay->addWidget(list_);
  auto* l1003 = new QLabel(QStringLiteral("Выбранный режим:"), this);
  l1003->setObjectName(QStringLiteral("1003"));
  lay->addWidget(l1003);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("1014"));
  edit_->setReadOnly(true);
  lay->addWidget(edit_);
  addOkCancel(this, lay, QStringLiteral("Выбрать"));

  if (firstCharIsOne(inDir(dir_, "tkrmode4.out"))) {
    choice_ = 2;
    if (firstCharIsOne(inDir(dir_, "tkrmod4a.out"))) choice_ = 1;
  }
  edit_->setText(QString::fromUtf8(kTimes[choice_]));
  list_->setHot(choice_);
  connect(list_, &ChoiceList::chosen, this, [this](int row) {
    choice_ = row;
    edit_->setText(QString::fromUtf8(kTimes[row]));
  });
}

void DayTimeDialog::accept() {
  // Day leaves tkrmod4a.out alone, as the constructor ignores it then. Writing it first means that
  // a failure here leaves tkrmode4.out untouched.
  if (choice_ != 0 &&
      !writeSettingsValues(inDir(dir_, "tkrmod4a.out"), "tkrmod4a.out", {choice_ == 1 ? 1 : 0})) {
    QDialog::reject();
    return;
  }
  if (!writeSettingsValues(inDir(dir_, "tkrmode4.out"), "tkrmode4.out", {choice_ == 0 ? 0 : 1})) {
    QDialog::reject();
    return;
  }
  QDialog::accept();
}

}  // namespace tkr
