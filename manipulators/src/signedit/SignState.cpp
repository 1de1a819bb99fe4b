/*
 * Turns the editor's current mode into two HUD lines, a title and an advice, and resets the editor
 * state. ZNmsgMode asks znPromptFor for the lines; that copies the mode's table row, swaps in
 * variants that depend on the state, and lets lineOf resolve text numbers and colour indices. Some
 * state values are meant for one display, so ZNmsgMode clears them after the prompt has been
 * built, and that order matters.
 */
#include <manipulators/SignState.h>

#include <cstdio>

#include <hud/VornHUD.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/SignGeodes.h>

namespace signedit {

// The whole state goes back to its defaults first; editExisting must be stored afterwards or the
// assignment would wipe it.
void znResetState(SignEditorState& s, int editExisting) {
  s = SignEditorState{};
  s.znEditExisting = editExisting;
}

namespace {

// The enumerators are indices into kColours, so both lists must keep the same order: R is 3 and
// selects {1, 0, 0, 1}. A new colour goes at the same position in both.
enum Colour { Y, C, M, R, W, PK, OR, PC, PR, LO, YG, RO };

const osg::Vec4f kColours[] = {
    {1, 1, 0, 1},    {0, 1, 1, 1},       {1, 0, 1, 1},       {1, 0, 0, 1},
    {1, 1, 1, 1},    {1, 0.5f, 0.5f, 1}, {1, 0.5f, 0.25f, 1}, {0.5f, 1, 1, 1},
    {1, 0.9f, 0.8f, 1}, {1, 0.8f, 0.4f, 1}, {0.8f, 1, 0.4f, 1}, {1, 0.3f, 0.1f, 1},
};

// Line texts besides table entries (> 0).
constexpr short kEmpty = 0, kSpace = -1, kMessage = -2, kKeep = -3;

// A text above zero is a number for TukSysClass::prompt; zero and below are the special cases that
// lineOf handles. The colour is stored as an index into kColours, which keeps a table row short.
struct Line {
  short text;
  unsigned char colour;
  unsigned char size;
};
// The mode numbers written beside the rows of kRows are only comments, so position alone ties a
// row to its mode. A row left out in the middle shifts the later ones, and the array's end is then
// filled with zeros, which means an empty text of size 0 and no compile error.
struct Row {
  Line title, advice;
};

constexpr Line E_R20{kEmpty, R, 20};
constexpr Line E_Y24{kEmpty, Y, 24};
constexpr Line SP_C20{kSpace, C, 20};
// Differs from an empty text: lineOf returns it as not shown, so ZNmsgMode makes no addText call
// for that slot.
constexpr Line NONE{kKeep, 0, 0};

// One row a mode, by its number. Rows whose lines depend on the state hold
// their plain variant here; znPromptFor swaps in the rest.
const Row kRows[kLastSignMode + 1] = {
    /*0*/ {{36, C, 18}, {143, Y, 19}},
    /*1*/ {NONE, NONE},
    /*2*/ {{37, Y, 20}, E_R20},
    /*3*/ {{12, Y, 24}, {14, Y, 20}},
    /*4*/ {{13, C, 24}, {15, C, 20}},
    /*5*/ {{12, Y, 24}, {16, Y, 20}},
    /*6*/ {{12, Y, 24}, {17, Y, 20}},
    /*7*/ {E_Y24, {33, Y, 17}},
    /*8*/ {E_Y24, {38, Y, 17}},
    /*9*/ {E_Y24, {38, Y, 17}},
    /*10*/ {E_Y24, {43, Y, 17}},
    /*11*/ {E_Y24, {44, Y, 17}},
    /*12*/ {E_Y24, {45, Y, 17}},
    /*13*/ {E_Y24, {46, Y, 17}},
    /*14*/ {E_Y24, {48, Y, 17}},
    /*15*/ {E_Y24, {50, Y, 17}},
    /*16*/ {E_Y24, {54, Y, 17}},
    /*17*/ {{91, Y, 24}, {92, Y, 19}},
    /*18*/ {{91, Y, 24}, {98, Y, 20}},
    /*19*/ {{91, Y, 24}, {99, Y, 20}},
    /*20*/ {{103, M, 24}, {102, Y, 20}},
    /*21*/ {{105, M, 24}, {104, Y, 20}},
    /*22*/ {{126, Y, 18}, E_R20},
    /*23*/ {{127, C, 22}, E_R20},
    /*24*/ {{128, Y, 22}, {kMessage, R, 20}},
    /*25*/ {{130, Y, 22}, {kMessage, R, 20}},
    /*26*/ {{131, Y, 22}, {132, M, 18}},
    /*27*/ {{133, Y, 21}, E_R20},
    /*28*/ {{135, Y, 19}, {kMessage, M, 20}},
    /*29*/ {{137, Y, 20}, {kMessage, M, 20}},
    /*30*/ {{145, Y, 20}, {144, M, 20}},
    /*31*/ {{145, Y, 20}, {146, M, 20}},
    /*32*/ {{145, Y, 20}, {147, C, 20}},
    /*33*/ {{145, Y, 20}, {148, C, 20}},
    /*34*/ {{145, Y, 20}, {149, W, 20}},
    /*35*/ {{145, Y, 20}, {150, C, 20}},
    /*36*/ {{13, Y, 20}, {151, C, 20}},
    /*37*/ {{155, C, 20}, SP_C20},
    /*38*/ {{156, R, 20}, SP_C20},
    /*39*/ {{157, C, 20}, SP_C20},
    /*40*/ {{13, Y, 20}, {158, C, 20}},
    /*41*/ {{13, Y, 20}, {159, C, 20}},
    /*42*/ {{13, Y, 20}, {160, C, 20}},
    /*43*/ {{13, Y, 20}, {161, C, 20}},
    /*44*/ {{13, Y, 20}, {162, C, 20}},
    /*45*/ {{165, Y, 20}, {166, C, 20}},
    /*46*/ {{165, Y, 20}, {167, C, 20}},
    /*47*/ {{165, Y, 20}, {168, C, 20}},
    /*48*/ {{165, Y, 20}, {169, C, 20}},
    /*49*/ {{165, Y, 20}, {170, C, 20}},
    /*50*/ {{165, Y, 20}, {171, C, 20}},
    /*51*/ {{165, Y, 20}, {168, C, 20}},
    /*52*/ {{165, Y, 20}, {173, C, 20}},
    /*53*/ {{165, Y, 20}, {168, C, 20}},
    /*54*/ {{165, Y, 20}, {174, C, 20}},
    /*55*/ {{165, Y, 20}, {176, C, 19}},
    /*56*/ {{165, Y, 20}, {168, C, 20}},
    /*57*/ {{165, Y, 20}, {180, C, 20}},
    /*58*/ {{165, Y, 20}, {182, C, 20}},
    /*59*/ {{165, Y, 20}, {183, C, 19}},
    /*60*/ {{165, Y, 20}, {184, C, 19}},
    /*61*/ {{187, Y, 20}, {188, C, 19}},
    /*62*/ {{187, Y, 20}, {189, C, 19}},
    /*63*/ {{187, Y, 20}, {190, C, 19}},
    /*64*/ {{197, PK, 20}, {191, C, 19}},
    /*65*/ {{187, Y, 20}, {192, R, 19}},
    /*66*/ {{187, Y, 20}, {193, C, 19}},
    /*67*/ {{187, Y, 20}, {194, R, 19}},
    /*68*/ {{187, Y, 20}, {195, R, 19}},
    /*69*/ {{187, Y, 20}, {196, R, 19}},
    /*70*/ {{187, Y, 20}, {198, PK, 19}},
    /*71*/ {{187, Y, 20}, {190, C, 19}},
    /*72*/ {{187, Y, 20}, {199, R, 19}},
    /*73*/ {{200, Y, 16}, NONE},
    /*74*/ {{187, Y, 20}, {201, C, 19}},
    /*75*/ {{187, Y, 20}, {190, C, 19}},
    /*76*/ {{187, Y, 20}, {202, R, 19}},
    /*77*/ {{197, PK, 20}, {191, C, 19}},
    /*78*/ {{187, Y, 20}, {201, C, 19}},
    /*79*/ {{187, Y, 20}, {190, C, 19}},
    /*80*/ {{197, PK, 20}, {191, C, 19}},
    /*81*/ {{187, Y, 20}, {204, R, 19}},
    /*82*/ {{187, Y, 20}, {201, C, 19}},
    /*83*/ {{222, Y, 20}, {191, C, 19}},
    /*84*/ {{205, C, 17}, E_R20},
    /*85*/ {{206, C, 22}, {207, Y, 20}},
    /*86*/ {{206, C, 22}, {208, Y, 20}},
    /*87*/ {{206, C, 22}, {209, Y, 20}},
    /*88*/ {{229, Y, 16}, {246, OR, 20}},
    /*89*/ {{230, PC, 18}, NONE},
    /*90*/ {{235, W, 18}, E_R20},
    /*91*/ {{236, Y, 18}, E_R20},
    /*92*/ {{237, M, 18}, E_R20},
    /*93*/ {{249, R, 22}, E_R20},
    /*94*/ {{250, Y, 20}, E_R20},
    /*95*/ {{251, C, 20}, E_R20},
    /*96*/ {{252, Y, 20}, E_R20},
    /*97*/ {{253, OR, 20}, E_R20},
    /*98*/ {{254, C, 20}, E_R20},
    /*99*/ {{255, C, 20}, E_R20},
    /*100*/ {{256, Y, 20}, E_R20},
    /*101*/ {{257, C, 20}, E_R20},
    /*102*/ {{258, Y, 20}, E_R20},
    /*103*/ {{259, Y, 20}, E_R20},
    /*104*/ {{261, Y, 20}, E_R20},
    /*105*/ {{262, C, 20}, E_R20},
    /*106*/ {{263, C, 20}, E_R20},
    /*107*/ {{264, Y, 20}, E_R20},
    /*108*/ {{265, R, 20}, E_R20},
    /*109*/ {{266, C, 20}, E_R20},
    /*110*/ {{267, M, 20}, E_R20},
    /*111*/ {{268, Y, 20}, {269, C, 20}},
    /*112*/ {{91, Y, 24}, {273, Y, 20}},
    /*113*/ {{91, Y, 24}, {275, C, 20}},
};

PromptLine lineOf(const Line& l, const SignEditorState& s) {
  PromptLine p;
  // Returns before shown is set, which is what marks the slot as one to leave alone.
  if (l.text == kKeep) return p;
  p.shown = true;
  p.colour = kColours[l.colour];
  p.size = l.size;
  // kEmpty matches none of the branches, so the line counts as shown but its text stays as
  // PromptLine starts it.
  if (l.text > 0) {
    p.text = TukSysClass::prompt(l.text);
  } else if (l.text == kSpace) {
    p.text = " ";
  } else if (l.text == kMessage) {
    p.text = s.znMessageText;
  }
  return p;
}

// Replaces text, colour and size together, so an alternative never inherits the colour or size of
// the plain line.
Line chosen(const Line& plain, bool alternative, short text, unsigned char colour, unsigned char size) {
  return alternative ? Line{text, colour, size} : plain;
}

}  // namespace

// Leaves the state untouched, so it can be called without using up the distances; clearing them is
// left to ZNmsgMode.
Prompt znPromptFor(const SignEditorState& s) {
  Prompt p;
  const SignMode mode = signMode(s.znMode);
  // Guards the index into kRows below; a mode outside the table gives a prompt in which neither
  // line has been filled in.
  if (mode < SignMode::Idle || mode > kLastSignMode) return p;
  // A copy, so the swaps below affect this one prompt and the shared table keeps its plain
  // variants.
  Row row = kRows[mode];
  const bool free = s.znFreePlacement != 0;
  switch (mode) {
    case SignMode::SignPlace:
      row.title = chosen(row.title, free, 87, Y, 24);
      row.advice = chosen(row.advice, free, 88, Y, 20);
      break;
    case SignMode::SignChoice:
      row.title = chosen(row.title, free, 87, Y, 24);
      row.advice = chosen(row.advice, free, 89, Y, 20);
      break;
    case SignMode::SignConfirm:
      row.title = chosen(row.title, free, 87, Y, 24);
      row.advice = chosen(row.advice, free, 90, Y, 20);
      break;
    case SignMode::StreetNaming:
    case SignMode::StreetsNamed:
      row.advice = chosen(row.advice, s.znStreetNameSel != 0, 39, Y, 17);
      break;
    case SignMode::Routes:
    case SignMode::RouteChangePick:
      row.advice = chosen(row.advice, s.znRouteShowOn != 0, 224, PR, 20);
      break;
    case SignMode::StopPlace:
      // The kind picks the whole advice line: kind 3, for instance, gives text 233 in size 20.
      switch (s.znMode89Kind) {
        case 1: row.advice = {231, Y, 20}; break;
        case 2: row.advice = {232, LO, 20}; break;
        case 3: row.advice = {233, YG, 20}; break;
        case 4: row.advice = {234, RO, 20}; break;
        case 20: row.advice = {243, W, 20}; break;
        // Returns before the title is resolved too, so not even the row's title appears.
        default: return p;  // an unknown pick kind shows nothing
      }
      break;
    case SignMode::SceneryModes:
      // An empty title rather than NONE, so the slot is still written, with no text, when the hint
      // is off.
      if (!s.znMode94Hint) row.title = {kEmpty, Y, 20};
      break;
    default:
      break;
  }
  p.title = lineOf(row.title, s);
  p.advice = lineOf(row.advice, s);
  char buf[512];
  // These two modes append numbers to the title, so this has to follow lineOf, which supplies the
  // text. snprintf cuts anything beyond 511 characters instead of overrunning buf.
  if (mode == SignMode::SplitConfirm) {
    // Each distance is padded to at least five characters with one decimal: 7.5 becomes "  7.5"
    // with two leading spaces.
    std::snprintf(buf, sizeof buf, "%s  %5.1f  :  %5.1f", p.title.text.c_str(), s.znDistEnd1, s.znDistEnd2);
    p.title.text = buf;
  } else if (mode == SignMode::MeasuredDistance) {
    std::snprintf(buf, sizeof buf, "%s %8.2f", p.title.text.c_str(), s.znDistMeasured);
    p.title.text = buf;
  }
  return p;
}

// Call it when the mode is to be announced, not on each redraw: it changes the state as well as
// the HUD. Without a hud nothing is written, but the state changes still take place.
void ZNmsgMode(SignEditorState& s, VornHUD* hud, osg::Node* root) {
  // Drops end distances left over from an earlier step, so a later split prompt cannot show them.
  if (s.znMode == SignMode::Idle) s.znDistEnd1 = s.znDistEnd2 = 0.0;
  if (s.znMode == SignMode::Signs && root) ZNdelAllNodesByName2(root, "st_select");
  const Prompt p = znPromptFor(s);
  if (hud) {
    // Title and advice have separate names, so either can be written while the other is left
    // alone.
    if (p.title.shown) hud->addText("znakmode", 10, 750, p.title.text, p.title.colour, p.title.size);
    if (p.advice.shown) hud->addText("sovet", 10, 730, p.advice.text, p.advice.colour, p.advice.size);
  }
  // Runs after the prompt has been built from these values. Clearing them earlier would print 0.0,
  // and a second call in the same mode does print zeros unless the distances have been set again.
  switch (s.znMode) {
    case SignMode::MapLabels: s.znAdviceShown = 1; break;
    case SignMode::SplitConfirm: s.znDistEnd1 = s.znDistEnd2 = 0.0; break;
    case SignMode::MeasuredDistance: s.znDistMeasured = 0.0; break;
    default: break;
  }
}

}  // namespace signedit
