#pragma once
// What an editing run's saved scene files hold, read through the scene's
// codecs as the drive reads them. Only for test programs that link the
// scene library.
#include <cstdint>
#include <string>
#include <vector>

#include <scene/NetworkCodec.h>
#include <scene/StreetNameCodec.h>

namespace simtest {

// The segments of a network file's bytes; none when it is refused.
inline std::vector<kvo1make::NetworkSegment> networkSegments(const std::string& network) {
  return kvo1make::parseNetworkFile(network, kvo1make::kSceneNetworkLimits).file.segments;
}
inline int segmentCount(const std::string& network) { return static_cast<int>(networkSegments(network).size()); }

// The name each segment shows in a street-name file saved with a network
// of `segments` segments ("" for none); empty when the file is refused.
inline std::vector<std::string> namesShown(const std::string& names, int segments) {
  const kvo1make::Parsed<kvo1make::StreetNameFile> parsed = kvo1make::parseStreetNameFile(names, segments);
  std::vector<std::string> out;
  if (!parsed.ok()) return out;
  const kvo1make::StreetNameFile& f = parsed.file;
  for (const std::int16_t street : f.segmentStreet) {
    const int n = static_cast<int>(f.ends.size());
    const int from = street > 0 && street < n ? f.ends[street - 1] + 1 : 0;
    const int to = street >= 0 && street < n ? f.ends[street] + 1 : 0;
    out.push_back(to > from && to <= static_cast<int>(f.chars.size()) ? f.chars.substr(from, to - from) : "");
  }
  return out;
}

}  // namespace simtest
