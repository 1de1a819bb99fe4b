// The help page of F1: the page per edition and navigator mode, the
// version line, closing, the shared backdrop and when F1 does nothing.
#include <osg/Group>

#include <cstdio>
#include <string>
#include <vector>

#include <Kvo2ParmClass.h>
#include <kvo01man/HelpBackdrop.h>
#include <vorncar/GlobalCarSimState.h>

#include "drive/DriveModule.h"
#include "hud_fixture.h"

namespace {

using namespace drivetest;

const osg::Vec4f kNavigator(180 / 255.f, 240 / 255.f, 190 / 255.f, 1);
const osg::Vec4f kCity(1, 132 / 255.f, 72 / 255.f, 1);
const osg::Vec4f kExamGround(220 / 255.f, 180 / 255.f, 1, 1);
const std::string kUnknown = "Номер версии неизвестен";
const std::string kQuoteLine = "\" (двойная кавычка) - поворот вправо внутри кабины";

class HelpTest : public DriveHudTest {
 protected:
  bool backdropShown() const {
    return HelpBackdrop::instance().exists() && hud->containsNode(HelpBackdrop::instance().get());
  }
  static float rowY(int row) { return 730.f - 20.f * row; }
};

struct Line {
  const char* name;
  int row;
  osg::Vec4f colour;
  std::string text;
};

struct Page {
  const char* what;
  bool navigator;
  int sceneType;
  std::vector<Line> lines;
  std::vector<const char*> absent;
};

TEST_F(HelpTest, EachEditionAndTheNavigatorHaveTheirPage) {
  write("__vernum.dat", "3.1.4 от 14.12.2026\n");
  const std::string version = "3.1.4 от 14.12.2026\n";
  const std::string rule(70, '_');
  const Page pages[] = {
      {"city",
       false,
       1,
       {{"hlp01", 0, kCity, "Insert - возврат в исходную позицию и сброс штрафных баллов"},
        {"hlp13", 12, kCity, "Tab - вкл/выкл режима управления НАВИГАТОРОМ  (если навигатор подключен)"},
        {"hlp22", 21, kCity, kQuoteLine},
        {"hlp25", 24, kCity, rule},
        {"hlp28", 27, kBlue, "Номер версии программного обеспечения:"},
        {"hlp29", 28, kRed, version}},
       {"hlp30"}},
      {"exam ground",
       false,
       2,
       {{"hlp03", 2, kExamGround, "F3 - вкл/выкл режима просмотра (при просмотре слева вверху зеленая звездочка)"},
        {"hlp21", 20, kExamGround, kQuoteLine},
        {"hlp24", 23, kYellow, "Только для площадки ПЕРАК:"},
        {"hlp27", 26, kYellow, "^ (знак отрицания) - восстановить стартовую точку у эстакады"},
        {"hlp31", 30, kBlue, "Номер версии программного обеспечения:"},
        {"hlp32", 31, kRed, version}},
       {"hlp33"}},
      {"island",
       false,
       3,
       {{"hlp01", 0, kYellow, "ПОДСКАЗКА  ДЛЯ  СПЕЦИАЛЬНЫХ  УПРАЖНЕНИЙ"},
        {"hlp03", 2, kCyan, "d - запуск демонстрационного режима для выбранного упражнения"},
        {"hlp05", 4, kExamGround, "Insert - возврат в исходную позицию и сброс штрафных баллов"},
        {"hlp12", 8, kExamGround, " "},
        {"hlp25", 14, kYellow, "= (знак равенства) - запомнить новую стартовую точку"},
        {"hlp26", 15, kCyan, "^ (знак отрицания) - восстановить исходную стартовую точку"},
        {"hlp31", 20, kRed, version}},
       {"hlp09", "hlp10", "hlp11", "hlp13", "hlp19", "hlp24", "hlp32"}},
      // The navigator's keys whatever the edition.
      {"navigator",
       true,
       2,
       {{"hlp01", 0, kNavigator, "Home - режим маршрута (карта неподвижна, позиция автомобиля движется)"},
        {"hlp08", 7, kNavigator, " "},
        {"hlp09", 8, kNavigator, rule},
        {"hlp10", 9, kNavigator, "Esc - выход из режима вождения"}},
       {"hlp11"}},
      {"other scene type", false, 4, {}, {"hlp01"}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.what);
    hud = new VornHUD;
    drive->setHUD(hud.get());
    kvo01man::DriveModule::instance().helpShown = false;
    Kvo2ParmClass parm;
    parm.KVO2setNavMode(page.navigator);
    parm.KVO2setSceneType(page.sceneType);

    drive->toggleHelp();
    EXPECT_TRUE(kvo01man::DriveModule::instance().helpShown);
    EXPECT_TRUE(backdropShown());
    EXPECT_FALSE(GlobalCarSimState::instance()->getShowRouteTextNow());
    for (const Line& line : page.lines) {
      SCOPED_TRACE(line.name);
      EXPECT_EQ(textOf(hud.get(), line.name), line.text);
      EXPECT_EQ(colourOf(hud.get(), line.name), line.colour);
      EXPECT_EQ(placeOf(hud.get(), line.name), osg::Vec3f(15, rowY(line.row), 0));
      EXPECT_FLOAT_EQ(hud->getText(line.name)->getCharacterHeight(), 18.f);
    }
    for (const char* name : page.absent) EXPECT_FALSE(hud->hasText(name)) << name;
  }
  Kvo2ParmClass().KVO2setNavMode(false);
}

TEST_F(HelpTest, TheVersionLineIsTheFilesFirstLineOrUnknown) {
  struct Case {
    const char* file;  // null: no file
    std::string shown;
  };
  const Case cases[] = {
      {nullptr, kUnknown}, {"", kUnknown}, {"2.0\nsecond\n", "2.0\n"}, {"2.0 без конца строки", "2.0 без конца строки"}};
  for (const Case& c : cases) {
    if (c.file) write("__vernum.dat", c.file);
    kvo01man::DriveModule::instance().helpShown = false;
    drive->toggleHelp();
    EXPECT_EQ(textOf(hud.get(), "hlp29"), c.shown) << (c.file ? c.file : "no file");
  }
}

TEST_F(HelpTest, ASecondPressBlanksEveryLineAndShowsTheRouteTextAgain) {
  drive->toggleHelp();
  drive->toggleHelp();
  EXPECT_FALSE(kvo01man::DriveModule::instance().helpShown);
  EXPECT_FALSE(backdropShown());
  EXPECT_TRUE(GlobalCarSimState::instance()->getShowRouteTextNow());
  for (int n = 1; n <= 34; ++n) {
    const std::string name = (n < 10 ? "hlp0" : "hlp") + std::to_string(n);
    EXPECT_EQ(textOf(hud.get(), name), " ") << name;
    EXPECT_EQ(colourOf(hud.get(), name), kCity) << name;
  }
  // Rows in the order the page closes them.
  EXPECT_EQ(placeOf(hud.get(), "hlp03"), osg::Vec3f(15, rowY(2), 0));
  EXPECT_EQ(placeOf(hud.get(), "hlp30"), osg::Vec3f(15, rowY(3), 0));
  EXPECT_EQ(placeOf(hud.get(), "hlp04"), osg::Vec3f(15, rowY(5), 0));
  EXPECT_EQ(placeOf(hud.get(), "hlp32"), osg::Vec3f(15, rowY(31), 0));

  // And opens again over the same backdrop.
  osg::Node* backdrop = HelpBackdrop::instance().get();
  drive->toggleHelp();
  EXPECT_TRUE(hud->containsNode(backdrop));
  EXPECT_EQ(HelpBackdrop::instance().get(), backdrop);
}

TEST_F(HelpTest, TheFreeViewsDisplaysLeaveTheScene) {
  osg::ref_ptr<osg::Group> scene = new osg::Group, inner = new osg::Group;
  osg::ref_ptr<osg::Node> freeHud = new osg::Node;
  freeHud->setName("hudvm");
  scene->addChild(freeHud.get());
  scene->addChild(inner.get());
  inner->addChild(freeHud.get());
  drive->setNode(scene.get());

  // On the exam ground a "_no_help.dat" turns F1 off altogether.
  write("_perak0.txt", "");
  write("_no_help.dat", "");
  drive->toggleHelp();
  EXPECT_FALSE(kvo01man::DriveModule::instance().helpShown);
  EXPECT_EQ(freeHud->getNumParents(), 2u);
  EXPECT_FALSE(backdropShown());

  // Elsewhere it does not.
  std::remove("_perak0.txt");
  write("_perak1.txt", "");
  drive->toggleHelp();
  EXPECT_TRUE(kvo01man::DriveModule::instance().helpShown);
  EXPECT_EQ(freeHud->getNumParents(), 0u);
  EXPECT_EQ(scene->getNumChildren(), 1u);
}

TEST_F(HelpTest, OnlyTheLeadingProcessWithADisplayOpensIt) {
  beSlave(true);
  drive->toggleHelp();
  EXPECT_FALSE(kvo01man::DriveModule::instance().helpShown);
  EXPECT_FALSE(hud->hasText("hlp01"));
  beSlave(false);

  drive->setHUD(nullptr);
  drive->toggleHelp();
  EXPECT_FALSE(kvo01man::DriveModule::instance().helpShown);
  EXPECT_TRUE(GlobalCarSimState::instance()->getShowRouteTextNow());
}

}  // namespace
