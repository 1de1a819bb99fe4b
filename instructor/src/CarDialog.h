#pragma once
// The training-car dialog: one of seven cars into "tkrmode2.out".
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

namespace tkr {

class ChoiceList;

class CarDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CarDialog(const std::string& dir = ".", QWidget* parent = nullptr);
  int choice() const { return choice_; }
  void accept() override;

 private:
  void show(int car);
  std::string dir_;
  int choice_ = 0;
  ChoiceList* list_;
  QLineEdit* edit_;
  QLabel* pictures_[7];
};

}  // namespace tkr
