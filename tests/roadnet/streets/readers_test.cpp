// The street-name and building readers on files written by the scene
// generator: round trips, refusals, short files, large counts, corners.
#include <gtest/gtest.h>

#include <string>

#include "streets/PlanFiles.h"
#include "streets_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class ReadersTest : public RoadnetTest {
 protected:
  // Reads bytes as the street-name file of a scene of `segments` segments.
  int readSname(const std::string& bytes, int segments, std::string* messages = nullptr) {
    put("Scene000.kvo5", bytes);
    Kvo1MakeClass scene;
    scene.l_st = segments;
    PLman(&scene);
    CaptureStderr();
    const int r = plReadSname(1, path("Scene000.kvo5").c_str(), &scene);
    const std::string err = GetCapturedStderr();
    if (messages) *messages = err;
    return r;
  }
  int readBld(const std::string& bytes, std::string* messages = nullptr) {
    put("Scene000.kvo2", bytes);
    double margins[2] = {-1, -1};
    CaptureStderr();
    const int r = plReadBld(1, path("Scene000.kvo2").c_str(), nullptr, margins);
    const std::string err = GetCapturedStderr();
    if (messages) *messages = err;
    margins_[0] = margins[0];
    margins_[1] = margins[1];
    return r;
  }
  double margins_[2] = {0, 0};
};

scenegen::StreetNames sampleNames() {
  scenegen::StreetNames n;
  n.names = {"Lenina", "Mira", "Sadovaya"};
  n.second = {7, 8, 9};
  scenegen::PlateRecord p;
  p.seg = 2;
  p.x = 5;
  p.nt[0] = 1;
  scenegen::PlateRecord deleted = p;
  deleted.state = 13;
  n.overhead = {p, deleted, p};
  n.standalone = {p};
  n.stid = {2, -1, 0};
  scenegen::Label l;
  l.f = 1;
  l.a = 0.5f;
  l.x = 10;
  l.y = 20;
  n.first = {l, l, l};
  n.secondLabels = {l, scenegen::Label(), l};
  return n;
}

TEST_F(ReadersTest, StreetNameRoundTrip) {
  std::string msg;
  ASSERT_EQ(readSname(scenegen::snameFile(sampleNames(), 3), 3, &msg), 0) << msg;
  const PlSnameTables& t = plSnameTables();
  EXPECT_EQ(t.l_stn, 2);
  EXPECT_EQ(t.l_pts, 1);  // the deleted plate was not written
  EXPECT_EQ(t.l_nts, 0);
  EXPECT_EQ(t.pts[1].ist, 2);
  EXPECT_EQ(t.pts[1].nt1, 1);
  EXPECT_EQ(t.stn1[2], 9);
  EXPECT_EQ(znGetSname(0), "Lenina");
  EXPECT_EQ(znGetSname(2), "Sadovaya");
  EXPECT_EQ(znSegmentSname(1), "Sadovaya");
  EXPECT_EQ(znSegmentSname(2), "");
  EXPECT_EQ(znSegmentSname(3), "Lenina");
  EXPECT_EQ(znSegmentSname(4), "");  // beyond the scene
  EXPECT_FLOAT_EQ(t.mn_x[2], 10);
  EXPECT_FLOAT_EQ(t.mw_f[2], -1);
  EXPECT_FLOAT_EQ(t.mw_y[3], 20);
  char buf[72];
  znGetSname(1, buf);
  EXPECT_STREQ(buf, "Mira");
  PLfree();
}

TEST_F(ReadersTest, StreetNameRefusals) {
  std::string bytes = scenegen::snameFile(sampleNames(), 3), msg;
  std::string other = bytes;
  other[0] = static_cast<char>(0xA3);  // 3516035
  EXPECT_EQ(readSname(other, 3, &msg), 1);
  EXPECT_NE(msg.find("message 112"), std::string::npos) << msg;
  other = bytes;
  other[3] = 0x7f;
  EXPECT_EQ(readSname(other, 3, &msg), 1);
  EXPECT_NE(msg.find("message 7"), std::string::npos) << msg;
  EXPECT_EQ(readSname(std::string(), 3, &msg), 1);
  EXPECT_NE(msg.find("message 41"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Scene000.kvo5"), std::string::npos) << "the file is named: " << msg;
  // A missing file: no message.
  Kvo1MakeClass scene;
  scene.l_st = 3;
  CaptureStderr();
  EXPECT_EQ(plReadSname(1, path("none.kvo5").c_str(), &scene), 1);
  EXPECT_EQ(GetCapturedStderr(), "");
}

// A file whose per-segment parts are not those of the scene's network
// (saved with another segment count) is refused whole with message 41:
// no segment takes a name from shifted bytes. So is one beyond the
// editor's tables.
TEST_F(ReadersTest, StreetNameFilesThatDoNotFitTheNetworkAreRefusedWhole) {
  const std::string bytes = scenegen::snameFile(sampleNames(), 3);
  // Nine segments with both labels hold as many bytes as seventeen with
  // only the first: the streets they would show give them away.
  scenegen::StreetNames nine = sampleNames();
  nine.first.resize(9, nine.first[0]);
  nine.secondLabels.resize(9, nine.first[0]);
  std::string shown = bytes, many = bytes;
  shown[bytes.size() - 3 * 34 + 2] = 9;  // segment 2 shows street 9 of 3
  shown[bytes.size() - 3 * 34 + 3] = 0;
  many[4] = static_cast<char>(0xe8);     // 1,001 names
  many[5] = 3;
  const struct {
    const char* what;
    std::string bytes;
    int segments;
    const char* why;
  } cases[] = {
      {"a network grown by one", bytes, 4, "do not fit the network's 4 segments"},
      {"a network of nine grown by eight", scenegen::snameFile(nine, 9), 17, "segment 11 shows street 16256 of 3"},
      {"a network of one fewer", bytes, 2, "do not fit the network's 2 segments"},
      {"a street the file does not hold", shown, 3, "segment 2 shows street 9 of 3"},
      {"names beyond the table", many, 3, "count beyond its table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string msg;
    EXPECT_EQ(readSname(c.bytes, c.segments, &msg), 1);
    EXPECT_NE(msg.find("message 41"), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.why), std::string::npos) << msg;
    EXPECT_EQ(plSnameTables().l_stn, -1) << "nothing is taken from it";
    for (int i = 1; i <= c.segments; ++i) EXPECT_EQ(znSegmentSname(i), "") << i;
  }
  PLfree();
}

TEST_F(ReadersTest, SecondLabelsAreOptional) {
  scenegen::StreetNames n = sampleNames();
  n.writeSecondLabels = false;
  const std::string full = scenegen::snameFile(sampleNames(), 3);
  std::string msg;
  EXPECT_EQ(readSname(scenegen::snameFile(n, 3), 3, &msg), 0) << msg;
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(plSnameTables().mw_f[i], -1);
  // Cut at a segment's boundary within the second labels.
  EXPECT_EQ(readSname(full.substr(0, full.size() - 16), 3, &msg), 0) << msg;
  EXPECT_FLOAT_EQ(plSnameTables().mw_f[2], -1);
  EXPECT_FLOAT_EQ(plSnameTables().mw_f[3], -1);
  EXPECT_FLOAT_EQ(plSnameTables().mw_f[1], 1);
  // Cut inside a segment's four values: in the second block, then in the first.
  EXPECT_EQ(readSname(full.substr(0, full.size() - 6), 3, &msg), 1);
  EXPECT_NE(msg.find("message 41"), std::string::npos);
  const std::string noSecond = scenegen::snameFile(n, 3);
  EXPECT_EQ(readSname(noSecond.substr(0, noSecond.size() - 6), 3, &msg), 1);
  EXPECT_NE(msg.find("message 41"), std::string::npos);
}

// A count within the tables but larger than the file holds is a file cut
// short: the names and the whole plate records the bytes hold are taken,
// with message 41; one beyond the tables refuses the file whole.
TEST_F(ReadersTest, CountsLargerThanTheFileAreACutBeyondTheTablesARefusal) {
  const std::string good = scenegen::snameFile(sampleNames(), 3);
  std::string bytes = good, msg;
  bytes[12] = 0x21;  // overhead plates: 20001, the table's last, far more than the file holds
  bytes[13] = 0x4e;
  bytes[14] = bytes[15] = 0;
  EXPECT_EQ(readSname(bytes, 3, &msg), 1);
  EXPECT_NE(msg.find("message 41"), std::string::npos);
  const std::size_t afterNames = 20 + 3 * 2 + 18;
  EXPECT_EQ(plSnameTables().l_stn, 2);
  EXPECT_EQ(plSnameTables().l_stnm, 17);
  EXPECT_EQ(plSnameTables().pts.size(), (good.size() - afterNames) / 32);
  EXPECT_EQ(plSnameTables().l_nts, -1);
  bytes[12] = 0x22;  // 20002: beyond the table
  EXPECT_EQ(readSname(bytes, 3, &msg), 1);
  EXPECT_NE(msg.find("message 41"), std::string::npos);
  EXPECT_NE(msg.find("count beyond its table"), std::string::npos) << msg;
  EXPECT_EQ(plSnameTables().l_stn, -1);
  EXPECT_TRUE(plSnameTables().pts.empty());
}

TEST_F(ReadersTest, ScenesAboveFiveThousandSegments) {
  scenegen::StreetNames n;
  n.names = {"Dlinnaya"};
  n.stid.assign(6000, -1);
  n.stid[5999] = 0;
  std::string msg;
  ASSERT_EQ(readSname(scenegen::snameFile(n, 6000), 6000, &msg), 0) << msg;
  EXPECT_EQ(znSegmentSname(6000), "Dlinnaya");
  EXPECT_EQ(znSegmentSname(5001), "");
  std::vector<scenegen::Building> many(6000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i].x2 = 30 + static_cast<float>(i);
  ASSERT_EQ(readBld(scenegen::bldFile(1, 1, many)), 0);
  EXPECT_EQ(plBldLastIndex(), 5999);
}

TEST_F(ReadersTest, LongNamesAreCut) {
  scenegen::StreetNames n;
  n.names = {std::string(80, 'x'), "abcde"};
  std::string msg;
  ASSERT_EQ(readSname(scenegen::snameFile(n, 0), 0, &msg), 0) << msg;
  EXPECT_EQ(znGetSname(0), std::string(71, 'x'));
  EXPECT_EQ(znGetSname(1), "abcde");
  EXPECT_EQ(znGetSname(2), "");
  EXPECT_EQ(znGetSname(-1), "");
}

TEST_F(ReadersTest, BuildingRoundTripAndStates) {
  scenegen::Building a, gone;
  a.type = 7;
  a.pov = 'w';
  a.x1 = 1;
  a.x2 = 50;
  gone.state = 13;
  std::string msg;
  ASSERT_EQ(readBld(scenegen::bldFile(30, 10, {a, gone, a}), &msg), 0) << msg;
  EXPECT_EQ(margins_[0], 30);
  EXPECT_EQ(margins_[1], 10);
  EXPECT_EQ(plBldLastIndex(), 1);
  const PlBldTables& t = plBldTables();
  EXPECT_EQ(t.records[0].type, 7);
  EXPECT_EQ(t.records[0].orientation, 'w');
  EXPECT_FLOAT_EQ(t.records[1].x2, 50);
  // A stored state 13 reads as 13, any other as 1.
  std::string bytes = scenegen::bldFile(30, 10, {a, a});
  bytes[24 + 5] = 13;
  bytes[48 + 5] = 7;
  ASSERT_EQ(readBld(bytes), 0);
  EXPECT_EQ(plBldTables().records[0].state, 13);
  EXPECT_EQ(plBldTables().records[1].state, 1);
}

TEST_F(ReadersTest, BuildingRefusalsAndShortFiles) {
  scenegen::Building a;
  std::string msg;
  const std::string none = scenegen::bldFile(1, 2, {});
  EXPECT_EQ(none.size(), 24u);
  EXPECT_EQ(readBld(none, &msg), 1);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(plBldLastIndex(), -1);
  std::string other = none;
  other[0] = static_cast<char>(0xA2);  // 3516034
  EXPECT_EQ(readBld(other, &msg), 1);
  EXPECT_NE(msg.find("message 112"), std::string::npos);
  other[3] = 0x7f;
  EXPECT_EQ(readBld(other, &msg), 1);
  EXPECT_NE(msg.find("message 7"), std::string::npos);
  EXPECT_EQ(readBld(none.substr(0, 10), &msg), 1);
  EXPECT_NE(msg.find("message 5"), std::string::npos);
  // A file cut short keeps the records before the cut: in the third
  // record, the first two with message 5; before the first, none and no
  // message.
  const std::string three = scenegen::bldFile(1, 2, {a, a, a});
  EXPECT_EQ(readBld(three.substr(0, 24 + 2 * 24 + 10), &msg), 1);
  EXPECT_NE(msg.find("message 5"), std::string::npos);
  EXPECT_EQ(plBldLastIndex(), 1);
  EXPECT_EQ(readBld(three.substr(0, 30), &msg), 1);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(plBldLastIndex(), -1);
  // A missing file: nothing, no message.
  CaptureStderr();
  EXPECT_EQ(plReadBld(1, path("none.kvo2").c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(ReadersTest, BuildingCorners) {
  scenegen::Building a;
  ASSERT_EQ(readBld(scenegen::bldFile(1, 0.5, {a})), 0);
  Kvo1ParmClass::BuildingKind kinds[256] = {};
  kinds[3].bld_len = 8;
  kinds[3].bld_wid = 4;
  double c[8];
  plGetBldCorns('b', 'l', 3, 0, 0, 10, 0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], kinds);
  const double body[8] = {1, -2, 9, -2, 9, 2, 1, 2};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], body[i], 1e-9) << i;
  plGetBldCorns('z', 'l', 3, 0, 0, 10, 0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], kinds);
  const double plot[8] = {0, -2.5, 10, -2.5, 10, 2.5, 0, 2.5};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], plot[i], 1e-9) << i;
  plGetBldCorns('b', 'w', 3, 0, 0, 10, 0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], kinds);
  EXPECT_NEAR(c[0], 0.5, 1e-9);
  EXPECT_NEAR(c[1], -4, 1e-9);
}

TEST_F(ReadersTest, WrongCornerModeEndsTheProcess) {
  Kvo1ParmClass::BuildingKind kinds[256] = {};
  double c[8];
  EXPECT_EXIT(plGetBldCorns('q', 'l', 1, 0, 0, 1, 0, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                            &c[7], kinds),
              ::testing::ExitedWithCode(2), "Parameter <q> in plGetBldCorns\\(\\) is wrong");
}

TEST_F(ReadersTest, LawnEdge) {
  build(scenegen::fourArms());
  LawnEdgeArgs g;
  g.segment = seg(1);
  g.order = true;
  g.side = false;
  g.q[0] = osg::Vec2f(10, -4);
  g.q[1] = osg::Vec2f(20, -6);
  g.q[2] = osg::Vec2f(60, -6);
  g.q[3] = osg::Vec2f(70, -4);
  // At t2 the straight part judges: 1 beyond the line.
  g.t = 20;
  g.d = -7;
  ASSERT_TRUE(lawnEdgeTest(g));
  EXPECT_DOUBLE_EQ(g.penetration, 1);
  EXPECT_EQ(g.normal, osg::Vec2f(0, 1));
  // At t3 the slanted end judges: its line is at -6 there.
  g.t = 60;
  g.d = -6.5;
  ASSERT_TRUE(lawnEdgeTest(g));
  EXPECT_DOUBLE_EQ(g.penetration, 0.5);
  g.d = -5;
  EXPECT_FALSE(lawnEdgeTest(g));
  // On the slanted start, halfway: line at -5.
  g.t = 15;
  g.d = -5.5;
  ASSERT_TRUE(lawnEdgeTest(g));
  EXPECT_NEAR(g.penetration, 0.5, 1e-6);
}

}  // namespace
