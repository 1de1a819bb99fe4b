/*
 * Keeps the settings that hold for the whole process, and answers queries for fixed distances,
 * texture rectangles and random numbers. Process-wide values sit in the one SharedState behind
 * shared(), so what is set through one object is seen by the others; drawing switches and
 * distances belong to the object itself. The constructor zeroes the object and refills the shared
 * kind table, and KVO2flagParm must run before the switches and distances mean anything. Rectangle
 * queries search constant tables by number and end the program when nothing matches.
 */
#include <params/Kvo2ParmClass.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include <kvo/clock.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/rand15.h>
#include <kvo01sys/TukSysClass.h>
#include "Kvo2ParmTesting.h"
#include "SharedState.h"

namespace kvo2parm {

// Built on the first call, so it is ready even for code that runs while other static objects are
// still being constructed.
SharedState& shared() {
  static SharedState s;
  return s;
}

// False covers both a missing file and a refused one; the message box is the only difference, so
// callers need just one failure path.
bool readSmallFile(const std::string& windowsPath, std::string& out, std::size_t limit) {
  // Only the bytes the reader takes are read, and only from a regular file:
  // a FIFO or a device in the file's place is said with message 5 and read
  // as a missing file.
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFileHead(kvo::nativePath(windowsPath), out, limit, &fault)) return true;
  if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, windowsPath.c_str());
  return false;
}

bool existsFile(const std::string& windowsPath) {
  // Asked without opening: a FIFO of that name would block an open.
  return kvo::fileExists(kvo::nativePath(windowsPath));
}

void resetSharedStateForTest() {
  SharedState& s = shared();
  // Log files are closed before the assignment below, which overwrites the pointers and would
  // leave the streams open for good.
  for (ExerciseLog* log : {&s.logA, &s.logC})
    if (log->file) std::fclose(log->file);
  s = SharedState{};
}

}  // namespace kvo2parm

using kvo2parm::shared;

namespace {

// One row per kind; its index is the k that KVO2widthCP, KVO2typeCP and KVO2bordCP take. For
// example, k = 5 gives width 6.0, type 3 and border 'b'.
struct CpKind {
  float width;
  int type;
  char bord;
};
const CpKind kCpKinds[9] = {{0.0f, 0, 'n'}, {5.0f, 2, 's'}, {10.0f, 2, 's'},
                            {4.0f, 1, 's'}, {2.0f, 1, 's'}, {6.0f, 3, 'b'},
                            {2.5f, 1, 'n'}, {3.0f, 4, 'n'}, {8.0f, 3, 'b'}};

// A rectangle in an atlas, keyed by the pair n and vid. vid is the number 1 or 2, not a digit
// character, and row counts strips of 372, not pixels.
struct Tmap {
  std::int16_t n;
  char vid;
  std::int16_t x, w, row;
};

// Facade atlas; the first match wins, the two zero entries included.
const Tmap kBldTmap[50] = {
    {1, 1, 0, 1006, 0},     {1, 2, 1008, 425, 0},   {2, 1, 1435, 372, 0},
    {2, 2, 1809, 372, 0},   {3, 1, 2183, 309, 0},   {3, 2, 2494, 146, 0},
    {57, 1, 2642, 372, 0},  {57, 2, 3016, 372, 0},  {58, 1, 3389, 372, 0},
    {58, 2, 0, 372, 1},     {65, 1, 700, 867, 2},   {65, 2, 3762, 292, 0},
    {59, 1, 374, 372, 1},   {59, 2, 747, 372, 1},   {60, 1, 1120, 1116, 1},
    {60, 2, 2238, 372, 1},  {62, 1, 2611, 744, 1},  {62, 2, 3356, 372, 1},
    {66, 1, 3732, 346, 1},  {66, 2, 1569, 173, 2},  {64, 1, 0, 465, 2},
    {64, 2, 467, 232, 2},   {67, 1, 1743, 290, 2},  {67, 2, 2034, 177, 2},
    {68, 1, 2212, 532, 2},  {68, 2, 2746, 266, 2},  {69, 1, 3014, 231, 2},
    {69, 2, 3246, 266, 2},  {70, 1, 0, 867, 3},     {70, 2, 3514, 292, 2},
    {73, 1, 1859, 532, 3},  {73, 2, 3809, 266, 2},  {71, 1, 868, 346, 3},
    {71, 2, 1216, 173, 3},  {72, 1, 1390, 290, 3},  {72, 2, 1681, 177, 3},
    {74, 1, 2392, 532, 3},  {74, 2, 2925, 266, 3},  {75, 1, 3192, 231, 3},
    {75, 2, 3424, 266, 3},  {54, 1, 3692, 372, 3},  {54, 2, 0, 372, 4},
    {55, 1, 1120, 372, 4},  {55, 2, 1494, 372, 4},  {56, 1, 2240, 372, 4},
    {56, 2, 2612, 372, 4},  {61, 1, 3356, 372, 4},  {61, 2, 3728, 365, 4},
    {0, 0, 0, 0, 0},        {0, 0, 0, 0, 0}};

// Roof atlas: width 372, row 4.
const Tmap kTopTmap[10] = {{54, 1, 374, 372, 4},  {54, 2, 747, 372, 4}, {55, 1, 1867, 372, 4},
                           {55, 2, 747, 372, 4},  {56, 1, 2984, 372, 4}, {56, 2, 747, 372, 4},
                           {61, 1, 747, 372, 4},  {61, 2, 747, 372, 4}, {0, 0, 0, 0, 0},
                           {0, 0, 0, 0, 0}};

// No row is stored because these rectangles all start at y = 0 with height 128. The zero entries
// match number 0, which therefore gives a width of 0 instead of an error.
struct GazTmap {
  std::int16_t n, x, w;
};
const GazTmap kGazTmap[10] = {{1, 0, 256},   {2, 257, 128}, {3, 386, 128}, {4, 515, 256},
                              {5, 772, 256}, {0, 0, 0},     {0, 0, 0},     {0, 0, 0},
                              {0, 0, 0},     {0, 0, 0}};

// Searches in order for the pair n and vid. For n = 65, vid = 1 the facade table gives x = 700, w
// = 867 and y = 2 * 372 = 744. The return value is 0 on success; a miss ends the program with the
// pair in the message, so callers have no failure to handle. who names the calling query there.
int lookUp(const Tmap* table, int count, std::int16_t n, char vid, std::int16_t* x,
           std::int16_t* w, std::int16_t* y, std::int16_t* h, const char* who) {
  for (int i = 0; i < count; ++i) {
    if (table[i].n == n && table[i].vid == vid) {
      *x = table[i].x;
      *w = table[i].w;
      *y = static_cast<std::int16_t>(table[i].row * 372);
      *h = 372;
      return 0;
    }
  }
  char text[128];
  std::snprintf(text, sizeof text, "_KVO2PARM (%s): Tmap not found (n_bld=%d b_vid=%d)", who,
                static_cast<int>(n), static_cast<int>(vid));
  TukSysClass::fatal(55, text);
}

}  // namespace

// The memset below demands that the class hold plain data only: a string member or a virtual
// function added to it would be wiped.
Kvo2ParmClass::Kvo2ParmClass() {
  // Every instance group starts zeroed (switches off, distances 0) until
  // its filler runs.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  kvo2parm::SharedState& s = shared();
  // The table is shared, but each new object writes the same constants, so objects already in use
  // notice nothing. After resetSharedStateForTest it holds the defaults of SharedState until an
  // object is built again.
  for (int k = 0; k < 9; ++k) {
    s.cpWidth[k] = kCpKinds[k].width;
    s.cpType[k] = kCpKinds[k].type;
    s.cpBord[k] = kCpKinds[k].bord;
  }
  // These have to follow the memset, which would set them back to 0.
  tmvK1 = 0.5f;
  tmvK2 = 1.5f;
  tmvK3 = 3.5f;
}

Kvo2ParmClass::~Kvo2ParmClass() = default;

// k must be 0..8 here and in the two queries below; it goes into the table as an index without a
// range test.
float Kvo2ParmClass::KVO2widthCP(int k) { return shared().cpWidth[k]; }
int Kvo2ParmClass::KVO2typeCP(int k) { return shared().cpType[k]; }
char Kvo2ParmClass::KVO2bordCP(int k) { return shared().cpBord[k]; }

float Kvo2ParmClass::getBaseVer() { return 3.0f; }
// Takes its value from getBaseVer, so a change there changes this ratio too.
float Kvo2ParmClass::GetTrapRatio() { return getBaseVer(); }
double Kvo2ParmClass::VPdistIntersec() { return 15.0; }
// Tied to VPdistIntersec in the same way: both distances move together.
double Kvo2ParmClass::KVO2distDashSolid() { return VPdistIntersec(); }
float Kvo2ParmClass::MaxBusPocketLen() { return 100.0f; }
double Kvo2ParmClass::TMVuzelCutLength() { return 10.0; }
double Kvo2ParmClass::GetHalfWidthDvor() { return 2.5; }
double Kvo2ParmClass::VPdistExit() { return 20.0; }
double Kvo2ParmClass::VPdistDvor() { return 8.0; }
float Kvo2ParmClass::znPodvZ() { return 4.0f; }
int Kvo2ParmClass::TukPhysTip() { return 0; }
bool Kvo2ParmClass::isVodez() { return false; }

void Kvo2ParmClass::putPelgan(bool island) { shared().islandEdition = island; }
bool Kvo2ParmClass::chkPelgan() { return shared().islandEdition; }
void Kvo2ParmClass::TukSetUcarTip(int tip) { shared().ucarTip = tip; }
int Kvo2ParmClass::TukGetUcarTip() { return shared().ucarTip; }
void Kvo2ParmClass::set_is_tram(int tram) { shared().tramFlag = tram; }
int Kvo2ParmClass::is_tram() { return shared().tramFlag; }
void Kvo2ParmClass::KVO2setSceneType(int type) { shared().sceneType = type; }

// Type 0 counts as not set. KVO2setSceneType must have stored another value before this is asked,
// or the program ends.
int Kvo2ParmClass::KVO2getSceneType() {
  if (shared().sceneType == 0) TukSysClass::fatal(55, "sc_type=0");
  return shared().sceneType;
}

void Kvo2ParmClass::KVO2setNavMode(bool on) { shared().navMode = on; }
bool Kvo2ParmClass::KVO2getNavMode() { return shared().navMode; }
void Kvo2ParmClass::setJoy1ok(bool ok) { shared().joy1ok = ok; }
void Kvo2ParmClass::setJoy2ok(bool ok) { shared().joy2ok = ok; }
void Kvo2ParmClass::setJoy3ok(bool ok) { shared().joy3ok = ok; }
bool Kvo2ParmClass::getJoy1ok() { return shared().joy1ok; }
bool Kvo2ParmClass::getJoy2ok() { return shared().joy2ok; }
bool Kvo2ParmClass::getJoy3ok() { return shared().joy3ok; }

bool Kvo2ParmClass::keybonly() {
  vista();
  return false;
}

// Gives a whole number from a to b, both ends included, with the bounds in either order. For 3 and
// 7 the span is 5, the remainders run 0..4 and the results 3..7. Equal bounds give that value.
int Kvo2ParmClass::KVO2tukRand(int a, int b) {
  kvo2parm::SharedState& s = shared();
  // Seeded once per process, not per object or call: the clock counts whole seconds, so seeding
  // again within one second would repeat the same number.
  if (!s.randSeeded) {
    kvo::srand15(static_cast<unsigned>(kvo::clockNow()));
    s.randSeeded = true;
  }
  if (b < a) std::swap(a, b);  // never a modulo by zero or a negative
  // Counted in long long because b - a + 1 can exceed an int, for instance with INT_MIN and
  // INT_MAX.
  const long long span = static_cast<long long>(b) - a + 1;
  return static_cast<int>(a + kvo::rand15() % span);
}

int Kvo2ParmClass::KVO2getBldTmap(std::int16_t nBld, char bVid, std::int16_t* x,
                                  std::int16_t* w, std::int16_t* y, std::int16_t* h) {
  // The count must equal the table's length; lookUp gets a bare pointer and cannot find the end
  // itself.
  return lookUp(kBldTmap, 50, nBld, bVid, x, w, y, h, "KVO2getBldTmap");
}

// Only numbers 54, 55, 56 and 61 have a roof entry, besides the zero pair. Asking for another
// building ends the program even if it has a facade.
int Kvo2ParmClass::KVO2getTopTmap(std::int16_t nBld, char bVid, std::int16_t* x,
                                  std::int16_t* w, std::int16_t* y, std::int16_t* h) {
  return lookUp(kTopTmap, 10, nBld, bVid, x, w, y, h, "KVO2getTopTmap");
}

int Kvo2ParmClass::KVO2getGazTmap(std::int16_t nGaz, std::int16_t* x, std::int16_t* w,
                                  std::int16_t* y, std::int16_t* h) {
  for (const GazTmap& e : kGazTmap) {
    if (e.n == nGaz) {
      *x = e.x;
      *w = e.w;
      *y = 0;
      *h = 128;
      return 0;
    }
  }
  char text[96];
  std::snprintf(text, sizeof text, "_KVO2PARM (KVO2getGazTmap): Tmap not found (n_gaz=%d)",
                static_cast<int>(nGaz));
  TukSysClass::fatal(55, text);
}

// Fills the switches and distances the constructor left at 0. All switches set here are turned on
// except drvOpt2 and bldOpt2.
void Kvo2ParmClass::KVO2flagParm() {
  lodOn = true;
  lodRoad1 = lodRoad2 = lodRoad3 = true;
  lodBld = true;
  lodSign1 = lodSign2 = true;
  lodLight1 = lodLight2 = true;
  lodParked = true;
  lodTramLamp = true;
  lodStop1 = lodStop2 = true;
  lodBoard = true;
  distRoad1 = 300.0f;
  distRoad2 = 300.0f;
  distRoad3 = 200.0f;
  distBldSlot = 300.0f;
  distBld1 = 450.0f;
  distBld2 = 300.0f;
  distSign1 = 300.0f;
  distLight1 = 400.0f;
  distLight2 = 600.0f;
  distParked = 200.0f;
  distSign2 = 100.0f;
  distTramLamp = 40.0f;
  distStop = 250.0f;
  distBoard1 = 300.0f;
  distBoard2 = 600.0f;
  lodZebra1 = lodZebra2 = true;
  distZebra1 = 150.0f;
  distZebra2 = 150.0f;
  bldOpt1 = true;
  drvOpt1 = true;
  drvOpt2 = false;
  // The copy takes its size from plInt, so both arrays must keep the same length and element type.
  // The values are 1 to 6, each once, in a mixed order.
  static const std::int32_t runLengths[6] = {3, 6, 1, 4, 2, 5};
  std::memcpy(plInt, runLengths, sizeof plInt);
  bldOpt2 = false;
  lodLight3 = true;
  distLight3 = 200.0f;
}

const std::int32_t* Kvo2ParmClass::pedRecord() { return shared().pedRecord; }
