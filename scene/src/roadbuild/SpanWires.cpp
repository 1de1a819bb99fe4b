// Span wires between the lamp poles of the street-lamp file: two lamps in a
// row of the file that stand by the same tram segment and whose line
// crosses it steeply carry a wire across the tracks.
#include <osg/LOD>
#include <osg/MatrixTransform>

#include <cmath>
#include <cstdint>
#include <string>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/LampRecord.h>
#include <scene/TaggedFile.h>
#include "grid/GridEnv.h"
#include "roadbuild/RoadBuildState.h"

namespace kvo1make {

void addSpanWire(Kvo1MakeClass& m, osg::MatrixTransform* transform, double x1, double y1,
                 double x2, double y2) {
  if (!transform) return;
  osg::ref_ptr<osg::LOD> lod = new osg::LOD;
  lod->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
  osg::ref_ptr<osg::Node> line = m.KVOoneSolidLine(7, m.tuning.dz_tmv, x1, y1, x2, y2);
  if (line) lod->addChild(line.get(), 0.0f, moduleParm().distTramLamp);
  transform->addChild(lod.get());
}

}  // namespace kvo1make

using namespace kvo1make;

namespace spanwires {

constexpr const char* kFnr = "Scene000.fnr";

// The message text of a refused lamp file.
const char* refusalText(RecordRefusal r, std::size_t size) {
  switch (r) {
    case RecordRefusal::Cut: return size < 4 ? "Scene000.fnr-1 (kvomake05)" : size < 8 ? "Scene000.fnr-2 (kvomake05)"
                                                                               : "Scene000.fnr-4 (kvomake05)";
    case RecordRefusal::Empty: return "Scene000.fnr (l_fnr<=0) (kvomake05)";
    case RecordRefusal::TooMany: return "Scene000.fnr (l_fnr>=16000) (kvomake05)";
    default: return "Scene000.fnr (kvomake05)";
  }
}

}  // namespace spanwires

void Kvo1MakeClass::KVOputTMVfonarPodves(osg::MatrixTransform* transform) {
  using namespace spanwires;
  RoadBuildState& rb = *build_;
  std::string bytes;
  kvo::ReadFault fault;
  if (!kvo::readFile(kvo::nativePath(kFnr), bytes, kvo::kReadLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::fatal(5, "Scene000.fnr-1 (kvomake05)");
    if (!rb.fnrMissingShown) {
      rb.fnrMissingShown = true;
      TukSysClass::tukBox(1, 0, 1, "Scene000.fnr (kvomake05)");
    }
    return;
  }
  // The file is checked before any lamp is used: any fault of it, a cut
  // among them, ends the process rather than leaving spans out.
  const ParsedRecords<LampRecord> lamps = parseLamps(bytes);
  if (!lamps.ok()) TukSysClass::fatal(lamps.box(), refusalText(lamps.refusal, bytes.size()));

  const Kvo2ParmClass& p = moduleParm();
  if (!(p.lodOn && p.lodTramLamp && lodScene)) return;
  // Pairs in file order; an odd last lamp has no partner.
  for (std::size_t k = 0; k + 1 < lamps.records.size(); k += 2) {
    const LampRecord& a = lamps.records[k];
    const LampRecord& b = lamps.records[k + 1];
    const int s = a.segment;
    // A segment number the network does not hold names no tram segment.
    if (s != b.segment || s < 1 || s > l_st) continue;
    if (KVOchkW4(s, 2000, 2100) == -1) continue;
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if (!KVOchkTMVpodves(s, ax, ay, bx, by)) continue;
    addSpanWire(*this, transform, ax, ay, bx, by);
  }
}

bool Kvo1MakeClass::KVOchkTMVpodves(int nst, double x1, double y1, double x2, double y2) {
  if (nst < 1 || nst > l_st) return false;
  double px, py;
  if (!KVOperesLines(x1, y1, x2, y2, x1st[nst], y1st[nst], x2st[nst], y2st[nst], &px, &py))
    return false;
  const double a = KVOangle1(x1, y1, px, py, x1st[nst], y1st[nst], px, py);
  return std::fabs(a - 180.0) >= 60.0 && std::fabs(a) >= 60.0;
}
