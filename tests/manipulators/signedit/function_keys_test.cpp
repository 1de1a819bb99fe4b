// The sign editor's function keys F1 and F5..F12: a table per key over
// the modes it acts in (mode after, state, nodes removed, files, messages),
// the dialog steps of F5 and F8 with scripted dialog programs, and that
// every key is taken in every mode and leaves the modes it does not list
// alone.
#include <manipulators/SignFunctionKeys.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Switch>
#include <osgDB/WriteFile>

#include <hud/VornHUD.h>
#include <kvo/bytes.h>
#include <kvo01sys/TukSysClass.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignKeys.h>
#include <manipulators/ViewPickState.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/TukFindNode.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"

namespace function_keys_test {

using namespace signedit;
using plantest::PlanTest;

constexpr int F1 = kKeyF1, F5 = kKeyF5, F6 = kKeyF6, F7 = kKeyF7, F8 = kKeyF8, F9 = kKeyF9, F10 = kKeyF10,
              F11 = kKeyF11, F12 = kKeyF12;

// Names the keys remove, planted under the models group and the root.
const char* const kFkNames[] = {"0^", "1^", "2^", "3^", "4^", "5^", "6^", "7^", "8^", "9^",
                                "deldrwln", "vp_mark_line", "tmp_drwln", "bbiclick", "bbimark", "bldmark",
                                "st_select", "tmp_perp", "tmp_cenlin", "tmp_cms_znak", "tmp_polosa",
                                "tmp_zpdv", "^fnr", "tastop_n", "tastop_d", "^~", "<~", ">~", "xzero^",
                                "_st_name", "^tmp^kioafs", "^del^kioafs", "v~RAC00007", "v~ZNC00003"};

using Names = std::set<std::string>;
const Names kRouteMarks = {"0^", "1^", "2^", "3^", "4^", "5^", "6^", "7^", "8^", "9^"};
const Names kLineMarks = {"st_select", "tmp_perp"};

// The modes from first to last, in their order.
std::vector<SignMode> modesFrom(SignMode first, SignMode last) {
  std::vector<SignMode> modes;
  for (int n = modeNumber(first); n <= modeNumber(last); ++n) modes.push_back(static_cast<SignMode>(n));
  return modes;
}

Names fkJoin(Names a, const Names& b) {
  a.insert(b.begin(), b.end());
  return a;
}

size_t fkCount(osg::Node* start, const std::string& name) {
  TukFindNodeAll finder(name);
  start->accept(finder);
  return finder.found.size();
}

void fkWriteModel(const std::string& file) {
  osg::ref_ptr<osg::Geode> model = planedit::getMouseGeode(0, 0, 1, 1);
  ASSERT_TRUE(osgDB::writeNodeFile(*model, file)) << file;
}

// One row of a key's table: the mode pressed in, what the row sets up
// first, the mode after, the planted names gone, the messages shown,
// whether the first-point flag was cleared, and what else it checks.
struct Row {
  SignMode mode, after;
  Names removed;
  std::vector<int> boxes;
  bool firstPointCleared;
  std::function<void()> setup = {}, check = {};
};

class FunctionKeys : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    t.clearNetwork();
    t.clearFamilies();
    t.clearObjects();
    ViewPickState::instance().reset();
    std::filesystem::create_directory("_kvo_data");
    // One lamp, so the lamp markers have a file to show.
    std::string lamps;
    kvo::ByteWriter out(lamps);
    out.i32(kLampFileTag);
    out.i32(1);
    out.f32(12);
    out.f32(34);
    out.zeros(12);
    ASSERT_TRUE(folder.write("Scene000.fnr", lamps));
    fresh(SignMode::Idle);
  }
  void TearDown() override {
    ViewPickState::instance().reset();
    PlanTest::TearDown();
  }

  // A fresh editor in mode: the models group under the root, every
  // removable name planted in both, the current object names set and a
  // first point taken.
  void fresh(SignMode mode) {
    root = new osg::Group;
    models = new osg::Group;
    root->addChild(models.get());
    for (const char* n : kFkNames) {
      osg::ref_ptr<osg::Group> a = new osg::Group, b = new osg::Group;
      a->setName(n);
      b->setName(n);
      models->addChild(a.get());
      root->addChild(b.get());
    }
    w = SignWork();
    znResetState(s, 1);
    s.znMode = s.znLastMode = mode;
    m.modelsChild = models.get();
    m.sceneRootGroup = root.get();
    hud = new VornHUD;
    hud->setRubberBand(true);
    hud->addText("znakmode", 10, 750, "title", osg::Vec4f(1, 1, 1, 1), 20);
    m.hud = hud.get();
    band = true;
    marks = 3;
    w.curObjectName = "v~RAC00007";
    w.curObjectName2 = "v~ZNC00003";
    w.line.firstPoint = true;
    takeBoxes();
  }
  bool press(int key) { return znFunctionKey(c, key); }
  // The planted names no longer twice below the root.
  Names gone() {
    Names out;
    for (const char* n : kFkNames)
      if (fkCount(root.get(), n) < 2) out.insert(n);
    return out;
  }
  void run(int key, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      SCOPED_TRACE("key " + std::to_string(key) + " in mode " + std::to_string(modeNumber(r.mode)));
      fresh(r.mode);
      if (r.setup) r.setup();
      EXPECT_TRUE(press(key));
      EXPECT_EQ(s.znMode, r.after);
      EXPECT_EQ(s.znLastMode, r.mode) << "the old mode is the last";
      EXPECT_EQ(gone(), r.removed);
      EXPECT_EQ(!w.line.firstPoint, r.firstPointCleared);
      EXPECT_EQ(takeBoxes(), r.boxes);
      if (r.check) r.check();
    }
  }
  // A dialog program that writes text into answer; nothing (a cancel)
  // when text is empty.
  void script(const std::string& program, const std::string& answer, const std::string& text) {
    std::string body = "#!/bin/sh\n";
    if (!text.empty()) body += "printf '" + text + "' > " + answer + "\n";
    ASSERT_TRUE(folder.write(program, body));
    ::chmod((folder / program).c_str(), 0755);
  }
  // A node held by both groups, as the editor shows its markers.
  osg::ref_ptr<osg::MatrixTransform> shown() {
    osg::ref_ptr<osg::MatrixTransform> n = new osg::MatrixTransform;
    models->addChild(n.get());
    root->addChild(n.get());
    return n;
  }

  SignEditorState s;
  SignWork w;
  Kvo2ParmClass parm2;
  osg::ref_ptr<osg::Group> root, models;
  osg::ref_ptr<VornHUD> hud;
  bool band = true;
  int marks = 3;
  SignMarkContext m{s, t, nullptr, nullptr, nullptr, &marks, nullptr, nullptr, &band};
  SignClickContext c{m, w, nullptr, &parm2, nullptr};
};

TEST_F(FunctionKeys, EveryFunctionKeyIsTakenInEveryModeAndChangesNothingInModesItDoesNotList) {
  // The modes each key's table lists. F12 in 50 (unlike 49 and 51), F9 in
  // 6 and 17 without free placement, F11 outside 10: nothing.
  const std::map<int, std::set<SignMode>> listed = {
      {F1, {}},
      {F5,
       {SignMode::SceneryModes, SignMode::DrawnLines, SignMode::Stops, SignMode::StreetModes, SignMode::Marking,
        SignMode::BumpConfirm, SignMode::SignGroupConfirm, SignMode::LaneObjects, SignMode::LaneObjectChoice,
        SignMode::SuspendedSignChoice, SignMode::Kiosks, SignMode::RouteChosen, SignMode::Signs, SignMode::Idle,
        SignMode::PlanView, SignMode::SignChoice}},
      {F6,
       {SignMode::SceneryModes, SignMode::Stops, SignMode::StreetModes, SignMode::Marking, SignMode::RouteChosen,
        SignMode::NamePlates, SignMode::PlanView, SignMode::LabelAdjust, SignMode::LabelNewSegment,
        SignMode::LabelRemove, SignMode::LabelChangePick, SignMode::MapLabels, SignMode::StreetsNamed,
        SignMode::StreetNaming, SignMode::Idle}},
      {F7,
       {SignMode::SceneryModes, SignMode::Stops, SignMode::Marking, SignMode::LampPick, SignMode::LampPlace,
        SignMode::LampMoveConfirm, SignMode::Idle, SignMode::StreetModes, SignMode::Kiosks, SignMode::KioskLanePoints,
        SignMode::KioskLanePreview, SignMode::KioskDeleteArea, SignMode::KioskDeleteConfirm}},
      {F8,
       {SignMode::Stops, SignMode::StreetModes, SignMode::Marking, SignMode::Idle, SignMode::NamePlates,
        SignMode::SignChoice}},
      {F9, {SignMode::NamePlates, SignMode::StreetsNamed}},
      {F10, {SignMode::StreetsNamed}},
      {F11, {SignMode::MapLabels}},
      {F12,
       {SignMode::TreeRowStart,
        SignMode::TreeRowEnd,
        SignMode::TreeRowConfirm,
        SignMode::TreeZonePick,
        SignMode::TreeZoneDeleteConfirm,
        SignMode::DrawnLineDeletePick,
        SignMode::DrawnLineDeleteConfirm,
        SignMode::BillboardLine,
        SignMode::BillboardPicked,
        SignMode::Billboards,
        SignMode::MeasurePoints,
        SignMode::MeasuredDistance,
        SignMode::MoreModes,
        SignMode::SceneryModes,
        SignMode::BuildingPick,
        SignMode::BuildingPicked,
        SignMode::BuildingBinding,
        SignMode::BuildingStreetLine,
        SignMode::StopDeleteConfirm,
        SignMode::StopPlace,
        SignMode::StopConfirm,
        SignMode::StopDeletePick,
        SignMode::Stops,
        SignMode::DrawnLines,
        SignMode::DrawnLineFirstPoint,
        SignMode::DrawnLinePoints,
        SignMode::DrawnLineConfirm,
        SignMode::BusLaneCrossing,
        SignMode::StretchStartLine,
        SignMode::StretchEndLine,
        SignMode::StretchMarking,
        SignMode::StretchConfirm,
        SignMode::SegmentTableFull,
        SignMode::FirstSegmentEnd,
        SignMode::StretchBroken,
        SignMode::MarkingPresent,
        SignMode::ChangeImpossible,
        SignMode::SecondSegmentEnd,
        SignMode::StretchEndsMarking,
        SignMode::StretchTooShort,
        SignMode::Marking,
        SignMode::ToCrossingLine,
        SignMode::ToCrossingMarking,
        SignMode::NoCrossingEnd,
        SignMode::ToCrossingConfirm,
        SignMode::SegmentLine,
        SignMode::SegmentMarking,
        SignMode::SegmentConfirm,
        SignMode::WholeSegmentOnly,
        SignMode::SplitLine,
        SignMode::SplitConfirm,
        SignMode::BumpLine,
        SignMode::BumpSide,
        SignMode::BumpConfirm,
        SignMode::BumpSignPlace,
        SignMode::BumpSignConfirm,
        SignMode::SignGroupLine,
        SignMode::SignGroupSignPlace,
        SignMode::SignGroupConfirm,
        SignMode::RoadObjects,
        SignMode::LaneObjects,
        SignMode::LaneObjectLine,
        SignMode::LaneObjectChoice,
        SignMode::LaneObjectConfirm,
        SignMode::AutoSignObjectsLine,
        SignMode::AutoSignObjectsConfirm,
        SignMode::WireFirstPost,
        SignMode::WireSecondPost,
        SignMode::WireLine,
        SignMode::SuspendedSignChoice,
        SignMode::SuspendedSignConfirm,
        SignMode::SuspendedSignSaved,
        SignMode::ObjectPicked,
        SignMode::SignMovePlace,
        SignMode::SignMoving,
        SignMode::ObjectPick,
        SignMode::Signs,
        SignMode::TrafficLights,
        SignMode::MapLabels}},
  };
  std::vector<TukSysClass::Box> shown;
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    shown.push_back(b);
    return 0;
  });
  for (const auto& [key, modes] : listed) {
    for (int n = 0; n <= 113; ++n) {
      const SignMode mode = static_cast<SignMode>(n);
      if (modes.count(mode)) continue;
      SCOPED_TRACE("key " + std::to_string(key) + " in mode " + std::to_string(n));
      fresh(mode);
      t.l_rac = 5;
      w.fkSavedRacLast = 2;
      shown.clear();
      EXPECT_TRUE(press(key));
      EXPECT_EQ(s.znMode, mode);
      EXPECT_EQ(s.znLastMode, mode);
      EXPECT_TRUE(gone().empty());
      EXPECT_TRUE(w.line.firstPoint);
      EXPECT_EQ(t.l_rac, 5);
      EXPECT_TRUE(hud->isRubberBand());
      if (key == F1) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].number, -1);
      } else {
        EXPECT_TRUE(shown.empty());
      }
    }
  }
  for (int key : {int{'a'}, kKeyF2, kKeyF3, kKeyF4, 65293, 65535, 65482}) {
    fresh(SignMode::Idle);
    EXPECT_FALSE(press(key)) << key;
    EXPECT_EQ(s.znMode, SignMode::Idle);
  }
}

TEST_F(FunctionKeys, F1ShowsTheHelpBoxWithItsTitleAndLines) {
  std::vector<TukSysClass::Box> shown;
  TukSysClass::setPresenter([&](const TukSysClass::Box& b) {
    shown.push_back(b);
    return 0;
  });
  fresh(SignMode::SuspendedSignChoice);
  EXPECT_TRUE(press(F1));
  EXPECT_EQ(s.znMode, SignMode::SuspendedSignChoice);
  ASSERT_EQ(shown.size(), 1u);
  // A titled OK box, the lines one after another as they stand.
  EXPECT_EQ(shown[0].number, -1);
  EXPECT_EQ(shown[0].kind, 1);
  EXPECT_EQ(shown[0].title, "Автотренажер: помощь для режима создания сцены");
  EXPECT_EQ(shown[0].text,
            "\n   стрелки - сдвиг изображения\n"
            "\n   Page Up - увеличить масштаб\n"
            "\n   Page Down - уменьшить масштаб\n"
            "\n   ' z ' - просмотр в окне\n"
            "\n   ' d ' - измерение дистанции\n"
            "\n   ' x ' - убрать маркеры нарисованных линий и другие оранжевые\n"
            "\n   ' p ' - возврат к предыдущему окну\n"
            "\n   Home - исходная позиция\n"
            "\n\n   DEBUGGING OPTIONS:\n"
            "\n   ~ - show ST-otrezki number and kon\n"
            "\n   ` - remove them and other temp nodes (_tmp_node)\n");
}

TEST_F(FunctionKeys, F5ConfirmsOrTakesTheNextStep) {
  ASSERT_GE(t.cms.size(), 200u);
  DrawnLineRecord busLane;
  busLane.kind = 8;
  busLane.x2 = 10;
  const std::string ld2 = encodeDrawnLine(true, busLane);
  run(F5, {
              {SignMode::SceneryModes, SignMode::TreeRowStart, {}, {}, false},
              {SignMode::DrawnLines,
               SignMode::DrawnLineDeletePick,
               {},
               {},
               false,
               [&] { ASSERT_TRUE(folder.write("Scene000.ld2", ld2)); },
               [&] {
                 EXPECT_EQ(w.drawnFile, 2);
                 EXPECT_EQ(fkCount(models.get(), "4^"), 2u) << "the bus lane drawn";
               }},
              {SignMode::Stops,
               SignMode::StopPlace,
               {},
               {},
               false,
               {},
               [&] {
                 EXPECT_EQ(s.znMode89Kind, 3);
                 EXPECT_TRUE(w.lamps.lampMarksShown);
                 EXPECT_EQ(fkCount(root.get(), "^fnr"), 3u);
               }},
              {SignMode::StreetModes, SignMode::Marking, {}, {}, false},
              {SignMode::Marking, SignMode::StretchStartLine, {}, {}, true},
              {SignMode::BumpConfirm, SignMode::BumpSignPlace, {}, {}, false},
              {SignMode::SignGroupConfirm, SignMode::SignGroupSignPlace, {}, {}, false, [&] { t.cms[0].k = 3; }},
              {SignMode::SignGroupConfirm, SignMode::SignGroupConfirm, {}, {176}, false, [&] { t.cms[0].k = 4; }},
              {SignMode::LaneObjects,
               SignMode::SignGroupLine,
               {},
               {},
               false,
               [&] {
                 t.l_cms = 198;
                 t.cms[199].k = 7;
               },
               [&] {
                 EXPECT_EQ(t.cms[199].k, 0);
                 EXPECT_EQ(t.l_cms, 198);
                 EXPECT_EQ(w.curObjectName, "Nothing");
                 EXPECT_EQ(w.curObjectName2, "Nothing");
                 EXPECT_TRUE(w.lamps.lampMarksShown);
               }},
              {SignMode::LaneObjects,
               SignMode::Idle,
               {},
               {55},
               false,
               [&] { t.l_cms = 199; },
               [&] {
                 EXPECT_NE(lastBoxText().find("l_cms > LIM200"), std::string::npos);
                 EXPECT_FALSE(w.lamps.lampMarksShown);
               }},
              {SignMode::Kiosks,
               SignMode::KioskLanePoints,
               {},
               {},
               false,
               [&] { w.handler.kioClicks = 2; },
               [&] { EXPECT_EQ(w.handler.kioClicks, 0); }},
              {SignMode::RouteChosen,
               SignMode::RouteChosen,
               {},
               {},
               false,
               [&] { w.handler.route.current = 0; },
               [&] { EXPECT_FALSE(folder.has("routshow.txt")); }},
              {SignMode::RouteChosen,
               SignMode::RouteChosen,
               kRouteMarks,
               {},
               false,
               [&] {
                 w.handler.route.current = 5;
                 ASSERT_TRUE(folder.write("routshow.txt", "1\n2\n"));
               },
               [&] { EXPECT_EQ(folder.read("routshow.txt"), "5\n"); }},
              {SignMode::Signs,
               SignMode::Signs,
               {},
               {33},
               false,
               {},
               [&] { EXPECT_NE(lastBoxText().find("\n(произвольная расстановка знаков)"), std::string::npos); }},
              // Free placement on, off, and refused.
              {SignMode::Idle,
               SignMode::SignPlace,
               {},
               {},
               false,
               [&] { s.znFreePlacementAllowed = 1; },
               [&] {
                 EXPECT_EQ(s.znFreePlacement, 1);
                 EXPECT_EQ(s.znSignKind, 1);
                 EXPECT_EQ(marks, 0);
               }},
              {SignMode::SignPlace,
               SignMode::Idle,
               {},
               {},
               false,
               [&] {
                 s.znFreePlacement = 1;
                 s.znSignKind = 1;
               },
               [&] {
                 EXPECT_EQ(s.znFreePlacement, 0);
                 EXPECT_EQ(s.znSignKind, 0);
                 EXPECT_EQ(marks, 0);
               }},
              {SignMode::Idle,
               SignMode::Idle,
               {},
               {},
               false,
               [&] { s.znSignKind = 1; },
               [&] { EXPECT_EQ(s.znSignKind, 0); }},
              {SignMode::Idle,
               SignMode::Idle,
               {},
               {92},
               false,
               [&] { s.znFreePlacementAllowed = 0; },
               [&] {
                 EXPECT_EQ(s.znFreePlacement, 0);
                 EXPECT_EQ(marks, 3);
               }},
              // Mode 3 of an ordinary sign is no free placement.
              {SignMode::SignPlace,
               SignMode::SignPlace,
               {},
               {},
               false,
               [&] { s.znFreePlacement = 0; },
               [&] {
                 EXPECT_EQ(s.znFreePlacement, 0);
                 EXPECT_EQ(s.znSignKind, 0);
                 EXPECT_EQ(marks, 3);
               }},
              {SignMode::SignChoice, SignMode::SignChoice, {}, {}, false, [&] { s.znFreePlacement = 1; }},
          });
}

TEST_F(FunctionKeys, F5TwiceEntersAndLeavesFreePlacement) {
  fresh(SignMode::Idle);
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::SignPlace);
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::Idle);
  EXPECT_EQ(s.znFreePlacement, 0);
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(FunctionKeys, F5AndF6InMode15FlipTheSceneSwitchesAndShowEverythingAgain) {
  fresh(SignMode::PlanView);
  osg::ref_ptr<osg::Switch> sw5 = new osg::Switch, sw8 = new osg::Switch, stabs = new osg::Switch;
  sw5->setName("@sw005");
  sw8->setName("@sw008");
  sw5->addChild(new osg::Group, true);
  sw8->addChild(new osg::Group, true);
  osg::ref_ptr<osg::Group> inner = new osg::Group;
  inner->addChild(sw8.get());
  root->addChild(sw5.get());
  root->addChild(inner.get());
  stabs->addChild(new osg::Group, false);
  w.background.stabPlaced = true;
  w.background.stabShown = false;
  w.background.stabModels = stabs;

  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::PlanView);
  EXPECT_FALSE(sw5->getValue(0));
  EXPECT_FALSE(sw8->getValue(0));
  EXPECT_EQ((std::vector<bool>(w.fkSwitchFound, w.fkSwitchFound + 4)), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ((std::vector<bool>(w.fkSwitchOn, w.fkSwitchOn + 4)), (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(press(F5));
  EXPECT_TRUE(sw5->getValue(0));
  EXPECT_TRUE(sw8->getValue(0));
  EXPECT_TRUE(press(F5));

  EXPECT_TRUE(press(F6));
  EXPECT_EQ(s.znMode, SignMode::MapLabels);
  EXPECT_EQ(s.znLastMode, SignMode::PlanView);
  EXPECT_TRUE(sw5->getValue(0));
  EXPECT_TRUE(sw8->getValue(0));
  EXPECT_TRUE(stabs->getValue(0));
  EXPECT_TRUE(w.background.stabShown);
  EXPECT_EQ((std::vector<bool>(w.fkSwitchOn, w.fkSwitchOn + 4)), (std::vector<bool>{true, true, true, true}));
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(FunctionKeys, F5InMode48PreviewsTheRacObjectOfTheDialogsAnswer) {
  fkWriteModel("_kvo_data/rac3.ive");
  const int seg = addSegment(0, 0, 100, 0, 2);
  const auto pick = [&] {
    w.line.seg = seg;
    w.line.end = 2;
    w.line.x1 = 30;
    w.line.y1 = -20;
    w.line.x2 = 30;
    w.line.y2 = 20;
  };
  struct Case {
    const char* what;
    const char* answer;  // nullptr: no program; "": a cancel
    std::int16_t flagWord;
    int yes;
    SignMode after;
    std::vector<int> boxes;
    std::int16_t flagWordAfter;
  };
  const Case cases[] = {
      {"no program", nullptr, 0, 1, SignMode::LaneObjectChoice, {1}, 0},
      {"cancelled", "", 0, 1, SignMode::LaneObjectChoice, {}, 0},
      {"previewed", "1\\n1\\n3\\n", 0, 1, SignMode::LaneObjectConfirm, {}, 1},
      {"other flag, kept", "1\\n1\\n3\\n", 2, 1, SignMode::LaneObjectConfirm, {163}, 2},
      {"other flag, refused", "1\\n1\\n3\\n", 2, 0, SignMode::LaneObjectChoice, {163}, 2},
      {"short answer", "1\\n", 0, 1, SignMode::LaneObjectChoice, {5}, 0},
      {"model missing", "1\\n0\\n4\\n", 0, 1, SignMode::Idle, {55}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fresh(SignMode::LaneObjectChoice);
    pick();
    std::filesystem::remove("kwb12.exe");
    std::filesystem::remove("kwb12.out");
    if (k.answer) script("kwb12.exe", "kwb12.out", k.answer);
    w.racFlagWord = k.flagWord;
    answer = k.yes;
    EXPECT_TRUE(press(F5));
    EXPECT_EQ(s.znMode, k.after);
    EXPECT_EQ(takeBoxes(), k.boxes);
    EXPECT_EQ(w.racFlagWord, k.flagWordAfter);
    if (!k.answer) {
      EXPECT_NE(lastBoxText().find("kwb12.exe"), std::string::npos);
    }
    if (k.after == SignMode::LaneObjectConfirm) {
      EXPECT_EQ(w.curObjectName, "v~RAC00000");
      EXPECT_EQ(w.fkRacPut.number, 0);
      EXPECT_EQ(w.racLane, 1);
      EXPECT_EQ(w.racModel, 3);
      EXPECT_EQ(fkCount(root.get(), "tmp_polosa"), 3u);
      EXPECT_EQ(fkCount(models.get(), "v~RAC00000"), 1u);
      EXPECT_FALSE(folder.has("kwb12.out"));
    } else {
      EXPECT_EQ(w.curObjectName, "v~RAC00007");
    }
    EXPECT_EQ(t.l_rac, -1) << "F2 stores it";
  }
}

TEST_F(FunctionKeys, F5InMode42HangsTheSuspendedSignOnItsLane) {
  fkWriteModel("_kvo_data/zn_5_823.ive");
  Kvo1ParmClass p;
  p.KVOflagParm();
  const double laneW = p.laneWidth();
  const auto wire = [&] {
    w.wire.signX = 50;
    w.wire.signY = 10;
    w.wire.lx1 = 50;
    w.wire.ly1 = 10 - laneW;
    w.wire.lineState = 2;
    w.curObject = new osg::MatrixTransform;
    models->addChild(w.curObject.get());
  };
  // The answer for lane 1 fits; lane 4 asks 162.
  fresh(SignMode::SuspendedSignChoice);
  wire();
  script("kwb11.exe", "kwb11.out", "1\\n1\\n3\\n");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::SuspendedSignConfirm);
  EXPECT_TRUE(takeBoxes().empty());
  ASSERT_TRUE(w.fkSuspendedPreview.valid());
  ASSERT_EQ(w.fkSuspendedPreview->getNumParents(), 1u);
  EXPECT_EQ(w.fkSuspendedPreview->getParent(0), w.curObject.get());
  // Just under the wire, which hangs at the suspended-sign height.
  ASSERT_TRUE(w.fkSuspendedPreview->asTransform() && w.fkSuspendedPreview->asTransform()->asMatrixTransform());
  const osg::Vec3d hungAt = w.fkSuspendedPreview->asTransform()->asMatrixTransform()->getMatrix().getTrans();
  EXPECT_NEAR(hungAt.z(), parm2.znPodvZ() - 0.02, 1e-6);
  EXPECT_NEAR(hungAt.x(), 50, 1e-6);
  EXPECT_EQ(w.racModel, 3);
  EXPECT_EQ(fkCount(root.get(), "st_select"), 0u);
  EXPECT_EQ(w.racFlagWord, 1);

  const osg::ref_ptr<osg::Node> first = w.fkSuspendedPreview;
  s.znMode = s.znLastMode = SignMode::SuspendedSignChoice;
  script("kwb11.exe", "kwb11.out", "4\\n1\\n3\\n");
  answer = 0;
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::WireLine);
  EXPECT_EQ(takeBoxes(), std::vector<int>{162});
  EXPECT_EQ(first->getNumParents(), 0u) << "the earlier sign leaves the wire";
  EXPECT_FALSE(w.fkSuspendedPreview.valid());
  EXPECT_EQ(w.wire.lineState, 0);
  EXPECT_EQ(w.wire.lx1, 0);

  // Cancelled, and no program: the mode stays.
  s.znMode = s.znLastMode = SignMode::SuspendedSignChoice;
  script("kwb11.exe", "kwb11.out", "");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::SuspendedSignChoice);
  EXPECT_TRUE(takeBoxes().empty());
  std::filesystem::remove("kwb11.exe");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::SuspendedSignChoice);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_NE(lastBoxText().find("kwb11.exe"), std::string::npos);

  // A model type without its file.
  w.wire.lx1 = 50;
  w.wire.ly1 = 10 - laneW;
  script("kwb11.exe", "kwb11.out", "1\\n1\\n5\\n");
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::Idle);
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
}

TEST_F(FunctionKeys, TheSignAndObjectDialogsNeedTheirProgram) {
  // Sign choice: no program for a line across a street, then a line that
  // crosses no street.
  fresh(SignMode::SignChoice);
  addSegment(0, 0, 100, 0);
  s.znSignX = 50, s.znSignY = -5;
  s.znSignDirX = 50, s.znSignDirY = 5;
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::SignChoice);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_NE(lastBoxText().find("kwb04.exe"), std::string::npos);
  script("kwb04.exe", "zntemp01.txt", "");
  s.znSignX = 200, s.znSignY = 5;
  s.znSignDirX = 201, s.znSignDirY = 6;
  EXPECT_TRUE(press(F5));
  EXPECT_EQ(s.znMode, SignMode::SignPlace);
  EXPECT_EQ(s.znLastMode, SignMode::SignChoice);
  EXPECT_EQ(takeBoxes(), std::vector<int>{18});

  // Object dialog in free placement: no program, then a cancel.
  fresh(SignMode::SignChoice);
  s.znFreePlacement = 1;
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, SignMode::SignChoice);
  EXPECT_EQ(takeBoxes(), std::vector<int>{1});
  EXPECT_NE(lastBoxText().find("kwb08.exe"), std::string::npos);
  script("kwb08.exe", "kwb08res.out", "");
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, SignMode::SignChoice);
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(FunctionKeys, F8ShowsTheChosenObjectAtTheMarkAndF9LetsTheKeysAdjustIt) {
  objecttest::ObjectLibrary library(folder, 3, "00001_column.ive");
  library.dialog(objecttest::objectAnswer(3, "00001_column.ive", 45, 2, 0.5));
  fresh(SignMode::SignChoice);
  s.znFreePlacement = 1;
  s.znSignX = 12;
  s.znSignY = -7;
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, SignMode::SignConfirm);
  EXPECT_TRUE(takeBoxes().empty());
  const ObjectPreview& p = w.preview;
  ASSERT_TRUE(p.node.valid());
  EXPECT_EQ(p.node.get(), w.curObject.get());
  EXPECT_EQ(p.node->getName(), "v~NOB00000");
  EXPECT_EQ(p.baseX, 12);
  EXPECT_EQ(p.baseY, -7);
  EXPECT_FLOAT_EQ(p.baseZ, 0.5f);
  EXPECT_FLOAT_EQ(p.baseAngle, 45);
  EXPECT_FLOAT_EQ(p.baseScale, 2);
  EXPECT_EQ(p.flag, 0);
  EXPECT_EQ(znPreviewMatrix(p), p.node->getMatrix());

  // F9 between 6 and 17: the flag with the mode.
  EXPECT_TRUE(press(F9));
  EXPECT_EQ(s.znMode, SignMode::ObjectAdjust);
  EXPECT_EQ(p.flag, 1);
  EXPECT_TRUE(press(F9));
  EXPECT_EQ(s.znMode, SignMode::SignConfirm);
  EXPECT_EQ(p.flag, 0);

  // A new object starts unadjusted, also when its dialog is cancelled.
  EXPECT_TRUE(press(F9));
  ASSERT_EQ(p.flag, 1);
  ASSERT_TRUE(znAdjustPreviewValue(w.preview, '('));
  s.znMode = SignMode::SignChoice;
  library.dialog("");
  EXPECT_TRUE(press(F8));
  EXPECT_EQ(s.znMode, SignMode::SignChoice);
  EXPECT_EQ(p.flag, 0);
  EXPECT_EQ(p.dAngle, 0);
}

TEST_F(FunctionKeys, F6TakesTheSecondChoice) {
  const auto oneNamed = [&] {
    t.l_st = 0;
    const int seg = addSegment(0, 0, 100, 0);
    t.stid[seg] = 0;
    t.l_stn = 0;
  };
  run(F6, {
              {SignMode::SceneryModes, SignMode::TreeZonePick, {}, {}, false},
              {SignMode::Stops,
               SignMode::StopPlace,
               {},
               {},
               false,
               {},
               [&] {
                 EXPECT_EQ(s.znMode89Kind, 4);
                 EXPECT_TRUE(w.lamps.lampMarksShown);
               }},
              {SignMode::StreetModes,
               SignMode::DrawnLines,
               {},
               {},
               false,
               [&] { w.drawn.drwCount = 3; },
               [&] {
                 EXPECT_EQ(w.drawn.drwCount, -1);
                 ASSERT_TRUE(w.drawnGroup.valid());
                 EXPECT_EQ(w.drawnGroup->getName(), "tmp_drwln");
                 EXPECT_EQ(w.drawnGroup->getParent(0), root.get());
               }},
              {SignMode::Marking, SignMode::ToCrossingLine, {}, {}, true},
              {SignMode::RouteChosen,
               SignMode::RouteChosen,
               kRouteMarks,
               {},
               false,
               [&] {
                 w.handler.route.current = 2;
                 ASSERT_TRUE(folder.write("routshow.txt", "2\n"));
               },
               [&] { EXPECT_FALSE(folder.has("routshow.txt")); }},
              {SignMode::RouteChosen,
               SignMode::RouteChosen,
               {},
               {},
               false,
               [&] { ASSERT_TRUE(folder.write("routshow.txt", "2\n")); },
               [&] { EXPECT_TRUE(folder.has("routshow.txt")) << "no route"; }},
              {SignMode::NamePlates, SignMode::StreetsNamed, {}, {}, false},
              {SignMode::LabelAdjust, SignMode::LabelChangePick, {"2^"}, {}, false},
              {SignMode::LabelNewSegment, SignMode::LabelChangePick, {"2^"}, {}, false},
              {SignMode::LabelRemove, SignMode::MapLabels, {}, {}, false},
              {SignMode::LabelChangePick, SignMode::MapLabels, {}, {}, false},
              {SignMode::MapLabels,
               SignMode::StreetsNamed,
               {"xzero^", "_st_name", "1^", "2^", "^~", "<~", ">~"},
               {},
               false},
              {SignMode::StreetsNamed, SignMode::Idle, {"1^", "2^"}, {}, false},
              // The naming steps: the names wiped after question 39, and
              // a network whose every segment is named.
              {SignMode::StreetNaming,
               SignMode::Idle,
               {"1^", "2^", "_st_name"},
               {39},
               false,
               oneNamed,
               [&] {
                 EXPECT_EQ(t.stid[1], -1);
                 EXPECT_EQ(t.l_stn, -1);
               }},
              {SignMode::Idle, SignMode::StreetsNamed, {}, {}, false, oneNamed},
          });
}

TEST_F(FunctionKeys, F7StepsBack) {
  osg::ref_ptr<osg::MatrixTransform> marker;
  const auto withMarker = [&] {
    marker = shown();
    w.curMarker = marker;
  };
  const auto markerGone = [&] {
    EXPECT_FALSE(w.curMarker.valid());
    EXPECT_EQ(marker->getNumParents(), 0u);
  };
  const auto kioskBusy = [&] {
    w.handler.kioClicks = 2;
    w.handler.delClicks = 3;
    w.handler.kiosk.kioCount = 4;
    w.handler.kiosk.afsCount = 5;
    w.handler.kiosk.allocated = true;
  };
  run(F7, {
              {SignMode::SceneryModes,
               SignMode::SceneryModes,
               {"tastop_n", "tastop_d", "^~", "<~", ">~"},
               {},
               false,
               {},
               [&] {
                 EXPECT_EQ(s.znMode94Hint, 0);
                 EXPECT_EQ(hud->getText("znakmode")->getText().createUTF8EncodedString(), "");
               }},
              {SignMode::Stops, SignMode::StopDeletePick, kLineMarks, {}, true},
              {SignMode::Marking, SignMode::SegmentLine, {}, {}, true},
              {SignMode::LampPick, SignMode::Idle, {"^fnr"}, {}, false, withMarker, markerGone},
              {SignMode::LampPlace, SignMode::Idle, {"^fnr"}, {}, false, withMarker, markerGone},
              {SignMode::LampMoveConfirm, SignMode::Idle, {"^fnr"}, {}, false, withMarker, markerGone},
              {SignMode::Idle, SignMode::MoreModes, {}, {}, false},
              {SignMode::StreetModes, SignMode::Idle, {}, {}, false},
              {SignMode::Kiosks,
               SignMode::Idle,
               {"^tmp^kioafs"},
               {},
               false,
               kioskBusy,
               [&] {
                 EXPECT_EQ(w.handler.kiosk.kioCount, 0);
                 EXPECT_EQ(w.handler.kiosk.afsCount, 0);
                 EXPECT_EQ(w.handler.kioClicks, 0);
                 EXPECT_FALSE(w.handler.kiosk.allocated);
               }},
              {SignMode::KioskLanePoints,
               SignMode::Kiosks,
               {},
               {},
               false,
               kioskBusy,
               [&] { EXPECT_EQ(w.handler.kioClicks, 0); }},
              {SignMode::KioskLanePreview,
               SignMode::KioskLanePoints,
               {"^tmp^kioafs"},
               {},
               false,
               kioskBusy,
               [&] { EXPECT_EQ(w.handler.kioClicks, 0); }},
              {SignMode::KioskDeleteArea,
               SignMode::Kiosks,
               {},
               {},
               false,
               kioskBusy,
               [&] { EXPECT_EQ(w.handler.delClicks, 0); }},
              {SignMode::KioskDeleteConfirm,
               SignMode::Kiosks,
               {"^del^kioafs"},
               {},
               false,
               kioskBusy,
               [&] { EXPECT_EQ(w.handler.delClicks, 0); }},
          });
}

TEST_F(FunctionKeys, F8TakesTheThirdChoiceAndRequestsAPick) {
  ViewPickState& pick = ViewPickState::instance();
  run(F8, {
              {SignMode::Stops, SignMode::StopPlace, {}, {}, false, {}, [&] { EXPECT_EQ(s.znMode89Kind, 20); }},
              {SignMode::StreetModes,
               SignMode::Stops,
               kRouteMarks,
               {},
               false,
               [&] { ASSERT_TRUE(folder.write("routshow.txt", "3\n")); },
               [&] {
                 EXPECT_EQ(s.znRouteShowOn, 1);
                 EXPECT_FALSE(folder.has("routshow.txt"));
               }},
              {SignMode::Marking, SignMode::SplitLine, {}, {}, true},
              {SignMode::Idle,
               SignMode::ObjectPick,
               {},
               {},
               false,
               [&] { pick.reset(); },
               [&] { EXPECT_TRUE(pick.objectPickEnabled); }},
              {SignMode::Idle,
               SignMode::Idle,
               {},
               {},
               false,
               [&] {
                 pick.reset();
                 pick.selectionShown = true;
               },
               [&] { EXPECT_FALSE(pick.objectPickEnabled); }},
              {SignMode::Idle,
               SignMode::Idle,
               {},
               {},
               false,
               [&] {
                 pick.reset();
                 pick.selectionCancel = true;
               },
               [&] { EXPECT_FALSE(pick.objectPickEnabled); }},
              // No crossing file: the plates are refused, the mode stays.
              {SignMode::NamePlates, SignMode::NamePlates, {}, {3}, false},
              {SignMode::SignChoice, SignMode::SignChoice, {}, {}, false, [&] { s.znFreePlacement = 0; }},
          });
}

TEST_F(FunctionKeys, F9F10AndF11) {
  // Mode 17 is reached by F9 in mode 6; the next frame shows its prompt.
  const auto adjusting = [&] {
    s.znFreePlacement = 1;
    s.znMode = SignMode::SignConfirm;
    press(F9);
    s.znLastMode = s.znMode;
  };
  run(F9, {
              {SignMode::SignConfirm,
               SignMode::ObjectAdjust,
               {},
               {},
               false,
               [&] { s.znFreePlacement = 1; },
               [&] { EXPECT_EQ(w.preview.flag, 1); }},
              {SignMode::ObjectAdjust,
               SignMode::SignConfirm,
               {},
               {},
               false,
               adjusting,
               [&] { EXPECT_EQ(w.preview.flag, 0); }},
              {SignMode::SignConfirm, SignMode::SignConfirm, {}, {}, false},
              {SignMode::ObjectAdjust,
               SignMode::ObjectAdjust,
               {},
               {},
               false,
               [&] {
                 adjusting();
                 s.znFreePlacement = 0;
               },
               [&] { EXPECT_EQ(w.preview.flag, 1); }},
              {SignMode::NamePlates, SignMode::NamePlates, {}, {33}, false},
              {SignMode::StreetsNamed, SignMode::NamePlates, {}, {}, false},
          });
  fkWriteModel("_kvo_data/X-zero.ive");
  run(F10, {{SignMode::StreetsNamed, SignMode::MapLabels, {"2^", "^~", "<~"}, {}, false, {}, [&] {
               EXPECT_EQ(fkCount(root.get(), "xzero^"), 3u);
             }}});
  run(F11, {{SignMode::MapLabels, SignMode::LabelRemove, {"1^"}, {}, false}});
}

TEST_F(FunctionKeys, F12CancelsTheStepAndGivesBackTheSavedLastIndexes) {
  const Names drawnMarks = {"1^", "2^", "3^", "4^", "deldrwln"};
  const Names groupMarks = {"v~RAC00007", "tmp_cms_znak", "tmp_perp", "tmp_polosa", "st_select"};
  osg::ref_ptr<osg::MatrixTransform> marker, hung;
  ViewPickState& pick = ViewPickState::instance();
  const auto racTaken = [&] {
    t.l_rac = 5;
    w.fkSavedRacLast = 2;
  };
  const auto racBack = [&] { EXPECT_EQ(t.l_rac, 2); };
  const auto suspended = [&] {
    t.l_znak1 = 10;
    t.l_zpodv = 4;
    w.fkSavedZn1Last = 8;
    w.fkSavedZpodvLast = -1;
    marker = shown();
    w.curMarker = marker;
    w.curObject = shown();
    hung = new osg::MatrixTransform;
    w.curObject->addChild(hung.get());
    w.fkSuspendedPreview = hung;
  };
  const auto suspendedBack = [&] {
    EXPECT_EQ(t.l_znak1, 8);
    EXPECT_EQ(t.l_zpodv, -1);
    EXPECT_EQ(marker->getNumParents(), 0u);
    EXPECT_EQ(hung->getNumParents(), 0u);
    EXPECT_FALSE(w.fkSuspendedPreview.valid());
  };
  const auto picked = [&] {
    pick.reset();
    pick.selectionShown = pick.selectionCancel = pick.pickAvailable = true;
    marker = shown();
    w.pickMark = marker;
  };
  const auto pickedBack = [&] {
    EXPECT_FALSE(pick.selectionShown);
    EXPECT_FALSE(pick.selectionCancel);
    EXPECT_FALSE(pick.pickAvailable);
    EXPECT_TRUE(pick.objectPickEnabled);
    EXPECT_EQ(marker->getNumParents(), 0u);
  };
  const auto bandOff = [&] { EXPECT_FALSE(hud->isRubberBand()); };
  std::vector<Row> rows;
  for (SignMode mode : modesFrom(SignMode::TreeRowStart, SignMode::TreeZoneDeleteConfirm))
    rows.push_back({mode, SignMode::SceneryModes, {"1^", "2^", "3^", "4^", "6^", "7^"}, {}, true, {}, bandOff});
  for (SignMode mode : {SignMode::DrawnLineDeletePick, SignMode::DrawnLineDeleteConfirm})
    rows.push_back(
        {mode, SignMode::Idle, drawnMarks, {}, true, [&] { w.drawnFile = 2; }, [&] { EXPECT_EQ(w.drawnFile, 0); }});
  rows.push_back({SignMode::BillboardLine, SignMode::Billboards, {}, {}, true, {}, bandOff});
  rows.push_back({SignMode::BillboardPicked, SignMode::Billboards, {"bbiclick"}, {}, false});
  rows.push_back({SignMode::Billboards, SignMode::SceneryModes, {"bbimark", "bbiclick"}, {}, false});
  for (SignMode mode : {SignMode::MeasurePoints, SignMode::MeasuredDistance})
    rows.push_back({mode, SignMode::Marking, {}, {}, true, [&] { w.distReturnMode = SignMode::Marking; }, bandOff});
  for (SignMode mode : modesFrom(SignMode::MoreModes, SignMode::BuildingStreetLine))
    rows.push_back({mode,
                    SignMode::Idle,
                    {"bldmark", "st_select", "tmp_perp"},
                    {},
                    true,
                    [&] { w.picks.bldSelected = 4; },
                    [&] {
                      EXPECT_EQ(w.picks.bldSelected, -1);
                      EXPECT_FALSE(band);
                      bandOff();
                    }});
  rows.push_back({SignMode::StopDeleteConfirm,
                  SignMode::Stops,
                  {"tastop_d"},
                  {},
                  false,
                  [&] { w.handler.tasSelected = 3; },
                  [&] { EXPECT_EQ(w.handler.tasSelected, -1); }});
  for (SignMode mode : {SignMode::StopPlace, SignMode::StopConfirm, SignMode::StopDeletePick})
    rows.push_back({mode, SignMode::Stops, kLineMarks, {}, true});
  rows.push_back({SignMode::Stops, SignMode::StreetModes, fkJoin(fkJoin(kRouteMarks, kLineMarks), {"^fnr"}), {}, true});
  for (SignMode mode : {SignMode::DrawnLines, SignMode::DrawnLineFirstPoint, SignMode::DrawnLinePoints,
                        SignMode::DrawnLineConfirm, SignMode::BusLaneCrossing})
    rows.push_back({mode, SignMode::Idle, {"vp_mark_line", "tmp_drwln"}, {}, true, [&] { w.drawn.drwCount = 4; },
                    [&] {
                      EXPECT_EQ(w.drawn.drwCount, -1);
                      bandOff();
                    }});
  for (SignMode mode : modesFrom(SignMode::StretchStartLine, SignMode::SplitConfirm))
    rows.push_back({mode, SignMode::Idle, {"st_select", "tmp_perp", "tmp_cenlin"}, {}, true});
  for (SignMode mode : modesFrom(SignMode::BumpLine, SignMode::BumpSignConfirm))
    rows.push_back({mode, SignMode::Idle, {"v~RAC00007", "st_select", "tmp_perp"}, {}, true});
  for (SignMode mode : modesFrom(SignMode::SignGroupLine, SignMode::SignGroupConfirm))
    rows.push_back({mode, SignMode::Idle, fkJoin(groupMarks, {"v~ZNC00003"}), {}, true});
  for (SignMode mode :
       {SignMode::RoadObjects, SignMode::LaneObjects, SignMode::LaneObjectLine, SignMode::LaneObjectChoice,
        SignMode::LaneObjectConfirm, SignMode::AutoSignObjectsLine, SignMode::AutoSignObjectsConfirm})
    rows.push_back({mode, SignMode::Idle, groupMarks, {}, true, racTaken, racBack});
  // No index taken: the table stays.
  rows.push_back({SignMode::LaneObjectLine,
                  SignMode::Idle,
                  groupMarks,
                  {},
                  true,
                  [&] { t.l_rac = 5; },
                  [&] { EXPECT_EQ(t.l_rac, 5); }});
  for (SignMode mode : {SignMode::WireFirstPost, SignMode::WireSecondPost, SignMode::WireLine,
                        SignMode::SuspendedSignChoice, SignMode::SuspendedSignConfirm, SignMode::SuspendedSignSaved})
    rows.push_back({mode, SignMode::Signs, {"v~RAC00007", "tmp_zpdv", "^fnr"}, {}, false, suspended, suspendedBack});
  for (SignMode mode : {SignMode::ObjectPicked, SignMode::SignMovePlace, SignMode::SignMoving})
    rows.push_back({mode, SignMode::Idle, {}, {}, false, picked, pickedBack});
  for (SignMode mode : {SignMode::ObjectPick, SignMode::Signs, SignMode::TrafficLights})
    rows.push_back({mode, SignMode::Idle, {}, {}, false});
  rows.push_back({SignMode::MapLabels, SignMode::LabelChangePick, {"1^"}, {}, false});
  run(F12, rows);
}

}  // namespace function_keys_test
