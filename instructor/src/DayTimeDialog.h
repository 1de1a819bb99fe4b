#pragma once
// The time-of-day dialog: day, evening or night into "tkrmode4.out" and
// "tkrmod4a.out".
#include <QDialog>

#include <string>

class QLineEdit;

namespace tkr {

class ChoiceList;

class DayTimeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DayTimeDialog(const std::string& dir = ".", QWidget* parent = nullptr);
  int choice() const { return choice_; }  // 0 day, 1 evening, 2 night
  void accept() override;

 private:
  std::string dir_;
  int choice_ = 0;
  ChoiceList* list_;
  QLineEdit* edit_;
};

}  // namespace tkr
