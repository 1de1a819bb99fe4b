#include "Kvo1MakeClass.h"

#include <cstring>

#include "Kvo1MakeModule.h"
#include "kvo/paths.h"
#include "ParmLink.h"

namespace kvo1make {

double out_scale;
double z_line, z_line0, w_line, w_line0, w_wide;
double w_zebra, z_zebra, zb_step, zb_shift, zb_gap1, zb_gap2, z_zbflat;
double zb_d1, zb_d2, zb_d3, zb_d4, zb_d5;
double zb_ang1, zb_ang2, zb_ang3, zb_ang4, zb_ang5, zb_ang6;
std::int32_t arc_nb1, arc_nb2, arc_nb3, arc_nb4;
std::int32_t cut_11a, cut_11b, cut_12a, cut_12b, cut_21a, cut_21b, cut_22a, cut_22b;
double dz_gazon;
bool st_alloc = false;
std::uint8_t c_alpha;
std::int32_t mod_dash, mod2;
double w_lane, arc_k, cut_k1, cut_k2, ang_straight, ang_arcmax, r_cut1, r_cut2;
double cut_min, cut_f;
std::int32_t ga_zab;
double ga_tex1, ga_tex2;
double zab_texlen, zab_texh, zab_h;
std::int16_t zab_tip;
double min_ga_len, dis_trees_a;
std::int32_t c_b;
bool bld_prt, ga_flat, sg_on = true, is999, is998, is997;
std::int32_t iotr, nalc;
float trap_ratio, tmv_sx, tmv_sy, tmv_d;
bool dvor_brd;
float dz_tmv;
bool lod_line;
char tmv_rail;
float dz_tmv2;
bool ballo_wcp = false;

double scene_x = 0, scene_y = 0;

bool stipAllocated = false;
bool signAllocated = false;
bool rangeAllocated = false;
bool macAllocated = false;
bool mmsAllocated = false;
bool mmsFileRead = false;
bool mdnAllocated = false;
bool xsolAllocated = false;
bool zrefAllocated = false;
bool t1Allocated = false;

SceneGrid* sceneGrid = nullptr;
bool nightScene = false;
double z_trot = 0, z_gazon = 0;
std::int16_t treeKind = 0;
double treeHeight = 0, treeWidth = 0;
osg::StateSet* treeStateSet = nullptr;
osg::StateSet* lawnStateSet = nullptr;

std::string gazTexName = "_kvo_texu/gazon01.png";

void setTuningDefaults() {
  out_scale = 1.0;
  z_line = 0.01;
  z_line0 = 0.02;
  w_line = 0.15;
  w_line0 = 0.15;
  w_wide = 0.4;
  w_zebra = 6.0;
  z_zebra = 0.009;
  zb_step = 0.5;
  zb_shift = 3.6;
  zb_gap1 = 3.0;
  zb_gap2 = 0.4;
  z_zbflat = 0.02;
  zb_d1 = 1.5;
  zb_d2 = 0.5;
  zb_d3 = 0.5;
  zb_d4 = 2.0;
  zb_d5 = 2.5;
  zb_ang1 = 140;
  zb_ang2 = 150;
  zb_ang3 = 155;
  zb_ang4 = 50;
  zb_ang5 = 140;
  zb_ang6 = 50;
  arc_nb1 = arc_nb2 = arc_nb3 = arc_nb4 = -1;
  cut_11a = cut_11b = cut_12a = cut_12b = cut_21a = cut_21b = cut_22a = cut_22b = 0;
  dz_gazon = 0.05;
  c_alpha = 255;
  mod_dash = 1;
  mod2 = 1001;
  w_lane = 4.0;
  arc_k = 0.33;
  cut_k1 = 1.0;
  cut_k2 = 0.5;
  ang_straight = 175;
  ang_arcmax = 160;
  r_cut1 = 10.0;
  r_cut2 = 4.0;
  cut_min = 5.0;
  cut_f = 1.0;
  ga_zab = 4;
  ga_tex1 = 5.0;
  ga_tex2 = 5.0;
  zab_texlen = 1.0;
  zab_texh = 0.5;
  zab_h = 0.5;
  zab_tip = 2;
  min_ga_len = 20.0;
  dis_trees_a = 10.0;
  c_b = 3;
  bld_prt = false;
  ga_flat = false;
  sg_on = true;
  is999 = is998 = is997 = false;
  iotr = 0;
  nalc = 4;
  trap_ratio = parmTrapRatio();
  tmv_sx = tmv_sy = 0;
  tmv_d = 0.01f;
  dvor_brd = false;
  dz_tmv = 0.01f;
  lod_line = false;
  tmv_rail = '0';
  dz_tmv2 = 0.02f;
}

}  // namespace kvo1make

using namespace kvo1make;

Kvo1MakeClass::Kvo1MakeClass() {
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
  std::memset(stnmData, 0, sizeof stnmData);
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
  std::memset(reserved32, 0, sizeof reserved32);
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
  std::memset(zmei_x, 0, sizeof zmei_x);
  std::memset(zmei_y, 0, sizeof zmei_y);
  std::memset(zmei_t, 0, sizeof zmei_t);
  std::memset(zmei_f, 0, sizeof zmei_f);
  l_zmei = -1;
  std::memset(duga1_x, 0, sizeof duga1_x);
  std::memset(duga1_y, 0, sizeof duga1_y);
  std::memset(duga1_t, 0, sizeof duga1_t);
  std::memset(duga1_f, 0, sizeof duga1_f);
  std::memset(duga2_x, 0, sizeof duga2_x);
  std::memset(duga2_y, 0, sizeof duga2_y);
  std::memset(duga2_t, 0, sizeof duga2_t);
  std::memset(duga2_f, 0, sizeof duga2_f);
  l_duga = -1;
  std::memset(rdos_x, 0, sizeof rdos_x);
  std::memset(rdos_y, 0, sizeof rdos_y);
  std::memset(rdos_z, 0, sizeof rdos_z);
  l_rdos = -1;
  std::memset(fgat_x, 0, sizeof fgat_x);
  std::memset(fgat_y, 0, sizeof fgat_y);
  std::memset(fgat_a, 0, sizeof fgat_a);
  std::memset(fgat_t, 0, sizeof fgat_t);
  fgat_r = fgat_r2 = 0;
  l_fgat = -1;
  std::memset(bgat_x, 0, sizeof bgat_x);
  std::memset(bgat_y, 0, sizeof bgat_y);
  std::memset(bgat_a, 0, sizeof bgat_a);
  std::memset(bgat_t, 0, sizeof bgat_t);
  bgat_r = bgat_r2 = 0;
  l_bgat = -1;

  // The tuning values are module state shared by every instance. The
  // allocation flags start clear at load and are left alone here, so that
  // constructing a second instance cannot orphan a network already read.
  setTuningDefaults();

  // "___sg.txt" in the working folder switches the scene grid off.
  if (std::FILE* f = std::fopen(kvo::nativePath("___sg.txt").c_str(), "rb")) {
    std::fclose(f);
    sg_on = false;
  }
}

Kvo1MakeClass::~Kvo1MakeClass() {
  // The grid and the central-partition records are owned by the road
  // builder's module; they are released where they are made.
}

SceneGrid* Kvo1MakeClass::getSceneGrid() const { return sg_on ? sceneGrid : nullptr; }
