// The help page of F1: the keys of the edition in use (or the navigator's)
// and the installed version, over the backdrop every help screen shares.
#include <kvo01man/KVO_dr_MAN.h>

#include <osg/Group>
#include <osg/Vec4f>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <VornCluster.h>
#include <VornHUD.h>
#include <kvo01man/HelpBackdrop.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/TukFindNode.h>

#include "drive/DriveModule.h"
#include "freeview/FreeViewFiles.h"

namespace drivehelp {

const osg::Vec4f kBlue(0.f, 0.f, 1.f, 1.f);
const osg::Vec4f kRed(1.f, 0.f, 0.f, 1.f);
const osg::Vec4f kYellow(1.f, 1.f, 0.f, 1.f);
const osg::Vec4f kCyan(0.f, 1.f, 1.f, 1.f);

// A line of a page; no colour: the page colour. A null text stands for the
// version text.
struct HelpLine {
  const char* name;
  const char* text;
  const osg::Vec4f* colour = nullptr;
};

struct HelpPage {
  float colour[3];
  std::vector<HelpLine> lines;
};

const std::string kRule(70, '_');
const char* const kVersionTitle = "Номер версии программного обеспечения:";
const char* const kQuoteLine = "\" (двойная кавычка) - поворот вправо внутри кабины";

const HelpPage& navigatorPage() {
  static const HelpPage page = {
      {180.f / 255.f, 240.f / 255.f, 190.f / 255.f},
      {
          {"hlp01", "Home - режим маршрута (карта неподвижна, позиция автомобиля движется)"},
          {"hlp02", "End - режим прослеживания (карта движется, позиция автомобиля неподвижна)"},
          {"hlp03", "Знак '+' - увеличение масштаба карты"},
          {"hlp04", "Знак '-' - уменьшение масштаба карты"},
          {"hlp05", "PageUp - увеличение размера навигатора"},
          {"hlp06", "PageDown - уменьшение размера навигатора"},
          {"hlp07", "Стрелки (только для режима маршрута) - сдвиг карты"},
          {"hlp08", " "},
          {"hlp09", kRule.c_str()},
          {"hlp10", "Esc - выход из режима вождения"},
      }};
  return page;
}

const HelpPage& cityPage() {
  static const HelpPage page = {
      {255.f / 255.f, 132.f / 255.f, 72.f / 255.f},
      {
          {"hlp01", "Insert - возврат в исходную позицию и сброс штрафных баллов"},
          {"hlp02", "F2 - вкл/выкл режима записи (при записи слева вверху красная звездочка)"},
          {"hlp03", "F3 - включение режима просмотра (при просмотре слева вверху зеленая звездочка)"},
          {"hlp04", "F4 - вкл/выкл вида влево"},
          {"hlp05", "F5 - вкл/выкл вида вправо"},
          {"hlp06", "F7 - переключение света фар (ближний/дальний/выключен)"},
          {"hlp07", "F8 - изменение освещения внутри кабины, три значения (только для ночного режима)"},
          {"hlp08", "F9 - вкл/выкл вида назад через правое плечо (для движения задним ходом)"},
          {"hlp09", "F10 - дворники (первая скорость/вторая скорость/выключены)"},
          {"hlp10", "F11 - вкл/выкл габаритных огней"},
          {"hlp11", "F12 - вкл/выкл сигнала аварийной остановки"},
          {"hlp12", "Shift+Т - переключение ручной/автоматической коробки передач"},
          {"hlp13", "Tab - вкл/выкл режима управления НАВИГАТОРОМ  (если навигатор подключен)"},
          {"hlp14",
           "z - включение режима просмотра последних 10 секунд (при просмотре слева вверху две зеленые звездочки)"},
          {"hlp15", "q - возврат из режима просмотра (по F3 или z) к режиму вождения"},
          {"hlp16", "x - циклическое изменение вида автомобия снаружи"},
          {"hlp17", "c - возврат к виду изнутри кабины"},
          {"hlp18", "Shift+| (вертикальная черта) - вкл/выкл уличных фонарей (только для ночного режима)"},
          {"hlp19", "; (точка с запятой) - сдвиг вперед внутри кабины"},
          {"hlp20", "' (прямая одинарная кавычка) - сдвиг назад внутри кабины"},
          {"hlp21", ": (двоеточие) - поворот влево внутри кабины"},
          {"hlp22", kQuoteLine},
          {"hlp23", "Пробел - возврат в исходное положение внутри кабины"},
          {"hlp24", " "},
          {"hlp25", kRule.c_str()},
          {"hlp26", "Esc - выход из режима вождения"},
          {"hlp27", " "},
          {"hlp28", kVersionTitle, &kBlue},
          {"hlp29", nullptr, &kRed},
      }};
  return page;
}

const HelpPage& examGroundPage() {
  static const HelpPage page = {
      {220.f / 255.f, 180.f / 255.f, 255.f / 255.f},
      {
          {"hlp01", "Insert - возврат в исходную позицию и сброс штрафных баллов"},
          {"hlp02", "F2 - вкл/выкл режима записи (при записи слева вверху красная звездочка)"},
          {"hlp03", "F3 - вкл/выкл режима просмотра (при просмотре слева вверху зеленая звездочка)"},
          {"hlp04", "F4 - вкл/выкл вида влево"},
          {"hlp05", "F5 - вкл/выкл вида вправо"},
          {"hlp06", "F7 - переключение света фар (ближний/дальний/выключен)"},
          {"hlp07", "F8 - изменение освещения внутри кабины, три значения (только для ночного режима)"},
          {"hlp08", "F9 - вкл/выкл вида назад через правое плечо (для движения задним ходом)"},
          {"hlp09", "F10 - дворники (первая скорость/вторая скорость/выключены)"},
          {"hlp10", "F11 - вкл/выкл габаритных огней"},
          {"hlp11", "F12 - вкл/выкл сигнала аварийной остановки"},
          {"hlp12", "Shift+Т - переключение ручной/автоматической коробки передач"},
          {"hlp13",
           "z - включение режима просмотра последних 10 секунд (при просмотре слева вверху две зеленые звездочки)"},
          {"hlp14", "q - возврат из режима просмотра (по F3 или z) к режиму вождения"},
          {"hlp15", "x - циклическое изменение вида автомобия снаружи"},
          {"hlp16", "c - возврат к виду изнутри кабины"},
          {"hlp17", "Shift+| (вертикальная черта) - вкл/выкл уличных фонарей (только для ночного режима)"},
          {"hlp18", "; (точка с запятой) - сдвиг вперед внутри кабины"},
          {"hlp19", "' (прямая одинарная кавычка) - сдвиг назад внутри кабины"},
          {"hlp20", ": (двоеточие) - поворот влево внутри кабины"},
          {"hlp21", kQuoteLine},
          {"hlp22", "Пробел - возврат в исходное положение внутри кабины"},
          {"hlp23", " "},
          {"hlp24", "Только для площадки ПЕРАК:", &kYellow},
          {"hlp25", "Shift+U - вкл/выкл таймера для упражнений", &kYellow},
          {"hlp26", "= (знак равенства) - запомнить новую стартовую точку", &kYellow},
          {"hlp27", "^ (знак отрицания) - восстановить стартовую точку у эстакады", &kYellow},
          {"hlp28", kRule.c_str()},
          {"hlp29", "Esc - выход из режима вождения"},
          {"hlp30", " "},
          {"hlp31", kVersionTitle, &kBlue},
          {"hlp32", nullptr, &kRed},
      }};
  return page;
}

const HelpPage& islandPage() {
  static const HelpPage page = {
      {220.f / 255.f, 180.f / 255.f, 255.f / 255.f},
      {
          {"hlp01", "ПОДСКАЗКА  ДЛЯ  СПЕЦИАЛЬНЫХ  УПРАЖНЕНИЙ", &kYellow},
          {"hlp02", " "},
          {"hlp03", "d - запуск демонстрационного режима для выбранного упражнения", &kCyan},
          {"hlp04", " "},
          {"hlp05", "Insert - возврат в исходную позицию и сброс штрафных баллов"},
          {"hlp06", " "},
          {"hlp07", "F2 - вкл/выкл режима записи (при записи слева вверху красная звездочка)"},
          {"hlp08", "F3 - включение режима просмотра (при просмотре слева вверху зеленая звездочка)"},
          {"hlp12", " "},
          {"hlp14",
           "z - включение режима просмотра последних 10 секунд (при просмотре слева вверху две зеленые звездочки)"},
          {"hlp15", "q - возврат из режима просмотра (по F3 или z) к режиму вождения"},
          {"hlp16", "x - циклическое изменение вида автомобия снаружи"},
          {"hlp17", "c - возврат к виду изнутри кабины"},
          {"hlp18", " "},
          {"hlp25", "= (знак равенства) - запомнить новую стартовую точку", &kYellow},
          {"hlp26", "^ (знак отрицания) - восстановить исходную стартовую точку", &kCyan},
          {"hlp27", kRule.c_str()},
          {"hlp28", "Esc - выход из режима вождения"},
          {"hlp29", " "},
          {"hlp30", kVersionTitle, &kBlue},
          {"hlp31", nullptr, &kRed},
      }};
  return page;
}

// The names blanked when the page closes, row by row.
const char* const kBlankOrder[] = {"hlp01", "hlp02", "hlp03", "hlp30", "hlp31", "hlp04", "hlp05", "hlp06", "hlp07",
                                   "hlp08", "hlp09", "hlp10", "hlp11", "hlp12", "hlp13", "hlp14", "hlp15", "hlp16",
                                   "hlp17", "hlp18", "hlp19", "hlp20", "hlp21", "hlp22", "hlp23", "hlp24", "hlp25",
                                   "hlp26", "hlp27", "hlp28", "hlp29", "hlp32", "hlp33", "hlp34"};

bool leadsRun() {
  const VornCluster* cluster = VornCluster::instance();
  return cluster->isPrimaryMaster() || cluster->isSingleMaster();
}

bool fileExists(const char* name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

}  // namespace drivehelp

void KVO_dr_MAN::toggleHelp() {
  if (!drivehelp::leadsRun()) return;
  kvo01man::DriveModule& module = kvo01man::DriveModule::instance();
  Kvo2ParmClass& parm = module.parm;
  if (parm.KVO2Perak() == 0 && drivehelp::fileExists("_no_help.dat")) return;

  // The free view's display would show its own help over this one.
  if (node.valid()) {
    TukFindNodeAll finder("hudvm");
    node->accept(finder);
    for (const osg::ref_ptr<osg::Node>& found : finder.found) {
      const osg::Node::ParentList parents = found->getParents();
      for (osg::Group* parent : parents) parent->removeChild(found.get());
    }
  }
  if (!hud.valid()) return;

  const std::string version = freeview::readVersionText("__vernum.dat");
  GlobalCarSimState* sim = GlobalCarSimState::instance();
  auto writeLine = [&](const char* name, const std::string& text, const osg::Vec4f& colour) {
    hud->addText(name, 15.0, 730.0 - 20.0 * module.lineCounter, text, colour, 18.0,
                 osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
    ++module.lineCounter;
  };
  const float* c = module.pageColour;

  if (module.helpShown) {
    sim->setShowRouteTextNow(true);
    hud->removeNode(HelpBackdrop::instance().get());
    module.lineCounter = 0;
    for (const char* name : drivehelp::kBlankOrder) writeLine(name, " ", osg::Vec4f(c[0], c[1], c[2], 1.f));
    module.helpShown = false;
    return;
  }

  sim->setShowRouteTextNow(false);
  hud->addNode(HelpBackdrop::instance().get());
  const drivehelp::HelpPage* page = nullptr;
  if (parm.KVO2getNavMode()) {
    page = &drivehelp::navigatorPage();
  } else {
    switch (parm.KVO2getSceneType()) {
      case 1: page = &drivehelp::cityPage(); break;
      case 2: page = &drivehelp::examGroundPage(); break;
      case 3: page = &drivehelp::islandPage(); break;
      default: break;
    }
  }
  if (page) {
    for (int i = 0; i < 3; ++i) module.pageColour[i] = page->colour[i];
    module.lineCounter = 0;
    for (const drivehelp::HelpLine& line : page->lines) {
      const osg::Vec4f colour = line.colour ? *line.colour : osg::Vec4f(c[0], c[1], c[2], 1.f);
      writeLine(line.name, line.text ? std::string(line.text) : version, colour);
    }
  }
  module.helpShown = true;
}
