/*
 * Edits the nine key/value pairs of "carsettings.txt" as check boxes and two spin boxes. The
 * constructor starts from the defaults in kPairs, overlays the file if it could be read, and
 * builds the controls from values_. accept() takes the controls back into values_ and rewrites the
 * whole file. A file with too few lines or a value out of range clears usable_, which ends the
 * program and makes exec() return without showing the dialog.
 */
#include "ChoiceList.h"
#include "SettingsDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <kvo/files.h>
#include "CarChoiceDialog.h"
#include "ExchangeFiles.h"
#include "Messages.h"

namespace tkr {

namespace {
// One setting: the default and the inclusive range its value must lie in, and the number used as
// the object name of its control.
struct Pair {
  const char* key;
  int def, lo, hi;
  int control;
};
// In file order; pairs 6 and 7 are the two numbers, the rest switches.
const Pair kPairs[9] = {
    {"SafetyBelt", 0, 0, 1, 1018},
    {"CheckSpeed", 1, 0, 1, 1019},
    {"CheckLights", 1, 0, 1, 1020},
    {"ShowAutoTransmissionIndicator", 1, 0, 1, 1021},
    {"ShowGearNumIndicator", 1, 0, 1, 1037},
    {"YellowLightDuration", 2, 1, 5, 1029},
    {"BipedOnRoadProbability", 0, 0, 9, 1014},
    {"ExamMode", 0, 0, 1, 1017},
    {"HasBipedTrafficLightStep", 1, 0, 1, 1038},
};
// Zero-based indices into kPairs, values_ and checks_, so they are one less than the pair numbers
// above.
constexpr int kYellow = 5, kBiped = 6;

QString badStructure(const char* which) {
  return QStringLiteral("ОШИБКА\n\nСледующий файл имеет неправильную структуру:    \n\n") +
         QString::fromLatin1(which);
}
}  // namespace

SettingsDialog::SettingsDialog(const std::string& dir, QWidget* parent) : QDialog(parent), dir_(dir) {
  // Defaults go in first, so a file that cannot be read leaves a complete set of keys and values
  // to show and save.
  for (int i = 0; i < 9; ++i) {
    keys_.push_back(kPairs[i].key);
    values_[i] = kPairs[i].def;
  }
  // Nine pairs take 18 lines, a key line followed by its value line.
  if (auto lines = readLines(inDir(dir_, "carsettings.txt"), 75, 18)) {
    if (lines->size() < 18) {
      messageBox(badStructure("carsettings.txt (by file)"));
      usable_ = false;
    } else {
      for (int i = 0; i < 9; ++i) {
        keys_[i] = (*lines)[2 * i];
        const long long v = decimalPrefix((*lines)[2 * i + 1]);
        if (v < kPairs[i].lo || v > kPairs[i].hi) {
          // Testing usable_ first shows the message once, however many values are out of range.
          if (usable_) messageBox(badStructure("carsettings.txt (by value)"));
          usable_ = false;
        }
        values_[i] = static_cast<int>(v);
      }
    }
  }

  setWindowTitle(QStringLiteral("Панель общих настроек"));
  auto* lay = new QVBoxLayout(this);
  // Fills checks_ for the switches; the slots of the two numbers stay null, which accept() relies
  // on to skip them.
  auto check = [&](int pair, const QString& text, QLayout* into) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::number(kPairs[pair].control));
    c->setChecked(values_[pair] == 1);
    checks_[pair] = c;
    into->addWidget(c);
  };
  auto group = [&](const QString& title, int id) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(QString::number(id));
    lay->addWidget(g);
    return new QVBoxLayout(g);
  };
  auto spinRow = [&](QVBoxLayout* into, int pair, int spinId, int labelId, const QString& text) {
    auto* row = new QHBoxLayout;
    auto* s = new QSpinBox(this);
    s->setObjectName(QString::number(kPairs[pair].control));
    s->setRange(kPairs[pair].lo, kPairs[pair].hi);
    // A refused value is still in values_ while the controls are being built, so it is brought
    // into range here: 12 for the yellow light shows as 5.
    s->setValue(std::min(kPairs[pair].hi, std::max(kPairs[pair].lo, values_[pair])));
    s->setProperty("spin", spinId);
    s->setMaximumWidth(50);
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::number(labelId));
    l->setWordWrap(true);
    row->addWidget(s);
    row->addWidget(l, 1);
    into->addLayout(row);
    return s;
  };
  QVBoxLayout* scene = group(QStringLiteral(" Настройки сцены "), 1016);
  biped_ = spinRow(scene, kBiped, 1040, 1041,
                   QStringLiteral("Вероятность появления пешехода на проезжей части вне "
                                  "пешеходного перехода (0...9)"));
  yellow_ = spinRow(scene, kYellow, 1042, 1043,
                    QStringLiteral("Длительность желтого света на светофоре, сек (1...5)"));
  check(8, QStringLiteral("Использовать отдельный такт для зеленого света на пешеходном светофоре"), scene);
  QVBoxLayout* control = group(QStringLiteral(" Настройки контроля "), 1022);
  check(0, QStringLiteral(" Проверка использования ремня безопасности (если имеется на тренажере)"), control);
  check(1, QStringLiteral(" Проверка соблюдения скоростного режима"), control);
  check(2, QStringLiteral(" Проверка правильности использования световых приборов (указателей поворота и фар)"), control);
  QVBoxLayout* indic = group(QStringLiteral(" Настройки индикации "), 1023);
  check(3, QStringLiteral(" Показывать индикатор автоматической коробки передач"), indic);
  check(4, QStringLiteral(" Показывать номер передачи для ручной коробки передач"), indic);
  check(7, QStringLiteral(" Экзаменационный режим (ограничение 5 штрафных баллов)"), lay);

  auto* dyn = new QPushButton(QStringLiteral("Динамические настройки учебных автомобилей"), this);
  dyn->setObjectName(QStringLiteral("1000"));
  lay->addWidget(dyn);
  addOkCancel(this, lay, QStringLiteral("OK"));
  // Opens the car settings on the same folder at once; the values changed in this dialog are not
  // saved by it.
  connect(dyn, &QPushButton::clicked, this, [this] {
    CarChoiceDialog d(dir_, this);
    d.exec();
  });

  // A refused settings file ends the program with the failure code.
  if (!usable_) endProgram(dir_, 3);
}

int SettingsDialog::exec() {
  // The constructor cannot stop its caller from calling exec(), so the refusal is repeated here.
  if (!usable_) return QDialog::Rejected;
  return QDialog::exec();
}

void SettingsDialog::accept() {
  // A null entry marks a pair held by a spin box; those two are taken over just below.
  for (int i = 0; i < 9; ++i)
    if (checks_[i]) values_[i] = checks_[i]->isChecked() ? 1 : 0;
  values_[kYellow] = yellow_->value();
  values_[kBiped] = biped_->value();
  std::string text;
  for (int i = 0; i < 9; ++i) {
    // Keys go back as they were read, so a file with its own key spelling keeps it.
    text += keys_[i] + "\n";
    text += std::to_string(values_[i]) + "\n";
  }
  if (!kvo::writeFileAtomic(inDir(dir_, "carsettings.txt"), text)) {
    messageBox(QStringLiteral("ОШИБКА! Программа не может открыть для записи файл <carsettings.txt>    "));
    endProgram(dir_, 3);
    // Closes the dialog as rejected after the failed write, so the caller does not take the
    // settings as saved.
    QDialog::reject();
    return;
  }
  QDialog::accept();
}

}  // namespace tkr
