#pragma once
// The banner window of the update pre-check with its one OK button.
#include <QDialog>

#include <functional>
#include <string>

class QPushButton;

namespace kazrt {

class KazrtDialog : public QDialog {
  Q_OBJECT
 public:
  explicit KazrtDialog(std::string packageDir = ".", QWidget* parent = nullptr);
  // Escape does not close the window.
  void reject() override {}
  // What happens after a refusal: by default the process ends at once.
  void setRefusalHandler(std::function<void()> h) { onRefusal_ = std::move(h); }
  QPushButton* okButton() const { return ok_; }
  // Shows the notice box once the window is up.
  void showNotice();

 private:
  void check();
  std::string pkg_;
  QPushButton* ok_;
  std::function<void()> onRefusal_;
};

}  // namespace kazrt
