/*
 * Lets the trainer pick one of seven cars and opens the dynamics dialog for it. exec asks for the
 * password before showing anything; a car button then records its number and runs a nested modal
 * dialog, after which this list is still open for another car.
 */
#include "CarChoiceDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "DynamicsDialog.h"
#include "PasswordDialog.h"

namespace tkr {

CarChoiceDialog::CarChoiceDialog(const std::string& dir, QWidget* parent) : QDialog(parent), dir_(dir) {
  setWindowTitle(QStringLiteral("Выберите модель учебного автомобиля"));
  auto* lay = new QVBoxLayout(this);
  const struct {
    int id;
    const char* text;
  } cars[7] = {{1000, " ВАЗ-2107 "},          {1001, " Мерседес А140 красный"},
               {1002, " Мерседес А140 желтый"}, {1005, " VW Туарег TDI синий"},
               {1007, " VW Туарег TDI вишня"},  {1009, " Мазда6 1.8 красный"},
               {1011, " Мазда6 1.8 синий"}};
  for (int i = 0; i < 7; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(cars[i].text), this);
    b->setObjectName(QString::number(cars[i].id));
    lay->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, i] {
      // Car numbers start at 1, so 0 means none chosen: the button with id 1005 has i = 3 and
      // gives car 4.
      car_ = i + 1;
      DynamicsDialog d(car_, dir_, this);
      d.exec();
    });
  }
  auto* back = new QPushButton(QStringLiteral("Возврат"), this);
  back->setObjectName(QStringLiteral("2"));
  lay->addWidget(back);
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

int CarChoiceDialog::exec() {
  if (!PasswordDialog::pass(dir_, parentWidget())) return QDialog::Rejected;
  car_ = 0;
  return QDialog::exec();
}

}  // namespace tkr
