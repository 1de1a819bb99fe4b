// fuzz-libs: _kvo01man _kvo01man_internal kvoPlatform _kvo1parm _kvo2parm
// The zone file of the automatic buildings ("Scene000.x04"): whatever its
// bytes, F10's run over a small prepared network places only entries the
// building table holds, beside the network's segments, and uses the file
// up.
#include <cmath>
#include <cstdint>
#include <string>

#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanAutoBuildings.h>
#include <manipulators/PlanNetwork.h>
#include <params/Kvo2ParmClass.h>
#include "planedit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace planedit;
  fuzzfolder::enter();
  PlanTables& t = planfuzz::tables();
  if (!plSplitST(t) || !plMakeUref(t)) std::abort();
  t.networkReady = true;
  fuzzfolder::put("Scene000.x04", std::string(reinterpret_cast<const char*>(data), size));
  static Kvo1ParmClass parm = [] {
    Kvo1ParmClass p;
    p.KVOflagParm();
    return p;
  }();
  Kvo2ParmClass parm2;
  if (!PLautoMakeBld(t, parm, parm2, nullptr)) std::abort();
  if (kvo::fileExists("Scene000.x04")) std::abort();
  planfuzz::within(t.l_bld, kBuildingEntries);
  for (int k = 0; k <= t.l_bld; ++k) {
    const BuildingEntry& e = t.bld[k];
    if (e.bblk != 1 || e.bstn < 1 || e.bstn > t.l_st) std::abort();
    if (!std::isfinite(e.xb) || !std::isfinite(e.yb) || !std::isfinite(e.xe) || !std::isfinite(e.ye)) std::abort();
  }
  return 0;
}
