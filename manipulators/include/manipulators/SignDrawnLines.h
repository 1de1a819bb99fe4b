#pragma once
// Free road markings drawn by the author: polylines stored piece by piece
// in "Scene000.ld1" (kinds 1..6) and "Scene000.ld2" (kinds 1..9 and their
// par1..par5), through their codec (scene/DrawnLineCodec.h); a line is
// addressed by its 1-based record number. Also the marks that show where the solid line of
// a bus lane is broken.
//
// Both files are only ever written whole: a refused or failed write leaves
// the old file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <osg/Group>

#include <manipulators/PlanTables.h>

namespace signedit {

// Points of one polyline (index 1..kMaxDrawnPoints).
constexpr int kMaxDrawnPoints = 200;
// A click finds a line whose midpoint lies within this distance.
constexpr double kDrawnLinePick = 10.0;

// The file of list kind 1 ("Scene000.ld1") or 2 ("Scene000.ld2"); empty
// for any other.
std::string drawnLineFile(int file);

// One piece. par1..par5 belong to ".ld2" records only; -1 until a kind of
// the ".ld2" dialog was chosen.
struct DrawnLineRecord {
  std::int16_t kind = 0;
  std::int16_t par1 = -1, par2 = -1, par3 = -1, par4 = -1, par5 = -1;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
std::string encodeDrawnLine(bool ld2, const DrawnLineRecord& r);
// The whole records of a file's bytes (a cut last one is left out).
std::vector<DrawnLineRecord> decodeDrawnLines(bool ld2, const std::string& bytes);

// The polyline being drawn and the kind chosen for it.
struct DrawnLineState {
  std::int16_t drwKind = 0;
  std::int16_t drwPar1 = -1, drwPar2 = -1, drwPar3 = -1, drwPar4 = -1, drwPar5 = -1;
  std::uint8_t drwToLd2 = 0;  // 1: the kind came from the ".ld2" dialog
  int drwCount = -1;          // pieces; -1 none
  // Piece i runs from point i to point i + 1.
  float drwX[kMaxDrawnPoints + 1] = {}, drwY[kMaxDrawnPoints + 1] = {};
};

// Reads the answer of the ".ld1" line-kind dialog (by default "kwb14.out";
// the caller has run the dialog): its first line of at most 9 characters
// becomes drwKind and the lines go to ".ld1". A missing file is a cancel
// (false, no box); a missing line shows box 55 "Error fgets on file
// <kwb14.out>", a kind outside 1..6 box 55 "Error value in <kwb14.out>";
// the state stays as it was on every false.
bool znReadKwb14Result(DrawnLineState& s, const std::string& answerFile = "kwb14.out");

// Reads the answer of the ".ld2" line-kind dialog (by default "kwb16.out"
// in the working folder; the caller has run the dialog): six lines of at
// most 9 characters, kind and par1..par5. A missing file is a cancel
// (false, no box); a missing line i (0..5) shows box 55 "znman04: Error-i
// fgets on file <kwb16.out>", a value outside 16 bits box 55 "Error value
// in <kwb16.out>"; both answer false and leave the outputs as they were.
bool znReadKwb16Result(short* kind, short* par1, short* par2, short* par3, short* par4, short* par5,
                       const std::string& answerFile = "kwb16.out");

// Appends the polyline's pieces to ".ld2" (drwToLd2 1) or ".ld1", the file
// written whole; then each piece is shown under root (colour kind 9,
// width 0.2) and drwCount becomes -1. A cut record an older write left at
// the file's end is dropped. A file that cannot be read (box 5) or written
// (box 55 "Error write in file Scene000.ld1" or "... .ld2") refuses it:
// false, the file and the polyline as they were. A polyline without
// pieces appends nothing.
bool znAppendDrawnLine(DrawnLineState& s, osg::Group* root);

// The record (1-based) of file 1 or 2 whose midpoint is nearest to (x, y)
// within kDrawnLinePick, its ends in the out-parameters; the first of
// equally near ones. 0 when none, when the file is missing (box 1) or the
// file number is wrong (box 55).
int znFindDrwlnDel(int file, double x, double y, double* x1, double* y1, double* x2, double* y2);

// Removes record n from file 1 or 2 (n beyond the last rewrites the file
// unchanged). False, the file as it was, when it is missing (box 1), holds
// no whole record (box 5) or cannot be written (box 4), or for a wrong file
// number (box 55).
bool znDelDrwln(int file, int n);

// With show 1, adds under modelsChild the ".ld2" lines of kind 8 (colour
// kind 4, width 1) and kind 9 (width 0.7, colour kind par3 when 1..3,
// else that of the kind 9 line before, 0 at first). A missing file shows
// box 1, one without a whole record box 5. The other arguments are not
// used. Answers the number of lines added.
int ZNshowLD2(osg::Group* modelsChild, int show, int, int, int);

// Adds under modelsChild the bus lanes (segments with code 1101) and where
// their stops break the solid line. A segment too short to have a
// direction is passed over.
void ZNshowVP(const planedit::PlanTables& t, osg::Group* modelsChild);

// Adds under modelsChild the three marks "vp_mark_line" before the
// junction at (x, y) on segment seg, measured towards the end other than
// end (1 or 2). A segment too short to have a direction shows nothing.
void ZNshowVPuzelCut(const planedit::PlanTables& t, osg::Group* modelsChild, double x, double y, int seg,
                     int end);

}  // namespace signedit
