// Settings and marker files of the working folder.
#include <cstdio>
#include <cstring>

#include <kvo/display.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include "Kvo2ParmFiles.h"
#include "SharedState.h"

using kvo2parm::existsFile;
using kvo2parm::readSmallFile;
using kvo2parm::shared;

namespace {

// Enough bytes for the lines a reader takes with its buffer size.
constexpr std::size_t prefix(int lines, int buffer) {
  // The product is the byte limit given to readSmallFile, so prefix(25, 80) lets a parser see at
  // most the first 2000 bytes of a file.
  return static_cast<std::size_t>(lines) * static_cast<std::size_t>(buffer);
}

void monitor(int& w, int& h) {
  kvo::monitorSize(w, h);
  // Width and height fall back separately, so callers get a positive size even when one of them
  // comes back as zero or negative.
  if (w <= 0) w = 1024;
  if (h <= 0) h = 768;
}

}  // namespace

int Kvo2ParmClass::KVO2Perak() {
  // The first marker wins when both files exist. The result is not cached, so each call looks at
  // the folder again.
  if (existsFile("_perak0.txt")) return 0;
  if (existsFile("_perak1.txt")) return 1;
  return -1;
}

int Kvo2ParmClass::KVO2G25() {
  std::string text;
  if (!readSmallFile("_____g25.txt", text, prefix(1, 3))) return 0;
  return kvo2parm::parseG25(text);
}

double Kvo2ParmClass::KVO2swLuft() {
  std::string text;
  // 30.0 stands in when the file cannot be opened; the contents of a readable file are left to
  // parseSwLuft.
  if (!readSmallFile("_swluft.out", text, prefix(1, 80))) return 30.0;
  return kvo2parm::parseSwLuft(text);
}

void Kvo2ParmClass::KVO2conditions() {
  // Cleared before anything can return, so neither the chkPelgan exit nor an unreadable file
  // leaves values from an earlier call.
  night = false;
  lamps = false;
  rain = 0;
  road = 0;
  if (chkPelgan()) return;
  std::string text;
  if (KVO2conditionsText(text, prefix(4, 200))) {
    const kvo2parm::Conditions c = kvo2parm::parseConds(text);
    night = c.night;
    lamps = c.lamps;
    rain = c.rain;
    road = c.road;
  }
  std::printf("night %d fonari %d rain %d road %d\n", night ? 1 : 0, lamps ? 1 : 0,
              static_cast<int>(rain), static_cast<int>(road));
  // Flushed at once, so the line does not sit in the stdio buffer when output goes to a pipe or
  // file.
  std::fflush(stdout);
}

// Text kept in memory takes precedence over the file. It is cut to the same limit, so the parser
// sees the same prefix from either source, and the call succeeds even if the kept text is empty.
bool Kvo2ParmClass::KVO2conditionsText(std::string& text, std::size_t limit) {
  const kvo2parm::SharedState& s = shared();
  if (!s.conditionsKept) return readSmallFile("_conds.txt", text, limit);
  text = s.conditions.substr(0, limit);
  return true;
}

void Kvo2ParmClass::KVO2keepConditions(const std::string& text) {
  shared().conditionsKept = true;
  shared().conditions = text;
}

// The answer is shared by the whole process: -1 means not known yet, 0 and 1 are final. A file
// that cannot be opened leaves the cache alone, so one that appears later is still picked up.
bool Kvo2ParmClass::isZima() {
  kvo2parm::SharedState& s = shared();
  if (s.winterCache == 1) return true;
  if (s.winterCache == 0) return false;
  std::string text;
  if (!readSmallFile("winter.out", text, prefix(1, 3))) return false;
  const int v = kvo2parm::parseWinter(text);
  if (v < 0) return false;  // no line: asked again next time
  s.winterCache = v;
  return v == 1;
}

// Settings are layered: the defaults of TreeFile, then the file, then the arguments if flag is
// nonzero. The derived step counts and heights are computed last, from the merged values. Each
// non-null pointer must refer to four bools.
void Kvo2ParmClass::KVO2treeArr(int flag, float a, float b, float c, std::int16_t d,
                                std::int16_t e, std::int16_t f, std::int16_t g, std::int16_t h,
                                std::int16_t l, bool* p, bool* q, bool* r, bool* s) {
  kvo2parm::TreeFile t;
  std::string text;
  if (readSmallFile("__tr_par.out", text, prefix(25, 80))) kvo2parm::parseTreeFile(text, t);

  treeDist = t.dist;
  treeBaseHeight = t.baseHeight;
  treeK = t.k;
  sizeLoPct1 = t.lo1;
  sizeHiPct1 = t.hi1;
  sizeStepPct1 = t.step1;
  sizeLoPct2 = t.lo2;
  sizeHiPct2 = t.hi2;
  sizeStepPct2 = t.step2;
  bool kind[4], rowA[4], rowB[4], rowC[4];
  for (int k = 0; k < 4; ++k) {
    kind[k] = t.kindOn[k];
    rowA[k] = t.rowA[k];
    rowB[k] = t.rowB[k];
    rowC[k] = t.rowC[k];
  }

  if (flag != 0) {
    // An argument of zero or less means not given and keeps the value from the file, as a null
    // pointer does for the switches below.
    if (a > 0) treeDist = a;
    if (b > 0) treeBaseHeight = b;
    if (c > 0) treeK = c;
    for (int k = 0; k < 4; ++k) {
      if (p) kind[k] = p[k];
      if (q) rowA[k] = q[k];
      if (r) rowB[k] = r[k];
      if (s) rowC[k] = s[k];
    }
    if (d > 0) sizeLoPct1 = d;
    if (e > 0) sizeHiPct1 = e;
    if (f > 0) sizeStepPct1 = f;
    if (g > 0) sizeLoPct2 = g;
    if (h > 0) sizeHiPct2 = h;
    if (l > 0) sizeStepPct2 = l;
  }

  treeKindDefaulted = false;
  // At least one kind must be on. The test follows the overrides, so arguments that switch off all
  // four are caught too, and treeKindDefaulted records that kind 0 was forced.
  if (!kind[0] && !kind[1] && !kind[2] && !kind[3]) {
    kind[0] = true;
    treeKindDefaulted = true;
  }
  for (int k = 0; k < 4; ++k) {
    treeKindOn[k] = kind[k];
    // The three rows are interleaved by kind: kind 2 fills entries 6, 7 and 8.
    treeSwitch[3 * k + 0] = rowA[k];
    treeSwitch[3 * k + 1] = rowB[k];
    treeSwitch[3 * k + 2] = rowC[k];
  }

  auto steps = [](int num, int step) {
    // Whole steps that fit between 100 and the limit: a low limit of 75 with step 10 gives 25 / 10
    // = 2. A limit on the wrong side of 100 gives 0, not a negative count.
    const int v = num / step;
    return v < 0 ? 0 : v;
  };
  stepsDown1 = steps(100 - sizeLoPct1, sizeStepPct1);
  stepsUp1 = steps(sizeHiPct1 - 100, sizeStepPct1);
  stepsDown2 = steps(100 - sizeLoPct2, sizeStepPct2);
  stepsUp2 = steps(sizeHiPct2 - 100, sizeStepPct2);

  treeDiv = 6;
  static const std::int32_t varMax[4] = {15, 3, 19, 7};
  std::memcpy(treeVarMax, varMax, sizeof treeVarMax);

  static const double f1[16] = {0.75, 0.75, 0.87, 0.87, 0.8,  0.8,  0.9,  0.9,
                                0.76, 0.76, 0.96, 0.96, 0.83, 0.83, 0.73, 0.73};
  static const double f2[4] = {0.18, 0.18, 0.19, 0.19};
  static const double f3[20] = {0.65, 0.65, 0.62, 0.62, 0.97, 0.97, 0.93, 0.93, 0.96, 0.96,
                                0.95, 0.95, 0.65, 0.65, 0.97, 0.97, 0.49, 0.49, 0.52, 0.52};
  static const double f4[8] = {0.46, 0.46, 0.47, 0.47, 0.5, 0.5, 0.49, 0.49};
  // Taken after the overrides, so argument b scales every height table; a base of 10 makes
  // treeH1[0] 7.5.
  const double base = treeBaseHeight;
  for (int i = 0; i < 16; ++i) treeH1[i] = static_cast<float>(base * f1[i]);
  for (int i = 0; i < 4; ++i) treeH2[i] = static_cast<float>(base * f2[i]);
  for (int i = 0; i < 20; ++i) treeH3[i] = static_cast<float>(base * f3[i]);
  for (int i = 0; i < 8; ++i) treeH4[i] = static_cast<float>(base * f4[i]);
}

void Kvo2ParmClass::KVO2flagBiped() {
  pedOn = true;
  vista();
  const char* dir =
      shared().winterCache == 1 ? "D:\\dat_qvkvo\\kvz_dat02" : "D:\\dat_qvkvo\\kvo_dat02";
  std::snprintf(pedDir, sizeof pedDir, "%s", dir);
  if (!kvo::isDirectory(kvo::nativePath(pedDir))) pedOn = false;

  pedCount = 30;
  std::string bytes;
  std::int32_t record[5];
  // The 20 bytes are five 32-bit values. The shared copy and the settings change only if the read
  // and the parse both succeed; otherwise pedCount stays 30.
  if (readSmallFile("kwb09.out", bytes, 20) && kvo2parm::parseKwb09(bytes, record)) {
    std::memcpy(shared().pedRecord, record, sizeof record);
    const int level = record[3];
    pedOn = level != 1;
    static const int counts[5] = {5, 15, 30, 45, 60};
    // Level 4 gives 30, doubled below to 60. A level outside 2 to 6 keeps the preset 30, which is
    // doubled as well.
    if (level >= 2 && level <= 6) pedCount = counts[level - 2];
    pedCount *= 2;
  }

  std::string text;
  // Comes after the record because it must override both the switch and the count set there.
  if (readSmallFile("_figdrxy.txt", text, prefix(1, 3)) && kvo2parm::parseFigdrxy(text)) {
    pedOn = false;  // the scene has a training area
    pedCount = 0;
  }

  pedW = 292;
  pedH = 230;
  pedUnit = 0.005f;
  // Kinds above the pedestrian count stay 0.
  std::memset(pedH0, 0, sizeof pedH0);
  std::memset(pedKw, 0, sizeof pedKw);
  std::memset(pedKh, 0, sizeof pedKh);
  std::memset(pedFrames, 0, sizeof pedFrames);
  // Runs up to and including pedCount, since kinds count from 1; the second test keeps the index
  // below 500.
  for (int m = 0; m <= pedCount && m < 500; ++m) {
    pedH0[m] = 110;
    pedKw[m] = 1.0f;
    pedKh[m] = 1.0f;
    pedFrames[m] = 12;
  }
  static const std::int8_t frames[5] = {12, 12, 6, 6, 12};
  // Must follow the loop above, which would otherwise overwrite the 6 of kinds 3 and 4 with 12.
  for (int m = 1; m <= 5; ++m) pedFrames[m] = frames[m - 1];
}

// Runs the check once per process. Problems are reported through TukSysClass::fatal, not the
// return value, which is false on both paths.
bool Kvo2ParmClass::vista() {
  kvo2parm::SharedState& s = shared();
  if (s.monitorChecked) return false;
  std::string text;
  if (!readSmallFile("__monitor.txt", text, prefix(3, 80)))
    TukSysClass::fatal(1, "__monitor.txt");
  const kvo2parm::Verdict v = kvo2parm::checkMonitor(text);
  if (v.box == 5) TukSysClass::fatal(5, v.text.c_str());
  // Set between the two reports: a box 5 verdict is raised with the check still unmarked, any
  // other with it already marked as done.
  s.monitorChecked = true;
  if (!v.ok()) TukSysClass::fatal(v.box, v.text.c_str());
  return false;
}

int Kvo2ParmClass::KVO2monX() {
  int w, h;
  monitor(w, h);
  return w;
}

int Kvo2ParmClass::KVO2monY() {
  int w, h;
  monitor(w, h);
  return h;
}

void Kvo2ParmClass::KVO2flagInfop() {
  infoMode = 0;
  std::string text;
  if (readSmallFile("_infop.txt", text, prefix(1, 5))) infoMode = kvo2parm::parseInfop(text);
  infoX = 5.0;
  infoW = 110.0;
  infoRowH = 24.0;
  for (int i = 0; i <= 30; ++i) {
    const double H = KVO2monY();
    // Rows are a height plus a gap of 2 apart, counted down from the monitor height: at 768, row 0
    // is at 744 and row 1 at 718.
    infoRowY[i] = H - infoRowH - (infoRowH + 2.0) * i;
  }
}

namespace {

// Any value other than 0 and 1, such as the initial 2, means not looked up yet. Both outcomes are
// stored, so a marker created or deleted afterwards goes unnoticed until the cache is reset.
bool cachedMarker(std::int32_t& cache, const char* name) {
  if (cache == 1) return true;
  if (cache == 0) return false;
  cache = existsFile(name) ? 1 : 0;
  return cache == 1;
}

}  // namespace

bool Kvo2ParmClass::KBind() {
  // Tested before the cache on every call, so a false answer here neither looks for the marker nor
  // fixes the cached value.
  if (!chkPelgan()) return false;
  return cachedMarker(shared().kbindCache, "___kbind.txt");
}

bool Kvo2ParmClass::isHcop() {
  if (!chkPelgan()) return false;
  return cachedMarker(shared().hcopCache, "____hcop.txt");
}

bool Kvo2ParmClass::isActiveHcop() {
  if (!chkPelgan()) return false;
  return cachedMarker(shared().ahcopCache, "____ahcop.txt");
}

int Kvo2ParmClass::VodezNomSpecUpr() {
  if (!chkPelgan()) return 0;
  std::string text;
  // An unreadable file gives the same 0 as the chkPelgan exit. Nothing is cached, so a changed
  // file takes effect on the next call.
  if (!readSmallFile("tkrmode1.out", text, prefix(2, 75))) return 0;
  return kvo2parm::parseTkrmode1(text);
}
