#pragma once
// The sign editor's outside dialog programs: one program that acts by the
// name it runs under. The editor runs it in its working folder and reads
// the answer files; a cancelled dialog writes none.
//   kwb04: one to three catalogue signs, "zntemp00.txt" (their number) and
//          "zntemp01.txt" (one "group-index;" line each);
//   kwb08: an object of the object library with its placement,
//          "kwb08par.out" (eleven lines) and "kwb08res.out" (accepted);
//   kwb11, kwb12: lane, flag and model type, three lines of "kwb11.out" or
//          "kwb12.out";
//   kwb06, kwm06: a street name, one Windows-1251 line of "kwb06.txt";
//   kwb07: the map labels' settings, six int32 of "kwb07.out";
//   kwb13: a street segment's lane attributes (it reads "kwb13a.out"), three
//          lines of "kwb13.out", or a code to take off it, "kwb13obn.out";
//   kwb14: a ".ld1" line kind, one line of "kwb14.out";
//   kwb15: a billboard's picture (it reads "kwb15a.out"), "kwb15.out";
//   kwb16: a ".ld2" line kind and its five style values, "kwb16.out";
//   kwb17: the free tree lines' 22 settings, "kwb17.out";
//   notepad: a plain-text editor of the file named by its argument, which
//          it writes back whole in Windows-1251.
// With $KVO_DIALOG_SCRIPT naming a folder no window opens: the program's
// answer files found there are written, the others not (the text editor
// copies the file of its file's name over it).
#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <manipulators/SignObjects.h>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QFormLayout;
class QSpinBox;
class QVBoxLayout;

namespace dialogs {

enum class Kind {
  Signs,
  Object,
  Suspended,
  Rac,
  StreetName,
  Labels,
  LaneCodes,
  LineKind,
  Billboard,
  LineStyle,
  TreeSet,
  TextEditor,
};

// The answer files: (name, whole text), written in this order.
using Files = std::vector<std::pair<std::string, std::string>>;

// The kind a program name stands for ("kwb04.exe", a path, any case of the
// ".exe"); false for other names.
bool kindOfName(const std::string& argv0, Kind& kind);
// The names of a kind's answer files (the text editor's: the kiosk
// placement file it is started on).
std::vector<std::string> answerFiles(Kind kind);

// The answers' texts.
struct Sign {
  int group;  // 1 .. 8
  int index;  // from 1
};
Files signsAnswer(const std::vector<Sign>& signs);
// "kwb08par.out" as the editor reads it, and "kwb08res.out".
Files objectAnswer(const signedit::NobParams& p);
Files laneAnswer(Kind kind, int lane, bool flag, int type);

// The longest street name: it is read back as one line of 59 characters
// with its line end.
constexpr std::size_t kStreetNameBytes = 58;
// The name (UTF-8) in Windows-1251 with a line end; none for an empty name,
// one longer than kStreetNameBytes, one with a line end or a character the
// code page lacks.
Files streetNameAnswer(const std::string& utf8Name);

struct LabelSettings {
  int sizeMin = 5, sizeMax = 30;
  bool alternate = false;  // every other segment, else every segment
  bool fitRoad = true;     // no larger than the street is wide
  int scheme = 2;          // colour scheme 1 .. 12
};
// 24 bytes, little-endian: sizes, every-segment, alternate, fit, scheme - 1.
Files labelsAnswer(const LabelSettings& s);

// Lane attributes: the code letter (-1 none, 0 .. 3 or 98 .. 125), the lawn
// byte (-1 none, 0 .. 114) and the lawn code (-1 none, 951 .. 989).
Files laneCodesAnswer(int letter, int lawnByte, int lawnCode);
// A code to take off the segment.
Files laneCodeRemovalAnswer(int code);
// The codes a segment carries by its "kwb13a.out", in the file's order:
// its code in 951..989, 999, 998, 997, 950, its last codes in -939..-910,
// -949..-940, 910..939, 940..949, and 909 .. 902.
std::vector<int> laneCodesOffered(const std::string& kwb13a);

Files lineKindAnswer(int kind);                                  // 1 .. 6
Files lineStyleAnswer(int kind, const std::array<int, 5>& par);  // kind 1 .. 9

// What "kwb15a.out" tells of the picked billboard.
struct BillboardOffer {
  int number = 1;
  char type = 'a';
  int count[3] = {};  // pictures of type 'a', 't', 'g' in its size group
};
// false when the text is not five such lines.
bool readBillboardOffer(const std::string& kwb15a, BillboardOffer& offer);
// Number, type letter ('a', 't' or 'g'), state "1" or "0".
Files billboardAnswer(int number, char type, bool state);

constexpr int kTreeSettings = 22;
using TreeSet = std::array<int, kTreeSettings>;
// The settings of "kwb17.out" (a line that is no number gives 0); missing
// lines keep the defaults (the lawn on, the rest 0).
TreeSet readTreeSet(const std::string& kwb17);
Files treeSetAnswer(const TreeSet& set);

// The edited text (UTF-8) in Windows-1251, written back under path.
Files textAnswer(const std::string& path, const std::string& utf8Text);

// Writes the files whole in the working folder; false when one cannot be.
bool writeFiles(const Files& files);

class Dialog : public QDialog {
  Q_OBJECT

 public:
  // The input files (kwb13a.out, kwb15a.out, kwb17.out, the edited file)
  // are read from the working folder; edited is the text editor's file.
  explicit Dialog(Kind kind, QWidget* parent = nullptr, const std::string& edited = "_kioafs.out");
  Kind kind() const { return kind_; }
  // The answer the fields hold; none while they hold no acceptable answer
  // (a model file that is no plain file name, a street name that does not
  // fit, a billboard type without pictures, a file to edit that is there
  // but cannot be read).
  Files answer() const;

 private:
  void buildStreetName(QFormLayout* form);
  void buildLabels(QFormLayout* form);
  void buildLaneCodes(QFormLayout* form);
  void buildLineKind(QFormLayout* form, bool style);
  void buildBillboard(QFormLayout* form);
  void buildTreeSet(QFormLayout* form);
  void buildTextEditor(QVBoxLayout* layout, const std::string& edited);

  Kind kind_;
  // The newer kinds' answers, built over their fields; an empty answer
  // keeps OK disabled.
  std::function<Files()> make_;
  // Signs: catalogue entries; the second and third may be left empty.
  QComboBox* signs_[3] = {};
  // Object.
  QSpinBox* library_ = nullptr;
  QLineEdit* file_ = nullptr;
  QLineEdit* node_ = nullptr;
  QDoubleSpinBox* angle_ = nullptr;
  QDoubleSpinBox* scale_ = nullptr;
  QDoubleSpinBox* z_ = nullptr;
  QDoubleSpinBox* x_ = nullptr;
  QDoubleSpinBox* y_ = nullptr;
  QDoubleSpinBox* lod_ = nullptr;
  QCheckBox* plan_ = nullptr;
  QCheckBox* usePosition_ = nullptr;
  // Lane answers.
  QSpinBox* lane_ = nullptr;
  QCheckBox* flag_ = nullptr;
  QSpinBox* type_ = nullptr;
};

// Shows the dialog; OK writes its answer (none given: nothing, as a cancel).
// 0 when cancelled or written, 2 when a file cannot be written.
int answerFromDialog(Dialog& dialog);

// Writes the kind's answer files found in the folder; none found is a
// cancel. 0, or 2 when one cannot be read or written. The text editor
// copies the folder's file of edited's name over edited.
int answerFromScript(Kind kind, const std::string& folder, const std::string& edited = "_kioafs.out");

// The program: the kind by argv[0] (the text editor takes its file as
// argv[1]), then the script or the dialog.
int run(int argc, char** argv);

}  // namespace dialogs
