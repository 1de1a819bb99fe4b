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
  // right; otherwise the program is ended with code 0 (leave), so that no
  // earlier run code starts a run.
  static bool pass(const std::string& dir, QWidget* parent);

 private:
  QLineEdit* edit_;
};

}  // namespace tkr
