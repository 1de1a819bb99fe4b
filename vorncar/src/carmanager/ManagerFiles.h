#pragma once
// The car manager's files parsed from their bytes (start positions,
// no-parking areas), so that the manager and the fuzz targets read them the
// same way.
#include <cstddef>
#include <string>
#include <vector>

namespace startpos {

// The plan editor places at most nine start positions, 16-byte records
// (float32 x, y, float64 heading); a short last record is ignored, so the
// largest valid file is nine records and fifteen bytes.
constexpr int kMaxCityPositions = 9;
constexpr std::size_t kCityRecord = 16;
constexpr std::size_t kCityFileLimit = kMaxCityPositions * kCityRecord + kCityRecord - 1;
// A town lies within 100 km of its origin: a start position beyond that
// is no place a car can drive from.
constexpr double kMaxCoordinate = 100000.0;

// Seven numbers written "%f\n" (a float32 is at most 48 characters so) with
// room for a carriage return each: the exam ground's and the truck's files.
constexpr std::size_t kPoseTextLimit = 7 * 50;
// "tkrmode1.out": the set-up program's lines, each at most a 75-byte line.
constexpr std::size_t kTkrmode1Limit = 8 * 75;

struct CityRecord {
  float x, y;
  double heading;
  // false: a number that is no number, or a place beyond the town.
  bool usable;
};

// Every whole record of a city file of at most kCityFileLimit bytes.
std::vector<CityRecord> parseCityFile(const std::string& bytes);

// The leading numbers of a pose text, read as "%f\n%f..." reads them (at
// most seven); answers how many were read.
int parsePoseText(const std::string& text, float v[7]);

}  // namespace startpos

struct NoParkingArea;

namespace parking {

// "Scene000.x03": 32-byte records of four float64; only the first 1000 are
// used, so only their bytes are read.
constexpr std::size_t kMaxAreas = 1000;
constexpr std::size_t kAreaRecord = 32;
constexpr std::size_t kFileLimit = kMaxAreas * kAreaRecord;

// Every whole record of at most the first kFileLimit bytes.
std::vector<NoParkingArea> parseAreas(const std::string& bytes);

}  // namespace parking
