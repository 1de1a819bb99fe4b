#include "BldLibrary.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>

namespace bldlib {
namespace {

constexpr int kKinds = 256;

bool parseKind(const std::string& s, int& kind) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < 0 || v >= kKinds) return false;
  kind = static_cast<int>(v);
  return true;
}

}  // namespace

std::vector<BuildingKindLine> buildingKinds() {
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  std::vector<BuildingKindLine> out;
  char line[160];
  for (int k = 0; k < kKinds; ++k) {
    const Kvo1ParmClass::BuildingKind& b = parm.bldKind[k];
    if (k == 255)
      std::snprintf(line, sizeof line, "%d: учебная площадка", k);
    else
      std::snprintf(line, sizeof line, "%d: %.1f x %.1f м, высота %.1f м", k, b.bld_len, b.bld_wid, b.bld_hgt);
    out.push_back({k, line});
  }
  return out;
}

bool writeAnswer(int kind) { return kvo::writeFileAtomic(kAnswerFile, std::to_string(kind) + "\n"); }

BldLibraryDialog::BldLibraryDialog(QWidget* parent)
    : QDialog(parent), kinds_(buildingKinds()), list_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Библиотека зданий"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Тип здания:"), this));
  for (const BuildingKindLine& k : kinds_) list_->addItem(QString::fromStdString(k.text));
  list_->setMinimumWidth(360);
  list_->setMinimumHeight(420);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
  select(1);
}

int BldLibraryDialog::chosenKind() const {
  const int row = list_->currentRow();
  return row >= 0 && row < static_cast<int>(kinds_.size()) ? kinds_[static_cast<size_t>(row)].kind : 1;
}

bool BldLibraryDialog::select(int kind) {
  for (size_t i = 0; i < kinds_.size(); ++i)
    if (kinds_[i].kind == kind) {
      list_->setCurrentRow(static_cast<int>(i));
      return true;
    }
  return false;
}

int answerFromDialog(BldLibraryDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return 0;
  if (!writeAnswer(dialog.chosenKind())) {
    std::fprintf(stderr, "bld_library: cannot write %s\n", kAnswerFile);
    return 2;
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--answer") {
    int kind = 0;
    if (!parseKind(argv[2], kind)) {
      std::fprintf(stderr, "bld_library: '%s' is not a building kind (0 .. 255)\n", argv[2]);
      return 2;
    }
    if (!writeAnswer(kind)) {
      std::fprintf(stderr, "bld_library: cannot write %s\n", kAnswerFile);
      return 2;
    }
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: bld_library [--answer N]\n");
    return 2;
  }
  QApplication app(argc, argv);
  BldLibraryDialog dialog;
  return answerFromDialog(dialog);
}

}  // namespace bldlib
