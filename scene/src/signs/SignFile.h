#pragma once
// The scene's sign file (".kvo4") parsed from its bytes into plain records,
// every count checked against the bytes before the scene model changes.
#include <cstdint>
#include <string>
#include <vector>

#include <scene/TaggedFile.h>

namespace kvo1make {

constexpr std::int16_t kDeletedBeam = 32000;

// One 32-byte post record (a suspended sign when g1 is 20).
struct SignPost {
  float x = 0, y = 0, a = 0;
  std::int32_t seg = 0;
  std::int8_t count = 0;
  std::int8_t g1 = 0, n1 = 0, g2 = 0, n2 = 0, g3 = 0, n3 = 0;
  std::int8_t end = 0;    // 1 start, 2 end, 0 nearer end, 13 deleted
  std::int8_t place = 0;  // placement code r
  std::int16_t number = 0;
};

// One 20-byte beam record of suspended signs.
struct SignBeam {
  std::int16_t number = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct SignFile {
  enum Status {
    Ok,
    NoHeader,   // shorter than its 16-byte head: built as a scene without signs
    BadPrefix,  // tag of no scene file: message 7
    OtherTag,   // tag of another scene file: message 112
    NoPosts,    // post last index below 0
    Short,      // the counts announce more than the file holds: message 30
    Misfit,     // counts beyond the tables, or lists that are not those of
                // the network's segments (why says which): message 30
  };
  std::int32_t lastPost = -1, lastPair = -1, lastRef = -1;
  std::vector<std::int8_t> pairG, pairN;
  std::vector<std::int16_t> zbeg, zend;  // segment i at i - 1
  std::vector<std::uint16_t> zref;
  std::vector<SignPost> posts;
  std::vector<SignBeam> beams;
  // The beam part announced records the file does not hold; the posts are
  // whole.
  bool beamsShort = false;
  std::string why;  // of a Misfit
};

// Parses bytes for a network of segments segments.
SignFile::Status parseSignFile(const std::string& bytes, int segments, SignFile& out);

}  // namespace kvo1make
