// Exercise and scene dialog: its files, its enabling rules, the route
// dialog it opens and the scene picker.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

#include <kvo/files.h>
#include <kvo/paths.h>
#include "Pictures.h"
#include "SceneFileDialog.h"
#include "TextFiles.h"
#include "Texts.h"
#include "n51.h"
#include "tkr_fixture.h"

namespace {

// Opens the dialog on the test's work folder and reaches its widgets by number, which is their
// object name. 1 is OK and 2 Cancel; 1025 and 1027 choose exam ground and city; 1017 to 1021 are
// the element boxes; 1037 is the route box with its settings button 1001; 1038 is the navigator;
// 1000 opens the scene picker and 1029 shows the scene's name.
class Exercise : public kvotest::Tkr05Test {
 protected:
  // The constructor reads the files, so a test puts them in place before this call. The dialog is
  // shown because tests tell by isVisible whether OK or Cancel closed it.
  std::unique_ptr<tkr::n51> open() {
    auto d = std::make_unique<tkr::n51>(work());
    d->show();
    return d;
  }
  template <class T = QWidget>
  T* w(tkr::n51& d, int id) {
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The failure
    // names the widget's number before a caller uses the null pointer.
    auto* c = d.findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  bool checked(tkr::n51& d, int id) { return w<QAbstractButton>(d, id)->isChecked(); }
  bool enabled(tkr::n51& d, int id) { return w(d, id)->isEnabled(); }
  // click() runs the handler before it returns, so files and message boxes can be checked on the
  // next line. On a disabled button it would do nothing.
  void ok(tkr::n51& d) { w<QPushButton>(d, 1)->click(); }
  // The data drive with the scene root and its marker file.
  std::string sceneRoot(char drive = 'd') {
    // The path is relative to the work folder, as put takes it; a test that needs the full path
    // adds work() in front.
    const std::string root = std::string("drive_") + drive + "/dat_qvkvo/kvo_scene";
    put(root + "/sidcount.bin", "\x01\0\0\0");
    return root;
  }
};

// Enabling of 1017-1021, 1000/1003/1029, 1037, 1001, 1038.
struct Enabling {
  // In the cases here elements go with type 1 and scene with type 3, while route and navigator go
  // with each type other than 1. Settings needs two things, a type other than 1 and a ticked route
  // box.
  bool elements, scene, route, settings, navigator;
};

void expectEnabling(tkr::n51& d, const Enabling& e) {
  for (int id = 1017; id <= 1021; ++id)
    EXPECT_EQ(d.findChild<QWidget*>(QString::number(id))->isEnabled(), e.elements) << id;
  for (int id : {1000, 1003, 1029})
    EXPECT_EQ(d.findChild<QWidget*>(QString::number(id))->isEnabled(), e.scene) << id;
  EXPECT_EQ(d.findChild<QWidget*>("1037")->isEnabled(), e.route);
  EXPECT_EQ(d.findChild<QWidget*>("1001")->isEnabled(), e.settings);
  EXPECT_EQ(d.findChild<QWidget*>("1038")->isEnabled(), e.navigator);
}

TEST_F(Exercise, WithoutFilesItOpensOnTheExamGround) {
  auto d = open();
  EXPECT_EQ(d->exerciseType(), 1);
  EXPECT_TRUE(checked(*d, 1025));
  EXPECT_FALSE(checked(*d, 1027));
  for (int id = 1017; id <= 1021; ++id) EXPECT_FALSE(checked(*d, id)) << id;
  EXPECT_FALSE(checked(*d, 1037));
  EXPECT_FALSE(checked(*d, 1038));
  // The same pair, 1 and 1, appears in routevar.txt when the route is switched on without a file
  // to read, as RouteAndNavigatorFiles checks.
  EXPECT_EQ(tkr::programState().routeMode, 1);
  EXPECT_EQ(tkr::programState().routeFlag, 1);
  EXPECT_TRUE(w<QLineEdit>(*d, 1029)->text().isEmpty());
  expectEnabling(*d, {true, false, false, false, false});
  EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Упражнения"));
  EXPECT_EQ(w<QAbstractButton>(*d, 1)->text(), QString::fromUtf8("Выбрать"));
  EXPECT_EQ(w<QAbstractButton>(*d, 2)->text(), QString::fromUtf8("Отмена"));
  EXPECT_EQ(w<QAbstractButton>(*d, 1019)->text(),
            QString::fromUtf8("Параллельная парковка задним ходом"));
  EXPECT_EQ(w<QAbstractButton>(*d, 1001)->text(), QString::fromUtf8("Настройки"));
}

// One content of tkrmode1.out, what the dialog shows after reading it, and what OK then writes.
// Character i of shown stands for box 1017 + i, so "10101" means 1017, 1019 and 1021 are ticked.
struct ModeCase {
  const char* name;
  const char* file;
  int type;
  bool examRadio, cityRadio;
  const char* shown;  // element boxes checked, as flags
  Enabling enabling;
  const char* written;  // nullptr: OK refused
};

TEST_F(Exercise, ModeFileIsReadAndWrittenBack) {
  // Types 2 and 4 tick neither radio and still survive the round trip. Four flags are taken with
  // the fifth as 0, but three are dropped altogether, which leaves no element ticked and makes OK
  // refuse. An unknown type falls back to 1 and keeps its flags. Line ends may be CR LF or missing
  // on reading; writing gives plain LF.
  const ModeCase cases[] = {
      {"city", "3\n10101\n", 3, false, true, "10101", {false, true, true, false, true},
       "3\n10101\n"},
      {"type 2", "2\n01000\n", 2, false, false, "01000", {false, false, true, false, true},
       "2\n01000\n"},
      {"type 4", "4\n00000\n", 4, false, false, "00000", {false, false, true, false, true},
       "4\n00000\n"},
      {"four flags", "1\n1010\n", 1, true, false, "10100", {true, false, false, false, false},
       "1\n10100\n"},
      {"three flags are ignored", "1\n101\n", 1, true, false, "00000",
       {true, false, false, false, false}, nullptr},
      {"unknown type", "9\n11111\n", 1, true, false, "11111", {true, false, false, false, false},
       "1\n11111\n"},
      {"crlf", "3\r\n10101\r\n", 3, false, true, "10101", {false, true, true, false, true},
       "3\n10101\n"},
      {"flags without line end", "1\n00011", 1, true, false, "00011",
       {true, false, false, false, false}, "1\n00011\n"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so a box from the refused row would otherwise count against the
    // next one.
    boxes.clear();
    put("tkrmode1.out", c.file);
    auto d = open();
    EXPECT_EQ(d->exerciseType(), c.type);
    EXPECT_EQ(checked(*d, 1025), c.examRadio);
    EXPECT_EQ(checked(*d, 1027), c.cityRadio);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(checked(*d, 1017 + i), c.shown[i] == '1') << i;
    expectEnabling(*d, c.enabling);
    ok(*d);
    if (c.written) {
      EXPECT_EQ(get("tkrmode1.out"), c.written);
      EXPECT_FALSE(d->isVisible());
      EXPECT_TRUE(boxes.empty());
    } else {
      // ASSERT, since boxes[0] is read next and must exist.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, tkr::GetMessageText(57));
      // A refused OK leaves the file's bytes alone and the dialog open, so the choice can still be
      // corrected.
      EXPECT_EQ(get("tkrmode1.out"), c.file);
      EXPECT_TRUE(d->isVisible());
    }
  }
}

// The check for a ticked element has to come before the first write: a refused OK creates neither
// tkrmode1.out nor usenav.txt.
TEST_F(Exercise, ExamGroundWithoutElementsIsRefused) {
  put("routevar.txt", "2\n0");
  auto d = open();
  ok(*d);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, tkr::GetMessageText(0));
  EXPECT_EQ(boxes[0].text, tkr::GetMessageText(57));
  EXPECT_FALSE(has("tkrmode1.out"));
  EXPECT_FALSE(has("usenav.txt"));
  EXPECT_EQ(get("routevar.txt"), "2\n0");
  EXPECT_TRUE(d->isVisible());
}

TEST_F(Exercise, ElementBoxesAndTypeRadios) {
  auto d = open();
  w<QAbstractButton>(*d, 1018)->click();
  w<QAbstractButton>(*d, 1021)->click();
  w<QAbstractButton>(*d, 1027)->click();
  EXPECT_EQ(d->exerciseType(), 3);
  expectEnabling(*d, {false, true, true, false, true});
  w<QAbstractButton>(*d, 1037)->click();
  EXPECT_TRUE(enabled(*d, 1001));
  w<QAbstractButton>(*d, 1025)->click();
  EXPECT_EQ(d->exerciseType(), 1);
  expectEnabling(*d, {true, false, false, false, false});
  ok(*d);
  // Boxes 1018 and 1021 are the second and fifth flags, hence 01001. They were ticked before the
  // change to the city and back, so switching the type must not clear them.
  EXPECT_EQ(get("tkrmode1.out"), "1\n01001\n");
  // The route box stays ticked, though disabled on the exam ground.
  EXPECT_EQ(get("routevar.txt"), "1\n1");
}

// The illustration beside the choice shows the chosen kind of run: the
// exam ground, or the town for every other type the file may give, and it
// follows the radios.
TEST_F(Exercise, TheIllustrationFollowsTheExerciseType) {
  // The size has to match the picture in the dialog, or no comparison below could succeed. Images
  // are compared because QPixmap has no equality of its own.
  const QImage exam = tkr::exerciseIllustration(220, 330).toImage();
  const QImage city = tkr::cityIllustration(220, 330).toImage();
  // Were the two pictures alike, the checks below would pass whichever one was shown.
  ASSERT_NE(exam, city);
  auto shown = [this](tkr::n51& d) { return w<QLabel>(d, 1035)->pixmap().toImage(); };
  struct Case {
    const char* file;  // nullptr: no file
    bool cityShown;
  };
  // The row without a file has to come first: the rows share the work folder, and a file put there
  // by one row is still there for the next.
  for (const Case& c : {Case{nullptr, false}, Case{"1\n10000\n", false}, Case{"3\n00000\n", true},
                        Case{"2\n00000\n", true}, Case{"4\n00000\n", true}}) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    if (c.file) put("tkrmode1.out", c.file);
    auto d = open();
    EXPECT_EQ(shown(*d), c.cityShown ? city : exam);
    w<QAbstractButton>(*d, 1027)->click();
    EXPECT_EQ(shown(*d), city);
    w<QAbstractButton>(*d, 1025)->click();
    EXPECT_EQ(shown(*d), exam);
  }
}

// The two switches are stored as the presence of a file: routevar.txt means route on and also
// carries a pair of numbers, usenav.txt means navigator on and stays empty. A row gives the files
// before, the boxes clicked and the files after OK.
struct SwitchCase {
  const char* name;
  const char* routevar;  // nullptr: no file
  bool usenav;
  std::vector<int> clicks;  // after choosing the city
  const char* routevarAfter;  // nullptr: deleted
  bool usenavAfter;
};

TEST_F(Exercise, RouteAndNavigatorFiles) {
  // A missing second number reads as 1. The oversized pair guards against silent wrapping: cut to
  // 32 bits, the numbers would become 1215752191 and -1 instead of the defaults 1 and 1.
  const SwitchCase cases[] = {
      {"kept as read", "3\n1", false, {}, "3\n1", false},
      {"one line", "3\n", false, {}, "3\n1", false},
      {"numbers no int holds keep the defaults", "99999999999\n-4294967297", false, {}, "1\n1", false},
      {"route on, default pair", nullptr, false, {1037}, "1\n1", false},
      {"route off", "2\n0", false, {1037}, nullptr, false},
      {"navigator on", nullptr, false, {1038}, nullptr, true},
      {"navigator off", nullptr, true, {1038}, nullptr, false},
      {"navigator kept", "5\n0", true, {}, "5\n0", true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, because a file left by the row before would read as a switch that
    // is on.
    kvotest::WorkFolder fresh;
    kvotest::writeText(fresh / "tkrmode1.out", "3\n00000\n");
    if (c.routevar) kvotest::writeText(fresh / "routevar.txt", c.routevar);
    if (c.usenav) kvotest::writeText(fresh / "usenav.txt", "");
    tkr::n51 d(fresh.path());
    EXPECT_EQ(checked(d, 1037), c.routevar != nullptr);
    EXPECT_EQ(checked(d, 1038), c.usenav);
    // The mode file says city, so here the settings button depends on the route box alone.
    EXPECT_EQ(enabled(d, 1001), c.routevar != nullptr);
    for (int id : c.clicks) w<QAbstractButton>(d, id)->click();
    ok(d);
    if (c.routevarAfter) {
      EXPECT_EQ(kvotest::readText(fresh / "routevar.txt"), c.routevarAfter);
    } else {
      EXPECT_FALSE(kvo::fileExists(fresh / "routevar.txt"));
    }
    EXPECT_EQ(kvo::fileExists(fresh / "usenav.txt"), c.usenavAfter);
    if (c.usenavAfter) {
      EXPECT_EQ(kvotest::readText(fresh / "usenav.txt"), "");
    }
  }
  EXPECT_TRUE(boxes.empty());
}

// The clicks change the type, an element, the route and the navigator, so a handler that wrote at
// once instead of waiting for OK would leave a trace in one of the three files.
TEST_F(Exercise, CancelWritesNothing) {
  put("tkrmode1.out", "3\n00000\n");
  auto d = open();
  w<QAbstractButton>(*d, 1037)->click();
  w<QAbstractButton>(*d, 1038)->click();
  w<QAbstractButton>(*d, 1025)->click();
  w<QAbstractButton>(*d, 1017)->click();
  w<QPushButton>(*d, 2)->click();
  EXPECT_EQ(get("tkrmode1.out"), "3\n00000\n");
  EXPECT_FALSE(has("routevar.txt"));
  EXPECT_FALSE(has("usenav.txt"));
}

TEST_F(Exercise, RouteDialogSetsThePairThatOkWrites) {
  put("tkrmode1.out", "3\n00000\n");
  put("routevar.txt", "5\n0");
  auto d = open();
  bool seen = false;
  // Queued before the click on 1001, because that click does not return while the modal route
  // dialog is open; the timer fires inside the dialog's own event loop. Another modal window is
  // closed so that the test cannot hang, and seen then stays false.
  QTimer::singleShot(0, [&seen] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m) return;
    if (m->objectName() != "crout") {
      m->close();
      return;
    }
    seen = true;
    m->findChild<QCheckBox*>("1017")->click();  // navigator off: list with highlight
    m->findChild<QPushButton*>("1")->click();
  });
  w<QPushButton>(*d, 1001)->click();
  EXPECT_TRUE(seen);
  // The route dialog's own OK has already written this file, before OK is pressed in the exercise
  // dialog.
  EXPECT_EQ(get("tkrmod1a.out"), "0\n1\n1\n1\n");
  ok(*d);
  // Both numbers of the pair read at the start, 5 and 0, have been replaced by the route dialog's
  // choice.
  EXPECT_EQ(get("routevar.txt"), "3\n1");
}

TEST_F(Exercise, SceneNameShown) {
  struct Case {
    const char* sceName;
    const char* tkrName;
    const char* shown;
  };
  // tkr_name.out wins over sce_name.txt as long as it names a file; with a bare folder, as in the
  // last row, the older name is shown. Folders, extension and line end are cut off, so the
  // riga.sid path shows as riga.
  const Case cases[] = {
      {"old\n", nullptr, "old"},
      {"old", nullptr, "old"},
      {"old\n", "D:\\dat_qvkvo\\kvo_scene\\town.sid\n", "town"},
      {nullptr, "D:\\dat_qvkvo\\kvo_scene\\Scenes\\riga.sid", "riga"},
      {"old\n", "D:\\dat_qvkvo\\kvo_scene\\\n", "old"},
  };
  for (const Case& c : cases) {
    kvotest::WorkFolder fresh;
    if (c.sceName) kvotest::writeText(fresh / "sce_name.txt", c.sceName);
    if (c.tkrName) kvotest::writeText(fresh / "tkr_name.out", c.tkrName);
    tkr::n51 d(fresh.path());
    EXPECT_EQ(w<QLineEdit>(d, 1029)->text(), QString::fromUtf8(c.shown)) << c.shown;
  }
}

// line3 is the third line of __monitor.txt, which picks the drive: 0 for D, 1 for C. file uses
// slashes and is relative to the scene root; written is the full path with drive letter,
// backslashes and a line end.
struct PickCase {
  const char* name;
  char line3;
  char drive;
  const char* file;  // under the scene root
  const char* written;
};

TEST_F(Exercise, ScenePickerWritesTheChosenPath) {
  const PickCase cases[] = {
      {"drive D", '0', 'd', "town.sid", "D:\\dat_qvkvo\\kvo_scene\\town.sid\n"},
      {"drive C", '1', 'c', "town.sid", "C:\\dat_qvkvo\\kvo_scene\\town.sid\n"},
      {"sub-folder", '0', 'd', "Scenes/riga.sid", "D:\\dat_qvkvo\\kvo_scene\\Scenes\\riga.sid\n"},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    put("__monitor.txt", std::string("1\n0\n") + c.line3 + "\n");
    // Removes the choice of the row before, so that a picker that wrote nothing cannot pass on the
    // old file.
    std::remove((work() + "/tkr_name.out").c_str());
    const std::string root = sceneRoot(c.drive);
    put(root + "/" + c.file, "");
    put("tkrmode1.out", "3\n00000\n");
    nextChoice = c.file;
    chooserRoots.clear();
    auto d = open();
    w<QPushButton>(*d, 1000)->click();
    ASSERT_EQ(chooserRoots.size(), 1u);
    // The chooser is given the real folder behind the drive letter, while tkr_name.out gets the
    // path with the letter.
    EXPECT_EQ(chooserRoots[0], work() + "/" + root);
    EXPECT_EQ(get("tkr_name.out"), c.written);
    EXPECT_EQ(w<QLineEdit>(*d, 1029)->text(), QString::fromStdString(tkr::splitPath(c.file).name));
    // The choice stays, also when the dialog is then cancelled.
    w<QPushButton>(*d, 2)->click();
    EXPECT_EQ(get("tkr_name.out"), c.written);
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(exits.empty());
}

// The expected box text is the message of that number with named appended. marker tells whether
// the scene folder and its marker file are made.
struct PickerFailure {
  const char* name;
  const char* monitor;  // nullptr: no file
  bool marker;
  int message;
  const char* named;
};

TEST_F(Exercise, ScenePickerFailuresEndWithCode3) {
  // The number of lines is checked before the value: two lines give message 29, while a third line
  // that is there but empty gives 30, like a drive that is not known.
  const PickerFailure cases[] = {
      {"no monitor file", nullptr, true, 28, "__monitor.txt"},
      {"two lines", "1\n0\n", true, 29, "__monitor.txt"},
      {"drive 2", "1\n0\n2\n", true, 30, "__monitor.txt"},
      {"empty line 3", "1\n0\n\n", true, 30, "__monitor.txt"},
      {"no scene folder", "1\n0\n0\n", false, 62, "D:\\dat_qvkvo\\kvo_scene"},
  };
  for (const PickerFailure& c : cases) {
    SCOPED_TRACE(c.name);
    kvotest::WorkFolder fresh;
    ::setenv("KVO_DRIVE_D", (fresh / "drive_d").c_str(), 1);
    // The roots are reset after KVO_DRIVE_D changes, so that drive D leads into this row's folder
    // and not the one before.
    kvo::resetPathRoots();
    if (c.monitor) kvotest::writeText(fresh / "__monitor.txt", c.monitor);
    // With the scene folder in place, the first four rows can fail on the monitor file alone.
    if (c.marker) {
      kvo::makeDirs(fresh / "drive_d/dat_qvkvo/kvo_scene");
      kvotest::writeText(fresh / "drive_d/dat_qvkvo/kvo_scene/sidcount.bin", "");
    }
    // An earlier value, to show that the failure code replaces the content: added to the end, it
    // would read 1013.
    kvotest::writeText(fresh / "tkr_out.txt", "101");
    kvotest::writeText(fresh / "tkrmode1.out", "3\n00000\n");
    boxes.clear();
    exits.clear();
    chooserRoots.clear();
    tkr::n51 d(fresh.path());
    w<QPushButton>(d, 1000)->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tkr::GetMessageText(c.message) + c.named);
    EXPECT_TRUE(boxes[0].topmost);
    EXPECT_EQ(kvotest::readText(fresh / "tkr_out.txt"), "3");
    // The failure is told through tkr_out.txt; the exit code asked for is still 0.
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(chooserRoots.empty());
  }
}

TEST_F(Exercise, ScenePickerRefusesWhatItCannotTake) {
  put("__monitor.txt", "1\n0\n0\n");
  const std::string root = sceneRoot();
  const std::string longName = std::string(235, 'a') + ".sid";
  put(root + "/" + longName, "");
  // This file exists three folders above the scene root, so the choice that climbs to it is
  // refused for lying outside the root and not for being missing.
  put("outside.sid", "");
  put("sce_name.txt", "old\n");
  put("tkrmode1.out", "3\n00000\n");
  struct Case {
    std::string choice;
    bool tooLong;
  };
  // An empty choice, one outside the root and a missing file are passed over without a box; the
  // long path is the one that is reported.
  for (const Case& c : {Case{"", false}, Case{"../../../outside.sid", false},
                        Case{"missing.sid", false}, Case{longName, true}}) {
    SCOPED_TRACE(c.choice);
    boxes.clear();
    nextChoice = c.choice;
    auto d = open();
    w<QPushButton>(*d, 1000)->click();
    EXPECT_FALSE(has("tkr_name.out"));
    EXPECT_EQ(w<QLineEdit>(*d, 1029)->text(), "old");
    EXPECT_TRUE(d->isVisible());
    if (c.tooLong) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "Path is too long");
      EXPECT_EQ(boxes[0].icon, tkr::BoxIcon::Error);
      EXPECT_TRUE(boxes[0].caption.isEmpty());
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  EXPECT_TRUE(exits.empty());
}

// blocked is both the file whose place is taken and the name at the end of the box text. With
// missingFolder the dialog works in a folder that does not exist, which has a message of its own,
// 55.
struct WriteFailure {
  const char* name;
  const char* blocked;
  bool missingFolder;
  int message;
};

TEST_F(Exercise, WriteFailuresCloseTheDialogAsCancelled) {
  const WriteFailure cases[] = {
      {"mode file", "tkrmode1.out", false, 56},
      {"route file", "routevar.txt", false, 56},
      {"no folder", "tkrmode1.out", true, 55},
  };
  for (const WriteFailure& c : cases) {
    SCOPED_TRACE(c.name);
    kvotest::WorkFolder fresh;
    // A folder under the file's name cannot be opened for writing, which makes the write fail
    // whatever rights the test runs with.
    kvo::makeDirs(fresh / c.blocked);
    // In the first two rows this reads as navigator on. The click on 1038 below asks OK to delete
    // it, so finding it afterwards shows that OK stopped at the failed file.
    kvotest::writeText(fresh / "usenav.txt", "");
    boxes.clear();
    tkr::n51 d(c.missingFolder ? fresh / "missing" : fresh.path());
    d.show();
    w<QAbstractButton>(d, 1027)->click();
    // A folder in the route file's place counts as the file: the route is on.
    if (std::string(c.blocked) == "routevar.txt") {
      EXPECT_TRUE(checked(d, 1037));
    }
    w<QAbstractButton>(d, 1038)->click();  // navigator off
    ok(d);
    // One box, also where the whole folder is missing and further writes would fail too: the first
    // failure ends the work.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tkr::GetMessageText(c.message) + c.blocked);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    // What comes after the failed file stays as it was.
    EXPECT_TRUE(kvo::fileExists(fresh / "usenav.txt"));
  }
  EXPECT_TRUE(exits.empty());
}

// The picker writes its choice at once, without waiting for OK, so a failure here closes the
// dialog straight from the picker. The name field stays empty because the scene was not taken
// over.
TEST_F(Exercise, SceneChoiceThatCannotBeWrittenClosesTheDialog) {
  put("__monitor.txt", "1\n0\n0\n");
  put(sceneRoot() + "/town.sid", "");
  put("tkrmode1.out", "3\n00000\n");
  block("tkr_name.out");
  nextChoice = "town.sid";
  auto d = open();
  w<QPushButton>(*d, 1000)->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, tkr::GetMessageText(56) + "tkr_name.out");
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_TRUE(w<QLineEdit>(*d, 1029)->text().isEmpty());
}

TEST_F(Exercise, SceneFileDialogListsSceneFilesInsideItsRoot) {
  const std::string root = sceneRoot();
  for (const char* f : {"town.sid", "Scenes/b.SID", "notes.txt", "Scenes/00001/Scene000.kvo1",
                        "x/y/z/w/deep.sid", "x/y/z/w/v/deeper.sid"})
    put(root + "/" + f, "");
  const std::string native = work() + "/" + root;
  // The extension matches in either case, and b.SID keeps its own spelling. A file four folders
  // down is listed, one five folders down is not.
  EXPECT_EQ(tkr::SceneFileDialog::listFiles(native, "*.sid"),
            (std::vector<std::string>{"town.sid", "Scenes/b.SID", "x/y/z/w/deep.sid"}));

  tkr::SceneFileDialog dlg(native, tkr::GetMessageText(58), "sid");
  auto* list = dlg.findChild<QListWidget*>("files");
  ASSERT_NE(list, nullptr);
  // ASSERT, because row 1 is selected next and has to exist. Rows count from 0, so it is the
  // second entry, Scenes/b.SID.
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Загрузка сцены для программы \"Зельварин\""));
  list->setCurrentRow(1);
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.chosen(), "Scenes/b.SID");
}

}  // namespace
