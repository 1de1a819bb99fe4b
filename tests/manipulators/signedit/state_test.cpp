// The sign editor's working state and the prompts its edit modes show on
// the head-up display.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <osg/Group>
#include <osgText/Text>

#include <hud/VornHUD.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/SignState.h>

#include "prompt_states.h"

namespace signstate_test {

using namespace signedit;

const osg::Vec4f kYellow(1, 1, 0, 1), kCyan(0, 1, 1, 1), kRed(1, 0, 0, 1), kPaleRose(1, 0.9f, 0.8f, 1),
    kWhite(1, 1, 1, 1), kMagenta(1, 0, 1, 1), kLightOrange(1, 0.8f, 0.4f, 1), kRedOrange(1, 0.3f, 0.1f, 1);

// A copy of one display line as drawn. When the display has no text of the asked name, present
// stays false and the other fields keep their defaults.
struct Shown {
  bool present = false;
  std::string text;
  osg::Vec4f colour;
  float size = 0;
  osg::Vec3f place;
};

// Copies the values out of the live text object, so a result taken before the next show() still
// holds the earlier prompt. The group test depends on that.
Shown shown(VornHUD* hud, const std::string& name) {
  Shown s;
  osgText::Text* t = hud->getText(name);
  if (!t) return s;
  s.present = true;
  // Read back as UTF-8 so that Cyrillic wording compares with the narrow strings of the prompt
  // table and of this file.
  s.text = t->getText().createUTF8EncodedString();
  s.colour = t->getColor();
  s.size = t->getCharacterHeight();
  s.place = t->getPosition();
  return s;
}

class SignStateTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so the display and the scene root start empty
  // and nothing drawn by one test reaches the next.
  void SetUp() override {
    hud_ = new VornHUD;
    znResetState(st_, 0);
  }
  // Sets the mode directly and draws, with no key handling in between. Only znMode is changed
  // here: other fields set by a test stay in force until it resets them.
  void show(int mode) {
    st_.znMode = mode;
    ZNmsgMode(st_, hud_.get(), root_.get());
  }
  // Puts a known text on both lines, so a mode that leaves a line is seen.
  void mark() {
    // Size 11 and these words belong to no prompt expected in this file, so a line left alone can
    // be told from one drawn again.
    hud_->addText("znakmode", 10, 750, "old title", kWhite, 11);
    hud_->addText("sovet", 10, 730, "old advice", kWhite, 11);
  }
  osg::ref_ptr<VornHUD> hud_;
  osg::ref_ptr<osg::Group> root_ = new osg::Group;
  SignEditorState st_;
};

// Expected wording comes from the same table the prompts use. Rewording an entry therefore breaks
// nothing here, while a mode that takes the wrong number fails.
std::string tx(int k) { return TukSysClass::prompt(k); }

TEST_F(SignStateTest, ModesShowTheirLinesWithTheStateChoosingTheVariant) {
  // One mode with the state it is drawn in. The setup runs after the reset and before the drawing;
  // being a plain function pointer, it accepts only lambdas that capture nothing.
  struct Case {
    int mode;
    void (*setup)(SignEditorState&);
    std::string title;
    osg::Vec4f titleColour;
    float titleSize;
    std::string advice;
    osg::Vec4f adviceColour;
    float adviceSize;
  };
  auto none = [](SignEditorState&) {};
  // The same mode appears several times where a field picks the wording. Mode 3 shows entries 12
  // and 14 after a reset, but 87 and 88 with znFreePlacement set. The advice of mode 89 does not
  // follow its kind by a fixed offset: kinds 2 and 4 give 232 and 234, kind 20 gives 243.
  const std::vector<Case> cases = {
      {0, none, tx(36), kCyan, 18, tx(143), kYellow, 19},
      {3, none, tx(12), kYellow, 24, tx(14), kYellow, 20},
      {3, [](SignEditorState& s) { s.znFreePlacement = 1; }, tx(87), kYellow, 24, tx(88), kYellow, 20},
      {5, [](SignEditorState& s) { s.znFreePlacement = 1; }, tx(87), kYellow, 24, tx(89), kYellow, 20},
      {6, none, tx(12), kYellow, 24, tx(17), kYellow, 20},
      {7, none, "", kYellow, 24, tx(33), kYellow, 17},
      {8, none, "", kYellow, 24, tx(38), kYellow, 17},
      {9, [](SignEditorState& s) { s.znStreetNameSel = 1; }, "", kYellow, 24, tx(39), kYellow, 17},
      {23, none, tx(127), kCyan, 22, "", kRed, 20},
      {23, [](SignEditorState& s) { s.znRouteShowOn = 1; }, tx(127), kCyan, 22, tx(224), kPaleRose, 20},
      {27, [](SignEditorState& s) { s.znRouteShowOn = 1; }, tx(133), kYellow, 21, tx(224), kPaleRose, 20},
      {24, [](SignEditorState& s) { s.znMessageText = "маршрут 1003"; }, tx(128), kYellow, 22, "маршрут 1003",
       kRed, 20},
      {29, [](SignEditorState& s) { s.znMessageText = "x"; }, tx(137), kYellow, 20, "x", kMagenta, 20},
      {37, none, tx(155), kCyan, 20, " ", kCyan, 20},
      {89, [](SignEditorState& s) { s.znMode89Kind = 2; }, tx(230), osg::Vec4f(0.5f, 1, 1, 1), 18, tx(232),
       kLightOrange, 20},
      {89, [](SignEditorState& s) { s.znMode89Kind = 4; }, tx(230), osg::Vec4f(0.5f, 1, 1, 1), 18, tx(234),
       kRedOrange, 20},
      {89, [](SignEditorState& s) { s.znMode89Kind = 20; }, tx(230), osg::Vec4f(0.5f, 1, 1, 1), 18, tx(243),
       kWhite, 20},
      {94, none, tx(250), kYellow, 20, "", kRed, 20},
      {94, [](SignEditorState& s) { s.znMode94Hint = 0; }, "", kYellow, 20, "", kRed, 20},
      {113, none, tx(91), kYellow, 24, tx(275), kCyan, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // Without this reset a field set by an earlier row, such as znFreePlacement or znRouteShowOn,
    // would choose the variant of the next one.
    znResetState(st_, 0);
    c.setup(st_);
    show(c.mode);
    const Shown t = shown(hud_.get(), "znakmode"), a = shown(hud_.get(), "sovet");
    // A mode with an empty title or advice still draws that line, as "", so both texts must exist.
    // A missing one ends the whole test, since the checks below would only compare defaults.
    ASSERT_TRUE(t.present && a.present);
    EXPECT_EQ(t.text, c.title);
    EXPECT_EQ(t.colour, c.titleColour);
    EXPECT_FLOAT_EQ(t.size, c.titleSize);
    EXPECT_EQ(t.place, osg::Vec3f(10, 750, 0));
    EXPECT_EQ(a.text, c.advice);
    EXPECT_EQ(a.colour, c.adviceColour);
    EXPECT_FLOAT_EQ(a.size, c.adviceSize);
    EXPECT_EQ(a.place, osg::Vec3f(10, 730, 0));
  }
}

TEST_F(SignStateTest, ModesOfAGroupShowTheSamePrompt) {
  const std::vector<std::vector<int>> groups = {
      {8, 9}, {47, 51, 53, 56}, {63, 71, 75, 79}, {64, 77, 80}, {74, 78, 82}};
  for (const auto& group : groups) {
    // The first mode of the group gives the reference, and the loop then draws that mode again
    // along with the others.
    show(group[0]);
    const Shown t0 = shown(hud_.get(), "znakmode"), a0 = shown(hud_.get(), "sovet");
    for (int mode : group) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      // The lines are overwritten before each drawing; otherwise a mode that draws nothing would
      // pass on the prompt left by the one before it.
      mark();
      show(mode);
      const Shown t = shown(hud_.get(), "znakmode"), a = shown(hud_.get(), "sovet");
      EXPECT_EQ(t.text, t0.text);
      EXPECT_EQ(t.colour, t0.colour);
      EXPECT_EQ(t.size, t0.size);
      EXPECT_EQ(a.text, a0.text);
      EXPECT_EQ(a.colour, a0.colour);
      EXPECT_EQ(a.size, a0.size);
    }
  }
}

// Every line a mode takes from the prompt table finds wording there, in
// each state that picks another line, and no line shows a message box's
// wording (the two tables share numbers).
TEST_F(SignStateTest, EveryModeShowsWordingOfThePromptTable) {
  const std::vector<signtest::PromptState>& states = signtest::promptStates();
  std::vector<std::string> messages;
  // Numbers without wording are left out: an empty string among the messages would match every
  // line that is empty by design.
  for (int n = 1; n < 1000; ++n)
    if (*TukSysClass::text(n)) messages.push_back(TukSysClass::text(n));
  for (int mode = 0; mode <= 113; ++mode) {
    for (std::size_t k = 0; k < states.size(); ++k) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", state " + std::to_string(k));
      znResetState(st_, 0);
      st_.znMessageText = "x";  // the line of modes 24, 25, 28 and 29
      states[k](st_);
      st_.znMode = mode;
      // The prompt is computed without drawing it, so this walk through modes, states and messages
      // needs no display.
      const Prompt p = znPromptFor(st_);
      // Empty by design: the titles of the street-name modes, and the advice
      // of the modes that show none (the route modes only for bus routes).
      const bool emptyTitle = mode >= 7 && mode <= 16;
      // Evaluated after the state's setter has run, so modes 23 and 27 are excused only in states
      // that leave znRouteShowOn at 0.
      const bool emptyAdvice = mode == 2 || mode == 22 || mode == 84 || (mode >= 90 && mode <= 110) ||
                               ((mode == 23 || mode == 27) && !st_.znRouteShowOn);
      // A line that is not shown passes whatever its text, which covers mode 89 with a kind that
      // has no prompt.
      EXPECT_FALSE(p.title.shown && !emptyTitle && p.title.text.empty());
      EXPECT_FALSE(p.advice.shown && !emptyAdvice && p.advice.text.empty());
      for (const std::string& m : messages) {
        // Checked even for lines that are not shown, so a message box's wording may not sit in a
        // hidden line either.
        EXPECT_NE(p.title.text, m);
        EXPECT_NE(p.advice.text, m);
      }
    }
  }
}

TEST_F(SignStateTest, ModesWithoutAPromptLeaveBothLines) {
  struct Case {
    int mode;
    int kind89;
  };
  // -1 and 114 lie just outside the modes 0 to 113 walked above. Mode 89 depends on its kind: 0,
  // the value after a reset, and 5, between the kinds 4 and 20 that do have advice, draw nothing.
  for (const Case& c : std::vector<Case>{{1, 0}, {-1, 0}, {114, 0}, {89, 0}, {89, 5}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " kind " + std::to_string(c.kind89));
    mark();
    st_.znMode89Kind = static_cast<unsigned char>(c.kind89);
    show(c.mode);
    EXPECT_EQ(shown(hud_.get(), "znakmode").text, "old title");
    EXPECT_EQ(shown(hud_.get(), "sovet").text, "old advice");
  }
}

TEST_F(SignStateTest, Mode73ChangesOnlyTheTitle) {
  mark();
  show(73);
  EXPECT_EQ(shown(hud_.get(), "znakmode").text, tx(200));
  EXPECT_FLOAT_EQ(shown(hud_.get(), "znakmode").size, 16);
  // The colour is checked with the text, so redrawing the advice with the same words in another
  // colour would be noticed too.
  const Shown a = shown(hud_.get(), "sovet");
  EXPECT_EQ(a.text, "old advice");
  EXPECT_EQ(a.colour, kWhite);
}

TEST_F(SignStateTest, DistancesAreShownOnceThenCleared) {
  st_.znDistEnd1 = 12.34;
  st_.znDistEnd2 = 7.06;
  show(83);
  // Each number is rounded to one decimal and padded to seven characters: 12.34 gives 12.3 and
  // 7.06 gives 7.1.
  EXPECT_EQ(shown(hud_.get(), "znakmode").text, tx(222) + "   12.3  :    7.1");
  // Drawing uses the distances up, which is why the second call prints 0.0 for both.
  EXPECT_EQ(st_.znDistEnd1, 0.0);
  EXPECT_EQ(st_.znDistEnd2, 0.0);
  show(83);
  EXPECT_EQ(shown(hud_.get(), "znakmode").text, tx(222) + "    0.0  :    0.0");

  st_.znDistMeasured = 1234.567;
  show(100);
  EXPECT_EQ(shown(hud_.get(), "znakmode").text, tx(256) + "  1234.57");
  EXPECT_EQ(st_.znDistMeasured, 0.0);

  // The idle prompt clears the line distances before anything is shown.
  st_.znDistEnd1 = 3;
  st_.znDistEnd2 = 4;
  show(0);
  EXPECT_EQ(st_.znDistEnd1, 0.0);
  EXPECT_EQ(st_.znDistEnd2, 0.0);
  show(0);  // a direct second call draws the same lines again
  EXPECT_EQ(shown(hud_.get(), "znakmode").text, tx(36));
}

TEST_F(SignStateTest, ExtraStepsOfModes10And20) {
  ASSERT_EQ(st_.znAdviceShown, 0);
  show(10);
  EXPECT_EQ(st_.znAdviceShown, 1);

  osg::ref_ptr<osg::Group> inner = new osg::Group;
  // sel2 will sit one level below the root, so removing only the root's direct children would not
  // pass.
  osg::ref_ptr<osg::Group> sel1 = new osg::Group, sel2 = new osg::Group, other = new osg::Group;
  sel1->setName("st_select");
  sel2->setName("st_select");
  other->setName("tmp_perp");
  root_->addChild(sel1);
  root_->addChild(inner);
  inner->addChild(sel2);
  inner->addChild(other);
  show(20);
  // The local references keep the removed nodes alive, so their parent count can still be read.
  // Zero means the node was detached everywhere.
  EXPECT_EQ(sel1->getNumParents(), 0u);
  EXPECT_EQ(sel2->getNumParents(), 0u);
  EXPECT_EQ(other->getNumParents(), 1u);
  EXPECT_EQ(shown(hud_.get(), "znakmode").text, tx(103));
}

TEST_F(SignStateTest, ResetStartsAfreshWhateverCameBefore) {
  // The fields set here get values that differ from what the reset must give, so one that the
  // reset forgets is noticed.
  st_.znMode = 45;
  st_.znLastMode = 44;
  st_.znFreePlacement = 1;
  st_.znFreePlacementAllowed = 0;
  st_.znUseKwm06 = 0;
  st_.znMode94Hint = 0;
  st_.znMessageText = "x";
  st_.znSignZ = 9;
  st_.znPickBestDist = 1;
  // The state holds a counted reference to this node; the reset has to drop it, or the node would
  // outlive its removal from the scene.
  st_.znPickNearestNode = root_.get();
  st_.znLastStop = 7;
  st_.znLabelColourScheme = 5;
  st_.znPlatePostOffset = 0;
  znResetState(st_, 1);
  EXPECT_EQ(st_.znMode, 0);
  EXPECT_EQ(st_.znLastMode, -1);
  // The reset's second argument ends up in this field.
  EXPECT_EQ(st_.znEditExisting, 1);
  EXPECT_EQ(st_.znFreePlacement, 0);
  EXPECT_EQ(st_.znFreePlacementAllowed, 1);
  EXPECT_EQ(st_.znUseKwm06, 1);
  EXPECT_EQ(st_.znMode94Hint, 1);
  EXPECT_TRUE(st_.znMessageText.empty());
  // The numbers from here on are compared exactly, so the reset must store these very values and
  // not a sum that comes close.
  EXPECT_EQ(st_.znPostBaseZ, -0.5);
  EXPECT_EQ(st_.znSignZ, 3.5);
  EXPECT_EQ(st_.znSign2Z, 2.65);
  EXPECT_EQ(st_.znSign3Z, 1.8);
  EXPECT_EQ(st_.znSignGap, 0.05);
  EXPECT_EQ(st_.znPickRefX, -1e12);
  EXPECT_EQ(st_.znPickBestDist, 1e12);
  EXPECT_FALSE(st_.znPickNearestNode.valid());
  EXPECT_EQ(st_.znLastStop, -1);
  EXPECT_EQ(st_.znLastBuildingMark, -1);
  EXPECT_EQ(st_.znLastBillboardMark, -1);
  EXPECT_EQ(st_.znLabelColourScheme, 2);
  EXPECT_EQ(st_.znPlatePostOffset, 1.5);
  // A second reset with 0 shows that the field is assigned each time and not merely switched on.
  znResetState(st_, 0);
  EXPECT_EQ(st_.znEditExisting, 0);
}

}  // namespace signstate_test
