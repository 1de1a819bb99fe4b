#pragma once
// What the scene grid, its cell geodes and the tree placer read of the
// scene library's module state and of its parameter object. Every access
// goes through here, so the geodes do not depend on how the scene model
// lays that state out.
#include <string>

// The module state of the scene library lives in kvo1make (the scene
// model's module header); the geodes read it from there.
#include "Kvo1MakeModule.h"

class Kvo2ParmClass;

namespace kvo1make {
// The scene library's parameter object (the scene model's own): the road
// builder fills its tree and condition groups (KVO2treeArr, KVO2conditions)
// before it builds; the grid, its geodes and the tree placer read them.
Kvo2ParmClass& moduleParm();
}  // namespace kvo1make

namespace gridenv {

// The building data folder, ending in a backslash (set by the building
// builder before it initialises the buildings of a grid).
std::string& buildingFolder();

// Night condition of the library's parameter object.
bool night();
// Winter (the parameter object's isZima).
bool winter();
// Validates the monitor file (answers false or ends the process).
bool vista();
// Height of the overhead wire.
float tmvK3();

// Tree settings of the library's parameter object.
struct TreeSettings {
  bool kindOn[4];
  bool kindDefaulted;
  bool widthVar[4];   // row A
  bool heightVar[4];  // row B
  bool tintVar[4];    // row C
  int sizeStepPct1, stepsDown1, stepsUp1;
  int sizeStepPct2, stepsDown2, stepsUp2;
  int treeDiv;
  int varMax[4];
  // Size entry of (kind 1..4, variant); 0 outside the tables.
  float size(int kind, int variant) const;
  float h1[16], h2[4], h3[20], h4[8];
};
const TreeSettings& trees();

// Texture rectangles of the building atlas (pixels). Answer the atlas
// index; the lookup ends the process when the kind has no rectangle.
int bldTmap(int kind, int view, int& x, int& w, int& y, int& h);
int topTmap(int kind, int view, int& x, int& w, int& y, int& h);

}  // namespace gridenv
