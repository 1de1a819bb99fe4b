/*
 * Lists the files below a root folder and lets the user pick one, which is returned as a name
 * relative to that root. An extension list such as "sid;*" becomes filters, and the filter
 * selected in the combo box decides which pattern fill() passes to listFiles(). The modal path
 * runs from choose() through the constructor and exec() to accept(), which checks the selected
 * name against the disk before storing it in chosen_.
 */
#include "SceneFileDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <kvo/files.h>
#include <kvo/paths.h>

namespace tkr {
namespace {

// Depth counts from 0 at the root, so "a/b/c/d/x.sid" is still listed and a file one folder deeper
// is not.
constexpr int kMaxDepth = 4;

void collect(const std::string& root, const std::string& rel, const std::string& pattern,
             int depth, std::vector<std::string>& out) {
  const std::string dir = rel.empty() ? root : root + "/" + rel;
  // Carries the path relative to the root, so the names collected can be joined to the root again
  // later.
  const std::string prefix = rel.empty() ? std::string() : rel + "/";
  for (const std::string& name : kvo::listDirectory(dir, pattern, kvo::ListKind::Files))
    out.push_back(prefix + name);
  if (depth >= kMaxDepth) return;
  for (const std::string& sub : kvo::listDirectory(dir, "*", kvo::ListKind::Dirs))
    collect(root, prefix + sub, pattern, depth + 1, out);
}

}  // namespace

// Cuts at each ';'. For "sid;*" the first pass takes "sid" from 0 to 3, the second "*" from 4 to
// 5, and start becomes 6, which ends the loop. Empty entries, as in "sid;;*" or an empty list,
// give no filter.
std::vector<FileFilter> fileFilters(const std::string& extensions) {
  std::vector<FileFilter> filters;
  std::size_t start = 0;
  while (start <= extensions.size()) {
    std::size_t end = extensions.find(';', start);
    if (end == std::string::npos) end = extensions.size();
    const std::string ext = extensions.substr(start, end - start);
    if (!ext.empty() && ext.size() < 99) {
      FileFilter f;
      if (ext == "sid")
        f.description = "Scene ID (*.sid)";
      else if (ext == "*")
        f.description = "All Files (*.*)";
      else
        f.description = "*." + ext;
      f.pattern = "*." + ext;
      filters.push_back(f);
    }
    start = end + 1;
  }
  return filters;
}

// "sid" alone gives "Scene ID (*.sid)|*.sid||"; an empty list gives just "|".
std::string fileFilterString(const std::string& extensions) {
  std::string s;
  for (const FileFilter& f : fileFilters(extensions)) s += f.description + "|" + f.pattern + "|";
  return s + "|";
}

std::vector<std::string> SceneFileDialog::listFiles(const std::string& nativeRoot,
                                                    const std::string& pattern) {
  std::vector<std::string> out;
  if (kvo::isDirectory(nativeRoot)) collect(nativeRoot, "", pattern, 0, out);
  return out;
}

SceneFileDialog::SceneFileDialog(const std::string& nativeRoot, const QString& title,
                                 const std::string& extensions, QWidget* parent)
    : QDialog(parent), root_(nativeRoot), filters_(fileFilters(extensions)) {
  setObjectName("SceneFileDialog");
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel(QFile::decodeName(root_.c_str()), this);
  where->setObjectName("folder");
  layout->addWidget(where);
  files_ = new QListWidget(this);
  files_->setObjectName("files");
  files_->setMinimumSize(420, 260);
  layout->addWidget(files_, 1);
  filter_ = new QComboBox(this);
  filter_->setObjectName("filter");
  for (const FileFilter& f : filters_) filter_->addItem(QString::fromStdString(f.description));
  layout->addWidget(filter_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
  connect(files_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  // Connected after the items are added, because the first addItem() already changes the index;
  // the list is thus filled once, by the call below.
  connect(filter_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
  fill();
}

void SceneFileDialog::fill() {
  files_->clear();
  const int i = filter_->currentIndex();
  // The index is -1 when the extension list gave no filters; the list then stays empty.
  if (i < 0 || i >= static_cast<int>(filters_.size())) return;
  for (const std::string& name : listFiles(root_, filters_[static_cast<size_t>(i)].pattern)) {
    auto* item = new QListWidgetItem(QFile::decodeName(name.c_str()), files_);
    // The row keeps the name's own bytes, since decoding for display need not be reversible.
    item->setData(Qt::UserRole, QByteArray::fromStdString(name));
  }
  if (files_->count() > 0) files_->setCurrentRow(0);
}

void SceneFileDialog::accept() {
  QListWidgetItem* item = files_->currentItem();
  // With nothing selected the dialog simply stays open, as it does below when the name fails a
  // check.
  if (!item) return;
  const std::string name = item->data(Qt::UserRole).toByteArray().toStdString();
  // Only an existing file inside the root.
  const auto path = kvo::contentPath(root_, name);
  if (!path || !kvo::fileExists(*path) || kvo::isDirectory(*path)) return;
  chosen_ = name;
  QDialog::accept();
}

std::string SceneFileDialog::choose(QWidget* parent, const std::string& nativeRoot,
                                    const QString& title, const std::string& extensions) {
  SceneFileDialog dlg(nativeRoot, title, extensions, parent);
  return dlg.exec() == QDialog::Accepted ? dlg.chosen() : std::string();
}

}  // namespace tkr
