// The demo installation holds what the set-up program reads: the trainee's
// identity and a scene to choose.
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include "demo_install.h"
#include "MainPanelDlg.h"
#include "SceneFileDialog.h"
#include "kvo/files.h"
#include "kvo/paths.h"
#include "kvo/process.h"
#include "n51.h"
#include "tkr_fixture.h"

namespace {

class DemoFiles : public kvotest::Tkr05Test {};

TEST_F(DemoFiles, PanelShowsTheTraineeAndThePickerFindsTheTown) {
  kvotest::TempDir dir;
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
  EXPECT_TRUE(kvo::fileExists(demo + "/tkr05.pdf"));
  EXPECT_EQ(kvotest::readText(demo + "/tkr05.pdf").substr(0, 8), "%PDF-1.4");
}

}  // namespace
