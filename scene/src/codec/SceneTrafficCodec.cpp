/*
 * Reads the start of a text twice, once as a line for factor and once for up to two numbers, which
 * may spread over several lines.
 */
#include <scene/SceneTrafficCodec.h>

#include <cstdlib>
#include <string>

#include <kvo/lines.h>

namespace kvo1make {

SceneTraffic parseSceneTraffic(std::string_view text) {
  SceneTraffic t;
  kvo::LineReader lines(text);
  std::string line;
  if (lines.next(SceneTraffic::kLineSize, line)) {
    t.hasFactor = true;
    t.factor = std::atof(line.c_str());
  }
  const std::string body(kvo::skipByteOrderMark(text));
  const char* p = body.c_str();
  for (; t.numbers < 2; ++t.numbers) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod leaves end at p when no number follows.
    if (end == p) break;
    t.number[t.numbers] = v;
    p = end;
  }
  return t;
}

}  // namespace kvo1make
