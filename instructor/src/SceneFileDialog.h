#pragma once
// Choosing a file below a root folder: the scene picker's open-file dialog.
// Only existing files inside the root can be chosen.
#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QListWidget;

namespace tkr {

struct FileFilter {
  std::string description;  // "Scene ID (*.sid)"
  std::string pattern;      // "*.sid"
};
// Filters of an extension list ("sid;*"; entries of 99 characters or more
// are dropped).
std::vector<FileFilter> fileFilters(const std::string& extensions);
// The same as one filter string: "description|*.ext|" per entry, then "|".
std::string fileFilterString(const std::string& extensions);

class SceneFileDialog : public QDialog {
 public:
  SceneFileDialog(const std::string& nativeRoot, const QString& title,
                  const std::string& extensions, QWidget* parent = nullptr);

  // Files below the root that match the pattern, relative and '/'
  // separated, in sorted order; sub-folders to a depth of four.
  static std::vector<std::string> listFiles(const std::string& nativeRoot,
                                            const std::string& pattern);
  // Shows the dialog; the chosen name relative to the root, or empty.
  static std::string choose(QWidget* parent, const std::string& nativeRoot,
                            const QString& title, const std::string& extensions);

  std::string chosen() const { return chosen_; }
  void accept() override;

 private:
  void fill();

  std::string root_;
  std::vector<FileFilter> filters_;
  QComboBox* filter_ = nullptr;
  QListWidget* files_ = nullptr;
  std::string chosen_;
};

}  // namespace tkr
