#include "Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <kvo/files.h>
#include <manipulators/SignCatalogue.h>

namespace dialogs {
namespace {

std::string decimal(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A combo box item's data: group and index in one.
constexpr int kDialogsGroupStep = 1000;

QDoubleSpinBox* dialogsNumber(QWidget* parent, double lo, double hi, double value, int decimals) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(lo, hi);
  box->setDecimals(decimals);
  box->setValue(value);
  return box;
}

// A model file name the editor takes inside the library folder: no folder
// part, not absolute, not "." or "..".
bool dialogsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

int dialogsWriteOrComplain(const char* name, const Files& files) {
  if (writeFiles(files)) return 0;
  std::fprintf(stderr, "%s: cannot write the answer files\n", name);
  return 2;
}

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::Signs: return "kwb04";
    case Kind::Object: return "kwb08";
    case Kind::Suspended: return "kwb11";
    default: return "kwb12";
  }
}

}  // namespace

bool kindOfName(const std::string& argv0, Kind& kind) {
  std::string name = argv0.substr(argv0.find_last_of('/') == std::string::npos ? 0 : argv0.find_last_of('/') + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  const std::pair<const char*, Kind> names[] = {
      {"kwb04", Kind::Signs}, {"kwb08", Kind::Object}, {"kwb11", Kind::Suspended}, {"kwb12", Kind::Rac}};
  for (const auto& n : names)
    if (name == n.first) {
      kind = n.second;
      return true;
    }
  return false;
}

std::vector<std::string> answerFiles(Kind kind) {
  switch (kind) {
    case Kind::Signs: return {"zntemp00.txt", "zntemp01.txt"};
    // The acceptance mark goes last: the editor takes its presence as the
    // sign that the parameters are there.
    case Kind::Object: return {"kwb08par.out", "kwb08res.out"};
    case Kind::Suspended: return {"kwb11.out"};
    default: return {"kwb12.out"};
  }
}

Files signsAnswer(const std::vector<Sign>& signs) {
  std::string list;
  for (const Sign& s : signs) list += std::to_string(s.group) + "-" + std::to_string(s.index) + ";\n";
  return {{"zntemp00.txt", std::to_string(signs.size()) + "\n"}, {"zntemp01.txt", list}};
}

Files objectAnswer(const ObjectParams& p) {
  const std::string par = std::to_string(p.libraryIndex) + "\n" + p.file + "\n" + decimal(p.angle) + "\n" +
                          decimal(p.scale) + "\n" + decimal(p.z) + "\n" + decimal(p.x) + "\n" + decimal(p.y) +
                          "\n" + p.node + "\n" + decimal(p.lod) + "\n" + (p.plan ? "1" : "0") + "\n" +
                          (p.usePosition ? "1" : "0") + "\n";
  return {{"kwb08par.out", par}, {"kwb08res.out", "1\n"}};
}

Files laneAnswer(Kind kind, int lane, bool flag, int type) {
  const std::string text = std::to_string(lane) + "\n" + (flag ? "1" : "0") + "\n" + std::to_string(type) + "\n";
  return {{answerFiles(kind).front(), text}};
}

bool writeFiles(const Files& files) {
  for (const auto& f : files)
    if (!kvo::writeFileAtomic(f.first, f.second)) return false;
  return true;
}

Dialog::Dialog(Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  switch (kind) {
    case Kind::Signs:
      setWindowTitle(QString::fromUtf8("Выбор знаков"));
      // Only catalogue entries are offered: the editor refuses others.
      for (int i = 0; i < 3; ++i) {
        signs_[i] = new QComboBox(this);
        if (i > 0) signs_[i]->addItem(QString::fromUtf8("—"), 0);
        for (int g = 1; g <= signedit::kCatalogueGroups; ++g)
          for (int n = 1; n <= signedit::znCatalogueCount(g); ++n)
            signs_[i]->addItem(QString("%1-%2 %3").arg(g).arg(n).arg(signedit::znCatalogueEntry(g, n)->name),
                               g * kDialogsGroupStep + n);
        form->addRow(QString::fromUtf8("Знак %1:").arg(i + 1), signs_[i]);
      }
      break;
    case Kind::Object:
      setWindowTitle(QString::fromUtf8("Объект библиотеки"));
      library_ = new QSpinBox(this);
      library_->setRange(0, 99);
      form->addRow(QString::fromUtf8("Библиотека:"), library_);
      file_ = new QLineEdit(this);
      file_->setObjectName("file");
      file_->setPlaceholderText(QString::fromUtf8("имя файла в папке библиотеки"));
      form->addRow(QString::fromUtf8("Файл модели:"), file_);
      angle_ = dialogsNumber(this, -360, 360, 0, 1);
      form->addRow(QString::fromUtf8("Угол, °:"), angle_);
      scale_ = dialogsNumber(this, 0.01, 100, 1, 2);
      form->addRow(QString::fromUtf8("Масштаб:"), scale_);
      z_ = dialogsNumber(this, -100, 100, 0, 2);
      form->addRow(QString::fromUtf8("Высота:"), z_);
      usePosition_ = new QCheckBox(QString::fromUtf8("Ставить в точку X, Y"), this);
      form->addRow(usePosition_);
      x_ = dialogsNumber(this, -100000, 100000, 0, 2);
      form->addRow("X:", x_);
      y_ = dialogsNumber(this, -100000, 100000, 0, 2);
      form->addRow("Y:", y_);
      node_ = new QLineEdit(this);
      form->addRow(QString::fromUtf8("Имя узла:"), node_);
      lod_ = dialogsNumber(this, 0, 100000, 0, 1);
      form->addRow(QString::fromUtf8("Дальность видимости:"), lod_);
      plan_ = new QCheckBox(QString::fromUtf8("Показывать на плане"), this);
      form->addRow(plan_);
      break;
    case Kind::Suspended:
    case Kind::Rac:
      setWindowTitle(QString::fromUtf8(kind == Kind::Rac ? "Объект на полосе" : "Подвесной знак"));
      // Each answer is one digit in its file.
      lane_ = new QSpinBox(this);
      lane_->setRange(1, 9);
      form->addRow(QString::fromUtf8("Полоса от бордюра:"), lane_);
      flag_ = new QCheckBox(QString::fromUtf8("Признак"), this);
      form->addRow(flag_);
      type_ = new QSpinBox(this);
      type_->setRange(1, kind == Kind::Rac ? 8 : 5);
      form->addRow(QString::fromUtf8("Тип модели:"), type_);
      break;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  if (file_) {
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(file_, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(dialogsPlainName(text.toStdString())); });
  }
}

Files Dialog::answer() const {
  switch (kind_) {
    case Kind::Signs: {
      std::vector<Sign> signs;
      for (QComboBox* box : signs_) {
        const int v = box->currentData().toInt();
        if (v > 0) signs.push_back({v / kDialogsGroupStep, v % kDialogsGroupStep});
      }
      return signsAnswer(signs);
    }
    case Kind::Object: {
      if (!dialogsPlainName(file_->text().toStdString())) return {};
      ObjectParams p;
      p.libraryIndex = library_->value();
      p.file = file_->text().toStdString();
      p.angle = angle_->value();
      p.scale = scale_->value();
      p.z = z_->value();
      p.x = x_->value();
      p.y = y_->value();
      p.node = node_->text().toStdString();
      p.lod = lod_->value();
      p.plan = plan_->isChecked();
      p.usePosition = usePosition_->isChecked();
      return objectAnswer(p);
    }
    default: return laneAnswer(kind_, lane_->value(), flag_->isChecked(), type_->value());
  }
}

int answerFromDialog(Dialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return 0;
  const Files files = dialog.answer();
  // No answer to give: the editor sees a cancel.
  if (files.empty()) return 0;
  return dialogsWriteOrComplain(nameOf(dialog.kind()), files);
}

int answerFromScript(Kind kind, const std::string& folder) {
  Files files;
  for (const std::string& name : answerFiles(kind)) {
    const std::string path = folder + "/" + name;
    if (!kvo::isRegularFile(path)) continue;
    std::string text;
    if (!kvo::readFile(path, text)) {
      std::fprintf(stderr, "%s: cannot read %s\n", nameOf(kind), path.c_str());
      return 2;
    }
    files.emplace_back(name, text);
  }
  return dialogsWriteOrComplain(nameOf(kind), files);
}

int run(int argc, char** argv) {
  Kind kind{};
  if (argc < 1 || !kindOfName(argv[0], kind)) {
    std::fprintf(stderr, "kvo_dialogs: run as kwb04.exe, kwb08.exe, kwb11.exe or kwb12.exe\n");
    return 2;
  }
  const char* script = std::getenv("KVO_DIALOG_SCRIPT");
  if (script && *script) return answerFromScript(kind, script);
  QApplication app(argc, argv);
  Dialog dialog(kind);
  return answerFromDialog(dialog);
}

}  // namespace dialogs
