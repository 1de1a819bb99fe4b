#pragma once
// Choice of the training car whose dynamics the trainer sets; shown only
// after the trainer password.
#include <QDialog>

#include <string>

namespace tkr {

class CarChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CarChoiceDialog(const std::string& dir = ".", QWidget* parent = nullptr);
  // Asks for the trainer password first; without it the dialog is not shown.
  int exec() override;
  int car() const { return car_; }

 private:
  std::string dir_;
  int car_ = 0;
};

}  // namespace tkr
