/*
 * Supplies the list, the spin control, the value-file reader and writer and the layout helpers
 * that settings dialogs are built from. A list takes its rows through setRows and the stored
 * choice through setHot, and reports a user's pick by emitting chosen; both setters raise quiet_
 * so that the selection changes they cause are not reported. Column widths are fractions, applied
 * to the viewport in resizeEvent and divided back out in widthForContents to get a size hint.
 * BuddySpin holds no number of its own: the edit's text is its state, read and rewritten at each
 * step.
 */
#include "ChoiceList.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <kvo/files.h>
#include "ExchangeFiles.h"
#include "Messages.h"

namespace tkr {

ChoiceList::ChoiceList(const QStringList& columns, const std::vector<double>& widths,
                       QWidget* parent)
    : QTreeWidget(parent), widths_(widths) {
  // An empty header list still needs one column, or the rows would have nowhere to put their text.
  setColumnCount(std::max<int>(1, static_cast<int>(columns.size())));
  if (columns.isEmpty())
    setHeaderHidden(true);
  else
    setHeaderLabels(columns);
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setUniformRowHeights(true);
  // The chosen row keeps its highlight when another control has the focus
  // and when the list is disabled: it is how the dialog shows what is stored.
  setStyleSheet(QStringLiteral(
      "QTreeView::item { border: 1px solid #d0d0d0; }"
      "QTreeView::item:hover { text-decoration: underline; }"
      "QTreeView::item:selected { background: #3874d8; color: white; }"
      "QTreeView::item:selected:disabled { background: #7a98cc; color: white; }"));
  setMouseTracking(true);
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (quiet_) return;
    const auto items = selectedItems();
    if (items.isEmpty()) return;
    const int row = indexOfTopLevelItem(items.front());
    Q_EMIT chosen(row);
    setFocus();
  });
}

void ChoiceList::setRows(const std::vector<QStringList>& rows) {
  quiet_ = true;
  // clear() deletes the old items, so no item pointer taken before this call may be used after it.
  clear();
  for (const QStringList& r : rows) {
    auto* item = new QTreeWidgetItem(r);
    addTopLevelItem(item);
    // A row with no cells at all also counts as empty, because the loop then leaves this flag
    // true.
    bool empty = true;
    for (const QString& t : r) empty = empty && t.isEmpty();
    item->setHidden(empty);
  }
  quiet_ = false;
  // The size hints depend on the rows, so the layout has to be told to ask for them again.
  updateGeometry();
}

int ChoiceList::widthForContents() const {
  int needed = 0;
  for (size_t i = 0; i < widths_.size() && static_cast<int>(i) < columnCount(); ++i) {
    // A fraction of zero or less cannot be divided by, and such a column asks for no room.
    if (widths_[i] <= 0) continue;
    const int column = static_cast<int>(i);
    int content = sizeHintForColumn(column);
    if (!isHeaderHidden()) content = std::max(content, header()->sectionSizeHint(column));
    // Finds the total width at which this column's share is enough. Content of 90 px at a share of
    // 0.25 needs 360 px, and 200 px at 0.75 needs 267 px; the larger result, 360, satisfies both.
    needed = std::max(needed, static_cast<int>(std::ceil(content / widths_[i])));
  }
  // The vertical scroll bar takes its width from the rows' when it shows.
  return needed + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

QSize ChoiceList::sizeHint() const {
  const QSize base = QTreeWidget::sizeHint();
  return QSize(std::max(base.width(), widthForContents()), base.height());
}

QSize ChoiceList::minimumSizeHint() const {
  const QSize base = QTreeWidget::minimumSizeHint();
  return QSize(std::max(base.width(), widthForContents()), base.height());
}

void ChoiceList::setHot(int row) {
  quiet_ = true;
  clearSelection();
  // An index outside the rows, -1 included, ends with no selection and no current item, and hot()
  // then answers -1.
  if (row >= 0 && row < topLevelItemCount()) {
    setCurrentItem(topLevelItem(row));
    topLevelItem(row)->setSelected(true);
    scrollToHot();
  } else {
    setCurrentItem(nullptr);
  }
  quiet_ = false;
}

int ChoiceList::hot() const {
  const auto items = selectedItems();
  return items.isEmpty() ? -1 : indexOfTopLevelItem(items.front());
}

void ChoiceList::scrollToHot() {
  const auto items = selectedItems();
  if (!items.isEmpty()) scrollToItem(items.front(), QAbstractItemView::EnsureVisible);
}

void ChoiceList::resizeEvent(QResizeEvent* e) {
  QTreeWidget::resizeEvent(e);
  const int w = viewport()->width();
  // Truncation keeps the columns from adding up to more than the viewport when the fractions sum
  // to at most 1: 301 px at two halves asks for 150 and 150.
  for (size_t i = 0; i < widths_.size() && static_cast<int>(i) < columnCount(); ++i)
    setColumnWidth(static_cast<int>(i), static_cast<int>(w * widths_[i]));
  // The list gets its size only when the dialog is laid out: the chosen row
  // is brought into view again then.
  scrollToHot();
}

SettingsValues readSettingsValues(const std::string& path, int maxLines) {
  SettingsValues out;
  auto lines = readLines(path, 75, maxLines);
  if (!lines) return out;
  out.present = true;
  for (const std::string& l : *lines) {
    long long v = 0;
    bool bad = false;
    for (char c : l) {
      // The size test runs before the multiplication, which keeps v small whatever the line's
      // length. 1000000 may still take one more digit, up to 10000009, while 10000010 makes the
      // line bad. Signs and blanks fail the digit test as well.
      if (c < '0' || c > '9' || v > 1000000) {
        bad = true;
        v = 0;
        break;
      }
      v = v * 10 + (c - '0');
    }
    out.bad = out.bad || bad;
    // Both vectors grow by one for each line, so an index means the same line in either; an empty
    // line adds 0 and is not bad.
    out.values.push_back(v);
    out.badLine.push_back(bad);
  }
  return out;
}

bool writeSettingsValues(const std::string& path, const std::string& name,
                         const std::vector<int>& values) {
  std::string text;
  // A negative number would be written with its minus sign, which readSettingsValues counts as a
  // bad line; only values from 0 to 10000009 can be read back.
  for (int v : values) text += std::to_string(v) + "\n";
  if (kvo::writeFileAtomic(path, text)) return true;
  messageBox(QStringLiteral("ОШИБКА\nПрограмма не может открыть для записи файл   \n\n") +
          QString::fromStdString(name));
  return false;
}

BuddySpin::BuddySpin(QLineEdit* buddy, int lo, int hi, QWidget* parent)
    : QWidget(parent), buddy_(buddy), lo_(lo), hi_(hi) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* up = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  up->setObjectName(QStringLiteral("up"));
  auto* down = new QToolButton(this);
  down->setArrowType(Qt::DownArrow);
  down->setObjectName(QStringLiteral("down"));
  up->setFixedSize(16, 11);
  down->setFixedSize(16, 11);
  lay->addWidget(up);
  lay->addWidget(down);
  connect(up, &QToolButton::clicked, this, [this] { step(1); });
  connect(down, &QToolButton::clicked, this, [this] { step(-1); });
  // From here on eventFilter sees the edit's events before the edit itself does.
  buddy_->installEventFilter(this);
}

void BuddySpin::setPosition(int v) {
  v = std::min(hi_, std::max(lo_, v));
  buddy_->setText(QString::number(v));
}

void BuddySpin::step(int delta) {
  // The arrow keys come from the edit, which can be enabled while this control is not, so the
  // state is tested here.
  if (!isEnabled()) return;
  const long long v = decimalPrefix(buddy_->text().toStdString());
  // The clamp before adding makes a step start from the nearest bound: with 50 to 200, a typed 300
  // steps down to 199, and an empty edit, read as 0, steps up to 51. It also brings the value into
  // int range for the cast. setPosition clamps again in case the step itself leaves the range.
  setPosition(static_cast<int>(std::min<long long>(hi_, std::max<long long>(lo_, v)) + delta));
}

bool BuddySpin::eventFilter(QObject* o, QEvent* e) {
  if (o == buddy_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Up) {
      step(1);
      // Returning true consumes the key, so the edit does not act on it too.
      return true;
    }
    if (k->key() == Qt::Key_Down) {
      step(-1);
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

QSize dialogUnits(const QWidget* widget, int width, int height) {
  const QFontMetrics fm = widget->fontMetrics();
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Averages the 52 letters. At 7 px per letter and a font height of 16 px, 50 by 14 units give
  // 87.5 by 28, rounded to 88 by 28 px.
  const double baseX = fm.horizontalAdvance(letters) / 52.0;
  const double baseY = fm.height();
  return QSize(static_cast<int>(std::lround(width * baseX / 4)), static_cast<int>(std::lround(height * baseY / 8)));
}

void addOkCancel(QDialog* dialog, QBoxLayout* lay, const QString& okText) {
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(okText, dialog);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
  cancel->setObjectName(QStringLiteral("2"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  // QDialog::accept is virtual, so the click runs a derived dialog's override; DayTimeDialog does
  // its saving that way.
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace tkr
