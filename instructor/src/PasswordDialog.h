#pragma once
// The trainer password gate in front of the car dynamics settings.
#include <QDialog>

#include <string>

class QLineEdit;

namespace tkr {

class PasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PasswordDialog(QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }

  // Reads "tkrdat01.bin" in dir and asks for the password. True when it was
  // right. A missing or damaged file, a wrong password and Cancel are said
  // (Cancel silently) and answer false: the gate stays closed and the
  // program goes on where the trainer was; "tkr_out.txt" is not touched.
  static bool pass(const std::string& dir, QWidget* parent);

 private:
  QLineEdit* edit_;
};

}  // namespace tkr
