#pragma once
// A sign chosen in the sign-choice dialog ("kwb04.exe"): its answers
// "zntemp00.txt" (how many signs) and "zntemp01.txt" (one "g-n;" line per
// sign, ';' lines are comments) become one to three catalogue signs stacked
// on a post at the marked point, turned to face along the street, shown as
// the pending sign object.
//
// A malformed answer shows its text and changes nothing: the mode stays 5.
#include <string>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>
#include <manipulators/SignState.h>

namespace signedit {

constexpr const char* kSignChoiceTitle = "Сообщение программы автотренажера";

// The chosen signs, slots 0..count-1 filled.
struct SignChoice {
  int count = 0;  // 1..3; 0 is a cancel
  int group[3] = {0, 0, 0}, index[3] = {0, 0, 0};
};

// The number of signs in "zntemp00.txt": true with count 0..3 (0 for an
// empty file or "0": a cancel); false with the text to show otherwise.
bool znParseSignCount(const std::string& text, int& count, std::string& error);

// The sign lines of "zntemp01.txt" for count (1..3) signs: every sign line
// checked, the first count filling the slots. False with the text to show
// for a malformed line, an entry the catalogue does not hold, or fewer
// sign lines than count.
bool znParseSignLines(const std::string& text, int count, SignChoice& out, std::string& error);

// Which facing sets a catalogue sign puts the pending sign into: bit 1
// set A, bit 2 set B.
int znSignFacingSets(int group, int index);

// Whether a sign at (x, y) by the segment p1-p2 turns by 180 degrees for
// the union of its sets (1 A, 2 B, 3 both: no turn).
bool znSignTurns(int sets, double x, double y, double x1, double y1, double x2, double y2);

// The heights of post base and signs 1..3 for the chosen signs, from the
// saved heights: one sign sits 0.8 lower, two 0.4; signs below the first
// are spaced by half of each plate and the gap.
struct SignHeights {
  double postBase = 0, sign[3] = {0, 0, 0};
};
SignHeights znStackHeights(const SignEditorState& s, int count, const float scale[3]);

// What the sign-choice step works on.
struct SignChoiceScene {
  SignEditorState& s;
  planedit::PlanTables& t;
  osg::Group* root = nullptr;         // the street-segment mark
  osg::Group* modelsChild = nullptr;  // the pending sign goes here
  int* placedMarkCount = nullptr;
  osg::ref_ptr<osg::MatrixTransform>* currentGroup = nullptr;  // set to the pending sign
  double x = 0, y = 0, x2 = 0, y2 = 0;  // the sign point and the line's second point
};

// The pending sign from the answers already read: refused (false, after
// message 1 with the path) when a model does not load, nothing changed;
// otherwise the sign is shown, the state's sign fields and heights set,
// mode 6. segment is the street segment the sign belongs to.
bool znPlaceChosenSigns(SignChoiceScene& sc, int segment, const SignChoice& choice);

// F5 in mode 5: the street segment, the dialog and its answers, then the
// pending sign. No segment: the last marker removed, mode 3.
void ZNchooseSign(SignChoiceScene& sc);

}  // namespace signedit
