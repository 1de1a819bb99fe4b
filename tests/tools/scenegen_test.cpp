// The street-network generator writes the file layout byte for byte.
#include <gtest/gtest.h>

#include "SceneGen.h"

namespace {

using scenegen::Network;
using scenegen::putF32;
using scenegen::putI16;
using scenegen::putI32;

// Builds one expected record of 23 bytes: four floats (16), three single bytes (3) and two 16-bit
// joint codes (4). A joint code of 0 is a free end, a negative one names the one other segment
// there, and a positive one is a reference number counted from 1.
std::string segment(float x1, float y1, float x2, float y2, int t1, int t2, int t3, int c1, int c2) {
  std::string s;
  for (float v : {x1, y1, x2, y2}) putF32(s, v);
  s.push_back(static_cast<char>(t1));
  s.push_back(static_cast<char>(t2));
  s.push_back(static_cast<char>(t3));
  putI16(s, static_cast<std::int16_t>(c1));
  putI16(s, static_cast<std::int16_t>(c2));
  return s;
}

TEST(SceneGen, BentJointAndTeeWithCodesByteForByte) {
  Network net;
  net.sx = 700;
  net.sy = 500;
  net.add(0, 0, 100, 0, 2, -5, 0);       // 1
  net.add(100, 0, 170, 60, 1, 3, 0);     // 2: bent joint with 1
  net.add(170, 60, 170, 160, 1, 3, 0);   // 3
  net.add(170, 60, 250, 60, 1, 3, 100);  // 4: T at the end of 2
  net.code(4, 2001);
  net.code(1, -912);
  net.code(4, 950);
  // Joints are not passed to add but follow from equal end coordinates: segments 1 and 2 meet at
  // (100, 0) and name each other as -2 and -1, while the three ends at (170, 60) get references 1
  // to 3.
  net.link();

  std::string want;
  putI32(want, 3516034);
  for (float v : {700.0f, 500.0f, 0.0f, 0.12f, 0.15f}) putF32(want, v);
  putI32(want, 4);  // segments
  putI32(want, 3);  // references: the three ends at the T
  putI32(want, 6);  // list entries
  want += segment(0, 0, 100, 0, 2, -5, 0, 0, -2);
  want += segment(100, 0, 170, 60, 1, 3, 0, -1, 1);
  want += segment(170, 60, 170, 160, 1, 3, 0, 2, 0);
  want += segment(170, 60, 250, 60, 1, 3, 100, 3, 0);
  for (int v : {1, 2, 3, 4, 5, 6}) putI16(want, static_cast<std::int16_t>(v));  // (1,2) (3,4) (5,6)
  // Each pair above holds the first and last position in this list, both included: segment 3 has
  // reference 2, so positions 3 and 4 give its neighbours 2 and 4.
  for (int v : {3, 4, 2, 4, 2, 3}) putI16(want, static_cast<std::int16_t>(v));  // the OTHER segments
  putI32(want, 2);  // last code index
  // One pool index for each segment, -1 for no code. A pool entry is the next index and the code,
  // and a negative next index ends the chain: segment 4 starts at 0, goes on to 2 and stops at -4.
  for (int v : {1, -1, -1, 0}) putI16(want, static_cast<std::int16_t>(v));  // first codes
  // pool: 0 = 2001 -> 2, 1 = -912 (ends segment 1), 2 = 950 (ends segment 4)
  for (int v : {2, 2001, -1, -912, -4, 950}) putI16(want, static_cast<std::int16_t>(v));
  EXPECT_EQ(net.bytes(), want);

  const std::string noCount = net.bytes(Network::Codes::NoCount);
  // The header is nine 4-byte fields. NoCount ends after the list entries, without even the last
  // code index, which a network without codes still writes as -1.
  EXPECT_EQ(noCount, want.substr(0, 36 + 4 * 23 + 3 * 4 + 6 * 2));
  Network plain;
  plain.add(0, 0, 50, 0);
  plain.link();
  const std::string p = plain.bytes();
  EXPECT_EQ(p.size(), 36u + 23u + 4u);
  EXPECT_EQ(p.substr(p.size() - 4), std::string("\xff\xff\xff\xff", 4));
}

TEST(SceneGen, CompanionFiles) {
  const std::string tas = scenegen::tasFile({{20, 1, 7, 1, 2, 3, 4}});
  ASSERT_EQ(tas.size(), 28u);
  EXPECT_EQ(tas.substr(4, 4), std::string("\0\0\0\0", 4));
  EXPECT_EQ(tas[8], 20);
  EXPECT_EQ(tas[9], 1);
  EXPECT_EQ(tas[10], 7);
  const std::string cms = scenegen::cmsFile({{9, 1, 2, 3, 4}, {8, 5, 6, 7, 8}});
  ASSERT_EQ(cms.size(), 8u + 2 * 76u);
  EXPECT_EQ(cms[8], 9);
  std::string f;
  putF32(f, 1);
  EXPECT_EQ(cms.substr(16, 4), f);
  EXPECT_EQ(cms[8 + 76], 8);
  EXPECT_EQ(scenegen::cmsFile({}).substr(4), std::string("\xff\xff\xff\xff", 4));
  const std::string signs = scenegen::emptySignFile(3);
  EXPECT_EQ(signs.size(), 16u + 3 * 4u + 4u);
  EXPECT_EQ(signs.substr(0, 4), std::string("\x83\xa6\x35\x00", 4));
}

TEST(SceneGen, OneWayPairAndLatticeSizes) {
  Network net;
  const int a = net.addOneWayPair(0, 0, 100, 0, 20);
  EXPECT_EQ(net.at(a).t3, 100);
  EXPECT_EQ(net.at(a).y1, -10);      // right-hand traffic: eastbound to the south
  EXPECT_EQ(net.at(a + 1).x1, 100);  // driven the other way
  EXPECT_EQ(net.at(a + 1).y1, 10);
  for (int n : {1, 7, 1000, 16001}) EXPECT_EQ(scenegen::gridNetwork(n, 40, 4).count(), n);
  const Network big = scenegen::gridNetwork(16000, 40, 4);
  // List positions are written as 16-bit integers, so a longer list could not be addressed.
  EXPECT_LE(big.nodes.size(), 32767u);
  int fourWay = 0;
  // Both bounds are included, so a difference of 2 means three other segments, a four-way
  // crossing.
  for (const scenegen::NodeRef& r : big.refs) fourWay += r.end - r.beg == 2;
  EXPECT_GT(fourWay, 1000);
}

}  // namespace
