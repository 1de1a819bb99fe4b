#pragma once
// "Scene000.ist", the scene's traffic: a short text of two numbers
// separated by white space (a UTF-8 byte-order mark at its start is no
// part of it). The first, read from the first line as atof reads it, is
// the factor of the number of computer cars (the simulator takes 1.0 to
// 10.0); the second, when both numbers parse, the tram types' weight (the
// car-type loader). No program of the system writes it; both readers read
// its first kReadLimit bytes through this parse, and each judges its own
// number.
#include <cstddef>
#include <string_view>

namespace kvo1make {

struct SceneTraffic {
  // A first line of the 69 characters the simulator's line buffer holds,
  // the byte-order mark, and room for the second number.
  static constexpr std::size_t kLineSize = 70;
  static constexpr std::size_t kReadLimit = 3 + 2 * 64;
  bool hasFactor = false;  // the text has a first line
  double factor = 0;       // its leading number; 0 when it has none
  // The leading numbers of the text as strtod reads them, across line
  // ends: how many (0..2) and their values. The second is the trams'.
  int numbers = 0;
  double number[2] = {};
};

SceneTraffic parseSceneTraffic(std::string_view text);

}  // namespace kvo1make
