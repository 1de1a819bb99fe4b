// Attribute chains: insertion order, removed codes, the three lookups and
// the extra widths.
#include <manipulators/PlanCodes.h>

#include "planedit_fixture.h"

namespace {

using namespace planedit;
using plantest::PlanTest;

// Exercises the shared pool of attribute codes that hang on street segments: t4st gives the index
// of a segment's first entry, stip holds the code, wtip links to the next entry and l_stip is the
// last index used. Since the segments share one pool, the tests read these raw fields beside the
// lookups by code range. Each test starts with segments 1 to 3 and no codes.
class PlanCodes : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    for (int i = 0; i < 3; ++i) addSegment(0, 100.0 * i, 100, 100.0 * i);
  }
};

TEST_F(PlanCodes, FreshTablesAnswerNoneToEveryLookup) {
  EXPECT_EQ(t.l_stip, -1);
  EXPECT_EQ(t.t4st[1], -1);
  EXPECT_EQ(t.wtip[0], -32000);
  EXPECT_EQ(znFindStreetCode(t, 1, -32000, 32000), -1);
  EXPECT_EQ(znFindLastStreetCode(t, 1, 900, 999), -1);
  EXPECT_EQ(znFindStreetCode(t, 0, 900, 999), -1) << "no segment 0";
  EXPECT_EQ(znFindStreetCode(t, 4, 900, 999), -1) << "beyond l_st";
}

TEST_F(PlanCodes, ChainsKeepInsertionOrderAcrossInterleavedSegments) {
  ASSERT_TRUE(znAddStreetCode(t, 2, 951));
  ASSERT_TRUE(znAddStreetCode(t, 1, 922));
  ASSERT_TRUE(znAddStreetCode(t, 2, 960));
  ASSERT_TRUE(znAddStreetCode(t, 2, 912));
  EXPECT_EQ(t.l_stip, 3);
  // Segment 2's chain: 0 -> 2 -> 3 -> end.
  EXPECT_EQ(t.t4st[2], 0);
  // A link holds the pool index of the next entry; the last entry holds a negative number instead,
  // here -2 for segment 2 and -1 for segment 1, so an end cannot be taken for index 0.
  EXPECT_EQ(t.wtip[0], 2);
  EXPECT_EQ(t.wtip[2], 3);
  EXPECT_EQ(t.wtip[3], -2);
  EXPECT_EQ(t.wtip[1], -1);
  EXPECT_EQ(znFindStreetCode(t, 2, 951, 989), 951) << "the first of the lawn range";
  EXPECT_EQ(znFindLastStreetCode(t, 2, 951, 989), 960);
  EXPECT_EQ(znFindStreetCode(t, 2, 960, -1), 960) << "hi -1 asks for lo itself";
  EXPECT_EQ(znFindStreetCode(t, 2, 961, -1), -1);
  std::vector<std::int16_t> all;
  EXPECT_TRUE(znCollectStreetCodes(t, 2, 900, 999, 3, all));
  EXPECT_EQ(all, (std::vector<std::int16_t>{951, 960, 912}));
  EXPECT_FALSE(znCollectStreetCodes(t, 2, 900, 999, 2, all)) << "more than the count";
  EXPECT_EQ(znFindStreetCode(t, 1, 910, 939), 922);
  EXPECT_EQ(znFindStreetCode(t, 3, 900, 999), -1);
}

TEST_F(PlanCodes, ACodeGivenTwiceLeavesOneEntryAndARemovedOneLeavesZero) {
  ASSERT_TRUE(znAddStreetCode(t, 1, 950));
  ASSERT_TRUE(znAddStreetCode(t, 1, 950));
  EXPECT_EQ(t.l_stip, 0);
  EXPECT_EQ(znFindStreetCode(t, 1, -950, -1), -1) << "the twin is another code";
  EXPECT_TRUE(znRemoveStreetCode(t, 1, 950));
  EXPECT_FALSE(znRemoveStreetCode(t, 1, 950));
  // Removal zeroes the code but keeps the links, so a chain walk still passes index 0 on its way
  // to the entry appended below.
  EXPECT_EQ(t.stip[0], 0);
  EXPECT_EQ(t.t4st[1], 0) << "the entry stays in the chain";
  EXPECT_EQ(znFindStreetCode(t, 1, 895, 2100), -1);
  ASSERT_TRUE(znAddStreetCode(t, 1, 950));
  EXPECT_EQ(t.l_stip, 1) << "given again, it is appended";
  EXPECT_EQ(t.wtip[0], 1);
}

TEST_F(PlanCodes, AFullPoolRefusesTheCodeAndChangesNothing) {
  // Moving the count to 29997 by hand leaves room for exactly one more code without filling the
  // pool.
  t.l_stip = kMaxCodeIndex - 1;
  ASSERT_TRUE(znAddStreetCode(t, 1, 901)) << "index 29998 is the last one";
  EXPECT_EQ(t.l_stip, kMaxCodeIndex);
  EXPECT_FALSE(znAddStreetCode(t, 2, 902));
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_EQ(t.l_stip, kMaxCodeIndex);
  EXPECT_EQ(t.t4st[2], -1);
}

TEST_F(PlanCodes, ExtraWidthsComeFromTheLastCodeOfTheirSide) {
  // Widths are lanes times 3.5. After 912 (one lane), 925 gives 7 and not 10.5, as it replaces the
  // earlier code. Negative codes widen the minus side only.
  struct Case {
    std::vector<std::int16_t> codes;
    double minus, plus;
  } cases[] = {
      {{}, 0, 0},
      {{912}, 0, 3.5},
      {{912, 925}, 0, 7},
      {{930, 939}, 0, 0},  // 939 counts no lane
      {{-916, 938}, 3.5, 10.5},
      {{-920, -911, 951}, 3.5, 0},
  };
  for (const Case& c : cases) {
    t.clearNetwork();
    addSegment(0, 0, 100, 0);
    for (std::int16_t code : c.codes) ASSERT_TRUE(znAddStreetCode(t, 1, code));
    EXPECT_DOUBLE_EQ(znDopWidthMinus(t, 1, 3.5), c.minus) << c.codes.size();
    EXPECT_DOUBLE_EQ(znDopWidthPlus(t, 1, 3.5), c.plus) << c.codes.size();
  }
}

}  // namespace
