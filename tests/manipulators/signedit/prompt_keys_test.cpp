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
#include <scene/LampRecord.h>

#include "object_library_fixture.h"
#include "planedit_fixture.h"
#include "planeview_fixture.h"
#include "sign_editor_view.h"
#include "test_util.h"

namespace prompt_keys_test {

using GA = osgGA::GUIEventAdapter;
using planeviewtest::countNamed;
using planeviewtest::Event;

// The keys and buttons a prompt text names, as it names them.
std::set<std::string> promisedKeys(const std::string& text) {
  // A set, so a key named in both title and advice counts once and the result compares directly
  // with another set, whatever order the prompt uses.
  std::set<std::string> keys;
  // Steps from one capital F to the next. For "F12" the digits end at j = i + 3 and "F12" is kept
  // whole, so it is never mistaken for F1. The search starts again one character after the F, and
  // find returns npos once that start passes the end of the text.
  for (std::size_t i = 0; (i = text.find('F', i)) != std::string::npos; ++i) {
    std::size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // At least one digit must follow, so a capital F in an ordinary word is no key.
    if (j > i + 1) keys.insert(text.substr(i, j - i));
  }
  // These names are looked up as exact substrings, with case and inner spaces. A prompt that wrote
  // "()" or "стрелки" would not count as naming the key, and its row in the table test would then
  // fail as not named by the prompt.
  for (const char* word : {"Enter", "Esc", "Delete", "Insert", "Tab", "BackSpace", "Стрелки", "PgUp", "PgDn",
                           "( )", "[ ]", "< >", "'+'", "правая кнопка"})
    if (text.find(word) != std::string::npos) keys.insert(word);
  return keys;
}

// The key code of a named key (0 for the right button, which is a click).
int keyCode(const std::string& key) {
  // "F12" gives KEY_F1 + 12 - 1, which relies on the function keys having consecutive codes. The
  // size test comes first so that key[1] exists.
  if (key.size() > 1 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1])))
    return GA::KEY_F1 + std::stoi(key.substr(1)) - 1;
  // An "Enter" row starts from Return. The loop that runs the rows adds the keypad code as a
  // second pass.
  if (key == "Enter") return GA::KEY_Return;
  if (key == "Delete") return GA::KEY_Delete;
  if (key == "Insert") return GA::KEY_Insert;
  if (key == "Tab") return GA::KEY_Tab;
  if (key == "BackSpace") return GA::KEY_BackSpace;
  // One key stands for the group, here the up arrow, so the rows for arrows expect a change in dy
  // alone.
  if (key == "Стрелки") return GA::KEY_Up;
  if (key == "PgUp") return GA::KEY_Page_Up;
  if (key == "PgDn") return GA::KEY_Page_Down;
  // A paired name is pressed by one of its two characters, and the sign of the value a row expects
  // follows from which one: '(' and '[' turn by a positive angle, and '>' is the second of its
  // pair and enlarges.
  if (key == "( )") return '(';
  if (key == "[ ]") return '[';
  if (key == "< >") return '>';
  if (key == "'+'") return '+';
  // Any name not listed above also ends here, and run() turns 0 into a right click. A new key name
  // therefore needs its line in this function as well as in promisedKeys, or its row clicks where
  // it should press.
  return 0;
}

// The state a mode's prompt is shown in: free placement for the sign modes
// when alt is set; the naming mode 9 is only reached with every street
// named, mode 8 only without.
signedit::SignEditorState shownState(int mode, bool alt) {
  signedit::SignEditorState s;
  s.znMode = mode;
  s.znFreePlacement = alt ? 1 : 0;
  s.znStreetNameSel = mode == 9 ? 1 : 0;
  // Gives the prompt of mode 89 a definite kind to be built from. The Esc test overwrites it to go
  // through the other kinds.
  s.znMode89Kind = 1;
  return s;
}

// The newline keeps title and advice apart, so the end of one and the start of the other cannot
// run together into a key name such as an "F" followed by a digit.
std::string promptText(const signedit::SignEditorState& s) {
  const signedit::Prompt p = signedit::znPromptFor(s);
  return p.title.text + "\n" + p.advice.text;
}

// These modes are looked at twice, with and without free placement, and their second set of keys
// is filed under "3+", "5+" and "6+". A row with alt set for another mode would fail the table's
// reverse check until that mode is added here.
bool hasAlternative(int mode) { return mode == 3 || mode == 5 || mode == 6; }

// One promise of a prompt: in mode (with free placement when alt), the
// named key leaves mode `after`, shows the numbered boxes given (-1 a box
// without a number) and passes check.
struct Row {
  int mode;
  bool alt;
  const char* key;
  int after;
  // Compared as a whole with the boxes taken after the key, in order. The empty default is thus a
  // demand that no box appears, not a lack of interest in boxes.
  std::vector<int> boxes = {};
  // setup runs after the row's mode has been set, so it may replace that mode and walk the editor
  // there by keys and clicks. check runs after the mode and the boxes have been compared. Either
  // may be left empty.
  std::function<void()> setup = {}, check = {};
};

class PromptKeys : public plantest::PlanTest, protected signtest::EditorView {
 protected:
  // The base class goes first because the steps below use relative paths and need the working
  // folder to be the current directory already.
  void SetUp() override {
    PlanTest::SetUp();
    std::filesystem::create_directory("_kvo_data");
    // Each name gets a small generated shape of its own, so models can be loaded without the real
    // ones. osgDB picks the writer by the .ive extension.
    for (const char* model : {"zn_stolb", "tmpstolb", "zntest", "tastop_t", "tastop_a", "tadvor", "tastop_d",
                              "zn1metka", "zn1mark1", "edtmetka", "X-zero", "mark20bbi", "mark30bbi", "mark40bbi"}) {
      osg::ref_ptr<osg::Geode> g = planedit::getMouseGeode(0, 0, 1, 1);
      ASSERT_TRUE(osgDB::writeNodeFile(*g, std::string("_kvo_data/") + model + ".ive")) << model;
    }
    // One street lamp, at (12, 34).
    kvo1make::LampRecord lamp;
    // The row for mode 39 clicks exactly this place to pick the lamp, so the two must change
    // together.
    lamp.x = 12;
    lamp.y = 34;
    ASSERT_TRUE(folder.write("Scene000.fnr", kvo1make::encodeLamps({lamp})));
    // One billboard picture of each kind and size.
    for (const char* kind : {"a", "t", "g"})
      for (const char* size : {"20", "30", "40"})
        ASSERT_TRUE(folder.write(std::string("_kvo_data/bbi/d/") + kind + "/" + size + "/00001.ive", ""));
    // The object libraries' settings: library folders on drive D.
    ASSERT_TRUE(folder.write("__monitor.txt", "1\n1\n0\n"));
  }
  // ViewPickState is one object shared by the whole process. Without the reset, a selection left
  // by this test would still be there for the next one, pointing at nodes of a scene that is gone.
  // The base class is torn down last, after everything that was built on its folder.
  void TearDown() override {
    library.reset();
    objecttest::uninstall();
    ViewPickState::instance().reset();
    PlanTest::TearDown();
  }

  // Two unnamed streets, a = (0, 0)-(100, 0) and b = (0, 100)-(100, 100),
  // and a fresh editor over them at home, past its first frame.
  void fresh() {
    // The library of the previous row goes before a new installation is made in the same folder.
    library.reset();
    ASSERT_TRUE(objecttest::installIn(folder));
    // Replaces the whole plan, so entries stored by an earlier row do not shift the indexes later
    // rows check. The l_ fields the rows look at hold the index of the last entry: -1 is an empty
    // table and 0 means one entry.
    t = planedit::PlanTables();
    a = addSegment(0, 0, 100, 0);
    b = addSegment(0, 100, 100, 100);
    // -1 is a street without a name. Rows that need a named street put an index of 0 or more here
    // themselves.
    t.stid[a] = t.stid[b] = -1;
    ViewPickState::instance().reset();
    openOverGround();
    frame();
    frame();
    // Throws away whatever boxes opening the editor may have raised, so that a test sees its own
    // alone.
    takeBoxes();
    // The reply given to a question box, 1 for yes. It is set again for each fresh editor because
    // the row that leaves mode 8 without wiping the names changes it to 0.
    answer = 1;
    rightAt = {60, 40};
  }
  // Each event gets a time one greater than the last, so events reach the editor in strictly
  // rising time.
  void frame() { send(planeviewtest::frame(++time)); }
  // The result tells whether the editor took the press. The release is sent as well, to complete
  // the keystroke, but its result is dropped.
  bool press(int key) {
    const bool taken = send(planeviewtest::key(GA::KEYDOWN, key, ++time));
    send(planeviewtest::key(GA::KEYUP, key, ++time));
    return taken;
  }
  // Takes a place in plan coordinates and lets win() turn it into window coordinates, so the rows
  // can speak in street coordinates such as (50, -8).
  bool mouseAt(GA::EventType type, double x, double y, int button = GA::LEFT_MOUSE_BUTTON) {
    const osg::Vec2f p = win(x, y);
    Event e = planeviewtest::mouse(type, p.x(), p.y(), ++time);
    e->setButton(button);
    return send(e);
  }
  // Sends a button release with no push before it. A step that needs the push, such as the start
  // of the crossing rectangle, has to send it through mouseAt().
  bool click(double x, double y, int button = GA::LEFT_MOUSE_BUTTON) { return mouseAt(GA::RELEASE, x, y, button); }
  // Writes the mode straight into the state, so nothing that a key does on its way into the mode
  // has happened. A row that depends on such work either fills in the fields by hand or enters the
  // mode by its keys. Free placement is cleared unless asked for, which also undoes what an
  // earlier step of the same setup had chosen.
  void setMode(int m, bool alt = false) {
    signedit::SignEditorState& s = editor->state();
    s.znMode = s.znLastMode = m;
    s.znFreePlacement = alt ? 1 : 0;
    if (m == 9) s.znStreetNameSel = 1;
  }
  int mode() const { return editor->state().znMode; }
  signedit::SignEditorState& st() { return editor->state(); }
  signedit::SignWork& w() { return editor->work(); }
  // A dialog program of the working folder: a script doing body, which
  // first leaves the mark "ran-<name>".
  void dialog(const std::string& name, const std::string& body = "") {
    // The mark of an earlier run has to go first, since the folder is shared by the rows and ran()
    // would otherwise report a dialog that was not started this time. Removing a file that does
    // not exist is no error here.
    std::filesystem::remove("ran-" + name);
    // ": >" in the shell creates an empty file. It comes before body, so the mark is there even
    // when body fails. A "\\n" in body reaches the script as \n, which printf there turns into a
    // line end.
    ASSERT_TRUE(folder.write(name, "#!/bin/sh\n: > ran-" + name + "\n" + body));
    // A newly written file is not executable, and without this bit the program could not be
    // started.
    ASSERT_EQ(chmod(name.c_str(), 0755), 0);
  }
  static bool ran(const std::string& name) { return kvo::fileExists("ran-" + name); }
  // A kiosk library (one kiosk, one poster) and the kiosk mode entered from
  // the routes' menu, as an author enters it.
  void enterKiosks() {
    // 1 is the kiosk and 2 the poster. For n = 1 the shape goes to
    // drive_d/dat_qvkvo/kvo_ive/kvo_nob01/00001kio.ive, for n = 2 to kvo_nob02/00001afs.ive, and
    // _p_nob01.txt and _p_nob02.txt name drive D for them.
    for (int n : {1, 2}) {
      const std::string dir = "drive_d/dat_qvkvo/kvo_ive/kvo_nob0" + std::to_string(n) + "/";
      ASSERT_TRUE(folder.write("_p_nob0" + std::to_string(n) + ".txt", "D\n"));
      std::filesystem::create_directories(folder / dir);
      osg::ref_ptr<osg::Geode> g = planedit::getMouseGeode(0, 0, n == 1 ? 4 : 2.5, n == 1 ? 2 : 0.4);
      ASSERT_TRUE(osgDB::writeNodeFile(*g, folder / (dir + (n == 1 ? "00001kio.ive" : "00001afs.ive"))));
    }
    // Goes through 22 and F3 instead of setting mode 30, because the key press is what makes the
    // editor take in the library files just written.
    setMode(22);
    ASSERT_TRUE(press(GA::KEY_F3));
    ASSERT_EQ(30, mode());
  }
  // A line the head-up display shows after a frame: "znakmode" the
  // title, "sovet" the advice.
  std::string shown(const char* line) {
    // A frame has to pass before the text is read, as the display shows a new prompt only after
    // one. A line the display does not have reads as an empty string.
    frame();
    osgText::Text* text = editor->getHUD()->getText(line);
    return text ? text->getText().createUTF8EncodedString() : "";
  }

  // Runs one row from a fresh editor with the key given (Return or keypad
  // Enter for an "Enter" row).
  void run(const Row& r, int key) {
    // Starting over for each row keeps the rows independent: each may leave the editor in any mode
    // and the plan in any state.
    fresh();
    setMode(r.mode, r.alt);
    // A failed ASSERT inside a setup ends that lambda alone. run() still presses the key
    // afterwards, so the first failure reported for a row is the one to read and those after it
    // may just follow from it.
    if (r.setup) r.setup();
    // Boxes raised while setup walked the editor to its mode are not the row's. From here on, what
    // is collected comes from the key under test.
    takeBoxes();
    if (key == 0) {
      EXPECT_TRUE(click(rightAt.x(), rightAt.y(), GA::RIGHT_MOUSE_BUTTON));
    } else {
      EXPECT_TRUE(press(key)) << "the key is the editor's";
    }
    EXPECT_EQ(r.after, mode());
    // Taken before check runs, so events a check sends cannot add to the row's list.
    EXPECT_EQ(r.boxes, takeBoxes());
    if (r.check) r.check();
  }

  int a = 0, b = 0;
  // Where run() clicks for a right-button row. It is a member so that a setup can move it before
  // the click.
  osg::Vec2d rightAt;
  // Owned by the fixture because a setup creates it and the key that uses it is pressed after that
  // setup has returned.
  std::unique_ptr<objecttest::ObjectLibrary> library;
  // fresh() does not set it back, so time goes on rising from one editor to the next.
  double time = 0.0;
};

// The two tables that the other tests rest on are themselves checked here: a name that
// promisedKeys() missed would let a prompt's key go without a row and without a failure.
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
  for (int m = 0; m <= 113; ++m) {
    // Two bits give the four cases. Bit 0 is free placement, and bit 1 sets the street-name choice
    // and the route display together, so variant 2 is both of those without free placement and
    // variant 3 is all three.
    for (int variant = 0; variant < 4; ++variant) {
      signedit::SignEditorState s = shownState(m, variant & 1);
      // Replaces the value shownState() chose by mode, so mode 9 is also looked at without it and
      // the other modes with it.
      s.znStreetNameSel = variant >> 1;
      s.znRouteShowOn = variant >> 1;
      // The same five kinds that F3, F4, F5, F6 and F8 choose in mode 88. A kind added there
      // belongs in this list too.
      for (int kind : {1, 2, 3, 4, 20}) {
        s.znMode89Kind = static_cast<unsigned char>(kind);
        EXPECT_EQ(0u, promisedKeys(promptText(s)).count("Esc")) << "mode " << m;
      }
    }
  }
  // The first half reads prompts without an editor. This half sends the key to a live one and goes
  // through the same modes.
  fresh();
  for (int m = 0; m <= 113; ++m) {
    setMode(m, m == 5 || m == 6);
    // send() returning false means the event was not taken, which leaves it to the handlers after
    // the editor.
    EXPECT_FALSE(send(planeviewtest::key(GA::KEYDOWN, GA::KEY_Escape, ++time))) << "mode " << m;
    EXPECT_EQ(m, mode());
  }
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(PromptKeys, EveryKeyAPromptNamesDoesWhatThePromptSays) {
  const auto none = std::vector<int>{};
  // Shorthand for a row that ends in a mode without boxes, preparation or further check. It serves
  // the loop that adds F12 to the lane modes.
  const auto modeOnly = [](int m, const char* key, int after) { return Row{m, false, key, after}; };
  // A pending sign on the street a: at (50, -8), its direction across a.
  const auto pendingSign = [this] {
    // The state two clicks would leave, written by hand. The line from (50, -8) to (50, 8) crosses
    // the street at y = 0 and points straight along +y, hence the angle of 90. The row for Tab
    // expects 270, which is 90 + 180.
    st().znSignKind = 1;
    st().znSignPlaced = 1;
    st().znSignSegment = a;
    st().znSignX = 50;
    st().znSignY = -8;
    st().znSignDirX = 50;
    st().znSignDirY = 8;
    // One of the model names that SetUp writes, so the sign has a file to load.
    st().znCurSignName = "zntest";
    st().znCurSignGroup = 1;
    st().znCurSignIndex = 1;
    st().znSignAngle = 90;
  };
  // A mark placed as an author places it in mode 3: one click for a free
  // object, the place and the direction across the street for a sign.
  const auto placedMark = [this](bool free) {
    // Replaces the mode 5 that run() has set: the editor has to count a real mark for BackSpace to
    // take back, and just clicks in mode 3 make one. The clicks themselves lead on to mode 5.
    setMode(3, free);
    st().znSignKind = 1;
    ASSERT_TRUE(click(50, -8));
    if (!free) {
      ASSERT_TRUE(click(50, 8));
    }
    ASSERT_EQ(5, mode());
    ASSERT_EQ(1, editor->getPlacedMarkCount());
  };
  const auto previewing = [this] {
    w().preview.flag = 1;
    w().preview.node = new osg::MatrixTransform;
    w().preview.baseScale = 1;
  };
  // Gives the street a route and selects both. The row for mode 26 expects route 1 to be still
  // there after F3, and the one for mode 29 expects it gone after Delete.
  const auto routeOnA = [this] {
    signedit::RouteState& r = editor->handlerWork().route;
    r.current = 1;
    r.selected = a;
    ASSERT_TRUE(signedit::v_fill_qw5s(t, a, 1001));
  };
  // Adds a sign to the table and selects a node that carries its number: nom is 3 and the node's
  // name ends in 00003. The two have to agree, since Delete is then expected to mark this very
  // row. The row stays in the table with b set to kDeleted, so the last index does not go back.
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
  // The state after both clicks of a stop: the line runs from (30, -10) to (30, 10) and meets the
  // street at (30, 0), the point stored as its axis. F2 and Enter both start from here and differ
  // in the dbl they store, 0 or 1.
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
  // Both ends lie on the same street, at x = 20 and x = 80 on its axis, so the stretch is well
  // inside the 100 units of its length.
  const auto stretchOnA = [this] {
    signedit::LinePick& l = w().line;
    l.seg = l.seg2 = a;
    l.end = 1;
    l.end2 = 2;
    l.cx = 20, l.cy = 0, l.refX = 80, l.refY = 0;
  };
  // One billboard in row 0, already selected. Its 20, 'a' and 1 match the picture a/20/00001.ive
  // that SetUp creates.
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
  // The argument is the street the building already has, while line.seg is the one newly picked.
  // Since it takes an argument, rows call it from a lambda of their own.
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
    // The scene's root takes a reference to the switch when it is added, so it outlives this local
    // pointer.
    osg::ref_ptr<osg::Switch> sw = new osg::Switch;
    sw->setName("@sw001");
    sw->addChild(new osg::Group, true);
    root->addChild(sw.get());
    w().background.groundShown = true;
  };
  // One record of 20 bytes: a two-byte number, two zero bytes and four floats of four bytes each,
  // for the two ends of a stretch. The tests of stored lines count on the same size.
  const auto drawnRecordFile = [this] {
    std::string rec;
    kvo::ByteWriter out(rec);
    out.i16(2);
    out.zeros(2);
    for (float v : {0.f, 10.f, 50.f, 10.f}) out.f32(v);
    ASSERT_TRUE(folder.write("Scene000.ld1", rec));
  };

  // Many rows hold lambdas that capture the helpers above by reference, so the table may not
  // outlive this function. The order of rows does not matter to the result, as each starts from a
  // fresh editor.
  std::vector<Row> rows = {
      // Idle.
      {0, false, "F1", 0, {-1}},
      {0, false, "F2", 21},
      {0, false, "F3", 20},
      {0, false, "F4", 45},
      {0, false, "F5", 3, none, {}, [this] { EXPECT_EQ(1, st().znFreePlacement); }},
      {0, false, "F6", 8},
      {0, false, "F7", 93},
      {0, false, "F8", 18, none, {}, [] { EXPECT_TRUE(ViewPickState::instance().objectPickEnabled); }},

      // Traffic lights: the crossing rectangle and its cancel.
      {21, false, "F2", 2, none, {}, [this] { EXPECT_TRUE(editor->getCrossingRectangle()); }},
      {21, false, "F12", 0},
      // A scene whose light file is of another kind gets no rectangle: F2
      // is then the way back.
      {2, false, "F2", 21, none,
       [this] {
         // Set before F2 is pressed, because it is that press which decides between a rectangle
         // and box 100.
         t.lightsFromFile = true;
         setMode(21);
         ASSERT_TRUE(press(GA::KEY_F2));
         ASSERT_EQ(2, mode());
         // Taking the box here also removes it from the list, so the row's own second F2 is judged
         // without it.
         ASSERT_EQ(std::vector<int>{100}, takeBoxes());
         ASSERT_FALSE(editor->getCrossingRectangle());
       }},
      {2, false, "правая кнопка", 0, none,
       [this] {
         // The rectangle is switched on and a corner pressed, so the right button has a drawing in
         // progress to cancel.
         editor->setCrossingRectangle(true);
         ASSERT_TRUE(mouseAt(GA::PUSH, 10, 10));
       },
       [this] { EXPECT_FALSE(editor->getCrossingRectangle()); }},

      // Signs.
      {20, false, "F3", 3, none, {}, [this] { EXPECT_EQ(1, st().znSignKind); }},
      {20, false, "F4", 36, none, [this] { dialog("kwb11.exe"); }},
      {20, false, "Insert", 7, none, {}, [this] { EXPECT_EQ(20, w().marks.returnMode); }},
      {20, false, "Delete", 20, {114, 115}, {}, [this] { EXPECT_EQ(-1, t.l_znak1); }},
      {20, false, "F12", 0},
      {3, false, "F3", 20},
      {3, true, "F5", 0, none, [this] { st().znSignKind = 1; }, [this] { EXPECT_EQ(0, st().znFreePlacement); }},
      {5, false, "F5", 5, none,
       [&] {
         pendingSign();
         dialog("kwb04.exe");
       },
       [this] { EXPECT_TRUE(ran("kwb04.exe")) << "the sign dialog is shown"; }},
      {5, false, "BackSpace", 3, none, [&] { placedMark(false); },
       [this] { EXPECT_EQ(0, editor->getPlacedMarkCount()); }},
      {5, true, "F8", 6, none,
       [this] {
         // The library holds one object, and its dialog answers with that object's name. F8 is
         // then expected to load it and show it as a preview.
         library = std::make_unique<objecttest::ObjectLibrary>(folder, 3, "00002_booth.ive");
         library->dialog(objecttest::objectAnswer(3, "00002_booth.ive", 30, 1, 0));
         st().znSignX = 40;
         st().znSignY = 50;
       },
       [this] { EXPECT_TRUE(w().preview.node.valid()); }},
      {5, true, "BackSpace", 3, none, [&] { placedMark(true); }},
      {6, false, "Enter", 3, none, pendingSign,
       [this] {
         // A fatal check, since an index of -1 in the next line would read before the start of the
         // table.
         ASSERT_GE(t.l_znak1, 0);
         EXPECT_EQ(50.0f, t.znak1[t.l_znak1].x);
       }},
      {6, false, "Tab", 6, none, pendingSign,
       [this] {
         EXPECT_EQ(270.0, st().znSignAngle);
         // rfind with position 0 can match at the start alone, so 0 here means that the name
         // begins with "v~ZNS".
         EXPECT_EQ(0u, w().curObjectName.rfind("v~ZNS", 0));
       }},
      {6, false, "Insert", 6, none, pendingSign, [this] { EXPECT_EQ(-1, st().znPendingPoleKind); }},
      {6, false, "BackSpace", 5, none, pendingSign, [this] { EXPECT_EQ(1, editor->getPlacedMarkCount()); }},
      {6, true, "Enter", 3, none,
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
      {6, true, "F9", 17, none, {}, [this] { EXPECT_EQ(1, w().preview.flag); }},
      // Reference marks, entered from mode 3.
      {7, false, "Delete", 3, none,
       [this] {
         // Delete comes back to the mode stored here and changes the mark's state from 0 to 2.
         w().marks.returnMode = 3;
         w().marks.last = 0;
         w().marks.state[0] = 0;
       },
       [this] { EXPECT_EQ(2, w().marks.state[0]); }},
      {7, false, "Tab", 20, none,
       [this] {
         // Tab brings the mark back from state 2 to 0. It ends in mode 20 although returnMode is
         // 3, unlike Delete and Insert.
         w().marks.returnMode = 3;
         w().marks.last = 0;
         w().marks.state[0] = 2;
       },
       [this] { EXPECT_EQ(0, w().marks.state[0]); }},
      {7, false, "Insert", 3, none, [this] { w().marks.returnMode = 3; }},

      // A scene object picked in the 3-D view.
      {18, false, "F12", 0},
      {19, false, "Delete", 19, none, pickedSign,
       [this] { EXPECT_EQ(planedit::kDeleted, t.znak1[t.l_znak1].b); }},
      {19, false, "F3", 112, none, pickedSign},
      {19, false, "F2", 19, {-1}, pickedSign},
      {19, false, "BackSpace", 19, none, pickedSign,
       [] { EXPECT_TRUE(ViewPickState::instance().selectionCancel); }},
      {19, false, "F12", 0, none, pickedSign},
      {112, false, "F12", 0},
      // A free object adjusted by the keys.
      {17, false, "Стрелки", 17, none, previewing, [this] { EXPECT_NEAR(0.1, w().preview.dy, 1e-6); }},
      {17, false, "PgUp", 17, none, previewing, [this] { EXPECT_NEAR(0.1, w().preview.dz, 1e-6); }},
      {17, false, "PgDn", 17, none, previewing, [this] { EXPECT_NEAR(-0.1, w().preview.dz, 1e-6); }},
      {17, false, "( )", 17, none, previewing, [this] { EXPECT_NEAR(1, w().preview.dAngle, 1e-6); }},
      {17, false, "[ ]", 17, none, previewing, [this] { EXPECT_NEAR(90, w().preview.dAngle, 1e-6); }},
      {17, false, "< >", 17, none, previewing, [this] { EXPECT_NEAR(0.1, w().preview.dScale, 1e-6); }},
      {17, false, "Tab", 17, {95},
       [&] {
         previewing();
         ASSERT_TRUE(folder.write("kwb08par.out", objecttest::objectAnswer(3, "00002_booth.ive", 0, 1, 0)));
       }},
      {17, false, "F9", 6, none,
       [&] {
         previewing();
         // Set by hand because the row's alt flag is reserved for modes whose prompt has a second
         // form, and 17 has none.
         st().znFreePlacement = 1;
       },
       [this] { EXPECT_EQ(0, w().preview.flag); }},

      // Suspended signs.
      {36, false, "F12", 20},
      {40, false, "F12", 20},
      {42, false, "F5", 42, none, [this] { dialog("kwb11.exe"); },
       [this] { EXPECT_TRUE(ran("kwb11.exe")) << "the suspended-sign dialog is shown"; }},
      {42, false, "F12", 20},
      {43, false, "F2", 44, none,
       [this] {
         // A street and a position along the wire are what F2 needs to store the sign, whose x is
         // then expected to be the 50 given here.
         w().line.seg = a;
         w().wire.signX = 50;
       },
       [this] {
         ASSERT_GE(t.l_znak1, 0);
         EXPECT_EQ(50.0f, t.znak1[t.l_znak1].x);
       }},
      {43, false, "Tab", 43, none, {}, [this] { EXPECT_NEAR(M_PI, std::fabs(w().wire.wireAngle), 1e-9); }},
      {43, false, "F12", 20},
      {44, false, "Enter", 20},
      {44, false, "F4", 41},

      // Street names.
      {8, false, "Enter", 9, none,
       [this] {
         t.stid[a] = -2;
         // The other street already has a name, so naming this one leaves none unnamed and Enter
         // leads on to mode 9. With b unnamed the step could not end there.
         t.stid[b] = 5;
         t.l_stn = 0;
         // The script plays the author's part in the dialog: it writes the name to the file in
         // which the editor expects the answer.
         dialog("kwm06.exe", "printf 'Main\\n' > kwb06.txt\n");
       },
       [this] {
         EXPECT_EQ(0, t.stid[a]);
         EXPECT_EQ(1, st().znStreetNameSel);
       }},
      {8, false, "Delete", 0, {39}, [this] { t.stid[a] = 0; }, [this] { EXPECT_EQ(-1, t.stid[a]); }},
      // Leaving asks whether to wipe every name; no keeps them.
      {8, false, "F6", 0, {39},
       [this] {
         t.stid[a] = 0;
         // The box is shown in either case. With the answer no, the editor still leaves for mode 0
         // but the name has to remain.
         answer = 0;
       },
       [this] { EXPECT_EQ(0, t.stid[a]); }},
      {9, false, "F10", 10},
      {9, false, "F2", 9, none, [this] { dialog("kwb07.exe"); },
       [this] { EXPECT_TRUE(ran("kwb07.exe")) << "the label dialog is shown"; }},
      {9, false, "F9", 16},
      {9, false, "F6", 0},
      {10, false, "F11", 11},
      {10, false, "F12", 12},
      {10, false, "Tab", 15},
      {10, false, "Delete", 9, {46}},
      {10, false, "F6", 9},
      {11, false, "BackSpace", 11, none,
       [this] {
         // The backup and the street's current value are made different, 7 and -13, so that
         // finding 7 afterwards proves BackSpace restored it.
         signedit::LabelWork& l = w().label;
         l.picked = true;
         l.segment = a;
         l.backup.f = 7;
         t.mn[a].f = -13;
       },
       [this] { EXPECT_EQ(7.0f, t.mn[a].f); }},
      {11, false, "F6", 10},
      {12, false, "'+'", 14},
      {12, false, "F6", 10},
      {13, false, "Стрелки", 13, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(1.0f, w().label.dy); }},
      {13, false, "( )", 13, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(1.0f, w().label.dAngle); }},
      {13, false, "< >", 13, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(1.0f, w().label.dSize); }},
      {13, false, "Tab", 13, none, [this] { w().label.segment = a; },
       [this] { EXPECT_EQ(180.0f, w().label.dAngle); }},
      {13, false, "F6", 12},
      {14, false, "F6", 12},
      {15, false, "F5", 15, none,
       [this] {
         // A switch with its child visible. F5 has to find it by name and turn the child off,
         // which the check reads from the editor's own pointer.
         osg::ref_ptr<osg::Switch> sw = new osg::Switch;
         sw->setName("@sw005");
         sw->addChild(new osg::Group, true);
         root->addChild(sw.get());
       },
       [this] {
         ASSERT_TRUE(w().fkSwitch[0].valid());
         EXPECT_FALSE(w().fkSwitch[0]->getValue(0));
       }},
      {15, false, "F3", 15, none, groundShown, [this] { EXPECT_EQ(1, countNamed(models.get(), "_fon_temp")); }},
      {15, false, "F4", 15, none, groundShown, [this] { EXPECT_EQ(1, countNamed(models.get(), "_fon_temp")); }},
      {15, false, "Tab", 15, none, {}, [this] { EXPECT_EQ(1, st().znAdviceShown); }},
      {15, false, "F6", 10},
      // The crossing's stretches are too short for a plate: it says so.
      {16, false, "F8", 16, {52},
       [this] {
         t.stid[a] = 0;
         ASSERT_TRUE(kvo::writeFileAtomic("aux_file.x01", kvo1make::auxCrossingBytes({a, {1, 2, 3, 4, 5, 6}})));
       },
       [this] { EXPECT_TRUE(w().fkStabs.tAll.valid()); }},
      {16, false, "Delete", 16, {54}, [this] { w().background.stabPlaced = true; },
       [this] { EXPECT_FALSE(w().background.stabPlaced); }},
      {16, false, "F6", 9},

      // Routes, stops and their branches.
      {22, false, "F2", 23, none, [this] { st().znRouteShowOn = 1; }, [this] { EXPECT_EQ(0, st().znRouteShowOn); }},
      {22, false, "F3", 30, none,
       [this] {
         // The mode is entered once here and once more by the row's F3. The last index must still
         // be 0 afterwards: the second entry may not add the same kiosk again.
         enterKiosks();
         setMode(22);
       },
       [this] { EXPECT_EQ(0, editor->handlerWork().kiosk.l_kio); }},
      {22, false, "F4", 37},
      {22, false, "F5", 73},
      {22, false, "F6", 84},
      {22, false, "F7", 0},
      {22, false, "F8", 88, none, {}, [this] { EXPECT_EQ(1, st().znRouteShowOn); }},
      {23, false, "F3", 24, none, {}, [this] { EXPECT_FALSE(st().znMessageText.empty()); }},
      {23, false, "F4", 27},
      {23, false, "F2", 22},
      {25, false, "Enter", 26, none,
       [this] {
         // A current route and a selected street, with nothing stored yet, so the route found
         // afterwards comes from Enter.
         editor->handlerWork().route.current = 1;
         editor->handlerWork().route.selected = a;
       },
       [this] { EXPECT_TRUE(signedit::znSegmentHasRoute(t, false, a, 1)); }},
      {25, false, "BackSpace", 24},
      {26, false, "F3", 23, none, routeOnA, [this] { EXPECT_TRUE(signedit::znSegmentHasRoute(t, false, a, 1)); }},
      {27, false, "F4", 23},
      {29, false, "Delete", 28, none, routeOnA, [this] { EXPECT_FALSE(signedit::znSegmentHasRoute(t, false, a, 1)); }},
      {29, false, "BackSpace", 28},
      {88, false, "F3", 89, none, {}, [this] { EXPECT_EQ(1, st().znMode89Kind); }},
      {88, false, "F4", 89, none, {}, [this] { EXPECT_EQ(2, st().znMode89Kind); }},
      {88, false, "F5", 89, none, {}, [this] { EXPECT_EQ(3, st().znMode89Kind); }},
      {88, false, "F6", 89, none, {}, [this] { EXPECT_EQ(4, st().znMode89Kind); }},
      {88, false, "F8", 89, none, {}, [this] { EXPECT_EQ(20, st().znMode89Kind); }},
      {88, false, "F7", 91},
      // Reached from 22 with F8: the routes it leads to are the tram routes.
      {88, false, "F2", 23, none, [this] { st().znRouteShowOn = 1; }, [this] { EXPECT_EQ(1, st().znRouteShowOn); }},
      {88, false, "F12", 22},
      {89, false, "F12", 88, none, [this] { st().znMode89Kind = 1; }},
      {90, false, "F2", 88, none, pendingStop,
       [this] {
         ASSERT_EQ(0, t.l_tas);
         EXPECT_EQ(0, t.tas[0].dbl);
       }},
      {90, false, "Enter", 88, none, pendingStop,
       [this] {
         ASSERT_EQ(0, t.l_tas);
         EXPECT_EQ(1, t.tas[0].dbl);
       }},
      {90, false, "F12", 88},
      {91, false, "F12", 88},
      {92, false, "Delete", 88, none,
       [this] {
         // Delete is expected to leave the entry in its place and set tip to 13, so the indexes of
         // other stops do not move.
         t.tas[0] = planedit::StopEntry{1, 0, static_cast<std::int16_t>(a), 30, -10, 0, 0};
         t.l_tas = 0;
         editor->handlerWork().tasSelected = 0;
       },
       [this] { EXPECT_EQ(13, t.tas[0].tip); }},
      {92, false, "F12", 88},

      // Kiosks and posters.
      {30, false, "F5", 31},
      {30, false, "F4", 33, none, [this] { enterKiosks(); }},
      {30, false, "Delete", 34},
      {30, false, "F2", 30, none, [this] { dialog("notepad"); }, [this] { EXPECT_TRUE(ran("notepad")); }},
      {30, false, "F7", 0},
      {31, false, "F7", 30},
      {32, false, "Enter", 31},
      {32, false, "F3", 32, none,
       [this] {
         // Walks through the real steps, 30 to 31 by F5 and then three clicks to 32, instead of
         // setting mode 32, because F3 works on the row those clicks lay out.
         enterKiosks();
         ASSERT_TRUE(press(GA::KEY_F5));
         // The side of the road, the lane's start and its end.
         for (osg::Vec2d p : {osg::Vec2d(50, -10), osg::Vec2d(10, -5), osg::Vec2d(90, -5)})
           ASSERT_TRUE(click(p.x(), p.y()));
         ASSERT_EQ(32, mode());
       }},
      {32, false, "F7", 31},
      {33, false, "Enter", 0},
      {33, false, "Delete", 0},
      {34, false, "F7", 30},
      {35, false, "Enter", 30},
      {35, false, "F7", 30},

      // Street lamps: the lamp at (12, 34) picked and moved by clicks.
      {37, false, "F7", 0},
      {38, false, "F7", 0},
      {39, false, "Enter", 37, none,
       [this] {
         // Replaces mode 39 by the way an author gets there: F4 opens the lamps, the first click
         // picks the lamp and the second gives its new place.
         setMode(22);
         ASSERT_TRUE(press(GA::KEY_F4));
         ASSERT_EQ(37, mode());
         ASSERT_TRUE(click(12, 34));
         ASSERT_EQ(38, mode());
         ASSERT_TRUE(click(20, 40));
         ASSERT_EQ(39, mode());
       },
       [] {
         // Reads the lamps back from the file, so the check covers what Enter stored and not
         // merely what the editor holds.
         signedit::LampState lamps;
         ASSERT_TRUE(signedit::readFinari(lamps));
         EXPECT_EQ(20.0f, lamps.xfnr[0]);
         EXPECT_EQ(40.0f, lamps.yfnr[0]);
       }},
      {39, false, "F7", 0},

      // Objects on the road.
      {45, false, "F3", 46},
      {45, false, "F4", 56},
      {45, false, "F12", 0},
      {46, false, "F3", 47},
      {46, false, "F4", 51},
      {46, false, "F5", 53},
      {46, false, "F12", 0},
      {48, false, "F5", 48, none, [this] { dialog("kwb12.exe"); },
       [this] { EXPECT_TRUE(ran("kwb12.exe")) << "the object dialog is shown"; }},
      {48, false, "F12", 0},
      {49, false, "F2", 50, none,
       [this] {
         w().line.seg = a;
         w().line.end = 1;
         w().curObjectNumber = 0;
       },
       [this] { EXPECT_EQ(0, t.l_rac); }},
      {49, false, "F12", 0},
      {50, false, "Enter", 47},
      {50, false, "F4", 48},
      {52, false, "F2", 51},
      {52, false, "F12", 0},
      {55, false, "F5", 54, none, [this] { t.cms[t.l_cms + 1].k = 1; }},
      {55, false, "Tab", 55, none, [this] { t.cms[t.l_cms + 1].k = 1; },
       [this] { EXPECT_NEAR(M_PI, std::fabs(t.cms[t.l_cms + 1].pa[0]), 1e-5); }},
      {55, false, "F2", 0, none, [this] { t.cms[t.l_cms + 1].k = 2; }, [this] { EXPECT_EQ(0, t.l_cms); }},
      {55, false, "F12", 0},
      {58, false, "F5", 59},
      {58, false, "F2", 0, none, {}, [this] { EXPECT_EQ(0, t.l_idn); }},
      {58, false, "F12", 0},
      {60, false, "F2", 0, none, {}, [this] { EXPECT_EQ(0, t.l_idn); }},
      {60, false, "Tab", 60, none, {}, [this] { EXPECT_NEAR(M_PI, std::fabs(t.idn[t.l_idn + 1].a), 1e-5); }},
      {60, false, "F12", 0},

      // Marking and lanes.
      {73, false, "F5", 61},
      {73, false, "F6", 74},
      {73, false, "F7", 78},
      {73, false, "F8", 82},
      {73, false, "F12", 0},
      {63, false, "F2", 64, none, stretchOnA},
      {71, false, "F2", 64, none, stretchOnA},
      {75, false, "F2", 77, none, stretchOnA},
      {79, false, "F2", 80, none, stretchOnA},
      {64, false, "Enter", 0, none,
       [&] {
         stretchOnA();
         w().laneCodeLetter = -1;
       }},
      {77, false, "Enter", 0, none,
       [&] {
         stretchOnA();
         w().laneCodeLetter = -1;
       }},
      {80, false, "Enter", 0, none,
       [&] {
         // Here the chosen code is '|', and the street's entry in t2st must become 3. The
         // neighbouring Enter rows use -1 and check just that the step ends.
         stretchOnA();
         w().laneCodeLetter = '|';
       },
       [this] { EXPECT_EQ(3, t.t2st[a]); }},
      {83, false, "Enter", 0, none,
       [&] {
         stretchOnA();
         w().laneCodeLetter = -1;
       }},

      // Drawn lines.
      {84, false, "F2", 85, none, [this] { dialog("kwb14.exe", "printf '2\\n' > kwb14.out\n"); }},
      {84, false, "F3", 85, none, [this] { dialog("kwb16.exe", "printf '8\\n1\\n0\\n0\\n0\\n0\\n' > kwb16.out\n"); },
       [this] { EXPECT_EQ(1, w().drawn.drwToLd2); }},
      {84, false, "F4", 104, none, {}, [this] { EXPECT_EQ(1, w().drawnFile); }},
      {84, false, "F5", 104, none,
       [this] {
         // A record of this file is longer than one in the .ld1 file: 2 + 10 + 16 = 28 bytes,
         // against 20 there.
         std::string rec;
         kvo::ByteWriter out(rec);
         out.i16(9);
         out.zeros(10);
         for (float v : {0.f, 10.f, 50.f, 10.f}) out.f32(v);
         ASSERT_TRUE(folder.write("Scene000.ld2", rec));
       },
       [this] { EXPECT_EQ(2, w().drawnFile); }},
      {84, false, "F12", 0},
      {85, false, "F12", 0},
      {86, false, "правая кнопка", 87},
      {87, false, "Enter", 0, none,
       [this] {
         // Lines stored by an earlier row would still be in the file and would spoil the size of
         // 20 bytes, one record, expected below.
         std::filesystem::remove("Scene000.ld1");
         signedit::DrawnLineState& d = w().drawn;
         d.drwKind = 2;
         d.drwCount = 1;
         // The points are counted from 1, and drwCount counts stretches: one stretch uses points 1
         // and 2.
         d.drwX[1] = 0, d.drwY[1] = 10, d.drwX[2] = 50, d.drwY[2] = 10;
       },
       [this] { EXPECT_EQ(20u, folder.read("Scene000.ld1").size()); }},
      {87, false, "F12", 0},
      {104, false, "F12", 0},
      {105, false, "Enter", 0, none,
       [&] {
         drawnRecordFile();
         w().drawnFile = 1;
         w().drawnDelChoice = 1;
       },
       [this] { EXPECT_EQ(0u, folder.read("Scene000.ld1").size()); }},
      {105, false, "F12", 0},

      // Other modes: buildings, billboards, trees.
      {93, false, "F2", 22},
      {93, false, "F3", 94},
      {93, false, "F12", 0},
      {94, false, "F2", 95},
      {94, false, "F3", 101, none, billboard},
      {94, false, "F4", 78},
      {94, false, "F5", 107},
      {94, false, "F6", 110},
      {94, false, "F7", 94, none, {}, [this] { EXPECT_EQ(0, st().znMode94Hint); }},
      {95, false, "F12", 0},
      {96, false, "F2", 98, none, [&] { building(0); }, [this] { EXPECT_TRUE(w().line.firstPoint); }},
      {96, false, "F12", 0},
      {97, false, "F2", 95, none, [&] { building(0); }, [this] { EXPECT_EQ(a, t.bld[0].bstn); }},
      {97, false, "F12", 0},
      {101, false, "F3", 103},
      {101, false, "F4", 103},
      {101, false, "F12", 94},
      {102, false, "F2", 102, none,
       [&] {
         billboard();
         dialog("kwb15.exe");
       },
       [this] { EXPECT_TRUE(ran("kwb15.exe")) << "the billboard dialog is shown"; }},
      {102, false, "Delete", 101, none, billboard, [this] { EXPECT_EQ(-1, t.abbi[0].g); }},
      {102, false, "F12", 101},
      {107, false, "F2", 107, none,
       [this] {
         // This local string hides the fixture's answer member inside the lambda. It collects one
         // line with 7 for each setting, so the dialog's reply has as many lines as there are
         // settings.
         std::string answer;
         for (int i = 0; i < planedit::PlanTables::kFtSettings; ++i) answer += "7\\n";
         dialog("kwb17.exe", "printf '" + answer + "' > kwb17.out\n");
       },
       [this] { EXPECT_EQ(7, t.ftCur[0]); }},
      {107, false, "F12", 94},
      {109, false, "Enter", 107, none, {}, [this] { EXPECT_EQ(0, t.l_ft); }},
      {109, false, "правая кнопка", 107, none, {}, [this] { EXPECT_EQ(0, t.l_ft); }},
      {109, false, "F12", 94},
      {110, false, "F12", 94},
      {111, false, "Enter", 110},
      {111, false, "F12", 94},
  };
  // The lane and marking steps that only end: "(F12 - выход)" or cancel.
  for (int m : {63, 64, 65, 67, 68, 69, 71, 72, 75, 76, 77, 79, 80, 81, 83}) rows.push_back(modeOnly(m, "F12", 0));
  // The lane dialog of F3 is shown in each lane mode.
  for (int m : {63, 71, 75, 79})
    rows.push_back({m, false, "F3", m, none, [this, stretchOnA] {
                      // Copied into the lambda together with this, while the mode is needed by the
                      // row alone.
                      stretchOnA();
                      dialog("kwb13.exe");
                    },
                    [this] { EXPECT_TRUE(ran("kwb13.exe")) << "the lane dialog is shown"; }});

  // Every key a prompt names has its row, and every row's key is named by
  // its mode's prompt.
  std::set<std::string> covered;
  // The label is mode, a "+" for free placement, and key: "5 F5" and "5+ F8" are different
  // promises. Rows that share a label count once.
  for (const Row& r : rows) covered.insert(std::to_string(r.mode) + (r.alt ? "+" : "") + " " + r.key);
  std::set<std::string> promised;
  // Modes without rows are looked at as well, so a prompt there that starts to name a key fails
  // until a row is added.
  for (int m = 0; m <= 113; ++m) {
    for (bool alt : {false, true}) {
      if (alt && !hasAlternative(m)) continue;
      for (const std::string& k : promisedKeys(promptText(shownState(m, alt))))
        promised.insert(std::to_string(m) + (alt ? "+" : "") + " " + k);
    }
  }
  // Checked in both directions: the first loop finds keys without rows, the second finds rows
  // whose key the prompt has ceased to name. Neither stops the run, so one pass lists them all.
  for (const std::string& p : promised) EXPECT_TRUE(covered.count(p)) << "no row for the prompt's " << p;
  for (const std::string& c : covered) EXPECT_TRUE(promised.count(c)) << "the prompt does not name " << c;

  for (const Row& r : rows) {
    // An "Enter" row runs twice, with Return and with the keypad key. For other rows the second
    // pass is skipped, which leaves one run.
    for (int key : {keyCode(r.key), int(GA::KEY_KP_Enter)}) {
      if (key == GA::KEY_KP_Enter && std::string(r.key) != "Enter") continue;
      SCOPED_TRACE(std::to_string(r.mode) + (r.alt ? " (free placement) " : " ") + r.key +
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
    // fresh() does not empty the working folder, so on the second pass the file stored by the
    // first would still be there and the check that nothing is stored yet would fail.
    std::filesystem::remove("Scene000.ld1");
    dialog("kwb14.exe", "printf '2\\n' > kwb14.out\n");
    // Each key leads one menu further: F7 to 93, F2 to 22, F6 to 84 and F2 to 85, where the
    // dialog's answer of 2 is read.
    for (int key : {GA::KEY_F7, GA::KEY_F2, GA::KEY_F6, GA::KEY_F2}) ASSERT_TRUE(press(key));
    ASSERT_EQ(85, mode());
    EXPECT_EQ(TukSysClass::prompt(207), shown("sovet"));
    // The editor takes the key but does nothing with it, so the mode must stay as it is.
    EXPECT_TRUE(press(enter));
    EXPECT_EQ(85, mode());
    ASSERT_TRUE(click(10, 20));
    ASSERT_EQ(86, mode());
    EXPECT_EQ(TukSysClass::prompt(208), shown("sovet"));
    ASSERT_TRUE(click(50, 20));
    ASSERT_TRUE(click(90, 30));
    EXPECT_TRUE(press(enter));
    EXPECT_EQ(86, mode()) << "the line goes on until the right button";
    EXPECT_FALSE(kvo::fileExists("Scene000.ld1"));
    // The right click ends the line without adding its own place. Three points make two stretches
    // and 40 bytes; a fourth at (95, 30) would make three and 60.
    ASSERT_TRUE(click(95, 30, GA::RIGHT_MOUSE_BUTTON));
    ASSERT_EQ(87, mode());
    EXPECT_EQ(TukSysClass::prompt(209), shown("sovet"));
    EXPECT_TRUE(press(enter));
    EXPECT_EQ(0, mode());
    const std::string bytes = folder.read("Scene000.ld1");
    ASSERT_EQ(40u, bytes.size()) << "two records, one for each stretch of the line";
    // Reads the first record in the order it is stored: the kind 2 from the dialog, two filler
    // bytes, then (10, 20) and (50, 20).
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
  // F7 leads to 93, F2 to 22 and F8 to 88, which also turns on the route display.
  for (int key : {GA::KEY_F7, GA::KEY_F2, GA::KEY_F8}) ASSERT_TRUE(press(key));
  ASSERT_EQ(88, mode());
  ASSERT_TRUE(press(GA::KEY_F3));
  ASSERT_EQ(89, mode());
  EXPECT_EQ(TukSysClass::prompt(230), shown("znakmode"));
  ASSERT_TRUE(click(30, -10));
  EXPECT_EQ(89, mode());
  EXPECT_TRUE(editor->getHUD()->isRubberBand()) << "the line is drawn from the stop's place";
  EXPECT_EQ(-1, t.l_tas);
  // The line from (30, -10) to (30, 10) crosses the street at y = 0, and this is how the editor
  // learns which street the stop belongs to.
  ASSERT_TRUE(click(30, 10));
  ASSERT_EQ(90, mode());
  EXPECT_EQ(TukSysClass::prompt(235), shown("znakmode"));
  ASSERT_TRUE(press(GA::KEY_F2));
  EXPECT_EQ(88, mode());
  // The first entry of the table. The tip checked below is the kind chosen with F3, and x1, y1 are
  // the place of the first click.
  ASSERT_EQ(0, t.l_tas);
  EXPECT_EQ(a, t.tas[0].nst);
  EXPECT_EQ(1, t.tas[0].tip);
  EXPECT_EQ(0, t.tas[0].dbl);
  EXPECT_FLOAT_EQ(30, t.tas[0].x1);
  EXPECT_FLOAT_EQ(-10, t.tas[0].y1);

  // Storing the first stop has returned to 88, so a second kind can be chosen at once. This line
  // crosses the other street, at y = 100.
  ASSERT_TRUE(press(GA::KEY_F4));
  ASSERT_TRUE(click(60, 90));
  ASSERT_TRUE(click(60, 110));
  ASSERT_EQ(90, mode());
  ASSERT_TRUE(press(GA::KEY_KP_Enter));
  EXPECT_EQ(88, mode());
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
  // The first F3 opens the signs' menu, mode 20, and the second starts a sign, mode 3.
  ASSERT_TRUE(press(GA::KEY_F3));
  ASSERT_TRUE(press(GA::KEY_F3));
  ASSERT_EQ(3, mode());
  ASSERT_TRUE(click(50, -8));
  ASSERT_TRUE(click(50, 8));
  ASSERT_EQ(5, mode());
  EXPECT_EQ(TukSysClass::prompt(16), shown("sovet"));
  EXPECT_FALSE(send(planeviewtest::key(GA::KEYDOWN, GA::KEY_Escape, ++time)));
  // F12 differs from Esc here: the editor takes it, yet the step stays where it is and the mark is
  // kept.
  EXPECT_TRUE(press(GA::KEY_F12));
  EXPECT_EQ(5, mode());
  // Takes the placed mark away along with the step, so the count falls to 0 and the author can
  // click a new place in mode 3.
  ASSERT_TRUE(press(GA::KEY_BackSpace));
  EXPECT_EQ(3, mode());
  EXPECT_EQ(0, editor->getPlacedMarkCount());
  EXPECT_EQ(TukSysClass::prompt(14), shown("sovet"));
  ASSERT_TRUE(press(GA::KEY_F3));
  EXPECT_EQ(20, mode());
  ASSERT_TRUE(press(GA::KEY_F12));
  EXPECT_EQ(0, mode());
  EXPECT_TRUE(takeBoxes().empty());
}

}  // namespace prompt_keys_test
