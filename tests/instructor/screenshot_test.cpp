// The panel on an X display: shown, drawn and saved as a picture.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <cstdlib>

#include <QRadioButton>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <instructor/MainPanelDlg.h>
#include "CarDialog.h"
#include "Cp1251.h"
#include "DayTimeDialog.h"
#include "TrafficDialog.h"
#include "WeatherDialog.h"
#include "crout.h"
#include "demo_install.h"
#include "n51.h"
#include "test_util.h"
#include "tkr_fixture.h"

namespace {

TEST(PanelOnScreen, ShowsAndSavesAPicture) {
  if (!std::getenv("DISPLAY")) KVO_NO_GL("no X display");
  kvotest::ensureQtApp("xcb");
  kvotest::WorkFolder dir;
  kvotest::writeText(dir / "db1.out",
                     tkr::toCp1251(QString::fromUtf8("Иванов Пётр Сергеевич\n17\nВечерняя 3\n")));
  tkr::resetProgramState();

  tkr::MainPanelDlg dlg(dir.path());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 10000));
  QTest::qWait(200);
  EXPECT_EQ(dlg.pos(), QPoint(0, 0));

  const QPixmap shot = dlg.grab();
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(KVO_ARTIFACT_DIR);
  const QString file = QString(KVO_ARTIFACT_DIR) + "/tkr05_panel.png";
  ASSERT_TRUE(shot.save(file, "PNG"));

  const QImage img(file);
  ASSERT_FALSE(img.isNull());
  EXPECT_GE(img.width(), 600);
  EXPECT_GE(img.height(), 450);
  // Something is drawn: the picture is not one colour.
  const QRgb first = img.pixel(0, 0);
  bool varied = false;
  for (int y = 0; y < img.height() && !varied; y += 7)
    for (int x = 0; x < img.width() && !varied; x += 7) varied = img.pixel(x, y) != first;
  EXPECT_TRUE(varied);
  std::printf("panel picture: %s\n", file.toUtf8().constData());

  // The two dialogs behind the exercise button, for a look as well.
  kvotest::writeText(dir / "tkrmode1.out", "3\n10100\n");
  kvotest::writeText(dir / "sce_name.txt", "town\n");
  kvotest::writeText(dir / "routevar.txt", "1\n1");
  tkr::n51 exercise(dir.path(), &dlg);
  exercise.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&exercise, 10000));
  ASSERT_TRUE(exercise.grab().save(QString(KVO_ARTIFACT_DIR) + "/tkr05_exercise.png", "PNG"));
  tkr::crout route(dir.path(), &exercise);
  route.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&route, 10000));
  ASSERT_TRUE(route.grab().save(QString(KVO_ARTIFACT_DIR) + "/tkr05_route.png", "PNG"));
}

// Each dialog as it opens on the demo installation, saved as a picture to
// be looked at: the exercise dialog before and after the city is chosen,
// the car list, the weather dialog in both seasons, the time of day and the
// traffic levels.
TEST(PanelOnScreen, EachDialogOnTheDemoSavesAPicture) {
  if (!std::getenv("DISPLAY")) KVO_NO_GL("no X display");
  kvotest::ensureQtApp("xcb");
  kvotest::WorkFolder dir;
  const std::string demo = dir / "demo";
  ASSERT_TRUE(kvotest::copyDemoInstallation(demo));
  tkr::resetProgramState();
  QDir().mkpath(KVO_ARTIFACT_DIR);
  auto save = [](QWidget& d, const char* name) {
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 10000));
    QTest::qWait(100);
    const QString file = QString(KVO_ARTIFACT_DIR) + "/tkr05_" + name + ".png";
    ASSERT_TRUE(d.grab().save(file, "PNG"));
    std::printf("dialog picture: %s\n", file.toUtf8().constData());
  };

  {
    tkr::n51 exercise(demo);
    save(exercise, "exercise_demo");
    exercise.findChild<QRadioButton*>("1027")->click();
    save(exercise, "exercise_demo_city");
  }
  {
    tkr::CarDialog car(demo);
    save(car, "car");
  }
  {
    tkr::WeatherDialog weather(demo);
    save(weather, "weather_summer");
    weather.findChild<QRadioButton*>("1068")->click();
    save(weather, "weather_winter");
  }
  {
    tkr::DayTimeDialog daytime(demo);
    save(daytime, "daytime");
  }
  {
    tkr::TrafficDialog traffic(demo);
    save(traffic, "traffic");
  }
}

}  // namespace
