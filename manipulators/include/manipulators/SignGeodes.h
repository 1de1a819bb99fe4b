#pragma once
// The sign editor's flat auxiliary geometry over the plan (bars, quads,
// square marks), each named so the editor finds and removes it again; the
// removal and recolouring of named nodes, the plain-background toggle and
// the pick of the street segment crossed by a drawn line.
//
// The makers return geodes nobody holds yet; the caller adds them to a
// transform or group. modelsChild is the group the editor keeps its models
// in, root the scene root it edits.
#include <string>

#include <osg/Geode>
#include <osg/Group>
#include <osg/Node>
#include <osg/Switch>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>

namespace signedit {

// A flat bar of the given width along (x1, y1)-(x2, y2). The kind 0..9 sets
// its name ("0^".."9^"), colour and height; any other kind is kind 9, orange.
osg::ref_ptr<osg::Geode> znMakeLineGeode(int kind, double width, double x1, double y1, double x2, double y2);
// The same bar under the caller's name.
osg::ref_ptr<osg::Geode> znMakeCutLineGeode(int kind, double width, double x1, double y1, double x2, double y2,
                                            const std::string& name);
// A translucent flat quad through four corners at height z.
osg::ref_ptr<osg::Geode> znMakeBlendGeode(unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                                          double x1, double y1, double x2, double y2, double x3, double y3,
                                          double x4, double y4, double z);
// An opaque upright quad over the ground line (x1, y1)-(x2, y2) from z1 to z2.
osg::ref_ptr<osg::Geode> znMakeColourGeode(unsigned char r, unsigned char g, unsigned char b, double x1, double y1,
                                           double z1, double x2, double y2, double z2);
// A flat rectangle centred on the origin, coloured by type 1..6 (red, green,
// yellow, cyan, blue, magenta; anything else all zero).
osg::ref_ptr<osg::Geode> znMakeMarkGeode(int type, double halfX, double halfY);

// Remove every node of the name (not those inside a match, which go with
// it) from all its parents: below modelsChild, below root.
void ZNdelAllNodesByName(osg::Node* modelsChild, const std::string& name);
void ZNdelAllNodesByName2(osg::Node* root, const std::string& name);
// As ZNdelAllNodesByName2; removing the lamp marks "^fnr" clears
// lampMarksShown.
void ZNdelAllNodesByNode(osg::Node* root, const std::string& name, bool& lampMarksShown);
// Removes the nodes of the name below modelsChild whose bounding-sphere
// centre lies inside the quadrilateral (xs[k], ys[k]); the rest stay as they
// are. A centre on an edge counts on that edge's non-negative side (with
// corners in turn counter-clockwise: inside for the edges 0-1 and 1-2,
// outside for 2-3 and 3-0).
void ZNdelAllNodesByNameRect4(osg::Node* modelsChild, const float xs[4], const float ys[4],
                              const std::string& name);

// Gives every geode of the name below root a single colour (r, g, b, 255)
// where its geometry has one colour for all; per-vertex colours stay.
// False when no node has the name, or when one of them is no geode (it is
// named in a message and passed over). Geodes without drawables are passed
// over.
bool ZNgeodeSetColor(osg::Node* root, unsigned char r, unsigned char g, unsigned char b, const std::string& name);

// What the plain-background toggle keeps between calls: the ground switch
// "@sw001" and the switch "@sw003" with their shown flags, and the two
// switches of the crossing plates when they are placed.
struct BackgroundState {
  bool groundShown = false;
  bool groundSwitchFound = false;
  osg::ref_ptr<osg::Switch> groundSwitch;
  bool sw003Shown = false;
  bool sw003Found = false;
  osg::ref_ptr<osg::Switch> sw003;
  float halfX = 100000.0f, halfY = 100000.0f;  // of the plain background
  bool stabPlaced = false, stabShown = false;
  osg::ref_ptr<osg::Switch> stabModels, stabRoot;
};

// Toggles between the scene's ground and a plain background of colour
// (r, g, b): the ground switch's first child, the road surfaces
// ("geodeGr002") dark grey over the ground and light grey over the plain
// background ("_fon_temp" under modelsChild).
void ZNputFon(BackgroundState& s, osg::Node* root, osg::Group* modelsChild, unsigned char r, unsigned char g,
              unsigned char b);

// An orange bar (a transform ">~" under root) along every live suspended
// sign's wire.
void ZNputZpodvMarkers(const planedit::PlanTables& t, osg::Group* root);

// The one street segment crossed by the line (x1, y1)-(x2, y2), both taken
// as pieces, ends included: marked by a transform "st_select" under root
// (the old one removed) and its crossing point in *px, *py. None shows
// message 18, more than one message 19; both give 0. A file "____clcu.txt"
// of two lines replaces the crossing point by its two numbers; one of fewer
// lines is refused with its message and gives 0.
int ZNgetSTnom(const planedit::PlanTables& t, osg::Group* root, double x1, double y1, double x2, double y2,
               float* px, float* py);

}  // namespace signedit
