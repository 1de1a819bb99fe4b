#pragma once
// The object, roadside-object and drawn-line files, parsed from their bytes
// into plain records before a builder places anything, and the small rules
// the builders share with their tests.
#include <cstdint>
#include <string>
#include <vector>

#include <scene/BbiCodec.h>
#include <scene/DrawnLineCodec.h>
#include <scene/ObjectCodec.h>
#include "model/SceneFiles.h"

namespace kvo1make {

// "Scene000.bbi" by its codec: a tag or a count beyond the table (message
// 7) or a cut (message 5) refuses the whole file; no record is given.
bool parseBbi(const std::string& bytes, std::vector<BbiRecord>& out, FileFault& fault);
// The model path of a record by season and time of day; false with
// message 55 and its text when the model number, kind or class is not valid.
bool bbiModelPath(const BbiRecord& r, bool winter, bool night, std::string& path,
                  FileFault& fault);


// "a.b": the decimal texts of a and b joined by a point, read as a number.
double joinedDecimal(int a, int b);
// "0.cd".
double fractionDigits(int c, int d);

// Distances along a row of length L with step S: 0, then each next one while
// it plus a quarter step does not pass L. Empty when S is not above 0 or the
// row would hold more than limit objects.
constexpr int kRowLimit = 10000;
std::vector<double> rowStations(double L, double S, int limit = kRowLimit);

// Which entries of a folder listing name model index (five leading digits
// of the stem, compared as 16-bit values); names are plain file names.
std::vector<std::string> nobMatches(int index, const std::vector<std::string>& names);

}  // namespace kvo1make
