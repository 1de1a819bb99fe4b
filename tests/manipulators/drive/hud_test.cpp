// The driver's head-up display: the instructor's panel list, the car model
// name, and the per-frame marks (record, penalty, gearbox, gear, parking).
#include <osg/Quat>

#include <algorithm>
#include <string>
#include <vector>

#include <params/Kvo2ParmClass.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/TrainingArea.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarState.h>

#include "drive/DriveModule.h"
#include "hud_fixture.h"

namespace {

using namespace drivetest;

// Adds the instructor's panel as a second display, so that its items and the driver's marks can be
// checked apart.
class InfoPanelTest : public DriveHudTest {
 protected:
  void SetUp() override {
    // The base goes first: it enters the work folder and resets the scene parameters.
    DriveHudTest::SetUp();
    drive->setInfoPanelHUD(panel.get());
  }
  // Height of a panel row: row 0 lies 24 below the monitor's height and each further row 26 lower,
  // so row 6 is at that height minus 180.
  static double rowY(int k) { return Kvo2ParmClass().KVO2monY() - 24.0 - 26.0 * k; }

  osg::ref_ptr<VornHUD> panel = new VornHUD;
};

TEST_F(InfoPanelTest, ModeOneWritesTheKeyListOnce) {
  write("_infop.txt", "1\n");
  // The step is called directly, without a frame event, so nothing else has touched the panel.
  drive->writeInfoPanel();
  EXPECT_TRUE(kvo01man::DriveModule::instance().infoPanelWritten);
  struct Item {
    const char* name;
    double x;
    int row;
    osg::Vec4f colour;
    std::string text;
  };
  // A sample of the list: both columns, the separate red state text of row 9, the colours in use
  // and the first and last rows written.
  const Item items[] = {
      {"a06", 5, 6, kYellow, "Режим вождения учебного автомобиля"},
      {"a08", 5, 8, kGreen, "Управление различными состояниями с клавиатуры:"},
      {"b09", 110, 9, kYellow, "инициализация сцены (если требуется):"},
      {"c09", 555, 9, kRed, "   режим не пройден"},
      {"b14", 110, 14, kYellow, "переключение качества сцепления с дорогой (текущее:  нормальное)"},
      {"a21", 5, 21, kYellow, ":=против часовой  \"=по часовой  пробел=возврат к исходной позиции"},
      {"a27", 5, 27, kWhite, std::string(75, '~')},
      {"a28", 5, 28, kYellow, "Для завершения работы нажмите на клавиатуре клавишу Esc"},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(textOf(panel.get(), item.name), item.text);
    EXPECT_EQ(colourOf(panel.get(), item.name), item.colour);
    EXPECT_EQ(placeOf(panel.get(), item.name), osg::Vec3f(item.x, rowY(item.row), 0));
    EXPECT_FLOAT_EQ(panel->getText(item.name)->getCharacterHeight(), 24.f);
  }
  // Rows the list leaves out stay blank from the clearing before it.
  EXPECT_EQ(textOf(panel.get(), "a07"), "");
  // An empty text in black, not an absent item, shows that the clearing reached this row.
  EXPECT_EQ(colourOf(panel.get(), "a07"), kBlack);

  // Written once: a later frame leaves a changed row alone.
  panel->addText("a06", 5, 0, "changed", kWhite, 24);
  // The file still says 1 here, so it is the written flag that has to stop a second pass.
  drive->writeInfoPanel();
  EXPECT_EQ(textOf(panel.get(), "a06"), "changed");
}

TEST_F(InfoPanelTest, OtherModesWriteNothingAndAreReadAgainEveryFrame) {
  for (const char* mode : {"", "0", "2"}) {
    SCOPED_TRACE(mode);
    // The empty mode means that no file exists. It has to be the first case, because the later
    // ones leave their file in the folder.
    if (*mode) write("_infop.txt", mode);
    drive->writeInfoPanel();
    // The range takes in row 6, so a clearing that ignored the mode would create a06 and fail the
    // check below.
    drive->DRclearInf(1, 6, 15);
    EXPECT_FALSE(kvo01man::DriveModule::instance().infoPanelWritten);
    EXPECT_FALSE(panel->hasText("a06"));
    EXPECT_FALSE(panel->hasText("b09"));
  }
  // The same camera goes on with a changed file. Had an earlier mode been remembered as final, the
  // list would never appear.
  write("_infop.txt", "1");
  drive->writeInfoPanel();
  EXPECT_TRUE(kvo01man::DriveModule::instance().infoPanelWritten);
  EXPECT_EQ(textOf(panel.get(), "a06"), "Режим вождения учебного автомобиля");
}

TEST_F(InfoPanelTest, ClearingBlanksTheRowsOfOneColumn) {
  write("_infop.txt", "1");
  // Column 2 has the names starting with b, and both ends of the range are cleared: 3 to 4 gives
  // b03 and b04.
  drive->DRclearInf(2, 3, 4);
  for (const char* name : {"b03", "b04"}) {
    EXPECT_EQ(textOf(panel.get(), name), "") << name;
    EXPECT_EQ(colourOf(panel.get(), name), kBlack) << name;
  }
  // A blanked row of column b lies at x 5, while the list writes its b rows at x 110.
  EXPECT_EQ(placeOf(panel.get(), "b04"), osg::Vec3f(5, rowY(4), 0));
  EXPECT_FALSE(panel->hasText("b02") || panel->hasText("b05") || panel->hasText("a03"));

  // Rows past the panel's 0..30 are left out.
  drive->DRclearInf(1, 30, 40);
  // Of the range 30 to 40 just row 30 exists on the panel; the rest must be dropped without
  // creating items.
  EXPECT_TRUE(panel->hasText("a30"));
  EXPECT_FALSE(panel->hasText("a31"));

  drive->DRclearInf(1, 9, 8);  // first after last
  EXPECT_FALSE(panel->hasText("a08") || panel->hasText("a09"));
  drive->setInfoPanelHUD(nullptr);
  // Without a panel the call has to do nothing, and the panel that was detached must not change
  // either.
  drive->DRclearInf(1, 1, 1);
  EXPECT_FALSE(panel->hasText("a01"));
}

// Runs the whole chain from one frame event, where the neighbouring tests call its steps one by
// one.
TEST_F(InfoPanelTest, AFrameTakesTheModelWritesThePanelAndTheMarks) {
  write("_infop.txt", "1");
  addCar("mini__02");
  state->setGearNum(2);
  frame();
  EXPECT_EQ(kvo01man::DriveModule::instance().modelName, "mini__02");
  EXPECT_EQ(textOf(panel.get(), "a28"), "Для завершения работы нажмите на клавиатуре клавишу Esc");
  // The gearbox is not set in this test, so the mark also expects a new car state to start out
  // automatic.
  EXPECT_EQ(textOf(hud.get(), "automode"), "A");
  EXPECT_EQ(textOf(hud.get(), "record"), "");
}

TEST_F(DriveHudTest, TheModelNameIsTakenOnceAndOnlyByTheLeadingProcess) {
  drive->takeModelName();  // no car yet
  EXPECT_FALSE(kvo01man::DriveModule::instance().modelNameTaken);

  addCar("vw____01");
  // As a slave the camera must leave the flag clear; otherwise the name could not be taken after
  // the switch back.
  beSlave(true);
  drive->takeModelName();
  EXPECT_FALSE(kvo01man::DriveModule::instance().modelNameTaken);

  beSlave(false);
  drive->takeModelName();
  // The name changes after it was taken, so a second taking would show up as "other".
  model->setModelName("other");
  drive->takeModelName();
  EXPECT_TRUE(kvo01man::DriveModule::instance().modelNameTaken);
  EXPECT_EQ(kvo01man::DriveModule::instance().modelName, "vw____01");
}

// Puts the recorder in the given state: manual recording (r), manual
// replay (m), continuous replay (c).
void recorderIn(StateRecorder* r, const std::string& modes) {
  // The recorder is started and given a first frame before any mode is switched on.
  r->setStarted(true);
  r->startFrame(0.0);
  if (modes.find('m') != std::string::npos || modes.find('c') != std::string::npos) {
    // A replay needs something to play, so three frames with one number each go into both
    // recordings first, at 0.1, 0.2 and 0.3 seconds.
    r->startManualRecord();
    r->startContinuousRecording();
    for (int i = 1; i <= 3; ++i) {
      r->putInt(i);
      r->startFrame(0.1 * i);
    }
    // The manual recording is closed before a replay may begin from it.
    r->stopManualRecord();
    if (modes.find('m') != std::string::npos) r->startManualReplay();
    if (modes.find('c') != std::string::npos) r->startContinuousReplaying();
  }
  // Comes last, so that in "rc" the manual recording starts on top of a running continuous replay.
  if (modes.find('r') != std::string::npos) r->startManualRecord();
}

TEST_F(DriveHudTest, TheRecordMarkFollowsTheRecorder) {
  addCar();
  struct Case {
    const char* modes;
    const char* text;
    osg::Vec4f colour;
  };
  // In the last case recording and replay are on together, and the red single star of the
  // recording wins over the green pair.
  for (const Case& c : {Case{"", "", kRed}, Case{"r", "*", kRed}, Case{"m", "*", kGreen}, Case{"c", "**", kGreen},
                        Case{"rc", "*", kRed}}) {
    SCOPED_TRACE(c.modes);
    // A new recorder for each case, since modes and frames of the case before would otherwise
    // carry over.
    osg::ref_ptr<StateRecorder> recorder = new StateRecorder;
    StateRecorder::setInstanceForTest(recorder.get());
    recorderIn(recorder.get(), c.modes);
    drive->updateHud();
    EXPECT_EQ(textOf(hud.get(), "record"), c.text);
    // With no text the colour does not matter, so the one given in the first case is not compared.
    if (*c.text) { EXPECT_EQ(colourOf(hud.get(), "record"), c.colour); }
    EXPECT_EQ(placeOf(hud.get(), "record"), osg::Vec3f(20, 700, 0));
  }
}

TEST_F(DriveHudTest, ThePenaltyShowsOnlyAPositiveSumAndNotOutsideTheCity) {
  addCar();
  GlobalCarSimState* sim = GlobalCarSimState::instance();
  struct Case {
    int penalty;
    const char* text;
  };
  // Zero and negative sums blank the item. The order counts: 120 comes last and is the sum that
  // the checks further down expect to stay.
  for (const Case& c : {Case{5, "5\n"}, Case{0, ""}, Case{-3, ""}, Case{120, "120\n"}}) {
    sim->setPenalty(c.penalty);
    drive->updateHud();
    EXPECT_EQ(textOf(hud.get(), "penalty"), c.text) << c.penalty;
  }
  EXPECT_EQ(colourOf(hud.get(), "penalty"), kRed);
  EXPECT_EQ(placeOf(hud.get(), "penalty"), osg::Vec3f(500, 700, 0));
  // Empty text and not the absent marker: these two items are created too, but blank.
  EXPECT_EQ(textOf(hud.get(), "penaltyText"), "");
  EXPECT_EQ(textOf(hud.get(), "recordTime"), "");

  // Outside the city the last shown sum stays as it was.
  sim->setOutsideCityMode(true);
  // Differs from the 120 on display, so an update that should not happen would be seen.
  sim->setPenalty(7);
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "penalty"), "120\n");

  // So it does while the figure exercise is recorded.
  zelvutils::VornStreetManager::instance()->setTrainingArea(nullptr);
  // The test counts on getting an area here even though none is set at this point.
  zelvutils::TrainingArea* area = zelvutils::VornStreetManager::instance()->getTrainingArea();
  sim->setOutsideCityMode(false);
  area->setFigurRecording(true);
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "penalty"), "120\n");
  area->setFigurRecording(false);
  drive->updateHud();
  // The sum set while the display was held appears as soon as both conditions are gone.
  EXPECT_EQ(textOf(hud.get(), "penalty"), "7\n");
  zelvutils::VornStreetManager::instance()->setTrainingArea(nullptr);
}

TEST_F(DriveHudTest, TheBrokenRulesWordsStayUnderTheSumForAFewSeconds) {
  addCar();
  GlobalCarSimState* sim = GlobalCarSimState::instance();
  double now = 50.0;
  // The clock reads the local variable by reference, so assigning to now moves the simulation's
  // time. It has to be taken out again before the variable goes out of scope.
  sim->setClock([&now] { return now; });
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "ruleText"), "");  // nothing broken yet

  const std::string redLight = "Проезд на запрещающий сигнал светофора.";
  sim->setPenalty(5);
  sim->noteRule(17, redLight);
  struct Case {
    double after;
    std::string text;
  };
  // The rule is noted at 50, so the words still show at 55.9 and are gone at exactly 56.0.
  for (const Case& c : {Case{0.0, redLight}, Case{5.9, redLight}, Case{6.0, ""}}) {
    now = 50.0 + c.after;
    drive->updateHud();
    EXPECT_EQ(textOf(hud.get(), "ruleText"), c.text) << c.after;
  }
  now = 60.0;
  sim->noteRule(18, "Наезд на бордюр.");
  drive->updateHud();
  EXPECT_EQ(colourOf(hud.get(), "ruleText"), kRed);
  // Centred under the sum.
  const double border = hud->getTextWidth("ruleText");
  // Half the measured width is added to the left edge to get the centre: a text 300 wide would
  // have to start near 370.
  EXPECT_NEAR(placeOf(hud.get(), "ruleText").x() + border / 2, 520.0, 0.5);
  EXPECT_EQ(placeOf(hud.get(), "ruleText").y(), 665.f);
  EXPECT_FLOAT_EQ(hud->getText("ruleText")->getCharacterHeight(), 24.f);
  // It lies under the sum, and the sum still shows.
  EXPECT_EQ(textOf(hud.get(), "penalty"), "5\n");

  // A longer message is centred too; one too long for a line takes two.
  // Every one is shown whole, inside the display.
  struct Long {
    std::string text;
    int lines;
  };
  // Each message is noted while the one before is still on show, so a new rule must replace the
  // words at once.
  for (const Long& l : {Long{redLight, 1},
                        Long{"Объезд трамвая, стоящего на остановке. Надо остановиться и пропустить пассажиров.", 2}}) {
    SCOPED_TRACE(l.text);
    sim->noteRule(45, l.text);
    drive->updateHud();
    const std::string shown = textOf(hud.get(), "ruleText");
    EXPECT_EQ(l.lines - 1, std::count(shown.begin(), shown.end(), '\n'));
    std::string words = shown;
    // The line break must stand in place of a space: turned back into one, the text has to equal
    // the message with nothing lost or added.
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_EQ(words, l.text);
    const osg::Vec3f at = placeOf(hud.get(), "ruleText");
    const double width = hud->getTextWidth("ruleText");
    EXPECT_NEAR(at.x() + width / 2, 520.0, 0.5);
    // Centred on 520, a width of 640 spans 200 to 840, well within the display's margins checked
    // next.
    EXPECT_LE(width, 640.0);
    EXPECT_GE(at.x(), 20.f);
    EXPECT_LE(at.x() + width, 1004.0 + 0.5);
  }

  // Outside the city the words stay as they were, like the sum.
  sim->setOutsideCityMode(true);
  // 40 seconds after the last rule its words would have expired, so their staying shows that the
  // item is not touched outside the city.
  now = 100.0;
  drive->updateHud();
  EXPECT_NE(textOf(hud.get(), "ruleText"), "");
  // Drops the function that refers to the local variable before that variable ends.
  sim->setClock({});
}

TEST_F(DriveHudTest, NothingIsWrittenWithoutACarOrInTheFreeView) {
  drive->setViewMode(Cabin);
  drive->updateHud();
  EXPECT_FALSE(hud->hasText("record") || hud->hasText("gear") || hud->hasText("pkbDistLong"));
  addCar();
  // Has to follow addCar, which itself switches to the cabin view.
  drive->setViewMode(Free);
  drive->updateHud();
  EXPECT_FALSE(hud->hasText("record") || hud->hasText("gear"));
}

TEST_F(DriveHudTest, TheGearboxMarkIsRewrittenOnlyOnChange) {
  addCar("V2107BLU");  // any case
  // The mark depends on the taken name, and updateHud is called here without the frame that would
  // take it.
  drive->takeModelName();
  state->setAutoGearBox(false);
  drive->updateHud();  // manual gearbox as last shown: nothing to write
  EXPECT_FALSE(hud->hasText("automode"));

  state->setAutoGearBox(true);
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "automode"), "A");
  EXPECT_EQ(placeOf(hud.get(), "automode"), osg::Vec3f(50, 60, 0));
  EXPECT_EQ(colourOf(hud.get(), "automode"), kYellow);
  // A foreign text is planted in the item; if it survives the next update, the mark was not
  // written again.
  hud->addText("automode", 50, 60, "x", kYellow, 32);
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "automode"), "x");

  state->setAutoGearBox(false);
  drive->updateHud();
  // The mark is blanked with a single space, not with an empty text.
  EXPECT_EQ(textOf(hud.get(), "automode"), " ");

  // Power off hides it and forgets the state; it reappears at power-on.
  state->setAutoGearBox(true);
  // Brings the mark back first, so that the power-off has something to hide.
  drive->updateHud();
  state->setPowerEnabled(false);
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "automode"), " ");
  EXPECT_EQ(placeOf(hud.get(), "automode"), osg::Vec3f(950, 60, 0));
  // With the remembered state back at manual, the automatic gearbox counts as a change at power-on
  // and the mark is written again.
  EXPECT_FALSE(kvo01man::DriveModule::instance().lastAutoGearBox);
  state->setPowerEnabled(true);
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "automode"), "A");
}

TEST_F(DriveHudTest, TheGearboxMarkNeedsAListedModelAndTheSetting) {
  struct Case {
    const char* model;
    bool setting;
  };
  // The first two cases have the setting on and fail by model name, one of them with a single
  // letter too many; the third has the setting off.
  for (const Case& c : {Case{"v2107", true}, Case{"vodez4350x", true}, Case{"vodez4350", false}}) {
    SCOPED_TRACE(c.model);
    // The name is taken once, so without clearing the flag the later cases would run with the
    // first model's name.
    kvo01man::DriveModule::instance().modelNameTaken = false;
    addCar(c.model);
    drive->takeModelName();
    GlobalCarSimState::instance()->getSettings().showAutoTransmissionIndicator = c.setting;
    state->setAutoGearBox(true);
    drive->updateHud();
    // Hiding at power-off must not create the item either, when the mark was never shown.
    state->setPowerEnabled(false);
    drive->updateHud();
    EXPECT_FALSE(hud->hasText("automode"));
  }
}

TEST_F(DriveHudTest, TheGearShowsWithPowerAManualGearboxAndTheSetting) {
  addCar();
  struct Case {
    bool power, automatic, setting;
    int gear;
    const char* text;
    float x;
  };
  // The first three cases show the gear, with N for 0 and R for -1. Each of the others breaks one
  // condition while in gear 2, which would otherwise read "2"; the hidden item is moved to x 950.
  const Case cases[] = {
      {true, false, true, 3, "3", 50},    {true, false, true, 0, "N", 50},  {true, false, true, -1, "R", 50},
      {true, true, true, 2, "", 950},     {false, false, true, 2, "", 950}, {true, false, false, 2, "", 950},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gear);
    state->setPowerEnabled(c.power);
    state->setAutoGearBox(c.automatic);
    state->setGearNum(c.gear);
    GlobalCarSimState::instance()->getSettings().showGearNumIndicator = c.setting;
    drive->updateHud();
    EXPECT_EQ(textOf(hud.get(), "gear"), c.text);
    EXPECT_EQ(placeOf(hud.get(), "gear"), osg::Vec3f(c.x, 60, 0));
    EXPECT_EQ(colourOf(hud.get(), "gear"), kYellow);
  }
}

// Places one car of 4 by 1.8 at several spots and reads the three parking lines. All cases share a
// display, so a hidden case after a shown one also proves that the old figures are removed.
TEST_F(DriveHudTest, ParkingGapsShowNearABoxWithTheHandBrakeOn) {
  addCar();
  const osg::Quat north(osg::PI_2, osg::Vec3d(0, 0, 1));  // nose along +y
  const osg::Quat west(osg::PI, osg::Vec3d(0, 0, 1));     // nose along -x
  struct Case {
    const char* what;
    osg::Vec3f position;
    osg::Quat rotation;
    int handBrake;
    const char* along;  // "" hidden
    const char* across;
    const char* angle;
  };
  // Turning the car by 90 degrees on the spot in box A changes the angle and leaves the four gaps
  // as they were. A hand brake value of 3 counts as on, like 1. The hand brake off case repeats
  // the position of box B, so the brake alone decides there; the next one is 4 along x and 0.5
  // along y from that position.
  const Case cases[] = {
      {"box A", {-5667.3f, 2483.5f, 0}, north, 1, "Вдоль 2.00    4.00", "Поперёк 0.60    -0.40", "Угол 0.00"},
      {"box A across", {-5667.3f, 2483.5f, 0}, west, 3, "Вдоль 2.00    4.00", "Поперёк 0.60    -0.40",
       "Угол 90.00"},
      {"box B", {-5642.f, 2518.5f, 0}, west, 1, "Вдоль 1.65    -0.35", "Поперёк 0.90    -0.10", "Угол 0.00"},
      {"hand brake off", {-5642.f, 2518.5f, 0}, west, 0, "", "", ""},
      {"5 from box B", {-5638.f, 2518.f, 0}, west, 1, "", "", ""},
      {"far away", {0, 0, 0}, west, 1, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->setPosition(c.position);
    model->setRotation(c.rotation);
    state->setHandBrake(c.handBrake);
    drive->updateHud();
    EXPECT_EQ(textOf(hud.get(), "pkbDistLong"), c.along);
    EXPECT_EQ(textOf(hud.get(), "pkbDistLat"), c.across);
    EXPECT_EQ(textOf(hud.get(), "pkbDistAng"), c.angle);
    // An empty expected text marks a hidden case. The items are still written then, but in green,
    // larger and further right.
    if (*c.along) {
      EXPECT_EQ(colourOf(hud.get(), "pkbDistLong"), kRed);
      EXPECT_EQ(placeOf(hud.get(), "pkbDistLat"), osg::Vec3f(800, 660, 0));
      EXPECT_FLOAT_EQ(hud->getText("pkbDistAng")->getCharacterHeight(), 20.f);
    } else {
      EXPECT_EQ(colourOf(hud.get(), "pkbDistLong"), kGreen);
      EXPECT_EQ(placeOf(hud.get(), "pkbDistLong"), osg::Vec3f(930, 700, 0));
      EXPECT_EQ(placeOf(hud.get(), "pkbDistLat"), osg::Vec3f(850, 660, 0));
      EXPECT_FLOAT_EQ(hud->getText("pkbDistLat")->getCharacterHeight(), 32.f);
    }
  }
}

// Guards the angle against rounding: an arc cosine is not a number for an argument below -1, so
// such a product has to read as a half turn.
TEST_F(DriveHudTest, AHeadingJustPastTheBoxAxisReadsAsAHalfTurn) {
  addCar();
  // Nose along -y in box A; a rotation a hair longer than unit carries the
  // product with the axis just below -1.
  const osg::Quat south(-osg::PI_2, osg::Vec3d(0, 0, 1));
  // Rotating by a quaternion scaled by s gives a y of about -s squared here, so a factor of 1 +
  // 1e-9 yields about -1.000000002. This needs double precision; in float the factor would round
  // to 1.
  const osg::Quat longer(south.asVec4() * (1.0 + 1e-9));
  // Makes sure the product really lies beyond -1; otherwise the test would pass without reaching
  // the edge case.
  ASSERT_LT((longer * osg::Vec3d(1, 0, 0)) * osg::Vec3d(0, 1, 0), -1.0);
  model->setPosition(osg::Vec3f(-5667.3f, 2483.5f, 0));
  model->setRotation(longer);
  state->setHandBrake(1);
  drive->updateHud();
  EXPECT_EQ(textOf(hud.get(), "pkbDistAng"), "Угол 180.00");
}

}  // namespace
