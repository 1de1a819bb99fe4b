/*
 * Turns one choice into an answer file, either from the command line or through a Qt list. Both
 * paths end in writeOrComplain, which maps the outcome of the write to the exit code. The dialog
 * takes its lines once, at construction, and from then on a row number doubles as an index into
 * them.
 */
#include "ChoiceDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <kvo/files.h>

namespace choice {
namespace {

bool parseValue(const std::string& s, int& value) {
  // Without this test, strtol would stop at the terminator and an empty argument would pass as 0.
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an older error would otherwise refuse a
  // good number.
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // "12x" stops at the x and is refused; value stays untouched on every failure.
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int writeOrComplain(const Program& program, int value) {
  if (writeAnswer(program, value)) return 0;
  std::fprintf(stderr, "%s: cannot write %s\n", program.name, program.answerFile);
  return 2;
}

}  // namespace

bool writeAnswer(const Program& program, int value) {
  return kvo::writeFileAtomic(program.answerFile, std::to_string(value) + "\n");
}

// The lines come from program_, not the moved-from parameter, so program_ must stay declared
// before lines_.
ChoiceDialog::ChoiceDialog(Program program, QWidget* parent)
    : QDialog(parent), program_(std::move(program)), lines_(program_.lines()), list_(new QListWidget(this)) {
  setWindowTitle(QString::fromUtf8(program_.title));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8(program_.label), this));
  for (const Line& l : lines_) list_->addItem(QString::fromStdString(l.text));
  if (program_.listWidth > 0) list_->setMinimumWidth(program_.listWidth);
  if (program_.listHeight > 0) list_->setMinimumHeight(program_.listHeight);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
  // A list without the usual first choice opens on its first line.
  if (!select(program_.initial) && !lines_.empty()) list_->setCurrentRow(0);
}

int ChoiceDialog::chosenValue() const {
  const int row = list_->currentRow();
  // With no current row, currentRow is -1 and the initial value is the answer.
  return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(row)].value
                                                           : program_.initial;
}

bool ChoiceDialog::select(int value) {
  // When values repeat, the first line wins.
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].value == value) {
      list_->setCurrentRow(static_cast<int>(i));
      return true;
    }
  return false;
}

int answerFromDialog(ChoiceDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return 0;
  return writeOrComplain(dialog.program(), dialog.chosenValue());
}

int run(const Program& program, int argc, char** argv) {
  // Answered before any QApplication exists, so this path needs no display.
  if (argc == 3 && std::string(argv[1]) == "--answer") {
    int value = 0;
    if (!parseValue(argv[2], value) || !program.accepts(value)) {
      std::fprintf(stderr, "%s: '%s' %s\n", program.name, argv[2], program.refusal);
      return 2;
    }
    return writeOrComplain(program, value);
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--answer N]\n", program.name);
    return 2;
  }
  // Must precede the dialog, since widgets need a live application, and so outlives it.
  QApplication app(argc, argv);
  ChoiceDialog dialog(program);
  return answerFromDialog(dialog);
}

}  // namespace choice
