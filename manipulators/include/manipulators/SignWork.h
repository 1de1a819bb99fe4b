#pragma once
// The sign editor's working values beside its mode state: the line the
// author picks with two clicks, the object being built, the suspended
// sign's wire, the reference marks, the label being moved, the previewed
// free object and the state of the dialogs answered so far. One SignWork
// belongs to one sign manipulator and starts empty with it.
#include <cstdint>
#include <string>
#include <vector>

#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>
#include <manipulators/SignDrawnLines.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignKiosks.h>
#include <manipulators/SignLamps.h>
#include <manipulators/SignMarks.h>
#include <manipulators/SignNameChains.h>
#include <manipulators/SignObjects.h>
#include <manipulators/SignPicks.h>
#include <manipulators/SignRac.h>
#include <manipulators/SignRoutes.h>
#include <manipulators/SignState.h>
#include <manipulators/SignStops.h>

class Kvo1MakeClass;
class Kvo2ParmClass;

namespace signedit {

// Every mode change goes through here: the old mode becomes the last one,
// so the next frame shows the new mode's prompt.
inline void znSetMode(SignEditorState& s, int mode) {
  s.znLastMode = s.znMode;
  s.znMode = mode;
}

// The two clicks of a line pick and what they selected.
struct LinePick {
  bool firstPoint = false;  // the first point is taken
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int seg = 0;              // selected segment (1-based), 0 none
  int end = 0;              // its selected end: 1 start, 2 end
  double cx = 0, cy = 0;    // where the line crosses it
  int seg2 = 0, end2 = 0;   // the second selection
  double refX = 0, refY = 0;
  double distStart = 0, distEnd = 0;  // from the crossing to each end
};

// A sign hung on a wire between two lamp posts.
struct WireWork {
  double post1X = 0, post1Y = 0, post2X = 0, post2Y = 0;
  double wireAngle = 0;  // radians
  int lineState = 0;     // 0 no point, 1 first point taken, 2 done
  double lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0;
  double signX = 0, signY = 0;
  int selectedPost = -1;  // the post being moved (modes 37 to 39)
};

// Numbered marks the author clicks onto the plan.
struct ReferenceMarks {
  static constexpr int kLastIndex = 998;
  std::vector<float> x = std::vector<float>(kLastIndex + 1), y = std::vector<float>(kLastIndex + 1);
  std::vector<std::uint8_t> state = std::vector<std::uint8_t>(kLastIndex + 1);  // 0 shown, 1 deleted
  int last = -1;
  int returnMode = SignMode::Idle;
};

// A street-name label picked, moved or adjusted.
struct LabelWork {
  int segment = 0;  // the selected street-name segment
  int slotFlag = 0;  // 0 slot 1 (mn), 1 slot 2 (mw)
  planedit::LabelPlace backup;
  bool picked = false;
  float dSize = 0, dx = 0, dy = 0, dAngle = 0;
  osg::ref_ptr<osg::Node> node;  // the label drawn last
};

// What the release steps keep: the route being made, the kiosk lane and
// deletion-area clicks, the stop being placed or blocked and the bus-lane
// display's junction pick.
struct SignHandlerWork {
  RouteState route;
  KioskState kiosk;
  int kioClicks = 0;                       // lane clicks of mode 31 taken
  float kioA[2] = {}, kioB[2] = {}, kioC[2] = {};
  int delClicks = 0;                       // area clicks of mode 34 taken
  float delA[2] = {}, delB[2] = {}, delC[2] = {}, delD[2] = {};
  TasPlacing tasPlace;
  int tasSelected = -1;  // the stop the last click in mode 91 found
  // The junction pick of the bus-lane display: both pick flags, its kind,
  // the picked segment and end, and the cuts shown so far.
  bool vpPick1 = false, vpPick2 = false;
  int vpPickKind = 0, vpPickSeg = 0, vpPickEnd = 0, vpCutCount = 0;
};

struct SignWork {
  LinePick line;
  int distReturnMode = SignMode::Idle;  // the mode 'd' returns to

  // The object being edited: its name ("Nothing" when none), the second
  // name of a two-part edit, its number and transform.
  std::string curObjectName = "Nothing", curObjectName2 = "Nothing";
  std::int16_t curObjectNumber = -1;
  osg::ref_ptr<osg::MatrixTransform> curObject;
  osg::ref_ptr<osg::MatrixTransform> curMarker;  // the marker shown last
  osg::ref_ptr<osg::MatrixTransform> groupSigns;  // "v~ZNC%05d" of the pending sign group
  osg::ref_ptr<osg::MatrixTransform> groupSignMark;  // "tmp_cms_znak"
  float bumpAngle = 0;  // radians, of the pending speed bump

  WireWork wire;
  ReferenceMarks marks;
  LabelWork label;
  ObjectPreview preview;

  LampState lamps;
  DrawnLineState drawn;
  int drawnFile = 1;  // the drawn-line kind in use
  osg::ref_ptr<osg::MatrixTransform> drawnGroup;  // "tmp_drwln"
  PickState picks;
  bool bbiClicked = false;  // a billboard was chosen by click
  int treeMarked = 0;       // the tree zone marked by a click
  NameChainState names;
  BackgroundState background;

  // The object dialog's answer and the model it names.
  NobParams nob;
  std::string nobModelFile;

  // RAC and suspended-sign dialogs: the flag word kept for the editor's
  // lifetime, the answer in force, the lane and model type of the object
  // being placed and whether an answer is awaited.
  std::int16_t racFlagWord = 0;
  SignAnswer racAnswer;
  int racLane = 0;
  int racModel = 0;
  std::uint8_t racAnswerWanted = 0;

  // The first frame's once-only steps.
  bool firstFrameDone = false;
  bool tsNodesRead = false;
  bool marksPut = false;
  // The free view's pick mark.
  osg::ref_ptr<osg::MatrixTransform> pickMark;
  SignHandlerWork handler;

  // What the function keys keep.
  // The last indexes of the RAC, sign and suspended-sign tables taken when
  // those workflows start, for F12 to give back; -2 while none was taken.
  int fkSavedRacLast = -2;
  int fkSavedZn1Last = -2, fkSavedZpodvLast = -2;
  RacPut fkRacPut;  // the RAC object F5 previewed, for its commit
  osg::ref_ptr<osg::Node> fkSuspendedPreview;  // the suspended sign F5 hung
  // The scene switches "@sw005", "@sw006", "@sw008", "@sw009" that F5 in
  // mode 15 flips: the switch found last, whether it was found, whether on.
  osg::ref_ptr<osg::Switch> fkSwitch[4];
  bool fkSwitchFound[4] = {true, true, true, true};
  bool fkSwitchOn[4] = {true, true, true, true};
  StabState fkStabs;  // the plates F8 puts at every crossing

  // What Return keeps.
  int drawnDelChoice = 0;     // the drawn line picked for deletion (mode 105), 0 none
  bool streetsNamed = false;  // a name was given in this run

  // What F2, F3 and F4 keep.
  // The lane dialog's answer, which Return writes to the segment: code
  // letter (1 after F2), lawn byte and lawn code (-1 none), and the last
  // extra-lane and median-line codes of the segment on either side.
  int laneCodeLetter = 0;
  int laneLawnByte = -1, laneLawnCode = -1;
  int laneLastM939 = -1, laneLastM949 = -1, laneLastP939 = -1, laneLastP949 = -1;
  // F2 52, F3 45 and F2 49 remember the RAC table's last index, F4 20 the
  // sign and suspended-sign tables' (fkSaved*Last above), for F12.
  std::int16_t stepVariant = 0;  // the F5 variant, reset by F2 52 and F4 20
  bool drawnStyleRead = false;   // a ".ld2" style was read by F3 84
  // The manipulator's values F2 and F3 read, which it copies in before the
  // key: the zoom-window flag and the pick exchange.
  bool stepZoomWindow = false;
  bool stepPickShown = false, stepPickReleased = false;
  std::string stepPickedName;
  // F2 in mode 21: the next dragged rectangle selects crossings; the
  // manipulator takes the request over into its crossing flag.
  bool crossingRectRequested = false;

  // What Delete, Insert, Tab and BackSpace keep.
  // The turn signs of the speed-bump, sign-group and suspended-sign
  // previews, each flipped by Tab.
  float bumpTurn = 1, cmsTurn = 1, podvTurn = 1;
  // The pending sign turned by 180 degrees, and how many signs its pole
  // carries (0: not known yet, the sign dialog's answer tells).
  bool signTurned = false;
  int poleSignCount = 0;
  // Heights of a temporary pole: its base and the first to third sign.
  double tmpPostBaseZ = 0, tmpSignZ = 2.5, tmpSign2Z = 1.65, tmpSign3Z = 0.8;
};

// What a click step works on: the marks' context (state, tables, groups,
// rubber band, parameters), the working values, the scene model, the
// second parameter set and the main view's manipulator for the oblique
// views.
struct SignClickContext {
  SignMarkContext& m;
  SignWork& w;
  Kvo1MakeClass* make = nullptr;
  Kvo2ParmClass* parm2 = nullptr;
  osgGA::CameraManipulator* view0 = nullptr;
};

}  // namespace signedit
