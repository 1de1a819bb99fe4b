// The update pre-check: each bad installation is refused with its box and
// nothing runs; a good one starts the package's updater stand-in.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/process.h>
#include <kvo/paths.h>
#include <updatecheck/KazrtDialog.h>
#include "UpdateCheck.h"
#include "test_util.h"

using kvotest::readText;
using kvotest::writeText;

namespace {

// Creates the process's single QApplication on the first call and returns the same one afterwards.
// It is never deleted. argc and argv are static because QApplication keeps referring to them for
// its whole life.
QApplication* app() {
  static QApplication* a = [] {
    // The platform is read when the application is constructed, so the default has to be set
    // before that; a platform chosen from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kazrt_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return a;
}

class KazrtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    setenv("KVO_DRIVE_D", (tmp / "drive_d").c_str(), 1);
    setenv("KVO_DRIVE_C", (tmp / "drive_c").c_str(), 1);
    setenv("KVO_DRIVE_E", (tmp / "drive_e").c_str(), 1);
    // Has to follow the setenv calls, so that the path roots are taken from the new drive folders
    // and not from an earlier test's.
    kvo::resetPathRoots();
    // Boxes are recorded instead of shown, so no test waits for a click. Each box adds one entry
    // to each of the three vectors.
    kazrt::setBoxSink([this](const QString& caption, const QString& text, kazrt::Icon icon) {
      captions.push_back(caption.toStdString());
      boxes.push_back(text.toStdString());
      icons.push_back(icon);
    });
    kvo::makeDirs(pkg());
    for (const char* name : {"qv-update.exe", "qvuser-update.exe"}) {
      ASSERT_TRUE(kvo::copyFile(KVO_UPDATER_STANDIN, pkg() + "/" + name));
      chmod((pkg() + "/" + name).c_str(), 0755);
    }
    writeText(pkg() + "/Manual.pdf", "%PDF manual");
    install('D');
    checker("D:\\zelvarin\\master\\", "3.2");
  }
  void TearDown() override {
    // The sink holds this fixture's address and must be gone before the fixture is destroyed.
    kazrt::setBoxSink({});
    for (const char* v : {"KVO_DRIVE_D", "KVO_DRIVE_C", "KVO_DRIVE_E"}) unsetenv(v);
    kvo::resetPathRoots();
  }

  std::string pkg() const { return tmp / "package"; }
  std::string installDir(char drive) const {
    return tmp / (std::string("drive_") + char(std::tolower(drive)) + "/zelvarin/master");
  }
  // Writes the least that passes: the program and the device library are empty files, since their
  // presence is enough, and only the version file has content.
  void install(char drive, const char* version = "3.2\n") {
    const std::string d = installDir(drive);
    kvo::makeDirs(d);
    writeText(d + "/start.exe", "");
    writeText(d + "/WK012.dll", "");
    writeText(d + "/__vernum.dat", version);
  }
  // Writes the package's three records, one on each line: the installation folder, the version
  // required and a third one whose default text is accepted.
  void checker(const std::string& folder, const std::string& version, const char* third = "any\n") {
    writeText(pkg() + "/checker.txt", folder + "\n" + version + "\n" + third);
  }
  // An empty result means that no updater ran, because the trace file exists only after a run.
  std::string ran() {
    return kvo::fileExists(pkg() + "/updater_ran.txt") ? readText(pkg() + "/updater_ran.txt") : "";
  }
  std::string manualCopy() const { return tmp / "drive_c/sys_pemo/qv_pdf/Manual.pdf"; }

  kvotest::WorkFolder tmp;
  std::vector<std::string> boxes, captions;
  std::vector<kazrt::Icon> icons;
};

TEST_F(KazrtTest, DriveDInstallationRunsItsUpdaterAndGetsTheManual) {
  // The manual's target folder is not part of the fixture, so a test that looks for the copy makes
  // it first.
  kvo::makeDirs(tmp / "drive_c/sys_pemo/qv_pdf");
  EXPECT_TRUE(kazrt::UpdateCheck(pkg()).run());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ran(), "qv-update.exe " + pkg() + "\n");
  EXPECT_EQ(readText(manualCopy()), "%PDF manual");
}

TEST_F(KazrtTest, DriveCInstallationRunsTheUserUpdater) {
  install('C', "3.25\n");
  checker("c:\\zelvarin\\master\\", "3.2");
  EXPECT_TRUE(kazrt::UpdateCheck(pkg()).run());
  EXPECT_EQ(ran(), "qvuser-update.exe " + pkg() + "\n");
  EXPECT_FALSE(kvo::fileExists(manualCopy()));
}

TEST_F(KazrtTest, AcceptedDeviceCombinationsAndVersions) {
  struct Case {
    std::vector<const char*> dlls;
    const char *installed, *required;
  } cases[] = {{{"WK012.dll"}, "3.2", "3.2"},
               {{"usbdll.dll", "comdll.dll"}, "4", "3.2"},
               {{"us4analogdll.dll"}, "3.20", "3.2"},
               {{}, "10.1", "9.9"},
               {{"WK012.dll"}, "3.2 (build 7)", "3.2"},
               {{"WK012.dll"}, "3.2", "any version"}};
  for (const Case& c : cases) {
    const std::string d = installDir('D');
    // All four libraries go first, so that one left from the previous case cannot form a forbidden
    // combination with those of this case.
    for (const char* dll : {"WK012.dll", "usbdll.dll", "comdll.dll", "us4analogdll.dll"})
      std::remove((d + "/" + dll).c_str());
    for (const char* dll : c.dlls) writeText(d + "/" + dll, "");
    writeText(d + "/__vernum.dat", std::string(c.installed) + "\n");
    checker("D:\\zelvarin\\master\\", c.required);
    boxes.clear();
    // Without this the trace of the previous case would pass for a run of this one.
    std::remove((pkg() + "/updater_ran.txt").c_str());
    EXPECT_TRUE(kazrt::UpdateCheck(pkg()).run()) << c.installed << " " << (boxes.empty() ? "" : boxes[0]);
    EXPECT_FALSE(ran().empty());
  }
}

// One way to spoil the good installation and the start of the box it must cause. spoil takes the
// base fixture because the derived one is declared only below.
struct BadInstall {
  const char* name;
  std::function<void(KazrtTest&)> spoil;
  const char* box;  // start of the box text
};

// The using-declarations make the protected helpers public, since the lambdas in badInstalls are
// not members. Their casts to this class are valid because spoil is only called with the fixture
// of a KazrtRefusalTest.
class KazrtRefusalTest : public KazrtTest, public ::testing::WithParamInterface<int> {
 public:
  using KazrtTest::checker;
  using KazrtTest::installDir;
  using KazrtTest::pkg;
};

// The entries are addressed by position, so adding or removing one means changing the range in
// INSTANTIATE_TEST_SUITE_P too.
const std::vector<BadInstall>& badInstalls() {
  static const std::vector<BadInstall> v = {
      {"no checker", [](KazrtTest& t) { std::remove((static_cast<KazrtRefusalTest&>(t).pkg() + "/checker.txt").c_str()); },
       "Программа не может найти установочный файл."},
      {"empty checker", [](KazrtTest& t) { writeText(static_cast<KazrtRefusalTest&>(t).pkg() + "/checker.txt", ""); },
       "Программа не может прочитать запись №1"},
      {"record 1 of 76", [](KazrtTest& t) {
         // 75 characters and the line end.
         static_cast<KazrtRefusalTest&>(t).checker("D:\\" + std::string(71, 'a') + "\\", "3.2");
       },
       "Неправильная структура записи №1"},
      {"no record 2", [](KazrtTest& t) {
         writeText(static_cast<KazrtRefusalTest&>(t).pkg() + "/checker.txt", "D:\\zelvarin\\master\\\n");
       },
       "Программа не может прочитать запись №2"},
      {"record 2 too long", [](KazrtTest& t) {
         // The record has 83 characters; its number is fine, so only the length can cause the
         // refusal.
         static_cast<KazrtRefusalTest&>(t).checker("D:\\zelvarin\\master\\", "3.2" + std::string(80, ' '));
       },
       "Неправильная структура записи №2"},
      {"no record 3", [](KazrtTest& t) {
         writeText(static_cast<KazrtRefusalTest&>(t).pkg() + "/checker.txt", "D:\\zelvarin\\master\\\n3.2\n");
       },
       "Программа не может прочитать запись №3"},
      {"no start.exe", [](KazrtTest& t) {
         std::remove((static_cast<KazrtRefusalTest&>(t).installDir('D') + "/start.exe").c_str());
       },
       "ВНИМАНИЕ!\n\nВозможно это обновление"},
      {"WK012 with comdll", [](KazrtTest& t) {
         // The fixture has already put WK012.dll there, so one more file makes the forbidden pair.
         writeText(static_cast<KazrtRefusalTest&>(t).installDir('D') + "/comdll.dll", "");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nбыли обнаружены несовместимые"},
      {"us4analog with usb", [](KazrtTest& t) {
         const std::string d = static_cast<KazrtRefusalTest&>(t).installDir('D');
         // WK012.dll is taken away so that the pair below is the only conflict.
         std::remove((d + "/WK012.dll").c_str());
         writeText(d + "/usbdll.dll", "");
         writeText(d + "/us4analogdll.dll", "");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nбыло обнаружено два"},
      {"no vernum", [](KazrtTest& t) {
         std::remove((static_cast<KazrtRefusalTest&>(t).installDir('D') + "/__vernum.dat").c_str());
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nне найден файл __vernum.dat"},
      {"empty vernum", [](KazrtTest& t) {
         writeText(static_cast<KazrtRefusalTest&>(t).installDir('D') + "/__vernum.dat", "");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nвозникла ошибка"},
      {"older version", [](KazrtTest& t) {
         // As a decimal number 3.19 is below 3.2, although 19 is more than 2 when the parts are
         // compared separately.
         writeText(static_cast<KazrtRefusalTest&>(t).installDir('D') + "/__vernum.dat", "3.19\n");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nнаходится программа с меньшим номером версии, чем необходимо для данного обновления\n(нужна программа версии 3.2)."},
      {"version not a number", [](KazrtTest& t) {
         writeText(static_cast<KazrtRefusalTest&>(t).installDir('D') + "/__vernum.dat", "beta\n");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nнаходится программа с меньшим"},
      // Numbers a C library takes but no version is: not comparable.
      {"installed version inf", [](KazrtTest& t) {
         // Taken as a number, infinity would be above every required version and let the update
         // through.
         writeText(static_cast<KazrtRefusalTest&>(t).installDir('D') + "/__vernum.dat", "inf\n");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nнаходится программа с меньшим"},
      {"installed version nan", [](KazrtTest& t) {
         // Comparisons of NaN with < or > are false, so a plain test for a smaller version would
         // not catch it.
         writeText(static_cast<KazrtRefusalTest&>(t).installDir('D') + "/__vernum.dat", "NaN\n");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nнаходится программа с меньшим"},
      {"required version infinity", [](KazrtTest& t) {
         // The installed version is high enough for any ordinary requirement, which leaves the
         // requirement itself as the reason for the refusal.
         writeText(static_cast<KazrtRefusalTest&>(t).installDir('D') + "/__vernum.dat", "9999\n");
         static_cast<KazrtRefusalTest&>(t).checker("D:\\zelvarin\\master\\", "infinity");
       },
       "Программа не может продолжить работу, т.к. в установочной папке:\n\nD:\\zelvarin\\master\\\n\nнаходится программа с меньшим"},
      {"drive E", [](KazrtTest& t) {
         // The installation on E has its program and a sufficient version, so the drive alone is
         // at fault.
         auto& k = static_cast<KazrtRefusalTest&>(t);
         const std::string d = k.installDir('E');
         kvo::makeDirs(d);
         writeText(d + "/start.exe", "");
         writeText(d + "/__vernum.dat", "9\n");
         k.checker("E:\\zelvarin\\master\\", "3.2");
       },
       "Программа не может продолжить работу из-за неправильного пути к установочной папке:    \n\nE:\\zelvarin\\master\\"},
      {"folder leaves its drive", [](KazrtTest& t) {
         // The two steps up lead from drive_d/zelvarin to the work folder, where the package
         // really lies: the path is refused although its folder exists.
         static_cast<KazrtRefusalTest&>(t).checker("D:\\zelvarin\\..\\..\\package\\", "3.2");
       },
       "Программа не может продолжить работу из-за неправильного пути"},
      {"relative folder", [](KazrtTest& t) { static_cast<KazrtRefusalTest&>(t).checker("zelvarin\\master\\", "3.2"); },
       "Программа не может продолжить работу из-за неправильного пути"},
  };
  return v;
}

TEST_P(KazrtRefusalTest, RefusesWithItsBoxAndRunsNothing) {
  const BadInstall& b = badInstalls()[GetParam()];
  SCOPED_TRACE(b.name);
  // With the target folder in place, a missing manual shows that nothing was copied and not merely
  // that there was nowhere to copy it.
  kvo::makeDirs(tmp / "drive_c/sys_pemo/qv_pdf");
  b.spoil(*this);
  EXPECT_FALSE(kazrt::UpdateCheck(pkg()).run());
  ASSERT_EQ(boxes.size(), 1u);
  // rfind from position 0 can match only at the very start, so this is a prefix test; the rest of
  // the text is free.
  EXPECT_EQ(boxes[0].rfind(b.box, 0), 0u) << boxes[0];
  EXPECT_EQ(captions[0], "   ОШИБКА в программе установки   ");
  EXPECT_EQ(icons[0], kazrt::Icon::Exclamation);
  EXPECT_EQ(ran(), "");
  EXPECT_FALSE(kvo::fileExists(manualCopy()));
}

// The upper bound is excluded: 0 to 18 are the 19 entries of badInstalls.
INSTANTIATE_TEST_SUITE_P(Cases, KazrtRefusalTest, ::testing::Range(0, 19));

// The counterpart of the refused record of 76 characters; together they fix the limit between the
// two lengths.
TEST_F(KazrtTest, RecordOneOfSeventyFiveCharactersIsAccepted) {
  // 74 characters and the line end.
  const std::string folder = "D:\\" + std::string(70, 'a') + "\\";
  ASSERT_EQ(folder.size(), 74u);
  const std::string d = tmp / ("drive_d/" + std::string(70, 'a'));
  kvo::makeDirs(d);
  writeText(d + "/start.exe", "");
  writeText(d + "/__vernum.dat", "3.2\n");
  checker(folder, "3.2");
  EXPECT_TRUE(kazrt::UpdateCheck(pkg()).run()) << (boxes.empty() ? "" : boxes[0]);
}

// Without a window nobody can press OK: the program says so and ends at
// once with the status of a refusal, instead of waiting for ever.
TEST_F(KazrtTest, WithoutAWindowTheProgramEndsAtOnce) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // The child inherits the environment, so the platform is changed just for its start and put back
  // right after.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  kvo::ProcessOptions o;
  o.workDir = pkg();
  const pid_t pid = kvo::startProcess(KAZRT_PROGRAM, {}, o);
  qputenv("QT_QPA_PLATFORM", platform);
  ASSERT_GT(pid, 0);
  // Status 2 is that of a refusal. The limit of 60, stretched by the time scale, only keeps a
  // program that hangs from blocking the test.
  EXPECT_EQ(kvo::waitProcessFor(pid, 60 * kvo::timeScale()), 2);
  EXPECT_EQ(ran(), "") << "nothing was checked or run";
}

TEST_F(KazrtTest, AFailedUpdaterStartReportsFailureAndCopiesNothing) {
  kvo::makeDirs(tmp / "drive_c/sys_pemo/qv_pdf");
  for (bool present : {false, true}) {
    boxes.clear();
    captions.clear();
    std::remove((pkg() + "/qv-update.exe").c_str());
    if (present) writeText(pkg() + "/qv-update.exe", "not a program");  // not executable
    EXPECT_FALSE(kazrt::UpdateCheck(pkg()).run());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("CreateProcess failed (", 0), 0u) << boxes[0];
    EXPECT_EQ(captions[0], "TUKTEM");
    EXPECT_EQ(icons[0], kazrt::Icon::Error);
    EXPECT_FALSE(kvo::fileExists(manualCopy()));
  }
}

// An updater that fails or dies has not updated anything: the program ends
// as after a refusal (status 2) and the manual is not copied.
TEST_F(KazrtTest, AFailedOrKilledUpdaterIsNoSuccess) {
  kvo::makeDirs(tmp / "drive_c/sys_pemo/qv_pdf");
  // The scripts write their trace to a relative path, so finding it in the package also shows that
  // the updater runs in that folder. A kill by signal 9 is reported as 128 + 9 = 137.
  struct Case {
    const char* script;
    const char* code;
  } cases[] = {{"#!/bin/sh\necho ran >> updater_ran.txt\nexit 3\n", "(код 3)"},
               {"#!/bin/sh\necho ran >> updater_ran.txt\nkill -KILL $$\n", "(код 137)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    boxes.clear();
    captions.clear();
    std::remove((pkg() + "/updater_ran.txt").c_str());
    writeText(pkg() + "/qv-update.exe", c.script);
    chmod((pkg() + "/qv-update.exe").c_str(), 0755);
    // The check runs through the dialog here because the program's ending is decided there: the
    // refusal handler must be called once and the dialog must not be accepted.
    kazrt::KazrtDialog d(pkg());
    int refusals = 0;
    d.setRefusalHandler([&] { ++refusals; });
    d.okButton()->click();
    EXPECT_EQ(refusals, 1);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(ran(), "ran\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("Программа обновления qv-update.exe завершилась с ошибкой ") +
                            c.code + ".   ");
    EXPECT_EQ(captions[0], "   ОШИБКА в программе установки   ");
    EXPECT_FALSE(kvo::fileExists(manualCopy()));
  }
}

// The marker file in the package changes neither which updater runs nor the folder it gets.
TEST_F(KazrtTest, ConsoleMarkerRunsTheUpdaterToo) {
  writeText(pkg() + "/_____con.txt", "");
  EXPECT_TRUE(kazrt::UpdateCheck(pkg()).run());
  EXPECT_EQ(ran(), "qv-update.exe " + pkg() + "\n");
}

TEST_F(KazrtTest, DialogIgnoresEscapeAndChecksOnOk) {
  kazrt::KazrtDialog d(pkg());
  int refusals = 0;
  d.setRefusalHandler([&] { ++refusals; });
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.showNotice();
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "Предупреждение");
  EXPECT_EQ(boxes[0], "После установки обновления подождите - панель обновления закроется автоматически.    ");
  EXPECT_EQ(icons[0], kazrt::Icon::Information);
  // A QDialog normally closes on Escape; this one has to stay open.
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_TRUE(d.isVisible());
  QTest::mouseClick(d.okButton(), Qt::LeftButton);
  // A good run hides the button and accepts the dialog without calling the refusal handler.
  EXPECT_FALSE(d.okButton()->isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(refusals, 0);
  EXPECT_FALSE(ran().empty());

  // A refused installation: the refusal handler ends the program.
  std::remove((pkg() + "/checker.txt").c_str());
  kazrt::KazrtDialog bad(pkg());
  bad.setRefusalHandler([&] { ++refusals; });
  bad.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bad));
  // The counter is shared with the first dialog and was still 0, so 1 means exactly one refusal,
  // from this click.
  QTest::mouseClick(bad.okButton(), Qt::LeftButton);
  EXPECT_EQ(refusals, 1);
}

// Without a sink a box is the program's own: a top-most modal box with its
// caption, text and icon in a window session; where no window can show
// (the offscreen platform of the tests), its caption and text go to
// standard error and the program goes on instead of waiting for a click.
TEST_F(KazrtTest, ABoxIsATopMostModalBoxOrStandardErrorWithoutWindows) {
  const struct {
    kazrt::Icon icon;
    QMessageBox::Icon shown;
  } icons[] = {{kazrt::Icon::Information, QMessageBox::Information},
               {kazrt::Icon::Exclamation, QMessageBox::Warning},
               {kazrt::Icon::Error, QMessageBox::Critical}};
  const QString caption = QStringLiteral("   ОШИБКА в программе установки   ");
  const QString text = QStringLiteral("Программа не может найти установочный файл.   ");
  for (const auto& i : icons) {
    // The box is built but not executed, so its properties can be read without anybody pressing
    // OK.
    const std::unique_ptr<QMessageBox> box = kazrt::makeMessageBox(caption, text, i.icon);
    EXPECT_EQ(box->windowTitle(), caption);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->icon(), i.shown);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  }

  // With real windows showBox would open a modal box and wait for a click, so the rest runs on the
  // offscreen platform only.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "a platform with windows";
  // An empty sink brings back the program's own handling, which the fixture had replaced.
  kazrt::setBoxSink({});
  testing::internal::CaptureStderr();
  kazrt::showBox(caption, text, kazrt::Icon::Exclamation);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find((caption + ": " + text).toStdString()), std::string::npos) << err;
}

}  // namespace
