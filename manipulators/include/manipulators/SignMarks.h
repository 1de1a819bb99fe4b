#pragma once
// Putting signs and their marks into the edited scene: the two clicks that
// place a catalogue sign with the markers of its foot and direction, the
// oblique view onto a placed object, the automatic signs derived from the
// crossing records, the marks over the existing signs and name plates and
// the highlight of a street segment.
//
// The operations take what they touch through a SignMarkContext: the
// editor's state and tables, the two groups it keeps its temporary nodes
// in and the manipulator's rubber-band members.
#include <osg/Geode>
#include <osg/Matrixd>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>
#include <manipulators/SignState.h>

class Kvo1ParmClass;
class VornHUD;
namespace osg {
class Group;
}
namespace osgGA {
class CameraManipulator;
}

namespace signedit {

struct SignMarkContext {
  SignEditorState& s;
  planedit::PlanTables& t;
  osg::Group* modelsChild = nullptr;     // the editor's models (markers, signs)
  osg::Group* sceneRootGroup = nullptr;  // the scene root (marks)
  VornHUD* hud = nullptr;
  int* placedMarkCount = nullptr;
  // The manipulator's rubber band: anchor and its first-click flag.
  double* anchorX = nullptr;
  double* anchorY = nullptr;
  bool* rubberBand = nullptr;
  // The editor's scene parameters; null: their defaults.
  Kvo1ParmClass* parm = nullptr;
};

// Capacity of the sign table: rows 0..1499.
constexpr int kZn1Rows = 1500;

// One click of sign placement; acts for a two-point sign, or a one-point
// sign in mode 3. The first click anchors the rubber band; the second puts
// the sign's marker, poses the view (view0: the main view's camera
// manipulator) and releases the band. In free placement one click does it.
void setZnak(SignMarkContext& c, double x, double y, osgGA::CameraManipulator* view0);

// The foot marker of a one-point sign at (x, y), and the gate marker of a
// two-point sign, both added to modelsChild.
void setZnakMarker1(SignMarkContext& c, double x, double y);
void setZnakMarker2(SignMarkContext& c, double x1, double y1, double x2, double y2);

// The pose of the oblique view onto the segment (x1, y1)-(x2, y2): from
// distance in front of its midpoint at height, looking across it; flag
// looks from the other side.
osg::Matrixd znEditViewMatrix(bool flag, float distance, float height, double x1, double y1, double x2, double y2);
// Gives that pose to the current manipulator of view0 when view0 is the
// key-switch manipulator; false (nothing done) otherwise.
bool setEditView(bool flag, float distance, float height, double x1, double y1, double x2, double y2,
                 osgGA::CameraManipulator* view0);

// The automatic signs of the working folder's crossing records ("Scene000.x02",
// else "aux_file.x02"; neither: none): the sign pair and the third sign of
// each record, stopping at the first refused sign. Answers the count built.
int ZNputAllAutoZnak(SignMarkContext& c);
// One automatic sign from the state (position, angle, heights, segment,
// group and index): its nodes "v~ZNA%05d" under modelsChild and its sign
// table row. A full table (message 20), a missing model (message 1 with its
// path) or a segment off the network refuse it with nothing added.
bool ZNputOneAutoZnak(SignMarkContext& c);

// Marks over the live signs ("^~"), the stand-alone and the overhead name
// plates ("<~"), under the scene root; the sign marks come with the
// suspended signs' wire markers.
void ZNputAllZnMarks(SignMarkContext& c);
void ZNputAllNtsMarks(SignMarkContext& c);
void ZNputAllPtsMarks(SignMarkContext& c);
// Removes the marks and builds them anew from the tables.
void ZNrefreshMarks(SignMarkContext& c);

// A bar over street segment (1-based) in the colour of kind, under
// modelsChild; a segment off the network draws nothing.
void ZN_highlight_st(SignMarkContext& c, int segment, int colourKind);


}  // namespace signedit
