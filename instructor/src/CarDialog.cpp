/*
 * Shows seven cars in a list and stores the chosen one as an index in "tkrmode2.out". The
 * constructor fills the list from kCars, then reads the file to preselect a car; choosing a row
 * updates choice_ and the display through show, and accept writes choice_ back. List rows,
 * pictures_, choice_ and the file share one index, 0 to 6.
 */
#include "CarDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "ChoiceList.h"
#include "Messages.h"
#include "ExchangeFiles.h"

namespace tkr {

namespace {
struct Car {
  const char* model;
  const char* drive;
  const char* body;
  const char* colour;
  // Becomes the object name of the car's picture label.
  int picture;
};
// The position in this table is the number saved in the file, so reordering the rows would change
// which car an existing file selects.
const Car kCars[7] = {
    {"ВАЗ 2107", "заднеприводный", "седан", "белый", 1034},
    {"Мерседес А-140", "переднеприводный", "универсал", "красный", 1033},
    {"Мерседес А-140", "переднеприводный", "универсал", "желтый", 1035},
    {"VW Туарег  TDI", "полноприводный", "внедорожник", "синий", 1036},
    {"VW Туарег  TDI", "полноприводный", "внедорожник", "вишня", 1037},
    {"Мазда6 1.8", "переднеприводный", "седан", "красный", 1038},
    {"Мазда6 1.8", "переднеприводный", "седан", "синий", 1039},
};
}  // namespace

CarDialog::CarDialog(const std::string& dir, QWidget* parent) : QDialog(parent), dir_(dir) {
  setWindowTitle(QStringLiteral("Автомобили"));
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  top->addLayout(left, 3);
  auto* l1003 = new QLabel(QStringLiteral("Легковые"), this);
  l1003->setObjectName(QStringLiteral("1003"));
  left->addWidget(l1003);
  list_ = new ChoiceList({QStringLiteral("Модель"), QStringLiteral("Привод"),
                          QStringLiteral("Тип кузова"), QStringLiteral("Цвет")},
                         {0.25, 0.33, 0.25, 0.17}, this);
  list_->setObjectName(QStringLiteral("1030"));
  std::vector<QStringList> rows;
  for (const Car& c : kCars)
    rows.push_back({QString::fromUtf8(c.model), QString::fromUtf8(c.drive),
                    QString::fromUtf8(c.body), QString::fromUtf8(c.colour)});
  list_->setRows(rows);
  left->addWidget(list_);
  auto* l1004 = new QLabel(QStringLiteral("Выбранная модель автомобиля:"), this);
  l1004->setObjectName(QStringLiteral("1004"));
  left->addWidget(l1004);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("1014"));
  edit_->setReadOnly(true);
  left->addWidget(edit_);
  addOkCancel(this, left, QStringLiteral("Выбрать"));

  // The car pictures: one frame per car, only the chosen one shown.
  for (int i = 0; i < 7; ++i) {
    pictures_[i] = new QLabel(QString::fromUtf8(kCars[i].model) + QStringLiteral("\n") +
                                  QString::fromUtf8(kCars[i].colour),
                              this);
    pictures_[i]->setObjectName(QString::number(kCars[i].picture));
    pictures_[i]->setAlignment(Qt::AlignCenter);
    pictures_[i]->setFrameShape(QFrame::Box);
    pictures_[i]->setMinimumSize(200, 265);
    pictures_[i]->hide();
    top->addWidget(pictures_[i], 2);
  }

  const std::string path = inDir(dir_, "tkrmode2.out");
  const SettingsValues v = readSettingsValues(path, 2);
  // A car number without a car folder would start the simulator with none.
  if (v.bad || (v.values.size() > 1 && v.values[1] > 6)) {
    messageBox(QStringLiteral("ОШИБКА\nНеправильная структура файла \"tkrmode2.out\".   "));
    // Deleted so that the rejected values cannot be read again.
    std::remove(path.c_str());
    show(-1);
  } else {
    if (v.values.size() > 1) choice_ = static_cast<int>(v.values[1]);
    show(choice_);
  }
  connect(list_, &ChoiceList::chosen, this, [this](int row) {
    choice_ = row;
    show(row);
  });
  // The dialog's own size: the list beside a picture, each column's text
  // whole (the list asks for more when its font needs it).
  resize(dialogUnits(this, 480, 318));
}

// Takes a kCars index; a value outside it, such as -1, clears the text and hides all the pictures.
// The name hides QWidget::show() for calls made on a CarDialog.
void CarDialog::show(int car) {
  if (car >= 0 && car < 7) {
    const Car& c = kCars[car];
    // The four-argument arg fills the places in one pass, so a percent sign in a car text would
    // not be taken for another place.
    edit_->setText(QStringLiteral("%1,  %2,  %3,  %4")
                       .arg(QString::fromUtf8(c.model), QString::fromUtf8(c.drive),
                            QString::fromUtf8(c.body), QString::fromUtf8(c.colour)));
    edit_->setCursorPosition(0);  // the model first when the text is wider than the field
  } else {
    edit_->clear();
  }
  list_->setHot(car);
  for (int i = 0; i < 7; ++i) pictures_[i]->setVisible(i == car);
}

void CarDialog::accept() {
  // The choice goes second, where the constructor reads it: the last row gives {1, 6}. A failed
  // write closes the dialog as rejected, so the caller does not take the car as saved.
  if (!writeSettingsValues(inDir(dir_, "tkrmode2.out"), "tkrmode2.out", {1, choice_})) {
    QDialog::reject();
    return;
  }
  QDialog::accept();
}

}  // namespace tkr
