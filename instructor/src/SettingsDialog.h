#pragma once
// The general settings dialog: nine key/value pairs of "carsettings.txt".
#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QSpinBox;

namespace tkr {

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SettingsDialog(const std::string& dir = ".", QWidget* parent = nullptr);
  // False when the settings file was refused: the program has been ended
  // (code 3) and the dialog must not be shown.
  bool usable() const { return usable_; }
  int exec() override;
  void accept() override;
  int value(int pair) const { return values_[pair]; }

 private:
  std::string dir_;
  bool usable_ = true;
  std::vector<std::string> keys_;  // key lines as read, bytes kept
  int values_[9];
  QCheckBox* checks_[9] = {};
  QSpinBox *yellow_ = nullptr, *biped_ = nullptr;
};

}  // namespace tkr
