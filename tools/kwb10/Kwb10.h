#pragma once
// The profile-code dialog: the plan editor runs it in its working folder
// and reads the chosen code from "kwb10.out" (the decimal value and a
// newline). Cancel leaves the folder as it was.
#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace kwb10 {

constexpr const char* kAnswerFile = "kwb10.out";

struct ProfileCode {
  int code;          // negative: the median kind -code; 0..3: no median
  std::string text;  // what the list shows
};

// The codes the street network takes for a segment's profile, with their
// median widths from the parameter library.
std::vector<ProfileCode> profileCodes();

// Writes the answer file whole in the working folder; false when it cannot.
bool writeAnswer(int code);

class Kwb10Dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Kwb10Dialog(QWidget* parent = nullptr);
  // The code of the selected line.
  int chosenCode() const;
  // Selects the line of a code; false when the list has none.
  bool select(int code);

 private:
  std::vector<ProfileCode> codes_;
  QListWidget* list_;
};

// Shows the dialog; OK writes the chosen code. 0 when it was cancelled or
// the answer written, 2 when the file cannot be written.
int answerFromDialog(Kwb10Dialog& dialog);

// The program: "--answer N" writes N (one of the listed codes) without a
// dialog; otherwise the dialog, whose OK writes the chosen code. 0 when an
// answer was written or the dialog cancelled, 2 on a refused answer or a
// file that cannot be written.
int run(int argc, char** argv);

}  // namespace kwb10
