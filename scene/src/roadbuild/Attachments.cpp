// Lawns and trees the plan editor attached to buildings and placed objects
// ("Scene000.g01".."g03" and "Scene000.t01".."t03"): into the scene grid
// only.
#include <osg/MatrixTransform>

#include <cstdint>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/AttachmentCodec.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "grid/TreePlacement.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace attachfiles {

// Texts of one reader's messages.
struct Texts {
  const char* mod;
  const char* pref;
  const char* wrongPref;
  const char* read;
};
constexpr Texts kLawnTexts{"kvomake04(KVOattachG00): mod value not supported",
                           "kvomake04(KVOattachG00): error read pref",
                           "kvomake04(KVOattachG00): wrong pref value",
                           "kvomake04(KVOattachG00): file read error"};
constexpr Texts kTreeTexts{"kvomake04(KVOattachT00): mod value not supported",
                           "kvomake04(KVOattachT00): error read pref",
                           "kvomake04(KVOattachT00): wrong pref value",
                           "kvomake04(KVOattachT00): file read error"};

// The file of set mod ("Scene000.<letter>0<mod>") read whole. False when
// it is missing.
bool readSet(char letter, int mod, const Texts& t, std::string& bytes) {
  if (mod < 1 || mod > 3) TukSysClass::fatal(55, t.mod);
  const std::string name = std::string("Scene000.") + letter + "0" + static_cast<char>('0' + mod);
  kvo::ReadFault fault;
  if (!kvo::readFile(kvo::nativePath(name), bytes, kvo::kReadLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::fatal(55, t.read);
    return false;
  }
  return true;
}

// A refused file: a foreign tag ends the process; a file cut short is
// said (by the tag's message when the tag itself is cut) and its whole
// records before the cut are laid.
template <class File>
void sayRefusal(const Parsed<File>& p, bool tagCut, const Texts& t) {
  if (p.ok()) return;
  if (!p.cut()) TukSysClass::fatal(55, t.wrongPref);
  TukSysClass::tukBox(55, 0, 1, tagCut ? t.pref : t.read);
}

}  // namespace attachfiles

void Kvo1MakeClass::KVOattachG00(int mod) {
  using namespace attachfiles;
  RoadBuildState& rb = *build_;
  if (!rb.sceneGrid) return;
  std::string bytes;
  if (!readSet('g', mod, kLawnTexts, bytes)) return;
  const bool tagged = attachmentSetTagged(mod);
  const Parsed<LawnZoneFile> p = parseLawnZones(bytes, tagged);
  sayRefusal(p, tagged && bytes.size() < sizeof kSceneFileTag, kLawnTexts);
  const std::int32_t keptZab = tuning.ga_zab;
  for (const LawnZone& z : p.file.zones) {
    if (!tagged && z.lawn == 0) continue;
    // Fences or a bare lawn, never trees.
    tuning.ga_zab = z.closeEnd == 1 || z.fences == 1 || z.closeStart == 1 ? 2 : 0;
    const double e1[4] = {z.x[3], z.y[3], z.x[0], z.y[0]};  // corner 4 to corner 1
    const double e2[4] = {z.x[2], z.y[2], z.x[1], z.y[1]};  // corner 3 to corner 2 (outer edge)
    osg::ref_ptr<osg::MatrixTransform> t = KVOcreateGaRect(0, e1, e2, z.closeStart, z.closeEnd);
  }
  tuning.ga_zab = keptZab;
}

void Kvo1MakeClass::KVOattachT00(int mod) {
  using namespace attachfiles;
  RoadBuildState& rb = *build_;
  if (!rb.sceneGrid) return;
  env_->treeKind = 1;
  std::string bytes;
  if (!readSet('t', mod, kTreeTexts, bytes)) return;
  const bool tagged = attachmentSetTagged(mod);
  const Parsed<TreeRowFile> p = parseTreeRows(bytes, tagged);
  sayRefusal(p, tagged && bytes.size() < sizeof kSceneFileTag, kTreeTexts);
  Kvo2ParmClass& parm = moduleParm();
  // Height and height range of the highest kind on; a row with no kind on
  // passes those of the row before it (none before the first).
  float height = 0;
  std::int16_t lo = 0, hi = 0, step = 0;
  for (const TreeRow& row : p.file.rows) {
    bool kinds[4], widthVar[4], heightVar[4], tintVar[4];
    std::int16_t list[4];
    int listed = 0;
    for (int k = 0; k < 4; ++k) {
      kinds[k] = row.kindOn[k] != 0;
      widthVar[k] = row.kindSw1[k] != 0;
      heightVar[k] = row.kindSw2[k] != 0;
      tintVar[k] = row.kindSw3[k] != 0;
      if (kinds[k]) {
        list[listed++] = static_cast<std::int16_t>(k + 1);
        env_->treeKind = static_cast<std::int16_t>(k + 1);
      }
    }
    if (listed > 0) {
      const int top = list[listed - 1] - 1;
      height = row.kindSize1[top];
      lo = row.kindPct[3][top];
      hi = row.kindPct[4][top];
      step = row.kindPct[5][top];
    }
    parm.KVO2treeArr(1, 0, height, 0, 0, 0, 0, lo, hi, step, kinds, widthVar, heightVar, tintVar);
    rb.treeHeight = parm.treeBaseHeight;
    rb.treeWidth = parm.treeBaseHeight * parm.treeK;
    for (const TreePoint& tree : row.trees) {
      if (listed >= 2) env_->treeKind = list[kvo::rand15() % listed];
      osg::ref_ptr<osg::Node> n =
          placeTree(*env_, rb.sceneGrid, tree.x, tree.y, rb.treeWidth, rb.treeHeight, 1, rb.treeStateSet);
    }
  }
}
