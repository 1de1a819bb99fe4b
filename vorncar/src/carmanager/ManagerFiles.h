#pragma once
// The car manager's files parsed from their bytes (the start positions'
// texts, no-parking areas), so that the manager and the fuzz targets read them the
// same way.
#include <cstddef>
#include <string>
#include <vector>

#include <scene/AreaCodec.h>

namespace startpos {

// Seven numbers written "%f\n" (a float32 is at most 48 characters so) with
// room for a carriage return each: the exam ground's and the truck's files.
constexpr std::size_t kPoseTextLimit = 7 * 50;
// "tkrmode1.out": the set-up program's lines, each at most a 75-byte line.
constexpr std::size_t kTkrmode1Limit = 8 * 75;

// The leading numbers of a pose text, read as "%f\n%f..." reads them (at
// most seven); answers how many were read.
int parsePoseText(const std::string& text, float v[7]);

}  // namespace startpos

struct NoParkingArea;

namespace parking {

// "Scene000.x03" (scene/AreaCodec.h): only the first 1000 areas are used,
// so only their bytes are read.
constexpr std::size_t kMaxAreas = 1000;
constexpr std::size_t kFileLimit = kMaxAreas * kvo1make::AreaRecord::kSize;

// The areas of at most the first kFileLimit bytes: every one, the whole
// ones before a cut, or none for a refused file; refusal says which (box 0
// for a file taken whole).
std::vector<NoParkingArea> parseAreas(const std::string& bytes, kvo1make::Refusal& refusal);

}  // namespace parking
