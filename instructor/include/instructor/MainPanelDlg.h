#pragma once
// The set-up program's panel: the trainee line, the buttons that open the
// settings dialogs, help, and the three buttons that end it (leave, back,
// START).
#include <QDialog>
#include <QString>

#include <string>

#include <instructor/Program.h>
#include <instructor/RunStart.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tkr {

// Number of sound files of the rule messages ("NN.wav", two decimal digits)
// in "vornData/carSounds/ErrMsg01/" of the working folder; -1 when the
// folder is missing.
int CountMessageSounds(const WorkFolder& wf);
// The sounds the program knows messages for.
constexpr int kInitialisedMessages = 45;

class MainPanelDlg : public QDialog {
 public:
  // Reads the working folder's files as the panel opens; warnings show
  // before the panel does.
  explicit MainPanelDlg(const std::string& workDir, QWidget* parent = nullptr);

  const WorkFolder& workFolder() const { return wf_; }
  QString traineeLine() const { return traineeLine_; }

  void OnExitButton();
  void OnReturnButton();
  void OnHelpButton();
  void OnStart();

 private:
  void buildControls();
  void OnInitDialog();
  void readTrainee();
  void finishPanel(PanelEnd end);

  WorkFolder wf_;
  // The files of a run that could not be filed are still in the folder.
  bool keepRunFiles_ = false;
  QString traineeLine_;
  QLineEdit* trainee_ = nullptr;
  QLabel* status_ = nullptr;
};

// The application: shows the panel once; the program ends when it closes.
class SetupPanelApp {
 public:
  int InitInstance(const std::string& workDir);
};

}  // namespace tkr
