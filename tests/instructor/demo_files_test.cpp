// The demo installation holds what the set-up program reads: the trainee's
// identity, a scene to choose, the manual, the password file and settings
// that agree with the runs.
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include <instructor/MainPanelDlg.h>
#include <instructor/TrainerPassword.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/process.h>
#include "CarDialog.h"
#include "SceneFileDialog.h"
#include "TrafficDialog.h"
#include "demo_install.h"
#include "n51.h"
#include "tkr_fixture.h"

namespace {

class DemoFiles : public kvotest::Tkr05Test {};

TEST_F(DemoFiles, PanelShowsTheTraineeAndThePickerFindsTheTown) {
  kvotest::WorkFolder dir;
  const std::string demo = dir / "demo";
  ASSERT_TRUE(kvotest::copyDemoInstallation(demo));
  ::setenv("KVO_DRIVE_D", (demo + "/drive_d").c_str(), 1);
  kvo::resetPathRoots();

  tkr::MainPanelDlg panel(demo);
  EXPECT_EQ(panel.traineeLine(),
            QString::fromUtf8("Курсант: Иванов Пётр Сергеевич  (№17 в группе \"Вечерняя 3\")"));
  EXPECT_TRUE(tkr::programState().traineeRun);

  const std::string root = kvo::nativePath(tkr::sceneRootFor('0'));
  EXPECT_EQ(tkr::SceneFileDialog::listFiles(root, "*.sid"), std::vector<std::string>{"town.sid"});
  nextChoice = "town.sid";
  tkr::n51 exercise(demo);
  exercise.findChild<QAbstractButton*>("1027")->click();
  exercise.findChild<QPushButton*>("1000")->click();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(kvotest::readText(demo + "/tkr_name.out"), "D:\\dat_qvkvo\\kvo_scene\\town.sid\n");
}

// The help file is the manual: pages of text in an embedded font that
// carries Cyrillic letters (with their Unicode map), titled as the manual.
// The password file opens the gate with the password the manual names.
// The dialogs show what the demo's runs do: the town, car 0, the busiest
// traffic.
TEST_F(DemoFiles, ManualPasswordAndStoredChoices) {
  kvotest::WorkFolder dir;
  const std::string demo = dir / "demo";
  ASSERT_TRUE(kvotest::copyDemoInstallation(demo));

  const std::string pdf = kvotest::readText(demo + "/tkr05.pdf");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  auto count = [&pdf](const std::string& what) {
    size_t n = 0;
    for (size_t at = pdf.find(what); at != std::string::npos; at = pdf.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(count("/Type /Page\n") + count("/Type /Page "), 3u);
  EXPECT_GE(count("/FontFile2"), 1u);
  EXPECT_GE(count("/ToUnicode"), 1u);
  EXPECT_EQ(count("/Title"), 1u);

  const auto pw = tkr::TrainerPassword::load(demo + "/tkrdat01.bin");
  ASSERT_EQ(pw.status(), tkr::TrainerPassword::Status::Ok);
  EXPECT_TRUE(pw.hashed());
  EXPECT_TRUE(pw.matches(QStringLiteral("1234")));
  EXPECT_FALSE(pw.matches(QStringLiteral("4321")));

  // The exercise: the city, in the town the installation holds.
  tkr::n51 exercise(demo);
  EXPECT_EQ(exercise.exerciseType(), 3);
  EXPECT_TRUE(exercise.findChild<QAbstractButton*>("1027")->isChecked());
  EXPECT_EQ(exercise.findChild<QLineEdit*>("1029")->text(), QStringLiteral("town"));
  tkr::CarDialog car(demo);
  EXPECT_EQ(car.findChild<QLineEdit*>("1014")->text(), QStringLiteral("ВАЗ 2107,  заднеприводный,  седан,  белый"));
  tkr::TrafficDialog traffic(demo);
  EXPECT_EQ(traffic.findChild<QLineEdit*>("1014")->text(), QStringLiteral("много"));
  EXPECT_EQ(traffic.findChild<QLineEdit*>("1015")->text(), QStringLiteral("ниже среднего"));
  EXPECT_EQ(traffic.findChild<QLineEdit*>("1016")->text(), QStringLiteral("ниже среднего"));
  // The run's record says the same: car 0, moving level 6, parked and
  // pedestrian levels 3.
  EXPECT_EQ(kvotest::readText(demo + "/kwb09.out"),
            std::string("\0\0\0\0\6\0\0\0\3\0\0\0\3\0\0\0\x10\x7a\0\0", 20));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
