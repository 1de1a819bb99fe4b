// The drawn-line files, the line-kind dialog's answer and the bus-lane
// marks.
#include <manipulators/SignDrawnLines.h>

#include <algorithm>
#include <cmath>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanTrees.h>
#include <manipulators/SignGeodes.h>
#include <params/Kvo2ParmClass.h>
#include <scene/DrawnLineCodec.h>
#include <scene/Kvo1MakeClass.h>

namespace signedit {

namespace {

// Keeps drawn lines in two files of fixed-size records and draws those lines and the bus-lane
// marks into the scene. The dialog readers supply the kind and parameters, and znAppendDrawnLine
// turns the points collected in the DrawnLineState into records behind those already in the file.
// znFindDrwlnDel gives the 1-based record number that znDelDrwln expects, so the file must not
// change between the two calls. Saving and deleting both read the whole file and write it anew.
// ZNshowVP and ZNshowVPuzelCut use no file: they work from the segment tables and the distances in
// Kvo2ParmClass.
void drwBox(int number, const std::string& text) { TukSysClass::tukBox(number, 0, 1, text.c_str()); }

std::size_t recordSize(bool ld2) { return kvo1make::drawnLineSize(ld2); }

enum class DrwRead { Ok, Missing, Refused };

// The file's bytes; a missing file and one that exists but cannot be read
// are told apart.
DrwRead drwReadFile(const std::string& name, std::string& bytes) {
  // The distinction matters to znAppendDrawnLine: a missing file counts as empty and is created,
  // while a refused one must stop the save, or the new records alone would replace the lines
  // already there.
  kvo::ReadFault fault = kvo::ReadFault::None;
  bytes.clear();
  if (kvo::readFile(kvo::nativePath(name), bytes, kvo::kReadLimit, &fault)) return DrwRead::Ok;
  return fault == kvo::ReadFault::Missing ? DrwRead::Missing : DrwRead::Refused;
}

// A dialog's answer file; a missing one is a cancel, one that cannot be
// read shows message 5.
bool readAnswer(const std::string& answerFile, std::string& text) {
  // Both outcomes return false, so a caller learns nothing of the reason; the message box is the
  // one sign that a file was there but could not be read.
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFile(kvo::nativePath(answerFile), text, kvo::kTextFileLimit, &fault)) return true;
  if (fault != kvo::ReadFault::Missing) drwBox(5, answerFile);
  return false;
}

// The editor's record and the codec's line hold the same fields under other
// names: f(record field, line field) for each field the file keeps.
template <class Record, class Line, class F>
void eachField(bool ld2, Record& r, Line& l, F f) {
  // One list of pairs serves both directions: the encoder passes an f that copies record to line,
  // the decoder one that copies line to record. A field added here is therefore written and read
  // alike. For ".ld1" the five parameters are passed over, so a decoded record keeps its default
  // values in them.
  f(r.kind, l.type);
  if (ld2) {
    f(r.par1, l.a);
    f(r.par2, l.b);
    f(r.par3, l.c);
    f(r.par4, l.d);
    f(r.par5, l.e);
  }
  f(r.x1, l.x1);
  f(r.y1, l.y1);
  f(r.x2, l.x2);
  f(r.y2, l.y2);
}

// A line across the segment direction (nx, ny) through (x, y).
void addCross(osg::Group* group, int colour, double width, double x, double y, double nx, double ny) {
  // The ends lie at plus and minus (nx, ny), so the line is twice as long as that vector: the
  // callers' 20 gives a cross of 40.
  group->addChild(znMakeLineGeode(colour, width, x + nx, y + ny, x - nx, y - ny).get());
}

// The range tests stand before the lookup so that a number outside the tables never reaches
// znFindStreetCode.
bool busLaneSegment(const planedit::PlanTables& t, int seg) {
  return seg >= 1 && seg <= t.l_st && seg <= planedit::kMaxSegments &&
         planedit::znFindStreetCode(t, seg, 1101, -1) == 1101;
}

// Below this a segment has no direction to measure along.
constexpr double kShortestSegment = 0.1;

}  // namespace

// An empty name stands for an unknown file number; znFindDrwlnDel and znDelDrwln test for it
// before they touch the disk.
std::string drawnLineFile(int file) {
  if (file == 1) return "Scene000.ld1";
  if (file == 2) return "Scene000.ld2";
  return "";
}

std::string encodeDrawnLine(bool ld2, const DrawnLineRecord& r) {
  kvo1make::DrawnLine l;
  eachField(ld2, r, l, [](const auto& from, auto& to) { to = from; });
  return kvo1make::encodeDrawnLines({l}, ld2);
}

// Keeps the codec's order, because znFindDrwlnDel derives the record number for znDelDrwln from
// the position in this vector.
std::vector<DrawnLineRecord> decodeDrawnLines(bool ld2, const std::string& bytes) {
  std::vector<DrawnLineRecord> out;
  for (const kvo1make::DrawnLine& l : kvo1make::parseDrawnLines(bytes, ld2)) {
    DrawnLineRecord r;
    eachField(ld2, r, l, [](auto& to, const auto& from) { to = from; });
    out.push_back(r);
  }
  return out;
}

bool znReadKwb14Result(DrawnLineState& s, const std::string& answerFile) {
  std::string text;
  if (!readAnswer(answerFile, text)) return false;
  kvo::LineReader lines(text);
  std::string line;
  if (!lines.next(10, line)) {
    drwBox(55, "Error fgets on file <" + answerFile + ">");
    return false;
  }
  int kind = 0;
  if (kvo::parseInt(line, 1, 6, kind) != kvo::NumberParse::Ok) {
    drwBox(55, "Error value in <" + answerFile + ">");
    return false;
  }
  // The state changes only after a value of 1..6 has been accepted, so a cancel or a bad answer
  // keeps the former kind. Clearing drwToLd2 directs the next znAppendDrawnLine to the ".ld1"
  // file.
  s.drwKind = static_cast<std::int16_t>(kind);
  s.drwToLd2 = 0;
  return true;
}

bool znReadKwb16Result(short* kind, short* par1, short* par2, short* par3, short* par4, short* par5,
                       const std::string& answerFile) {
  std::string text;
  if (!readAnswer(answerFile, text)) return false;
  kvo::LineReader lines(text);
  // All six values are gathered here first and handed out together at the end; a failure on, say,
  // the fourth line leaves the caller's variables as they were.
  short values[6] = {};
  for (int i = 0; i < 6; ++i) {
    std::string line;
    // Nine characters and the line end, as the dialog writes them.
    if (!lines.next(10, line)) {
      drwBox(55, "znman04: Error-" + std::to_string(i) + " fgets on file <" + answerFile + ">");
      return false;
    }
    int v = 0;
    switch (kvo::parseInt(line, -32768, 32767, v)) {
      case kvo::NumberParse::Ok: values[i] = static_cast<short>(v); break;
      case kvo::NumberParse::NoNumber: values[i] = 0; break;  // as atoi reads it
      default: drwBox(55, "Error value in <" + answerFile + ">"); return false;
    }
  }
  *kind = values[0];
  *par1 = values[1];
  *par2 = values[2];
  *par3 = values[3];
  *par4 = values[4];
  *par5 = values[5];
  return true;
}

bool znAppendDrawnLine(DrawnLineState& s, osg::Group* root) {
  // drwCount counts the pieces, not the points: piece i runs from point i to point i + 1, with
  // index 0 unused. A count of 3 writes 1-2, 2-3 and 3-4 and so reads four points. Below 1 there
  // is nothing to save, which counts as success. After an error the count stays, so the points are
  // still there for another try.
  if (s.drwCount < 1) {
    s.drwCount = -1;
    return true;
  }
  const bool ld2 = s.drwToLd2 == 1;
  const std::string name = drawnLineFile(ld2 ? 2 : 1);
  if (s.drwCount >= kMaxDrawnPoints) {
    drwBox(55, "znman04: too many points of a drawn line for " + name);
    return false;
  }
  std::string bytes;
  if (drwReadFile(name, bytes) == DrwRead::Refused) {
    drwBox(5, name);
    return false;
  }
  // A cut last record (a write that stopped short) is no line to any reader
  // of the file, and records appended after it would all be read shifted:
  // the new ones follow the last whole record instead.
  bytes.resize(bytes.size() - bytes.size() % recordSize(ld2));
  // The encoder leaves the parameters out of an ".ld1" record.
  DrawnLineRecord r{s.drwKind, s.drwPar1, s.drwPar2, s.drwPar3, s.drwPar4, s.drwPar5};
  for (int i = 1; i <= s.drwCount; ++i) {
    r.x1 = s.drwX[i];
    r.y1 = s.drwY[i];
    r.x2 = s.drwX[i + 1];
    r.y2 = s.drwY[i + 1];
    bytes += encodeDrawnLine(ld2, r);
  }
  if (!kvo::writeFileAtomic(kvo::nativePath(name), bytes)) {
    drwBox(55, "Error write in file " + name);
    return false;
  }
  // Drawn only once the write has succeeded, so the scene shows no line that the file lacks.
  if (root)
    for (int i = 1; i <= s.drwCount; ++i)
      root->addChild(znMakeLineGeode(9, 0.2, s.drwX[i], s.drwY[i], s.drwX[i + 1], s.drwY[i + 1]).get());
  s.drwCount = -1;
  return true;
}

int znFindDrwlnDel(int file, double x, double y, double* x1, double* y1, double* x2, double* y2) {
  const std::string name = drawnLineFile(file);
  if (name.empty()) {
    drwBox(55, "znman04(znFindDrwlnDel): mod error");
    return 0;
  }
  std::string bytes;
  switch (drwReadFile(name, bytes)) {
    case DrwRead::Missing: drwBox(1, name); return 0;
    case DrwRead::Refused: drwBox(5, name); return 0;
    case DrwRead::Ok: break;
  }
  const std::vector<DrawnLineRecord> lines = decodeDrawnLines(file == 2, bytes);
  // The comparison below is strict, so of two lines equally near the earlier record wins.
  double best = 99999999.9;
  int found = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const DrawnLineRecord& r = lines[i];
    // The distance is taken to the middle of a line, not to its nearest point. A line from (0, 0)
    // to (100, 0) is at distance 0 for a click at (50, 0), but at 50 for a click on either end.
    const double mx = (double{r.x1} + r.x2) / 2.0, my = (double{r.y1} + r.y2) / 2.0;
    const double d = std::hypot(x - mx, y - my);
    if (d < best) {
      best = d;
      found = static_cast<int>(i) + 1;
    }
  }
  // The four outputs are written only for a hit; on 0 the caller must not read them. A distance of
  // exactly kDrawnLinePick still counts.
  if (found == 0 || best > kDrawnLinePick) return 0;
  const DrawnLineRecord& r = lines[found - 1];
  *x1 = r.x1;
  *y1 = r.y1;
  *x2 = r.x2;
  *y2 = r.y2;
  return found;
}

bool znDelDrwln(int file, int n) {
  const std::string name = drawnLineFile(file);
  if (name.empty()) {
    drwBox(55, "znman04(znDelDrwln): mod error");
    return false;
  }
  std::string bytes;
  switch (drwReadFile(name, bytes)) {
    case DrwRead::Missing: drwBox(1, name); return false;
    case DrwRead::Refused: drwBox(5, name); return false;
    case DrwRead::Ok: break;
  }
  const std::size_t size = recordSize(file == 2);
  // The integer division leaves out a cut last record, which then is not copied to the new file
  // either.
  const std::size_t count = bytes.size() / size;
  if (count == 0) {
    drwBox(5, name);
    return false;
  }
  std::string kept;
  kept.reserve(bytes.size());
  // Copies the records other than number n. With three records and n = 2, records 1 and 3 stay and
  // the old 3 becomes 2, so numbers found before a delete no longer hold after it.
  for (std::size_t i = 0; i < count; ++i)
    if (static_cast<long long>(i) + 1 != n) kept.append(bytes, i * size, size);
  if (!kvo::writeFileAtomic(kvo::nativePath(name), kept)) {
    drwBox(4, name);
    return false;
  }
  return true;
}

int ZNshowLD2(osg::Group* modelsChild, int show, int, int, int) {
  const std::string name = drawnLineFile(2);
  std::string bytes;
  switch (drwReadFile(name, bytes)) {
    case DrwRead::Missing: drwBox(1, name); return 0;
    case DrwRead::Refused: drwBox(5, name); return 0;
    case DrwRead::Ok: break;
  }
  const std::vector<DrawnLineRecord> lines = decodeDrawnLines(true, bytes);
  if (lines.empty()) {
    drwBox(5, name);
    return 0;
  }
  // Tested after the file has been read, so a missing, unreadable or empty file is reported even
  // when nothing is to be shown.
  if (show != 1 || !modelsChild) return 0;
  // colour9 lives across the records: a line of kind 9 with par3 in 1..3 sets it, and one with
  // another par3 repeats the last colour set. Successive values 2, 0, 3 draw in 2, 2, 3; before
  // the first valid one the colour is 0.
  int added = 0, colour9 = 0;
  for (const DrawnLineRecord& r : lines) {
    if (r.kind == 8) {
      modelsChild->addChild(znMakeLineGeode(4, 1.0, r.x1, r.y1, r.x2, r.y2).get());
    } else if (r.kind == 9) {
      if (r.par3 >= 1 && r.par3 <= 3) colour9 = r.par3;
      modelsChild->addChild(znMakeLineGeode(colour9, 0.7, r.x1, r.y1, r.x2, r.y2).get());
    } else {
      continue;
    }
    ++added;
  }
  return added;
}

void ZNshowVP(const planedit::PlanTables& t, osg::Group* modelsChild) {
  if (!modelsChild) return;
  Kvo2ParmClass parm;
  const double D = parm.VPdistDvor();
  // The smaller of the table's own last index and the vector's; an empty vector gives -1 and the
  // stop loop does not run.
  const int lastStop = std::min(t.l_tas, static_cast<int>(t.tas.size()) - 1);
  for (int s = 1; s <= t.l_st; ++s) {
    if (!busLaneSegment(t, s)) continue;
    const double x1 = t.x1st[s], y1 = t.y1st[s], x2 = t.x2st[s], y2 = t.y2st[s];
    const double L = std::hypot(x2 - x1, y2 - y1);
    // L is a divisor just below, so a segment of almost no length has to be left out first.
    if (L < kShortestSegment) continue;
    modelsChild->addChild(znMakeLineGeode(2, 0.8, x1, y1, x2, y2).get());
    // A vector of length 20 at right angles to the segment. For (0, 0) to (100, 0), L is 100 and
    // the result is (0, -20).
    const double nx = 20.0 / L * (y2 - y1), ny = 20.0 / L * (x1 - x2);
    // Where the stop at (px, py) meets the lane, and the two marks D
    // before and after it.
    const auto marks = [&](double px, double py, int crossColour, int markColour) {
      double X = 0, Y = 0;
      // Cuts the segment with a line of length 40 across it through the stop. When no crossing is
      // reported the stop gets no marks at all.
      if (!Kvo1MakeClass::KVOperesLines(px + nx, py + ny, px - nx, py - ny, x1, y1, x2, y2, &X, &Y)) return;
      addCross(modelsChild, crossColour, 0.5, X, Y, nx, ny);
      // Stepping D from the crossing towards either end of the segment gives the mark on each side
      // of the stop.
      for (const auto& [ex, ey] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
        double qx = 0, qy = 0;
        planedit::plStepToPoint(D, X, Y, ex, ey, qx, qy);
        addCross(modelsChild, markColour, 0.2, qx, qy, nx, ny);
      }
    };
    for (int i = 0; i <= lastStop; ++i) {
      const planedit::StopEntry& e = t.tas[i];
      if (e.tip == planedit::kDeleted || e.nst != s) continue;
      marks(e.x1, e.y1, 1, 6);
      if (e.dbl) marks(e.x2, e.y2, 5, 4);
    }
  }
}

void ZNshowVPuzelCut(const planedit::PlanTables& t, osg::Group* modelsChild, double x, double y, int seg,
                     int end) {
  if (!modelsChild) return;
  if (seg < 1 || seg > t.l_st || seg > planedit::kMaxSegments) {
    drwBox(55, "znman04(ZNshowVPuzelCut): no such segment");
    return;
  }
  const double x1 = t.x1st[seg], y1 = t.y1st[seg], x2 = t.x2st[seg], y2 = t.y2st[seg];
  const double L = std::hypot(x2 - x1, y2 - y1);
  if (L < kShortestSegment) return;
  // The marks advance from (x, y) towards the end of the segment opposite to `end`, so `end` names
  // the one at the junction.
  const double tx = end == 1 ? x2 : x1, ty = end == 1 ? y2 : y1;
  const double nx = 20.0 / L * (y2 - y1), ny = 20.0 / L * (x1 - x2);
  Kvo2ParmClass parm;
  const double I = parm.VPdistIntersec(), S = parm.KVO2distDashSolid(), E = parm.VPdistExit();
  // All three distances count from (x, y) itself. With I = 10, S = 20 and E = 15 the cuts lie at
  // 10, 30 and 15.
  for (const auto& [d, colour] : {std::pair{I, 1}, std::pair{I + S, 3}, std::pair{E, 2}}) {
    double px = 0, py = 0;
    planedit::plStepToPoint(d, x, y, tx, ty, px, py);
    modelsChild->addChild(znMakeCutLineGeode(colour, 0.5, px + nx, py + ny, px - nx, py - ny, "vp_mark_line").get());
  }
}

}  // namespace signedit
