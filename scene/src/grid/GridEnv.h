#pragma once
// What the scene grid, its cell geodes, the tree placer and the state-set
// makers read of the scene model that builds into them and of the scene
// library's parameter object. Every access goes through here, so the
// geodes do not depend on how the scene model lays that state out.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class Kvo2ParmClass;

namespace kvo1make {

// The scene library's parameter object (the scene model's own): the road
// builder fills its tree and condition groups (KVO2treeArr, KVO2conditions)
// before it builds; the grid, its geodes and the tree placer read them.
Kvo2ParmClass& moduleParm();

// The drawing settings of a scene model: tuning values, set with the others
// by its constructor.
struct DrawingSettings {
  double z_line = 0.01, z_line0 = 0.02, w_line = 0.15, w_line0 = 0.15;
  double ga_tex1 = 5.0, ga_tex2 = 5.0;
  double zab_texlen = 1.0, zab_h = 0.5;
  float tmv_sx = 0, tmv_sy = 0, tmv_d = 0.01f;
  char tmv_rail = '0';  // '1' while tram rails are drawn
};

// The conditions of the model's build in progress.
struct BuildConditions {
  bool nightScene = false;    // "_conds.txt" says night
  double z_trot = 0;          // pavement level, also the foot of fences
  double z_gazon = 0;         // lawn level of the current segment
  std::int16_t treeKind = 0;  // tree kind 1..4 of the current segment
  // Scale of the outland and the sky: 1 until the outland is built, then 5.
  double outlandFactor = 1.0;
  // Time of day of the street lamps' greys, read at the first stand.
  bool lampModeRead = false;
  std::int8_t lampEvening = -1;  // -1 not read yet, 0 night, 1 evening
};

// Both, one per model, shared with the grid its road builder makes; a grid
// or geode made on its own reads the defaults.
struct SceneEnv : DrawingSettings, BuildConditions {};

// The environment one geode reads: the one it was given, else the defaults.
class EnvRef {
 public:
  void set(std::shared_ptr<const SceneEnv> env) { env_ = std::move(env); }
  const SceneEnv& operator*() const { return env_ ? *env_ : defaults(); }
  const SceneEnv* operator->() const { return &**this; }

 private:
  static const SceneEnv& defaults();
  std::shared_ptr<const SceneEnv> env_;
};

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
