#pragma once
// The sign editor's working state and the prompts of its edit modes.
//
// One SignEditorState belongs to the sign manipulator that builds it; its
// construction calls znResetState, so a second editor starts afresh. Every
// sign-editor operation reads and writes the fields directly.
//
// ZNmsgMode draws the prompt of the current mode on the editor's head-up
// display: the title line "znakmode" (10, 750) and the advice line "sovet"
// (10, 730). The frame event calls it whenever znMode differs from
// znLastMode and then sets znLastMode to znMode.
#include <osg/Node>
#include <osg/Vec4f>
#include <osg/observer_ptr>

#include <string>

#include <manipulators/SignModes.h>

class VornHUD;

namespace signedit {

struct SignEditorState {
  int znMode = SignMode::Idle;         // current edit mode, as its number
  int znLastMode = SignMode::NoMode;  // mode whose prompt was shown last
  int znEditExisting = 0;
  int znFreePlacement = 0;
  unsigned char znFreePlacementAllowed = 1;
  unsigned char znRouteShowOn = 0;    // set: tram routes (2001..2099), clear: bus (1001..1099)
  unsigned char znStreetNameSel = 0;  // every street segment has a name
  unsigned char znUseKwm06 = 1;
  unsigned char znMode89Kind = 0;  // 1, 2, 3, 4 or 20
  unsigned char znMode94Hint = 1;
  unsigned char znAdviceShown = 0;
  std::string znMessageText;  // advice of modes 24, 25, 28, 29
  double znDistEnd1 = 0.0, znDistEnd2 = 0.0;  // shown once by mode 83
  double znDistMeasured = 0.0;                // shown once by mode 100
  std::string znCurSignName;                  // up to 10 characters
  float znCurSignScale = 0.0f;
  signed char znPendingPoleKind = 0;
  unsigned char znPlateNodesRead = 0;
  double znPostBaseZ = -0.5;
  double znSignZ = 3.5;
  double znSign2Z = 2.65, znSign3Z = 1.8;
  double znSignGap = 0.05;
  double znPickRefX = -1e12, znPickRefY = -1e12;
  double znPickBestDist = 1e12;
  osg::observer_ptr<osg::Node> znPickNearestNode;
  double znPickNearestX = 0.0, znPickNearestY = 0.0;

  // Street-name label parameters until the label dialog replaces them.
  float znLabelMinSize = 5.0f;
  float znLabelMaxSize = 30.0f;
  unsigned char znLabelEverySegment = 1, znLabelAlternate = 0;  // exclusive pair
  unsigned char znLabelLimitByWidth = 1;
  short znLabelColourScheme = 2;
  double znLabelLengthMargin = 30.0;  // taken off a segment's length before sizing

  // Direction and street-name plates.
  double znPlateSuspendedDist = 25.0;
  double znPlateStretchMargin = 10.0;
  double znPlateNameSuspendedDist = 25.0;
  double znPlateJointMargin = 19.0;
  double znPlatePostOffset = 1.5;
  double znPlateShortNameOffset = 0.85;
  double znPlateLongNameOffset = 1.25;
  unsigned char znPlateFlag = 1;

  // Values the event handler reads.
  double znMarkerBarWidth = 1.5;
  double znHandlerValue = 0.8;
  unsigned char znHandlerFlags[3] = {1, 1, 1};

  // Last indices of the bus-stop table and of the building and billboard
  // pick marks (-1: empty).
  int znLastStop = -1;
  int znLastBuildingMark = -1;
  int znLastBillboardMark = -1;

  // The sign being placed or built automatically.
  int znSignKind = 0;  // 1 one point and a direction point, 2 two points, 0 none
  int znCurSignGroup = 0, znCurSignIndex = 0;  // catalogue group 1..8 and index
  double znSignX = 0.0, znSignY = 0.0;
  double znSignDirX = 0.0, znSignDirY = 0.0;
  double znSignAngle = 0.0;  // degrees
  int znSignSegment = 0;     // 1-based
  unsigned char znSignPlaced = 0;
  short znLastAutoNumber = 0;
  std::string znLastAutoName;

  // Saved copies of the four heights, taken on the first frame.
  double znSavedPostBaseZ = 0.0, znSavedSignZ = 0.0, znSavedSign2Z = 0.0, znSavedSign3Z = 0.0;
};

// Every field back to its starting value; editExisting is 1 when an
// existing scene is edited, 0 for a new one.
void znResetState(SignEditorState& s, int editExisting);

// One prompt line as a mode shows it.
struct PromptLine {
  bool shown = false;  // false: the line is left as it is
  std::string text;
  osg::Vec4f colour;
  double size = 0.0;
};
struct Prompt {
  PromptLine title, advice;
};

// The lines mode s.znMode shows (neither shown for modes without a
// prompt). Reads the state only.
Prompt znPromptFor(const SignEditorState& s);

// Draws the prompt of s.znMode on hud and does the mode's extra step
// (modes 0, 83 and 100 clear the distances they show, 10 sets
// znAdviceShown, 20 removes the "st_select" nodes below root). A mode
// without a prompt draws nothing. hud and root may be null.
void ZNmsgMode(SignEditorState& s, VornHUD* hud, osg::Node* root);

}  // namespace signedit
