/*
 * Lets the user choose the season, the weather and the road grip, and stores them in "winter.out"
 * and "tkrmode3.out". The season in winter_ governs the rest: in summer the weather is chosen and
 * the grip follows it, in winter the weather is fixed at 0 and the grip is chosen. seasonSetup()
 * brings weather_ and grip_ in line with the season, fillLists() loads the matching rows and
 * showChoices() displays the result. The constructor and setSeason() both run them in that order.
 */
#include "WeatherDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>

#include "ChoiceList.h"
#include "Messages.h"
#include "ExchangeFiles.h"

namespace tkr {

namespace {
// Values other than 0 and 1 give an empty text.
QString weatherText(int w) {
  return w == 0 ? QStringLiteral("Без осадков") : w == 1 ? QStringLiteral("Дождь") : QString();
}
// Returns three texts for either season; the empty one keeps the summer list as long as the winter
// list.
QStringList gripTexts(bool winter) {
  if (winter)
    return {QStringLiteral("Дорога посыпана песком"), QStringLiteral("Снег на дороге"),
            QStringLiteral("Гололед")};
  return {QStringLiteral("Нормальное сцепление"), QStringLiteral("Мокрая дорога"), QString()};
}
QLabel* label(const QString& text, int id, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::number(id));
  return l;
}
}  // namespace

WeatherDialog::WeatherDialog(const std::string& dir, QWidget* parent) : QDialog(parent), dir_(dir) {
  setWindowTitle(QStringLiteral("Погодные условия"));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(label(QStringLiteral("Время года:"), 1069, this));
  auto* radios = new QHBoxLayout;
  summerRadio_ = new QRadioButton(QStringLiteral(" лето"), this);
  summerRadio_->setObjectName(QStringLiteral("1067"));
  winterRadio_ = new QRadioButton(QStringLiteral(" зима"), this);
  winterRadio_->setObjectName(QStringLiteral("1068"));
  radios->addWidget(summerRadio_);
  radios->addWidget(winterRadio_);
  lay->addLayout(radios);
  weatherList_ = new ChoiceList({}, {1.0}, this);
  weatherList_->setObjectName(QStringLiteral("1030"));
  lay->addWidget(weatherList_);
  lay->addWidget(label(QStringLiteral("Выбранный режим:"), 1004, this));
  weatherEdit_ = new QLineEdit(this);
  weatherEdit_->setObjectName(QStringLiteral("1014"));
  weatherEdit_->setReadOnly(true);
  lay->addWidget(weatherEdit_);
  info_ = label(QString(), 1070, this);
  lay->addWidget(info_);
  lay->addWidget(label(QStringLiteral("Коэффициент сцепления с дорогой"), 1003, this));
  gripList_ = new ChoiceList({}, {1.0}, this);
  gripList_->setObjectName(QStringLiteral("1031"));
  lay->addWidget(gripList_);
  lay->addWidget(label(QStringLiteral("Выбранный режим:"), 1005, this));
  gripEdit_ = new QLineEdit(this);
  gripEdit_->setObjectName(QStringLiteral("1015"));
  gripEdit_->setReadOnly(true);
  lay->addWidget(gripEdit_);
  addOkCancel(this, lay, QStringLiteral("Выбрать"));

  auto winterFile = readLines(inDir(dir_, "winter.out"), 75, 1);
  // The first character decides: "1" or "10" means winter, while an unreadable file, an empty line
  // or any other character means summer.
  winter_ = winterFile && !winterFile->empty() && !(*winterFile)[0].empty() && (*winterFile)[0][0] == '1';
  (winter_ ? winterRadio_ : summerRadio_)->setChecked(true);
  // The season must be known by now, because the list rows and the value picked from the file
  // below depend on it.
  seasonSetup();
  fillLists();

  // Only the value the season uses is checked: a grip left in the file in
  // summer, or a weather value in winter, does not spoil it.
  const std::string path = inDir(dir_, "tkrmode3.out");
  const SettingsValues v = readSettingsValues(path, 2);
  // The file holds the weather first and the grip second. In winter with the values 5 and 2, just
  // the 2 is looked at and becomes the grip; in summer the same file is refused, as 5 exceeds 1.
  const size_t used = winter_ ? 1 : 0;
  // A missing value counts as 0, the first row.
  const long long fileValue = v.values.size() > used ? v.values[used] : 0;
  const bool badLine = v.badLine.size() > used && v.badLine[used];
  if (badLine || fileValue > (winter_ ? 2 : 1)) {
    messageBox(QStringLiteral("ОШИБКА\nНеправильная структура файла \"tkrmode3.out\".   "));
    std::remove(path.c_str());
  } else if (!winter_) {
    // In summer one number serves both: 1 is rain and a wet road, 0 is dry weather and normal
    // grip.
    weather_ = grip_ = static_cast<int>(fileValue);
  } else {
    // In winter there is no rain: the weather stays 0.
    grip_ = static_cast<int>(fileValue);
  }
  // Both lists show the current choice, the first row without a file.
  showChoices();

  // clicked comes from the user and not from setChecked(), so setting the buttons in code does not
  // start a season change.
  connect(summerRadio_, &QRadioButton::clicked, this, [this] { setSeason(false); });
  connect(winterRadio_, &QRadioButton::clicked, this, [this] { setSeason(true); });
  connect(weatherList_, &ChoiceList::chosen, this, [this](int row) {
    weather_ = row;
    if (!winter_) {
      // Keeps the summer rule that the grip follows the weather, and updates the disabled grip
      // list to match.
      grip_ = row == 1 ? 1 : 0;
      gripEdit_->setText(gripTexts(false)[grip_]);
      gripList_->setHot(grip_);
    }
    weatherEdit_->setText(weatherText(weather_));
  });
  connect(gripList_, &ChoiceList::chosen, this, [this](int row) {
    const QStringList texts = gripTexts(winter_);
    if (row >= (winter_ ? 3 : 2)) {  // the empty summer row is no choice
      // Moves the highlight back to the grip still in force.
      gripList_->setHot(grip_);
      return;
    }
    grip_ = row;
    gripEdit_->setText(texts[grip_]);
  });
}

void WeatherDialog::seasonSetup() {
  if (!winter_) {
    info_->setText(QString());
    weatherList_->setEnabled(true);
    gripList_->setEnabled(false);
    // Summer has two grips, so a 2 falls back to 0; the weather is then derived from the grip.
    grip_ = grip_ == 1 ? 1 : 0;
    weather_ = grip_;
  } else {
    info_->setText(QStringLiteral("(Инфо: для зимы режима дождя нет)"));
    weatherList_->setEnabled(false);
    gripList_->setEnabled(true);
    weather_ = 0;
    // Keeps grip_ a valid index into the three winter texts read below.
    if (grip_ < 0 || grip_ > 2) grip_ = 0;
  }
  weatherEdit_->setText(weatherText(weather_));
  gripEdit_->setText(gripTexts(winter_)[grip_]);
}

void WeatherDialog::showChoices() {
  weatherEdit_->setText(weatherText(weather_));
  gripEdit_->setText(gripTexts(winter_)[grip_]);
  weatherList_->setHot(weather_);
  gripList_->setHot(grip_);
}

void WeatherDialog::fillLists() {
  weatherList_->setRows({{weatherText(0)}, {weatherText(1)}});
  std::vector<QStringList> rows;
  for (const QString& t : gripTexts(winter_)) rows.push_back({t});
  gripList_->setRows(rows);
}

void WeatherDialog::setSeason(bool winter) {
  (winter ? summerRadio_ : winterRadio_)->setChecked(false);
  // A grip number means something else in the other season: 1 is a wet road in summer but snow in
  // winter. Both choices therefore restart at the first row, even when the season already selected
  // is clicked again.
  weather_ = grip_ = 0;
  winter_ = winter;
  seasonSetup();
  fillLists();
  // Comes after fillLists() so that the highlights are set on the new rows.
  showChoices();
}

void WeatherDialog::accept() {
  // "winter.out" is written only once "tkrmode3.out" has been written; a failure of either closes
  // the dialog as rejected.
  if (!writeSettingsValues(inDir(dir_, "tkrmode3.out"), "tkrmode3.out", {weather_, grip_}) ||
      !writeSettingsValues(inDir(dir_, "winter.out"), "winter.out", {winter_ ? 1 : 0})) {
    QDialog::reject();
    return;
  }
  QDialog::accept();
}

}  // namespace tkr
