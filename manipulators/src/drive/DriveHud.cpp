// The driver's head-up display texts: the per-frame marks on the main
// display and the instructor's key list on the information panel.
#include <manipulators/KVO_dr_MAN.h>

#include <osg/Vec4f>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <strings.h>

#include <cluster/VornCluster.h>
#include <hud/VornHUD.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarModel.h>
#include <vorncar/VornCarShell.h>
#include <vorncar/VornCarState.h>

#include "drive/DriveModule.h"

namespace drivehud {

const osg::Vec4f kYellow(1.f, 1.f, 0.f, 1.f);
const osg::Vec4f kGreen(0.f, 1.f, 0.f, 1.f);
const osg::Vec4f kRed(1.f, 0.f, 0.f, 1.f);
const osg::Vec4f kWhite(1.f, 1.f, 1.f, 1.f);
const osg::Vec4f kBlank(0.f, 0.f, 0.f, 1.f);

// The car models whose dashboard has no gearbox mark of its own.
const char* const kAutoMarkModels[] = {"mini__01", "v2107blu", "vw____01",  "vw____02",
                                       "6mazda01", "6mazda02", "mini__02", "vodez4350"};

// The two parking boxes of the exam ground: centre, length and width.
const double kBoxAx = -5667.8, kBoxAy = 2482.5;
const double kBoxBx = -5643.0, kBoxBy = 2518.0;
// A box counts as near within this distance of its centre. The centres lie about 43 units apart,
// so the car can be near one of them at most, and writeMarks may treat "not A" as "B".
const double kBoxNear = 5.0;

// The words of the rule broken last stay under the penalty sum this long,
// centred under it; a message wider than a line takes two.
const double kRuleSeconds = 6.0;
const double kRuleCentre = 520, kRuleY = 665, kRuleSize = 24, kRuleLine = 640;
const double kRightEdge = 1004, kLeftEdge = 20;

// Selects the x of an item in writePanel: First stands at infoX, Second at infoW, Error 550 units
// right of infoX.
enum class Column { First, Second, Error };

// The row indexes parm.infoRowY and must stay within that table. The colour points to one of the
// constants above, which outlive the list.
struct PanelItem {
  const char* name;
  int row;
  Column column;
  const osg::Vec4f* colour;
  std::string text;
};

// Built on the first call and kept. A name is the column letter and the two-digit row, the pattern
// clearRows rebuilds, so an item named otherwise could not be blanked through DRclearInf.
const std::vector<PanelItem>& panelItems() {
  static const std::vector<PanelItem> items = {
      {"a06", 6, Column::First, &kYellow, "Режим вождения учебного автомобиля"},
      {"a08", 8, Column::First, &kGreen, "Управление различными состояниями с клавиатуры:"},
      {"a09", 9, Column::First, &kYellow, "Shift+F"},
      {"b09", 9, Column::Second, &kYellow, "инициализация сцены (если требуется):"},
      {"c09", 9, Column::Error, &kRed, "   режим не пройден"},
      {"a10", 10, Column::First, &kYellow, "Shift+P"},
      {"b10", 10, Column::Second, &kYellow, "переключение точек старта (если их несколько)"},
      {"a11", 11, Column::First, &kYellow, "Insert"},
      {"b11", 11, Column::Second, &kYellow, "возврат к текущей точке старта (если была авария и т.п.)"},
      {"a12", 12, Column::First, &kYellow, "Shift+L"},
      {"b12", 12, Column::Second, &kYellow, "режим пасмурного неба"},
      {"a13", 13, Column::First, &kYellow, "Shift+R"},
      {"b13", 13, Column::Second, &kYellow, "вкл/выкл режим дождя"},
      {"a14", 14, Column::First, &kYellow, "Shift+W"},
      {"b14", 14, Column::Second, &kYellow, "переключение качества сцепления с дорогой (текущее:  нормальное)"},
      {"a15", 15, Column::First, &kYellow, "Shift+Q"},
      {"b15", 15, Column::Second, &kYellow, "переключение дворников: выкл/медленно/быстро"},
      {"a16", 16, Column::First, &kYellow, "Shift+K"},
      {"b16", 16, Column::Second, &kYellow, "режим ясного неба"},
      {"a17", 17, Column::First, &kYellow, "Shift+O"},
      {"b17", 17, Column::Second, &kYellow, "режим вечернего неба"},
      {"a18", 18, Column::First, &kYellow, "Shift+I"},
      {"b18", 18, Column::Second, &kYellow, "режим дневного неба"},
      {"a19", 19, Column::First, &kYellow, "Компенсация излома горизонта:  { наклон вверх, } наклон вниз"},
      {"a20", 20, Column::First, &kYellow,
       "Изменение положения:  PageUp/Down=вверх/вниз  ;=вперед  '=назад  [=влево  ]=вправо"},
      {"a21", 21, Column::First, &kYellow,
       ":=против часовой  \"=по часовой  пробел=возврат к исходной позиции"},
      {"a27", 27, Column::First, &kWhite, std::string(75, '~')},
      {"a28", 28, Column::First, &kYellow, "Для завершения работы нажмите на клавиатуре клавишу Esc"},
  };
  return items;
}

// The primary master, or the only process of a single-computer run.
bool leadsRun() {
  const VornCluster* cluster = VornCluster::instance();
  return cluster->isPrimaryMaster() || cluster->isSingleMaster();
}

// The name identifies the item: writing an empty text under a name already in use is how the marks
// below are blanked.
void put(VornHUD* hud, const char* name, double x, double y, const std::string& text, const osg::Vec4f& colour,
         double size) {
  hud->addText(name, x, y, text, colour, size, osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
}

// Compares the whole name without regard to case, so "MINI__01" matches while "mini__012" does
// not.
bool showsAutoMark(const std::string& model) {
  for (const char* name : kAutoMarkModels)
    if (strcasecmp(model.c_str(), name) == 0) return true;
  return false;
}

// Zero is neutral and any negative number reverse: -1 gives "R", 3 gives "3".
std::string gearText(int gear) {
  if (gear == 0) return "N";
  if (gear < 0) return "R";
  return std::to_string(gear);
}

// Two lines of about equal length, broken at the space nearest the middle.
std::string inTwoLines(const std::string& text) {
  // Positions count bytes. For "aaa bbbb cc" the middle is 5 and the spaces are at 3 and 8; 3 is
  // nearer, which gives "aaa" and "bbbb cc". On a tie the earlier space wins, and a text without a
  // space comes back unchanged.
  const std::size_t middle = text.size() / 2;
  const std::size_t before = text.rfind(' ', middle), after = text.find(' ', middle);
  std::size_t at = before;
  if (at == std::string::npos || (after != std::string::npos && after - middle < middle - before)) at = after;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + "\n" + text.substr(at + 1);
}

// The rule broken last, under the penalty sum, for a few seconds.
void writeRuleText(VornHUD* display, const GlobalCarSimState* sim) {
  const RuleNotice& notice = sim->getRuleNotice();
  // A negative id means there is no notice to show. Once the time is up the text is empty but
  // still written, which takes the old words off the display.
  const bool recent = notice.id >= 0 && sim->now() - notice.at < kRuleSeconds;
  std::string text = recent ? notice.text : "";
  // Drawn over the scene, not on a plate: the outline keeps it readable
  // against a bright sky as well as a dark street.
  auto write = [&](double x) {
    display->addText("ruleText", x, kRuleY, text, kRed, kRuleSize, osgText::TextBase::LEFT_BASE_LINE,
                     osgText::Text::OUTLINE);
    // The item is fetched by its name, so this has to follow addText.
    display->getText("ruleText")->setBackdropColor(osg::Vec4(0.f, 0.f, 0.f, 1.f));
  };
  // The width can only be asked of an item already on the display. The text is therefore written
  // at a provisional x, measured, and then written again at its final place.
  write(kRuleCentre);
  if (display->getTextWidth("ruleText") > kRuleLine) {
    text = inTwoLines(text);
    write(kRuleCentre);
  }
  const double width = display->getTextWidth("ruleText");
  // Centres the text and then keeps it within the edges: width 600 starts at 220, while width 980
  // would start at 30 but is moved to 24 to end at 1004. The left edge is applied last, so a text
  // wider than 984 keeps its beginning visible.
  write(std::max(kLeftEdge, std::min(kRuleCentre - width / 2, kRightEdge - width)));
}

// The arguments must match the pattern as for printf. A result longer than 127 bytes is cut.
template <class... Args>
std::string format(const char* pattern, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

// The marks of the main display for one frame of a car view.
void writeMarks(VornHUD* display, VornCarModel* model, VornCarState* state) {
  kvo01man::DriveModule& module = kvo01man::DriveModule::instance();
  GlobalCarSimState* sim = GlobalCarSimState::instance();

  const StateRecorder* recorder = StateRecorder::instance();
  // All branches write the same item, so the first state that holds decides the mark, and the last
  // branch removes it when nothing is recorded or replayed.
  if (recorder->isManualRecording())
    put(display, "record", 20, 700, "*", kRed, 32);
  else if (recorder->isManualReplaying())
    put(display, "record", 20, 700, "*", kGreen, 32);
  else if (recorder->isContinuousReplaying())
    put(display, "record", 20, 700, "**", kGreen, 32);
  else
    put(display, "record", 20, 700, "", kRed, 32);

  // While the figure exercise is recorded the penalty items keep their text.
  const bool figurRecording = zelvutils::VornStreetManager::instance()->getTrainingArea()->isFigurRecording();
  if (!figurRecording && !sim->isOutsideCityMode()) {
    // A negative sum counts as zero, and zero shows nothing.
    const int penalty = std::max(sim->getPenalty(), 0);
    put(display, "penalty", 500, 700, penalty != 0 ? format("%d\n", penalty) : "", kRed, 32);
    put(display, "penaltyText", 550, 700, "", kRed, 32);
    writeRuleText(display, sim);
    put(display, "recordTime", 0, 700, "", kGreen, 32);
  }

  const CarSettings& settings = sim->getSettings();
  if (settings.showAutoTransmissionIndicator && showsAutoMark(module.modelName)) {
    if (state->isPowerEnabled()) {
      const bool automatic = state->isAutoGearBox();
      // With the power on, the mark is rewritten only when the gearbox mode differs from the one
      // remembered in the module.
      if (automatic != module.lastAutoGearBox) {
        put(display, "automode", 50, 60, automatic ? "A" : " ", kYellow, 32);
        module.lastAutoGearBox = automatic;
      }
    } else {
      // Forgetting the mode while the power is off makes the next start with an automatic box
      // count as a change, so the "A" is written again.
      module.lastAutoGearBox = false;
      put(display, "automode", 950, 60, " ", kYellow, 32);
    }
  }

  // The number takes the same spot as the "A" above, and is shown for a manual box only.
  if (state->isPowerEnabled() && !state->isAutoGearBox() && settings.showGearNumIndicator)
    put(display, "gear", 50, 60, gearText(state->getGearNum()), kYellow, 32);
  else
    put(display, "gear", 950, 60, "", kYellow, 32);

  const osg::Vec3d p = model->getPosition();
  const double dA = std::hypot(kBoxAx - p.x(), kBoxAy - p.y());
  const double dB = std::hypot(kBoxBx - p.x(), kBoxBy - p.y());
  const bool nearBox = dA < kBoxNear || dB < kBoxNear;
  // The distances appear only near a box with the hand brake on. Otherwise all three items are
  // blanked each frame, or the last measurement would stay on the display.
  if (!nearBox || state->getHandBrake() <= 0) {
    put(display, "pkbDistLong", 930, 700, "", kGreen, 32);
    put(display, "pkbDistLat", 850, 660, "", kGreen, 32);
    put(display, "pkbDistAng", 800, 620, "", kGreen, 20);
    return;
  }
  // The size of box A, replaced by that of box B when the car is near B.
  double boxLength = 10.0, boxWidth = 2.0;
  if (dB < kBoxNear) boxLength = 5.3, boxWidth = 2.6;
  const double L = model->getLength(), W = model->getWidth();
  double ahead, behind, side1, side2;
  osg::Vec3d axis;
  if (dA < kBoxNear) {  // box A lies along y
    const double dy = kBoxAy - p.y(), dx = kBoxAx - p.x();
    // The position is taken as the middle of the car, and the car as parallel to the box. With
    // length 4 and dy 0.5, ahead is 5 + 0.5 - 2 = 3.5 and behind 2.5; together they make the box
    // length less the car's. A negative value means the car sticks out on that side. Seen along
    // the axis, side1 is the left gap and side2 the right.
    ahead = boxLength / 2 + dy - L / 2;
    behind = boxLength / 2 - dy - L / 2;
    side1 = boxWidth / 2 - dx - W / 2;
    side2 = boxWidth / 2 + dx - W / 2;
    axis.set(0, 1, 0);
  } else {  // box B along x
    const double dx = kBoxBx - p.x(), dy = kBoxBy - p.y();
    // The signs are opposite to box A because the axis here points to negative x. A car of length
    // 4 standing 0.3 past the centre towards positive x has dx -0.3, so ahead is 2.65 + 0.3 - 2 =
    // 0.95 and behind 0.35.
    ahead = boxLength / 2 - dx - L / 2;
    behind = boxLength / 2 + dx - L / 2;
    side1 = boxWidth / 2 - dy - W / 2;
    side2 = boxWidth / 2 + dy - W / 2;
    axis.set(-1, 0, 0);
  }
  put(display, "pkbDistLong", 800, 700, format("Вдоль %3.2f    %3.2f", ahead, behind), kRed, 20);
  put(display, "pkbDistLat", 800, 660, format("Поперёк %3.2f    %3.2f", side1, side2), kRed, 20);
  const osg::Vec3d forward = model->getRotation() * osg::Vec3d(1, 0, 0);
  // Rounding can carry the product of unit vectors past -1 or 1.
  const double k = std::clamp(forward * axis, -1.0, 1.0);
  // Deviations below about 0.8 degrees are shown as 0. The angle has no sign, so turning left or
  // right reads the same, and a car parked facing the other way reads near 180.
  const double angle = k > 0.9999 ? 0.0 : std::acos(k);
  // The factor turns radians into degrees: k = 0.5 gives 1.0472 and is shown as 60.00.
  put(display, "pkbDistAng", 800, 620, format("Угол %3.2f", angle * 57.29577951308232), kRed, 20);
}

// Blanks rows first..last (within the panel's 0..30) of one column.
void clearRows(VornHUD* panel, const Kvo2ParmClass& parm, char letter, int first, int last) {
  // The limits keep i a valid index of infoRowY: rows -2 to 3 become 0 to 3. The name is rebuilt
  // from letter and row, so 'a' and 6 blank "a06".
  for (int i = std::max(first, 0); i <= std::min(last, 30); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%02d", letter, i);
    put(panel, name, parm.infoX, parm.infoRowY[i], "", kBlank, parm.infoRowH);
  }
}

void writePanel(VornHUD* panel, const Kvo2ParmClass& parm) {
  for (const PanelItem& item : panelItems()) {
    double x = parm.infoX;
    if (item.column == Column::Second) x = parm.infoW;
    if (item.column == Column::Error) x = parm.infoX + 550.0;
    put(panel, item.name, x, parm.infoRowY[item.row], item.text, *item.colour, parm.infoRowH);
  }
}

}  // namespace drivehud

// The range includes both ends. Kind 2 selects the second column, any other kind the first, and
// outside infoMode 1 nothing is blanked.
void KVO_dr_MAN::DRclearInf(int kind, int first, int last) {
  if (!infoPanel.valid() || first > last) return;
  Kvo2ParmClass& parm = kvo01man::DriveModule::instance().parm;
  parm.KVO2flagInfop();
  if (parm.infoMode == 1) drivehud::clearRows(infoPanel.get(), parm, kind == 2 ? 'b' : 'a', first, last);
}

void KVO_dr_MAN::takeModelName() {
  kvo01man::DriveModule& module = kvo01man::DriveModule::instance();
  // The name is taken once, on the leading process. While the car or its model is still absent the
  // flag stays false, so a later call tries again.
  if (module.modelNameTaken || !car.valid() || !car->getCarModel() || !drivehud::leadsRun()) return;
  module.modelName = car->getCarModel()->getModelName();
  module.modelNameTaken = true;
}

void KVO_dr_MAN::writeInfoPanel() {
  kvo01man::DriveModule& module = kvo01man::DriveModule::instance();
  if (module.infoPanelWritten || !infoPanel.valid()) return;
  DRclearInf(1, 6, 15);
  // Leaves the written flag unset, so the panel can still be filled by a later call once infoMode
  // is 1.
  if (module.parm.infoMode != 1) return;
  drivehud::writePanel(infoPanel.get(), module.parm);
  module.infoPanelWritten = true;
}

void KVO_dr_MAN::updateHud() {
  // In the free view nothing is updated, and the marks keep their last texts.
  if (viewMode == Free || !hud.valid() || !car.valid()) return;
  VornCarModel* model = car->getCarModel();
  VornCarState* state = model ? model->getCarState() : nullptr;
  if (state) drivehud::writeMarks(hud.get(), model, state);
}
