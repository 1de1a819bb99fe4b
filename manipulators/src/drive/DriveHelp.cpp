// The help page of F1: the keys of the edition in use (or the navigator's)
// and the installed version, over the backdrop every help screen shares.
#include <manipulators/KVO_dr_MAN.h>

#include <osg/Group>
#include <osg/Vec4f>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <manipulators/HelpBackdrop.h>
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
  std::string name;
  const char* text;
  const osg::Vec4f* colour = nullptr;
};

struct HelpPage {
  float colour[3];
  std::vector<HelpLine> lines;
  // The keys of the keyboard car come first on the pages of the cabin; on
  // a page without its own lines for the lamps and wipers, with a line for
  // them.
  enum Keyboard { NO_KEYBOARD, KEYBOARD, KEYBOARD_WITH_LAMPS } keyboard = NO_KEYBOARD;
};

const std::string kRule(70, '_');
const char* const kVersionTitle = "Номер версии программного обеспечения:";
const char* const kQuoteLine = "\" (двойная кавычка) - поворот вправо внутри кабины";

// The keys of the keyboard car (the car's own keyboard handler serves
// them); the lights, wipers, gearbox and restart keys stand on the pages.
const std::vector<HelpLine>& keyboardLines(bool lamps) {
  static const std::vector<HelpLine> lines = {
      {"kbd01", "Вождение с клавиатуры (трогание: зажигание, стартер, затем газ):", &kYellow},
      {"kbd02", "` (обратный апостроф, клавиша Ё) - зажигание; нажать снова и держать - стартер"},
      {"kbd03", "Shift+Y - выключение двигателя и зажигания"},
      {"kbd04", "Стрелка вверх - газ, стрелка вниз - тормоз, стрелки влево/вправо - руль"},
      {"kbd05", "Shift+. (знак >) - передача выше, Shift+, (знак <) - передача ниже (после нейтрали - задняя)"},
      {"kbd06", "Shift+B - задний ход, Shift+F - снова вперед"},
      {"kbd07", "Shift+Q - выжать сцепление, Shift+Z - отпустить сцепление"},
      {"kbd08", "F6 - вкл/выкл стояночного тормоза (газ или тормоз при нем глушат двигатель)"},
      {"kbd09", ", (запятая) - левый указатель поворота, . (точка) - правый (вкл/выкл)"},
      {"kbd10", "Enter - звуковой сигнал (пока клавиша нажата)"},
      {"kbd11", "Shift+S - сброс автомобиля на месте (стоп, нейтраль)"},
      // A fatal incident ends the run: no key of the car moves it again,
      // only the restart does.
      {"kbd12", "После слов «Движение прекращено» (столкновение и др.) автомобиль стоит: Insert, затем стартер и газ"},
      {"kbd13", "Shift+1 (знак !) - переключение управления: клавиатура или руль кабины"},
      {"kbd14", " "},
  };
  static const std::vector<HelpLine> withLamps = [] {
    std::vector<HelpLine> l = lines;
    l.insert(l.end() - 1, {"kbd15", "F7 - фары, F10 - дворники, F11 - габаритные огни, F12 - аварийная сигнализация"});
    return l;
  }();
  return lamps ? withLamps : lines;
}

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

// A page's text and colour before its line is named.
struct HelpText {
  const char* text;
  const osg::Vec4f* colour = nullptr;
};

// Names the lines hlpNN in order, from the number given.
std::vector<HelpLine> numbered(int first, const std::vector<HelpText>& texts) {
  std::vector<HelpLine> lines;
  for (const HelpText& t : texts) {
    char name[8];
    std::snprintf(name, sizeof name, "hlp%02d", first++);
    lines.push_back({name, t.text, t.colour});
  }
  return lines;
}

const char* const kReplayLast = "z - включение режима просмотра последних 10 секунд (при просмотре слева вверху две зеленые звездочки)";
const char* const kReplayBack = "q - возврат из режима просмотра (по F3 или z) к режиму вождения";
const char* const kOutsideViews = "x - циклическое изменение вида автомобия снаружи";
const char* const kCabinView = "c - возврат к виду изнутри кабины";

// The end of every cabin page: how to leave, then the version block.
std::vector<HelpText> closingTexts() {
  return {{kRule.c_str()}, {"Esc - выход из режима вождения"}, {" "}, {kVersionTitle, &kBlue}, {nullptr, &kRed}};
}

// The cabin keys the city and the exam ground share, then the page's own
// lines and the closing ones. The city's F3 only starts the replay, and
// only the city has the navigator.
std::vector<HelpLine> cabinLines(const char* f3, bool navigator, const std::vector<HelpText>& own) {
  std::vector<HelpText> t = {
      {"Insert - возврат в исходную позицию и сброс штрафных баллов"},
      {"F2 - вкл/выкл режима записи (при записи слева вверху красная звездочка)"},
      {f3},
      {"F4 - вкл/выкл вида влево"},
      {"F5 - вкл/выкл вида вправо"},
      {"F7 - переключение света фар (ближний/дальний/выключен)"},
      {"F8 - изменение освещения внутри кабины, три значения (только для ночного режима)"},
      {"F9 - вкл/выкл вида назад через правое плечо (для движения задним ходом)"},
      {"F10 - дворники (первая скорость/вторая скорость/выключены)"},
      {"F11 - вкл/выкл габаритных огней"},
      {"F12 - вкл/выкл сигнала аварийной остановки"},
      {"Shift+Т - переключение ручной/автоматической коробки передач"},
  };
  if (navigator) t.push_back({"Tab - вкл/выкл режима управления НАВИГАТОРОМ  (если навигатор подключен)"});
  const std::vector<HelpText> rest = {
      {kReplayLast},
      {kReplayBack},
      {kOutsideViews},
      {kCabinView},
      {"Shift+| (вертикальная черта) - вкл/выкл уличных фонарей (только для ночного режима)"},
      {"; (точка с запятой) - сдвиг вперед внутри кабины"},
      {"' (прямая одинарная кавычка) - сдвиг назад внутри кабины"},
      {": (двоеточие) - поворот влево внутри кабины"},
      {kQuoteLine},
      {"Пробел - возврат в исходное положение внутри кабины"},
      {" "},
  };
  t.insert(t.end(), rest.begin(), rest.end());
  t.insert(t.end(), own.begin(), own.end());
  const std::vector<HelpText> closing = closingTexts();
  t.insert(t.end(), closing.begin(), closing.end());
  return numbered(1, t);
}

const HelpPage& cityPage() {
  static const HelpPage page = {
      {255.f / 255.f, 132.f / 255.f, 72.f / 255.f},
      cabinLines("F3 - включение режима просмотра (при просмотре слева вверху зеленая звездочка)", true, {}),
      HelpPage::KEYBOARD};
  return page;
}

const HelpPage& examGroundPage() {
  static const HelpPage page = {
      {220.f / 255.f, 180.f / 255.f, 255.f / 255.f},
      cabinLines("F3 - вкл/выкл режима просмотра (при просмотре слева вверху зеленая звездочка)", false,
                 {{"Только для площадки ПЕРАК:", &kYellow},
                  {"Shift+U - вкл/выкл таймера для упражнений", &kYellow},
                  {"= (знак равенства) - запомнить новую стартовую точку", &kYellow},
                  {"^ (знак отрицания) - восстановить стартовую точку у эстакады", &kYellow}}),
      HelpPage::KEYBOARD};
  return page;
}

const HelpPage& islandPage() {
  static const HelpPage page = [] {
    HelpPage p = {{220.f / 255.f, 180.f / 255.f, 255.f / 255.f},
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
                      {"hlp14", kReplayLast},
                      {"hlp15", kReplayBack},
                      {"hlp16", kOutsideViews},
                      {"hlp17", kCabinView},
                      {"hlp18", " "},
                      {"hlp25", "= (знак равенства) - запомнить новую стартовую точку", &kYellow},
                      {"hlp26", "^ (знак отрицания) - восстановить исходную стартовую точку", &kCyan},
                  },
                  HelpPage::KEYBOARD_WITH_LAMPS};
    const std::vector<HelpLine> closing = numbered(27, closingTexts());
    p.lines.insert(p.lines.end(), closing.begin(), closing.end());
    return p;
  }();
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

// The free view's display (named "hudvm") would show its own help over
// this one: it leaves the scene.
void removeFreeViewDisplays(osg::Node* scene) {
  TukFindNodeAll finder("hudvm");
  scene->accept(finder);
  for (const osg::ref_ptr<osg::Node>& found : finder.found) {
    const osg::Node::ParentList parents = found->getParents();
    for (osg::Group* parent : parents) parent->removeChild(found.get());
  }
}

// Where the lines of a page stand. A page that the backdrop holds at 20
// units a line keeps that pitch and size 18; a longer one (the cabin's
// pages with the keyboard car's keys) closes up to end above the
// backdrop's lower edge, and a page whose widest line would run past its
// right edge gets smaller letters.
struct Layout {
  double pitch = 20.0;
  double size = 18.0;
};

constexpr double kLeft = 15.0;
constexpr double kTop = 730.0;
constexpr double kLowestLine = 30.0;
constexpr double kRightEdge = 1004.0;

Layout layoutFor(std::size_t rows) {
  Layout l;
  if (rows > 1) l.pitch = std::min(l.pitch, (kTop - kLowestLine) / static_cast<double>(rows - 1));
  l.size = std::min(l.size, 0.92 * l.pitch);
  return l;
}

void writeLine(VornHUD* hud, const char* name, const std::string& text, const osg::Vec4f& colour,
               const Layout& layout = Layout()) {
  int& row = kvo01man::DriveModule::instance().lineCounter;
  hud->addText(name, kLeft, kTop - layout.pitch * row, text, colour, layout.size, osgText::TextBase::LEFT_BASE_LINE,
               osgText::Text::NONE);
  ++row;
}

osg::Vec4f pageColour() {
  const float* c = kvo01man::DriveModule::instance().pageColour;
  return osg::Vec4f(c[0], c[1], c[2], 1.f);
}

void closePage(VornHUD* hud) {
  GlobalCarSimState::instance()->setShowRouteTextNow(true);
  hud->removeNode(HelpBackdrop::instance().get());
  HelpBackdrop::instance().hidePlate();
  kvo01man::DriveModule::instance().lineCounter = 0;
  for (const char* name : kBlankOrder) writeLine(hud, name, " ", pageColour());
  kvo01man::DriveModule::instance().lineCounter = 0;
  for (const HelpLine& line : keyboardLines(true)) writeLine(hud, line.name.c_str(), " ", pageColour());
}

void openPage(VornHUD* hud, Kvo2ParmClass& parm, const std::string& version) {
  GlobalCarSimState::instance()->setShowRouteTextNow(false);
  hud->addNode(HelpBackdrop::instance().get());
  const HelpPage* page = nullptr;
  if (parm.KVO2getNavMode()) {
    page = &navigatorPage();
  } else {
    switch (parm.KVO2getSceneType()) {
      case 1: page = &cityPage(); break;
      case 2: page = &examGroundPage(); break;
      case 3: page = &islandPage(); break;
      default:  // the backdrop without lines
        HelpBackdrop::instance().hidePlate();
        return;
    }
  }
  kvo01man::DriveModule& module = kvo01man::DriveModule::instance();
  for (int i = 0; i < 3; ++i) module.pageColour[i] = page->colour[i];

  std::vector<HelpLine> lines;
  if (page->keyboard != HelpPage::NO_KEYBOARD) lines = keyboardLines(page->keyboard == HelpPage::KEYBOARD_WITH_LAMPS);
  lines.insert(lines.end(), page->lines.begin(), page->lines.end());
  Layout layout = layoutFor(lines.size());
  auto writeAll = [&] {
    module.lineCounter = 0;
    for (const HelpLine& line : lines)
      writeLine(hud, line.name.c_str(), line.text ? std::string(line.text) : version,
                line.colour ? *line.colour : pageColour(), layout);
  };
  writeAll();
  double widest = 0.0;
  for (const HelpLine& line : lines) widest = std::max(widest, hud->getTextWidth(line.name));
  if (kLeft + widest > kRightEdge) {
    layout.size *= (kRightEdge - kLeft) / widest;
    writeAll();
  }

  // The version block is blue and red: it stands on the light plate.
  int first = -1, last = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool versionRow = !lines[i].text || lines[i].text == kVersionTitle;
    if (!versionRow) continue;
    if (first < 0) first = static_cast<int>(i);
    last = static_cast<int>(i);
  }
  if (first >= 0)
    HelpBackdrop::instance().showPlate(kTop - layout.pitch * last - 0.4 * layout.pitch,
                                       kTop - layout.pitch * first + layout.size);
  else
    HelpBackdrop::instance().hidePlate();
}

}  // namespace drivehelp

void KVO_dr_MAN::toggleHelp() {
  if (!drivehelp::leadsRun()) return;
  kvo01man::DriveModule& module = kvo01man::DriveModule::instance();
  if (module.parm.KVO2Perak() == 0 && drivehelp::fileExists("_no_help.dat")) return;
  if (node.valid()) drivehelp::removeFreeViewDisplays(node.get());
  if (!hud.valid()) return;

  const std::string version = freeview::readVersionText("__vernum.dat");
  if (module.helpShown)
    drivehelp::closePage(hud.get());
  else
    drivehelp::openPage(hud.get(), module.parm, version);
  module.helpShown = !module.helpShown;
}
