#include <gtest/gtest.h>

#include <cluster/ClusterSettings.h>

namespace {

std::string file(const std::string& l1, const std::string& l3, const std::string& l4,
                 const std::string& l5, const std::string& l6, const std::string& l8,
                 const std::string& l9, const std::string& l10) {
  return l1 + "\nS\n" + l3 + "\n" + l4 + "\n" + l5 + "\n" + l6 + "\n1\n" + l8 + "\n" + l9 + "\n" +
         l10 + "\n";
}

TEST(ClusterSettings, TheDemoFileIsASingleMaster) {
  vorn::ClusterSettings s;
  int line = 0;
  std::string why;
  ASSERT_TRUE(vorn::parseClusterSettings("single\nS\n127.0.0.1\n5560\n0\n0\n1\n0\n0\n0\n", s, line, why));
  EXPECT_EQ(s.role, vorn::Role::Single);
  EXPECT_FALSE(s.modeM);
  EXPECT_EQ(s.masterAddress, "127.0.0.1");
  EXPECT_EQ(s.port, 5560);
  EXPECT_EQ(s.slaves, 0);
  EXPECT_EQ(s.panels, 0);
  EXPECT_TRUE(s.peers.empty());
}

TEST(ClusterSettings, RolesAddressesAngleAndMode) {
  vorn::ClusterSettings s;
  int line = 0;
  std::string why;
  ASSERT_TRUE(vorn::parseClusterSettings(
      file("Primary 1", "10.0.0.1", "6000", "0", "0 2", "3", "10.0.0.2, 10.0.0.3 10.0.0.4", "1"), s,
      line, why));
  EXPECT_EQ(s.role, vorn::Role::Primary);
  EXPECT_EQ(s.secondaries, 1);
  EXPECT_EQ(s.clusterMode, 2);
  EXPECT_EQ(s.slaves, 3);
  EXPECT_EQ(s.panels, 1);
  EXPECT_EQ(s.peers, (std::vector<std::string>{"10.0.0.2", "10.0.0.3", "10.0.0.4"}));

  ASSERT_TRUE(vorn::parseClusterSettings(
      file("slave", "10.0.0.1", "6000", "2", "-45", "3", "10.0.0.3", "0"), s, line, why));
  EXPECT_EQ(s.role, vorn::Role::Slave);
  EXPECT_EQ(s.id, 2);
  EXPECT_FLOAT_EQ(s.screenAngle, -45.0f);
  EXPECT_EQ(s.localAddress, "10.0.0.3");
  EXPECT_TRUE(s.peers.empty());

  ASSERT_TRUE(vorn::parseClusterSettings("panel\nm\n10.0.0.1\n6000\n4\n0\n0\n1\n0\n1\n", s, line, why));
  EXPECT_EQ(s.role, vorn::Role::Panel);
  EXPECT_TRUE(s.modeM);
}

TEST(ClusterSettings, ByteOrderMarkIsSkipped) {
  vorn::ClusterSettings s;
  int line = 0;
  std::string why;
  // Besides the mark, this text has CR LF line ends and a last line with no end at all, and is
  // still accepted.
  ASSERT_TRUE(vorn::parseClusterSettings("\xEF\xBB\xBF" "single\r\nS\r\n127.0.0.1\r\n5560\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0",
                                         s, line, why))
      << why;
  EXPECT_EQ(s.role, vorn::Role::Single);
  EXPECT_EQ(s.port, 5560);
}

TEST(ClusterSettings, FaultsNameTheirLine) {
  // A text and the line its fault must be reported at. A text that stops early is blamed on the
  // first line it lacks: three lines give 4, an empty text 1. Two of the long numbers would pass
  // if they wrapped: 4294972856 is 2^32 + 5560, a good port, and 18446744073709551617 is 2^64 + 1.
  struct Case {
    std::string text;
    int line;
  } cases[] = {
      {"", 1},
      {"single\nS\n127.0.0.1\n", 4},
      {file("boss", "127.0.0.1", "1", "0", "0", "0", "0", "0"), 1},
      {file("slave 1", "127.0.0.1", "1", "0", "0", "0", "0", "0"), 1},
      {file("primary 2", "127.0.0.1", "1", "0", "0", "0", "0", "0"), 1},
      {file("single", "localhost", "1", "0", "0", "0", "0", "0"), 3},
      {file("single", "127.0.0.1; rm", "1", "0", "0", "0", "0", "0"), 3},
      {file("single", "127.0.0.1", "0", "0", "0", "0", "0", "0"), 4},
      {file("single", "127.0.0.1", "65536", "0", "0", "0", "0", "0"), 4},
      {file("single", "127.0.0.1", "12x", "0", "0", "0", "0", "0"), 4},
      {file("single", "127.0.0.1", "1", "16", "0", "0", "0", "0"), 5},
      {file("single", "127.0.0.1", "1", "0", "nan", "0", "0", "0"), 6},
      {file("single", "127.0.0.1", "1", "0", "200", "0", "0", "0"), 6},
      {file("single", "127.0.0.1", "1", "0", "0 x", "0", "0", "0"), 6},
      {file("single", "127.0.0.1", "1", "0", "0", "4", "0", "0"), 8},
      {file("primary", "127.0.0.1", "1", "0", "0", "1", "*", "0"), 9},
      {file("slave", "127.0.0.1", "1", "0", "0", "1", "10.0.0.1 10.0.0.2", "0"), 9},
      {file("single", "127.0.0.1", "1", "0", "0", "0", "0", "2"), 10},
      // Numbers beyond any int are out of range too, however long.
      {file("single", "127.0.0.1", "4294972856", "0", "0", "0", "0", "0"), 4},
      {file("single", "127.0.0.1", "1", "-99999999999999999999", "0", "0", "0", "0"), 5},
      {file("primary 18446744073709551617", "127.0.0.1", "1", "0", "0", "0", "0", "0"), 1},
  };
  for (const Case& c : cases) {
    // Settings, line and reason are new for each case, so a line number left from the case before
    // cannot pass for this one's.
    vorn::ClusterSettings s;
    int line = 0;
    std::string why;
    EXPECT_FALSE(vorn::parseClusterSettings(c.text, s, line, why)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
