/*
 * Declares a dialog that keeps the chosen weather, grip and season in plain members, which a
 * caller reads through the getters after the dialog has run.
 */
#pragma once
// The weather dialog: season, precipitation and road grip into
// "tkrmode3.out" and "winter.out".
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace tkr {

class ChoiceList;

class WeatherDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WeatherDialog(const std::string& dir = ".", QWidget* parent = nullptr);
  int weather() const { return weather_; }
  int grip() const { return grip_; }
  bool winter() const { return winter_; }
  void accept() override;

 private:
  void seasonSetup();
  void fillLists();
  void showChoices();
  void setSeason(bool winter);
  std::string dir_;
  int weather_ = 0, grip_ = 0;
  bool winter_ = false;
  // These pointers have no initialisers, so the constructor must set them before a method uses
  // them.
  QRadioButton *summerRadio_, *winterRadio_;
  ChoiceList *weatherList_, *gripList_;
  QLineEdit *weatherEdit_, *gripEdit_;
  QLabel* info_;
};

}  // namespace tkr
