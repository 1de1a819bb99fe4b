// The help page of F1: the page per edition and navigator mode, the keys of
// the keyboard car on the cabin's pages, every page inside its backdrop and
// legible on it, the version line, closing, the shared backdrop and when F1
// does nothing.
#include <osg/Group>

#include <cstdio>
#include <string>
#include <vector>

#include <manipulators/HelpBackdrop.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/GlobalCarSimState.h>

#include "drive/DriveModule.h"
#include "help_page_check.h"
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
  // F1 on a fresh display with the navigator on or off and the scene type.
  void openPage(bool navigator, int sceneType) {
    hud = new VornHUD;
    drive->setHUD(hud.get());
    kvo01man::DriveModule::instance().helpShown = false;
    Kvo2ParmClass parm;
    parm.KVO2setNavMode(navigator);
    parm.KVO2setSceneType(sceneType);
    drive->toggleHelp();
  }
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

// The rows of the keyboard car's keys ahead of an edition's own lines.
constexpr int kKeys = 14;

TEST_F(HelpTest, EachEditionAndTheNavigatorHaveTheirPage) {
  write("__vernum.dat", "3.1.4 от 14.12.2026\n");
  const std::string version = "3.1.4 от 14.12.2026\n";
  const std::string rule(70, '_');
  const Page pages[] = {
      {"city",
       false,
       1,
       {{"kbd01", 0, kYellow, "Вождение с клавиатуры (трогание: зажигание, стартер, затем газ):"},
        {"hlp01", kKeys, kCity, "Insert - возврат в исходную позицию и сброс штрафных баллов"},
        {"hlp13", kKeys + 12, kCity, "Tab - вкл/выкл режима управления НАВИГАТОРОМ  (если навигатор подключен)"},
        {"hlp22", kKeys + 21, kCity, kQuoteLine},
        {"hlp25", kKeys + 24, kCity, rule},
        {"hlp28", kKeys + 27, kBlue, "Номер версии программного обеспечения:"},
        {"hlp29", kKeys + 28, kRed, version}},
       {"hlp30", "kbd15"}},
      {"exam ground",
       false,
       2,
       {{"kbd02", 1, kExamGround, "` (обратный апостроф, клавиша Ё) - зажигание; нажать снова и держать - стартер"},
        {"hlp03", kKeys + 2, kExamGround,
         "F3 - вкл/выкл режима просмотра (при просмотре слева вверху зеленая звездочка)"},
        {"hlp21", kKeys + 20, kExamGround, kQuoteLine},
        {"hlp24", kKeys + 23, kYellow, "Только для площадки ПЕРАК:"},
        {"hlp27", kKeys + 26, kYellow, "^ (знак отрицания) - восстановить стартовую точку у эстакады"},
        {"hlp31", kKeys + 30, kBlue, "Номер версии программного обеспечения:"},
        {"hlp32", kKeys + 31, kRed, version}},
       {"hlp33", "kbd15"}},
      // The island's page has no lines of its own for the lamps and wipers:
      // the keyboard's block brings one more row.
      {"island",
       false,
       3,
       {{"kbd15", 13, kExamGround,
         "F7 - фары, F10 - дворники, F11 - габаритные огни, F12 - аварийная сигнализация"},
        {"hlp01", kKeys + 1 + 0, kYellow, "ПОДСКАЗКА  ДЛЯ  СПЕЦИАЛЬНЫХ  УПРАЖНЕНИЙ"},
        {"hlp03", kKeys + 1 + 2, kCyan, "d - запуск демонстрационного режима для выбранного упражнения"},
        {"hlp05", kKeys + 1 + 4, kExamGround, "Insert - возврат в исходную позицию и сброс штрафных баллов"},
        {"hlp12", kKeys + 1 + 8, kExamGround, " "},
        {"hlp25", kKeys + 1 + 14, kYellow, "= (знак равенства) - запомнить новую стартовую точку"},
        {"hlp26", kKeys + 1 + 15, kCyan, "^ (знак отрицания) - восстановить исходную стартовую точку"},
        {"hlp31", kKeys + 1 + 20, kRed, version}},
       {"hlp09", "hlp10", "hlp11", "hlp13", "hlp19", "hlp24", "hlp32"}},
      // The navigator's keys whatever the edition, as the page was.
      {"navigator",
       true,
       2,
       {{"hlp01", 0, kNavigator, "Home - режим маршрута (карта неподвижна, позиция автомобиля движется)"},
        {"hlp08", 7, kNavigator, " "},
        {"hlp09", 8, kNavigator, rule},
        {"hlp10", 9, kNavigator, "Esc - выход из режима вождения"}},
       {"hlp11", "kbd01"}},
      {"other scene type", false, 4, {}, {"hlp01", "kbd01"}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.what);
    openPage(page.navigator, page.sceneType);
    EXPECT_TRUE(kvo01man::DriveModule::instance().helpShown);
    EXPECT_TRUE(backdropShown());
    EXPECT_FALSE(GlobalCarSimState::instance()->getShowRouteTextNow());
    // One pitch for the page, from its first row at 730; the Part's 20
    // units where the backdrop holds the page at that pitch.
    double pitch = 20.0;
    if (!page.lines.empty()) {
      const Line& last = page.lines.back();
      pitch = (730.0 - placeOf(hud.get(), last.name).y()) / last.row;
    }
    EXPECT_LE(pitch, 20.0 + 1e-4);
    if (page.navigator) {
      EXPECT_NEAR(pitch, 20.0, 1e-4);
    }
    for (const Line& line : page.lines) {
      SCOPED_TRACE(line.name);
      EXPECT_EQ(textOf(hud.get(), line.name), line.text);
      EXPECT_EQ(colourOf(hud.get(), line.name), line.colour);
      EXPECT_EQ(placeOf(hud.get(), line.name).x(), 15.f);
      EXPECT_NEAR(placeOf(hud.get(), line.name).y(), 730.0 - pitch * line.row, 1e-3);
      EXPECT_LE(hud->getText(line.name)->getCharacterHeight(), 18.f);
      if (page.navigator) {
        EXPECT_FLOAT_EQ(hud->getText(line.name)->getCharacterHeight(), 18.f);
      }
    }
    for (const char* name : page.absent) EXPECT_FALSE(hud->hasText(name)) << name;
  }
  Kvo2ParmClass().KVO2setNavMode(false);
}

// Every name a page may write.
std::vector<std::string> pageNames() {
  std::vector<std::string> names;
  char name[8];
  for (int n = 1; n <= 34; ++n) {
    std::snprintf(name, sizeof name, "hlp%02d", n);
    names.push_back(name);
  }
  for (int n = 1; n <= 15; ++n) {
    std::snprintf(name, sizeof name, "kbd%02d", n);
    names.push_back(name);
  }
  return names;
}

std::string pageText(VornHUD* hud) {
  std::string all;
  for (const std::string& name : pageNames())
    if (hud->hasText(name)) all += hud->getText(name)->getText().createUTF8EncodedString() + "\n";
  return all;
}

TEST_F(HelpTest, TheCabinPagesNameEveryKeyOfTheKeyboardCar) {
  // Each key the keyboard car answers, as its page names it; the lamps,
  // wipers, gearbox and restart keys stand on the editions' own lines.
  const struct {
    const char* what;
    const char* shown;
    bool onIsland;  // the island's truck has no automatic gearbox key
  } keys[] = {
      {"ignition and starter", "` (обратный апостроф, клавиша Ё) - зажигание; нажать снова и держать - стартер", true},
      {"engine off", "Shift+Y - выключение двигателя и зажигания", true},
      {"pedals and wheel", "Стрелка вверх - газ, стрелка вниз - тормоз, стрелки влево/вправо - руль", true},
      {"gears", "Shift+. (знак >) - передача выше, Shift+, (знак <) - передача ниже", true},
      {"reverse and forward", "Shift+B - задний ход, Shift+F - снова вперед", true},
      {"clutch", "Shift+Q - выжать сцепление, Shift+Z - отпустить сцепление", true},
      {"hand brake", "F6 - вкл/выкл стояночного тормоза", true},
      {"indicators", ", (запятая) - левый указатель поворота, . (точка) - правый", true},
      {"horn", "Enter - звуковой сигнал", true},
      {"stop in place", "Shift+S - сброс автомобиля на месте (стоп, нейтраль)", true},
      // After a fatal incident no key of the car moves it: the page says
      // what does.
      {"after the run stopped", "После слов «Движение прекращено» (столкновение и др.) автомобиль стоит: Insert", true},
      {"keyboard or cabin", "Shift+1 (знак !) - переключение управления", true},
      {"headlights", "F7 - ", true},
      {"wipers", "F10 - ", true},
      {"parking lights", "F11 - ", true},
      {"hazard lights", "F12 - ", true},
      {"automatic gearbox", "Shift+Т - переключение ручной/автоматической коробки передач", false},
      {"restart", "Insert - возврат в исходную позицию", true},
  };
  for (int sceneType : {1, 2, 3}) {
    SCOPED_TRACE(sceneType);
    openPage(false, sceneType);  // the fixture's navigator is off
    const std::string text = pageText(hud.get());
    for (const auto& k : keys)
      if (sceneType != 3 || k.onIsland) {
        EXPECT_NE(text.find(k.shown), std::string::npos) << k.what;
      }
    // How to drive off comes first.
    EXPECT_EQ(textOf(hud.get(), "kbd01"), "Вождение с клавиатуры (трогание: зажигание, стартер, затем газ):");
    EXPECT_EQ(placeOf(hud.get(), "kbd01").y(), 730.f);
  }
}

TEST_F(HelpTest, EveryPageFitsItsBackdropAndIsLegibleOnIt) {
  write("__vernum.dat", "3.1.4 от 14.12.2026\n");
  const struct {
    const char* what;
    bool navigator;
    int sceneType;
  } pages[] = {{"city", false, 1}, {"exam ground", false, 2}, {"island", false, 3}, {"navigator", true, 1}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.what);
    openPage(page.navigator, page.sceneType);
    helpcheck::expectReadable(hud.get(), pageNames());
    // The light plate lies behind the version block only.
    EXPECT_EQ(HelpBackdrop::instance().plate() != nullptr, !page.navigator);
    drive->toggleHelp();
    EXPECT_EQ(HelpBackdrop::instance().plate(), nullptr) << "the plate goes with the page";
  }
  Kvo2ParmClass().KVO2setNavMode(false);
}

TEST_F(HelpTest, TheVersionLineIsTheFilesFirstLineOrUnknown) {
  struct Case {
    const char* file;  // null: no file
    std::string shown;
  };
  const Case cases[] = {
      {nullptr, kUnknown},
      {"", kUnknown},
      {"2.0\nsecond\n", "2.0\n"},
      {"2.0 без конца строки", "2.0 без конца строки"},
  };
  for (const Case& c : cases) {
    if (c.file) write("__vernum.dat", c.file);
    kvo01man::DriveModule::instance().helpShown = false;
    drive->toggleHelp();
    EXPECT_EQ(textOf(hud.get(), "hlp29"), c.shown) << (c.file ? c.file : "no file");
  }
}

TEST_F(HelpTest, ASecondPressBlanksEveryLineAndShowsTheRouteTextAgain) {
  EXPECT_TRUE(press(osgGA::GUIEventAdapter::KEY_F1));
  EXPECT_EQ(textOf(hud.get(), "hlp26"), "Esc - выход из режима вождения");
  EXPECT_TRUE(press(osgGA::GUIEventAdapter::KEY_F1));
  EXPECT_FALSE(kvo01man::DriveModule::instance().helpShown);
  EXPECT_FALSE(backdropShown());
  EXPECT_TRUE(GlobalCarSimState::instance()->getShowRouteTextNow());
  for (const std::string& name : pageNames()) {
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
