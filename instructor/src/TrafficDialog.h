#pragma once
// The traffic dialog: moving cars, parked cars and pedestrians into
// "tkrmode5.out".
#include <QDialog>

#include <string>

class QLineEdit;

namespace tkr {

class ChoiceList;

class TrafficDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TrafficDialog(const std::string& dir = ".", QWidget* parent = nullptr);
  int level(int i) const { return levels_[i]; }
  void accept() override;

 private:
  void showLevel(int i);
  std::string dir_;
  int levels_[3] = {0, 0, 0};
  bool shown_[3] = {true, true, true};
  ChoiceList* lists_[3];
  QLineEdit* edits_[3];
};

}  // namespace tkr
