#pragma once
// The simulator's parameter object.
//
// Every program and library constructs its own instance. Some of the state
// belongs to the library and is shared by every instance of a process: the
// central-partition tables, the edition, scene-type, navigation, joystick
// and tram flags, the cached answers of the settings and marker files and
// the exercise log, and the run's conditions when the start-up could not
// write them. What the fillers (KVO2flagParm, KVO2treeArr,
// KVO2flagInfop, KVO2flagBiped, KVO2conditions) compute lives in the
// instance they were called on; each group is valid only after its filler
// has run. Construction zeroes the instance groups, refills the shared
// partition tables (always the same values) and sets the tram constants; it
// resets nothing else of the shared state.
//
// Fatal answers (no scene type, a missing atlas entry, a bad monitor file,
// a bad calibration, a log that cannot be written) show their message and
// end the process with exit code 2.
#include <cstddef>
#include <cstdint>
#include <string>

class Kvo2ParmClass {
 public:
  Kvo2ParmClass();
  ~Kvo2ParmClass();
  Kvo2ParmClass(const Kvo2ParmClass&) = default;
  // Copies every instance group; the shared state is not touched.
  Kvo2ParmClass& operator=(const Kvo2ParmClass&) = default;

  // ---- central partitions, kinds 0..8 (the caller keeps to the range) ----
  float KVO2widthCP(int k);
  int KVO2typeCP(int k);
  char KVO2bordCP(int k);

  // ---- fixed constants ----
  float getBaseVer();         // 3.0: the newer data layout always applies
  float GetTrapRatio();       // length of a width transition per metre of width change
  double VPdistIntersec();    // 15.0
  double KVO2distDashSolid(); // 15.0
  float MaxBusPocketLen();    // 100.0
  double TMVuzelCutLength();  // 10.0
  double GetHalfWidthDvor();  // 2.5
  double VPdistExit();        // 20.0
  double VPdistDvor();        // 8.0
  float znPodvZ();            // 4.0, height of suspended signs
  int TukPhysTip();           // 0
  bool isVodez();             // false: the truck branches never apply

  // ---- edition, vehicle and mode flags (shared by the process) ----
  void putPelgan(bool island);
  bool chkPelgan();
  void TukSetUcarTip(int tip);
  int TukGetUcarTip();  // -1 until set
  void set_is_tram(int tram);
  int is_tram();        // -1 until set
  void KVO2setSceneType(int type);
  int KVO2getSceneType();  // fatal 55 "sc_type=0" when never set
  void KVO2setNavMode(bool on);
  bool KVO2getNavMode();
  void setJoy1ok(bool ok);
  void setJoy2ok(bool ok);
  void setJoy3ok(bool ok);
  bool getJoy1ok();
  bool getJoy2ok();
  bool getJoy3ok();
  bool keybonly();  // validates the monitor file (as vista) and answers false

  // a + r mod (b - a + 1) with r from the project's 15-bit generator, which
  // is seeded from the clock on the first call of the process. Reversed
  // bounds are taken in order (the answer lies between them).
  int KVO2tukRand(int a, int b);

  // ---- texture atlases: rectangle of a facade / roof / lawn texture ----
  // Answer 0; an entry that is not in the table is fatal (55).
  int KVO2getBldTmap(std::int16_t nBld, char bVid, std::int16_t* x, std::int16_t* w,
                     std::int16_t* y, std::int16_t* h);
  int KVO2getTopTmap(std::int16_t nBld, char bVid, std::int16_t* x, std::int16_t* w,
                     std::int16_t* y, std::int16_t* h);
  int KVO2getGazTmap(std::int16_t nGaz, std::int16_t* x, std::int16_t* w, std::int16_t* y,
                     std::int16_t* h);

  // ---- settings and marker files of the working folder ----
  int KVO2Perak();      // 0 "_perak0.txt" exists, 1 "_perak1.txt" exists, else -1
  int KVO2G25();        // consumer wheel mode from "_____g25.txt"
  double KVO2swLuft();  // steering free play, degrees, from "_swluft.out"
  void KVO2conditions();  // fills the conditions group from "_conds.txt"
  // The run's conditions as "_conds.txt" holds them: the text the start-up
  // kept when it could not write the file, else the file's first `limit`
  // bytes; false when there is neither.
  static bool KVO2conditionsText(std::string& text, std::size_t limit);
  // The start-up could not write "_conds.txt": every reader of the process
  // takes these conditions instead of what the file holds (none: day).
  static void KVO2keepConditions(const std::string& text);
  bool isZima();          // winter ("winter.out" begins with '1'), cached once read
  // Fills the tree group from the defaults and "__tr_par.out"; with flag
  // non-zero the values a..l (where above 0) and the switch arrays p (kinds),
  // q (row A), r (row B), s (row C) of one tree record override them. The
  // arrays are read only when flag is non-zero.
  void KVO2treeArr(int flag, float a, float b, float c, std::int16_t d, std::int16_t e,
                   std::int16_t f, std::int16_t g, std::int16_t h, std::int16_t l, bool* p,
                   bool* q, bool* r, bool* s);
  void KVO2flagBiped();  // fills the pedestrian group
  bool vista();          // validates "__monitor.txt" once; false or fatal
  int KVO2monX();        // primary monitor width (1024 when unknown)
  int KVO2monY();        // primary monitor height (768 when unknown)
  void KVO2flagInfop();  // fills the information-panel group from "_infop.txt"
  bool KBind();          // island edition only: "___kbind.txt" exists (cached)
  bool isHcop();         // island edition only: "____hcop.txt" exists (cached)
  bool isActiveHcop();   // island edition only: "____ahcop.txt" exists (cached)
  int VodezNomSpecUpr();  // island edition only: line 2 of "tkrmode1.out", 1..5, else 0

  // Fills the visibility and switch group with its fixed values.
  void KVO2flagParm();

  // ---- calibration of the cabin controls (C:\sys_pemo\) ----
  void check_calib5us_file();  // returns only when "calib5us.out" is sound
  void getKMZgearData(int* xMin, int* yMin, int* xMax, int* yMax);

  // ---- exercise log: "db3a.out" (exam ground), "db3c.out" (city) ----
  // Written only when "db2.out" was in the working folder at the first open
  // of the process.
  void KVO2_opn_fdba();
  void KVO2_opn_fdbc();
  void KVO2_wrt_fdba(std::int32_t msg_nom, std::int32_t exs_nom, std::int16_t n_start);
  void KVO2_wrt_fdbc(std::int32_t msg_nom, std::int32_t exs_nom, std::int16_t n_start);
  void KVO2_clo_fdba();
  void KVO2_clo_fdbc(double result);
  // With the trace on, every exam-ground event also prints one text line
  // with its local time on standard output. Off unless switched on.
  void KVO2setLogTrace(bool on);

  // The last valid record of "kwb09.out" (car type, moving and parked
  // traffic, pedestrian level, tag) that KVO2flagBiped read; zeros before.
  static const std::int32_t* pedRecord();

  // ================= instance state, in declaration order =================

  // 1. Trees (KVO2treeArr)
  float treeDist;              // distance between trees along a lawn
  bool treeKindDefaulted;      // no kind was on: kind 1 was switched on
  bool treeKindOn[4];          // kinds 1..4
  bool treeSwitch[12];         // rows A, B, C per kind: A1, B1, C1, A2, ...
  std::int16_t sizeLoPct1, sizeHiPct1, sizeStepPct1;  // width range, percent
  std::int16_t sizeLoPct2, sizeHiPct2, sizeStepPct2;  // height range, percent
  std::int32_t stepsDown1, stepsUp1, stepsDown2, stepsUp2;
  std::int32_t treeDiv;
  float treeBaseHeight;
  float treeK;
  std::int32_t treeVarMax[4];  // highest model variant per kind
  float treeH1[16], treeH2[4], treeH3[20], treeH4[8];  // card width per variant

  // 2. Information panel (KVO2flagInfop)
  std::int32_t infoMode;  // 0..2; above 0 an information panel is wanted
  double infoX;           // first text column
  double infoW;           // second text column
  double infoRowY[31];    // screen y of the text rows
  double infoRowH;        // text size

  // 3. Visibility and switches (KVO2flagParm). Distances in metres: an
  // object goes under a level-of-detail node visible from 0 to the distance
  // when lodOn and its kind's switch are on.
  bool lodOn;             // master switch; also scene-model switch byte 0
  bool lodRoad1, lodRoad2, lodRoad3;  // road builder (1: also type-940 middle lines)
  bool lodBld;            // buildings and building slots
  bool lodSign1, lodSign2;  // signs; small sign objects (speed bumps)
  bool lodLight1, lodLight2;  // traffic lights (car heads; suspended heads)
  bool lodParked;         // parked cars
  bool lodTramLamp;       // lamps on tram wires
  bool lodStop1, lodStop2;  // stop and courtyard objects
  bool lodBoard;          // billboards
  float distRoad1, distRoad2, distRoad3;
  float distBldSlot;      // building slots (night bands)
  float distBld1, distBld2;  // buildings (lit; second light level)
  float distSign1;        // signs; also the central-partition drawing
  float distLight1, distLight2;  // traffic lights; also plates and gantries
  float distParked;
  float distSign2;        // small sign objects
  float distTramLamp;
  float distStop;
  float distBoard1, distBoard2;  // billboards of kind 0 / 1
  bool lodZebra1, lodZebra2;
  float distZebra1, distZebra2;
  bool bldOpt1;           // building invisible models; scene-model switch byte 1
  bool drvOpt1, drvOpt2;  // mirrors built; back-view culling
  std::int32_t plInt[6];  // run-length bounds of building classes 1..3 (lo, hi)
  bool bldOpt2;           // building clone models
  bool lodLight3;         // pedestrian light heads
  float distLight3;

  // 4. Pedestrians (KVO2flagBiped). For model m: width pedKw[m]*pedW*pedUnit,
  // height pedKh[m]*pedH*pedUnit, base height pedH0[m]*pedUnit*pedKh[m].
  bool pedOn;
  char pedDir[64];        // data folder as a drive path ("D:\dat_qvkvo\...")
  std::int32_t pedCount;  // walking pedestrians
  std::int32_t pedW, pedH;
  float pedUnit;
  std::int32_t pedH0[500];
  float pedKw[500];
  float pedKh[500];
  std::int8_t pedFrames[500];

  // 5. Conditions (KVO2conditions)
  bool night;
  bool lamps;
  std::int32_t rain;  // 0..1
  std::int32_t road;  // 0..2

  // 6. Tram constants, set by construction
  float tmvK1, tmvK2, tmvK3;
};
