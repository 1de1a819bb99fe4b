#pragma once
// Acceleration and braking coefficients and the stall behaviour of one
// training car: its "forces.txt" and "data3.txt".
#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tkr {

class BuddySpin;

// Folder names of the training cars 1..7.
const char* trainingCarFolder(int car);

class DynamicsDialog : public QDialog {
  Q_OBJECT
 public:
  DynamicsDialog(int car, const std::string& dir = ".", QWidget* parent = nullptr);
  // False when the dialog could not open (the program has been ended).
  bool usable() const { return usable_; }
  int exec() override;
  // Saves; true when both files were written.
  bool save();
  const std::string& carFolder() const { return folder_; }

 private:
  void setMode(bool overall);
  std::string dir_;
  std::string folder_;
  bool usable_ = true;
  bool warned_ = false;
  QLineEdit* edits_[7] = {};
  BuddySpin* spins_[7] = {};
  QCheckBox *perGear_ = nullptr, *stalls_ = nullptr;
  QPushButton *back_ = nullptr, *cancel_ = nullptr;
};

}  // namespace tkr
