#include "BldLibrary.h"

#include <cstdio>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo1parm/Kvo1ParmClass.h>

namespace bldlib {
namespace {

constexpr int kKinds = 256;

}  // namespace

bool kindInstalled(const Kvo1ParmClass& parm, int k) {
  if (k < 0 || k >= kKinds) return false;
  if (parm.bldKind[k].bld_band_h > 0) return true;
  char rel[64];
  std::snprintf(rel, sizeof rel, "dat_qvkvo\\kvo_dat01\\_bld_ive\\bld%05d.ive", k);
  for (const char* drive : {"D:\\", "C:\\"})
    if (kvo::isRegularFile(kvo::nativePath(std::string(drive) + rel))) return true;
  return false;
}

std::vector<choice::Line> buildingKinds() {
  Kvo1ParmClass parm;
  parm.KVOflagParm();
  std::vector<choice::Line> out;
  char line[160];
  for (int k = 0; k < kKinds; ++k) {
    // A kind the installation cannot show would stop the town's buildings
    // being built: the library offers the installed ones only.
    if (!kindInstalled(parm, k)) continue;
    const Kvo1ParmClass::BuildingKind& b = parm.bldKind[k];
    if (k == 255)
      std::snprintf(line, sizeof line, "%d: учебная площадка", k);
    else
      std::snprintf(line, sizeof line, "%d: %.1f x %.1f м, высота %.1f м", k, b.bld_len, b.bld_wid, b.bld_hgt);
    out.push_back({k, line});
  }
  return out;
}

choice::Program program() {
  choice::Program p;
  p.name = "bld_library";
  p.answerFile = kAnswerFile;
  p.title = "Библиотека зданий";
  p.label = "Тип здания:";
  p.listWidth = 360;
  p.listHeight = 420;
  p.initial = 1;
  p.lines = buildingKinds;
  // Any kind of the table, without reading the table.
  p.accepts = [](int kind) { return kind >= 0 && kind < kKinds; };
  p.refusal = "is not a building kind (0 .. 255)";
  return p;
}

}  // namespace bldlib
