#include "Kwb10.h"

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
#include <params/Kvo2ParmClass.h>

namespace kwb10 {
namespace {

// The median's border as the road builder draws it.
const char* borderText(char bord) {
  switch (bord) {
    case 's': return "разметка";
    case 'b': return "бордюр";
    default: return "без края";
  }
}

// The median's fill as the road builder draws it.
const char* fillText(int type) {
  switch (type) {
    case 2: return "штриховка";
    case 3: return "газон";
    case 4: return "трамвайная остановка";
    default: return "без заливки";
  }
}

bool parseCode(const std::string& s, int& code) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  for (const ProfileCode& p : profileCodes())
    if (p.code == v) {
      code = p.code;
      return true;
    }
  return false;
}

}  // namespace

std::vector<ProfileCode> profileCodes() {
  Kvo2ParmClass parm;
  std::vector<ProfileCode> out;
  char line[160];
  for (int kind = 8; kind >= 1; --kind) {
    std::snprintf(line, sizeof line, "%d: разделитель %.1f м, %s, %s", -kind, parm.KVO2widthCP(kind),
                  borderText(parm.KVO2bordCP(kind)), fillText(parm.KVO2typeCP(kind)));
    out.push_back({-kind, line});
  }
  out.push_back({0, "0: без разделителя, значение левой панели 0"});
  for (int v = 1; v <= 3; ++v) {
    std::snprintf(line, sizeof line, "%d: без разделителя, значение левой панели %d", v, v);
    out.push_back({v, line});
  }
  return out;
}

bool writeAnswer(int code) { return kvo::writeFileAtomic(kAnswerFile, std::to_string(code) + "\n"); }

Kwb10Dialog::Kwb10Dialog(QWidget* parent) : QDialog(parent), codes_(profileCodes()), list_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Профиль новых участков"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Особый профиль для новых участков улиц:"), this));
  for (const ProfileCode& p : codes_) list_->addItem(QString::fromStdString(p.text));
  list_->setMinimumWidth(460);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
  select(0);
}

int Kwb10Dialog::chosenCode() const {
  const int row = list_->currentRow();
  return row >= 0 && row < static_cast<int>(codes_.size()) ? codes_[static_cast<size_t>(row)].code : 0;
}

bool Kwb10Dialog::select(int code) {
  for (size_t i = 0; i < codes_.size(); ++i)
    if (codes_[i].code == code) {
      list_->setCurrentRow(static_cast<int>(i));
      return true;
    }
  return false;
}

int answerFromDialog(Kwb10Dialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return 0;
  if (!writeAnswer(dialog.chosenCode())) {
    std::fprintf(stderr, "kwb10: cannot write %s\n", kAnswerFile);
    return 2;
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--answer") {
    int code = 0;
    if (!parseCode(argv[2], code)) {
      std::fprintf(stderr, "kwb10: '%s' is not a profile code (-8 .. 3)\n", argv[2]);
      return 2;
    }
    if (!writeAnswer(code)) {
      std::fprintf(stderr, "kwb10: cannot write %s\n", kAnswerFile);
      return 2;
    }
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: kwb10 [--answer N]\n");
    return 2;
  }
  QApplication app(argc, argv);
  Kwb10Dialog dialog;
  return answerFromDialog(dialog);
}

}  // namespace kwb10
