// Extra lanes: the side of a pick, the lane rules and the codes they give,
// the 999 mark, the copy of a split segment's codes and objects, and the
// codes read back by the scene model.
#include <manipulators/SignLanes.h>

#include <cstdio>
#include <string>
#include <vector>

#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <scene/Kvo1MakeClass.h>

#include "planedit_fixture.h"
#include "scene_network.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// Fixture for the lane tests. Its helpers lay one segment in the plan tables t, append codes to
// that segment's chain and read the chain back, so a test can state codes as plain lists and not
// touch the pool indexes. Box numbers are collected by the fixture, and each test has to drain
// them before the next expectation.
class SignLanes : public PlanTest {
 protected:
  // A 100 m segment along x that continues straight on at both ends.
  int straight(int lanes, int median = 0) {
    // Segments are numbered by addSegment; the returned number is the index into t2st, c1st and
    // c2st. Both end links are set to -1, which the transition cases below need: with 0 or 3 in
    // the link that matters, the same kind is refused with box 218.
    const int s = addSegment(0, 0, 100, 0, lanes);
    t.t2st[s] = static_cast<std::int8_t>(median);
    t.c1st[s] = t.c2st[s] = -1;
    return s;
  }
  // An ASSERT in a void helper ends the helper, not the calling test, so after a refused code the
  // test runs on with a shorter chain. The streamed code tells which one was refused.
  void put(int seg, const std::vector<std::int16_t>& codes) {
    for (std::int16_t c : codes) ASSERT_TRUE(znAddStreetCode(t, seg, c)) << c;
  }
  // Reads the whole chain by asking for the full 16-bit range, so entries that are 0 come back
  // too. EXPECT is used because an ASSERT cannot stand in a function that returns a value.
  std::vector<std::int16_t> chain(int seg) {
    std::vector<std::int16_t> out;
    EXPECT_TRUE(znCollectStreetCodes(t, seg, INT16_MIN, INT16_MAX, 1000, out));
    return out;
  }
  // The one box shown since the last call and whether its text holds text.
  void expectBox(int number, const std::string& text, const std::string& where) {
    // Compares against a list of exactly one number, so a second box fails as well as a missing
    // one. takeBoxes empties the list, while the text of the last box can still be read
    // afterwards.
    EXPECT_EQ(takeBoxes(), std::vector<int>{number}) << where;
    EXPECT_NE(lastBoxText().find(text), std::string::npos) << where << ": " << lastBoxText();
  }
};

// Left of the direction from end 1 to end 2 is 1, right is -1, and 0 means refused. The expected
// values agree with the sign of the cross product: for (10,20) to (40,10) and the point (30,0) it
// is 30*(-20) - (-10)*20 = -400, so -1.
TEST_F(SignLanes, TheSideOfAPickIsSeenAlongTheSegmentFromEndOne) {
  struct Case {
    double x1, y1, x2, y2, px, py;
    int side;
  } cases[] = {
      {0, 0, 100, 0, 50, -5, -1},     // right of east
      {0, 0, 100, 0, 50, 5, 1},
      {100, 0, 0, 0, 50, 5, -1},      // reversed: right of west is north
      {0, 0, 0, 100, 5, 300, -1},     // beyond the end, still right of north
      {0, 0, 100, 100, 0, 1, 1},
      {10, 20, 40, 10, 30, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(znGetSTside(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.side) << c.px << "," << c.py;
  }
  // The good picks must be silent. This also leaves the box list empty, which expectBox relies on
  // when it asks for a single number.
  EXPECT_TRUE(takeBoxes().empty());

  // A point on the line (even beyond the ends) and a line without length
  // are refused, not ended on.
  EXPECT_EQ(znGetSTside(0, 0, 100, 0, 250, 0), 0);
  // The point (250, 0) lies 150 m past end 2 but still on the carrying line, so it has no side.
  // The answer is 0 together with box 55, and the caller has to treat 0 as no side.
  expectBox(55, "otkl2==0.0", "on the line");
  EXPECT_EQ(znGetSTside(5, 5, 5, 5, 0, 0), 0);
  expectBox(55, "otkl1==0.0", "no length");
}

// The lane cases add up to a limit of four: the segment's own lanes, the extra lanes already on
// that side, a 940 line on it, and the new one. Two lanes with 920 plus one make 5 and are refused
// with 211, while one lane with 920 plus one makes 4 and passes. Codes that admit no successor
// give 210, as after 930 or 911.
TEST_F(SignLanes, TheCheckRefusesWhatTheSideCannotTake) {
  const char* plus = "ZNchkDopPolosaCorrect for plus";
  const char* minus = "ZNchkDopPolosaCorrect for minus";
  const char* four = "ZNchkDopPolosaCorrect for 4 lanes";
  const char* plain = "(znman04: ZNchkDopPolosaCorrect)";
  // c1 and c2 are the links at end 1 and end 2, and codes is the chain laid before the check. box
  // 0 stands for acceptance; otherwise it is the number of the box shown, and text must occur in
  // that box.
  struct Case {
    const char* what;
    int lanes, median, c1, c2;
    std::vector<std::int16_t> codes;
    int kind, side;
    double laneWidth;
    int box;  // 0 accepted
    const char* text;
  } cases[] = {
      {"first plain lane", 2, 0, -1, -1, {}, 122, 1, 3.5, 0, ""},
      {"second after 910", 2, 0, -1, -1, {910}, 122, 1, 3.5, 0, ""},
      {"third on two lanes is too wide", 2, 0, -1, -1, {910, 920}, 122, 1, 3.5, 211, plus},
      {"third on one lane", 1, 0, -1, -1, {910, 920}, 122, 1, 3.5, 0, ""},
      {"fourth", 1, 0, -1, -1, {910, 920, 930}, 122, 1, 3.5, 210, plus},
      {"after a transition form", 1, 0, -1, -1, {911}, 122, 1, 3.5, 210, plus},
      {"minus side after -930", 1, 0, -1, -1, {-930}, 116, -1, 3.5, 210, minus},
      {"the other side's lanes do not count", 1, 0, -1, -1, {-920, 930}, 122, -1, 3.5, 0, ""},
      {"four lanes", 4, 0, -1, -1, {}, 119, 1, 3.5, 211, four},
      {"three lanes and one extra", 3, 0, -1, -1, {910}, 122, 1, 3.5, 211, plus},
      {"a 940 line takes a lane", 3, -3, -1, -1, {942}, 122, 1, 3.5, 211, plus},
      {"939 counts three", 1, 0, -1, -1, {939}, 108, 1, 3.5, 211, plus},
      {"938 counts three", 1, 0, -1, -1, {938}, 108, 1, 3.5, 211, plus},
      {"a second 940 line", 1, -3, -1, -1, {941}, 113, 1, 3.5, 210, plus},
      {"940 line without median", 1, 0, -1, -1, {}, 115, 1, 3.5, 213, plain},
      {"940 line on a 2 m median", 1, -4, -1, -1, {}, 115, 1, 3.5, 0, ""},
      {"2 m median, wider lanes", 1, -4, -1, -1, {}, 115, 1, 3.9, 212, plain},
      {"2 m median, a line on the other side", 1, -4, -1, -1, {-944}, 115, 1, 3.5, 212, plain},
      {"10 m median, a line on the other side", 1, -2, -1, -1, {-944}, 115, 1, 3.5, 0, ""},
      {"transition needs end 1 straight", 2, 0, 0, -1, {}, 121, 1, 3.5, 218, plain},
      {"transition needs end 2 straight", 2, 0, -1, 3, {}, 120, 1, 3.5, 218, plain},
      {"transition towards end 2 only", 2, 0, 5, -1, {}, 120, -1, 3.5, 0, ""},
      {"plain lane at two junctions", 2, 0, 1, 2, {}, 122, 1, 3.5, 0, ""},
      {"line 946 needs both ends", 1, -2, -1, 0, {}, 109, -1, 3.5, 218, plain},
      {"junction flag", 2, 0, 4, 4, {}, 103, 1, 3.5, 0, ""},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty network, so codes of the case before cannot count towards the
    // lanes of this one.
    t.clearNetwork();
    const int s = straight(c.lanes, c.median);
    t.c1st[s] = static_cast<std::int16_t>(c.c1);
    t.c2st[s] = static_cast<std::int16_t>(c.c2);
    put(s, c.codes);
    // znLaneLasts has to be read after put, since it takes the last codes from the chain as it
    // stands. The check itself returns a plain yes or no; the reason for a refusal is found in the
    // box.
    EXPECT_EQ(ZNchkDopPolosaCorrect(t, s, c.kind, c.side, znLaneLasts(t, s), c.laneWidth), c.box == 0) << c.what;
    if (c.box == 0)
      EXPECT_TRUE(takeBoxes().empty()) << c.what;
    else
      expectBox(c.box, c.text, c.what);
  }
  // Four lanes take no extra lane in any form, on either side.
  t.clearNetwork();
  const int s = straight(4);
  // Goes through the kinds from the first transition form to the plain lane on both sides. Nothing
  // is stored in the loop, so one segment serves them all.
  for (int kind = kKindTransitionFirst; kind <= kKindPlainLane; ++kind) {
    for (int side : {-1, 1}) {
      EXPECT_FALSE(ZNchkDopPolosaCorrect(t, s, kind, side, znLaneLasts(t, s), 3.5)) << kind;
      expectBox(211, four, std::to_string(kind));
    }
  }
}

// The four values of LaneLasts are the last minus lane, plus lane, minus line and plus line, with
// -1 for none. A lane code is built as 910, plus 10 for each lane already there, plus 122 less the
// kind: kind 117 after 920 gives 930 + 5 = 935. On the minus side the code is negated. A result of
// 0 means that no code follows, so it must not be stored.
TEST_F(SignLanes, ElementsBecomeCodesByTheSidesLastCodes) {
  struct Case {
    int kind, side;
    LaneLasts last;
    std::int16_t code;
  } cases[] = {
      {109, 1, {}, 946},
      {110, 1, {}, 945},
      {115, -1, {}, -940},
      {112, 1, {-1, -1, -1, 942}, 0},
      {112, 1, {-1, -1, -942, -1}, 943},  // the other side's line does not matter
      {116, 1, {}, 916},
      {122, 1, {}, 910},
      {122, 1, {-1, 910, -1, -1}, 920},
      {117, 1, {-1, 920, -1, -1}, 935},
      {122, -1, {-910, -1, -1, -1}, -920},
      {118, -1, {-920, -1, -1, -1}, -934},
      {122, 0, {}, -910},  // any side but +1 is the minus side
      {122, 1, {-1, 930, -1, -1}, 0},
      {122, 1, {-1, 911, -1, -1}, 0},
      {122, -1, {-1, 910, -1, -1}, -910},
      {108, 1, {}, 0},
      {123, 1, {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(znDopLaneTransition(c.kind, c.side, c.last), c.code) << c.kind << " side " << c.side;
  }
}

// Runs the sequence of the editor: find the side, check, turn the kind into a code, store it. The
// fourth round is stopped by the check, and the translation agrees by giving 0.
TEST_F(SignLanes, APlainLaneGivenFourTimesStopsAtThree) {
  const int s = straight(1);
  const double W = 3.5;
  // Picked from the left of the segment's direction: the plus side.
  const int side = znGetSTside(t.x1st[s], t.y1st[s], t.x2st[s], t.y2st[s], 40, 12);
  ASSERT_EQ(side, 1);
  // The last codes are read anew in each round, because the code just stored decides the next one.
  // With lasts kept from before the loop, each round would give 910 again.
  for (std::int16_t expected : {910, 920, 930}) {
    ASSERT_TRUE(ZNchkDopPolosaCorrect(t, s, kKindPlainLane, side, znLaneLasts(t, s), W));
    const std::int16_t code = znDopLaneTransition(kKindPlainLane, side, znLaneLasts(t, s));
    EXPECT_EQ(code, expected);
    ASSERT_TRUE(znAddStreetCode(t, s, code));
  }
  EXPECT_FALSE(ZNchkDopPolosaCorrect(t, s, kKindPlainLane, side, znLaneLasts(t, s), W));
  EXPECT_EQ(takeBoxes(), std::vector<int>{210});
  EXPECT_EQ(znDopLaneTransition(kKindPlainLane, side, znLaneLasts(t, s)), 0);
  EXPECT_EQ(chain(s), (std::vector<std::int16_t>{910, 920, 930}));
  // The chain holds 910, 920 and 930, but the width follows the last code, which stands for three
  // lanes: 3 * 3.5 = 10.5 m. Adding up the entries would give six lanes.
  EXPECT_DOUBLE_EQ(znDopWidthPlus(t, s, W), 3 * W);
  EXPECT_DOUBLE_EQ(znDopWidthMinus(t, s, W), 0.0);
  EXPECT_EQ(znDopLaneCount(t, 1, s, 1), 3);
}

// what selects the count: 1 for extra lanes, 2 for 940 lines, while 3 gives 0. Lanes come from the
// last code of the side, so 913 followed by 925 is 2 and not 3. The order in the chain matters
// too: 939 after 930 gives 0, and 931 after 939 gives 3.
TEST_F(SignLanes, LaneCountsTakeTheLastCodeAndTheLines) {
  struct Case {
    std::vector<std::int16_t> codes;
    int what, side, count;
  } cases[] = {
      {{}, 1, 1, 0},
      {{913, 925}, 1, 1, 2},
      {{913, 925}, 1, -1, 0},
      {{-922, 910}, 1, -1, 2},
      {{-922, 910}, 1, 2, 2},  // any side but 1 is the minus side
      {{930, 939}, 1, 1, 0},   // 939 counts no lane here
      {{939, 931}, 1, 1, 3},
      {{944}, 2, 1, 1},
      {{944}, 2, -1, 0},
      {{-949, 951}, 2, -1, 1},
      {{944, 920}, 3, 1, 0},
  };
  for (const Case& c : cases) {
    t.clearNetwork();
    const int s = straight(2);
    put(s, c.codes);
    EXPECT_EQ(znDopLaneCount(t, c.what, s, c.side), c.count) << "what " << c.what << " side " << c.side;
  }
}

// An entry is replaced in place by exact value, so the order of the chain stays. The value 0, left
// by a removal, can be replaced like a code.
TEST_F(SignLanes, ReplaceAndTheNineNineNineMark) {
  const int s = straight(2);
  // The second 912 is reported as success although nothing is appended; otherwise the ASSERT in
  // put would fail here.
  put(s, {997, 912, 0, 912});  // the second 912 is not appended
  EXPECT_EQ(chain(s), (std::vector<std::int16_t>{997, 912, 0}));
  EXPECT_TRUE(ZNrepDopW4(t, s, 912, 922));
  EXPECT_TRUE(ZNrepDopW4(t, s, 0, 950)) << "a removed entry is an exact 0";
  EXPECT_FALSE(ZNrepDopW4(t, s, 912, 932));
  EXPECT_EQ(chain(s), (std::vector<std::int16_t>{997, 922, 950}));

  // 997 and 999 exclude each other: refused, nothing appended.
  const int before = t.l_stip;
  // 997 stands in the chain, so the mark is refused with box 215. The unchanged l_stip shows that
  // no pool entry was used up before the refusal.
  EXPECT_FALSE(ZNput999tip(t, s));
  expectBox(215, "[@83]", "997 held");
  EXPECT_EQ(t.l_stip, before);
  EXPECT_FALSE(ZNchk999tip(t, s));

  // Removing 997 leaves a 0 in its place and lifts the exclusion. The second ZNput999tip also
  // answers true, yet the chain read back below holds a single 999.
  ASSERT_TRUE(znRemoveStreetCode(t, s, 997));
  EXPECT_TRUE(ZNput999tip(t, s));
  EXPECT_TRUE(ZNput999tip(t, s));
  EXPECT_TRUE(ZNchk999tip(t, s));
  EXPECT_EQ(chain(s), (std::vector<std::int16_t>{0, 922, 950, 999}));
  EXPECT_TRUE(takeBoxes().empty());
}

// l_stip is set by hand to leave one free entry, which saves filling the pool. The code of the
// other segment is stored first, so its chain lies in the low entries and can be read after the
// refusal.
TEST_F(SignLanes, AFullPoolRefusesTheMarkAndChangesNothing) {
  const int s = straight(2);
  const int other = straight(2);
  put(other, {912});
  t.l_stip = kMaxCodeIndex - 1;
  ASSERT_TRUE(ZNput999tip(t, s)) << "the last free entry";
  EXPECT_EQ(t.l_stip, kMaxCodeIndex);
  EXPECT_FALSE(ZNput999tip(t, other));
  expectBox(55, "znman04-ZNput999tip: l_qws>=LUZEL", "full pool");
  EXPECT_EQ(t.l_stip, kMaxCodeIndex);
  EXPECT_EQ(chain(other), std::vector<std::int16_t>{912});
}

TEST_F(SignLanes, WalksOverACyclicChainEnd) {
  const int s = straight(2);
  // A damaged file: entry 1 links to itself.
  t.t4st[s] = 0;
  // stip holds the codes and wtip the next index, with t4st as the head. The chain runs 0, 1, 1
  // and so on without an end, so a walk that waits for a negative link would hang.
  t.stip[0] = 920;
  t.wtip[0] = 1;
  t.stip[1] = 930;
  t.wtip[1] = 1;
  t.l_stip = 1;
  EXPECT_FALSE(ZNrepDopW4(t, s, 940, 941));
  // The walk must still have seen entry 1: its 930 is the last plus code and gives three lanes.
  // The search for 940 above has to end with false.
  EXPECT_EQ(znDopLaneCount(t, 1, s, 1), 3);
  EXPECT_EQ(znDopLaneCount(t, 2, s, 1), 0);
  EXPECT_TRUE(ZNput999tip(t, s));
}

// Fixture for the copy after a cut. It lays signs, arrows, bumps and crossing lines along the old
// segment, some on the cut-off part and some not, so each kind of object has one that moves and
// one that stays.
class SignLanesSplit : public SignLanes {
 protected:
  // Segment 1 was cut at x = 60; segment 2 is the piece from 60 to 100.
  void SetUp() override {
    SignLanes::SetUp();
    build();
  }
  // Called again for each capacity case, so it clears network and families first. The three
  // segments then get the numbers 1, 2 and 3 that the expected lists rely on.
  void build() {
    t.clearNetwork();
    t.clearFamilies();
    oldSeg = addSegment(0, 0, 60, 0);
    newSeg = addSegment(60, 0, 100, 0);
    other = addSegment(0, 50, 100, 50);
    const float signs[][3] = {{80, 5, 1}, {30, 5, 1}, {80, 5, 3}, {60, -5, 1}, {100, 5, 1}, {120, 5, 1}};
    for (const auto& p : signs) {
      SignEntry& e = t.znak1[++t.l_znak1];
      e.x = p[0];
      e.y = p[1];
      e.s = static_cast<std::int32_t>(p[2]);
    }
    // The end field k starts as 9, a value that the copy replaces by 1 or 2. An arrow still
    // showing 9 was therefore left alone.
    const float arrows[][2] = {{70, 3}, {95, -3}, {80, 0}, {20, 3}};
    for (const auto& p : arrows) {
      ArrowEntry& e = t.rac[++t.l_rac];
      e.x = p[0];
      e.y = p[1];
      e.s = 1;
      e.k = 9;
    }
    const float bumps[][2] = {{90, -4}, {10, -4}};
    for (const auto& p : bumps) {
      BumpEntry& e = t.idn[++t.l_idn];
      e.x = p[0];
      e.y = p[1];
      e.s = 1;
    }
    // Crossing lines: the first's midpoint lies along the new piece.
    const float lines[][2] = {{50, 100}, {40, 70}};
    // The midpoints decide: (50 + 100) / 2 = 75 lies between 60 and 100 and moves, while (40 + 70)
    // / 2 = 55 lies before the cut and stays, although that line reaches past it.
    for (const auto& p : lines) {
      CmsEntry& e = t.cms[++t.l_cms];
      e.x1 = p[0];
      e.x2 = p[1];
      e.y1 = -6;
      e.y2 = 6;
      e.s = 1;
    }
  }
  std::vector<int> signSegs() {
    std::vector<int> out;
    for (int i = 0; i <= t.l_znak1; ++i) out.push_back(t.znak1[i].s);
    return out;
  }
  // Packs segment and end into one number, so 21 reads as segment 2, end 1, and 19 as an untouched
  // arrow on segment 1.
  std::vector<int> arrowSegsAndEnds() {
    std::vector<int> out;
    for (int i = 0; i <= t.l_rac; ++i) out.push_back(t.rac[i].s * 10 + t.rac[i].k);
    return out;
  }
  int oldSeg = 0, newSeg = 0, other = 0;
};

TEST_F(SignLanesSplit, ObjectsAlongTheNewPieceMoveAndTheCodesAreCopied) {
  put(other, {951});
  put(oldSeg, {912, 960, -950, 999});
  ASSERT_TRUE(znRemoveStreetCode(t, oldSeg, 960));
  // The other segment takes entry 0 and the old one entries 1 to 4, so the copy starts at 5. Its
  // four codes end at 8, where the link is the negated segment number, -2.
  const int firstNew = t.l_stip + 1;
  ASSERT_TRUE(ZNw4ForDopST(t, oldSeg, newSeg));
  EXPECT_TRUE(takeBoxes().empty());

  // On the line across end A counts as along the piece, across end B not.
  EXPECT_EQ(signSegs(), (std::vector<int>{2, 1, 3, 2, 1, 1}));
  // Nearer to A (60, 0) gets end 1; halfway and beyond gets end 2.
  EXPECT_EQ(arrowSegsAndEnds(), (std::vector<int>{21, 22, 22, 19}));
  EXPECT_EQ(t.idn[0].s, newSeg);
  EXPECT_EQ(t.idn[1].s, oldSeg);
  EXPECT_EQ(t.cms[0].s, newSeg);
  EXPECT_EQ(t.cms[1].s, oldSeg);

  // A fresh chain in order, the removed entry with it.
  EXPECT_EQ(chain(newSeg), (std::vector<std::int16_t>{912, 0, -950, 999}));
  EXPECT_EQ(chain(oldSeg), (std::vector<std::int16_t>{912, 0, -950, 999}));
  EXPECT_EQ(t.t4st[newSeg], firstNew);
  EXPECT_EQ(t.l_stip, firstNew + 3);
  EXPECT_EQ(t.wtip[firstNew + 3], -newSeg);
  EXPECT_EQ(chain(other), std::vector<std::int16_t>{951});
}

TEST_F(SignLanesSplit, AnEmptyChainMovesTheObjectsOnly) {
  ASSERT_TRUE(ZNw4ForDopST(t, oldSeg, newSeg));
  EXPECT_EQ(signSegs(), (std::vector<int>{2, 1, 3, 2, 1, 1}));
  EXPECT_EQ(t.t4st[newSeg], -1);
  EXPECT_EQ(t.l_stip, -1);
}

// The limits are tested before anything is changed: at most 50 codes, and more free entries than
// codes, so 10 codes need 11 free ones. A refused copy must leave pool, head and objects as they
// were.
TEST_F(SignLanesSplit, TooManyCodesOrAFullPoolRefuseBeforeAnythingMoves) {
  struct Case {
    int codes;
    int freeAfter;  // pool entries free before the copy
    int box;        // 0 done
    const char* text;
  } cases[] = {
      {50, 1000, 0, ""},
      {51, 1000, 55, "znman04-ZNw4ForDopST: l_n1s>=50"},
      {10, 11, 0, ""},
      {10, 10, 55, "znman04-ZNw4ForDopST: l_qws+l_n1s>=LUZEL"},
  };
  for (const Case& c : cases) {
    build();
    // The codes differ from one another because a repeated code is not appended, and the chain
    // would then be shorter than the case says.
    for (int i = 0; i < c.codes; ++i) ASSERT_TRUE(znAddStreetCode(t, oldSeg, static_cast<std::int16_t>(1000 + i)));
    // Leaves exactly freeAfter entries behind l_stip. The codes are stored before this jump, so
    // the old chain stays in the low entries.
    t.l_stip = kCodeEntries - 1 - c.freeAfter;
    const int stip = t.l_stip;
    const std::string what = std::to_string(c.codes) + " codes, " + std::to_string(c.freeAfter) + " free";
    EXPECT_EQ(ZNw4ForDopST(t, oldSeg, newSeg), c.box == 0) << what;
    if (c.box == 0) {
      EXPECT_TRUE(takeBoxes().empty()) << what;
      EXPECT_EQ(chain(newSeg).size(), static_cast<std::size_t>(c.codes)) << what;
      EXPECT_EQ(t.znak1[0].s, newSeg) << what;
    } else {
      expectBox(c.box, c.text, what);
      EXPECT_EQ(t.l_stip, stip) << what;
      EXPECT_EQ(t.t4st[newSeg], -1) << what;
      EXPECT_EQ(signSegs(), (std::vector<int>{1, 1, 3, 1, 1, 1})) << what;
      EXPECT_EQ(arrowSegsAndEnds(), (std::vector<int>{19, 19, 19, 19})) << what;
      EXPECT_EQ(t.idn[0].s, oldSeg) << what;
      EXPECT_EQ(t.cms[0].s, oldSeg) << what;
    }
  }
}

// The codes the sign editor gives, saved with the network, read back by
// the scene model.
TEST_F(SignLanes, TheSceneModelReadsTheExtraLaneCodes) {
  plantest::generatedScene(t);
  ASSERT_GE(t.l_st, 4);
  const LaneLasts none;
  // The lasts are read again for the second kind: 122 gives 910, and 118 after it gives 920 + 4 =
  // 924.
  for (int kind : {122, 118}) ASSERT_TRUE(znAddStreetCode(t, 1, znDopLaneTransition(kind, 1, znLaneLasts(t, 1))));
  ASSERT_TRUE(znAddStreetCode(t, 1, znDopLaneTransition(116, -1, none)));
  ASSERT_TRUE(znAddStreetCode(t, 2, znDopLaneTransition(111, -1, none)));
  ASSERT_TRUE(znAddStreetCode(t, 2, znDopLaneTransition(122, 1, none)));
  ASSERT_TRUE(ZNrepDopW4(t, 2, 910, 920));
  ASSERT_TRUE(ZNput999tip(t, 3));
  // Segment 4 gets its codes by the copy alone, so the comparison with the model covers a copied
  // chain too.
  ASSERT_TRUE(ZNw4ForDopST(t, 1, 4));
  ASSERT_EQ(chain(1), chain(4));

  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  ASSERT_EQ(model.l_st, t.l_st);
  // Segments count from 1. Both readers are asked the same ranges, first and last match apart, so
  // a difference in the walking direction would show.
  for (int i = 1; i <= t.l_st; ++i) {
    EXPECT_EQ(model.t4st[i], t.t4st[i]) << i;
    EXPECT_EQ(model.KVOchkW4last(i, 910, 939), znFindLastStreetCode(t, i, 910, 939)) << i;
    EXPECT_EQ(model.KVOchkW4last(i, -939, -910), znFindLastStreetCode(t, i, -939, -910)) << i;
    EXPECT_EQ(model.KVOchkW4(i, -949, -940), znFindStreetCode(t, i, -949, -940)) << i;
    EXPECT_EQ(model.KVOchkW4(i, 999, -1), znFindStreetCode(t, i, 999, -1)) << i;
  }
  EXPECT_EQ(model.KVOchkW4last(1, 910, 939), 924);
  EXPECT_EQ(model.KVOchkW4last(4, -939, -910), -916);
  EXPECT_EQ(model.KVOchkW4(2, -949, -940), -944);
  EXPECT_EQ(model.KVOchkW4(2, 920, -1), 920);
  EXPECT_EQ(model.KVOchkW4(3, 999, -1), 999);
  ASSERT_EQ(model.l_stip, t.l_stip);
  // Compares the pool entry by entry, links included, because equal search results alone could
  // hide a shifted or relinked chain.
  for (int k = 0; k <= t.l_stip; ++k) {
    EXPECT_EQ(model.wtip[k], t.wtip[k]) << k;
    EXPECT_EQ(model.stip[k], t.stip[k]) << k;
  }
}

}  // namespace
