#pragma once
// Module state of the scene library: the builders' tuning values, the
// allocation flags of the scene model and the state of a road build. One
// copy per process, shared by every Kvo1MakeClass instance. The model's
// constructor sets the tuning values; the road builder overwrites the road
// settings from the scene parameters at its start.
#include <cstdint>
#include <string>

class SceneGrid;
namespace osg {
class StateSet;
}

namespace kvo1make {

// Tuning values (constructor defaults).
extern double out_scale;
extern double z_line, z_line0, w_line, w_line0, w_wide;
extern double w_zebra, z_zebra, zb_step, zb_shift, zb_gap1, zb_gap2, z_zbflat;
extern double zb_d1, zb_d2, zb_d3, zb_d4, zb_d5;
extern double zb_ang1, zb_ang2, zb_ang3, zb_ang4, zb_ang5, zb_ang6;
extern std::int32_t arc_nb1, arc_nb2, arc_nb3, arc_nb4;
extern std::int32_t cut_11a, cut_11b, cut_12a, cut_12b, cut_21a, cut_21b, cut_22a, cut_22b;
extern double dz_gazon;
extern bool st_alloc;
extern std::uint8_t c_alpha;
extern std::int32_t mod_dash, mod2;
extern double w_lane, arc_k, cut_k1, cut_k2, ang_straight, ang_arcmax, r_cut1, r_cut2;
extern double cut_min, cut_f;
extern std::int32_t ga_zab;
extern double ga_tex1, ga_tex2;
extern double zab_texlen, zab_texh, zab_h;
extern std::int16_t zab_tip;
extern double min_ga_len, dis_trees_a;
extern std::int32_t c_b;
extern bool bld_prt, ga_flat, sg_on, is999, is998, is997;
extern std::int32_t iotr, nalc;
extern float trap_ratio, tmv_sx, tmv_sy, tmv_d;
extern bool dvor_brd;
extern float dz_tmv;
extern bool lod_line;
extern char tmv_rail;
extern float dz_tmv2;
extern bool ballo_wcp;

// Scene extents of the network last read (copies of the header).
extern double scene_x, scene_y;

// Allocation flags of the scene model's groups.
extern bool stipAllocated;      // attribute pool
extern bool signAllocated;      // sign records, zref, sign tables
extern bool rangeAllocated;     // zbeg, zend
extern bool macAllocated;       // lane arrows and markings
extern bool mmsAllocated;       // crossing lines of the lawn file
extern bool mmsFileRead;        // lawn file already read
extern bool mdnAllocated;       // speed bumps
extern bool xsolAllocated;      // solid pieces
extern bool zrefAllocated;      // zref was allocated with the sign records
extern bool t1Allocated;        // sign tables were allocated

// State of a road build.
extern SceneGrid* sceneGrid;
extern bool nightScene;
extern double z_trot, z_gazon;
extern std::int16_t treeKind;
extern double treeHeight, treeWidth;
extern osg::StateSet* treeStateSet;
extern osg::StateSet* lawnStateSet;

// Lawn texture of the current segment (KVOsetGazType).
extern std::string gazTexName;

// Sets every tuning value to its default.
void setTuningDefaults();

}  // namespace kvo1make
