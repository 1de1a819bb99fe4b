#pragma once
// The building library: the plan editor runs it in its working folder as
// "bld_library.chm" and reads the chosen building kind from "kwb05.out"
// (the decimal kind and a newline). Cancel leaves the folder as it was.
#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace bldlib {

constexpr const char* kAnswerFile = "kwb05.out";

struct BuildingKindLine {
  int kind;          // 0..255
  std::string text;  // what the list shows
};

// Every kind of the building-kind table with its sizes.
std::vector<BuildingKindLine> buildingKinds();

// Writes the answer file whole in the working folder; false when it cannot.
bool writeAnswer(int kind);

class BldLibraryDialog : public QDialog {
  Q_OBJECT

 public:
  explicit BldLibraryDialog(QWidget* parent = nullptr);
  // The kind of the selected line.
  int chosenKind() const;
  // Selects the line of a kind; false when the list has none.
  bool select(int kind);

 private:
  std::vector<BuildingKindLine> kinds_;
  QListWidget* list_;
};

// Shows the dialog; OK writes the chosen kind. 0 when it was cancelled or
// the answer written, 2 when the file cannot be written.
int answerFromDialog(BldLibraryDialog& dialog);

// The program: "--answer N" writes kind N (0..255) without a dialog;
// otherwise the dialog. 0 when an answer was written or the dialog
// cancelled, 2 on a refused answer or a file that cannot be written.
int run(int argc, char** argv);

}  // namespace bldlib
