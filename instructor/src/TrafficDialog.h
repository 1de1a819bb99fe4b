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
  // Without "tkrmode5.out" a run has "ниже среднего" of each (the record's
  // default level 3): the dialog opens on what the run would have.
  int levels_[3] = {2, 2, 2};
  bool shown_[3] = {true, true, true};
  ChoiceList* lists_[3];
  QLineEdit* edits_[3];
};

}  // namespace tkr
