// Free tree lines: one or two strips of tree rows in a rectangle around a
// line drawn by hand, appended to the third set of tree files.
#include <manipulators/PlanTrees.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/lines.h>
#include <kvo01sys/TukSysClass.h>
#include <scene/AttachmentCodec.h>
#include "planedit/PlanIo.h"

namespace planedit {

namespace {

constexpr const char* kSettingsFile = "kwb17.out";
constexpr const char* kTreeRows = "Scene000.t03";
constexpr const char* kLawns = "Scene000.g03";

// The rows a strip's code asks for; prev for codes the table has none for.
int rowCount(int code, int prev) {
  if (code <= 2) return code;
  switch (code) {
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 8;
    case 7: return 9;
    case 8: return 10;
    default: return prev;
  }
}

// One strip on side s from the settings r[first..first + 9].
void strip(TreeRowParams& p, int s, const std::int16_t* r, int& prevRows, const char* kindFault,
           std::set<std::string>& shown) {
  p.sideOn[s] = true;
  prevRows = rowCount(r[0], prevRows);
  p.k1[s] = p.k2[s] = static_cast<std::int16_t>(prevRows);
  p.brat[s] = r[1] != 0;
  p.btmi[s] = r[5];
  p.btma[s] = r[6];
  const int k = r[4];
  if (k < 0 || k > 3) {
    if (shown.insert(kindFault).second) TukSysClass::tukBox0(kindFault);
    return;
  }
  p.kindOn[k][s] = true;
  p.kindSw2[k][s] = r[2] != 0;
  p.kindSw3[k][s] = r[3] != 0;
  p.kindSize1[k][s] = r[7];
  p.kindPct4[k][s] = r[8];
  p.kindPct5[k][s] = r[9];
}

// The file holding bytes, or no file when there are none: the scene
// builder takes a missing file for no lines and refuses an empty one, so
// lines that gave no tree must not leave one behind. Message 4 when it
// cannot be done; the old file then stays.
bool placeFile(const char* name, const std::string& bytes) {
  if (!bytes.empty()) return writeWhole(name, bytes);
  const std::string path = kvo::nativePath(name);
  if (!kvo::fileExists(path) || (kvo::isRegularFile(path) && std::remove(path.c_str()) == 0)) return true;
  TukSysClass::tukBox(4, 0, 1, name);
  return false;
}

std::string encodeSet3(const kvo1make::TreeRowFile& f) { return kvo1make::encodeTreeRows(f, false); }
std::string encodeSet3(const kvo1make::LawnZoneFile& f) { return kvo1make::encodeLawnZones(f, false); }

// A file of set 3 cut short keeps its whole records before the cut (bytes
// then holds them alone), after its message and the author's yes to
// writing it over; false, nothing changed, on a no. An empty file has
// nothing to lose.
template <class File>
bool keepWholeRecords(const char* name, const kvo1make::Parsed<File>& p, std::string& bytes) {
  if (!p.cut() || bytes.empty()) return true;
  refuseFile(p.refusal.box, name + p.refusal.detail);
  if (!authorAllowsWriteOver(name)) return false;
  bytes = encodeSet3(p.file);
  return true;
}

}  // namespace

void plLineRect(double w, double x1, double y1, double x2, double y2, double x[4], double y[4]) {
  const double a = std::atan2(y1 - y2, x2 - x1);
  const double s = w * std::sin(a), c = w * std::cos(a);
  x[0] = x1 + s, x[1] = x2 + s, x[2] = x2 - s, x[3] = x1 - s;
  y[0] = y1 + c, y[1] = y2 + c, y[2] = y2 - c, y[3] = y1 - c;
}

int plsetFTcur(PlanTables& t) {
  std::string text;
  // The answer of the settings dialog is a few short lines.
  if (readWhole(kSettingsFile, text, 1 << 16) != FileRead::Read) return 0;
  kvo::LineReader lines(text);
  std::string line;
  int n = 0;
  for (; n < PlanTables::kFtSettings && lines.next(80, line); ++n) {
    int v = 0;
    if (kvo::parseInt(line, -32768, 32767, v) != kvo::NumberParse::Ok) v = 0;
    t.ftCur[n] = static_cast<std::int16_t>(v);
  }
  if (n < PlanTables::kFtSettings) TukSysClass::tukBox(5, 0, 1, "kwb17.out in PLMAN04(plsetFTcur)");
  return 0;
}

bool PLwriteFT(PlanTables& t) {
  TreeFile rows{kTreeRows, {}, false};
  std::string lawns;
  // Both files keep what they hold: the lines saved before live only there.
  const FileRead rowsRead = readWhole(kTreeRows, rows.bytes, kvo::kReadLimit);
  const FileRead lawnsRead = readWhole(kLawns, lawns, kvo::kReadLimit);
  if (rowsRead == FileRead::Refused || lawnsRead == FileRead::Refused) return false;
  const std::string oldRows = rows.bytes;
  // A missing file reads as no bytes, which keep nothing to lose.
  if (!keepWholeRecords(kTreeRows, kvo1make::parseTreeRows(rows.bytes, false), rows.bytes) ||
      !keepWholeRecords(kLawns, kvo1make::parseLawnZones(lawns, false), lawns))
    return false;

  std::set<std::string> shown;
  // The per-kind sizes are not cleared between lines: a line keeps what an
  // earlier one set for kinds and sides it does not set itself.
  TreeRowParams p;
  int prev1 = 1, prev2 = 1;
  const int last = t.l_ft < PlanTables::kMaxFtIndex ? t.l_ft : PlanTables::kMaxFtIndex;
  for (int i = 0; i <= last; ++i) {
    const PlanTables::FreeTreeLine& line = t.ftTable[i];
    const std::int16_t* r = line.r;
    for (int s = 0; s < 4; ++s) {
      p.sideOn[s] = p.laneRnd[s] = p.stepRnd[s] = p.laneShift[s] = p.brat[s] = false;
      p.lmin[s] = p.lmax[s] = 4.0;
      p.btmi[s] = p.btma[s] = 3.0;
      p.k1[s] = p.k2[s] = 1;
      p.drt[s] = s == 0 ? 1.0 : 0.0;
      for (int k = 0; k < 4; ++k) p.kindOn[k][s] = p.kindSw1[k][s] = p.kindSw2[k][s] = p.kindSw3[k][s] = false;
    }
    strip(p, 0, r + 2, prev1, "PLMAN04(PLwriteFT): ERROR undefined tree type (polosa1)", shown);
    if (r[1] == 1) strip(p, 2, r + 12, prev2, "PLMAN04(PLwriteFT): ERROR undefined tree type (polosa2)", shown);

    const double h = r[2] + (r[1] != 0 ? r[12] : 0);
    double x[4], y[4];
    plLineRect((h + 1) * 1.5, line.x1, line.y1, line.x2, line.y2, x, y);
    // A line without length has no direction to lay rows along.
    if (line.x1 != line.x2 || line.y1 != line.y2) PLrectTrees(x, y, p, rows);
    appendZoneRecord(lawns, r[0], 0, 0, 0, x, y);
  }
  if (!placeFile(kTreeRows, rows.bytes)) return false;
  if (!placeFile(kLawns, lawns)) {
    // Rows without their lawns would come again when the lines are saved
    // again: the row file goes back to what it was.
    placeFile(kTreeRows, oldRows);
    return false;
  }
  return true;
}

}  // namespace planedit
