// The panel: trainee line, sound warning, controls, and the buttons that end
// it with their files.
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>

#include <instructor/MainPanelDlg.h>
#include <instructor/RunStart.h>
#include <kvo/files.h>
#include "Cp1251.h"
#include "ExerciseLog.h"
#include "Texts.h"
#include "tkr_fixture.h"

namespace {

using Files = std::map<std::string, std::string>;

// Fixture of the panel tests. Files go into the work folder before a panel is made over it; the
// tests then read back the files, the control texts, and the message boxes, exits and opened
// addresses that are recorded in boxes, exits and urls instead of taking effect.
class Panel : public kvotest::Tkr05Test {
 protected:
  // The panel is shown because several tests tell a closed panel from an open one by isVisible().
  // The caller owns it, so a result that is not kept is destroyed at the end of that statement.
  std::unique_ptr<tkr::MainPanelDlg> open() {
    auto dlg = std::make_unique<tkr::MainPanelDlg>(work());
    dlg->show();
    return dlg;
  }
  void putAll(const Files& files) {
    for (const auto& [name, text] : files) put(name, text);
  }
  // Controls are found by object name, which is the numeric id written as text. ASSERT_NE cannot
  // be used in a function that returns a value, so a missing button is only recorded as a failure,
  // with its id, and null goes back to the caller.
  QPushButton* button(tkr::MainPanelDlg& d, const char* id) {
    auto* b = d.findChild<QPushButton*>(id);
    EXPECT_NE(b, nullptr) << id;
    return b;
  }
  // The first three lines are the name, the number and the group; with all three present the panel
  // counts the run as a trainee's.
  void putTrainee() { put("db1.out", "Ivanov\n7\nA\n\n1\n1\n"); }
};

// The description a trainee's run gets when no settings file exists: the exam-ground header, "<"
// and five digits, then seven values that are all 0. It lives at namespace scope, so the case
// tables can keep its c_str().
const std::string kDefaultDescription =
    "<00000\n0=car model\n0=weather\n0=koeff\n0=daytime\n0=comp_car\n0=park_car\n0=pedestrians\n";

// The members are bare pointers, so strings built at run time must be locals that outlive the
// table.
struct TraineeCase {
  const char* name;
  const char* db1;  // nullptr: no file
  const char* line;
  bool trainee;
};

TEST_F(Panel, TraineeLineFromTheIdentityFile) {
  // The identity file is stored in code page 1251 while the expected line is compared as Unicode,
  // so this case also covers the conversion on reading.
  const std::string ivanov = tkr::toCp1251(QString::fromUtf8("Иванов Пётр\n12\nВечерняя 3\n"));
  // A name longer than its line is cut there; its rest is no number or group.
  const std::string longName = std::string(800, 'N') + "\n17\n3\n";
  // Of the 800 letters 198 are shown, and 17 and 3 still come from the second and third lines: the
  // rest of an overlong line is skipped, not taken for the next field.
  const std::string longLine = "Курсант: " + std::string(198, 'N') + "  (№17 в группе \"3\")";
  const TraineeCase cases[] = {
      {"three lines", ivanov.c_str(), "Курсант: Иванов Пётр  (№12 в группе \"Вечерняя 3\")", true},
      {"long name", longName.c_str(), longLine.c_str(), true},
      {"two lines", "Ivanov\n12\n", "", false},
      // The last character stays when the third line has no line end.
      {"no line end", "Ivanov\n12\nG3", "Курсант: Ivanov  (№12 в группе \"G3\")", true},
      {"crlf", "Ivanov\r\n12\r\nG3\r\n", "Курсант: Ivanov  (№12 в группе \"G3\")", true},
      {"missing", nullptr, "", false},
  };
  for (const TraineeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one work folder, so the case without a file has to delete what the case
    // before it left.
    if (c.db1)
      put("db1.out", c.db1);
    else
      std::remove((work() + "/db1.out").c_str());
    auto dlg = open();
    EXPECT_EQ(dlg->traineeLine(), QString::fromUtf8(c.line));
    EXPECT_EQ(dlg->findChild<QLineEdit*>("1029")->text(), QString::fromUtf8(c.line));
    // The flag is global and outlives a panel. "two lines" follows a case that set it, so this
    // also checks that a new panel clears it again.
    EXPECT_EQ(tkr::programState().traineeRun, c.trainee);
  }
  // Boxes are not cleared between the cases: an incomplete or missing identity file is no error,
  // it only makes the run one without a trainee.
  EXPECT_TRUE(boxes.empty());
}

struct SoundCase {
  const char* name;
  int first, last;  // NN.wav files first..last
  std::vector<std::string> extra;
  int counted;
  bool warning;
};

// Only names of exactly two digits with the wav extension count. Files 0 to 56 give 47, since
// 0.wav to 9.wav have one digit and 10 to 56 remain; 0 to 55 give 46. The warning starts between
// these two, at 47.
TEST_F(Panel, MessageSoundsAreCountedAndTooManyWarn) {
  const SoundCase cases[] = {
      {"0 to 56", 0, 56, {}, 47, true},
      {"0 to 55", 0, 55, {}, 46, false},
      {"others never count", 10, 55, {"7.wav", "123.wav", "ab.wav", ".12.wav", "57.txt"}, 46, false},
      {"case of the extension", 10, 55, {"56.WAV"}, 47, true},
  };
  for (const SoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder, as leftover sounds would add to the next count.
    kvotest::WorkFolder fresh;
    const std::string dir = fresh / "vornData/carSounds/ErrMsg01";
    kvo::makeDirs(dir);
    kvo::makeDirs(dir + "/58.wav");  // a folder never counts
    // std::to_string adds no leading zero, so the numbers below 10 give one-digit names that must
    // not count.
    for (int i = c.first; i <= c.last; ++i) kvotest::writeText(dir + "/" + std::to_string(i) + ".wav", "");
    for (const std::string& e : c.extra) kvotest::writeText(dir + "/" + e, "");
    EXPECT_EQ(tkr::CountMessageSounds(tkr::WorkFolder(fresh.path())), c.counted);

    // The warning is raised by the constructor, with no show() needed, so the list is emptied just
    // before the panel is made.
    boxes.clear();
    tkr::MainPanelDlg dlg(fresh.path());
    ASSERT_EQ(boxes.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_EQ(boxes[0].icon, tkr::BoxIcon::Error);
      EXPECT_TRUE(boxes[0].topmost);
      EXPECT_EQ(boxes[0].caption, tkr::panelTexts().caption());
      // The text names the limit 45 and one less than the count: with 47 files it says 46.
      EXPECT_EQ(boxes[0].text, QString::fromUtf8(tkr::text::kSoundCountWarning)
                                   .arg(45)
                                   .arg(c.counted - 1));
    }
  }
}

TEST_F(Panel, NoSoundFolderNoWarning) {
  // A missing folder gives -1, which keeps it apart from a folder that holds no matching file.
  EXPECT_EQ(tkr::CountMessageSounds(tkr::WorkFolder(work())), -1);
  open();
  EXPECT_TRUE(boxes.empty());
}

// Without the tests' hooks a box is the program's own: a modal box with the
// caption, text, icon and top-most flag it was given, on screen; where no
// window can show (the offscreen platform of the tests) its caption and
// text go to standard error and the program goes on instead of waiting for
// a click nobody can give.
TEST_F(Panel, ABoxIsAModalBoxOnScreenOrStandardErrorWithoutWindows) {
  const struct {
    tkr::BoxIcon icon;
    QMessageBox::Icon shown;
    bool topmost;
  } cases[] = {{tkr::BoxIcon::Exclamation, QMessageBox::Warning, false},
               {tkr::BoxIcon::Error, QMessageBox::Critical, true},
               {tkr::BoxIcon::Information, QMessageBox::Information, true}};
  tkr::Box b;
  b.caption = tkr::GetMessageText(0);
  b.text = tkr::GetMessageText(31);
  for (const auto& c : cases) {
    b.icon = c.icon;
    b.topmost = c.topmost;
    // makeMessageBox builds the box without running it, so its properties can be checked on a
    // platform with windows too, with nobody there to click.
    const std::unique_ptr<QMessageBox> box = tkr::makeMessageBox(nullptr, b);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Сообщение программы \"Зельварин\""));
    EXPECT_EQ(box->text(), b.text);
    EXPECT_EQ(box->icon(), c.shown);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(bool(box->windowFlags() & Qt::WindowStaysOnTopHint), c.topmost);
  }

  // The checks above run everywhere. From here on a real box would wait for a click, so platforms
  // that can show windows stop at this point.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "a platform with windows";
  // The fixture's hooks record boxes instead of showing them; they must go before showBox can
  // reach the program's own path.
  tkr::resetUiHooks();
  // The capture has to start before the call and ends when the captured text is fetched.
  testing::internal::CaptureStderr();
  tkr::showBox(nullptr, tkr::BoxIcon::Exclamation, b.caption, b.text);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find((b.caption + ": " + b.text).toStdString()), std::string::npos) << err;
}

TEST_F(Panel, ControlsCarryTheirTexts) {
  auto dlg = open();
  const std::pair<const char*, const char*> texts[] = {
      {"1000", "В Ы Х О Д"},        {"1001", "В о з в р а т"}, {"1002", "П о м о щ ь"},
      {"1039", "Настройки"},        {"1005", "Упражнения"},    {"1007", "Автомобили"},
      {"1009", "Погодные условия"}, {"1011", "Время суток"},   {"1013", "Трафик (для города)"},
      {"1015", "С Т А Р Т"},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(button(*dlg, id)->text(), QString::fromUtf8(text)) << id;
  // Being the default button is what lets Enter start the run.
  EXPECT_TRUE(button(*dlg, "1015")->isDefault());
  // This control exists in the panel but must stay hidden and disabled, so it is looked up by id
  // and not expected on screen.
  auto* unused = dlg->findChild<QPlainTextEdit*>("1014");
  ASSERT_NE(unused, nullptr);
  EXPECT_FALSE(unused->isVisible());
  EXPECT_FALSE(unused->isEnabled());
  EXPECT_TRUE(dlg->findChild<QWidget*>("1032") != nullptr);
  EXPECT_TRUE(dlg->findChild<QWidget*>("1034") != nullptr);
  EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
  // Opening the panel chooses nothing: the run code stays 0 until a button sets it.
  EXPECT_EQ(tkr::programState().runCode, 0);
}

TEST_F(Panel, LeaveAndBackWriteTheirCodeAndDeleteTheRunFiles) {
  const std::pair<const char*, const char*> buttons[] = {{"1000", "0"}, {"1001", "1"}};
  for (const auto& [id, code] : buttons) {
    SCOPED_TRACE(id);
    // An old code from an earlier run lies in the file, so the check below proves that it is
    // replaced and not merely that a file exists.
    put("tkr_out.txt", "101");
    // The files of an exam-ground run that holds no event: nothing to file.
    putTrainee();
    // The placeholders go in first, so that db2.out and db3a.out end up with the well-formed
    // contents written below even if the list names them too.
    for (const char* f : tkr::kResultFiles) put(f, "x");
    put("db2.out", kDefaultDescription);
    std::string log;
    for (int msg : {-101, -102}) {
      tkr::EventRecord r;
      r.msg = msg;
      log += tkr::encodeEventRecord(r);
    }
    put("db3a.out", log);
    // A file that is not among the result files, to show that the clean-up deletes by list and
    // does not sweep the folder.
    put("db7.out", "keep");
    auto dlg = open();
    button(*dlg, id)->click();
    EXPECT_EQ(get("tkr_out.txt"), code);
    for (const char* f : tkr::kResultFiles) EXPECT_FALSE(has(f)) << f;
    EXPECT_TRUE(has("db7.out"));
    EXPECT_FALSE(dlg->isVisible());
  }
  // Both buttons end by closing the panel; the error exit is not taken.
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(boxes.empty());
}

// Esc is not the leave button: it writes no code and leaves the files of a run in place.
TEST_F(Panel, EscClosesWithoutWriting) {
  put("db3c.out", "keep\n");
  auto dlg = open();
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(has("tkr_out.txt"));
  EXPECT_EQ(get("db3c.out"), "keep\n");
}

TEST_F(Panel, EnterActsAsStartWhereverTheFocusIs) {
  auto dlg = open();
  // Even on the leave button, Enter starts.
  QTest::keyClick(button(*dlg, "1000"), Qt::Key_Return);
  // The leave button would have written 0; 102 is the start code when there is no settings file.
  EXPECT_EQ(get("tkr_out.txt"), "102");
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(Panel, HelpAsksTheViewerToOpenTheHelpFile) {
  put("tkr05.pdf", "%PDF-1.4\n");
  auto dlg = open();
  button(*dlg, "1002")->click();
  // The hook records the address instead of starting a viewer. The file was put there first,
  // because a missing manual gives a box instead.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0], QUrl::fromLocalFile(QString::fromStdString(work() + "/tkr05.pdf")));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(has("tkr_out.txt"));
}

// Help with the program's own viewer search, on a search path that holds a
// stand-in viewer or none: the viewer gets the file; without one, or
// without the file, the panel says so and stays.
TEST_F(Panel, HelpSaysWhenTheManualCannotBeShown) {
  // The value is copied into a string because the pointer from getenv need not stay valid after
  // setenv; an unset PATH gives null and is kept as empty text.
  const std::string pathBefore = std::getenv("PATH") ? std::getenv("PATH") : "";
  kvotest::WorkFolder bin;
  const std::string opened = bin / "opened.txt";
  const std::string pdf = work() + "/tkr05.pdf";
  struct Case {
    const char* name;
    bool file, viewer;
    const char* box;  // nullptr: the viewer opens the file
  } cases[] = {
      {"viewer", true, true, nullptr},
      {"no viewer", true, false, tkr::text::kNoPdfViewer},
      {"no file", false, true, tkr::text::kHelpMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // The work folder and the viewer folder serve all three cases, so every trace of the case
    // before is removed first.
    std::remove(opened.c_str());
    std::remove(pdf.c_str());
    std::remove((bin / "evince").c_str());
    if (c.file) put("tkr05.pdf", "%PDF-1.4\n");
    if (c.viewer) {
      kvotest::writeText(bin / "evince", "#!/bin/sh\necho \"$1\" > \"" + opened + ".part\"\n/bin/mv \"" + opened +
                                             ".part\" \"" + opened + "\"\n");
      ::chmod((bin / "evince").c_str(), 0755);
    }
    ::setenv("PATH", bin.path().c_str(), 1);
    // This swaps the recording hook for the real viewer search and passes its result on, so the
    // panel can tell whether a viewer was found.
    tkr::uiHooks().openUrl = [](const QUrl& url) { return tkr::openInPdfViewer(url); };
    auto dlg = open();
    button(*dlg, "1002")->click();
    ::setenv("PATH", pathBefore.c_str(), 1);
    // PATH is already restored here, ahead of the ASSERT below, which may leave the test early.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(has("tkr_out.txt"));
    if (!c.box) {
      EXPECT_TRUE(boxes.empty());
      // The viewer is a process of its own and may finish after click() has returned, so the test
      // polls for its file and lets Qt handle events meanwhile.
      kvotest::waitUntil([&] {
        QTest::qWait(10);
        return kvo::fileExists(opened);
      });
      EXPECT_EQ(kvotest::readText(opened), pdf + "\n");
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box) + QString::fromStdString(pdf));
    }
  }
}

TEST_F(Panel, ExerciseButtonOpensTheExerciseDialog) {
  auto dlg = open();
  QString opened;
  // The click does not return while the modal dialog is open, so the timer is set beforehand. It
  // fires inside the dialog's event loop, notes the name and closes it, which lets click() return.
  // If no dialog opens, the name stays empty and the check fails.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      opened = w->objectName();
      w->close();
    }
  });
  button(*dlg, "1005")->click();
  EXPECT_EQ(opened, "n51");
  EXPECT_TRUE(dlg->isVisible());
}

struct StartCase {
  const char* name;
  Files files;
  // Makes the case write db1.out, which decides whether a description is expected at all.
  bool trainee;
  const char* code;
  const char* description;  // nullptr: no db2.out
};

// Only type 3, the city, gives 101; the other types, an empty mode file and no file at all give
// 102. The city's description opens with the scene name, the others with "<" and the five digits.
// A name from tkr_name.out is cut from its path, D:\dat_qvkvo\kvo_scene\town.sid giving town, and
// wins over sce_name.txt.
TEST_F(Panel, StartWritesTheCodeAndTheRunDescription) {
  // In the full exam-ground case tkrmode2.out gives the car model from its second line, 3;
  // tkrmode3.out gives weather 2 and koeff 1; tkrmode5.out gives 3, 2 and 1 for the last three
  // values. The daytime joins two files: 0 in tkrmode4.out stays 0 whatever tkrmod4a.out holds,
  // while 1 becomes 1 if tkrmod4a.out holds 1, and 2 if it holds 0 or is missing.
  const StartCase cases[] = {
      {"no settings", {}, false, "102", nullptr},
      {"type 1", {{"tkrmode1.out", "1\n11111\n"}}, false, "102", nullptr},
      {"type 2", {{"tkrmode1.out", "2\n00000\n"}}, false, "102", nullptr},
      {"type 3", {{"tkrmode1.out", "3\n00000\n"}}, false, "101", nullptr},
      {"type 4", {{"tkrmode1.out", "4\n00000\n"}}, false, "102", nullptr},
      {"empty mode file", {{"tkrmode1.out", ""}}, false, "102", nullptr},
      {"trainee, no settings", {}, true, "102", kDefaultDescription.c_str()},
      {"trainee, exam ground",
       {{"tkrmode1.out", "1\n10101\n"},
        {"tkrmode2.out", "1\n3\n"},
        {"tkrmode3.out", "2\n1\n"},
        {"tkrmode4.out", "1\n"},
        {"tkrmod4a.out", "1\n"},
        {"tkrmode5.out", "3\n2\n1\n"}},
       true, "102",
       "<10101\n3=car model\n2=weather\n1=koeff\n1=daytime\n3=comp_car\n2=park_car\n"
       "1=pedestrians\n"},
      {"evening without its file",
       {{"tkrmode4.out", "1\n"}}, true, "102",
       "<00000\n0=car model\n0=weather\n0=koeff\n2=daytime\n0=comp_car\n0=park_car\n"
       "0=pedestrians\n"},
      {"night", {{"tkrmode4.out", "1\n"}, {"tkrmod4a.out", "0\n"}}, true, "102",
       "<00000\n0=car model\n0=weather\n0=koeff\n2=daytime\n0=comp_car\n0=park_car\n"
       "0=pedestrians\n"},
      {"day", {{"tkrmode4.out", "0\n"}, {"tkrmod4a.out", "1\n"}}, true, "102",
       kDefaultDescription.c_str()},
      {"city, chosen scene",
       {{"tkrmode1.out", "3\n00000\n"},
        {"tkr_name.out", "D:\\dat_qvkvo\\kvo_scene\\town.sid\n"},
        {"sce_name.txt", "other\n"}},
       true, "101",
       "town\n0=car model\n0=weather\n0=koeff\n0=daytime\n0=comp_car\n0=park_car\n"
       "0=pedestrians\n"},
      {"city, scene loaded last",
       {{"tkrmode1.out", "3\n"}, {"sce_name.txt", "mycity\n"}}, true, "101",
       "mycity\n0=car model\n0=weather\n0=koeff\n0=daytime\n0=comp_car\n0=park_car\n"
       "0=pedestrians\n"},
      // Without a line end the name keeps its last letter.
      {"city, name without line end",
       {{"tkrmode1.out", "3\n"}, {"sce_name.txt", "mycity"}}, true, "101",
       "mycity\n0=car model\n0=weather\n0=koeff\n0=daytime\n0=comp_car\n0=park_car\n"
       "0=pedestrians\n"},
      {"crlf files",
       {{"tkrmode1.out", "3\r\n00000\r\n"},
        {"sce_name.txt", "riga\r\n"},
        {"tkrmode2.out", "1\r\n4\r\n"}},
       true, "101",
       "riga\n4=car model\n0=weather\n0=koeff\n0=daytime\n0=comp_car\n0=park_car\n"
       "0=pedestrians\n"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    kvotest::WorkFolder fresh;
    for (const auto& [name, text] : c.files) kvotest::writeText(fresh / name, text);
    if (c.trainee) kvotest::writeText(fresh / "db1.out", "Ivanov\n7\nA\n");
    tkr::MainPanelDlg dlg(fresh.path());
    dlg.show();
    dlg.findChild<QPushButton*>("1015")->click();
    EXPECT_EQ(kvotest::readText(fresh / "tkr_out.txt"), c.code);
    // The code is kept in the program's state as well as in the file, and the two must agree.
    EXPECT_EQ(tkr::programState().runCode, std::stoi(c.code));
    // Outside a trainee's run no description is written.
    if (c.description) {
      EXPECT_EQ(kvotest::readText(fresh / "db2.out"), c.description);
    } else {
      EXPECT_FALSE(kvo::fileExists(fresh / "db2.out"));
    }
    EXPECT_FALSE(dlg.isVisible());
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(exits.empty());
}

// A city run of a trainee needs a scene name. It is missing when neither file exists, when the
// path ends at its last backslash, and when the line is blank. Unlike an unreadable file, this is
// no fatal error: the panel stays open and no code is written.
TEST_F(Panel, CityStartWithoutSceneNameIsRefusedAndWritesNothing) {
  const Files cases[] = {
      {{"tkrmode1.out", "3\n"}},
      {{"tkrmode1.out", "3\n"}, {"tkr_name.out", "D:\\dat_qvkvo\\kvo_scene\\\n"}},
      {{"tkrmode1.out", "3\n"}, {"sce_name.txt", "\n"}},
  };
  for (const Files& files : cases) {
    kvotest::WorkFolder fresh;
    for (const auto& [name, text] : files) kvotest::writeText(fresh / name, text);
    // The trainee matters here: without db1.out, type 3 starts with 101 even though no scene name
    // is set, as the "type 3" case above shows.
    kvotest::writeText(fresh / "db1.out", "Ivanov\n7\nA\n");
    boxes.clear();
    tkr::MainPanelDlg dlg(fresh.path());
    dlg.show();
    dlg.findChild<QPushButton*>("1015")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(tkr::text::kSceneNameMissing));
    EXPECT_TRUE(boxes[0].topmost);
    EXPECT_EQ(boxes[0].caption, tkr::GetMessageText(0));
    EXPECT_FALSE(kvo::fileExists(fresh / "tkr_out.txt"));
    EXPECT_FALSE(kvo::fileExists(fresh / "db2.out"));
    EXPECT_TRUE(dlg.isVisible());
  }
  EXPECT_TRUE(exits.empty());
}

struct UnreadableCase {
  Files files;
  const char* bad;
};

// A settings file that is absent falls back to its default, but one that exists with too few lines
// ends the program. The box names the file, the code file gets 3 and no description is left
// behind.
TEST_F(Panel, SettingsFileWithoutItsLineEndsWithCode3) {
  // Each file stops short of what is read from it: tkrmode2.out and tkrmode3.out need two lines,
  // tkrmode5.out three. For type 1 tkrmode1.out needs its second line as well, while for the city
  // "3" alone is enough, so those cases fail at the scene file.
  const UnreadableCase cases[] = {
      {{{"tkrmode1.out", "1\n"}}, "tkrmode1.out"},
      {{{"tkrmode1.out", "3\n"}, {"tkr_name.out", ""}}, "tkr_name.out"},
      {{{"tkrmode1.out", "3\n"}, {"sce_name.txt", ""}}, "sce_name.txt"},
      {{{"tkrmode2.out", "1\n"}}, "tkrmode2.out"},
      {{{"tkrmode3.out", "1\n"}}, "tkrmode3.out"},
      {{{"tkrmode4.out", ""}}, "tkrmode4.out"},
      {{{"tkrmode4.out", "1\n"}, {"tkrmod4a.out", ""}}, "tkrmod4a.out"},
      {{{"tkrmode5.out", "1\n2\n"}}, "tkrmode5.out"},
  };
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(c.bad);
    kvotest::WorkFolder fresh;
    for (const auto& [name, text] : c.files) kvotest::writeText(fresh / name, text);
    // The cases run as a trainee's, since only such a run writes a description from these
    // settings.
    kvotest::writeText(fresh / "db1.out", "Ivanov\n7\nA\n");
    boxes.clear();
    exits.clear();
    tkr::MainPanelDlg dlg(fresh.path());
    dlg.findChild<QPushButton*>("1015")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tkr::GetMessageText(29) + c.bad);
    EXPECT_EQ(boxes[0].caption, tkr::GetMessageText(0));
    EXPECT_EQ(kvotest::readText(fresh / "tkr_out.txt"), "3");
    EXPECT_FALSE(kvo::fileExists(fresh / "db2.out"));
    // The process status is 0 although the run failed; the error is reported by the 3 in the code
    // file. Comparing the whole list also shows that the exit is asked for just once.
    EXPECT_EQ(exits, std::vector<int>{0});
  }
}

TEST_F(Panel, UnwritableDescriptionEndsWithCode3) {
  putTrainee();
  // With db2.out blocked the settings are fine and only the writing fails, so the code must become
  // 3 and not the 102 of a normal start.
  block("db2.out");
  auto dlg = open();
  button(*dlg, "1015")->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, tkr::GetMessageText(56) + "db2.out");
  EXPECT_EQ(get("tkr_out.txt"), "3");
  EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(Panel, UnwritableCodeFileEndsWithStatus2) {
  for (const char* id : {"1000", "1001", "1015"}) {
    SCOPED_TRACE(id);
    kvotest::WorkFolder fresh;
    // A folder with the name of the code file makes it impossible to write, for all three buttons
    // alike.
    kvo::makeDirs(fresh / "tkr_out.txt");
    kvotest::writeText(fresh / "db3a.out", "log");
    boxes.clear();
    exits.clear();
    tkr::MainPanelDlg dlg(fresh.path());
    dlg.findChild<QPushButton*>(id)->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tkr::GetMessageText(5));
    // Neither a code nor a zero status can report this end.
    EXPECT_EQ(exits, std::vector<int>{2});
    // The log survives even for leave and back, which delete the run's files when their code can
    // be written.
    EXPECT_TRUE(kvo::fileExists(fresh / "db3a.out"));
  }
}

// Calls the error exit directly, without a panel: an older code is overwritten with 3 before the
// exit with status 0.
TEST_F(Panel, ExitAfterErrorWritesCode3) {
  put("tkr_out.txt", "101");
  tkr::ExitAfterError(tkr::WorkFolder(work()));
  EXPECT_EQ(get("tkr_out.txt"), "3");
  EXPECT_EQ(exits, std::vector<int>{0});
}

}  // namespace
