/*
 * Turns the choices made in a Qt dialog into small text or binary files, written whole in the
 * working folder. Control starts in run, which picks a kind from the program name and then either
 * copies ready files from a script folder or shows a Dialog. The pure functions that format
 * answers and parse input files know nothing of widgets, so the dialog only gathers values and
 * hands them over. An empty Files value is the shared signal for no acceptable answer: it keeps OK
 * disabled and ends up as a cancel. Exit codes are 0 for written or cancelled and 2 for a failure.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <kvo/bytes.h>
#include <kvo/cp1251.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <manipulators/SignCatalogue.h>

namespace dialogs {
namespace {

// A combo box item's data: group and index in one.
constexpr int kDialogsGroupStep = 1000;

// Range and decimals come before the value, because a spin box clamps and rounds what it is given
// by the settings in force at that moment.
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
  // The colon is refused along with both slashes, so a drive prefix such as "C:model" does not
  // pass either.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// The result serves as the process exit code. An empty list writes nothing and still gives 0,
// since the loop in writeFiles has no turn to fail.
int dialogsWriteOrComplain(const char* name, const Files& files) {
  if (writeFiles(files)) return 0;
  std::fprintf(stderr, "%s: cannot write the answer files\n", name);
  return 2;
}

// Only the messages on stderr use this name. A program started as kwm06 reports itself as kwb06,
// because both share one kind.
const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::Signs: return "kwb04";
    case Kind::Object: return "kwb08";
    case Kind::Suspended: return "kwb11";
    case Kind::Rac: return "kwb12";
    case Kind::StreetName: return "kwb06";
    case Kind::Labels: return "kwb07";
    case Kind::LaneCodes: return "kwb13";
    case Kind::LineKind: return "kwb14";
    case Kind::Billboard: return "kwb15";
    case Kind::LineStyle: return "kwb16";
    case Kind::TreeSet: return "kwb17";
    default: return "notepad";
  }
}

// Each value ends with its own line end, the last one too: {3, -1} gives "3\n-1\n", and an empty
// vector gives an empty text.
std::string dialogsLines(const std::vector<int>& values) {
  std::string out;
  for (int v : values) out += std::to_string(v) + "\n";
  return out;
}

// The working folder's input file; empty when it is missing or unreadable.
std::string dialogsInput(const std::string& name) {
  std::string text;
  // Clearing makes a failed read look the same as an empty file, whatever the read left in the
  // text, so callers need only handle missing lines.
  if (!kvo::readFile(name, text, kvo::kTextFileLimit)) text.clear();
  return text;
}

// The range must be set first: a new QSpinBox runs from 0 to 99, so a value of 950 set before it
// would be cut to 99.
QSpinBox* dialogsWhole(QWidget* parent, int lo, int hi, int value) {
  auto* box = new QSpinBox(parent);
  box->setRange(lo, hi);
  box->setValue(value);
  return box;
}

}  // namespace

// The folder part is cut at the last '/', the rest is lowered and a trailing ".exe" dropped, so
// "/opt/KWB04.EXE" becomes "kwb04". When no name matches, kind is left as it was.
bool kindOfName(const std::string& argv0, Kind& kind) {
  std::string name = argv0.substr(argv0.find_last_of('/') == std::string::npos ? 0 : argv0.find_last_of('/') + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  const std::pair<const char*, Kind> names[] = {
      {"kwb04", Kind::Signs},      {"kwb08", Kind::Object},      {"kwb11", Kind::Suspended},
      {"kwb12", Kind::Rac},        {"kwb06", Kind::StreetName},  {"kwm06", Kind::StreetName},
      {"kwb07", Kind::Labels},     {"kwb13", Kind::LaneCodes},   {"kwb14", Kind::LineKind},
      {"kwb15", Kind::Billboard},  {"kwb16", Kind::LineStyle},   {"kwb17", Kind::TreeSet},
      {"notepad", Kind::TextEditor}};
  for (const auto& n : names)
    if (name == n.first) {
      kind = n.second;
      return true;
    }
  return false;
}

// The order of the names is the order in which answerFromScript collects and writes them, and
// laneAnswer takes the first name as its target.
std::vector<std::string> answerFiles(Kind kind) {
  switch (kind) {
    case Kind::Signs: return {"zntemp00.txt", "zntemp01.txt"};
    // The acceptance mark goes last: the editor takes its presence as the
    // sign that the parameters are there.
    case Kind::Object: return {"kwb08par.out", "kwb08res.out"};
    case Kind::Suspended: return {"kwb11.out"};
    case Kind::Rac: return {"kwb12.out"};
    case Kind::StreetName: return {"kwb06.txt"};
    case Kind::Labels: return {"kwb07.out"};
    // One or the other: a code taken off the segment, or its attributes.
    case Kind::LaneCodes: return {"kwb13obn.out", "kwb13.out"};
    case Kind::LineKind: return {"kwb14.out"};
    case Kind::Billboard: return {"kwb15.out"};
    case Kind::LineStyle: return {"kwb16.out"};
    case Kind::TreeSet: return {"kwb17.out"};
    // This is the text editor's default file. answerFromScript does not ask for it and uses the
    // path it was given instead.
    default: return {"_kioafs.out"};
  }
}

// Signs 2-5 and 1-3 give "2\n" in the first file and "2-5;\n1-3;\n" in the second. Order and
// duplicates are kept, and an empty list still gives both files, with the count "0".
Files signsAnswer(const std::vector<Sign>& signs) {
  std::string list;
  for (const Sign& s : signs) list += std::to_string(s.group) + "-" + std::to_string(s.index) + ";\n";
  return {{"zntemp00.txt", std::to_string(signs.size()) + "\n"}, {"zntemp01.txt", list}};
}

// The parameters stand before the mark because writeFiles goes in order and stops at the first
// failure: if they cannot be written, the mark is not written either.
Files objectAnswer(const signedit::NobParams& p) {
  return {{"kwb08par.out", signedit::znNobParamsText(p)}, {"kwb08res.out", "1\n"}};
}

// Meant for kinds with a single answer file, as only the first name is used. Lane 3 with the flag
// set and type 2 gives "3\n1\n2\n".
Files laneAnswer(Kind kind, int lane, bool flag, int type) {
  const std::string text = std::to_string(lane) + "\n" + (flag ? "1" : "0") + "\n" + std::to_string(type) + "\n";
  return {{answerFiles(kind).front(), text}};
}

Files streetNameAnswer(const std::string& utf8Name) {
  const std::string bytes = kvo::utf8ToCp1251(utf8Name);
  // The length is checked after conversion, when each character takes one byte. Converting back
  // and comparing finds characters the code page lacks, since whatever replaced them does not
  // return as the same text.
  if (bytes.empty() || bytes.size() > kStreetNameBytes || bytes.find_first_of("\r\n") != std::string::npos ||
      kvo::cp1251ToUtf8(bytes) != utf8Name)
    return {};
  return {{"kwb06.txt", bytes + "\n"}};
}

// The one alternate setting fills two fields, the third and the fourth, which are always opposite.
// The scheme goes out counted from zero. The default settings are therefore written as 5, 30, 1,
// 0, 1, 1.
Files labelsAnswer(const LabelSettings& s) {
  std::string bytes;
  kvo::ByteWriter out(bytes);
  out.i32(s.sizeMin);
  out.i32(s.sizeMax);
  out.i32(s.alternate ? 0 : 1);
  out.i32(s.alternate ? 1 : 0);
  out.i32(s.fitRoad ? 1 : 0);
  out.i32(s.scheme - 1);
  return {{"kwb07.out", bytes}};
}

Files laneCodesAnswer(int letter, int lawnByte, int lawnCode) {
  return {{"kwb13.out", dialogsLines({letter, lawnByte, lawnCode})}};
}

Files laneCodeRemovalAnswer(int code) { return {{"kwb13obn.out", dialogsLines({code})}}; }

// Each line of the input either holds a code itself or says with a 1 that a fixed code is present.
// The order of the checks below is the order of the result, which the dialog shows unchanged in
// its list.
std::vector<int> laneCodesOffered(const std::string& kwb13a) {
  // Line 12 is the segment's length, not a whole number: read the lines
  // one by one.
  const std::vector<std::string> lines = kvo::splitLines(kvo::skipByteOrderMark(kwb13a), 80, 20);
  // Lines are counted from 1 here. A missing line or one that is no number gives false, and the
  // callers test that before they look at v, so a value left from an earlier line is not taken for
  // this one.
  auto at = [&lines](std::size_t line, int& v) {
    return line <= lines.size() && kvo::parseInt(lines[line - 1], -32768, 32767, v) == kvo::NumberParse::Ok;
  };
  std::vector<int> codes;
  int v = 0;
  if (at(4, v) && v >= 951 && v <= 989) codes.push_back(v);
  const std::pair<std::size_t, int> present[] = {{2, 999}, {5, 998}, {6, 997}, {7, 950}};
  for (const auto& p : present)
    if (at(p.first, v) && v == 1) codes.push_back(p.second);
  const struct {
    std::size_t line;
    int lo, hi;
  } last[] = {{8, -939, -910}, {9, -949, -940}, {10, 910, 939}, {11, 940, 949}};
  for (const auto& l : last)
    if (at(l.line, v) && v >= l.lo && v <= l.hi) codes.push_back(v);
  for (int i = 0; i < 8; ++i)
    if (at(13 + i, v) && v == 1) codes.push_back(909 - i);
  return codes;
}

Files lineKindAnswer(int kind) { return {{"kwb14.out", dialogsLines({kind})}}; }

Files lineStyleAnswer(int kind, const std::array<int, 5>& par) {
  return {{"kwb16.out", dialogsLines({kind, par[0], par[1], par[2], par[3], par[4]})}};
}

// Values are parsed into a local copy and handed over only when all five lines are good, so a
// failure leaves the caller's offer untouched. Lines "3", "t", "4", "0", "2" give number 3, type
// 't' and counts 4, 0 and 2.
bool readBillboardOffer(const std::string& kwb15a, BillboardOffer& offer) {
  const std::vector<std::string> lines = kvo::splitLines(kvo::skipByteOrderMark(kwb15a), 80, 5);
  if (lines.size() < 5) return false;
  BillboardOffer o;
  if (kvo::parseInt(lines[0], -32768, 32767, o.number) != kvo::NumberParse::Ok) return false;
  // An empty type line is accepted as '\0', which matches none of the offered letters, so the
  // dialog then stays on its first type.
  o.type = lines[1].empty() ? '\0' : lines[1][0];
  for (int i = 0; i < 3; ++i)
    if (kvo::parseInt(lines[2 + i], 0, 32767, o.count[i]) != kvo::NumberParse::Ok) return false;
  offer = o;
  return true;
}

// Number 4 of type 't' with the state set gives "4\nt\n1\n". The values are written as given; the
// dialog's fields are what keep them in range.
Files billboardAnswer(int number, char type, bool state) {
  return {{"kwb15.out", std::to_string(number) + "\n" + std::string(1, type) + "\n" + (state ? "1" : "0") + "\n"}};
}

// A missing line and a bad line differ: the first keeps the default, the second overwrites it with
// 0. The text "x\n3\n" gives 0 for the first setting, although its default is 1, then 3, and zeros
// for the rest.
TreeSet readTreeSet(const std::string& kwb17) {
  TreeSet set{};
  set[0] = 1;
  kvo::LineReader lines(kwb17);
  std::string line;
  // As the editor reads it: 79 characters a read.
  for (int i = 0; i < kTreeSettings && lines.next(80, line); ++i) {
    int v = 0;
    set[static_cast<std::size_t>(i)] =
        kvo::parseInt(line, -32768, 32767, v) == kvo::NumberParse::Ok ? v : 0;
  }
  return set;
}

Files treeSetAnswer(const TreeSet& set) {
  return {{"kwb17.out", dialogsLines(std::vector<int>(set.begin(), set.end()))}};
}

Files textAnswer(const std::string& path, const std::string& utf8Text) {
  return {{path, kvo::utf8ToCp1251(utf8Text)}};
}

// Stops at the first file that fails. Files written before it stay in place, so the order of the
// list decides what a reader may find after a failure.
bool writeFiles(const Files& files) {
  for (const auto& f : files)
    if (!kvo::writeFileAtomic(f.first, f.second)) return false;
  return true;
}

// The kinds come in two sorts: signs, library object and the lane kinds keep their widgets in
// members that answer() reads, while the others set make_ in a build method. Members of other
// kinds stay null, and the wiring of OK below relies on that. The widgets belong to the dialog, so
// Qt deletes them with it.
Dialog::Dialog(Kind kind, QWidget* parent, const std::string& edited) : QDialog(parent), kind_(kind) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  switch (kind) {
    case Kind::Signs:
      setWindowTitle(QString::fromUtf8("Выбор знаков"));
      // Only catalogue entries are offered: the editor refuses others.
      for (int i = 0; i < 3; ++i) {
        signs_[i] = new QComboBox(this);
        // Only the second and third boxes get the empty entry. Its data is 0, which answer()
        // skips, so the first box always names a sign.
        if (i > 0) signs_[i]->addItem(QString::fromUtf8("—"), 0);
        // Group and index are packed into one number that answer() takes apart again: group 2,
        // entry 15 is stored as 2015. This holds as long as a group has fewer than 1000 entries.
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
      // Both kinds share the same three fields and differ in title and in the highest model type,
      // 8 or 5. answer() passes kind_ on, and that selects the output file.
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
    case Kind::StreetName: buildStreetName(form); break;
    case Kind::Labels: buildLabels(form); break;
    case Kind::LaneCodes: buildLaneCodes(form); break;
    case Kind::LineKind: buildLineKind(form, false); break;
    case Kind::LineStyle: buildLineKind(form, true); break;
    case Kind::Billboard: buildBillboard(form); break;
    case Kind::TreeSet: buildTreeSet(form); break;
    case Kind::TextEditor: buildTextEditor(layout, edited); break;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // file_ is set for the library object only. The field starts empty and textChanged comes only
  // with a change, so OK has to be disabled by hand first.
  if (file_) {
    ok->setEnabled(false);
    connect(file_, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(dialogsPlainName(text.toStdString())); });
  }
  if (make_) {
    // OK only while the fields hold an answer: any change asks again.
    auto refresh = [this, ok] { ok->setEnabled(!make_().empty()); };
    // Check boxes and the text area are not watched, because no make_ function becomes empty or
    // non-empty through them. A new kind whose answer depends on such a widget needs its own
    // connection here.
    for (QLineEdit* e : findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, refresh);
    for (QSpinBox* e : findChildren<QSpinBox*>()) connect(e, &QSpinBox::valueChanged, this, refresh);
    for (QComboBox* e : findChildren<QComboBox*>()) connect(e, &QComboBox::currentIndexChanged, this, refresh);
    for (QAbstractButton* e : findChildren<QRadioButton*>()) connect(e, &QAbstractButton::toggled, this, refresh);
    // The first call sets the state for the initial values. Without it OK would be enabled over an
    // empty street name until something changed.
    refresh();
  }
}

void Dialog::buildStreetName(QFormLayout* form) {
  setWindowTitle(QString::fromUtf8("Название улицы"));
  auto* name = new QLineEdit(this);
  name->setObjectName("name");
  // The limit counts characters, which equals bytes once the name is in Windows-1251.
  // streetNameAnswer still checks the converted length itself.
  name->setMaxLength(static_cast<int>(kStreetNameBytes));
  form->addRow(QString::fromUtf8("Название:"), name);
  // The lambda copies the widget pointer, not a reference to the local variable, since it runs
  // long after this method has returned. The same holds for the other build methods.
  make_ = [name] { return streetNameAnswer(name->text().toStdString()); };
}

void Dialog::buildLabels(QFormLayout* form) {
  setWindowTitle(QString::fromUtf8("Надписи улиц на плане"));
  const LabelSettings d;
  auto* sizeMin = dialogsWhole(this, 1, 1000, d.sizeMin);
  form->addRow(QString::fromUtf8("Наименьший размер букв:"), sizeMin);
  auto* sizeMax = dialogsWhole(this, 1, 1000, d.sizeMax);
  form->addRow(QString::fromUtf8("Наибольший размер букв:"), sizeMax);
  // Radio buttons with the same parent exclude each other, so reading the second one alone is
  // enough for the answer.
  auto* every = new QRadioButton(QString::fromUtf8("На каждом участке"), this);
  auto* alternate = new QRadioButton(QString::fromUtf8("Через участок"), this);
  alternate->setObjectName("alternate");
  every->setChecked(!d.alternate);
  alternate->setChecked(d.alternate);
  form->addRow(every);
  form->addRow(alternate);
  auto* fit = new QCheckBox(QString::fromUtf8("Не шире улицы"), this);
  fit->setChecked(d.fitRoad);
  form->addRow(fit);
  auto* scheme = new QComboBox(this);
  const char* colours[] = {"красный", "жёлтый", "зелёный", "голубой", "синий", "лиловый",
                           "белый", "чёрный", "тёмно-зелёный", "оливковый", "коричневый", "тёмно-синий"};
  // The item data is the scheme number from 1, while the index counts from 0; hence the minus one
  // when the default is selected.
  for (int i = 0; i < 12; ++i) scheme->addItem(QString::fromUtf8(colours[i]), i + 1);
  scheme->setCurrentIndex(d.scheme - 1);
  form->addRow(QString::fromUtf8("Цвет:"), scheme);
  make_ = [=] {
    LabelSettings s;
    s.sizeMin = sizeMin->value();
    s.sizeMax = sizeMax->value();
    s.alternate = alternate->isChecked();
    s.fitRoad = fit->isChecked();
    s.scheme = scheme->currentData().toInt();
    return labelsAnswer(s);
  };
}

void Dialog::buildLaneCodes(QFormLayout* form) {
  setWindowTitle(QString::fromUtf8("Атрибуты полосы"));
  auto* set = new QRadioButton(QString::fromUtf8("Задать атрибуты"), this);
  set->setChecked(true);
  form->addRow(set);
  // Item data carries the code that is written: -1 for none, 0 to 3 as digits, and 98 to 125 shown
  // as the characters 'b' to '}'.
  auto* letter = new QComboBox(this);
  letter->setObjectName("letter");
  letter->addItem(QString::fromUtf8("—"), -1);
  for (int c = 0; c <= 3; ++c) letter->addItem(QString::number(c), c);
  for (int c = 98; c <= 125; ++c) letter->addItem(QString(QChar(c)), c);
  form->addRow(QString::fromUtf8("Код линии:"), letter);
  auto* lawnByte = dialogsWhole(this, -1, 114, -1);
  lawnByte->setObjectName("lawnByte");
  // Qt shows the special text in place of the lowest value, so the dash here means -1 and goes
  // into the answer as such.
  lawnByte->setSpecialValueText(QString::fromUtf8("—"));
  form->addRow(QString::fromUtf8("Газон:"), lawnByte);
  // 950 stands for none: the codes run 951 to 989.
  auto* lawnCode = dialogsWhole(this, 950, 989, 950);
  lawnCode->setObjectName("lawnCode");
  lawnCode->setSpecialValueText(QString::fromUtf8("—"));
  form->addRow(QString::fromUtf8("Код газона:"), lawnCode);
  auto* remove = new QRadioButton(QString::fromUtf8("Снять код с участка"), this);
  remove->setObjectName("remove");
  form->addRow(remove);
  auto* code = new QComboBox(this);
  code->setObjectName("code");
  for (int c : laneCodesOffered(dialogsInput("kwb13a.out"))) code->addItem(QString::number(c), c);
  // With no input file or no code in it the list is empty, and removal cannot be chosen at all.
  remove->setEnabled(code->count() > 0);
  form->addRow(QString::fromUtf8("Код:"), code);
  make_ = [=] {
    if (remove->isChecked())
      return code->count() > 0 ? laneCodeRemovalAnswer(code->currentData().toInt()) : Files{};
    // The dash in the lawn code field is 950 inside the spin box and must leave as -1, the
    // answer's value for none.
    return laneCodesAnswer(letter->currentData().toInt(), lawnByte->value(),
                           lawnCode->value() == 950 ? -1 : lawnCode->value());
  };
}

void Dialog::buildLineKind(QFormLayout* form, bool style) {
  setWindowTitle(QString::fromUtf8(style ? "Вид и стиль линии" : "Вид линии"));
  auto* kind = dialogsWhole(this, 1, style ? 9 : 6, 1);
  kind->setObjectName("kind");
  form->addRow(QString::fromUtf8("Вид линии:"), kind);
  // The plain kind has one field, so its answer is set here and the five parameter fields are not
  // built.
  if (!style) {
    make_ = [kind] { return lineKindAnswer(kind->value()); };
    return;
  }
  // Nine characters a line in the answer.
  std::array<QSpinBox*, 5> par{};
  for (int i = 0; i < 5; ++i) {
    par[static_cast<std::size_t>(i)] = dialogsWhole(this, -1, 9999, 0);
    par[static_cast<std::size_t>(i)]->setObjectName(QString("par%1").arg(i + 1));
    form->addRow(QString::fromUtf8("Параметр %1:").arg(i + 1), par[static_cast<std::size_t>(i)]);
  }
  make_ = [kind, par] {
    std::array<int, 5> v{};
    for (std::size_t i = 0; i < 5; ++i) v[i] = par[i]->value();
    return lineStyleAnswer(kind->value(), v);
  };
}

void Dialog::buildBillboard(QFormLayout* form) {
  setWindowTitle(QString::fromUtf8("Рекламный щит"));
  BillboardOffer offer;
  // An unreadable offer falls back to picture counts of zero. Then no type is listed, make_ stays
  // empty and OK remains disabled.
  if (!readBillboardOffer(dialogsInput("kwb15a.out"), offer)) offer = BillboardOffer{};
  // Only the types with pictures in the billboard's size group: the
  // number must lie between 1 and their count.
  auto* type = new QComboBox(this);
  type->setObjectName("type");
  const char letters[] = {'a', 't', 'g'};
  // Each item stores its letter and its picture count as a pair, so the limit and the answer both
  // come from the selected item and not from its position, which shifts when a type is left out.
  for (int i = 0; i < 3; ++i)
    if (offer.count[i] > 0)
      type->addItem(QString::fromUtf8("%1 (картинок: %2)").arg(QChar(letters[i])).arg(offer.count[i]),
                    QVariant::fromValue(QList<int>{letters[i], offer.count[i]}));
  form->addRow(QString::fromUtf8("Тип:"), type);
  auto* number = dialogsWhole(this, 1, 1, 1);
  number->setObjectName("number");
  form->addRow(QString::fromUtf8("Картинка:"), number);
  auto* state = new QCheckBox(QString::fromUtf8("Признак"), this);
  state->setObjectName("state");
  form->addRow(state);
  // Lowering the maximum also pulls the current number down: going from picture 7 to a type with 4
  // pictures leaves 4.
  auto limit = [type, number] {
    if (type->count() > 0) number->setMaximum(type->currentData().value<QList<int>>().at(1));
  };
  connect(type, &QComboBox::currentIndexChanged, this, limit);
  for (int i = 0; i < type->count(); ++i)
    if (type->itemData(i).value<QList<int>>().at(0) == offer.type) type->setCurrentIndex(i);
  // Called by hand because selecting the index that is already current sends no signal, as when
  // the offered type is the first one.
  limit();
  // Must follow the limit. The box starts with the range 1 to 1, so a number of 7 set earlier
  // would be cut to 1; with 12 pictures allowed it stays 7.
  number->setValue(offer.number);
  make_ = [type, number, state] {
    if (type->count() == 0) return Files{};
    return billboardAnswer(number->value(), static_cast<char>(type->currentData().value<QList<int>>().at(0)),
                           state->isChecked());
  };
}

void Dialog::buildTreeSet(QFormLayout* form) {
  setWindowTitle(QString::fromUtf8("Посадка деревьев"));
  // The dialog opens on the current settings.
  const TreeSet current = readTreeSet(dialogsInput("kwb17.out"));
  struct Field {
    const char* caption;
    int lo, hi;
  };
  // One strip's ten fields, used twice: with the two leading settings that makes 2 + 2 * 10 = 22.
  // The order must match the lines of the settings file, as the position alone ties a field to its
  // line.
  const Field strip[10] = {{"рядность", 0, 8},          {"случайный шаг", 0, 1},
                           {"признак 1", 0, 1},         {"признак 2", 0, 1},
                           {"вид деревьев", 0, 3},      {"наименьший шаг", 0, 32767},
                           {"наибольший шаг", 0, 32767}, {"размер деревьев", 0, 32767},
                           {"наименьший размер, %", 0, 32767}, {"наибольший размер, %", 0, 32767}};
  std::array<QSpinBox*, kTreeSettings> fields{};
  for (int i = 0; i < kTreeSettings; ++i) {
    QString caption;
    int lo = 0, hi = 1;
    if (i == 0) {
      caption = QString::fromUtf8("Газон");
      hi = 32767;
    } else if (i == 1) {
      caption = QString::fromUtf8("Вторая полоса");
    } else {
      // Settings 2 to 11 belong to the first strip and 12 to 21 to the second. Setting 14 gives
      // (14 - 2) % 10 = 2, the third entry of the table, for strip 2.
      const Field& f = strip[(i - 2) % 10];
      caption = QString::fromUtf8("Полоса %1: %2").arg(i < 12 ? 1 : 2).arg(QString::fromUtf8(f.caption));
      lo = f.lo;
      hi = f.hi;
    }
    // A value the file holds stays what it is even outside the usual range.
    const int v = current[static_cast<std::size_t>(i)];
    // The range is widened to include the value: a 7 in a field of 0 to 3 makes it 0 to 7.
    // Otherwise the spin box would clamp it, and OK would write a changed setting the user never
    // touched.
    auto* box = dialogsWhole(this, std::min(lo, v), std::max(hi, v), v);
    box->setObjectName(QString("tree%1").arg(i));
    fields[static_cast<std::size_t>(i)] = box;
    form->addRow(caption + ":", box);
  }
  make_ = [fields] {
    TreeSet set{};
    for (std::size_t i = 0; i < set.size(); ++i) set[i] = fields[i]->value();
    return treeSetAnswer(set);
  };
}

void Dialog::buildTextEditor(QVBoxLayout* layout, const std::string& edited) {
  setWindowTitle(QString::fromStdString(edited));
  auto* text = new QPlainTextEdit(this);
  text->setObjectName("text");
  std::string bytes;
  // The fault separates a missing file from one that fails to read. A missing file counts as
  // readable: the editor opens empty and OK creates the file.
  kvo::ReadFault fault = kvo::ReadFault::None;
  // A file that is there but cannot be read is not written over.
  const bool readable = kvo::readFile(edited, bytes, kvo::kTextFileLimit, &fault) || fault == kvo::ReadFault::Missing;
  text->setPlainText(QString::fromStdString(kvo::cp1251ToUtf8(readable ? bytes : std::string())));
  text->setReadOnly(!readable);
  layout->addWidget(text);
  // An empty text is still an answer, since the list holds one file with no content. Only the
  // unreadable case gives an empty list, which disables OK.
  make_ = [text, edited, readable] {
    return readable ? textAnswer(edited, text->toPlainText().toStdString()) : Files{};
  };
}

Files Dialog::answer() const {
  switch (kind_) {
    case Kind::Signs: {
      std::vector<Sign> signs;
      for (QComboBox* box : signs_) {
        const int v = box->currentData().toInt();
        // Undoes the packing of the item data: 2015 / 1000 is group 2 and 2015 % 1000 is entry 15.
        // The empty entry's 0 is left out, so the list may hold one to three signs.
        if (v > 0) signs.push_back({v / kDialogsGroupStep, v % kDialogsGroupStep});
      }
      return signsAnswer(signs);
    }
    case Kind::Object: {
      // Repeats the check that controls OK, because answer() is public and can be called without
      // the button.
      if (!dialogsPlainName(file_->text().toStdString())) return {};
      signedit::NobParams p;
      p.i_nob_ind = library_->value();
      p.c_nob_file = file_->text().toStdString();
      p.f_nob_angle = static_cast<float>(angle_->value());
      p.f_nob_scale = static_cast<float>(scale_->value());
      p.f_nob_z = static_cast<float>(z_->value());
      p.f_nob_x = static_cast<float>(x_->value());
      p.f_nob_y = static_cast<float>(y_->value());
      p.c_nob_node = node_->text().toStdString();
      p.f_nob_lod = static_cast<float>(lod_->value());
      p.b_nob_plan = plan_->isChecked();
      // X and Y are filled in above whether or not the box is ticked; this flag alone tells the
      // two cases apart.
      p.b_nob_type = usePosition_->isChecked();
      return objectAnswer(p);
    }
    case Kind::Suspended:
    case Kind::Rac: return laneAnswer(kind_, lane_->value(), flag_->isChecked(), type_->value());
    // The remaining kinds answer through make_, which reads the widgets at the moment of the call.
    default: return make_ ? make_() : Files{};
  }
}

// The answer is read after exec returns, while the dialog and its widgets still exist. Only a
// failed write gives a code other than 0.
int answerFromDialog(Dialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return 0;
  const Files files = dialog.answer();
  // No answer to give: the editor sees a cancel.
  if (files.empty()) return 0;
  return dialogsWriteOrComplain(nameOf(dialog.kind()), files);
}

int answerFromScript(Kind kind, const std::string& folder, const std::string& edited) {
  Files files;
  // Everything is read before anything is written, so an unreadable file ends the run with no
  // output changed. Files that are absent are skipped, and the contents are copied without
  // checking them.
  for (const std::string& name : kind == Kind::TextEditor ? std::vector<std::string>{edited} : answerFiles(kind)) {
    // Only the last part of the name is looked up in the folder, but the full name is kept for
    // writing: editing "data/a.out" reads "a.out" from the folder and writes "data/a.out".
    const std::string path = folder + "/" + name.substr(name.find_last_of("/\\") == std::string::npos
                                                            ? 0
                                                            : name.find_last_of("/\\") + 1);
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
    std::fprintf(stderr,
                 "kvo_dialogs: run as kwb04.exe, kwb06.exe, kwm06.exe, kwb07.exe, kwb08.exe, kwb11.exe to "
                 "kwb17.exe or notepad\n");
    return 2;
  }
  std::string edited;
  // Only the text editor needs an argument. For the other kinds edited stays empty, and neither
  // the script nor the dialog uses it.
  if (kind == Kind::TextEditor) {
    if (argc < 2 || !*argv[1]) {
      std::fprintf(stderr, "notepad: no file to edit\n");
      return 2;
    }
    edited = argv[1];
  }
  // A variable that is set but empty counts as not set. The script is handled before QApplication
  // is created, so such a run needs no display.
  const char* script = std::getenv("KVO_DIALOG_SCRIPT");
  if (script && *script) return answerFromScript(kind, script, edited);
  // Qt requires the application object before the first widget, so it must stay above the dialog;
  // it is also destroyed after it.
  QApplication app(argc, argv);
  Dialog dialog(kind, nullptr, edited);
  return answerFromDialog(dialog);
}

}  // namespace dialogs
