// The parameter object: tables, constants, flags, atlases, shared state.
#include <cstdio>
#include <vector>

#include <kvo/rand15.h>
#include "ParmFixture.h"

using parmtest::ParmTest;

extern "C" {
// These calls reach a parameter object held by a peer library in the same process, to tell state
// shared by the process from state kept in one object.
void peerSetSceneType(int type);
int peerSceneType();
bool peerIsZima();
void peerTreeArr();
float peerTreeDist();
}

namespace {

class Object : public ParmTest {};

// The three lookups take the same k and have to stay in step: k = 5 is 6.0 wide, of type 3 and
// with border 'b'. k = 0 answers zero width, type 0 and 'n' instead of failing.
TEST_F(Object, CentralPartitionTables) {
  struct Case {
    int k;
    float width;
    int type;
    char bord;
  };
  const Case cases[] = {{0, 0.0f, 0, 'n'}, {1, 5.0f, 2, 's'}, {2, 10.0f, 2, 's'},
                        {3, 4.0f, 1, 's'}, {4, 2.0f, 1, 's'}, {5, 6.0f, 3, 'b'},
                        {6, 2.5f, 1, 'n'}, {7, 3.0f, 4, 'n'}, {8, 8.0f, 3, 'b'}};
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_FLOAT_EQ(p.KVO2widthCP(c.k), c.width);
    EXPECT_EQ(p.KVO2typeCP(c.k), c.type);
    EXPECT_EQ(p.KVO2bordCP(c.k), c.bord);
  }
}

TEST_F(Object, FixedConstants) {
  Kvo2ParmClass p;
  EXPECT_FLOAT_EQ(p.getBaseVer(), 3.0f);
  EXPECT_FLOAT_EQ(p.GetTrapRatio(), 3.0f);
  EXPECT_DOUBLE_EQ(p.VPdistIntersec(), 15.0);
  EXPECT_DOUBLE_EQ(p.KVO2distDashSolid(), 15.0);
  EXPECT_FLOAT_EQ(p.MaxBusPocketLen(), 100.0f);
  EXPECT_DOUBLE_EQ(p.TMVuzelCutLength(), 10.0);
  EXPECT_DOUBLE_EQ(p.GetHalfWidthDvor(), 2.5);
  EXPECT_DOUBLE_EQ(p.VPdistExit(), 20.0);
  EXPECT_DOUBLE_EQ(p.VPdistDvor(), 8.0);
  EXPECT_FLOAT_EQ(p.znPodvZ(), 4.0f);
  EXPECT_EQ(p.TukPhysTip(), 0);
  EXPECT_FALSE(p.isVodez());
  // These three are set by construction alone, with no fill call before them.
  EXPECT_FLOAT_EQ(p.tmvK1, 0.5f);
  EXPECT_FLOAT_EQ(p.tmvK2, 1.5f);
  EXPECT_FLOAT_EQ(p.tmvK3, 3.5f);
}

// Construction leaves the checked flags and distances at zero, so a caller that skips KVO2flagParm
// sees the switches off and distances of 0.
TEST_F(Object, FlagParmFillsTheVisibilityGroupWhichStartsOff) {
  Kvo2ParmClass p;
  EXPECT_FALSE(p.lodOn);
  EXPECT_FALSE(p.lodBld);
  EXPECT_FLOAT_EQ(p.distBld1, 0.0f);
  EXPECT_EQ(p.plInt[0], 0);
  p.KVO2flagParm();
  for (bool on : {p.lodOn, p.lodRoad1, p.lodRoad2, p.lodRoad3, p.lodBld, p.lodSign1, p.lodSign2,
                  p.lodLight1, p.lodLight2, p.lodLight3, p.lodParked, p.lodTramLamp, p.lodStop1,
                  p.lodStop2, p.lodBoard, p.lodZebra1, p.lodZebra2, p.bldOpt1, p.drvOpt1})
    EXPECT_TRUE(on);
  // The second options stay off even after the call, unlike bldOpt1 and drvOpt1.
  EXPECT_FALSE(p.drvOpt2);
  EXPECT_FALSE(p.bldOpt2);
  const std::vector<std::pair<float, float>> dist = {
      {p.distRoad1, 300}, {p.distRoad2, 300},   {p.distRoad3, 200},   {p.distBldSlot, 300},
      {p.distBld1, 450},  {p.distBld2, 300},    {p.distSign1, 300},   {p.distLight1, 400},
      {p.distLight2, 600}, {p.distParked, 200}, {p.distSign2, 100},   {p.distTramLamp, 40},
      {p.distStop, 250},  {p.distBoard1, 300},  {p.distBoard2, 600},  {p.distZebra1, 150},
      {p.distZebra2, 150}, {p.distLight3, 200}};
  // The index is printed because a wrong distance alone would not tell which field it came from;
  // several share the value 300.
  for (size_t i = 0; i < dist.size(); ++i) EXPECT_FLOAT_EQ(dist[i].first, dist[i].second) << i;
  const int pl[6] = {3, 6, 1, 4, 2, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.plInt[i], pl[i]);
}

// The results come in the order x, width, y, height. Facade 1/1 starts at x 0 and is 1006 wide, so
// it ends before 1/2 starts at 1008. Lawns are looked up by number alone, and vid is unused for
// them. Number 0 succeeds with zero width but still gives the table's height, 372 or 128.
TEST_F(Object, AtlasLookups) {
  struct Case {
    char table;  // 'b' facade, 't' roof, 'g' lawn
    int n, vid;
    int x, w, y, h;
  };
  const Case cases[] = {
      {'b', 1, 1, 0, 1006, 0, 372},       {'b', 1, 2, 1008, 425, 0, 372},
      {'b', 58, 2, 0, 372, 372, 372},     {'b', 65, 1, 700, 867, 744, 372},
      {'b', 65, 2, 3762, 292, 0, 372},    {'b', 70, 1, 0, 867, 1116, 372},
      {'b', 61, 2, 3728, 365, 1488, 372}, {'b', 0, 0, 0, 0, 0, 372},  // a zero entry matches
      {'t', 54, 1, 374, 372, 1488, 372},  {'t', 55, 1, 1867, 372, 1488, 372},
      {'t', 61, 2, 747, 372, 1488, 372},  {'t', 0, 0, 0, 0, 0, 372},
      {'g', 1, 0, 0, 256, 0, 128},        {'g', 3, 0, 386, 128, 0, 128},
      {'g', 5, 0, 772, 256, 0, 128},      {'g', 0, 0, 0, 0, 0, 128},
  };
  Kvo2ParmClass p;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.table) + " " + std::to_string(c.n) + "/" + std::to_string(c.vid));
    // Preset to -1, a value no case expects, so that a lookup that returns 0 without filling a
    // result is noticed.
    std::int16_t x = -1, w = -1, y = -1, h = -1;
    int rc = -1;
    if (c.table == 'b') rc = p.KVO2getBldTmap(c.n, c.vid, &x, &w, &y, &h);
    if (c.table == 't') rc = p.KVO2getTopTmap(c.n, c.vid, &x, &w, &y, &h);
    if (c.table == 'g') rc = p.KVO2getGazTmap(c.n, &x, &w, &y, &h);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(h, c.h);
  }
}

// The message names the lookup and the key it was given. Facade 57 with variant 3 is refused as a
// pair, and a negative lawn number ends the same way as one past the last entry.
TEST_F(Object, AtlasEntryNotFoundIsFatal) {
  Kvo2ParmClass p;
  std::int16_t x, w, y, h;
  TukSysClass::Box b = fatalBox([&] { p.KVO2getBldTmap(57, 3, &x, &w, &y, &h); });
  EXPECT_EQ(b.number, 55);
  EXPECT_EQ(b.text, boxText(55, "_KVO2PARM (KVO2getBldTmap): Tmap not found (n_bld=57 b_vid=3)"));
  b = fatalBox([&] { p.KVO2getTopTmap(1, 1, &x, &w, &y, &h); });
  EXPECT_EQ(b.text, boxText(55, "_KVO2PARM (KVO2getTopTmap): Tmap not found (n_bld=1 b_vid=1)"));
  b = fatalBox([&] { p.KVO2getGazTmap(6, &x, &w, &y, &h); });
  EXPECT_EQ(b.text, boxText(55, "_KVO2PARM (KVO2getGazTmap): Tmap not found (n_gaz=6)"));
  EXPECT_EXIT(p.KVO2getGazTmap(-1, &x, &w, &y, &h), ::testing::ExitedWithCode(2),
              "message 55: .*Tmap not found \\(n_gaz=-1\\)");
}

TEST_F(Object, SceneTypeNeverSetIsFatal) {
  Kvo2ParmClass p;
  // Type 0 stands for not set. The getter reports it and stores no replacement, so the next call
  // fails again until a type has been set.
  const TukSysClass::Box b = fatalBox([&] { p.KVO2getSceneType(); });
  EXPECT_EQ(b.number, 55);
  EXPECT_EQ(b.text, boxText(55, "sc_type=0"));
  EXPECT_EXIT(p.KVO2getSceneType(), ::testing::ExitedWithCode(2), "message 55: .*sc_type=0");
  p.KVO2setSceneType(2);
  EXPECT_EQ(p.KVO2getSceneType(), 2);
}

TEST_F(Object, FlagsAreSharedAndASecondConstructionResetsNothing) {
  Kvo2ParmClass a;
  // -1 means not yet set for both values, so is_tram must not be tested as a plain truth value.
  EXPECT_EQ(a.TukGetUcarTip(), -1);
  EXPECT_EQ(a.is_tram(), -1);
  a.putPelgan(true);
  a.TukSetUcarTip(4);
  a.set_is_tram(1);
  a.KVO2setSceneType(3);
  a.KVO2setNavMode(true);
  a.setJoy1ok(true);
  a.setJoy3ok(true);
  Kvo2ParmClass b;
  EXPECT_TRUE(b.chkPelgan());
  EXPECT_EQ(b.TukGetUcarTip(), 4);
  EXPECT_EQ(b.is_tram(), 1);
  EXPECT_EQ(b.KVO2getSceneType(), 3);
  EXPECT_TRUE(b.KVO2getNavMode());
  EXPECT_TRUE(b.getJoy1ok());
  // Joystick 2 was left alone on purpose: the three flags must not run into one another.
  EXPECT_FALSE(b.getJoy2ok());
  EXPECT_TRUE(b.getJoy3ok());
  b.putPelgan(false);
  EXPECT_FALSE(a.chkPelgan());
}

TEST_F(Object, AnotherLibraryOfTheProcessSharesTheStateButNotTheGroups) {
  Kvo2ParmClass here;
  peerSetSceneType(2);
  EXPECT_EQ(here.KVO2getSceneType(), 2);
  here.KVO2setSceneType(1);
  EXPECT_EQ(peerSceneType(), 1);
  write("winter.out", "1\n");
  EXPECT_TRUE(here.isZima());
  std::remove("winter.out");
  // The file is already gone, so true can come only from the answer that the first object's look
  // left behind.
  EXPECT_TRUE(peerIsZima());  // the cache of the process

  peerTreeArr();  // defaults: no settings file
  EXPECT_FLOAT_EQ(peerTreeDist(), 10.0f);
  write("__tr_par.out", "1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n25\n");
  // With a first argument of 0 the distance is taken from the last line of the settings file, here
  // 25. CopyAssignmentCopiesTheInstanceGroups passes 1 and 7.5 and gets 7.5 without a file.
  here.KVO2treeArr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(here.treeDist, 25.0f);
  EXPECT_FLOAT_EQ(peerTreeDist(), 10.0f);  // the peer's group keeps what its own call filled
}

TEST_F(Object, CopyAssignmentCopiesTheInstanceGroups) {
  write("_conds.txt", "1\n0\n1\n2\n");
  Kvo2ParmClass a, b;
  ::testing::internal::CaptureStdout();
  a.KVO2conditions();
  ::testing::internal::GetCapturedStdout();
  a.KVO2flagParm();
  a.KVO2treeArr(1, 7.5f, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // b has filled none of its groups itself, so the values checked below can come only from the
  // assignment.
  b = a;
  EXPECT_TRUE(b.night);
  EXPECT_EQ(b.road, 2);
  EXPECT_TRUE(b.lodOn);
  EXPECT_FLOAT_EQ(b.treeDist, 7.5f);
  EXPECT_FLOAT_EQ(b.tmvK3, 3.5f);
}

TEST_F(Object, RandomHelperSeedsOnceFromTheClock) {
  kvo::srand15(1700000000u);
  std::vector<int> expect;
  // The span counts both ends, 20 - 10 + 1 = 11, so the remainders 0 to 10 give 10 to 20.
  for (int i = 0; i < 6; ++i) expect.push_back(10 + kvo::rand15() % 11);
  // Moves the generator to another sequence. The results match only if the first KVO2tukRand call
  // seeds it again from the clock, which the fixture has set to 1700000000.
  kvo::srand15(12345u);
  Kvo2ParmClass a, b;
  std::vector<int> got;
  got.push_back(a.KVO2tukRand(10, 20));  // seeds with the clock
  kvo::setClockForTest(1700000999);      // later calls of any instance do not seed again
  for (int i = 0; i < 5; ++i) got.push_back((i % 2 ? a : b).KVO2tukRand(10, 20));
  EXPECT_EQ(got, expect);
}

TEST_F(Object, RandomHelperBounds) {
  Kvo2ParmClass p;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(p.KVO2tukRand(5, 5), 5);
    const int v = p.KVO2tukRand(9, 3);  // reversed bounds: no modulo by 0 or a negative
    EXPECT_GE(v, 3);
    EXPECT_LE(v, 9);
    const int z = p.KVO2tukRand(4, 3);  // b = a - 1 used to divide by zero
    EXPECT_TRUE(z == 3 || z == 4) << z;
    // The span of the whole int range does not fit an int. rand15 gives at most 32767, so the
    // result may be at most that far above the lower bound. The minimum is written as a difference
    // because 2147483648 is no int literal.
    const int w = p.KVO2tukRand(-2147483647 - 1, 2147483647);
    EXPECT_LE(w, -2147483647 - 1 + 32767);
  }
}

}  // namespace
