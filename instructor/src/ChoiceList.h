#pragma once
// Pieces shared by the settings dialogs: a report-style choice list (single
// full-row selection, grid lines, the current choice shown as the hot item),
// the settings-file reader and the whole-file writer with its boxes.
#include <QStringList>
#include <QTreeWidget>

#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QDialog;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tkr {

class ChoiceList : public QTreeWidget {
  Q_OBJECT
 public:
  // columns: header texts (empty: no header); widths as parts of the width.
  ChoiceList(const QStringList& columns, const std::vector<double>& widths, QWidget* parent);
  // A row without any text keeps its place (its row number) but is not
  // shown: there is nothing in it to choose.
  void setRows(const std::vector<QStringList>& rows);
  // Marks row as the current choice without announcing it: highlighted and
  // scrolled into view; -1 marks none.
  void setHot(int row);
  int hot() const;
  // Wide enough that every column, at its part of the width, holds its
  // header and its widest text uncut.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // The user selected a row (a click on the empty area announces nothing).
  void chosen(int row);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void scrollToHot();
  int widthForContents() const;
  std::vector<double> widths_;
  bool quiet_ = false;
};

// A settings file of one decimal value per line: lines of at most 75
// characters, each either empty (0) or digits only. Nothing when the file is
// missing; bad set when a line holds anything else, and that line's place in
// badLine (its value 0), so a reader may ignore a line it does not use.
struct SettingsValues {
  bool present = false;
  bool bad = false;
  std::vector<long long> values;
  std::vector<bool> badLine;
};
SettingsValues readSettingsValues(const std::string& path, int maxLines);

// Writes "%1d\n" lines of values whole into path; on failure shows the
// dialogs' write-failure box naming the file and answers false.
bool writeSettingsValues(const std::string& path, const std::string& name,
                         const std::vector<int>& values);

// An up/down control beside a short edit, as the spin controls with an
// automatic buddy: the arrows (buttons or keys) step the edit's number within
// [lo, hi].
class BuddySpin : public QWidget {
  Q_OBJECT
 public:
  BuddySpin(QLineEdit* buddy, int lo, int hi, QWidget* parent);
  void setPosition(int v);
  void step(int delta);
  QLineEdit* buddy() const { return buddy_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QLineEdit* buddy_;
  int lo_, hi_;
};

// A size given in dialog units, in pixels of the widget's font: a
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
QSize dialogUnits(const QWidget* widget, int width, int height);

// OK and Cancel (control ids 1 and 2) in a row at the end of lay, wired to
// the dialog's accept and reject; OK is the default button.
void addOkCancel(QDialog* dialog, QBoxLayout* lay, const QString& okText);

}  // namespace tkr
