// The grid's view of the scene library's parameter object.
#include "grid/GridEnv.h"

#include <params/Kvo2ParmClass.h>
#include "model/ParmLink.h"

namespace kvo1make {

Kvo2ParmClass& moduleParm() { return parm(); }

// Built on first use and shared by every EnvRef that was given no environment, hence const.
const SceneEnv& EnvRef::defaults() {
  static const SceneEnv kDefaults;
  return kDefaults;
}

}  // namespace kvo1make

namespace gridenv {

// Returns the stored string itself, so an assignment through the reference changes the folder for
// later readers.
std::string& buildingFolder() {
  static std::string folder = "D:\\dat_qvkvo\\kvo_dat05\\";
  return folder;
}

bool night() { return kvo1make::moduleParm().night; }
bool winter() { return kvo1make::moduleParm().isZima(); }
bool vista() { return kvo1make::moduleParm().vista(); }
float tmvK3() { return kvo1make::moduleParm().tmvK3; }

// variant counts from 0 and each kind has its own table length: size(2, 3) reads the last entry of
// h2, while size(2, 4) gives 0.
float TreeSettings::size(int kind, int variant) const {
  if (variant < 0) return 0.0f;
  switch (kind) {
    case 1: return variant < 16 ? h1[variant] : 0.0f;
    case 2: return variant < 4 ? h2[variant] : 0.0f;
    case 3: return variant < 20 ? h3[variant] : 0.0f;
    case 4: return variant < 8 ? h4[variant] : 0.0f;
    default: return 0.0f;
  }
}

// Refills one static object from the parameter object on each call. A reference kept from an
// earlier call therefore shows the new values too; copy the struct to keep a snapshot.
const TreeSettings& trees() {
  static TreeSettings s;
  const Kvo2ParmClass& p = kvo1make::moduleParm();
  for (int k = 0; k < 4; ++k) {
    // treeSwitch is flat with three switches per kind, so k = 2 reads entries 6, 7 and 8.
    s.kindOn[k] = p.treeKindOn[k];
    s.widthVar[k] = p.treeSwitch[3 * k];
    s.heightVar[k] = p.treeSwitch[3 * k + 1];
    s.tintVar[k] = p.treeSwitch[3 * k + 2];
    s.varMax[k] = p.treeVarMax[k];
  }
  s.kindDefaulted = p.treeKindDefaulted;
  s.sizeStepPct1 = p.sizeStepPct1;
  s.stepsDown1 = p.stepsDown1;
  s.stepsUp1 = p.stepsUp1;
  s.sizeStepPct2 = p.sizeStepPct2;
  s.stepsDown2 = p.stepsDown2;
  s.stepsUp2 = p.stepsUp2;
  s.treeDiv = p.treeDiv;
  for (int i = 0; i < 16; ++i) s.h1[i] = p.treeH1[i];
  for (int i = 0; i < 4; ++i) s.h2[i] = p.treeH2[i];
  for (int i = 0; i < 20; ++i) s.h3[i] = p.treeH3[i];
  for (int i = 0; i < 8; ++i) s.h4[i] = p.treeH4[i];
  return s;
}

namespace {
// The library writes 16-bit results, so they go through locals and are widened afterwards. kind
// and view are narrowed on the way in and must fit std::int16_t and char.
int lookup(bool top, int kind, int view, int& x, int& w, int& y, int& h) {
  std::int16_t sx = 0, sw = 0, sy = 0, sh = 0;
  Kvo2ParmClass& p = kvo1make::moduleParm();
  const int a = top ? p.KVO2getTopTmap(static_cast<std::int16_t>(kind), static_cast<char>(view),
                                       &sx, &sw, &sy, &sh)
                    : p.KVO2getBldTmap(static_cast<std::int16_t>(kind), static_cast<char>(view),
                                       &sx, &sw, &sy, &sh);
  x = sx;
  w = sw;
  y = sy;
  h = sh;
  return a;
}
}  // namespace

int bldTmap(int kind, int view, int& x, int& w, int& y, int& h) {
  return lookup(false, kind, view, x, w, y, h);
}

int topTmap(int kind, int view, int& x, int& w, int& y, int& h) {
  return lookup(true, kind, view, x, w, y, h);
}

}  // namespace gridenv
