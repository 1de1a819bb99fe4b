#pragma once
// State of one scene model besides its arrays: the builders' tuning values,
// which its constructor sets and the road builder partly overwrites from the
// scene parameters at its start, and the allocation flags and extents of
// the network it read. Every Kvo1MakeClass holds its own.
//
// The drawing settings that the scene grid's geodes read and the state of
// a road build live with the library's internals (one per model as well).
#include <cstdint>

namespace kvo1make {

// Tuning values, at their defaults (Kvo1MakeClass::setTuningDefaults).
struct Tuning {
  double out_scale = 1.0;
  double w_wide = 0.4;
  double w_zebra = 6.0, z_zebra = 0.009, zb_step = 0.5, zb_shift = 3.6, zb_gap1 = 3.0,
         zb_gap2 = 0.4, z_zbflat = 0.02;
  double zb_d1 = 1.5, zb_d2 = 0.5, zb_d3 = 0.5, zb_d4 = 2.0, zb_d5 = 2.5;
  double zb_ang1 = 140, zb_ang2 = 150, zb_ang3 = 155, zb_ang4 = 50, zb_ang5 = 140, zb_ang6 = 50;
  std::int32_t arc_nb1 = -1, arc_nb2 = -1, arc_nb3 = -1, arc_nb4 = -1;
  std::int32_t cut_11a = 0, cut_11b = 0, cut_12a = 0, cut_12b = 0, cut_21a = 0, cut_21b = 0,
               cut_22a = 0, cut_22b = 0;
  double dz_gazon = 0.05;
  std::uint8_t c_alpha = 255;
  std::int32_t mod_dash = 1, mod2 = 1001;
  double w_lane = 4.0, arc_k = 0.33, cut_k1 = 1.0, cut_k2 = 0.5, ang_straight = 175,
         ang_arcmax = 160, r_cut1 = 10.0, r_cut2 = 4.0;
  double cut_min = 5.0, cut_f = 1.0;
  std::int32_t ga_zab = 4;
  double zab_texh = 0.5;
  std::int16_t zab_tip = 2;
  double min_ga_len = 20.0, dis_trees_a = 10.0;
  std::int32_t c_b = 3;
  bool bld_prt = false, ga_flat = false, sg_on = true, is999 = false, is998 = false, is997 = false;
  std::int32_t iotr = 0, nalc = 4;
  float trap_ratio = 3.0f;  // the parameter object's GetTrapRatio
  bool dvor_brd = false;
  float dz_tmv = 0.01f;
  bool lod_line = false;
  float dz_tmv2 = 0.02f;
};

// Allocation flags of the model's groups and the extents of the network
// last read.
struct ModelState {
  bool st_alloc = false;        // the street network
  bool stipAllocated = false;   // attribute pool
  bool signAllocated = false;   // sign records, zref, sign tables
  bool rangeAllocated = false;  // zbeg, zend
  bool macAllocated = false;    // lane arrows and markings
  bool mmsAllocated = false;    // crossing lines of the lawn file
  bool mmsFileRead = false;     // lawn file already read
  bool mdnAllocated = false;    // speed bumps
  bool xsolAllocated = false;   // solid pieces
  bool zrefAllocated = false;   // zref was allocated with the sign records
  bool t1Allocated = false;     // sign tables were allocated
  // Scene extents of the network last read (copies of the header).
  double scene_x = 0, scene_y = 0;
};

}  // namespace kvo1make
