#pragma once
// A dialog program that offers a list of (value, text) lines: the plan
// editor runs it in its working folder and reads the chosen value from the
// program's answer file (the decimal value and a newline, written whole).
// Cancel leaves the folder as it was.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace choice {

struct Line {
  int value;
  std::string text;  // what the list shows
};

// What makes one program of the kind: its list, texts and answers.
struct Program {
  const char* name = "";        // leads its messages
  const char* answerFile = "";  // in the working folder
  const char* title = "";       // the window's title, UTF-8
  const char* label = "";       // above the list, UTF-8
  int listWidth = 0;            // the list's least size; 0: the style's own
  int listHeight = 0;
  // Selected at opening (when the list lacks it: the first line), and the
  // answer when no line is selected.
  int initial = 0;
  std::function<std::vector<Line>()> lines;
  // Whether "--answer N" takes N, and what its refusal says after the
  // quoted argument.
  std::function<bool(int)> accepts;
  const char* refusal = "";
};

// Writes the program's answer file whole in the working folder; false when
// it cannot.
bool writeAnswer(const Program& program, int value);

class ChoiceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ChoiceDialog(Program program, QWidget* parent = nullptr);
  const Program& program() const { return program_; }
  // The value of the selected line.
  int chosenValue() const;
  // Selects the line of a value; false when the list has none.
  bool select(int value);

 private:
  Program program_;
  std::vector<Line> lines_;
  QListWidget* list_;
};

// Shows the dialog; OK writes the chosen value. 0 when it was cancelled or
// the answer written, 2 when the file cannot be written.
int answerFromDialog(ChoiceDialog& dialog);

// The program: "--answer N" writes N without a dialog when the program
// accepts it; otherwise the dialog, whose OK writes the chosen value. 0
// when an answer was written or the dialog cancelled, 2 on a refused
// answer, other arguments or a file that cannot be written.
int run(const Program& program, int argc, char** argv);

}  // namespace choice
