#pragma once
// Readers of the files the parameter object reads, on the file's bytes.
// They never fail hard: a missing line or a bad value gives the answer the
// object's rules give it, and the checks answer the message they would show.
#include <cstddef>
#include <cstdint>
#include <string>

#include <params/Kwb09Record.h>
#include "ExerciseEventRecord.h"

namespace kvo2parm {

// The C run-time conversions: leading blanks, sign and digits; 0 when none.
// Out-of-range whole numbers saturate instead of being undefined.
int cInt(const std::string& s);
double cDouble(const std::string& s);

int parseG25(const std::string& text);       // "_____g25.txt" (the file exists)
double parseSwLuft(const std::string& text);  // "_swluft.out"

struct Conditions {
  bool night = false;
  bool lamps = false;
  std::int32_t rain = 0;
  std::int32_t road = 0;
};
Conditions parseConds(const std::string& text);  // "_conds.txt"

// "winter.out": 1 winter, 0 summer, -1 no line (not answered).
int parseWinter(const std::string& text);

struct TreeFile {
  bool kindOn[4] = {false, false, true, false};
  bool rowA[4] = {false, false, false, false};
  bool rowB[4] = {false, true, false, true};
  bool rowC[4] = {true, true, true, true};
  float dist = 10.0f;
  float baseHeight = 4.0f;
  float k = 0.75f;
  std::int16_t lo1 = 80, hi1 = 110, step1 = 10;
  std::int16_t lo2 = 90, hi2 = 140, step2 = 10;
};
// "__tr_par.out" over the defaults. A tree distance or size step that is
// not above 0 keeps its default (a zero step divides; a zero distance never
// ends the tree loop of a lawn).
void parseTreeFile(const std::string& text, TreeFile& out);


bool parseFigdrxy(const std::string& text);  // "_figdrxy.txt": a training area
int parseInfop(const std::string& text);     // "_infop.txt": mode 0..2
int parseTkrmode1(const std::string& text);  // "tkrmode1.out": 1..5, else 0

// A message as the checks would show it: box 0 = sound; box > 0 = a
// numbered box; box -1 = a box without number.
struct Verdict {
  int box = 0;
  std::string text;
  bool ok() const { return box == 0; }
};

Verdict checkMonitor(const std::string& text);  // "__monitor.txt" (the file exists)
Verdict checkCalib5us(const std::string& text);  // "calib5us.out" (the file exists)

struct GearThresholds {
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// "calibkpp.out" (the file exists): the thresholds when the verdict is ok.
Verdict checkCalibKpp(const std::string& text, GearThresholds& out);

// An exercise log ("db3a.out", "db3c.out") left by a run that the set-up
// program has not taken into its journal yet: it holds a whole record. The
// set-up program itself leaves an exam-ground log that holds no event
// (only its opening record, or the opening and the closing one) as
// nothing to take, so such a log holds no run.
bool holdsUnimportedRun(const std::string& bytes, bool examGround);

}  // namespace kvo2parm
