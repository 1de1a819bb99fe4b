#pragma once
// Scene parameters: the road-geometry settings, the scene name, the
// building tables and the persisted parameter sets that the start-up, the
// scene builders and the editors read.
//
// KVOflagParm() puts the geometry, name, width and building values back to
// their defaults; it never touches the run-mode fields, which the start-up
// fills once from the parameter sets. The sets live in "kvo01parm.bin" in
// the working folder (layout in Kvo1ParmFile.h); the exam-ground and island
// editions remove that file to start from the defaults.

class Kvo1ParmClass {
 public:
  Kvo1ParmClass();

  void KVOflagParm();
  // Puts parameter set `set` (0, 1 or 3) at its defaults.
  void KVOdefaParm(int set);
  // Reads parameter set `set` from the file. 0 = read; 1 = no file or no
  // such set; 2 = the file is malformed (numbered message 5, defaults kept).
  int KVOreadParm(int set);
  // Writes parameter set `set` into the file, keeping the other sets.
  // 0 = written; non-zero = failed (the old file is kept whole).
  int KVOwriteParm(int set);

  float laneWidth() const { return w_lane; }

  // Set 0: the start-up menu.
  unsigned char menuFlag;   // offer the choice program before the run
  unsigned char quitFlag;   // the parameter dialog asked to quit
  int presetMode;           // requested run mode (> 0) when the menu is off
  // Set 1: traffic.
  int defaultCarCount;      // computer cars when the instructor set none
  // Written by the start-up, read by the action handler and the cameras.
  int runMode;              // 1 drive, 3 edit scene, 5 new scene

  // Scene base name: files are sceneName + ".kvo0" .. ".kvo6", ".fnr", ...
  char sceneName[64];
  char fileName[260];  // scratch buffer for name + extension

  // Road geometry.
  int c_b;               // corner style: 1 straight, 2 corner pieces, 3 arcs
  double arc_k;          // arc control factor
  double cut_k1;         // chamfer factor at direct joints
  double cut_k2;         // chamfer factor at junction pairs
  float w_lane;          // lane width, metres (also the crossings' lane width)
  double r_cut1;         // curb to pavement edge
  double r_cut2;         // curb to lawn line
  double ang_straight;   // degrees: at or above, two segments run straight on
  double ang_arcmax;     // degrees: no arc at or above
  double edgeWidth;      // added to lanes x lane width for the half street width

  // Buildings. Set 3 replaces the margins and class bounds.
  double sta_len;  // plot margin along the street
  double sta_wid;  // plot margin beside the street
  int bldClassLo[3];
  int bldClassHi[3];

  struct BuildingKind {
    float bld_len, bld_wid, bld_band_dx, bld_hgt, bld_band_dy, bld_band_h, bld_roof_h;
    unsigned char bld_band_rgb[3];
  };
  BuildingKind bldKind[256];

  struct RoofOverhang {
    short kind;            // -1: unused entry
    unsigned short gable;  // overhang at the gables, hundredths of a metre
    unsigned short eave;   // overhang at the eaves, hundredths of a metre
  };
  RoofOverhang roofOverhang[10];
  unsigned char roofEaveMode[10];

  unsigned char helpOff;  // non-zero: the trackball view shows no help
};
