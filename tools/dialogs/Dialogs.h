#pragma once
// The sign editor's outside dialog programs: one program that acts by the
// name it runs under. The editor runs it in its working folder and reads
// the answer files; a cancelled dialog writes none.
//   kwb04: one to three catalogue signs, "zntemp00.txt" (their number) and
//          "zntemp01.txt" (one "group-index;" line each);
//   kwb08: an object of the object library with its placement,
//          "kwb08par.out" (eleven lines) and "kwb08res.out" (accepted);
//   kwb11, kwb12: lane, flag and model type, three lines of "kwb11.out" or
//          "kwb12.out".
// With $KVO_DIALOG_SCRIPT naming a folder no window opens: the program's
// answer files found there are written, the others not.
#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace dialogs {

enum class Kind { Signs, Object, Suspended, Rac };

// The answer files: (name, whole text), written in this order.
using Files = std::vector<std::pair<std::string, std::string>>;

// The kind a program name stands for ("kwb04.exe", a path, any case of the
// ".exe"); false for other names.
bool kindOfName(const std::string& argv0, Kind& kind);
// The names of a kind's answer files.
std::vector<std::string> answerFiles(Kind kind);

// The answers' texts.
struct Sign {
  int group;  // 1 .. 8
  int index;  // from 1
};
Files signsAnswer(const std::vector<Sign>& signs);
struct ObjectParams {
  int libraryIndex = 0;
  std::string file;
  double angle = 0, scale = 1, z = 0, x = 0, y = 0;
  std::string node;
  double lod = 0;
  bool plan = false;
  bool usePosition = false;
};
Files objectAnswer(const ObjectParams& p);
Files laneAnswer(Kind kind, int lane, bool flag, int type);

// Writes the files whole in the working folder; false when one cannot be.
bool writeFiles(const Files& files);

class Dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog(Kind kind, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  // The answer the fields hold; none while the object's model file is no
  // plain file name.
  Files answer() const;

 private:
  Kind kind_;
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
// cancel. 0, or 2 when one cannot be read or written.
int answerFromScript(Kind kind, const std::string& folder);

// The program: the kind by argv[0], then the script or the dialog.
int run(int argc, char** argv);

}  // namespace dialogs
