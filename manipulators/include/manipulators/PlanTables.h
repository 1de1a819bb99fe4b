#pragma once
// The tables of a scene as the plan editor holds them (and the sign editor
// shares them): the street network with its end references and attribute
// chains, the car start positions, buildings, signs, arrows, crossing
// lines, bumps, lights, street names with their plates, objects and stops.
//
// One object holds them all; the editors are given it, nothing keeps its
// own copy. Segment tables are 1-based (index 0 unused); the others start
// at 0. Each family has its last index (-1 = empty; for the segments, the
// end references and the node list the count, 0 = empty). A deleted entry
// keeps its place with its state byte at kDeleted until its file is
// written.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace planedit {

constexpr std::uint8_t kDeleted = 13;
// A segment's street while the naming search holds it (stid).
constexpr std::int16_t kNamingMark = -2;

// The scene files the editors read at opening and write on their saves.
enum class SceneFile {
  Network,        // ".kvo1"
  Buildings,      // ".kvo2"
  Cars,           // ".kvo0"
  Signs,          // ".kvo4"
  Arrows,         // "Scene000.rac"
  CrossingLines,  // "Scene000.cms"
  Roadside,       // "Scene000.bbi"
  Bumps,          // "Scene000.idn"
  Stops,          // "Scene000.tas"
  Names,          // ".kvo5"
  Objects,        // ".kvo6"
  Lights,         // ".kvo3"
  Count
};

// Capacities: the highest index each family may use.
constexpr int kMaxSegments = 4999;   // segments 1..4999
constexpr int kMaxUref = 14999;      // end references 1..14999
constexpr int kMaxUzel = 29999;      // node-list entries 1..29999
constexpr int kCodeEntries = 30000;  // attribute entries 0..29999
constexpr int kMaxCodeIndex = 29998; // an append may not go beyond this
constexpr int kMaxCars = 9;          // start positions 1..9
constexpr int kMaxPerEnd = 17;       // segments met at one end
constexpr int kBuildingEntries = 5000;
// The sign and street-name files hold no more than these tables, for
// every reader of them (the scene library's readers take the same).
constexpr int kSignEntries = 1502;   // signs, overhead signs, road arrows
constexpr int kTypePairs = 2004;
constexpr int kZrefEntries = 10002;
constexpr int kMaxZrefIndex = 9999;  // the sign lists may not go beyond this
constexpr int kBumpEntries = 202;    // speed bumps and crossing lines
constexpr int kLightEntries = 10001;
constexpr int kNameEntries = 1000;
constexpr int kNameChars = 25000;
constexpr int kPlateEntries = 20002;
constexpr int kObjectEntries = 1503;
constexpr int kStopEntries = 100;

// End tolerance: two points are one end when both |dx| and |dy| are below it.
constexpr double kEndTolerance = 10.0;
// The shortest segment the network file takes.
constexpr double kMinSegmentLength = 25.0;

struct BuildingEntry {
  std::uint16_t bldt = 1;  // kind
  std::uint16_t bstn = 0;  // segment it was placed beside, 0 none
  char bpov = 'l';         // 'l' length along the line, 'w' width along it
  std::uint8_t bblk = 0;   // 1 present, 13 deleted
  float xb = 0, yb = 0, xe = 0, ye = 0;  // placement line
};

struct SignEntry {
  float x = 0, y = 0, z = 0, a = 0;  // a in degrees
  std::int32_t s = 0;                // segment
  std::uint8_t k = 0;                // signs on the post, 1..3
  std::uint8_t g1 = 0, n1 = 0, g2 = 0, n2 = 0, g3 = 0, n3 = 0;
  std::uint8_t b = 0;  // 1 start end, 2 end end, 13 deleted
  std::uint8_t r = 0;  // placement kind
  std::int16_t nom = 0;
};

// Overhead signs: number kDeletedBeam marks a deleted one.
constexpr std::int16_t kDeletedBeam = 32000;
struct BeamEntry {
  std::int16_t n = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct ArrowEntry {  // road arrows
  std::int16_t s = 0;
  std::uint8_t k = 0;
  std::int16_t n = 0;
  float x = 0, y = 0, a = 0;
  std::uint8_t t = 0, b = 0;
};

struct BumpEntry {  // speed bumps
  std::int16_t s = 0, n = 0;
  float x = 0, y = 0, a = 0, x_1 = 0, y_1 = 0, a_1 = 0;
  std::uint8_t b = 0;
};

struct CmsEntry {  // crossing lines with their signs
  std::int16_t s = 0, n = 0;
  std::uint8_t k = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float px[4] = {}, py[4] = {}, pa[4] = {};
  std::uint8_t b = 0;
};

struct LightEntry {
  float x = 0, y = 0, z = 0, a = 0, l = 0;
  std::int32_t s = 0;
  std::uint8_t b = 0, d = 0, c = 0, r = 0;
};

// Stand-alone (nts) and overhead (pts) name plates share one shape; brev
// and nt3 belong to the overhead ones only.
struct PlateEntry {
  std::uint8_t brev = 0, mod = 0;
  std::int16_t ist = 0;
  float x = 0, y = 0, a = 0;
  std::uint8_t b = 0;
  std::uint8_t fl = 0, tl = 0, tr = 0, ml = 0, mr = 0, bl = 0, br = 0;
  std::int16_t nom = 0, nt1 = 0, nt2 = 0, nt3 = 0;
};

struct ObjectEntry {
  std::uint8_t b = 0;  // state
  std::uint8_t d = 0;  // kind: the model folder
  float x = 0, y = 0, z = 0, a = 0, s = 1.0f, l = 0;
  std::int16_t nom = -1, nameInd = -1;
};

struct StopEntry {
  std::int8_t tip = 0;  // 1, 2, 3, 4, 20; 13 deleted
  std::uint8_t dbl = 0;
  std::int16_t nst = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A label placement of a segment: flag word, angle and position, -1 unset.
struct LabelPlace {
  float f = -1.0f, a = -1.0f, x = -1.0f, y = -1.0f;
};

class PlanTables {
 public:
  PlanTables();

  // The one set of the current World, which the plan and sign editors
  // share.
  static PlanTables& shared();

  // --- street network -------------------------------------------------
  // Scene size and the three further header values of the network file.
  float sceneSizeX = 2000.0f, sceneSizeY = 1000.0f;
  float hdr3 = 0.0f, hdr4 = 0.12f, hdr5 = 0.15f;
  int l_st = 0, l_uref = 0, l_uzel = 0, l_stip = -1;
  std::vector<float> x1st, y1st, x2st, y2st;
  std::vector<std::uint8_t> t1st, t3st;
  std::vector<std::int8_t> t2st;
  std::vector<std::int16_t> c1st, c2st, t4st;
  std::vector<std::int16_t> ubeg, uend, uzel;
  std::vector<std::int16_t> wtip, stip;
  bool topologyComputed = false;
  // The network was prepared (cut and its end references built) since its
  // last change: what the saves of the scene files need.
  bool networkReady = false;

  // Empties the network (the construction values).
  void clearNetwork();

  // --- the files on disk --------------------------------------------------
  // Segments of the network file on disk, as read at opening or last
  // written: the per-segment lists of the sign and street-name files are
  // laid out for it.
  int fileSegments = 0;
  // The files that were there at opening but could not be read, were
  // refused or were read only in part (a reader's result 1): their tables
  // do not hold all of them, so no save writes over them without asking.
  std::array<bool, static_cast<std::size_t>(SceneFile::Count)> notRead = {};
  bool& unread(SceneFile f) { return notRead[static_cast<std::size_t>(f)]; }

  // --- car start positions (1..l_car) -----------------------------------
  float carX[kMaxCars + 1] = {}, carY[kMaxCars + 1] = {};
  double carHeading[kMaxCars + 1] = {};
  int l_car = -1;
  bool carPosDirty = false;

  // --- buildings ------------------------------------------------------
  std::vector<BuildingEntry> bld;
  int l_bld = -1;
  // Working margins along and beside the street; taken from the building
  // file when one is read, so a save keeps the file's placement.
  double sta_len = 30.0, sta_wid = 10.0;
  // Run lengths of the three building classes, lower and upper bound.
  int bldClassLo[3] = {1, 1, 1}, bldClassHi[3] = {5, 5, 5};
  // The classes the automatic buildings choose kinds from, and the
  // preferred-kind triples of "__-_abld.txt" (classes 1, 2, 3).
  static constexpr int kMaxTriples = 20;
  bool bldClassOn[3] = {true, true, true};
  int bldClassCount = 3;
  std::int16_t btip = 1;  // current kind
  std::uint16_t pbld1[kMaxTriples] = {}, pbld2[kMaxTriples] = {}, pbld3[kMaxTriples] = {};
  std::int16_t l_pbld = -1;
  int bldTriple = 0;    // current triple
  int bldRun = 1;       // buildings placed in the current run
  int bldRunLimit = 1;  // buildings a run holds

  // --- automatic buildings ----------------------------------------------

  // --- end of automatic buildings ---------------------------------------

  // --- roadside objects -------------------------------------------------
  // Straight pieces between buildings, stretched from a model of length
  // g (20, 30, 40); class 2 entries hold a link's two end points instead.
  static constexpr int kBbiEntries = 1500;
  struct BbiEntry {
    char c = 'a';         // kind letter 'a', 't', 'g': the model folder
    std::uint8_t d = 0;   // distance class 0 near, 1 far, 2 lawn strip
    std::int8_t g = 0;    // group; below 1 not saved
    std::int16_t t = 0;   // model number 1..count of the group folder
    float x = 0, y = 0;   // midpoint (class 2: first end)
    float a = 0, s = 0;   // heading in radians, scale along x (class 2: second end)
  };
  std::vector<BbiEntry> abbi = std::vector<BbiEntry>(kBbiEntries);
  int l_bbi = -1;
  std::uint8_t abbid = 255;  // class given to the objects being placed
  // Model counts of the letters 'a', 't', 'g' by group 20, 30, 40; 0 until
  // the layout has counted them, then kept for the run.
  int bbiOrigs[3][3] = {};
  // The layout shows each fault once per run: the texts shown so far, and
  // whether a run is going on.
  bool bbiLayoutRun = false;
  std::vector<std::string> bbiShown;

  // --- end of roadside objects ------------------------------------------

  // --- trees: free tree lines and the tree kind -------------------------
  // The tree zones of one building while the trees along buildings are
  // laid (and the roadside objects placed at them): the nearest buildings
  // on its side of its segment towards either end, and the corners of its
  // two side zones (1 nearer to segment end 1) and its front zone. A
  // coordinate above kZoneAbsent marks its zone absent.
  static constexpr double kZoneFar = 99999999.9, kZoneAbsent = 999999.9;
  struct BuildingZones {
    std::int32_t arbld1 = -1, arbld2 = -1;
    double zo_xn1 = kZoneFar, zo_yn1 = kZoneFar, zo_xf1 = kZoneFar, zo_yf1 = kZoneFar;
    double zo_xn2 = kZoneFar, zo_yn2 = kZoneFar, zo_xf2 = kZoneFar, zo_yf2 = kZoneFar;
    double ai_xn1 = kZoneFar, ai_yn1 = kZoneFar, ai_xf1 = kZoneFar, ai_yf1 = kZoneFar;
    double ai_xn2 = kZoneFar, ai_yn2 = kZoneFar, ai_xf2 = kZoneFar, ai_yf2 = kZoneFar;
    double z3_xn1 = kZoneFar, z3_yn1 = kZoneFar, z3_xf1 = kZoneFar, z3_yf1 = kZoneFar;
    double z3_xn2 = kZoneFar, z3_yn2 = kZoneFar, z3_xf2 = kZoneFar, z3_yf2 = kZoneFar;
    std::uint8_t blk1 = 0, blk2 = 0;  // for the roadside objects
  };
  std::vector<BuildingZones> arbld;  // l_bld + 3 entries while allocated
  bool arbldAllocated = false;
  // Yard entrances found running into a building (reported after F8).
  std::int16_t dvorOnBld = 0;

  // Free tree lines: the current settings (22 values, see PlanTrees.h)
  // and the lines drawn since the last save.
  static constexpr int kFtSettings = 22, kMaxFtIndex = 199;
  struct FreeTreeLine {
    std::int16_t r[kFtSettings] = {};
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  std::int16_t ftCur[kFtSettings] = {};
  std::vector<FreeTreeLine> ftTable = std::vector<FreeTreeLine>(kMaxFtIndex + 1);
  int l_ft = -1;

  // --- end of trees -----------------------------------------------------

  // --- signs and their companions -------------------------------------
  std::vector<std::uint8_t> tabs1_g, tabs1_n;
  int l_tabs1 = -1;
  std::vector<std::int16_t> zbeg, zend, zref;
  int l_zrefs = -1;
  std::vector<SignEntry> znak1;
  int l_znak1 = -1;
  std::vector<BeamEntry> zpodv;
  int l_zpodv = -1;
  std::vector<ArrowEntry> rac;
  int l_rac = -1;
  std::vector<BumpEntry> idn;
  int l_idn = -1;
  std::vector<CmsEntry> cms;
  int l_cms = -1;

  // --- traffic lights -------------------------------------------------
  std::vector<LightEntry> svt;
  int l_svt = -1;
  // The light file read was of another version: it is kept, never
  // rewritten, while this is set.
  bool lightsFromFile = false;

  // --- street names and plates ----------------------------------------
  // Naming a street takes the next name number when the naming starts and
  // marks the street's segments kNamingMark; the typed name gives the
  // number its end in stnm (stn2) and the segments the number. A naming
  // left before then leaves a last number without an end (-1) and its
  // marks: the next naming takes that number again, and no file keeps
  // either (lastTypedName).
  std::string stnm;                    // kNameChars characters
  std::vector<std::int16_t> stn1, stn2;
  int l_stn = -1, max_stnm = -1;
  std::vector<std::int16_t> stid;      // per segment, -1 none, kNamingMark
  std::vector<LabelPlace> mn, mw;      // per segment
  std::vector<PlateEntry> nts, pts;
  int l_nts = -1, l_pts = -1;

  // --- objects --------------------------------------------------------
  std::vector<ObjectEntry> nob;
  int l_nob = -1;

  // --- stops and courtyard entrances ----------------------------------
  std::vector<StopEntry> tas;
  int l_tas = -1;

  // The last name number that has its name: l_stn less the numbers after
  // it taken by a naming never finished (no end, no segment shows them).
  int lastTypedName() const;

  // Empties every family but the network, as a fresh editor holds them.
  void clearFamilies();
  void clearNames();
  void clearObjects();
  void clearLights();
};

}  // namespace planedit
