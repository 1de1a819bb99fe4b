// The car, weather, time-of-day, traffic, general settings, trainer password
// and car dynamics dialogs, driven with QTest on the offscreen platform.
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <instructor/MainPanelDlg.h>
#include <instructor/Program.h>
#include <instructor/TrainerPassword.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include "CarChoiceDialog.h"
#include "CarDialog.h"
#include "ChoiceList.h"
#include "DayTimeDialog.h"
#include "DynamicsDialog.h"
#include "Messages.h"
#include "PasswordDialog.h"
#include "SettingsDialog.h"
#include "TrafficDialog.h"
#include "WeatherDialog.h"
#include "test_util.h"
#include "tkr_fixture.h"

using kvotest::readText;
using kvotest::writeText;

namespace {

// Drives the instructor's dialogs with mouse and key events over files in a temporary folder, then
// compares the widgets, the stored text and the message boxes. The hooks set in SetUp record each
// box instead of showing it and note a program end instead of carrying it out. A modal dialog
// blocks the call that opens it, so its steps are queued with onModal before that call. Cases of
// one test often share the folder and the records, so loops clear what would carry over into the
// next case.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvotest::ensureQtApp("offscreen");
    // The car data lives on a drive; after this call a drive is a folder inside tmp, such as
    // drive_d or drive_c.
    kvotest::useDriveRoots(tmp.path());
    tkr::resetUiHooks();
    tkr::uiHooks().showBox = [this](QWidget*, const tkr::Box& b) {
      boxes.push_back(b.text.toStdString());
      captions.push_back(b.caption.toStdString());
      icons.push_back(b.icon);
    };
    // The process would end here: note the code the launcher would read.
    tkr::uiHooks().endProcess = [this](int status) {
      EXPECT_EQ(status, 0);
      // The result code travels in tkr_out.txt, not in the process status, so the file must
      // already be written when the hook runs. A text of "3" is noted as 3.
      endCodes.push_back(std::atoi(readText(tmp / "tkr_out.txt").c_str()));
    };
  }
  void TearDown() override {
    // The hooks hold a pointer to this fixture, so they are dropped before it is destroyed.
    tkr::resetUiHooks();
    kvotest::dropDriveRoots();
  }

  std::string dir() const { return tmp.path(); }
  std::string file(const char* name) { return readText(tmp / name); }
  bool exists(const char* name) { return kvo::fileExists(tmp / name); }

  // Looks up a descendant by type and by its decimal id as object name. The type matters because
  // dialogs reuse ids: 1014 is a QLineEdit in the car dialog and a QSpinBox in the general
  // settings.
  template <class W>
  W* child(QWidget& d, int id) {
    W* w = d.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  // Check boxes and radio buttons react on their indicator and text.
  void tick(QAbstractButton* b) {
    // The centre of a wide button may lie to the right of its text, where a click does nothing; 6
    // pixels from the left edge at half height meets the indicator.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  void click(QWidget& d, int id) { QTest::mouseClick(child<QPushButton>(d, id), Qt::LeftButton); }
  // Clicks a row of a choice list as the user does.
  void clickRow(QWidget& d, int id, int row) {
    auto* list = child<tkr::ChoiceList>(d, id);
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list, whose origin differs by the frame and the header.
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Waiting for exposure settles the layout, which the clicks by position and the isVisible checks
  // depend on. A failed assertion here leaves only this helper, not the calling test.
  void show(QWidget& d) {
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  }
  // Runs fn on the next modal window once it is up (for dialogs that open
  // their own modal children).
  void onModal(std::function<void(QWidget*)> fn, QWidget* notThis = nullptr) {
    // The timer fires inside the event loop of the modal dialog, which is why it can act while the
    // opening call is still blocked.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, fn, notThis] {
      QWidget* w = QApplication::activeModalWidget();
      // When a modal window opens another one, the outer one stays active until then; notThis
      // keeps fn from running on it too early.
      if (!w || w == notThis || !w->isVisible()) return;
      // Stopped before fn runs, because fn may open a further modal dialog whose event loop would
      // fire this timer again and run fn twice.
      poll->stop();
      // The timer is still emitting its signal here, so it can only be deleted later.
      poll->deleteLater();
      fn(w);
    });
    poll->start();
  }

  // The third line selects the drive of the car folders: '0' goes with drive_d and '1' with
  // drive_c.
  void monitor(char drive) { writeText(tmp / "__monitor.txt", std::string("1\n2\n") + drive + "\n"); }
  std::string carFile(const char* folder, const char* name) {
    return tmp / (std::string("drive_d/zelvarin/master/vornData/vornCarData/usercars/") + folder + "/" + name);
  }
  void makeCarFolder(const char* folder) {
    kvo::makeDirs(tmp / (std::string("drive_d/zelvarin/master/vornData/vornCarData/usercars/") + folder));
  }
  void clearPassword() {
    std::string b;
    // Writes the tag and then the number, four bytes each, lowest byte first. 1234 is 0x04D2, so
    // its bytes are D2 04 00 00.
    for (std::int32_t v : {tkr::kPasswordTagClear, 1234})
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((std::uint32_t(v) >> (8 * i)) & 0xFF));
    kvo::writeFileAtomic(tmp / "tkrdat01.bin", b);
  }

  kvotest::WorkFolder tmp;
  // Entry i of boxes, captions and icons describes the same box until a loop clears boxes alone;
  // after that only the last entries can be compared.
  std::vector<std::string> boxes, captions;
  std::vector<tkr::BoxIcon> icons;
  std::vector<int> endCodes;
};

// ---- car dialog

TEST_F(DialogTest, CarDialogOpensOnTheFirstCarAndWritesTheChosenOne) {
  tkr::CarDialog d(dir());
  show(d);
  EXPECT_EQ(child<tkr::ChoiceList>(d, 1030)->hot(), 0);
  EXPECT_EQ(child<QLineEdit>(d, 1014)->text(),
            QStringLiteral("ВАЗ 2107,  заднеприводный,  седан,  белый"));
  EXPECT_TRUE(child<QLabel>(d, 1034)->isVisible());
  clickRow(d, 1030, 4);
  EXPECT_EQ(d.choice(), 4);
  EXPECT_EQ(child<QLineEdit>(d, 1014)->text(),
            QStringLiteral("VW Туарег  TDI,  полноприводный,  внедорожник,  вишня"));
  // The picture ids do not follow the rows: row 0 has 1034 and row 1 has 1033. Row 4 has 1037, and
  // it must be the only picture shown.
  const int pictures[7] = {1034, 1033, 1035, 1036, 1037, 1038, 1039};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(child<QLabel>(d, pictures[i])->isVisible(), i == 4) << i;
  // A click on the empty area keeps the choice.
  auto* list = child<tkr::ChoiceList>(d, 1030);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
  EXPECT_EQ(d.choice(), 4);
  click(d, 1);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The second line is the chosen row counted from 0.
  EXPECT_EQ(file("tkrmode2.out"), "1\n4\n");
}

TEST_F(DialogTest, CarDialogReadsTheCarAndCancelWritesNothing) {
  writeText(tmp / "tkrmode2.out", "1\n5");  // no line end: the digit is kept
  tkr::CarDialog d(dir());
  show(d);
  EXPECT_EQ(d.choice(), 5);
  EXPECT_EQ(child<tkr::ChoiceList>(d, 1030)->hot(), 5);
  clickRow(d, 1030, 2);
  click(d, 2);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  // Row 2 lived only in the dialog. The file keeps its exact text, still without the final line
  // end, so Cancel did not rewrite it.
  EXPECT_EQ(file("tkrmode2.out"), "1\n5");
}

TEST_F(DialogTest, CarDialogRefusesABadFile) {
  // A first line that is no number, a row just past the last one (the seven cars are rows 0 to 6)
  // and a negative row.
  for (const char* bad : {"a\n3\n", "1\n7\n", "1\n-1\n"}) {
    SCOPED_TRACE(bad);
    boxes.clear();
    writeText(tmp / "tkrmode2.out", bad);
    tkr::CarDialog d(dir());
    show(d);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ОШИБКА\nНеправильная структура файла \"tkrmode2.out\".   ");
    // The refused file is deleted, so the next opening starts as if there had been none.
    EXPECT_FALSE(exists("tkrmode2.out"));
    EXPECT_EQ(child<tkr::ChoiceList>(d, 1030)->hot(), -1);
    EXPECT_TRUE(child<QLineEdit>(d, 1014)->text().isEmpty());
    for (int id = 1033; id <= 1039; ++id) EXPECT_FALSE(child<QLabel>(d, id)->isVisible());
    click(d, 1);
    // No row is highlighted after the refusal, yet OK stores row 0 and so leaves a valid file
    // behind.
    EXPECT_EQ(file("tkrmode2.out"), "1\n0\n");
  }
}

// Every column of the car list holds its header and each row's text whole,
// in the font the dialog opens with and in a larger one; in the former so
// does the edit that repeats the chosen row.
TEST_F(DialogTest, CarListShowsEveryColumnWhole) {
  // 0 keeps the font the dialog opens with; 16 sets a larger one before the dialog is shown, so
  // the columns have to be sized from the font in use.
  for (int points : {0, 16}) {
    SCOPED_TRACE(points);
    tkr::CarDialog d(dir());
    if (points > 0) {
      QFont f = d.font();
      f.setPointSize(points);
      d.setFont(f);
    }
    show(d);
    auto* list = child<tkr::ChoiceList>(d, 1030);
    const QFontMetrics fm = list->fontMetrics();
    // Item views draw text inset on both sides by the focus frame margin plus one pixel, so that
    // much room is needed beyond the text's own width.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const int headerMargin = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header());
    for (int c = 0; c < 4; ++c) {
      const QString header = list->headerItem()->text(c);
      EXPECT_LE(list->header()->fontMetrics().horizontalAdvance(header) + headerMargin, list->columnWidth(c))
          << header.toStdString();
      for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QString text = list->topLevelItem(r)->text(c);
        EXPECT_LE(fm.horizontalAdvance(text) + margin, list->columnWidth(c)) << text.toStdString();
      }
    }
    // The columns share the list's width as they should, and fill it.
    int sum = 0;
    for (int c = 0; c < 4; ++c) sum += list->columnWidth(c);
    // The widths are whole pixels, so their sum may miss the viewport by a few; a larger gap would
    // mean an empty strip or a horizontal scroll bar.
    EXPECT_NEAR(sum, list->viewport()->width(), 4);
    EXPECT_GT(list->columnWidth(1), list->columnWidth(0));
    EXPECT_GT(list->columnWidth(0), list->columnWidth(3));
    if (points > 0) continue;  // the edit may scroll in a font that large
    for (int car : {1, 3}) {
      clickRow(d, 1030, car);
      auto* edit = child<QLineEdit>(d, 1014);
      // Four pixels are held back for the inner margin of the line edit, without which a text that
      // just fits would scroll.
      EXPECT_LT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4)
          << edit->text().toStdString();
    }
  }
}

// ---- the lists show the stored choice

// Each dialog opens on the rows its file stores: the row is highlighted
// (also in a list that is disabled or has no focus), no other row is, and
// it is scrolled into view even when the list is too short for its rows.
TEST_F(DialogTest, ListsShowTheStoredChoiceHighlightedAndInView) {
  // Each case writes its files first and then calls make, because the constructor is what reads
  // them. The pairs in rows name a list and the row expected in it, also for a list the season
  // disables.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;
    std::function<std::unique_ptr<QDialog>(const std::string&)> make;
    std::vector<std::pair<int, int>> rows;  // list id, stored row
  } cases[] = {
      {"car", {{"tkrmode2.out", "1\n6\n"}},
       [](const std::string& d) { return std::make_unique<tkr::CarDialog>(d); }, {{1030, 6}}},
      {"traffic", {{"tkrmode5.out", "5\n3\n4\n"}},
       [](const std::string& d) { return std::make_unique<tkr::TrafficDialog>(d); },
       {{1030, 5}, {1031, 3}, {1032, 4}}},
      {"summer rain", {{"tkrmode3.out", "1\n1\n"}, {"winter.out", "0\n"}},
       [](const std::string& d) { return std::make_unique<tkr::WeatherDialog>(d); }, {{1030, 1}, {1031, 1}}},
      {"winter ice", {{"tkrmode3.out", "0\n2\n"}, {"winter.out", "1\n"}},
       [](const std::string& d) { return std::make_unique<tkr::WeatherDialog>(d); }, {{1030, 0}, {1031, 2}}},
      {"evening", {{"tkrmode4.out", "1\n"}, {"tkrmod4a.out", "1\n"}},
       [](const std::string& d) { return std::make_unique<tkr::DayTimeDialog>(d); }, {{1030, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, text] : c.files) writeText(tmp / name, text);
    std::unique_ptr<QDialog> d = c.make(dir());
    // Lists shorter than their rows: the stored row must be brought into view.
    for (const auto& [id, row] : c.rows) {
      auto* list = child<tkr::ChoiceList>(*d, id);
      const int header = list->isHeaderHidden() ? 0 : list->header()->sizeHint().height();
      // Leaves room for the header, two rows and the frame on both sides. With row 6 of the car
      // list stored, the list has to scroll to show it.
      list->setFixedHeight(header + 2 * list->sizeHintForRow(0) + 2 * list->frameWidth());
    }
    show(*d);
    const QImage shot = d->grab().toImage();
    for (const auto& [id, row] : c.rows) {
      SCOPED_TRACE(id);
      auto* list = child<tkr::ChoiceList>(*d, id);
      ASSERT_EQ(list->hot(), row);
      const QRect r = list->visualItemRect(list->topLevelItem(row));
      ASSERT_TRUE(list->viewport()->rect().contains(r)) << r.top() << ".." << r.bottom();
      // The row's right end, past its text, in the dialog's picture.
      auto colourAt = [&](const QRect& item) {
        // The picture is of the whole dialog, so the point is mapped from the viewport to the
        // dialog. Near the right end of the row there is background and no letters, which would
        // falsify the colour.
        return shot.pixelColor(list->viewport()->mapTo(d.get(), QPoint(item.right() - 4, item.center().y())));
      };
      const QColor chosen = colourAt(r);
      // The highlight is recognised by its blue cast and not by an exact colour: blue must exceed
      // red by more than 60, while a plain row stays within 30.
      EXPECT_TRUE(chosen.blue() > chosen.red() + 60) << chosen.name().toStdString();
      // The neighbour above, or row 1 when row 0 is chosen. It is checked only if it lies wholly
      // inside the short list.
      const int other = row == 0 ? 1 : row - 1;
      const QRect o = list->visualItemRect(list->topLevelItem(other));
      if (list->viewport()->rect().contains(o)) {
        const QColor plain = colourAt(o);
        EXPECT_LT(std::abs(plain.blue() - plain.red()), 30) << plain.name().toStdString();
      }
    }
    // The files go before the next case, so that no dialog reads a choice left by an earlier one.
    for (const auto& [name, text] : c.files) std::remove((tmp / name).c_str());
  }
  EXPECT_TRUE(boxes.empty());
}

// ---- weather dialog

TEST_F(DialogTest, WeatherDialogSummerFollowsTheRain) {
  tkr::WeatherDialog d(dir());
  show(d);
  EXPECT_TRUE(child<QRadioButton>(d, 1067)->isChecked());
  EXPECT_TRUE(child<tkr::ChoiceList>(d, 1030)->isEnabled());
  // In summer the grip cannot be chosen by hand: it follows the weather, so a click on rain (row
  // 1) also moves the grip to row 1.
  EXPECT_FALSE(child<tkr::ChoiceList>(d, 1031)->isEnabled());
  EXPECT_TRUE(child<QLabel>(d, 1070)->text().isEmpty());
  clickRow(d, 1030, 1);
  EXPECT_EQ(child<QLineEdit>(d, 1014)->text(), QStringLiteral("Дождь"));
  EXPECT_EQ(child<QLineEdit>(d, 1015)->text(), QStringLiteral("Мокрая дорога"));
  click(d, 1);
  // Weather comes first and grip second; the season has a file of its own.
  EXPECT_EQ(file("tkrmode3.out"), "1\n1\n");
  EXPECT_EQ(file("winter.out"), "0\n");
}

// Starts from stored rain, so that the change to winter has something to drop.
TEST_F(DialogTest, WeatherDialogWinterHasNoRain) {
  writeText(tmp / "tkrmode3.out", "1\n1\n");
  tkr::WeatherDialog d(dir());
  show(d);
  EXPECT_EQ(d.weather(), 1);
  tick(child<QRadioButton>(d, 1068));
  EXPECT_TRUE(d.winter());
  EXPECT_FALSE(child<tkr::ChoiceList>(d, 1030)->isEnabled());
  EXPECT_EQ(child<QLabel>(d, 1070)->text(), QStringLiteral("(Инфо: для зимы режима дождя нет)"));
  clickRow(d, 1031, 2);
  EXPECT_EQ(child<QLineEdit>(d, 1015)->text(), QStringLiteral("Гололед"));
  click(d, 1);
  // The weather is written as 0 although the file held 1, because winter has no rain; the grip is
  // the row clicked.
  EXPECT_EQ(file("tkrmode3.out"), "0\n2\n");
  EXPECT_EQ(file("winter.out"), "1\n");

  // Opened again: winter with the grip of the file.
  tkr::WeatherDialog again(dir());
  show(again);
  EXPECT_TRUE(child<QRadioButton>(again, 1068)->isChecked());
  EXPECT_EQ(again.grip(), 2);
  EXPECT_EQ(child<tkr::ChoiceList>(again, 1031)->hot(), 2);
}

TEST_F(DialogTest, WeatherDialogRefusesABadFile) {
  // Summer uses the weather (line 1), winter the grip (line 2).
  const std::pair<bool, const char*> cases[] = {
      {false, "x\n0\n"}, {false, "2\n0\n"}, {true, "0\n3\n"}, {true, "0\ny\n"}};
  for (const auto& [winter, bad] : cases) {
    SCOPED_TRACE(bad);
    boxes.clear();
    writeText(tmp / "winter.out", winter ? "1\n" : "0\n");
    writeText(tmp / "tkrmode3.out", bad);
    tkr::WeatherDialog d(dir());
    // The box has appeared although the dialog was never shown: the constructor reads and checks
    // the files.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ОШИБКА\nНеправильная структура файла \"tkrmode3.out\".   ");
    EXPECT_FALSE(exists("tkrmode3.out"));
    // Both values fall back to 0, also the one whose line was readable, as in "0" followed by "3".
    EXPECT_EQ(d.weather(), 0);
    EXPECT_EQ(d.grip(), 0);
  }
}

// The grip list offers the season's choices and nothing else: two rows in
// summer (its third, empty, takes no room), three in winter.
TEST_F(DialogTest, WeatherDialogShowsNoEmptyGripRow) {
  tkr::WeatherDialog d(dir());
  show(d);
  auto* grip = child<tkr::ChoiceList>(d, 1031);
  auto shownRows = [grip] {
    QStringList rows;
    // The row without a text still counts in topLevelItemCount, so the loop filters by the hidden
    // flag and by an empty rectangle.
    for (int r = 0; r < grip->topLevelItemCount(); ++r)
      if (!grip->topLevelItem(r)->isHidden() && grip->visualItemRect(grip->topLevelItem(r)).isValid())
        rows << grip->topLevelItem(r)->text(0);
    return rows;
  };
  EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("Нормальное сцепление"), QStringLiteral("Мокрая дорога")}));
  tick(child<QRadioButton>(d, 1068));
  EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("Дорога посыпана песком"), QStringLiteral("Снег на дороге"),
                                      QStringLiteral("Гололед")}));
  clickRow(d, 1031, 2);
  EXPECT_EQ(d.grip(), 2);
  tick(child<QRadioButton>(d, 1067));
  EXPECT_EQ(shownRows().size(), 2);
  // Grip 2 does not exist in summer. With the weather at 0 the grip returns to 0 and does not keep
  // the winter row.
  EXPECT_EQ(d.grip(), 0);
  // Its place is kept: rain still means the second row.
  clickRow(d, 1030, 1);
  EXPECT_EQ(grip->hot(), 1);
}

// Like the other three dialogs, both lists open on a row: the first one
// without a file.
TEST_F(DialogTest, WeatherDialogOpensOnTheFirstRows) {
  for (const char* season : {"0\n", "1\n"}) {
    SCOPED_TRACE(season);
    writeText(tmp / "winter.out", season);
    tkr::WeatherDialog d(dir());
    show(d);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(child<tkr::ChoiceList>(d, 1030)->hot(), 0);
    EXPECT_EQ(child<tkr::ChoiceList>(d, 1031)->hot(), 0);
    EXPECT_EQ(child<QLineEdit>(d, 1014)->text(), QStringLiteral("Без осадков"));
    // The first grip has a different text in each season, so only its presence is checked.
    EXPECT_FALSE(child<QLineEdit>(d, 1015)->text().isEmpty());
  }
}

// A value the season ignores (the grip in summer, the weather in winter)
// leaves the file alone.
TEST_F(DialogTest, WeatherDialogChecksOnlyTheValueTheSeasonUses) {
  // The expected grip in summer comes from the weather: "1" and "2" give grip 1, not 2. In winter
  // the same file gives grip 2 and weather 0, and an unreadable first line does no harm.
  struct Case {
    bool winter;
    const char* file;
    int weather, grip;
  } cases[] = {{false, "1\n2\n", 1, 1}, {false, "0\nx\n", 0, 0}, {false, "1\n7\n", 1, 1},
               {true, "1\n2\n", 0, 2}, {true, "x\n1\n", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    writeText(tmp / "winter.out", c.winter ? "1\n" : "0\n");
    writeText(tmp / "tkrmode3.out", c.file);
    tkr::WeatherDialog d(dir());
    show(d);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    // A merely ignored value does not cause the deletion that a refused file meets.
    EXPECT_EQ(file("tkrmode3.out"), c.file);
    EXPECT_EQ(d.weather(), c.weather);
    EXPECT_EQ(d.grip(), c.grip);
    EXPECT_EQ(child<tkr::ChoiceList>(d, c.winter ? 1031 : 1030)->hot(), c.winter ? c.grip : c.weather);
  }
}

// ---- time of day

TEST_F(DialogTest, DayTimeDialogWritesBothFiles) {
  // Row 0 needs only tkrmode4.out. Rows 1 and 2 both store 1 there and differ in tkrmod4a.out,
  // where row 1 stores 1 and row 2 stores 0.
  struct Case {
    int row;
    const char *mode4, *mode4a;  // nullptr: not written
  } cases[] = {{1, "1\n", "1\n"}, {2, "1\n", "0\n"}, {0, "0\n", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::remove((tmp / "tkrmode4.out").c_str());
    // This text could not come from the dialog, so finding it afterwards proves that the file was
    // not written.
    writeText(tmp / "tkrmod4a.out", "untouched");
    tkr::DayTimeDialog d(dir());
    show(d);
    clickRow(d, 1030, c.row);
    click(d, 1);
    EXPECT_EQ(file("tkrmode4.out"), c.mode4);
    EXPECT_EQ(file("tkrmod4a.out"), c.mode4a ? c.mode4a : "untouched");
  }
}

// The reverse of the mapping used for writing. With 0 in tkrmode4.out the second file has no say,
// and with 1 a missing second file counts as 0, which gives choice 2.
TEST_F(DialogTest, DayTimeDialogReadsTheChoice) {
  struct Case {
    const char *mode4, *mode4a;
    int choice;
  } cases[] = {{nullptr, nullptr, 0}, {"0\n", "1\n", 0}, {"1\n", nullptr, 2}, {"1\n", "0\n", 2},
               {"1\n", "1\n", 1}};
  for (const Case& c : cases) {
    std::remove((tmp / "tkrmode4.out").c_str());
    std::remove((tmp / "tkrmod4a.out").c_str());
    if (c.mode4) writeText(tmp / "tkrmode4.out", c.mode4);
    if (c.mode4a) writeText(tmp / "tkrmod4a.out", c.mode4a);
    tkr::DayTimeDialog d(dir());
    EXPECT_EQ(d.choice(), c.choice);
    EXPECT_EQ(child<tkr::ChoiceList>(d, 1030)->hot(), c.choice);
  }
}

// ---- traffic

// Without a file the dialog opens on the levels a run then has ("ниже
// среднего" of each), not on "отсутствуют".
TEST_F(DialogTest, TrafficDialogDefaultsAndChoices) {
  tkr::TrafficDialog d(dir());
  show(d);
  for (int id : {1014, 1015, 1016}) EXPECT_EQ(child<QLineEdit>(d, id)->text(), QStringLiteral("ниже среднего"));
  for (int id : {1030, 1031, 1032}) EXPECT_EQ(child<tkr::ChoiceList>(d, id)->hot(), 2);
  click(d, 1);
  // One line for each list, in the order 1030, 1031, 1032.
  EXPECT_EQ(file("tkrmode5.out"), "2\n2\n2\n");
  tkr::TrafficDialog e(dir());
  show(e);
  clickRow(e, 1030, 5);
  clickRow(e, 1031, 3);
  clickRow(e, 1032, 4);
  EXPECT_EQ(child<QLineEdit>(e, 1014)->text(), QStringLiteral("много"));
  click(e, 1);
  EXPECT_EQ(file("tkrmode5.out"), "5\n3\n4\n");
}

TEST_F(DialogTest, TrafficDialogLimitsMovingCarsAndRefusesOtherLevelsOutOfRange) {
  writeText(tmp / "tkrmode5.out", "9\n2\n1\n");
  {
    tkr::TrafficDialog d(dir());
    EXPECT_TRUE(boxes.empty());
    // The first level alone is limited and not refused: 9 becomes 5, the last row, without a box.
    EXPECT_EQ(d.level(0), 5);
    EXPECT_EQ(child<QLineEdit>(d, 1014)->text(), QStringLiteral("много"));
    EXPECT_EQ(child<QLineEdit>(d, 1015)->text(), QStringLiteral("ниже среднего"));
  }
  // A second level of 7, a third of 5 and a third that is no number. The third list ends at row 4,
  // so 5 is refused there although the first list has it.
  for (const char* bad : {"1\n7\n0\n", "1\n0\n5\n", "1\n0\nz\n"}) {
    SCOPED_TRACE(bad);
    boxes.clear();
    writeText(tmp / "tkrmode5.out", bad);
    tkr::TrafficDialog d(dir());
    show(d);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ОШИБКА\nНеправильная структура файла \"tkrmode5.out\".   ");
    EXPECT_FALSE(exists("tkrmode5.out"));
    EXPECT_TRUE(child<QLineEdit>(d, 1015)->text().isEmpty());
    click(d, 1);
    // After a refusal every level returns to its default of 2; even the readable first line, 1, is
    // given up.
    EXPECT_EQ(file("tkrmode5.out"), "2\n2\n2\n");
  }
}

// ---- general settings

const char* kDefaultSettings =
    "SafetyBelt\n0\nCheckSpeed\n1\nCheckLights\n1\nShowAutoTransmissionIndicator\n1\n"
    "ShowGearNumIndicator\n1\nYellowLightDuration\n2\nBipedOnRoadProbability\n0\nExamMode\n0\n"
    "HasBipedTrafficLightStep\n1\n";

// Without a file the controls show built-in values, and OK writes them as pairs of lines, the key
// and then its value.
TEST_F(DialogTest, SettingsDialogDefaultsAndOk) {
  tkr::SettingsDialog d(dir());
  show(d);
  EXPECT_FALSE(child<QCheckBox>(d, 1018)->isChecked());
  EXPECT_TRUE(child<QCheckBox>(d, 1019)->isChecked());
  EXPECT_TRUE(child<QCheckBox>(d, 1038)->isChecked());
  EXPECT_EQ(child<QSpinBox>(d, 1029)->value(), 2);
  EXPECT_EQ(child<QSpinBox>(d, 1014)->value(), 0);
  click(d, 1);
  EXPECT_EQ(file("carsettings.txt"), kDefaultSettings);
}

TEST_F(DialogTest, SettingsDialogKeepsKeyLinesAndWritesTheControls) {
  std::string text = kDefaultSettings;
  text.replace(text.find("ExamMode"), 8, "ExamModeX");
  writeText(tmp / "carsettings.txt", text + "Extra\n1\n");
  tkr::SettingsDialog d(dir());
  show(d);
  // The altered key does not spoil the file: values are taken by their position, not by the name
  // above them.
  ASSERT_TRUE(d.usable());
  auto* yellow = child<QSpinBox>(d, 1029);
  yellow->setFocus();
  // Each key press steps the duration by one, so two presses take it from 2 to 4.
  QTest::keyClick(yellow, Qt::Key_Up);
  QTest::keyClick(yellow, Qt::Key_Up);
  tick(child<QCheckBox>(d, 1018));
  // The spin keeps its range whatever is typed.
  auto* biped = child<QSpinBox>(d, 1014);
  biped->selectAll();
  QTest::keyClicks(biped, "9");
  click(d, 1);
  const std::string out = file("carsettings.txt");
  // The altered key line comes back as it was read, while the extra pair after the ninth is
  // dropped.
  EXPECT_EQ(out,
            "SafetyBelt\n1\nCheckSpeed\n1\nCheckLights\n1\nShowAutoTransmissionIndicator\n1\n"
            "ShowGearNumIndicator\n1\nYellowLightDuration\n4\nBipedOnRoadProbability\n9\n"
            "ExamModeX\n0\nHasBipedTrafficLightStep\n1\n");
}

TEST_F(DialogTest, SettingsDialogRefusalsEndTheProgramWithCodeThree) {
  // Too few lines are reported "by file", a value out of range "by value". The offsets step over
  // the key and its line end: "Duration" has 8 letters, so the digit is at 9, and "CheckSpeed" has
  // 10, so it is at 11.
  struct Case {
    std::string text;
    const char* box;
  } cases[] = {
      {"SafetyBelt\n0\nCheckSpeed\n1\n", "carsettings.txt (by file)"},
      {std::string(kDefaultSettings).replace(std::string(kDefaultSettings).find("Duration\n2") + 9, 1, "6"),
       "carsettings.txt (by value)"},
      {std::string(kDefaultSettings).replace(std::string(kDefaultSettings).find("CheckSpeed\n1") + 11, 1, "2"),
       "carsettings.txt (by value)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    boxes.clear();
    endCodes.clear();
    std::remove((tmp / "tkr_out.txt").c_str());
    writeText(tmp / "carsettings.txt", c.text);
    tkr::SettingsDialog d(dir());
    EXPECT_FALSE(d.usable());
    // An unusable dialog must return from exec at once; no onModal step is waiting here to close
    // it.
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("ОШИБКА\n\nСледующий файл имеет неправильную структуру:    \n\n") + c.box);
    EXPECT_EQ(endCodes, std::vector<int>{3});
    EXPECT_EQ(file("tkr_out.txt"), "3");
    // Unlike the choice files, a refused settings file is neither deleted nor rewritten.
    EXPECT_EQ(file("carsettings.txt"), c.text);
  }
}

// ---- trainer password

TEST_F(DialogTest, PasswordGateAcceptsTheNumberWithLeadingZeros) {
  clearPassword();
  writeText(tmp / "tkr_out.txt", "102");
  onModal([this](QWidget* w) {
    // The number is compared, so the leading zeros do not count, and the letter typed at the end
    // does not spoil the entry.
    QTest::keyClicks(child<QLineEdit>(*w, 1014), "001234x");
    EXPECT_EQ(child<QLineEdit>(*w, 1014)->echoMode(), QLineEdit::Password);
    click(*w, 1);
  });
  // Returns only after the password dialog has closed, so the steps above had to be queued first.
  EXPECT_TRUE(tkr::PasswordDialog::pass(dir(), nullptr));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(endCodes.empty());
  // The gate leaves the result code alone: the 102 written earlier is still there.
  EXPECT_EQ(file("tkr_out.txt"), "102");
}

// A wrong password or Cancel keeps the gate closed and the program going:
// nothing ends, and "tkr_out.txt" keeps whatever it held.
TEST_F(DialogTest, WrongPasswordOrCancelKeepsTheGateClosed) {
  clearPassword();
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    boxes.clear();
    writeText(tmp / "tkr_out.txt", "101");
    onModal([this, cancel](QWidget* w) {
      QTest::keyClicks(child<QLineEdit>(*w, 1014), "1235");
      // A wrong number is typed in both cases. Cancel must not compare it, so only OK leads to a
      // box.
      click(*w, cancel ? 2 : 1);
    });
    EXPECT_FALSE(tkr::PasswordDialog::pass(dir(), nullptr));
    EXPECT_EQ(boxes, cancel ? std::vector<std::string>{} : std::vector<std::string>{"Пароль неправильный"});
    EXPECT_TRUE(endCodes.empty());
    EXPECT_EQ(file("tkr_out.txt"), "101");
  }
}

// A missing or damaged password file is said (texts 23 to 25) and the gate
// stays closed; the program goes on and writes no code.
TEST_F(DialogTest, PasswordFileRefusals) {
  // The byte strings are given with their lengths because they hold zero bytes, at which a plain
  // literal would end. The last case has an accepted tag but far fewer bytes than the hashed form
  // needs, so it counts as unreadable and not as damaged.
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no file
    const char* box;
  } cases[] = {
      {"missing", "", "ОШИБКА\nПрограмма не может открыть для чтения файл \"tkrdat01.bin\".   "},
      {"short", std::string("\x3e\x89\x00\x00\x01", 5), "ОШИБКА\nПрограмма не может прочитать файл \"tkrdat01.bin\".   "},
      {"tag", std::string("\x3f\x89\x00\x00\x01\x00\x00\x00", 8), "ОШИБКА\nНарушена структура файла \"tkrdat01.bin\".   "},
      {"hashed short", std::string("\x40\x89\x00\x00\x01\x00\x00\x00", 8), "ОШИБКА\nПрограмма не может прочитать файл \"tkrdat01.bin\".   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    std::remove((tmp / "tkrdat01.bin").c_str());
    if (!c.bytes.empty()) kvo::writeFileAtomic(tmp / "tkrdat01.bin", c.bytes);
    EXPECT_FALSE(tkr::PasswordDialog::pass(dir(), nullptr));
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    EXPECT_TRUE(endCodes.empty());
    EXPECT_FALSE(exists("tkr_out.txt"));
  }
}

// From the panel, as the trainer meets it: the general settings' car
// dynamics button behind each refusal of the gate says why and comes back
// to the settings over the panel; the program goes on (no end, no code),
// and the panel still leaves with its own code afterwards.
TEST_F(DialogTest, PasswordRefusalsReturnToThePanel) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    const char* typed;  // nullptr: the password dialog is not reached
    const char* box;
  } cases[] = {
      {"no file", "", nullptr, "ОШИБКА\nПрограмма не может открыть для чтения файл \"tkrdat01.bin\".   "},
      {"short file", std::string("\x3e\x89\x00", 3), nullptr,
       "ОШИБКА\nПрограмма не может прочитать файл \"tkrdat01.bin\".   "},
      {"wrong tag", std::string("\x3f\x89\x00\x00\xd2\x04\x00\x00", 8), nullptr,
       "ОШИБКА\nНарушена структура файла \"tkrdat01.bin\".   "},
      {"wrong password", std::string("\x3e\x89\x00\x00\xd2\x04\x00\x00", 8), "4321", "Пароль неправильный"},
  };
  // One panel serves all cases, so each refusal also has to leave it fit for the next.
  tkr::MainPanelDlg panel(dir());
  show(panel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    std::remove((tmp / "tkrdat01.bin").c_str());
    if (!c.bytes.empty()) kvo::writeFileAtomic(tmp / "tkrdat01.bin", c.bytes);
    bool settingsStayed = false, carsShown = false;
    // Three calls are nested here: the panel's click blocks in the settings, and the settings'
    // click blocks in the password dialog. Each inner step is therefore queued before the click
    // that opens its window.
    onModal(
        [&](QWidget* settings) {
          // Queued only when the password dialog is expected. Otherwise the timer would go on
          // polling and seize a modal window of a later case.
          if (c.typed)
            onModal(
                [&](QWidget* pw) {
                  QTest::keyClicks(child<QLineEdit>(*pw, 1014), c.typed);
                  click(*pw, 1);
                },
                settings);
          // Should the gate open, the car choice is noted and closed.
          QTimer guard;
          guard.setInterval(10);
          QObject::connect(&guard, &QTimer::timeout, [&] {
            auto* cars = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!cars || cars->windowTitle() != QStringLiteral("Выберите модель учебного автомобиля")) return;
            carsShown = true;
            // Closing the car choice lets the blocked click return, so an open gate shows up as a
            // failed check and not as a hanging test.
            cars->reject();
          });
          guard.start();
          click(*settings, 1000);
          guard.stop();
          // Read before Cancel closes the settings, since afterwards it would be false in any
          // case.
          settingsStayed = settings->isVisible();
          click(*settings, 2);
        },
        &panel);
    click(panel, 1039);
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    EXPECT_TRUE(settingsStayed);
    EXPECT_FALSE(carsShown);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(endCodes.empty());
    EXPECT_FALSE(exists("tkr_out.txt"));
  }
  click(panel, 1000);
  // The panel's own exit is the first to write the file, with the code 0.
  EXPECT_EQ(file("tkr_out.txt"), "0");
}

// Covers both stored forms without a dialog. In each the entry is compared as a number, so "000"
// matches a stored 0 and "0090817" matches 90817.
TEST(TrainerPassword, ClearAndHashedFormsCompareTheNumber) {
  kvotest::WorkFolder tmp;
  std::string clear;
  for (std::int32_t v : {tkr::kPasswordTagClear, 0})
    for (int i = 0; i < 4; ++i) clear.push_back(static_cast<char>((std::uint32_t(v) >> (8 * i)) & 0xFF));
  kvo::writeFileAtomic(tmp / "clear.bin", clear);
  const auto c = tkr::TrainerPassword::load(tmp / "clear.bin");
  ASSERT_EQ(c.status(), tkr::TrainerPassword::Status::Ok);
  EXPECT_FALSE(c.matches(QString()));  // an empty entry never matches
  EXPECT_TRUE(c.matches(QStringLiteral("000")));
  EXPECT_FALSE(c.matches(QStringLiteral("1")));

  const QByteArray h = tkr::TrainerPassword::hashedFile(90817, 1000);
  ASSERT_EQ(h.size(), 56);
  // The digits must not appear as text in the file, which holds a salted hash.
  EXPECT_EQ(h.indexOf(QByteArray("90817")), -1);
  kvo::writeFileAtomic(tmp / "hashed.bin", std::string(h.constData(), 56));
  const auto p = tkr::TrainerPassword::load(tmp / "hashed.bin");
  ASSERT_EQ(p.status(), tkr::TrainerPassword::Status::Ok);
  EXPECT_TRUE(p.hashed());
  EXPECT_TRUE(p.matches(QStringLiteral("90817")));
  EXPECT_TRUE(p.matches(QStringLiteral("0090817")));
  EXPECT_FALSE(p.matches(QStringLiteral("90818")));
  // Fourteen digits exceed 32 bits; such an entry must fail and not wrap round to some other
  // number.
  EXPECT_FALSE(p.matches(QStringLiteral("99999999999999")));
  // Two files of one password differ by their salt.
  EXPECT_NE(tkr::TrainerPassword::hashedFile(90817, 1000), h);
}

// Comparing with a fixed digest finds an error that hashedFile and matches would share and so hide
// from each other.
TEST(TrainerPassword, Pbkdf2MatchesTheKnownVector) {
  // PBKDF2-HMAC-SHA256("password", "salt", 2), RFC 7914 style vector.
  EXPECT_EQ(tkr::TrainerPassword::pbkdf2("password", "salt", 2).toHex(),
            QByteArray("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"));
}

// The installation tool writes the hashed form from standard input.
TEST_F(DialogTest, PasswordToolWritesAFileTheGateAccepts) {
  writeText(tmp / "secret.txt", "4711\n");
  const int saved = dup(STDIN_FILENO);
  const int in = open((tmp / "secret.txt").c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  // The tool inherits standard input from this process, so the descriptor itself is replaced for
  // the duration of the call.
  dup2(in, STDIN_FILENO);
  kvo::ProcessOptions o;
  o.stdoutToNull = true;
  const int rc = kvo::runProcess(KVO_TRAINER_PASSWORD, {"--iterations", "2000", tmp / "tkrdat01.bin"}, o);
  // Put back before the result is asserted, so that a failure does not leave the later tests
  // reading from this file.
  dup2(saved, STDIN_FILENO);
  close(in);
  close(saved);
  ASSERT_EQ(rc, 0);
  const std::string bytes = file("tkrdat01.bin");
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(bytes.find("4711"), std::string::npos);
  onModal([this](QWidget* w) {
    QTest::keyClicks(child<QLineEdit>(*w, 1014), "4711");
    click(*w, 1);
  });
  EXPECT_TRUE(tkr::PasswordDialog::pass(dir(), nullptr));
  // No password on the command line: refused without writing.
  EXPECT_NE(kvo::runProcess(KVO_TRAINER_PASSWORD, {}, o), 0);
}

// An empty entry never opens the gate, even when the stored password is 0.
TEST_F(DialogTest, AnEmptyEntryNeverOpensTheGate) {
  std::string b;
  for (std::int32_t v : {tkr::kPasswordTagClear, 0})
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((std::uint32_t(v) >> (8 * i)) & 0xFF));
  kvo::writeFileAtomic(tmp / "tkrdat01.bin", b);
  onModal([this](QWidget* w) { click(*w, 1); });
  EXPECT_FALSE(tkr::PasswordDialog::pass(dir(), nullptr));
  // An empty entry is treated as a wrong password, with the box, and not as Cancel, which stays
  // silent.
  EXPECT_EQ(boxes, std::vector<std::string>{"Пароль неправильный"});
  EXPECT_TRUE(endCodes.empty());
}

// A stored iteration count is bounded, so a check never takes seconds (a
// million rounds do here); the tool's own count reads.
TEST(TrainerPassword, IterationCountIsBounded) {
  // Built with only 10 rounds to be quick. The count is then overwritten in place, which works
  // because parse is given no password and so cannot check the hash against it.
  QByteArray h = tkr::TrainerPassword::hashedFile(4711, 10);
  const std::pair<int, bool> counts[] = {{tkr::kPasswordDefaultIterations, true},
                                         {tkr::kPasswordMaxIterations, true},
                                         {tkr::kPasswordMaxIterations + 1, false},
                                         {1000000, false},
                                         {0x7fffffff, false}};
  for (const auto& [n, reads] : counts) {
    // The count occupies bytes 4 to 7, after the tag, lowest byte first.
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((std::uint32_t(n) >> (8 * i)) & 0xFF);
    const auto p = tkr::TrainerPassword::parse(std::string(h.constData(), static_cast<size_t>(h.size())));
    // The limit itself still reads and one more does not. A count out of bounds gives the same
    // status as a wrong tag.
    EXPECT_EQ(p.status(), reads ? tkr::TrainerPassword::Status::Ok : tkr::TrainerPassword::Status::BadTag)
        << n;
  }
}

// The tool refuses a password the gate would not see as typed: stored as 0,
// or with leading zeros the number drops; it says why and writes nothing.
TEST_F(DialogTest, PasswordToolRefusesZeroAndLeadingZeros) {
  // Each refusal is matched by part of its message. 2147483648 is one more than a signed 32-bit
  // number can hold, and the empty entry is judged by its number of digits.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "must not be 0"},        {"00", "must not be 0"},
      {"0000", "must not be 0"},     {"0123", "leading zeros would be lost"},
      {"", "1 to 10 digits"},        {"12a", "1 to 10 digits"},
      {"2147483648", "at most 2147483647"}};
  for (const auto& [secret, why] : cases) {
    SCOPED_TRACE(secret);
    writeText(tmp / "secret.txt", std::string(secret) + "\n");
    // Both originals are kept, because the tool reads the password from standard input and gives
    // its reason on standard error, which goes to a file here.
    const int savedIn = dup(STDIN_FILENO), savedErr = dup(STDERR_FILENO);
    const int in = open((tmp / "secret.txt").c_str(), O_RDONLY);
    const int err = open((tmp / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Checked before any stream is replaced, so a failed open ends the test with standard input
    // and error as they were.
    ASSERT_GE(in, 0);
    ASSERT_GE(err, 0);
    dup2(in, STDIN_FILENO);
    dup2(err, STDERR_FILENO);
    kvo::ProcessOptions o;
    o.stdoutToNull = true;
    const int rc = kvo::runProcess(KVO_TRAINER_PASSWORD, {"--iterations", "10", tmp / "tkrdat01.bin"}, o);
    dup2(savedIn, STDIN_FILENO);
    // Restored before the checks, so that the test's own messages go to the real standard error
    // again.
    dup2(savedErr, STDERR_FILENO);
    for (int fd : {in, err, savedIn, savedErr}) close(fd);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(file("stderr.txt").find(why), std::string::npos) << file("stderr.txt");
    EXPECT_FALSE(exists("tkrdat01.bin"));
  }
}

// ---- car choice and dynamics

TEST_F(DialogTest, CarChoiceOpensBehindThePasswordAndOpensTheCar) {
  clearPassword();
  monitor('0');
  makeCarFolder("vw____02");
  // Building the dialog asks for nothing; the password is requested by exec below.
  tkr::CarChoiceDialog choice(dir());
  bool sawDynamics = false;
  onModal([&](QWidget* pw) {
    QTest::keyClicks(child<QLineEdit>(*pw, 1014), "1234");
    click(*pw, 1);
    // The password dialog has just been closed but may still be the active modal window, so it is
    // passed as the one to skip.
    onModal(
        [&](QWidget* cars) {
          // Queued before button 1007, whose click blocks until the dynamics dialog has closed.
          onModal(
              [&](QWidget* dyn) {
                sawDynamics = dyn->windowTitle() == QStringLiteral("Динамические настройки учебных автомобилей");
                click(*dyn, 1);  // save
                // Button 1000 works only after a successful save, hence the order of these two
                // clicks.
                click(*dyn, 1000);
                click(*cars, 2);
              },
              cars);
          click(*cars, 1007);
        },
        pw);
  });
  EXPECT_EQ(choice.exec(), QDialog::Rejected);
  EXPECT_TRUE(sawDynamics);
  // Button 1007 stands for car 5, whose files are in vw____02.
  EXPECT_EQ(choice.car(), 5);
  EXPECT_EQ(readText(carFile("vw____02", "forces.txt")), "100\n100\n100\n100\n100\n100\n1\n100\n");
}

// With no password file the gate refuses by itself: exec returns at once with the one box, and the
// car choice never appears.
TEST_F(DialogTest, CarChoiceWithoutThePasswordIsNotShown) {
  tkr::CarChoiceDialog choice(dir());
  EXPECT_EQ(choice.exec(), QDialog::Rejected);
  EXPECT_TRUE(endCodes.empty());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(choice.isVisible());
}

TEST_F(DialogTest, DynamicsDefaultsSaveAllHundred) {
  monitor('0');
  makeCarFolder("v2107blu");
  tkr::DynamicsDialog d(1, dir());
  show(d);
  ASSERT_TRUE(d.usable());
  for (int id : {1014, 1015, 1016, 1062, 1031, 1032, 1029}) EXPECT_EQ(child<QLineEdit>(d, id)->text(), "100");
  EXPECT_FALSE(child<QCheckBox>(d, 1017)->isChecked());
  EXPECT_TRUE(child<QLineEdit>(d, 1014)->isEnabled());
  // Box 1017 is off, which means one overall value: only its edit, 1014, is open and the gears are
  // locked.
  EXPECT_FALSE(child<QLineEdit>(d, 1015)->isEnabled());
  EXPECT_TRUE(child<QCheckBox>(d, 1018)->isChecked());
  // The two buttons change places on saving: before it 2 is enabled and 1000 is not, afterwards
  // the reverse.
  EXPECT_FALSE(child<QPushButton>(d, 1000)->isEnabled());
  EXPECT_TRUE(child<QPushButton>(d, 2)->isEnabled());
  click(d, 1);
  // The lines are the brake, gears 1 to 5, the mode (1 for overall, 0 per gear) and the overall
  // value.
  EXPECT_EQ(readText(carFile("v2107blu", "forces.txt")), "100\n100\n100\n100\n100\n100\n1\n100\n");
  // The first line is the reverse of box 1018: ticked is stored as 0.
  EXPECT_EQ(readText(carFile("v2107blu", "data3.txt")), "0\n1\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "+++ Изменения успешно сохранены. +++    ");
  EXPECT_EQ(icons[0], tkr::BoxIcon::Information);
  EXPECT_TRUE(child<QPushButton>(d, 1000)->isEnabled());
  EXPECT_FALSE(child<QPushButton>(d, 2)->isEnabled());
  EXPECT_TRUE(d.isVisible());
}

TEST_F(DialogTest, DynamicsOverallModeCapsTheLowGearsAndWarnsOnce) {
  monitor('1');  // drive C
  kvo::makeDirs(tmp / "drive_c/zelvarin/master/vornData/vornCarData/usercars/6mazda02");
  tkr::DynamicsDialog d(7, dir());
  show(d);
  auto* overall = child<QLineEdit>(d, 1014);
  overall->selectAll();
  QTest::keyClicks(overall, "180");
  click(d, 1);
  // Saved a second time on purpose: the files are written again, but the warning must not be
  // repeated.
  click(d, 1);
  const std::string forces =
      readText(tmp / "drive_c/zelvarin/master/vornData/vornCarData/usercars/6mazda02/forces.txt");
  // The overall 180 is capped at 100 for gear 1 and at 150 for gear 2. Gears 3 to 5 take it whole,
  // and the brake, which comes first, keeps its 100.
  EXPECT_EQ(forces, "100\n100\n150\n180\n180\n180\n1\n180\n");
  int warnings = 0;
  // rfind with position 0 matches only at the start of the text, and each match adds 1 to the
  // count.
  for (const auto& b : boxes) warnings += b.rfind("ПРЕДУПРЕЖДЕНИЕ", 0) == 0;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(child<QLineEdit>(d, 1015)->text(), "100");
  EXPECT_EQ(child<QLineEdit>(d, 1016)->text(), "150");
  EXPECT_FALSE(child<QLineEdit>(d, 1016)->isEnabled());
}

TEST_F(DialogTest, DynamicsPerGearModeAndTheSpins) {
  monitor('0');
  makeCarFolder("mini__01");
  // Brake 90, gears 120 to 160, per-gear mode and an overall value of 250. The numbers differ so
  // that a mixed-up line would show.
  writeText(carFile("mini__01", "forces.txt"), "90\n120\n130\n140\n150\n160\n0\n250\n");
  writeText(carFile("mini__01", "data3.txt"), "1\n1\n");
  tkr::DynamicsDialog d(2, dir());
  show(d);
  EXPECT_TRUE(child<QCheckBox>(d, 1017)->isChecked());
  // A stored value out of range is replaced by 100 without a box; only values typed in are
  // refused.
  EXPECT_EQ(child<QLineEdit>(d, 1014)->text(), "100");  // 250 is out of range
  EXPECT_EQ(child<QLineEdit>(d, 1029)->text(), "90");
  EXPECT_FALSE(child<QCheckBox>(d, 1018)->isChecked());
  EXPECT_TRUE(child<QLineEdit>(d, 1015)->isEnabled());
  // The spin of gear 1 steps its edit; the up arrow on the edit too.
  QTest::mouseClick(child<tkr::BuddySpin>(d, 1044)->findChild<QToolButton*>("up"), Qt::LeftButton);
  child<QLineEdit>(d, 1016)->setFocus();
  QTest::keyClick(child<QLineEdit>(d, 1016), Qt::Key_Down);
  tick(child<QCheckBox>(d, 1018));
  click(d, 1);
  // Gear 1 went from 120 to 121 by the spin and gear 2 from 130 to 129 by the key. The overall
  // value is stored as the replaced 100, not as the old 250.
  EXPECT_EQ(readText(carFile("mini__01", "forces.txt")), "90\n121\n129\n140\n150\n160\n0\n100\n");
  EXPECT_EQ(readText(carFile("mini__01", "data3.txt")), "0\n1\n");
}

TEST_F(DialogTest, DynamicsRefusesAValueOutsideItsRange) {
  monitor('0');
  makeCarFolder("vw____01");
  writeText(carFile("vw____01", "forces.txt"), "old\n");
  tkr::DynamicsDialog d(4, dir());
  show(d);
  tick(child<QCheckBox>(d, 1017));  // per gear
  auto* gear3 = child<QLineEdit>(d, 1062);
  gear3->selectAll();
  QTest::keyClicks(gear3, "49");
  auto* brake = child<QLineEdit>(d, 1029);
  brake->selectAll();
  QTest::keyClicks(brake, "201");
  // save checks the values in order and stops at the first bad one. The brake is wrong as well,
  // but only gear 3, parameter 4, is reported.
  EXPECT_FALSE(d.save());
  EXPECT_EQ(boxes, std::vector<std::string>{"Ошибочное значение в параметре номер 4    "});
  gear3->selectAll();
  QTest::keyClicks(gear3, "50");
  EXPECT_FALSE(d.save());
  // 50 is accepted where 49 was not, so the check now reaches the brake, parameter 7, whose 201 is
  // too high.
  EXPECT_EQ(boxes.back(), "Ошибочное значение в параметре номер 7    ");
  // All values are checked before anything is written, so the old file survives and data3.txt is
  // not created.
  EXPECT_EQ(readText(carFile("vw____01", "forces.txt")), "old\n");
  EXPECT_FALSE(kvo::fileExists(carFile("vw____01", "data3.txt")));
}

TEST_F(DialogTest, DynamicsFailedWritesKeepTheOldFiles) {
  monitor('0');
  makeCarFolder("mini__02");
  // forces.txt cannot be replaced: data3.txt is then not touched.
  kvo::makeDirs(carFile("mini__02", "forces.txt"));
  writeText(carFile("mini__02", "data3.txt"), "1\n1\n");
  {
    tkr::DynamicsDialog d(3, dir());
    EXPECT_FALSE(d.save());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("ОШИБКА\n\nПрограмма не может открыть для записи следующий файл:", 0), 0u);
    EXPECT_EQ(readText(carFile("mini__02", "data3.txt")), "1\n1\n");
    // A failed save does not release button 1000.
    EXPECT_FALSE(child<QPushButton>(d, 1000)->isEnabled());
  }
  // data3.txt cannot be replaced: the new forces.txt stays.
  std::filesystem::remove(carFile("mini__02", "forces.txt"));
  std::remove(carFile("mini__02", "data3.txt").c_str());
  kvo::makeDirs(carFile("mini__02", "data3.txt"));
  boxes.clear();
  tkr::DynamicsDialog d(3, dir());
  EXPECT_FALSE(d.save());
  // forces.txt is written first and is not taken back when data3.txt fails afterwards.
  EXPECT_EQ(readText(carFile("mini__02", "forces.txt")), "100\n100\n100\n100\n100\n100\n1\n100\n");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DialogTest, DynamicsRefusesABadCarOrMonitorFile) {
  {
    // Car 8 is one past car 7, which another test opens normally.
    tkr::DynamicsDialog d(8, dir());
    EXPECT_FALSE(d.usable());
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(boxes, std::vector<std::string>{"DYNPAR: error value cartype=8"});
    EXPECT_EQ(captions.back(), "DYNPAR cartype error");
    EXPECT_EQ(file("tkr_out.txt"), "3");
  }
  // No file, a file without its third line and a third line that names no known drive. The cast
  // gives the list one element type, since nullptr alone has another.
  for (const char* monitorText : {(const char*)nullptr, "1\n2\n", "1\n2\n9\n"}) {
    boxes.clear();
    endCodes.clear();
    std::remove((tmp / "__monitor.txt").c_str());
    if (monitorText) writeText(tmp / "__monitor.txt", monitorText);
    tkr::DynamicsDialog d(1, dir());
    EXPECT_FALSE(d.usable());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("__monitor.txt"), std::string::npos);
    // The end was requested by the constructor, as exec is not called here.
    EXPECT_EQ(endCodes, std::vector<int>{3});
  }
}

// The panel's buttons open the dialogs modally.
TEST_F(DialogTest, PanelButtonsOpenTheDialogs) {
  tkr::MainPanelDlg panel(dir());
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const struct {
    const char* button;
    const char* title;
    const char* file;  // written by OK
  } cases[] = {{"1007", "Автомобили", "tkrmode2.out"},
               {"1009", "Погодные условия", "tkrmode3.out"},
               {"1011", "Время суток", "tkrmode4.out"},
               {"1013", "Трафик", "tkrmode5.out"},
               {"1039", "Панель общих настроек", "carsettings.txt"}};
  // The folder starts empty, so OK stores each dialog's defaults, and the file's existence shows
  // that the right dialog was open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QString title;
    onModal([&](QWidget* w) {
      title = w->windowTitle();
      click(*w, 1);
    }, &panel);
    // Returns once the queued step has closed the dialog, so title is set by the time it is
    // compared.
    panel.findChild<QPushButton*>(c.button)->click();
    EXPECT_EQ(title, QString::fromUtf8(c.title));
    EXPECT_TRUE(exists(c.file));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogTest, SettingsDialogOpensTheCarDynamicsBehindThePassword) {
  // Without a password file no modal window opens, so the click returns by itself and needs no
  // onModal step.
  tkr::SettingsDialog d(dir());
  show(d);
  click(d, 1000);  // no password file: said, and the settings stay open
  EXPECT_TRUE(endCodes.empty());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(exists("tkr_out.txt"));
}

}  // namespace
