#pragma once
// Street-name plates at every crossing the road builder recorded in
// "aux_file.x01" (the stabs): the editor's bulk placement of the plates of
// all named streets, shown under two switches that the plain-background
// toggle hides and shows with the ground.
#include <cstdint>
#include <functional>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Node>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>
#include <manipulators/SignGeodes.h>
#include <manipulators/SignState.h>

class Kvo1MakeClass;

namespace signedit {

// A joint where a named street stopped before running into itself: the
// segment left unnamed with its end at the joint, and the street's last
// segment before it with its end there. The naming run fills the list.
struct StreetJoint {
  std::int16_t stcSeg1 = 0;
  std::uint8_t stcEnd1 = 0;
  std::int16_t stcSeg2 = 0;
  std::uint8_t stcEnd2 = 0;
};

// What the placement keeps for the plate placer and its caller. The stab
// flags and the two switches are the background toggle's (BackgroundState).
struct StabState {
  osg::ref_ptr<osg::MatrixTransform> tAll;  // "t_all", under the models switch
  osg::ref_ptr<osg::MatrixTransform> mAll;  // "m_all", under the root switch
  osg::ref_ptr<osg::Node> plate17, plate25;  // the two plate marks
  int placedPlates = 0;                      // plates written; the last plate's number
};

// Places the direction and street-name plates of every crossing of
// "aux_file.x01" whose segment has lanes and a street name, and at the
// joints of those segments (ZNputOneTS, with the editor's plate distances
// and the scene's lane width). A second call after a placement only shows
// message 56. A missing file (message 3) or one without a whole record
// (message 5) is refused before anything changes; otherwise both plate
// tables are emptied first. An inconsistency met on the way stops the
// placement after its message with the plate tables and the view given back
// as they were. No plate placed: message 52, the stabs count as not placed.
// Placed: the switches go under modelsChild and root, shown, and message 51
// gives the count. rebuildPlateMarks (may be empty) then redraws the plates'
// marks. model (its plate parts loaded) builds the plate models; null
// places the plates in the tables only.
void ZNputAllStab(StabState& s, BackgroundState& bg, planedit::PlanTables& t, const SignEditorState& st,
                  Kvo1MakeClass* model, const std::vector<StreetJoint>& joints, osg::Group* root,
                  osg::Group* modelsChild, const std::function<void()>& rebuildPlateMarks);

}  // namespace signedit
