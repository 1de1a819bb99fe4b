#include <scene/Kvo1MakeClass.h>

#include <cstring>

#include <kvo/files.h>
#include <kvo/paths.h>
#include "grid/GridEnv.h"
#include "model/ParmLink.h"
#include "roadbuild/RoadBuildState.h"

using namespace kvo1make;

namespace {
// Fills each of the model's fixed arrays with zero bytes.
template <class... A>
void zeroArrays(A&... arrays) {
  (std::memset(arrays, 0, sizeof arrays), ...);
}
}  // namespace

void Kvo1MakeClass::setTuningDefaults() {
  tuning = Tuning{};
  tuning.trap_ratio = parmTrapRatio();
  // The conditions of a build stay.
  static_cast<DrawingSettings&>(*env_) = DrawingSettings{};
}

Kvo1MakeClass::Kvo1MakeClass()
    : env_(std::make_shared<SceneEnv>()), build_(std::make_shared<RoadBuildState>()) {
  // Array members and counts start empty; nothing is allocated here.
  lodScene = sceneFlag1 = lawnsOn = buildingGroupFlag = objectGroupFlag = false;
  hdr_sx = hdr_sy = hdr_f3 = hdr_zb = hdr_f5 = 0;
  l_st = -1;
  x1st = y1st = x2st = y2st = nullptr;
  c1st = c2st = nullptr;
  t1st = t2st = t3st = nullptr;
  t4st = nullptr;
  wtip = stip = nullptr;
  l_stip = -1;
  zbeg = zend = nullptr;
  zref = nullptr;
  l_zref = -1;
  zeroArrays(stnmData);
  l_stnm = -1;
  t1_g = t1_n = nullptr;
  l_t1arr = -1;
  z1_s = nullptr;
  z1_x = z1_y = nullptr;
  z1g1 = z1n1 = z1g2 = z1n2 = z1g3 = z1n3 = z1_b = z1_r = nullptr;
  z1_a = nullptr;
  z1_n = nullptr;
  l_z1arr = -1;
  mac_s = nullptr;
  mac_k = mac_t = mac_b = nullptr;
  mac_x = mac_y = nullptr;
  l_mac = -1;
  tas_tip = tas_dbl = nullptr;
  tas_nst = nullptr;
  tas_x1 = tas_y1 = tas_x2 = tas_y2 = nullptr;
  l_tas = -1;
  tasAllocated = tasRead = false;
  mms_s = nullptr;
  mms_x1 = mms_y1 = mms_x2 = mms_y2 = nullptr;
  l_mms = -1;
  mdn_s = nullptr;
  mdn_x1 = mdn_y1 = mdn_x2 = mdn_y2 = nullptr;
  l_mdn = -1;
  zeroArrays(reserved32);
  l_uref = -1;
  ubeg = uend = nullptr;
  l_uzel = -1;
  uzel = nullptr;
  asol = fsol = lsol = nullptr;
  l_asol = -1;
  m_asol = 0;
  ksol = nullptr;
  x1sol = y1sol = x2sol = y2sol = nullptr;
  l_xsol = -1;
  m_xsol = 0;
  isla_n = nullptr;
  isla_b = nullptr;
  isla1x = isla1y = isla2x = isla2y = isla3x = isla3y = nullptr;
  isla4x = isla4y = isla5x = isla5y = isla6x = isla6y = nullptr;
  l_isla = -1;
  m_isla = 0;
  k1_isla = k2_isla = nullptr;
  b_allo_isla = islaRefs = islaLastFlag = false;

  xFD = yFD = 0;
  zeroArrays(zmei_x, zmei_y, zmei_t, zmei_f);
  l_zmei = -1;
  zeroArrays(duga1_x, duga1_y, duga1_t, duga1_f, duga2_x, duga2_y, duga2_t, duga2_f);
  l_duga = -1;
  zeroArrays(rdos_x, rdos_y, rdos_z);
  l_rdos = -1;
  zeroArrays(fgat_x, fgat_y, fgat_a, fgat_t);
  fgat_r = fgat_r2 = 0;
  l_fgat = -1;
  zeroArrays(bgat_x, bgat_y, bgat_a, bgat_t);
  bgat_r = bgat_r2 = 0;
  l_bgat = -1;

  setTuningDefaults();

  // "___sg.txt" in the working folder switches the scene grid off.
  if (kvo::fileExists(kvo::nativePath("___sg.txt"))) tuning.sg_on = false;
}

// The grid and the road-build state go with the last model holding them;
// that one releases the partition records of a build it did not finish.
Kvo1MakeClass::~Kvo1MakeClass() {
  if (build_ && build_.use_count() == 1) freewcp();
}
Kvo1MakeClass::Kvo1MakeClass(const Kvo1MakeClass&) = default;
Kvo1MakeClass& Kvo1MakeClass::operator=(const Kvo1MakeClass&) = default;

SceneGrid* Kvo1MakeClass::getSceneGrid() const {
  return tuning.sg_on ? build_->sceneGrid : nullptr;
}
