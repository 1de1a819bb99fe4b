/*
 * Lets the user set the level of moving cars, parked cars and pedestrians and stores the three
 * numbers in "tkrmode5.out". Each column pairs a ChoiceList with a read-only field, and the same
 * index 0 to 2 selects the column in each array. The constructor builds the columns, then reads
 * the file into levels_; a pick in a list updates levels_ and showLevel() refreshes the column.
 * accept() writes levels_ back.
 */
#include "TrafficDialog.h"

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
// The row index is the level that is stored, so the order of these texts is part of the file
// format.
const char* const kLevels[6] = {"отсутствуют",      "мало",           "ниже среднего",
                                "среднее значение", "выше среднего", "много"};
// Highest row of each list: moving cars offer 0 to 5, the other two 0 to 4 and so lack the last
// text.
const int kTop[3] = {5, 4, 4};
}  // namespace

TrafficDialog::TrafficDialog(const std::string& dir, QWidget* parent) : QDialog(parent), dir_(dir) {
  setWindowTitle(QStringLiteral("Трафик"));
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lay->addLayout(grid);
  const char* const titles[3] = {"Движущиеся автомобили", "Припаркованные автомобили", "Пешеходы"};
  const int listIds[3] = {1030, 1031, 1032}, labelIds[3] = {1003, 1005, 1007},
            editIds[3] = {1014, 1015, 1016}, editLabelIds[3] = {1004, 1006, 1008};
  for (int i = 0; i < 3; ++i) {
    auto* title = new QLabel(QString::fromUtf8(titles[i]), this);
    title->setObjectName(QString::number(labelIds[i]));
    grid->addWidget(title, 0, i);
    lists_[i] = new ChoiceList({}, {1.0}, this);
    lists_[i]->setObjectName(QString::number(listIds[i]));
    std::vector<QStringList> rows;
    for (int k = 0; k <= kTop[i]; ++k) rows.push_back({QString::fromUtf8(kLevels[k])});
    lists_[i]->setRows(rows);
    grid->addWidget(lists_[i], 1, i);
    auto* el = new QLabel(QStringLiteral("Выбранный режим:"), this);
    el->setObjectName(QString::number(editLabelIds[i]));
    grid->addWidget(el, 2, i);
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(QString::number(editIds[i]));
    edits_[i]->setReadOnly(true);
    grid->addWidget(edits_[i], 3, i);
  }
  auto* note = new QLabel(QStringLiteral("Примечание: припаркованные автомобили расставляются "
                                         "только на улицах с 1 и 2-рядным движением."),
                          this);
  note->setObjectName(QStringLiteral("1044"));
  note->setWordWrap(true);
  lay->addWidget(note);
  addOkCancel(this, lay, QStringLiteral("Выбрать"));

  const std::string path = inDir(dir_, "tkrmode5.out");
  // Values missing from the file are not an error; their columns keep the default of 2.
  const SettingsValues v = readSettingsValues(path, 3);
  // Parked cars and pedestrians beyond their lists name levels the simulator
  // does not have: such a file is refused like a malformed one.
  const bool outOfRange = (v.values.size() > 1 && v.values[1] > kTop[1]) ||
                          (v.values.size() > 2 && v.values[2] > kTop[2]);
  if (v.bad || outOfRange) {
    messageBox(QStringLiteral("ОШИБКА\nНеправильная структура файла \"tkrmode5.out\".   "));
    std::remove(path.c_str());
    // Blanks the three columns until the user picks something. This affects the display alone:
    // levels_ keeps its defaults, and accept() writes levels_ whatever shown_ says.
    for (bool& s : shown_) s = false;
  } else {
    // The cap matters for moving cars, which the test above leaves out: a 9 becomes 5, so it
    // cannot index past the end of kLevels.
    for (size_t i = 0; i < 3 && i < v.values.size(); ++i)
      levels_[i] = static_cast<int>(std::min<long long>(v.values[i], kTop[i]));
  }
  for (int i = 0; i < 3; ++i) {
    showLevel(i);
    // A pick makes its column visible again after a refused file; the other columns stay as they
    // are.
    connect(lists_[i], &ChoiceList::chosen, this, [this, i](int row) {
      levels_[i] = row;
      shown_[i] = true;
      showLevel(i);
    });
  }
}

void TrafficDialog::showLevel(int i) {
  if (!shown_[i]) {
    edits_[i]->clear();
    // Passes -1 in place of a row, as the column has no level to show.
    lists_[i]->setHot(-1);
    return;
  }
  edits_[i]->setText(QString::fromUtf8(kLevels[levels_[i]]));
  lists_[i]->setHot(levels_[i]);
}

void TrafficDialog::accept() {
  // If the file cannot be written, the dialog closes as rejected and the caller sees no accepted
  // choice.
  if (!writeSettingsValues(inDir(dir_, "tkrmode5.out"), "tkrmode5.out",
                           {levels_[0], levels_[1], levels_[2]})) {
    QDialog::reject();
    return;
  }
  QDialog::accept();
}

}  // namespace tkr
