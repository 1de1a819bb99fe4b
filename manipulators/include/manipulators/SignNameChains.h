#pragma once
// Street-name chains and name labels: the search that marks the segments
// one street name goes to, the joints where a street stopped before
// running into itself, the labels that write a name along its segment and
// the label settings the label dialog answers with.
//
// Names stay Windows-1251 bytes in the tables (one byte a character, so a
// name's length is its byte count); only the label text is UTF-8.
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>
#include <manipulators/SignStabs.h>
#include <manipulators/SignState.h>

class Kvo1ParmClass;

namespace signedit {

// What the naming run and the labels keep between calls; the editor owns
// it. The joints are the street-continuation list ZNputAllStab reads.
struct NameChainState {
  static constexpr int kJointCapacity = 1000;
  std::vector<StreetJoint> joints;  // the naming run empties it when it starts
  int stcLast() const { return static_cast<int>(joints.size()) - 1; }

  unsigned char stnmLabelSet = 0;  // 0: a new label goes to mn, 1: to mw
  float stnmColourR = 0.0f, stnmColourG = 0.0f, stnmColourB = 0.0f;
  unsigned char stnmChanged = 0;  // set when a label was (re)drawn
};

// Marks with -2 the chain of unnamed segments that continue seg through
// its ends (seg included) and records the chain's end segment in stn1 of
// the current name (t.l_stn; negative when the chain ends at that
// segment's end 2). Through a junction of two others the chain goes on
// within 20 degrees of straight, through one of three others within 5;
// a street marked 950 keeps to the segments marked 950, and a street
// without it stops where one begins. Where the chain would run into
// itself, the segment before the junction stays unnamed and the joint
// goes into the continuation list; answers whether that happened. A
// segment already named is left alone (false). An inconsistent node list
// shows its message and ends that direction of the search.
bool ZNselfCross(planedit::PlanTables& t, NameChainState& names, int seg);

// Reads the label dialog's answer "kwb07.out" (24 bytes) into the label
// settings. A missing file changes nothing; a short one is removed and
// changes nothing; a whole one stays.
void znReadKwb07Result(SignEditorState& s);

// The character size at which n characters fill d metres.
float znScaleDistance(double d, int n);

// A text label: a transform named name, rotated by angleDeg about the
// vertical and moved to (x, y, z), holding one centred text in the
// editor's label font. text is UTF-8.
osg::ref_ptr<osg::MatrixTransform> znMakeTextLabel(float r, float g, float b, float size, float angleDeg, double x,
                                                   double y, double z, const std::string& text,
                                                   const std::string& name);

// The same label at height 100, added to root (nothing added without a
// root); the label made.
osg::ref_ptr<osg::MatrixTransform> ZNdrawText(osg::Group* root, float r, float g, float b, float size,
                                              float angleDeg, float x, float y, const std::string& text,
                                              const std::string& name);

// What the name label of a segment is laid out from and drawn into.
struct NameLabelContext {
  planedit::PlanTables& t;
  const Kvo1ParmClass& parm;  // lane and edge width for the road-width limit
  const SignEditorState& s;   // the label settings
  NameChainState& names;
  osg::Group* root;
};

// Lays out the name label of segment seg along its middle, sized to its
// length and name (at most the road width when asked, the largest size,
// and at least 5), adds the corrections, stores it in the label set
// names.stnmLabelSet chooses and draws it as "_st_name". No label for a
// segment out of range, unnamed, or whose name is empty (false).
bool ZNmodDrawText(NameLabelContext& c, int seg, float dSize, float dx, float dy, float dAngle);

}  // namespace signedit
