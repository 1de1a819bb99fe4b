// The area files ("Scene000.x03", "Scene000.x04"), the scene's size
// ("kvo02parm.bin") and its traffic ("Scene000.ist"): a table of byte
// cases each, and the round trip of what the codec writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <kvo/bytes.h>
#include <scene/AreaCodec.h>
#include <scene/SceneSizeCodec.h>
#include <scene/SceneTrafficCodec.h>

namespace smallfilestest {

namespace k = kvo1make;

// Packs two 32-bit floats back to back, 8 bytes in all, so cutting the result to 7 leaves the
// second float one byte short.
std::string floats32(float x, float y) {
  std::string out;
  kvo::ByteWriter w(out);
  w.f32(x);
  w.f32(y);
  return out;
}

// Two kinds of bad file are told apart. A cut one (message 5) keeps the whole records before the
// cut, a damaged one (message 7) keeps none, and damage wins when a file has both.
TEST(AreaCodec, CutFilesGiveTheirWholeRecordsDamagedOnesNothing) {
  // The first rectangle's corners are given out of order on purpose: (10, 20) and (-30.5, 5) must
  // come out as {-30.5, 5, 10, 20}.
  const k::AreaFile two{{k::areaOfCorners(10, 20, -30.5, 5), {1, 2, 3, 4}}};
  const std::string good = k::encodeAreaFile(two), first = good.substr(0, k::AreaRecord::kSize);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Keeps the good first record and swaps the second, so the refusal must name rectangle 1,
  // counted from 0, and the good rectangle 0 must be dropped with it.
  const auto with = [&good](const k::AreaRecord& second) {
    return good.substr(0, k::AreaRecord::kSize) + k::encodeAreaFile({{second}});
  };
  const k::Refusal none{}, cut{5, "", true};
  const struct {
    const char* name;
    std::string bytes;
    k::Refusal refusal;
    std::size_t records;
  } cases[] = {
      {"good", good, none, 2},
      {"no rectangle", "", none, 0},
      {"cut inside the last record", good.substr(0, good.size() - 1), cut, 1},
      {"cut inside the first record", good.substr(0, 31), cut, 0},
      {"a tail after the records", good + "part", cut, 2},
      {"a corner no number", with({nan, 2, 3, 4}), {7, " (rectangle 1)"}, 0},
      {"a corner infinite", with({1, 2, inf, 4}), {7, " (rectangle 1)"}, 0},
      {"corners out of order", with({3, 2, 1, 4}), {7, " (rectangle 1)"}, 0},
      {"damage before the cut", with({1, 4, 3, 2}) + "x", {7, " (rectangle 1)"}, 0},
      {"a rectangle of one point", with({1, 2, 1, 2}), none, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const k::Parsed<k::AreaFile> p = k::parseAreaFile(c.bytes);
    EXPECT_EQ(p.refusal, c.refusal);
    ASSERT_EQ(p.file.records.size(), c.records);
    // The records taken, written back, must equal the start of the file byte for byte. For the
    // file with a tail that is its first two records, without "part".
    if (c.records > 0) {
      EXPECT_EQ(k::encodeAreaFile(p.file), c.bytes.substr(0, c.records * k::AreaRecord::kSize));
    }
  }
  EXPECT_EQ(k::parseAreaFile(good).file.records, two.records);
  EXPECT_EQ(two.records[0], (k::AreaRecord{-30.5, 5, 10, 20})) << "the corners sorted";
  // The edges belong to the rectangle: (10, 5) is its corner of largest x and smallest y, and
  // 10.01 lies just past it.
  EXPECT_TRUE(two.records[0].holds(10, 5));
  EXPECT_FALSE(two.records[0].holds(10.01, 5));
}

// A refused size, cut or bad, leaves 2000 by 1000 rather than the half that could be read. The
// upper limit itself is accepted, and bytes after the first 8 are no fault, unlike a tail in an
// area file.
TEST(SceneSizeCodec, TwoFloatsAboveNoughtAndWithinTheTown) {
  const float inf = std::numeric_limits<float>::infinity();
  const k::Refusal none{}, cut{5, "", true}, bad{7, ""};
  const struct {
    const char* name;
    std::string bytes;
    k::Refusal refusal;
    float x, y;
  } cases[] = {
      {"good", floats32(1000, 800), none, 1000, 800},
      {"later bytes not read", floats32(1000, 800) + "tail", none, 1000, 800},
      {"the most", floats32(k::kMaxSceneExtent, 1), none, k::kMaxSceneExtent, 1},
      {"cut short", floats32(1000, 800).substr(0, 7), cut, 2000, 1000},
      {"no bytes", "", cut, 2000, 1000},
      {"zero", floats32(0, 800), bad, 2000, 1000},
      {"below zero", floats32(1000, -1), bad, 2000, 1000},
      {"beyond the town", floats32(1000, 100001), bad, 2000, 1000},
      {"no number", floats32(std::nanf(""), 800), bad, 2000, 1000},
      {"infinite", floats32(1000, inf), bad, 2000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const k::Parsed<k::SceneSize> p = k::parseSceneSize(c.bytes);
    EXPECT_EQ(p.refusal, c.refusal);
    EXPECT_EQ(p.file.x, c.x);
    EXPECT_EQ(p.file.y, c.y);
  }
}

// The factor and the numbers are read apart. With 69 blanks before "9 4" the factor is 0, as the
// digit lies past the buffer, yet both numbers are found and the second is 4. Any first line, even
// "x", sets hasFactor; only the empty text leaves it unset.
TEST(SceneTrafficCodec, TheFactorFromTheFirstLineTheTramsAsTheSecondNumber) {
  const struct {
    const char* name;
    std::string text;
    bool hasFactor;
    double factor;
    int numbers;
    double trams;
  } cases[] = {
      {"both on one line", "2.0 3.7\n", true, 2.0, 2, 3.7},
      {"one a line", "1.5\n3\n", true, 1.5, 2, 3},
      {"the factor alone", "2.25\n", true, 2.25, 1, 0},
      {"empty", "", false, 0, 0, 0},
      {"no number", "x\n", true, 0, 0, 0},
      {"after a byte-order mark", "\xEF\xBB\xBF" "2\n4\n", true, 2, 2, 4},
      // The simulator's line buffer holds 69 characters of a line.
      {"a first line longer than the buffer", "2" + std::string(300, ' ') + "9\n", true, 2, 2, 9},
      {"a factor past the buffer", std::string(69, ' ') + "9 4\n", true, 0, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const k::SceneTraffic t = k::parseSceneTraffic(c.text);
    EXPECT_EQ(t.hasFactor, c.hasFactor);
    EXPECT_EQ(t.factor, c.factor);
    // Stops here on a wrong count, since number[1] is compared only where two numbers were found.
    ASSERT_EQ(t.numbers, c.numbers);
    if (c.numbers == 2) {
      EXPECT_EQ(t.number[1], c.trams);
    }
  }
}

}  // namespace smallfilestest
