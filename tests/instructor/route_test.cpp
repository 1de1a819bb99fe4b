// Route display dialog: its four switches, their file and the route pair.
#include <QCheckBox>
#include <QPushButton>

#include <instructor/Program.h>
#include <kvo/files.h>
#include "Texts.h"
#include "crout.h"
#include "tkr_fixture.h"

namespace {

// Drives tkr::crout by its buttons and compares three things: the check boxes, the text of
// tkrmod1a.out and the routeMode and routeFlag pair in the program state. The dialog reads the
// file when it is built, a click on a box changes the switch state at once, and OK writes the file
// and sets the pair. Widgets are found by their number as object name; button 1 is OK and button 2
// is Cancel.
class Route : public kvotest::Tkr05Test {
 protected:
  QCheckBox* check(tkr::crout& d, int id) {
    auto* c = d.findChild<QCheckBox*>(QString::number(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  void ok(tkr::crout& d) { d.findChild<QPushButton*>("1")->click(); }
};

TEST_F(Route, WithoutItsFileEverythingIsOn) {
  tkr::crout dlg(work());
  for (int id : {1017, 1018, 1019, 1020}) {
    EXPECT_TRUE(check(dlg, id)->isChecked()) << id;
    EXPECT_TRUE(check(dlg, id)->isEnabled()) << id;
  }
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Настройки вождения по маршруту"));
  EXPECT_EQ(check(dlg, 1018)->text(), QString::fromUtf8(" Показывать маршрут на навигаторе"));
  ok(dlg);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // One line per switch, in the order of the ids 1017 to 1020.
  EXPECT_EQ(get("tkrmod1a.out"), "1\n1\n1\n1\n");
  EXPECT_EQ(tkr::programState().routeMode, 1);
  EXPECT_EQ(tkr::programState().routeFlag, 1);
}

struct SwitchCase {
  const char* file;
  int mode, flag;
};

TEST_F(Route, EveryRowOfTheTableFromTheFileToThePair) {
  // The third line picks the group and gates the flag: with it off the flag stays 0 whatever the
  // fourth line says. For "1 0 1 1" the mode is 2 and the flag 1; for "1 0 0 1" the mode is 5 and
  // the flag 0.
  const SwitchCase cases[] = {
      {"0\n0\n0\n0\n", 0, 0}, {"0\n1\n0\n1\n", 0, 0}, {"0\n0\n1\n1\n", 3, 1},
      {"0\n1\n1\n0\n", 3, 0}, {"1\n1\n1\n0\n", 1, 0}, {"1\n1\n1\n1\n", 1, 1},
      {"1\n1\n0\n1\n", 4, 0}, {"1\n0\n1\n1\n", 2, 1}, {"1\n0\n1\n0\n", 2, 0},
      {"1\n0\n0\n1\n", 5, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.file);
    put("tkrmod1a.out", c.file);
    tkr::crout dlg(work());
    ok(dlg);
    EXPECT_EQ(tkr::programState().routeMode, c.mode);
    EXPECT_EQ(tkr::programState().routeFlag, c.flag);
    EXPECT_EQ(get("tkrmod1a.out"), c.file);
  }
}

TEST_F(Route, FileSetsTheBoxesAndTheirEnabling) {
  put("tkrmod1a.out", "0\n1\n1\n0\n");
  tkr::crout dlg(work());
  EXPECT_FALSE(check(dlg, 1017)->isChecked());
  EXPECT_TRUE(check(dlg, 1018)->isChecked());
  // Box 1017 is off, so 1018 is disabled but keeps its stored tick; 1020 depends on 1019 in the
  // same way.
  EXPECT_FALSE(check(dlg, 1018)->isEnabled());
  EXPECT_TRUE(check(dlg, 1019)->isChecked());
  EXPECT_FALSE(check(dlg, 1020)->isChecked());
  EXPECT_TRUE(check(dlg, 1020)->isEnabled());
}

TEST_F(Route, ShortFileLeavesTheOtherSwitches) {
  put("tkrmod1a.out", "1\n0");  // second line without its line end
  // The file gives only two lines, so box 1019 takes this value from the program state, and its
  // being off disables 1020.
  tkr::programState().useList = 0;
  tkr::crout dlg(work());
  EXPECT_TRUE(check(dlg, 1017)->isChecked());
  EXPECT_FALSE(check(dlg, 1018)->isChecked());
  EXPECT_FALSE(check(dlg, 1019)->isChecked());
  EXPECT_FALSE(check(dlg, 1020)->isEnabled());
  EXPECT_TRUE(check(dlg, 1020)->isChecked());
}

TEST_F(Route, SwitchesTakeEffectAtOnceEvenWhenCancelled) {
  {
    tkr::crout dlg(work());
    check(dlg, 1017)->click();
    EXPECT_FALSE(check(dlg, 1018)->isEnabled());
    check(dlg, 1019)->click();
    EXPECT_FALSE(check(dlg, 1020)->isEnabled());
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  EXPECT_EQ(tkr::programState().useNavigator, 0);
  EXPECT_EQ(tkr::programState().useList, 0);
  EXPECT_FALSE(has("tkrmod1a.out"));
  // Only OK computes the pair, so Cancel leaves it at 0 although the switches have changed.
  EXPECT_EQ(tkr::programState().routeMode, 0);

  // The file keeps the old switches, and the next opening reads it again.
  put("tkrmod1a.out", "1\n1\n1\n1\n");
  tkr::crout again(work());
  EXPECT_TRUE(check(again, 1017)->isChecked());
}

TEST_F(Route, NavigatorOffWithListAndHighlight) {
  tkr::crout dlg(work());
  check(dlg, 1017)->click();
  ok(dlg);
  EXPECT_EQ(get("tkrmod1a.out"), "0\n1\n1\n1\n");
  EXPECT_EQ(tkr::programState().routeMode, 3);
  EXPECT_EQ(tkr::programState().routeFlag, 1);
}

TEST_F(Route, WriteFailuresLeaveThePair) {
  struct Case {
    bool missingFolder;
    const char* text;
  };
  for (const Case& c : {Case{false, tkr::text::kRouteWriteFailed},
                        Case{true, tkr::text::kRouteOpenFailed}}) {
    SCOPED_TRACE(c.text);
    boxes.clear();
    tkr::resetProgramState();
    kvotest::WorkFolder fresh;
    // A folder with the file's name makes the write fail; the other case fails because the target
    // folder does not exist.
    kvo::makeDirs(fresh / "tkrmod1a.out");
    tkr::crout dlg(c.missingFolder ? fresh / "missing" : fresh.path());
    ok(dlg);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(boxes[0].caption, tkr::panelTexts().caption());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(tkr::programState().routeMode, 0);
    EXPECT_EQ(tkr::programState().routeFlag, 0);
  }
}

}  // namespace
