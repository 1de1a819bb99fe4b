#pragma once
// Exercise and scene dialog: the exercise type (exam ground with its five
// elements, or city and country roads), route and navigator, and the scene
// of a city run.
#include <QDialog>
#include <QString>

#include <string>

#include <instructor/Program.h>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tkr {

// Scene root of the data drive named by line 3 of "__monitor.txt".
std::string sceneRootFor(char monitorLine3);

class n51 : public QDialog {
 public:
  explicit n51(const std::string& workDir, QWidget* parent = nullptr);

  int exerciseType() const { return type_; }
  QString sceneName() const { return sceneName_; }

  void OnExamGround();
  void OnCity();
  void OnRouteSwitch();
  void OnRouteSettings();
  void OnLoadScene();
  void accept() override;

 private:
  void buildControls();
  void OnInitDialog();
  void applyEnabling();
  // The illustration of the chosen exercise type.
  void showIllustration();
  // Writes a settings file; on failure shows its box and closes the dialog
  // as cancelled.
  bool writeSettings(const char* name, const std::string& data);
  // The open-file routine: the chosen file's full path, or empty.
  std::string openFile(const std::string& rootWin, const std::string& nativeRoot,
                       const std::string& extensions, const QString& title);

  WorkFolder wf_;
  int type_ = 1;
  int elements_[5] = {0, 0, 0, 0, 0};
  int routeSwitch_ = 0;
  int navigatorSwitch_ = 0;
  QString sceneName_;

  QRadioButton* examGround_ = nullptr;
  QRadioButton* city_ = nullptr;
  QButtonGroup* types_ = nullptr;
  QCheckBox* elementBoxes_[5] = {};
  QLabel* sceneLabel_ = nullptr;
  QLineEdit* scene_ = nullptr;
  QPushButton* loadScene_ = nullptr;
  QCheckBox* route_ = nullptr;
  QPushButton* routeSettings_ = nullptr;
  QCheckBox* navigator_ = nullptr;
  QLabel* picture_ = nullptr;
};

}  // namespace tkr
