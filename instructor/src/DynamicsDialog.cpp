/*
 * Edits seven speed coefficients and a stall switch for one training car, stored in forces.txt and
 * data3.txt in the car's folder. The constructor checks the car number, builds the controls, finds
 * the drive and fills the controls from the files; its two early returns clear usable_, which
 * makes exec() refuse to run. save() checks the edits, derives the gear values from the overall
 * one unless the per-gear box is ticked, and writes both files. Edits, spins and coefficients
 * share one index: 0 overall, 1 to 5 gears, 6 braking.
 */
#include "DynamicsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <kvo/files.h>
#include <kvo/paths.h>
#include "ChoiceList.h"
#include "ExchangeFiles.h"
#include "Messages.h"
#include "ResultImport.h"

namespace tkr {

namespace {
const char* const kFolders[7] = {"v2107blu", "mini__01", "mini__02", "vw____01",
                                 "vw____02", "6mazda01", "6mazda02"};
// Percent bounds shared by the spins, the reading of forces.txt and the check in save().
constexpr int kLo = 50, kHi = 200;
// Rows in order: overall, gears 1-5, braking.
const struct {
  int edit, spin;
  const char* label;
} kRows[7] = {
    {1014, 1040, "Общий коэффициент скорости разгона   (50% ... 200%)"},
    {1015, 1044, "Коэффициент скорости разгона для первой передачи"},
    {1016, 1047, "Коэффициент скорости разгона для второй передачи"},
    {1062, 1051, "Коэффициент скорости разгона для третьей передачи"},
    {1031, 1055, "Коэффициент скорости разгона для четвертой передачи"},
    {1032, 1059, "Коэффициент скорости разгона для пятой передачи"},
    {1029, 1042, "Коэффициент скорости торможения  (50% ... 200%)"},
};
}  // namespace

// Cars count from 1, so car 3 gives kFolders[2], "mini__02". Other numbers give a null pointer,
// which a caller must test before making a string of it.
const char* trainingCarFolder(int car) { return car >= 1 && car <= 7 ? kFolders[car - 1] : nullptr; }

DynamicsDialog::DynamicsDialog(int car, const std::string& dir, QWidget* parent)
    : QDialog(parent), dir_(dir) {
  // Has to come before kFolders is indexed with car - 1. Returning here leaves the control
  // pointers null, so save() may not be called unless usable() is true.
  if (car < 1 || car > 7) {
    messageBox(QStringLiteral("DYNPAR: error value cartype=%1").arg(car), BoxIcon::Exclamation,
            QStringLiteral("DYNPAR cartype error"));
    usable_ = false;
    endProgram(dir_, 3);
    return;
  }
  setWindowTitle(QStringLiteral("Динамические настройки учебных автомобилей"));
  auto* lay = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("ПРИМЕЧАНИЕ: 100% соответствует настройкам по умолчанию."), this);
  note->setObjectName(QStringLiteral("1045"));
  lay->addWidget(note);
  auto row = [&](int i, QGridLayout* grid, int r) {
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(QString::number(kRows[i].edit));
    edits_[i]->setMaxLength(3);
    edits_[i]->setMaximumWidth(50);
    // The validator admits digits and an empty text but knows no range; save() checks that.
    edits_[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edits_[i]));
    spins_[i] = new BuddySpin(edits_[i], kLo, kHi, this);
    spins_[i]->setObjectName(QString::number(kRows[i].spin));
    auto* l = new QLabel(QStringLiteral("%1. ").arg(i + 1) + QString::fromUtf8(kRows[i].label), this);
    grid->addWidget(edits_[i], r, 0);
    grid->addWidget(spins_[i], r, 1);
    grid->addWidget(l, r, 2);
  };
  auto* top = new QGridLayout;
  row(0, top, 0);
  lay->addLayout(top);
  auto* gears = new QGroupBox(this);
  gears->setObjectName(QStringLiteral("1022"));
  auto* gl = new QVBoxLayout(gears);
  perGear_ = new QCheckBox(QStringLiteral("Настройка скорости разгона по отдельным передачам (50% ... 200%)"), gears);
  perGear_->setObjectName(QStringLiteral("1017"));
  gl->addWidget(perGear_);
  auto* gearGrid = new QGridLayout;
  for (int i = 1; i <= 5; ++i) row(i, gearGrid, i - 1);
  gl->addLayout(gearGrid);
  lay->addWidget(gears);
  auto* brake = new QGridLayout;
  row(6, brake, 0);
  lay->addLayout(brake);
  auto* manual = new QGroupBox(QStringLiteral(" (для ручной коробки передач) "), this);
  manual->setObjectName(QStringLiteral("1023"));
  auto* ml = new QVBoxLayout(manual);
  auto* s1063 = new QLabel(QStringLiteral("Если на 1-ой передаче машина стоит и не нажаты ни педаль сцепления, ни газа:"), manual);
  s1063->setObjectName(QStringLiteral("1063"));
  ml->addWidget(s1063);
  stalls_ = new QCheckBox(QStringLiteral("двигатель глохнет"), manual);
  stalls_->setObjectName(QStringLiteral("1018"));
  ml->addWidget(stalls_);
  lay->addWidget(manual);
  auto* w1 = new QLabel(QStringLiteral("ПРЕДУПРЕЖДЕНИЕ: если при вождении изменения не сработают, нажмите Insert"), this);
  w1->setObjectName(QStringLiteral("1065"));
  auto* w2 = new QLabel(QStringLiteral("на клавиатуре, так как в памяти могли остаться старые значения параметров."), this);
  w2->setObjectName(QStringLiteral("1066"));
  lay->addWidget(w1);
  lay->addWidget(w2);
  auto* buttons = new QHBoxLayout;
  auto* saveButton = new QPushButton(QStringLiteral("Сохранить изменения"), this);
  saveButton->setObjectName(QStringLiteral("1"));
  saveButton->setDefault(true);
  back_ = new QPushButton(QStringLiteral("Возврат"), this);
  back_->setObjectName(QStringLiteral("1000"));
  cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  buttons->addWidget(saveButton);
  buttons->addWidget(back_);
  buttons->addWidget(cancel_);
  lay->addLayout(buttons);
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  connect(back_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // clicked fires for the user's clicks but not for setChecked, which is why the constructor calls
  // setMode itself after setting the box.
  connect(perGear_, &QCheckBox::clicked, this, [this](bool checked) { setMode(!checked); });

  // Where the car's files lie.
  const MonitorDrive md = readMonitorDrive(dir_);
  if (!md.drive) {
    messageBox(md.error);
    // folder_ is still empty at this point, so save() has no car folder to write to after this
    // return.
    usable_ = false;
    endProgram(dir_, 3);
    return;
  }
  folder_ = kvo::nativePath(std::string(1, md.drive) + ":\\zelvarin\\master\\vornData\\vornCarData\\usercars\\" +
                            kFolders[car - 1]);

  // Coefficients: overall, gears 1-5, braking; file order is braking, gears,
  // switch, overall.
  int coeff[7] = {100, 100, 100, 100, 100, 100, 100};
  // The overall mode applies when forces.txt is missing or ends before its seventh line.
  int overallSwitch = 1;
  if (auto lines = readLines(inDir(folder_, "forces.txt"), 80, 8)) {
    // A line that is absent or outside 50 to 200 leaves the default in place: "45" keeps 100,
    // while "80" gives 80.
    auto take = [&](size_t line, int& into) {
      if (lines->size() > line) {
        const long long v = decimalPrefix((*lines)[line]);
        if (v >= kLo && v <= kHi) into = static_cast<int>(v);
      }
    };
    take(0, coeff[6]);
    for (int g = 1; g <= 5; ++g) take(static_cast<size_t>(g), coeff[g]);
    if (lines->size() > 6) {
      const long long s = decimalPrefix((*lines)[6]);
      // Every nonzero number selects the overall mode. A line that does not start with a number
      // reads as 0 and selects the separate gears.
      overallSwitch = s == 0 ? 0 : 1;
    }
    take(7, coeff[0]);
  }
  // The file's digit is the reverse of the box: 0 means that the engine stalls, 1 that it does
  // not. A missing file or another character leaves the box ticked.
  bool stall = true;
  if (auto d3 = readLines(inDir(folder_, "data3.txt"), 80, 1); d3 && !d3->empty() && !(*d3)[0].empty()) {
    if ((*d3)[0][0] == '0') stall = true;
    else if ((*d3)[0][0] == '1') stall = false;
  }
  for (int i = 0; i < 7; ++i) spins_[i]->setPosition(coeff[i]);
  perGear_->setChecked(overallSwitch == 0);
  setMode(overallSwitch == 1);
  stalls_->setChecked(stall);
  // Until a save succeeds, the way out is Cancel. save() swaps the two buttons, since a reject
  // after it would not undo the written files.
  back_->setEnabled(false);
  cancel_->setEnabled(true);
}

void DynamicsDialog::setMode(bool overall) {
  edits_[0]->setEnabled(overall);
  spins_[0]->setEnabled(overall);
  // Index 6, braking, is left out on purpose of both branches: it can be edited in either mode.
  for (int i = 1; i <= 5; ++i) {
    edits_[i]->setEnabled(!overall);
    spins_[i]->setEnabled(!overall);
  }
}

int DynamicsDialog::exec() {
  if (!usable_) return QDialog::Rejected;
  return QDialog::exec();
}

bool DynamicsDialog::save() {
  const bool overall = !perGear_->isChecked();
  int v[7];
  // All seven edits are checked before anything is written, the disabled ones too. An empty edit
  // reads as 0 and so fails the range check.
  for (int i = 0; i < 7; ++i) {
    const long long x = decimalPrefix(edits_[i]->text().left(4).toStdString());
    if (x < kLo || x > kHi) {
      messageBox(QStringLiteral("Ошибочное значение в параметре номер") +
                     QString::asprintf(" %1d    ", i + 1),
                 BoxIcon::Exclamation, QString(), true);
      return false;
    }
    v[i] = static_cast<int>(x);
  }
  int gear[5];
  bool limited = false;
  for (int g = 0; g < 5; ++g) {
    gear[g] = overall ? v[0] : v[g + 1];
    // In overall mode 180 becomes 100, 150, 180, 180, 180 for the five gears. In per-gear mode the
    // limits do not apply, so 180 for first gear stays. From third gear on the cap equals the
    // upper bound already checked, so it changes nothing.
    const int cap = g == 0 ? 100 : g == 1 ? 150 : kHi;
    if (overall && gear[g] > cap) {
      gear[g] = cap;
      limited = true;
    }
  }
  // The warning appears once in the life of the dialog; the capping above happens at every save.
  if (limited && !warned_) {
    warned_ = true;
    messageBox(QStringLiteral(
        "ПРЕДУПРЕЖДЕНИЕ\n\nНе рекомендуется устанавливать коэффициент скорости разгона для "
        "первой передачи больше 100% и для второй передачи больше 150%.\n\nЭти коэффициенты "
        "будут автоматически скорректированы. Если для 1 или 2 передачи необходимо установить "
        "коэффициенты с большим значением, перейдите к настройка скорости разгона по "
        "отдельным передачам."),
               BoxIcon::Exclamation, QString(), true);
  }
  for (int g = 0; g < 5; ++g) {
    // Shows the gear values about to be written, so a later switch to separate gears starts from
    // them instead of from older entries.
    spins_[g + 1]->setPosition(gear[g]);
    edits_[g + 1]->setEnabled(!overall);
    spins_[g + 1]->setEnabled(!overall);
  }
  // The line order must match the indexes the constructor reads. Overall 180 with braking 100
  // gives 100, 100, 150, 180, 180, 180, 1, 180. The last line holds the uncapped overall value, so
  // the dialog shows 180 again when reopened.
  std::string forces = std::to_string(v[6]) + "\n";
  for (int g = 0; g < 5; ++g) forces += std::to_string(gear[g]) + "\n";
  forces += std::string(overall ? "1" : "0") + "\n" + std::to_string(v[0]) + "\n";
  const std::string forcesPath = inDir(folder_, "forces.txt");
  const QString openFail = QStringLiteral("ОШИБКА\n\nПрограмма не может открыть для записи следующий файл:    \n\n");
  // Whole-file writes: a failure keeps the car's old file.
  if (!kvo::writeFileAtomic(forcesPath, forces)) {
    messageBox(openFail + QString::fromStdString(forcesPath), BoxIcon::Exclamation, QString(), true);
    return false;
  }
  const std::string data3Path = inDir(folder_, "data3.txt");
  // forces.txt is already stored by now, so a failure here means new coefficients beside the
  // previous stall setting. The constructor reads back the first of these two lines.
  if (!kvo::writeFileAtomic(data3Path, std::string(stalls_->isChecked() ? "0" : "1") + "\n1\n")) {
    messageBox(openFail + QString::fromStdString(data3Path), BoxIcon::Exclamation, QString(), true);
    return false;
  }
  messageBox(QStringLiteral("+++ Изменения успешно сохранены. +++    "), BoxIcon::Information, QString(), true);
  back_->setEnabled(true);
  cancel_->setEnabled(false);
  return true;
}

}  // namespace tkr
