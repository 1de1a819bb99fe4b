// Lawns and trees the plan editor attached to buildings and placed objects
// ("Scene000.g01".."g03" and "Scene000.t01".."t03"): into the scene grid
// only.
#include <osg/MatrixTransform>

#include <cstdint>
#include <string>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/TaggedFile.h>
#include "grid/GridEnv.h"
#include "grid/TreePlacement.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace attachfiles {

constexpr std::int32_t kTag = kSceneFileTag;
constexpr std::size_t kLawnRecord = 48, kTreeHeader = 100, kTreePoint = 8;

// Texts of one reader's fatal messages.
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

// The file of set mod ("Scene000.<letter>0<mod>") read whole into bytes,
// positioned after its tag (sets 1 and 2). False when the file is missing
// or, in sets 1 and 2, holds nothing after its tag: the editor writes the
// tag alone for an empty list.
bool openSet(char letter, int mod, const Texts& t, std::string& bytes, kvo::ByteReader& in) {
  if (mod < 1 || mod > 3) TukSysClass::fatal(55, t.mod);
  const std::string name = std::string("Scene000.") + letter + "0" + static_cast<char>('0' + mod);
  kvo::ReadFault fault;
  if (!kvo::readFile(kvo::nativePath(name), bytes, kvo::kReadLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::fatal(55, t.read);
    return false;
  }
  in = kvo::ByteReader(bytes);
  if (mod == 3) return true;
  const std::int32_t tag = in.i32();
  if (!in.ok()) TukSysClass::fatal(55, t.pref);
  if (tag != kTag) TukSysClass::fatal(55, t.wrongPref);
  return in.remaining() > 0;
}

}  // namespace attachfiles

void Kvo1MakeClass::KVOattachG00(int mod) {
  using namespace attachfiles;
  RoadBuildState& rb = *build_;
  if (!rb.sceneGrid) return;
  const std::int32_t keptZab = tuning.ga_zab;
  std::string bytes;
  kvo::ByteReader in;
  if (!openSet('g', mod, kLawnTexts, bytes, in)) return;
  // The first read comes before any end test: a file of no record is a
  // read error, one cut short after a whole record ends the list.
  bool read = false;
  for (; !read || in.remaining() > 0;) {
    if (!in.has(kLawnRecord)) {
      if (read) break;
      TukSysClass::fatal(55, kLawnTexts.read);
    }
    kvo::ByteReader r = in.sub(kLawnRecord);
    read = true;
    if (mod == 3 && r.i16At(0) == 0) continue;
    const std::int32_t closeEnd = r.i32At(4), along = r.i32At(8), closeStart = r.i32At(12);
    double c[8];
    for (int k = 0; k < 8; ++k) c[k] = r.f32At(16 + 4 * k);
    // Fences or a bare lawn, never trees.
    tuning.ga_zab = closeEnd == 1 || along == 1 || closeStart == 1 ? 2 : 0;
    const double e1[4] = {c[6], c[7], c[0], c[1]};  // corner 4 to corner 1
    const double e2[4] = {c[4], c[5], c[2], c[3]};  // corner 3 to corner 2 (outer edge)
    osg::ref_ptr<osg::MatrixTransform> t = KVOcreateGaRect(0, e1, e2, closeStart, closeEnd);
  }
  tuning.ga_zab = keptZab;
}

void Kvo1MakeClass::KVOattachT00(int mod) {
  using namespace attachfiles;
  RoadBuildState& rb = *build_;
  if (!rb.sceneGrid) return;
  env_->treeKind = 1;
  std::string bytes;
  kvo::ByteReader in;
  if (!openSet('t', mod, kTreeTexts, bytes, in)) return;
  Kvo2ParmClass& p = moduleParm();
  // Height and height range of the highest kind on; a block with no kind
  // on passes those of the block before it (none before the first).
  float height = 0;
  std::int16_t lo = 0, hi = 0, step = 0;
  bool read = false;
  for (; !read || in.remaining() > 0;) {
    if (!in.has(kTreeHeader)) {
      if (read) break;
      TukSysClass::fatal(55, kTreeTexts.read);
    }
    kvo::ByteReader h = in.sub(kTreeHeader);
    read = true;
    const std::int32_t count = h.i32At(0);
    bool kinds[4], widthVar[4], heightVar[4], tintVar[4];
    std::int16_t list[4];
    int listed = 0;
    for (int k = 0; k < 4; ++k) {
      kinds[k] = h.u8At(4 + k) != 0;
      widthVar[k] = h.u8At(8 + k) != 0;
      heightVar[k] = h.u8At(12 + k) != 0;
      tintVar[k] = h.u8At(16 + k) != 0;
      if (kinds[k]) {
        list[listed++] = static_cast<std::int16_t>(k + 1);
        env_->treeKind = static_cast<std::int16_t>(k + 1);
      }
    }
    if (listed > 0) {
      const int top = list[listed - 1] - 1;
      height = h.f32At(20 + 4 * top);
      lo = h.i16At(76 + 2 * top);
      hi = h.i16At(84 + 2 * top);
      step = h.i16At(92 + 2 * top);
    }
    p.KVO2treeArr(1, 0, height, 0, 0, 0, 0, lo, hi, step, kinds, widthVar, heightVar, tintVar);
    rb.treeHeight = p.treeBaseHeight;
    rb.treeWidth = p.treeBaseHeight * p.treeK;
    if (count <= 0) continue;
    if (in.remaining() / kTreePoint < static_cast<std::size_t>(count))
      TukSysClass::fatal(55, kTreeTexts.read);
    for (std::int32_t i = 0; i < count; ++i) {
      const double x = in.f32(), y = in.f32();
      if (listed >= 2) env_->treeKind = list[kvo::rand15() % listed];
      osg::ref_ptr<osg::Node> n =
          placeTree(*env_, rb.sceneGrid, x, y, rb.treeWidth, rb.treeHeight, 1, rb.treeStateSet);
    }
  }
}
