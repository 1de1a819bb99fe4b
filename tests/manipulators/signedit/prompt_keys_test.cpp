// Every prompt of the sign editor against its keys: each key a mode's
// prompt names ("F2 - ...", "Enter - ...", "правая кнопка - ...") has a row
// here, and each row, fed through the editor's handler, leaves the mode the
// step ends in and does what the prompt says. Keypad Enter confirms as
// Return does; no prompt offers Esc, and Esc is left to the program (where
// a second press ends the run). The drawn line, the stop and the sign are
// placed as their prompts lead an author through them.
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/Switch>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include <hud/VornHUD.h>
#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/KVO_zn_MAN.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/SignKeys.h>
#include <manipulators/SignLamps.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/ViewPickState.h>
#include <scene/AuxCrossing.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "planeview_fixture.h"
#include "test_util.h"

namespace prompt_keys_test {

using GA = osgGA::GUIEventAdapter;
using signedit::SignMode;
using planeviewtest::Event;

// The keys and buttons a prompt text names, as it names them.
std::set<std::string> promisedKeys(const std::string& text) {
  std::set<std::string> keys;
  for (std::size_t i = 0; (i = text.find('F', i)) != std::string::npos; ++i) {
    std::size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i + 1) keys.insert(text.substr(i, j - i));
  }
  for (const char* word : {"Enter", "Esc", "Delete", "Insert", "Tab", "BackSpace", "Стрелки", "PgUp", "PgDn",
                           "( )", "[ ]", "< >", "'+'", "правая кнопка"})
    if (text.find(word) != std::string::npos) keys.insert(word);
  return keys;
}

// The key code of a named key (0 for the right button, which is a click).
int keyCode(const std::string& key) {
  if (key.size() > 1 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1])))
    return GA::KEY_F1 + std::stoi(key.substr(1)) - 1;
  if (key == "Enter") return GA::KEY_Return;
  if (key == "Delete") return GA::KEY_Delete;
  if (key == "Insert") return GA::KEY_Insert;
  if (key == "Tab") return GA::KEY_Tab;
  if (key == "BackSpace") return GA::KEY_BackSpace;
  if (key == "Стрелки") return GA::KEY_Up;
  if (key == "PgUp") return GA::KEY_Page_Up;
  if (key == "PgDn") return GA::KEY_Page_Down;
  if (key == "( )") return '(';
  if (key == "[ ]") return '[';
  if (key == "< >") return '>';
  if (key == "'+'") return '+';
  return 0;
}

// The state a mode's prompt is shown in: free placement for the sign modes
// when alt is set; the naming mode 9 is only reached with every street
// named, mode 8 only without.
signedit::SignEditorState shownState(SignMode mode, bool alt) {
  signedit::SignEditorState s;
  s.znMode = mode;
  s.znFreePlacement = alt ? 1 : 0;
  s.znStreetNameSel = mode == SignMode::StreetsNamed ? 1 : 0;
  s.znMode89Kind = 1;
  return s;
}

std::string promptText(const signedit::SignEditorState& s) {
  const signedit::Prompt p = signedit::znPromptFor(s);
  return p.title.text + "\n" + p.advice.text;
}

bool hasAlternative(SignMode mode) {
  return mode == SignMode::SignPlace || mode == SignMode::SignChoice || mode == SignMode::SignConfirm;
}

int countNamed(osg::Node* root, const std::string& name) {
  struct Counter : osg::NodeVisitor {
    std::string name;
    int n = 0;
    Counter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override {
      if (node.getName() == name) ++n;
      traverse(node);
    }
  } c;
  c.name = name;
  if (root) root->accept(c);
  return c.n;
}

// One promise of a prompt: in mode (with free placement when alt), the
// named key leaves mode `after`, shows the numbered boxes given (-1 a box
// without a number) and passes check.
struct Row {
  SignMode mode;
  bool alt;
  const char* key;
  SignMode after;
  std::vector<int> boxes = {};
  std::function<void()> setup = {}, check = {};
};

class PromptKeys : public plantest::PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    std::filesystem::create_directory("_kvo_data");
    for (const char* model : {"zn_stolb", "tmpstolb", "zntest", "tastop_t", "tastop_a", "tadvor", "tastop_d",
                              "zn1metka", "zn1mark1", "edtmetka", "X-zero", "mark20bbi", "mark30bbi", "mark40bbi"}) {
      osg::ref_ptr<osg::Geode> g = planedit::getMouseGeode(0, 0, 1, 1);
      ASSERT_TRUE(osgDB::writeNodeFile(*g, std::string("_kvo_data/") + model + ".ive")) << model;
    }
    // One street lamp, at (12, 34).
    std::string lamps;
    kvo::ByteWriter out(lamps);
    out.i32(signedit::kLampFileTag);
    out.i32(1);
    out.f32(12);
    out.f32(34);
    out.zeros(12);
    ASSERT_TRUE(folder.write("Scene000.fnr", lamps));
    // One billboard picture of each kind and size.
    for (const char* kind : {"a", "t", "g"})
      for (const char* size : {"20", "30", "40"})
        ASSERT_TRUE(folder.write(std::string("_kvo_data/bbi/d/") + kind + "/" + size + "/00001.ive", ""));
    // The object libraries' settings: library folders on drive D.
    ASSERT_TRUE(folder.write("__monitor.txt", "1\n1\n0\n"));
  }
  void TearDown() override {
    library.reset();
    ::unsetenv("KVO_HOME");
    kvo::resetPathRoots();
    ViewPickState::instance().reset();
    PlanTest::TearDown();
  }

  // Two unnamed streets, a = (0, 0)-(100, 0) and b = (0, 100)-(100, 100),
  // and a fresh editor over them at home, past its first frame.
  void fresh() {
    library.reset();
    ::setenv("KVO_HOME", folder.path().c_str(), 1);
    ::unsetenv("KVO_DRIVE_D");
    kvo::resetPathRoots();
    t = planedit::PlanTables();
    a = addSegment(0, 0, 100, 0);
    b = addSegment(0, 100, 100, 100);
    t.stid[a] = t.stid[b] = -1;
    ViewPickState::instance().reset();
    root = new osg::Group;
    models = new osg::Switch;
    models->setName("models");
    models->addChild(new osg::Group, false);
    models->addChild(new osg::Group, true);
    root->addChild(models.get());
    root->addChild(planeviewtest::makeScene(0, 0, 5000, false).get());
    huds = new osg::Switch;
    huds->setName("huds");
    root->addChild(huds.get());
    view = planeviewtest::makeView(1280, 960, 400, 300);
    view->setSceneData(root.get());
    editor = new KVO_zn_MAN(1);
    editor->setNode(root.get());
    editor->home(*planeviewtest::frame(0), *view);
    view->getCamera()->setViewMatrix(editor->getInverseMatrix());
    frame();
    frame();
    takeBoxes();
    answer = 1;
    rightAt = {60, 40};
  }
  bool send(const Event& e) { return editor->handle(*e, *view); }
  void frame() { send(planeviewtest::frame(++time)); }
  bool press(int key) {
    const bool taken = send(planeviewtest::key(GA::KEYDOWN, key, ++time));
    send(planeviewtest::key(GA::KEYUP, key, ++time));
    return taken;
  }
  osg::Vec2f win(double x, double y) const {
    const osg::Vec3d& eye = editor->getEye();
    return osg::Vec2f(static_cast<float>((x - eye.x()) / 400.0 * 640.0 + 640.0),
                      static_cast<float>((y - eye.y()) / 300.0 * 480.0 + 480.0));
  }
  bool mouseAt(GA::EventType type, double x, double y, int button = GA::LEFT_MOUSE_BUTTON) {
    const osg::Vec2f p = win(x, y);
    Event e = planeviewtest::mouse(type, p.x(), p.y(), ++time);
    e->setButton(button);
    return send(e);
  }
  bool click(double x, double y, int button = GA::LEFT_MOUSE_BUTTON) { return mouseAt(GA::RELEASE, x, y, button); }
  void setMode(SignMode m, bool alt = false) {
    signedit::SignEditorState& s = editor->state();
    s.znMode = s.znLastMode = m;
    s.znFreePlacement = alt ? 1 : 0;
    if (m == SignMode::StreetsNamed) s.znStreetNameSel = 1;
  }
  SignMode mode() const { return editor->state().znMode; }
  signedit::SignEditorState& st() { return editor->state(); }
  signedit::SignWork& w() { return editor->work(); }
  // A dialog program of the working folder: a script doing body, which
  // first leaves the mark "ran-<name>".
  void dialog(const std::string& name, const std::string& body = "") {
    std::filesystem::remove("ran-" + name);
    ASSERT_TRUE(folder.write(name, "#!/bin/sh\n: > ran-" + name + "\n" + body));
    ASSERT_EQ(chmod(name.c_str(), 0755), 0);
  }
  static bool ran(const std::string& name) { return kvo::fileExists("ran-" + name); }
  // A kiosk library (one kiosk, one poster) and the kiosk mode entered from
  // the routes' menu, as an author enters it.
  void enterKiosks() {
    for (int n : {1, 2}) {
      const std::string dir = "drive_d/dat_qvkvo/kvo_ive/kvo_nob0" + std::to_string(n) + "/";
      ASSERT_TRUE(folder.write("_p_nob0" + std::to_string(n) + ".txt", "D\n"));
      std::filesystem::create_directories(folder / dir);
      osg::ref_ptr<osg::Geode> g = planedit::getMouseGeode(0, 0, n == 1 ? 4 : 2.5, n == 1 ? 2 : 0.4);
      ASSERT_TRUE(osgDB::writeNodeFile(*g, folder / (dir + (n == 1 ? "00001kio.ive" : "00001afs.ive"))));
    }
    setMode(SignMode::StreetModes);
    ASSERT_TRUE(press(GA::KEY_F3));
    ASSERT_EQ(SignMode::Kiosks, mode());
  }
  // A line the head-up display shows after a frame: "znakmode" the
  // title, "sovet" the advice.
  std::string shown(const char* line) {
    frame();
    osgText::Text* text = editor->getHUD()->getText(line);
    return text ? text->getText().createUTF8EncodedString() : "";
  }

  // Runs one row from a fresh editor with the key given (Return or keypad
  // Enter for an "Enter" row).
  void run(const Row& r, int key) {
    fresh();
    setMode(r.mode, r.alt);
    if (r.setup) r.setup();
    takeBoxes();
    if (key == 0) {
      EXPECT_TRUE(click(rightAt.x(), rightAt.y(), GA::RIGHT_MOUSE_BUTTON));
    } else {
      EXPECT_TRUE(press(key)) << "the key is the editor's";
    }
    EXPECT_EQ(r.after, mode());
    EXPECT_EQ(r.boxes, takeBoxes());
    if (r.check) r.check();
  }

  int a = 0, b = 0;
  osg::Vec2d rightAt;
  std::unique_ptr<objecttest::ObjectLibrary> library;
  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::Switch> models, huds;
  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<KVO_zn_MAN> editor;
  double time = 0.0;
};

TEST(PromptKeyNames, AreReadAsThePromptsWriteThem) {
  EXPECT_EQ((std::set<std::string>{"F3", "F4", "F12"}),
            promisedKeys("Щиты: укажите щит; F3, F4 - нарисовать новый; F12 - выход"));
  EXPECT_EQ((std::set<std::string>{"Enter", "правая кнопка", "F12"}),
            promisedKeys("Enter или правая кнопка - посадить ряд, F12 - отмена"));
  EXPECT_EQ((std::set<std::string>{"Стрелки", "PgUp", "PgDn", "( )", "[ ]", "< >", "Tab", "F9"}),
            promisedKeys("Стрелки, PgUp, PgDn - сдвиг, ( ) [ ] - поворот, < > - размер, Tab - запомнить, F9 - готово"));
  EXPECT_EQ(GA::KEY_F12, keyCode("F12"));
  EXPECT_EQ(GA::KEY_F1, keyCode("F1"));
}

// No prompt offers Esc: a single Esc only asks whether to end the run and
// a second ends it, so it can never be a step's cancel. The editor leaves
// Esc to the program in every mode.
TEST_F(PromptKeys, NoPromptOffersEscAndTheEditorLeavesEscAlone) {
  for (int n = 0; n <= 113; ++n) {
    const SignMode m = static_cast<SignMode>(n);
    for (int variant = 0; variant < 4; ++variant) {
      signedit::SignEditorState s = shownState(m, variant & 1);
      s.znStreetNameSel = variant >> 1;
      s.znRouteShowOn = variant >> 1;
      for (int kind : {1, 2, 3, 4, 20}) {
        s.znMode89Kind = static_cast<unsigned char>(kind);
        EXPECT_EQ(0u, promisedKeys(promptText(s)).count("Esc")) << m;
      }
    }
  }
  fresh();
  for (int n = 0; n <= 113; ++n) {
    const SignMode m = static_cast<SignMode>(n);
    setMode(m, m == SignMode::SignChoice || m == SignMode::SignConfirm);
    EXPECT_FALSE(send(planeviewtest::key(GA::KEYDOWN, GA::KEY_Escape, ++time))) << m;
    EXPECT_EQ(m, mode());
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(PromptKeys, EveryKeyAPromptNamesDoesWhatThePromptSays) {
  const auto none = std::vector<int>{};
  const auto modeOnly = [](SignMode m, const char* key, SignMode after) { return Row{m, false, key, after}; };
  // A pending sign on the street a: at (50, -8), its direction across a.
  const auto pendingSign = [this] {
    st().znSignKind = 1;
    st().znSignPlaced = 1;
    st().znSignSegment = a;
    st().znSignX = 50;
    st().znSignY = -8;
    st().znSignDirX = 50;
    st().znSignDirY = 8;
    st().znCurSignName = "zntest";
    st().znCurSignGroup = 1;
    st().znCurSignIndex = 1;
    st().znSignAngle = 90;
  };
  // A mark placed as an author places it in mode 3: one click for a free
  // object, the place and the direction across the street for a sign.
  const auto placedMark = [this](bool free) {
    setMode(SignMode::SignPlace, free);
    st().znSignKind = 1;
    ASSERT_TRUE(click(50, -8));
    if (!free) {
      ASSERT_TRUE(click(50, 8));
    }
    ASSERT_EQ(SignMode::SignChoice, mode());
    ASSERT_EQ(1, editor->getPlacedMarkCount());
  };
  const auto previewing = [this] {
    w().preview.flag = 1;
    w().preview.node = new osg::MatrixTransform;
    w().preview.baseScale = 1;
  };
  const auto routeOnA = [this] {
    signedit::RouteState& r = editor->handlerWork().route;
    r.current = 1;
    r.selected = a;
    ASSERT_TRUE(signedit::v_fill_qw5s(t, a, 1001));
  };
  const auto pickedSign = [this] {
    const int row = t.l_znak1 + 1;
    t.znak1[row].nom = 3;
    t.znak1[row].s = a;
    t.l_znak1 = row;
    ViewPickState& pick = ViewPickState::instance();
    pick.selectionShown = true;
    pick.pickedObjectName = "v~ZNS00003";
    pick.pickedNode = new osg::Group;
    root->addChild(pick.pickedNode.get());
  };
  const auto pendingStop = [this] {
    signedit::TasPlacing& p = editor->handlerWork().tasPlace;
    p.tasPlaceTip = 1;
    p.tasPlaceStreet = static_cast<std::int16_t>(a);
    p.tasPlaceX = 30;
    p.tasPlaceY = -10;
    p.tasAxisX = 30;
    p.tasAxisY = 0;
    signedit::LinePick& l = w().line;
    l.x1 = 30, l.y1 = -10, l.x2 = 30, l.y2 = 10;
    l.seg = a;
  };
  const auto stretchOnA = [this] {
    signedit::LinePick& l = w().line;
    l.seg = l.seg2 = a;
    l.end = 1;
    l.end2 = 2;
    l.cx = 20, l.cy = 0, l.refX = 80, l.refY = 0;
  };
  const auto billboard = [this] {
    t.abbi[0].g = 20;
    t.abbi[0].d = 0;
    t.abbi[0].c = 'a';
    t.abbi[0].t = 1;
    t.abbi[0].x = 50;
    t.abbi[0].y = 20;
    t.l_bbi = 0;
    w().picks.bbiSelected = 0;
  };
  const auto building = [this](std::uint16_t street) {
    t.bld[0] = planedit::BuildingEntry{1, 0, 'l', 1, 20, 20, 50, 20};
    t.bld[0].bstn = street;
    t.l_bld = 0;
    w().picks.bldSelected = 0;
    w().line.seg = a;
  };
  // The scene's ground switch, the ground shown: the colour keys put the
  // plain background in its place.
  const auto groundShown = [this] {
    osg::ref_ptr<osg::Switch> sw = new osg::Switch;
    sw->setName("@sw001");
    sw->addChild(new osg::Group, true);
    root->addChild(sw.get());
    w().background.groundShown = true;
  };
  const auto drawnRecordFile = [this] {
    std::string rec;
    kvo::ByteWriter out(rec);
    out.i16(2);
    out.zeros(2);
    for (float v : {0.f, 10.f, 50.f, 10.f}) out.f32(v);
    ASSERT_TRUE(folder.write("Scene000.ld1", rec));
  };

  std::vector<Row> rows = {
      // Idle.
      {SignMode::Idle, false, "F1", SignMode::Idle, {-1}},
      {SignMode::Idle, false, "F2", SignMode::TrafficLights},
      {SignMode::Idle, false, "F3", SignMode::Signs},
      {SignMode::Idle, false, "F4", SignMode::RoadObjects},
      {SignMode::Idle, false, "F5", SignMode::SignPlace, none, {}, [this] { EXPECT_EQ(1, st().znFreePlacement); }},
      {SignMode::Idle, false, "F6", SignMode::StreetNaming},
      {SignMode::Idle, false, "F7", SignMode::MoreModes},
      {SignMode::Idle, false, "F8", SignMode::ObjectPick, none, {},
       [] { EXPECT_TRUE(ViewPickState::instance().objectPickEnabled); }},

      // Traffic lights: the crossing rectangle and its cancel.
      {SignMode::TrafficLights, false, "F2", SignMode::CrossingRectangle, none, {},
       [this] { EXPECT_TRUE(editor->getCrossingRectangle()); }},
      {SignMode::TrafficLights, false, "F12", SignMode::Idle},
      // A scene whose light file is of another kind gets no rectangle: F2
      // is then the way back.
      {SignMode::CrossingRectangle, false, "F2", SignMode::TrafficLights, none,
       [this] {
         t.lightsFromFile = true;
         setMode(SignMode::TrafficLights);
         ASSERT_TRUE(press(GA::KEY_F2));
         ASSERT_EQ(SignMode::CrossingRectangle, mode());
         ASSERT_EQ(std::vector<int>{100}, takeBoxes());
         ASSERT_FALSE(editor->getCrossingRectangle());
       }},
      {SignMode::CrossingRectangle, false, "правая кнопка", SignMode::Idle, none,
       [this] {
         editor->setCrossingRectangle(true);
         ASSERT_TRUE(mouseAt(GA::PUSH, 10, 10));
       },
       [this] { EXPECT_FALSE(editor->getCrossingRectangle()); }},

      // Signs.
      {SignMode::Signs, false, "F3", SignMode::SignPlace, none, {}, [this] { EXPECT_EQ(1, st().znSignKind); }},
      {SignMode::Signs, false, "F4", SignMode::WireFirstPost, none, [this] { dialog("kwb11.exe"); }},
      {SignMode::Signs, false, "Insert", SignMode::ReferenceMarks, none, {},
       [this] { EXPECT_EQ(SignMode::Signs, w().marks.returnMode); }},
      {SignMode::Signs, false, "Delete", SignMode::Signs, {114, 115}, {}, [this] { EXPECT_EQ(-1, t.l_znak1); }},
      {SignMode::Signs, false, "F12", SignMode::Idle},
      {SignMode::SignPlace, false, "F3", SignMode::Signs},
      {SignMode::SignPlace, true, "F5", SignMode::Idle, none, [this] { st().znSignKind = 1; },
       [this] { EXPECT_EQ(0, st().znFreePlacement); }},
      {SignMode::SignChoice, false, "F5", SignMode::SignChoice, none,
       [&] {
         pendingSign();
         dialog("kwb04.exe");
       },
       [this] { EXPECT_TRUE(ran("kwb04.exe")) << "the sign dialog is shown"; }},
      {SignMode::SignChoice, false, "BackSpace", SignMode::SignPlace, none, [&] { placedMark(false); },
       [this] { EXPECT_EQ(0, editor->getPlacedMarkCount()); }},
      {SignMode::SignChoice, true, "F8", SignMode::SignConfirm, none,
       [this] {
         library = std::make_unique<objecttest::ObjectLibrary>(folder, 3, "00002_booth.ive");
         library->dialog(objecttest::objectAnswer(3, "00002_booth.ive", 30, 1, 0));
         st().znSignX = 40;
         st().znSignY = 50;
       },
       [this] { EXPECT_TRUE(w().preview.node.valid()); }},
      {SignMode::SignChoice, true, "BackSpace", SignMode::SignPlace, none, [&] { placedMark(true); }},
      {SignMode::SignConfirm, false, "Enter", SignMode::SignPlace, none, pendingSign,
       [this] {
         ASSERT_GE(t.l_znak1, 0);
         EXPECT_EQ(50.0f, t.znak1[t.l_znak1].x);
       }},
      {SignMode::SignConfirm, false, "Tab", SignMode::SignConfirm, none, pendingSign,
       [this] {
         EXPECT_EQ(270.0, st().znSignAngle);
         EXPECT_EQ(0u, w().curObjectName.rfind("v~ZNS", 0));
       }},
      {SignMode::SignConfirm, false, "Insert", SignMode::SignConfirm, none, pendingSign,
       [this] { EXPECT_EQ(-1, st().znPendingPoleKind); }},
      {SignMode::SignConfirm, false, "BackSpace", SignMode::SignChoice, none, pendingSign,
       [this] { EXPECT_EQ(1, editor->getPlacedMarkCount()); }},
      {SignMode::SignConfirm, true, "Enter", SignMode::SignPlace, none,
       [this] {
         w().nob.c_nob_file = "00002_booth.ive";
         w().preview.baseX = 40;
         w().preview.baseY = 50;
         w().preview.baseScale = 1;
       },
       [this] {
         ASSERT_EQ(0, t.l_nob);
         EXPECT_EQ(40.0f, t.nob[0].x);
       }},
      {SignMode::SignConfirm, true, "F9", SignMode::ObjectAdjust, none, {}, [this] { EXPECT_EQ(1, w().preview.flag); }},
      // Reference marks, entered from mode 3.
      {SignMode::ReferenceMarks, false, "Delete", SignMode::SignPlace, none,
       [this] {
         w().marks.returnMode = SignMode::SignPlace;
         w().marks.last = 0;
         w().marks.state[0] = 0;
       },
       [this] { EXPECT_EQ(2, w().marks.state[0]); }},
      {SignMode::ReferenceMarks, false, "Tab", SignMode::Signs, none,
       [this] {
         w().marks.returnMode = SignMode::SignPlace;
         w().marks.last = 0;
         w().marks.state[0] = 2;
       },
       [this] { EXPECT_EQ(0, w().marks.state[0]); }},
      {SignMode::ReferenceMarks, false, "Insert", SignMode::SignPlace, none,
       [this] { w().marks.returnMode = SignMode::SignPlace; }},

      // A scene object picked in the 3-D view.
      {SignMode::ObjectPick, false, "F12", SignMode::Idle},
      {SignMode::ObjectPicked, false, "Delete", SignMode::ObjectPicked, none, pickedSign,
       [this] { EXPECT_EQ(planedit::kDeleted, t.znak1[t.l_znak1].b); }},
      {SignMode::ObjectPicked, false, "F3", SignMode::SignMovePlace, none, pickedSign},
      {SignMode::ObjectPicked, false, "F2", SignMode::ObjectPicked, {-1}, pickedSign},
      {SignMode::ObjectPicked, false, "BackSpace", SignMode::ObjectPicked, none, pickedSign,
       [] { EXPECT_TRUE(ViewPickState::instance().selectionCancel); }},
      {SignMode::ObjectPicked, false, "F12", SignMode::Idle, none, pickedSign},
      {SignMode::SignMovePlace, false, "F12", SignMode::Idle},
      // A free object adjusted by the keys.
      {SignMode::ObjectAdjust, false, "Стрелки", SignMode::ObjectAdjust, none, previewing,
       [this] { EXPECT_NEAR(0.1, w().preview.dy, 1e-6); }},
      {SignMode::ObjectAdjust, false, "PgUp", SignMode::ObjectAdjust, none, previewing,
       [this] { EXPECT_NEAR(0.1, w().preview.dz, 1e-6); }},
      {SignMode::ObjectAdjust, false, "PgDn", SignMode::ObjectAdjust, none, previewing,
       [this] { EXPECT_NEAR(-0.1, w().preview.dz, 1e-6); }},
      {SignMode::ObjectAdjust, false, "( )", SignMode::ObjectAdjust, none, previewing,
       [this] { EXPECT_NEAR(1, w().preview.dAngle, 1e-6); }},
      {SignMode::ObjectAdjust, false, "[ ]", SignMode::ObjectAdjust, none, previewing,
       [this] { EXPECT_NEAR(90, w().preview.dAngle, 1e-6); }},
      {SignMode::ObjectAdjust, false, "< >", SignMode::ObjectAdjust, none, previewing,
       [this] { EXPECT_NEAR(0.1, w().preview.dScale, 1e-6); }},
      {SignMode::ObjectAdjust, false, "Tab", SignMode::ObjectAdjust, {95},
       [&] {
         previewing();
         ASSERT_TRUE(folder.write("kwb08par.out", objecttest::objectAnswer(3, "00002_booth.ive", 0, 1, 0)));
       }},
      {SignMode::ObjectAdjust, false, "F9", SignMode::SignConfirm, none,
       [&] {
         previewing();
         st().znFreePlacement = 1;
       },
       [this] { EXPECT_EQ(0, w().preview.flag); }},

      // Suspended signs.
      {SignMode::WireFirstPost, false, "F12", SignMode::Signs},
      {SignMode::WireSecondPost, false, "F12", SignMode::Signs},
      {SignMode::SuspendedSignChoice, false, "F5", SignMode::SuspendedSignChoice, none, [this] { dialog("kwb11.exe"); },
       [this] { EXPECT_TRUE(ran("kwb11.exe")) << "the suspended-sign dialog is shown"; }},
      {SignMode::SuspendedSignChoice, false, "F12", SignMode::Signs},
      {SignMode::SuspendedSignConfirm, false, "F2", SignMode::SuspendedSignSaved, none,
       [this] {
         w().line.seg = a;
         w().wire.signX = 50;
       },
       [this] {
         ASSERT_GE(t.l_znak1, 0);
         EXPECT_EQ(50.0f, t.znak1[t.l_znak1].x);
       }},
      {SignMode::SuspendedSignConfirm, false, "Tab", SignMode::SuspendedSignConfirm, none, {},
       [this] { EXPECT_NEAR(M_PI, std::fabs(w().wire.wireAngle), 1e-9); }},
      {SignMode::SuspendedSignConfirm, false, "F12", SignMode::Signs},
      {SignMode::SuspendedSignSaved, false, "Enter", SignMode::Signs},
      {SignMode::SuspendedSignSaved, false, "F4", SignMode::WireLine},

      // Street names.
      {SignMode::StreetNaming, false, "Enter", SignMode::StreetsNamed, none,
       [this] {
         t.stid[a] = -2;
         t.stid[b] = 5;
         t.l_stn = 0;
         dialog("kwm06.exe", "printf 'Main\\n' > kwb06.txt\n");
       },
       [this] {
         EXPECT_EQ(0, t.stid[a]);
         EXPECT_EQ(1, st().znStreetNameSel);
       }},
      {SignMode::StreetNaming, false, "Delete", SignMode::Idle, {39}, [this] { t.stid[a] = 0; },
       [this] { EXPECT_EQ(-1, t.stid[a]); }},
      // Leaving asks whether to wipe every name; no keeps them.
      {SignMode::StreetNaming, false, "F6", SignMode::Idle, {39},
       [this] {
         t.stid[a] = 0;
         answer = 0;
       },
       [this] { EXPECT_EQ(0, t.stid[a]); }},
      {SignMode::StreetsNamed, false, "F10", SignMode::MapLabels},
      {SignMode::StreetsNamed, false, "F2", SignMode::StreetsNamed, none, [this] { dialog("kwb07.exe"); },
       [this] { EXPECT_TRUE(ran("kwb07.exe")) << "the label dialog is shown"; }},
      {SignMode::StreetsNamed, false, "F9", SignMode::NamePlates},
      {SignMode::StreetsNamed, false, "F6", SignMode::Idle},
      {SignMode::MapLabels, false, "F11", SignMode::LabelRemove},
      {SignMode::MapLabels, false, "F12", SignMode::LabelChangePick},
      {SignMode::MapLabels, false, "Tab", SignMode::PlanView},
      {SignMode::MapLabels, false, "Delete", SignMode::StreetsNamed, {46}},
      {SignMode::MapLabels, false, "F6", SignMode::StreetsNamed},
      {SignMode::LabelRemove, false, "BackSpace", SignMode::LabelRemove, none,
       [this] {
         signedit::LabelWork& l = w().label;
         l.picked = true;
         l.segment = a;
         l.backup.f = 7;
         t.mn[a].f = -13;
       },
       [this] { EXPECT_EQ(7.0f, t.mn[a].f); }},
      {SignMode::LabelRemove, false, "F6", SignMode::MapLabels},
      {SignMode::LabelChangePick, false, "'+'", SignMode::LabelNewSegment},
      {SignMode::LabelChangePick, false, "F6", SignMode::MapLabels},
      {SignMode::LabelAdjust, false, "Стрелки", SignMode::LabelAdjust, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(1.0f, w().label.dy); }},
      {SignMode::LabelAdjust, false, "( )", SignMode::LabelAdjust, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(1.0f, w().label.dAngle); }},
      {SignMode::LabelAdjust, false, "< >", SignMode::LabelAdjust, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(1.0f, w().label.dSize); }},
      {SignMode::LabelAdjust, false, "Tab", SignMode::LabelAdjust, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(180.0f, w().label.dAngle); }},
      {SignMode::LabelAdjust, false, "F6", SignMode::LabelChangePick},
      {SignMode::LabelNewSegment, false, "F6", SignMode::LabelChangePick},
      {SignMode::PlanView, false, "F5", SignMode::PlanView, none,
       [this] {
         osg::ref_ptr<osg::Switch> sw = new osg::Switch;
         sw->setName("@sw005");
         sw->addChild(new osg::Group, true);
         root->addChild(sw.get());
       },
       [this] {
         ASSERT_TRUE(w().fkSwitch[0].valid());
         EXPECT_FALSE(w().fkSwitch[0]->getValue(0));
       }},
      {SignMode::PlanView, false, "F3", SignMode::PlanView, none, groundShown,
       [this] { EXPECT_EQ(1, countNamed(models.get(), "_fon_temp")); }},
      {SignMode::PlanView, false, "F4", SignMode::PlanView, none, groundShown,
       [this] { EXPECT_EQ(1, countNamed(models.get(), "_fon_temp")); }},
      {SignMode::PlanView, false, "Tab", SignMode::PlanView, none, {}, [this] { EXPECT_EQ(1, st().znAdviceShown); }},
      {SignMode::PlanView, false, "F6", SignMode::MapLabels},
      // The crossing's stretches are too short for a plate: it says so.
      {SignMode::NamePlates, false, "F8", SignMode::NamePlates, {52},
       [this] {
         t.stid[a] = 0;
         ASSERT_TRUE(kvo::writeFileAtomic("aux_file.x01", kvo1make::auxCrossingBytes({a, {1, 2, 3, 4, 5, 6}})));
       },
       [this] { EXPECT_TRUE(w().fkStabs.tAll.valid()); }},
      {SignMode::NamePlates, false, "Delete", SignMode::NamePlates, {54}, [this] { w().background.stabPlaced = true; },
       [this] { EXPECT_FALSE(w().background.stabPlaced); }},
      {SignMode::NamePlates, false, "F6", SignMode::StreetsNamed},

      // Routes, stops and their branches.
      {SignMode::StreetModes, false, "F2", SignMode::Routes, none, [this] { st().znRouteShowOn = 1; },
       [this] { EXPECT_EQ(0, st().znRouteShowOn); }},
      {SignMode::StreetModes, false, "F3", SignMode::Kiosks, none,
       [this] {
         enterKiosks();
         setMode(SignMode::StreetModes);
       },
       [this] { EXPECT_EQ(0, editor->handlerWork().kiosk.l_kio); }},
      {SignMode::StreetModes, false, "F4", SignMode::LampPick},
      {SignMode::StreetModes, false, "F5", SignMode::Marking},
      {SignMode::StreetModes, false, "F6", SignMode::DrawnLines},
      {SignMode::StreetModes, false, "F7", SignMode::Idle},
      {SignMode::StreetModes, false, "F8", SignMode::Stops, none, {}, [this] { EXPECT_EQ(1, st().znRouteShowOn); }},
      {SignMode::Routes, false, "F3", SignMode::RouteFirstStreet, none, {},
       [this] { EXPECT_FALSE(st().znMessageText.empty()); }},
      {SignMode::Routes, false, "F4", SignMode::RouteChangePick},
      {SignMode::Routes, false, "F2", SignMode::StreetModes},
      {SignMode::RouteStreetConfirm, false, "Enter", SignMode::RouteNextStreet, none,
       [this] {
         editor->handlerWork().route.current = 1;
         editor->handlerWork().route.selected = a;
       },
       [this] { EXPECT_TRUE(signedit::znSegmentHasRoute(t, false, a, 1)); }},
      {SignMode::RouteStreetConfirm, false, "BackSpace", SignMode::RouteFirstStreet},
      {SignMode::RouteNextStreet, false, "F3", SignMode::Routes, none, routeOnA,
       [this] { EXPECT_TRUE(signedit::znSegmentHasRoute(t, false, a, 1)); }},
      {SignMode::RouteChangePick, false, "F4", SignMode::Routes},
      {SignMode::RouteSegmentPicked, false, "Delete", SignMode::RouteChosen, none, routeOnA,
       [this] { EXPECT_FALSE(signedit::znSegmentHasRoute(t, false, a, 1)); }},
      {SignMode::RouteSegmentPicked, false, "BackSpace", SignMode::RouteChosen},
      {SignMode::Stops, false, "F3", SignMode::StopPlace, none, {}, [this] { EXPECT_EQ(1, st().znMode89Kind); }},
      {SignMode::Stops, false, "F4", SignMode::StopPlace, none, {}, [this] { EXPECT_EQ(2, st().znMode89Kind); }},
      {SignMode::Stops, false, "F5", SignMode::StopPlace, none, {}, [this] { EXPECT_EQ(3, st().znMode89Kind); }},
      {SignMode::Stops, false, "F6", SignMode::StopPlace, none, {}, [this] { EXPECT_EQ(4, st().znMode89Kind); }},
      {SignMode::Stops, false, "F8", SignMode::StopPlace, none, {}, [this] { EXPECT_EQ(20, st().znMode89Kind); }},
      {SignMode::Stops, false, "F7", SignMode::StopDeletePick},
      // Reached from 22 with F8: the routes it leads to are the tram routes.
      {SignMode::Stops, false, "F2", SignMode::Routes, none, [this] { st().znRouteShowOn = 1; },
       [this] { EXPECT_EQ(1, st().znRouteShowOn); }},
      {SignMode::Stops, false, "F12", SignMode::StreetModes},
      {SignMode::StopPlace, false, "F12", SignMode::Stops, none, [this] { st().znMode89Kind = 1; }},
      {SignMode::StopConfirm, false, "F2", SignMode::Stops, none, pendingStop,
       [this] {
         ASSERT_EQ(0, t.l_tas);
         EXPECT_EQ(0, t.tas[0].dbl);
       }},
      {SignMode::StopConfirm, false, "Enter", SignMode::Stops, none, pendingStop,
       [this] {
         ASSERT_EQ(0, t.l_tas);
         EXPECT_EQ(1, t.tas[0].dbl);
       }},
      {SignMode::StopConfirm, false, "F12", SignMode::Stops},
      {SignMode::StopDeletePick, false, "F12", SignMode::Stops},
      {SignMode::StopDeleteConfirm, false, "Delete", SignMode::Stops, none,
       [this] {
         t.tas[0] = planedit::StopEntry{1, 0, static_cast<std::int16_t>(a), 30, -10, 0, 0};
         t.l_tas = 0;
         editor->handlerWork().tasSelected = 0;
       },
       [this] { EXPECT_EQ(13, t.tas[0].tip); }},
      {SignMode::StopDeleteConfirm, false, "F12", SignMode::Stops},

      // Kiosks and posters.
      {SignMode::Kiosks, false, "F5", SignMode::KioskLanePoints},
      {SignMode::Kiosks, false, "F4", SignMode::KioskScenePreview, none, [this] { enterKiosks(); }},
      {SignMode::Kiosks, false, "Delete", SignMode::KioskDeleteArea},
      {SignMode::Kiosks, false, "F2", SignMode::Kiosks, none, [this] { dialog("notepad"); },
       [this] { EXPECT_TRUE(ran("notepad")); }},
      {SignMode::Kiosks, false, "F7", SignMode::Idle},
      {SignMode::KioskLanePoints, false, "F7", SignMode::Kiosks},
      {SignMode::KioskLanePreview, false, "Enter", SignMode::KioskLanePoints},
      {SignMode::KioskLanePreview, false, "F3", SignMode::KioskLanePreview, none,
       [this] {
         enterKiosks();
         ASSERT_TRUE(press(GA::KEY_F5));
         // The side of the road, the lane's start and its end.
         for (osg::Vec2d p : {osg::Vec2d(50, -10), osg::Vec2d(10, -5), osg::Vec2d(90, -5)})
           ASSERT_TRUE(click(p.x(), p.y()));
         ASSERT_EQ(SignMode::KioskLanePreview, mode());
       }},
      {SignMode::KioskLanePreview, false, "F7", SignMode::KioskLanePoints},
      {SignMode::KioskScenePreview, false, "Enter", SignMode::Idle},
      {SignMode::KioskScenePreview, false, "Delete", SignMode::Idle},
      {SignMode::KioskDeleteArea, false, "F7", SignMode::Kiosks},
      {SignMode::KioskDeleteConfirm, false, "Enter", SignMode::Kiosks},
      {SignMode::KioskDeleteConfirm, false, "F7", SignMode::Kiosks},

      // Street lamps: the lamp at (12, 34) picked and moved by clicks.
      {SignMode::LampPick, false, "F7", SignMode::Idle},
      {SignMode::LampPlace, false, "F7", SignMode::Idle},
      {SignMode::LampMoveConfirm, false, "Enter", SignMode::LampPick, none,
       [this] {
         setMode(SignMode::StreetModes);
         ASSERT_TRUE(press(GA::KEY_F4));
         ASSERT_EQ(SignMode::LampPick, mode());
         ASSERT_TRUE(click(12, 34));
         ASSERT_EQ(SignMode::LampPlace, mode());
         ASSERT_TRUE(click(20, 40));
         ASSERT_EQ(SignMode::LampMoveConfirm, mode());
       },
       [] {
         signedit::LampState lamps;
         ASSERT_TRUE(signedit::readFinari(lamps));
         EXPECT_EQ(20.0f, lamps.xfnr[0]);
         EXPECT_EQ(40.0f, lamps.yfnr[0]);
       }},
      {SignMode::LampMoveConfirm, false, "F7", SignMode::Idle},

      // Objects on the road.
      {SignMode::RoadObjects, false, "F3", SignMode::LaneObjects},
      {SignMode::RoadObjects, false, "F4", SignMode::BumpLine},
      {SignMode::RoadObjects, false, "F12", SignMode::Idle},
      {SignMode::LaneObjects, false, "F3", SignMode::LaneObjectLine},
      {SignMode::LaneObjects, false, "F4", SignMode::AutoSignObjectsLine},
      {SignMode::LaneObjects, false, "F5", SignMode::SignGroupLine},
      {SignMode::LaneObjects, false, "F12", SignMode::Idle},
      {SignMode::LaneObjectChoice, false, "F5", SignMode::LaneObjectChoice, none, [this] { dialog("kwb12.exe"); },
       [this] { EXPECT_TRUE(ran("kwb12.exe")) << "the object dialog is shown"; }},
      {SignMode::LaneObjectChoice, false, "F12", SignMode::Idle},
      {SignMode::LaneObjectConfirm, false, "F2", SignMode::LaneObjectSaved, none,
       [this] {
         w().line.seg = a;
         w().line.end = 1;
         w().curObjectNumber = 0;
       },
       [this] { EXPECT_EQ(0, t.l_rac); }},
      {SignMode::LaneObjectConfirm, false, "F12", SignMode::Idle},
      {SignMode::LaneObjectSaved, false, "Enter", SignMode::LaneObjectLine},
      {SignMode::LaneObjectSaved, false, "F4", SignMode::LaneObjectChoice},
      {SignMode::AutoSignObjectsConfirm, false, "F2", SignMode::AutoSignObjectsLine},
      {SignMode::AutoSignObjectsConfirm, false, "F12", SignMode::Idle},
      {SignMode::SignGroupConfirm, false, "F5", SignMode::SignGroupSignPlace, none,
       [this] { t.cms[t.l_cms + 1].k = 1; }},
      {SignMode::SignGroupConfirm, false, "Tab", SignMode::SignGroupConfirm, none, [this] { t.cms[t.l_cms + 1].k = 1; },
       [this] { EXPECT_NEAR(M_PI, std::fabs(t.cms[t.l_cms + 1].pa[0]), 1e-5); }},
      {SignMode::SignGroupConfirm, false, "F2", SignMode::Idle, none, [this] { t.cms[t.l_cms + 1].k = 2; },
       [this] { EXPECT_EQ(0, t.l_cms); }},
      {SignMode::SignGroupConfirm, false, "F12", SignMode::Idle},
      {SignMode::BumpConfirm, false, "F5", SignMode::BumpSignPlace},
      {SignMode::BumpConfirm, false, "F2", SignMode::Idle, none, {}, [this] { EXPECT_EQ(0, t.l_idn); }},
      {SignMode::BumpConfirm, false, "F12", SignMode::Idle},
      {SignMode::BumpSignConfirm, false, "F2", SignMode::Idle, none, {}, [this] { EXPECT_EQ(0, t.l_idn); }},
      {SignMode::BumpSignConfirm, false, "Tab", SignMode::BumpSignConfirm, none, {},
       [this] { EXPECT_NEAR(M_PI, std::fabs(t.idn[t.l_idn + 1].a), 1e-5); }},
      {SignMode::BumpSignConfirm, false, "F12", SignMode::Idle},

      // Marking and lanes.
      {SignMode::Marking, false, "F5", SignMode::StretchStartLine},
      {SignMode::Marking, false, "F6", SignMode::ToCrossingLine},
      {SignMode::Marking, false, "F7", SignMode::SegmentLine},
      {SignMode::Marking, false, "F8", SignMode::SplitLine},
      {SignMode::Marking, false, "F12", SignMode::Idle},
      {SignMode::StretchMarking, false, "F2", SignMode::StretchConfirm, none, stretchOnA},
      {SignMode::StretchEndsMarking, false, "F2", SignMode::StretchConfirm, none, stretchOnA},
      {SignMode::ToCrossingMarking, false, "F2", SignMode::ToCrossingConfirm, none, stretchOnA},
      {SignMode::SegmentMarking, false, "F2", SignMode::SegmentConfirm, none, stretchOnA},
      {SignMode::StretchConfirm, false, "Enter", SignMode::Idle, none,
       [&] {
         stretchOnA();
         w().laneCodeLetter = -1;
       }},
      {SignMode::ToCrossingConfirm, false, "Enter", SignMode::Idle, none,
       [&] {
         stretchOnA();
         w().laneCodeLetter = -1;
       }},
      {SignMode::SegmentConfirm, false, "Enter", SignMode::Idle, none,
       [&] {
         stretchOnA();
         w().laneCodeLetter = '|';
       },
       [this] { EXPECT_EQ(3, t.t2st[a]); }},
      {SignMode::SplitConfirm, false, "Enter", SignMode::Idle, none,
       [&] {
         stretchOnA();
         w().laneCodeLetter = -1;
       }},

      // Drawn lines.
      {SignMode::DrawnLines, false, "F2", SignMode::DrawnLineFirstPoint, none,
       [this] { dialog("kwb14.exe", "printf '2\\n' > kwb14.out\n"); }},
      {SignMode::DrawnLines, false, "F3", SignMode::DrawnLineFirstPoint, none,
       [this] { dialog("kwb16.exe", "printf '8\\n1\\n0\\n0\\n0\\n0\\n' > kwb16.out\n");},
       [this] { EXPECT_EQ(1, w().drawn.drwToLd2); }},
      {SignMode::DrawnLines, false, "F4", SignMode::DrawnLineDeletePick, none, {},
       [this] { EXPECT_EQ(1, w().drawnFile); }},
      {SignMode::DrawnLines, false, "F5", SignMode::DrawnLineDeletePick, none,
       [this] {
         std::string rec;
         kvo::ByteWriter out(rec);
         out.i16(9);
         out.zeros(10);
         for (float v : {0.f, 10.f, 50.f, 10.f}) out.f32(v);
         ASSERT_TRUE(folder.write("Scene000.ld2", rec));
       },
       [this] { EXPECT_EQ(2, w().drawnFile); }},
      {SignMode::DrawnLines, false, "F12", SignMode::Idle},
      {SignMode::DrawnLineFirstPoint, false, "F12", SignMode::Idle},
      {SignMode::DrawnLinePoints, false, "правая кнопка", SignMode::DrawnLineConfirm},
      {SignMode::DrawnLineConfirm, false, "Enter", SignMode::Idle, none,
       [this] {
         std::filesystem::remove("Scene000.ld1");
         signedit::DrawnLineState& d = w().drawn;
         d.drwKind = 2;
         d.drwCount = 1;
         d.drwX[1] = 0, d.drwY[1] = 10, d.drwX[2] = 50, d.drwY[2] = 10;
       },
       [this] { EXPECT_EQ(20u, folder.read("Scene000.ld1").size()); }},
      {SignMode::DrawnLineConfirm, false, "F12", SignMode::Idle},
      {SignMode::DrawnLineDeletePick, false, "F12", SignMode::Idle},
      {SignMode::DrawnLineDeleteConfirm, false, "Enter", SignMode::Idle, none,
       [&] {
         drawnRecordFile();
         w().drawnFile = 1;
         w().drawnDelChoice = 1;
       },
       [this] { EXPECT_EQ(0u, folder.read("Scene000.ld1").size()); }},
      {SignMode::DrawnLineDeleteConfirm, false, "F12", SignMode::Idle},

      // Other modes: buildings, billboards, trees.
      {SignMode::MoreModes, false, "F2", SignMode::StreetModes},
      {SignMode::MoreModes, false, "F3", SignMode::SceneryModes},
      {SignMode::MoreModes, false, "F12", SignMode::Idle},
      {SignMode::SceneryModes, false, "F2", SignMode::BuildingPick},
      {SignMode::SceneryModes, false, "F3", SignMode::Billboards, none, billboard},
      {SignMode::SceneryModes, false, "F4", SignMode::SegmentLine},
      {SignMode::SceneryModes, false, "F5", SignMode::TreeRowStart},
      {SignMode::SceneryModes, false, "F6", SignMode::TreeZonePick},
      {SignMode::SceneryModes, false, "F7", SignMode::SceneryModes, none, {},
       [this] { EXPECT_EQ(0, st().znMode94Hint); }},
      {SignMode::BuildingPick, false, "F12", SignMode::Idle},
      {SignMode::BuildingPicked, false, "F2", SignMode::BuildingStreetLine, none, [&] { building(0); },
       [this] { EXPECT_TRUE(w().line.firstPoint); }},
      {SignMode::BuildingPicked, false, "F12", SignMode::Idle},
      {SignMode::BuildingBinding, false, "F2", SignMode::BuildingPick, none, [&] { building(0); },
       [this] { EXPECT_EQ(a, t.bld[0].bstn); }},
      {SignMode::BuildingBinding, false, "F12", SignMode::Idle},
      {SignMode::Billboards, false, "F3", SignMode::BillboardLine},
      {SignMode::Billboards, false, "F4", SignMode::BillboardLine},
      {SignMode::Billboards, false, "F12", SignMode::SceneryModes},
      {SignMode::BillboardPicked, false, "F2", SignMode::BillboardPicked, none,
       [&] {
         billboard();
         dialog("kwb15.exe");
       },
       [this] { EXPECT_TRUE(ran("kwb15.exe")) << "the billboard dialog is shown"; }},
      {SignMode::BillboardPicked, false, "Delete", SignMode::Billboards, none, billboard,
       [this] { EXPECT_EQ(-1, t.abbi[0].g); }},
      {SignMode::BillboardPicked, false, "F12", SignMode::Billboards},
      {SignMode::TreeRowStart, false, "F2", SignMode::TreeRowStart, none,
       [this] {
         std::string answer;
         for (int i = 0; i < planedit::PlanTables::kFtSettings; ++i) answer += "7\\n";
         dialog("kwb17.exe", "printf '" + answer + "' > kwb17.out\n");
       },
       [this] { EXPECT_EQ(7, t.ftCur[0]); }},
      {SignMode::TreeRowStart, false, "F12", SignMode::SceneryModes},
      {SignMode::TreeRowConfirm, false, "Enter", SignMode::TreeRowStart, none, {}, [this] { EXPECT_EQ(0, t.l_ft); }},
      {SignMode::TreeRowConfirm, false, "правая кнопка", SignMode::TreeRowStart, none, {},
       [this] { EXPECT_EQ(0, t.l_ft); }},
      {SignMode::TreeRowConfirm, false, "F12", SignMode::SceneryModes},
      {SignMode::TreeZonePick, false, "F12", SignMode::SceneryModes},
      {SignMode::TreeZoneDeleteConfirm, false, "Enter", SignMode::TreeZonePick},
      {SignMode::TreeZoneDeleteConfirm, false, "F12", SignMode::SceneryModes},
  };
  // The lane and marking steps that only end: "(F12 - выход)" or cancel.
  for (SignMode m :
       {SignMode::StretchMarking, SignMode::StretchConfirm, SignMode::SegmentTableFull, SignMode::StretchBroken,
        SignMode::MarkingPresent, SignMode::ChangeImpossible, SignMode::StretchEndsMarking, SignMode::StretchTooShort,
        SignMode::ToCrossingMarking, SignMode::NoCrossingEnd, SignMode::ToCrossingConfirm, SignMode::SegmentMarking,
        SignMode::SegmentConfirm, SignMode::WholeSegmentOnly, SignMode::SplitConfirm})
    rows.push_back(modeOnly(m, "F12", SignMode::Idle));
  // The lane dialog of F3 is shown in each lane mode.
  for (SignMode m :
       {SignMode::StretchMarking, SignMode::StretchEndsMarking, SignMode::ToCrossingMarking, SignMode::SegmentMarking})
    rows.push_back({m, false, "F3", m, none, [this, stretchOnA] {
                      stretchOnA();
                      dialog("kwb13.exe");
                    },
                    [this] { EXPECT_TRUE(ran("kwb13.exe")) << "the lane dialog is shown"; }});

  // Every key a prompt names has its row, and every row's key is named by
  // its mode's prompt.
  std::set<std::string> covered;
  for (const Row& r : rows) covered.insert(std::to_string(modeNumber(r.mode)) + (r.alt ? "+" : "") + " " + r.key);
  std::set<std::string> promised;
  for (int n = 0; n <= 113; ++n) {
    const SignMode m = static_cast<SignMode>(n);
    for (bool alt : {false, true}) {
      if (alt && !hasAlternative(m)) continue;
      for (const std::string& k : promisedKeys(promptText(shownState(m, alt))))
        promised.insert(std::to_string(n) + (alt ? "+" : "") + " " + k);
    }
  }
  for (const std::string& p : promised) EXPECT_TRUE(covered.count(p)) << "no row for the prompt's " << p;
  for (const std::string& c : covered) EXPECT_TRUE(promised.count(c)) << "the prompt does not name " << c;

  for (const Row& r : rows) {
    for (int key : {keyCode(r.key), int(GA::KEY_KP_Enter)}) {
      if (key == GA::KEY_KP_Enter && std::string(r.key) != "Enter") continue;
      SCOPED_TRACE(std::to_string(modeNumber(r.mode)) + (r.alt ? " (free placement) " : " ") + r.key +
                   (key == GA::KEY_KP_Enter ? " on the keypad" : ""));
      run(r, key);
    }
  }
}

// The drawn line as its prompts lead: the first point, the next points, the
// right button ends the line and Enter (either one) stores it. Return
// before the right button is not offered and changes nothing.
TEST_F(PromptKeys, ADrawnLineEndsWithTheRightButtonAndIsStoredByEitherEnter) {
  for (int enter : {int(GA::KEY_Return), int(GA::KEY_KP_Enter)}) {
    SCOPED_TRACE(enter);
    fresh();
    std::filesystem::remove("Scene000.ld1");
    dialog("kwb14.exe", "printf '2\\n' > kwb14.out\n");
    for (int key : {GA::KEY_F7, GA::KEY_F2, GA::KEY_F6, GA::KEY_F2}) ASSERT_TRUE(press(key));
    ASSERT_EQ(SignMode::DrawnLineFirstPoint, mode());
    EXPECT_EQ(TukSysClass::prompt(207), shown("sovet"));
    EXPECT_TRUE(press(enter));
    EXPECT_EQ(SignMode::DrawnLineFirstPoint, mode());
    ASSERT_TRUE(click(10, 20));
    ASSERT_EQ(SignMode::DrawnLinePoints, mode());
    EXPECT_EQ(TukSysClass::prompt(208), shown("sovet"));
    ASSERT_TRUE(click(50, 20));
    ASSERT_TRUE(click(90, 30));
    EXPECT_TRUE(press(enter));
    EXPECT_EQ(SignMode::DrawnLinePoints, mode()) << "the line goes on until the right button";
    EXPECT_FALSE(kvo::fileExists("Scene000.ld1"));
    ASSERT_TRUE(click(95, 30, GA::RIGHT_MOUSE_BUTTON));
    ASSERT_EQ(SignMode::DrawnLineConfirm, mode());
    EXPECT_EQ(TukSysClass::prompt(209), shown("sovet"));
    EXPECT_TRUE(press(enter));
    EXPECT_EQ(SignMode::Idle, mode());
    const std::string bytes = folder.read("Scene000.ld1");
    ASSERT_EQ(40u, bytes.size()) << "two records, one for each stretch of the line";
    kvo::ByteReader in(bytes);
    EXPECT_EQ(2, in.i16());
    in.skip(2);
    EXPECT_EQ(10.0f, in.f32());
    EXPECT_EQ(20.0f, in.f32());
    EXPECT_EQ(50.0f, in.f32());
    EXPECT_EQ(20.0f, in.f32());
    EXPECT_TRUE(takeBoxes().empty());
  }
}

// A stop as its prompts lead: its kind, then a line from its place across
// the street. The first click only starts the line; the second finds the
// street. F2 stores one stop, Enter (either one) a pair across the street.
TEST_F(PromptKeys, AStopIsPlacedWithTheLineItsPromptAsksFor) {
  fresh();
  for (int key : {GA::KEY_F7, GA::KEY_F2, GA::KEY_F8}) ASSERT_TRUE(press(key));
  ASSERT_EQ(SignMode::Stops, mode());
  ASSERT_TRUE(press(GA::KEY_F3));
  ASSERT_EQ(SignMode::StopPlace, mode());
  EXPECT_EQ(TukSysClass::prompt(230), shown("znakmode"));
  ASSERT_TRUE(click(30, -10));
  EXPECT_EQ(SignMode::StopPlace, mode());
  EXPECT_TRUE(editor->getHUD()->isRubberBand()) << "the line is drawn from the stop's place";
  EXPECT_EQ(-1, t.l_tas);
  ASSERT_TRUE(click(30, 10));
  ASSERT_EQ(SignMode::StopConfirm, mode());
  EXPECT_EQ(TukSysClass::prompt(235), shown("znakmode"));
  ASSERT_TRUE(press(GA::KEY_F2));
  EXPECT_EQ(SignMode::Stops, mode());
  ASSERT_EQ(0, t.l_tas);
  EXPECT_EQ(a, t.tas[0].nst);
  EXPECT_EQ(1, t.tas[0].tip);
  EXPECT_EQ(0, t.tas[0].dbl);
  EXPECT_FLOAT_EQ(30, t.tas[0].x1);
  EXPECT_FLOAT_EQ(-10, t.tas[0].y1);

  ASSERT_TRUE(press(GA::KEY_F4));
  ASSERT_TRUE(click(60, 90));
  ASSERT_TRUE(click(60, 110));
  ASSERT_EQ(SignMode::StopConfirm, mode());
  ASSERT_TRUE(press(GA::KEY_KP_Enter));
  EXPECT_EQ(SignMode::Stops, mode());
  ASSERT_EQ(1, t.l_tas);
  EXPECT_EQ(b, t.tas[1].nst);
  EXPECT_EQ(2, t.tas[1].tip);
  EXPECT_EQ(1, t.tas[1].dbl);
  EXPECT_FLOAT_EQ(60, t.tas[1].x2);
  EXPECT_FLOAT_EQ(110, t.tas[1].y2);
  EXPECT_TRUE(takeBoxes().empty());
}

// The sign steps end with the keys their prompts name: BackSpace takes the
// mark back, F3 leaves for the signs' menu and F12 leaves that. Neither Esc
// nor F12 is a step of their own.
TEST_F(PromptKeys, AnAuthorLeavesTheSignStepsByTheKeysTheirPromptsName) {
  fresh();
  ASSERT_TRUE(press(GA::KEY_F3));
  ASSERT_TRUE(press(GA::KEY_F3));
  ASSERT_EQ(SignMode::SignPlace, mode());
  ASSERT_TRUE(click(50, -8));
  ASSERT_TRUE(click(50, 8));
  ASSERT_EQ(SignMode::SignChoice, mode());
  EXPECT_EQ(TukSysClass::prompt(16), shown("sovet"));
  EXPECT_FALSE(send(planeviewtest::key(GA::KEYDOWN, GA::KEY_Escape, ++time)));
  EXPECT_TRUE(press(GA::KEY_F12));
  EXPECT_EQ(SignMode::SignChoice, mode());
  ASSERT_TRUE(press(GA::KEY_BackSpace));
  EXPECT_EQ(SignMode::SignPlace, mode());
  EXPECT_EQ(0, editor->getPlacedMarkCount());
  EXPECT_EQ(TukSysClass::prompt(14), shown("sovet"));
  ASSERT_TRUE(press(GA::KEY_F3));
  EXPECT_EQ(SignMode::Signs, mode());
  ASSERT_TRUE(press(GA::KEY_F12));
  EXPECT_EQ(SignMode::Idle, mode());
  EXPECT_TRUE(takeBoxes().empty());
}

}  // namespace prompt_keys_test
