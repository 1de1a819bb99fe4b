// Centre-line stretches: the check and its preview, the cuts of one
// segment and of a stretch over several, the links they leave (compared
// with the topology the plan editor builds from the geometry alone), the
// refusals that must leave the tables untouched, and the network read back
// by the scene model.
#include <manipulators/SignCentreLines.h>

#include <algorithm>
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

// Each test starts from the same eight segments, numbered in the order SetUp adds them, so the
// pieces a cut creates are 9, 10 and so on. A negative link -n names the one segment that
// continues directly; a positive link picks a node list, uzel[ubeg..uend], holding the other
// segments that meet there.
class CentreLines : public PlanTest {
 protected:
  // A street along y = 0 in four segments of 200 m (the second drawn
  // backwards), a three-way node at x = 0 and a four-way node at x = 600:
  //   1 (0,0)-(200,0)   2 (400,0)-(200,0)   3 (400,0)-(600,0)
  //   4 (600,0)-(800,0) 5 (600,-200)-(600,0) 6 (600,0)-(600,200)
  //   7 (0,-200)-(0,0)  8 (0,0)-(0,200)
  void SetUp() override {
    PlanTest::SetUp();
    const double segs[][4] = {{0, 0, 200, 0},      {400, 0, 200, 0},  {400, 0, 600, 0},  {600, 0, 800, 0},
                              {600, -200, 600, 0}, {600, 0, 600, 200}, {0, -200, 0, 0}, {0, 0, 0, 200}};
    for (const auto& s : segs) addSegment(s[0], s[1], s[2], s[3]);
    ASSERT_TRUE(plMakeUref(t));
    // Segment 2 ends at x = 200, so its end 2 meets segment 1's end 2, and its end 1 at x = 400
    // meets segment 3. The stretches over several segments lean on this: a walk that took end 2 to
    // be followed by end 1 would go wrong at segment 2.
    ASSERT_EQ(t.c2st[1], -2);
    ASSERT_EQ(t.c2st[2], -1);
    ASSERT_EQ(t.c1st[2], -3);
    ASSERT_GT(t.c2st[3], 0);
    ASSERT_GT(t.c1st[1], 0);
  }

  // The segments met at each end, from the links and node lists.
  static std::vector<int> meets(const PlanTables& n, int seg, int end) {
    // The node list leaves out the segment asked about, and a link of 0 gives an empty result.
    // Sorting makes the order inside a node list irrelevant to the comparisons.
    const int c = end == 1 ? n.c1st[seg] : n.c2st[seg];
    std::vector<int> out;
    if (c < 0) out.push_back(-c);
    if (c > 0)
      for (int i = n.ubeg[c]; i <= n.uend[c]; ++i) out.push_back(n.uzel[i]);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The links must be those the plan editor builds from the end points.
  void expectTopologyOfGeometry(const std::string& what) {
    // The rebuild runs on a copy so that the links under test stay as the cut left them.
    // Neighbours are compared instead of raw link values, because the same network may number its
    // nodes differently.
    PlanTables fresh = t;
    ASSERT_TRUE(plMakeUref(fresh)) << what;
    for (int s = 1; s <= t.l_st; ++s)
      for (int e : {1, 2}) EXPECT_EQ(meets(t, s, e), meets(fresh, s, e)) << what << ": segment " << s << " end " << e;
  }
  std::vector<float> ends(int seg) const { return {t.x1st[seg], t.y1st[seg], t.x2st[seg], t.y2st[seg]}; }
  std::vector<std::int16_t> chain(int seg) {
    std::vector<std::int16_t> out;
    // The limits span the whole 16-bit range, so a negative code such as -921 is collected as well
    // as 1101 and 999. EXPECT is used because the fatal ASSERT form cannot stand in a function
    // that returns a value.
    EXPECT_TRUE(znCollectStreetCodes(t, seg, INT16_MIN, INT16_MAX, 1000, out));
    return out;
  }
  // Everything the change may touch, to see that a refusal touched nothing.
  std::string snapshot() const {
    // The signs' segment numbers are added to the street file's text because a cut can hand a sign
    // to another segment. l_znak1 is the index of the last sign, hence the <=.
    std::string s = makeStreetFile(t);
    for (int i = 0; i <= t.l_znak1; ++i) s += std::to_string(t.znak1[i].s) + ",";
    return s;
  }
  // When A and B are different segments, endA and endB name the ends that face each other along
  // the stretch. Mode 3 reads them differently: endB tells which side of A's pick is split off,
  // and the cases pass zeros for B's pick.
  static CentreStretch stretch(int segA, int endA, double ax, double ay, int segB, int endB, double bx, double by) {
    CentreStretch s;
    s.segA = segA;
    s.endA = endA;
    s.segB = segB;
    s.endB = endB;
    s.ax = static_cast<float>(ax);
    s.ay = static_cast<float>(ay);
    s.bx = static_cast<float>(bx);
    s.by = static_cast<float>(by);
    return s;
  }
};

TEST_F(CentreLines, TheCheckAnswersForEachKindOfStretch) {
  // Result 0 accepts, 2 means a named end faces away from the other pick, 3 that no run of direct
  // continuations joins A to B, and 4 that a pick is too close. The 10 m from 450 to 460 pass and
  // 9.9 m do not. From 100 on segment 1 to 500 on segment 3 the preview has three lines: 100 to
  // 200, the whole of segment 2, and 400 to 500.
  struct Case {
    const char* what;
    CentreStretch s;
    int result;
    int lines;  // in the preview
  } cases[] = {
      {"inside one segment", stretch(3, 1, 450, 0, 3, 2, 460, 0), 0, 1},
      {"one segment, 9.9 m", stretch(3, 1, 450, 0, 3, 2, 459.9, 0), 4, 0},
      {"over the backward segment", stretch(1, 2, 100, 0, 3, 1, 500, 0), 0, 3},
      {"the other way round", stretch(3, 1, 500, 0, 1, 2, 100, 0), 0, 3},
      {"directly continuing", stretch(1, 2, 100, 0, 2, 2, 300, 0), 0, 2},
      {"A's far end faces B", stretch(1, 1, 100, 0, 3, 1, 500, 0), 2, 0},
      {"through a junction", stretch(3, 2, 500, 0, 4, 1, 700, 0), 3, 0},
      {"B beyond A's other end", stretch(1, 2, 100, 0, 8, 1, 0, 100), 2, 0},
  };
  for (const Case& c : cases) {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::ref_ptr<osg::Group> select = new osg::Group;
    // The selection group is planted so that both outcomes show: an accepted stretch must replace
    // it by the preview, while a refused one must leave it as the root's single child.
    select->setName("st_select");
    root->addChild(select.get());
    EXPECT_EQ(ZNchkCenlin(t, root.get(), c.s, 1), c.result) << c.what;
    if (c.result != 0) {
      EXPECT_EQ(root->getNumChildren(), 1u) << c.what;
      continue;
    }
    ASSERT_EQ(root->getNumChildren(), 1u) << c.what << ": the selection replaced by the preview";
    const osg::Group* preview = root->getChild(0)->asGroup();
    EXPECT_EQ(preview->getName(), "tmp_cenlin");
    ASSERT_EQ(preview->getNumChildren(), static_cast<unsigned>(c.lines)) << c.what;
    EXPECT_EQ(preview->getChild(0)->getName(), "2^") << c.what << ": kind 1 previews in colour 2";
  }
  EXPECT_TRUE(takeBoxes().empty());

  // Another kind previews in colour 4.
  osg::ref_ptr<osg::Group> root = new osg::Group;
  // Child 1 is the line for the whole of segment 2, so the colour is checked on an inner line here
  // and on the first line above.
  ASSERT_EQ(ZNchkCenlin(t, root.get(), stretch(1, 2, 100, 0, 3, 1, 500, 0), 0), 0);
  EXPECT_EQ(root->getChild(0)->asGroup()->getChild(1)->getName(), "4^");
}

TEST_F(CentreLines, BrokenAndEndlessChainsAreRefusedWithTheirMessage) {
  // In the first case segment 1 still names 2, but 2 names 1 at neither end. In the second the
  // walk goes 1, 2, 1, 2 and never meets segment 3, so only a limit on the steps can end it.
  struct Case {
    const char* what;
    void (*damage)(PlanTables&);
    const char* text;
  } cases[] = {
      {"a continuation that does not point back", [](PlanTables& n) { n.c2st[2] = 0; }, "error-2 in cenlin chain"},
      {"a ring that never reaches B",
       [](PlanTables& n) {
         n.c1st[2] = -1;  // 1 and 2 point at each other at both ends
         n.c1st[1] = -2;
       },
       "too many steps in cenlin chain (stage 1)"},
  };
  for (const Case& c : cases) {
    PlanTables kept = t;
    c.damage(t);
    EXPECT_EQ(ZNchkCenlin(t, nullptr, stretch(1, 2, 100, 0, 3, 1, 500, 0), 1), 3) << c.what;
    EXPECT_EQ(takeBoxes(), std::vector<int>{55}) << c.what;
    EXPECT_NE(lastBoxText().find(c.text), std::string::npos) << c.what << ": " << lastBoxText();
    // Taken after the damage, so a difference can only come from ZNmodCenlin.
    const std::string before = snapshot();
    EXPECT_EQ(ZNmodCenlin(t, 0, stretch(1, 2, 100, 0, 3, 1, 500, 0), 2), 3) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
    // Empties the list of boxes; otherwise those of ZNmodCenlin would be counted with the next
    // case's check.
    takeBoxes();
    t = kept;
  }
}

TEST_F(CentreLines, ModeZeroCutsOutTheMiddleWhicheverPickComesFirst) {
  znAddStreetCode(t, 3, 1101);
  PlanTables start = t;
  std::vector<std::string> results;
  for (bool swapped : {false, true}) {
    // Both rounds start from the same tables, so the two street files can be compared as text at
    // the end.
    t = start;
    const CentreStretch s = swapped ? stretch(3, 1, 550, 0, 3, 2, 450, 0) : stretch(3, 1, 450, 0, 3, 2, 550, 0);
    ASSERT_EQ(ZNmodCenlin(t, 0, s, 2), 0);
    // Two cuts add two segments to the eight. Segment 3 keeps its number and the part at its end
    // 1, the middle becomes 9 and the part at end 2 becomes 10, even when the first pick is the
    // one at 550.
    ASSERT_EQ(t.l_st, 10);
    EXPECT_EQ(ends(3), (std::vector<float>{400, 0, 450, 0}));
    EXPECT_EQ(ends(9), (std::vector<float>{450, 0, 550, 0}));
    EXPECT_EQ(ends(10), (std::vector<float>{550, 0, 600, 0}));
    EXPECT_EQ(t.t2st[9], 2);
    EXPECT_EQ(t.t2st[3], 0);
    EXPECT_EQ(t.t2st[10], 0);
    for (int s2 : {9, 10}) EXPECT_EQ(chain(s2), std::vector<std::int16_t>{1101}) << s2;
    // The three pieces are chained by direct links in both directions: 3 to 9, 9 back to 3, 9 to
    // 10, and 10 back to 9.
    EXPECT_EQ((std::vector<int>{t.c2st[3], t.c1st[9], t.c2st[9], t.c1st[10]}), (std::vector<int>{-9, -3, -10, -9}));
    EXPECT_EQ(t.c2st[10], start.c2st[3]) << "the far piece keeps the node";
    expectTopologyOfGeometry(swapped ? "swapped" : "in order");
    results.push_back(makeStreetFile(t));
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_TRUE(takeBoxes().empty());

  // Mark 999: the middle keeps its kind and gets the mark, the others not.
  t = start;
  // A kind other than 0 is set first, so that keeping it can be told from resetting it. The mark
  // is not stored as a kind: it is added to the middle's codes, after the copied 1101.
  t.t2st[3] = 1;
  ASSERT_EQ(ZNmodCenlin(t, 0, stretch(3, 1, 450, 0, 3, 2, 550, 0), kMark999), 0);
  EXPECT_EQ(t.t2st[9], 1);
  EXPECT_EQ(chain(9), (std::vector<std::int16_t>{1101, 999}));
  EXPECT_EQ(chain(3), std::vector<std::int16_t>{1101});
  EXPECT_EQ(chain(10), std::vector<std::int16_t>{1101});
}

TEST_F(CentreLines, ModesOneAndThreeCutAtThePick) {
  // Mode 1 gives S the kind and keeps the part from A's pick towards B's. A pick at 420 lies 20 m
  // from the end at 400 and is cut there; one at 415 leaves only 15 m, so the whole segment takes
  // the kind. Mode 3 only splits: kind 2 is passed, yet both parts stay at 0.
  struct Case {
    const char* what;
    int mode;
    CentreStretch s;
    std::vector<float> kept, cut;  // ends of S, of the new segment (none: not cut)
    int keptKind;
  } cases[] = {
      {"mode 1 cuts off the far end's piece", 1, stretch(3, 1, 420, 0, 3, 2, 580, 0), {420, 0, 600, 0},
       {400, 0, 420, 0}, 2},
      {"mode 1 from the other side", 1, stretch(3, 1, 560, 0, 3, 2, 420, 0), {400, 0, 560, 0}, {560, 0, 600, 0}, 2},
      {"mode 1, A 15 m from the far end: whole", 1, stretch(3, 1, 415, 0, 3, 2, 580, 0), {400, 0, 600, 0}, {}, 2},
      {"mode 3 towards end 2", 3, stretch(3, 1, 500, 0, 3, 2, 0, 0), {400, 0, 500, 0}, {500, 0, 600, 0}, 0},
      {"mode 3 towards end 1", 3, stretch(3, 1, 500, 0, 3, 1, 0, 0), {500, 0, 600, 0}, {400, 0, 500, 0}, 0},
      {"mode 3 at a three-way node", 3, stretch(1, 1, 100, 0, 1, 1, 0, 0), {100, 0, 200, 0}, {0, 0, 100, 0}, 0},
  };
  const PlanTables start = t;
  for (const Case& c : cases) {
    t = start;
    const int S = c.s.segA;
    // Finds the end of S that passes to the new piece. In mode 1, an unchanged x1 means that end 2
    // was given up: kept 400 to 560 gives 2, kept 420 to 600 gives 1.
    const int old = c.mode == 3 ? c.s.endB : (c.kept[0] == t.x1st[S] ? 2 : 1);
    // Must be read before the cut, which gives this end of S a new link.
    const std::int16_t oldLink = old == 1 ? t.c1st[S] : t.c2st[S];
    ASSERT_EQ(ZNmodCenlin(t, c.mode, c.s, 2), 0) << c.what;
    EXPECT_EQ(ends(S), c.kept) << c.what;
    EXPECT_EQ(t.t2st[S], c.keptKind) << c.what;
    if (c.cut.empty()) {
      EXPECT_EQ(t.l_st, start.l_st) << c.what;
      continue;
    }
    ASSERT_EQ(t.l_st, start.l_st + 1) << c.what;
    const int T = t.l_st;
    EXPECT_EQ(ends(T), c.cut) << c.what;
    EXPECT_EQ(t.t2st[T], 0) << c.what << ": the piece cut off keeps the old kind";
    EXPECT_EQ(old == 1 ? t.c1st[T] : t.c2st[T], oldLink) << c.what << ": it takes the end's link";
    expectTopologyOfGeometry(c.what);
  }
  // At the three-way node both other segments now name the new one.
  EXPECT_EQ(meets(t, 7, 2), (std::vector<int>{8, 9}));
  EXPECT_EQ(meets(t, 8, 1), (std::vector<int>{7, 9}));
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(CentreLines, AStretchOverSeveralSegments) {
  ASSERT_TRUE(znAddStreetCode(t, 1, 1101));
  ASSERT_TRUE(znAddStreetCode(t, 3, -921));
  // A sign on the piece that goes to the stretch, one on the piece that stays.
  t.l_znak1 = 1;
  t.znak1[0].x = 150;
  t.znak1[0].s = 1;
  t.znak1[1].x = 50;
  t.znak1[1].s = 1;
  const PlanTables start = t;
  // int{} gives both list elements the same type, which the braced list of the loop needs.
  for (int kind : {3, int{kMark999}}) {
    t = start;
    ASSERT_EQ(ZNmodCenlin(t, 0, stretch(1, 2, 100, 0, 3, 1, 500, 0), kind), 0) << kind;
    ASSERT_EQ(t.l_st, 10);
    EXPECT_EQ(ends(1), (std::vector<float>{0, 0, 100, 0}));
    EXPECT_EQ(ends(9), (std::vector<float>{100, 0, 200, 0}));
    EXPECT_EQ(ends(3), (std::vector<float>{500, 0, 600, 0}));
    EXPECT_EQ(ends(10), (std::vector<float>{400, 0, 500, 0}));
    // 999 does not fit the 8-bit kind, and the mark leaves the kinds alone, so 0 is expected for
    // it.
    const std::int8_t k = kind == kMark999 ? 0 : kind;
    // Listed in the order met along the street: the part of 1 that stays, the three pieces of the
    // stretch, then the part of 3 that stays. Here the new segments 9 and 10 lie inside the
    // stretch, while 1 and 3 keep their outer parts.
    EXPECT_EQ((std::vector<int>{t.t2st[1], t.t2st[9], t.t2st[2], t.t2st[10], t.t2st[3]}),
              (std::vector<int>{0, k, k, k, 0}))
        << kind;
    const std::vector<std::int16_t> mark =
        kind == kMark999 ? std::vector<std::int16_t>{999} : std::vector<std::int16_t>{};
    auto with = [&](std::vector<std::int16_t> v) {
      v.insert(v.end(), mark.begin(), mark.end());
      return v;
    };
    EXPECT_EQ(chain(9), with({1101})) << kind;
    EXPECT_EQ(chain(2), with({})) << kind;
    EXPECT_EQ(chain(10), with({-921})) << kind;
    EXPECT_EQ(chain(1), std::vector<std::int16_t>{1101}) << kind;
    // The sign at x = 150 lies on the part from 100 to 200 and follows it to segment 9; the one at
    // x = 50 stays with segment 1.
    EXPECT_EQ(t.znak1[0].s, 9) << kind;
    EXPECT_EQ(t.znak1[1].s, 1) << kind;
    expectTopologyOfGeometry(kind == 3 ? "kind 3" : "mark 999");
  }
  EXPECT_TRUE(takeBoxes().empty());

  // Two directly continuing segments.
  t = start;
  // Segment 2 runs backwards, so its new piece goes from 300 to 200 and the two new pieces meet
  // end 2 to end 2. Both links to check are therefore c2st.
  ASSERT_EQ(ZNmodCenlin(t, 1, stretch(1, 2, 100, 0, 2, 2, 300, 0), 1), 0);
  EXPECT_EQ(ends(9), (std::vector<float>{100, 0, 200, 0}));
  EXPECT_EQ(ends(10), (std::vector<float>{300, 0, 200, 0}));
  EXPECT_EQ((std::vector<int>{t.c2st[9], t.c2st[10]}), (std::vector<int>{-10, -9}));
  expectTopologyOfGeometry("directly continuing");

  // Mode 2 only gives segment A the kind.
  t = start;
  // Segment B is 0 and the picks are zeros, which mode 2 must accept.
  ASSERT_EQ(ZNmodCenlin(t, 2, stretch(2, 1, 0, 0, 0, 0, 0, 0), 3), 0);
  EXPECT_EQ(t.t2st[2], 3);
  EXPECT_EQ(t.l_st, start.l_st);
}

// Every refusal is decided before anything changes.
TEST_F(CentreLines, RefusalsLeaveTheTablesAsTheyWere) {
  // The limits are tried from both sides where it matters: 4995 segments are refused and 4994
  // still take one more. Segment 4 lies past the four-way node at x = 600, which no direct link
  // crosses, so that stretch gives 3 without a box. A null prepare means the street as SetUp made
  // it.
  struct Case {
    const char* what;
    int mode;
    CentreStretch s;
    int kind;
    void (*prepare)(PlanTables&);
    int result;
    std::vector<int> boxes;
  } cases[] = {
      {"mode 0, a pick at an end", 0, stretch(3, 1, 400.5, 0, 3, 2, 550, 0), 2, nullptr, 4, {}},
      {"mode 0, a pick near end 2", 0, stretch(3, 1, 450, 0, 3, 2, 595, 0), 2, nullptr, 4, {}},
      {"mode 0, picks 9 m apart", 0, stretch(3, 1, 450, 0, 3, 2, 459, 0), 2, nullptr, 4, {}},
      {"mode 1, picks 50 m apart", 1, stretch(3, 1, 450, 0, 3, 2, 500, 0), 2, nullptr, 4, {}},
      {"mode 3, 9 m from an end", 3, stretch(3, 1, 591, 0, 3, 2, 0, 0), 2, nullptr, 4, {}},
      {"several, A at the facing end", 0, stretch(1, 2, 195, 0, 3, 1, 500, 0), 2, nullptr, 4, {}},
      {"the chain breaks after the backward segment", 0, stretch(1, 2, 100, 0, 4, 1, 700, 0), 2, nullptr, 3, {}},
      {"4995 segments", 0, stretch(3, 1, 450, 0, 3, 2, 550, 0), 2, [](PlanTables& n) { n.l_st = 4995; }, 1, {}},
      {"4994 segments are enough", 3, stretch(3, 1, 500, 0, 3, 2, 0, 0), 2, [](PlanTables& n) { n.l_st = 4994; },
       0, {}},
      {"more than 50 codes to copy", 0, stretch(1, 2, 100, 0, 3, 1, 500, 0), 2,
       [](PlanTables& n) {
         // 51 codes are one more than may be copied to the new piece of segment 3.
         for (int c = 1; c <= 51; ++c) znAddStreetCode(n, 3, static_cast<std::int16_t>(3000 + c));
       },
       1, {55}},
      {"997 where 999 goes", 0, stretch(1, 2, 100, 0, 3, 1, 500, 0), kMark999,
       [](PlanTables& n) { znAddStreetCode(n, 2, 997); }, 1, {215}},
      {"a full code pool", 1, stretch(3, 1, 420, 0, 3, 2, 580, 0), 2,
       [](PlanTables& n) {
         znAddStreetCode(n, 3, 1101);
         n.l_stip = kCodeEntries - 2;  // one entry short of the copy
       },
       1, {55}},
      {"no such segment", 0, stretch(3, 1, 450, 0, 99, 2, 550, 0), 2, nullptr, 3, {55}},
      {"no such mode", 4, stretch(3, 1, 450, 0, 3, 2, 550, 0), 2, nullptr, 3, {55}},
  };
  const PlanTables start = t;
  for (const Case& c : cases) {
    t = start;
    if (c.prepare) c.prepare(t);
    // Taken after prepare, so what the case itself set up does not count as a change.
    const std::string before = snapshot();
    const int last = t.l_st, lastCode = t.l_stip;
    EXPECT_EQ(ZNmodCenlin(t, c.mode, c.s, c.kind), c.result) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(t.l_st, last + 1) << c.what;
      continue;
    }
    EXPECT_EQ(t.l_st, last) << c.what;
    EXPECT_EQ(t.l_stip, lastCode) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
}

TEST_F(CentreLines, ACutPieceKeepsTheStreetsName) {
  // Name 0 runs from segment 1's end 1 to segment 3's end 2.
  t.l_stn = 0;
  // The sign carries the end: 1 stands for end 1 of segment 1, and -3 would be end 2 of segment 3.
  // l_stn is the index of the last name, so 0 means one name.
  t.stn1[0] = 1;
  for (int s : {1, 2, 3}) t.stid[s] = 0;
  const PlanTables start = t;
  // chainEnd follows the piece that holds the old end at x = 0. Splitting off towards end 1 gives
  // that end to 9; splitting towards end 2, or cutting out the middle, leaves it with segment 1.
  struct Case {
    const char* what;
    int mode;
    CentreStretch s;
    std::int16_t chainEnd;
  } cases[] = {
      {"the far piece of the chain's end", 3, stretch(1, 1, 100, 0, 1, 1, 0, 0), 9},
      {"the near piece", 3, stretch(1, 1, 100, 0, 1, 2, 0, 0), 1},
      {"the middle cut out", 0, stretch(1, 1, 50, 0, 1, 2, 150, 0), 1},
  };
  for (const Case& c : cases) {
    t = start;
    ASSERT_EQ(ZNmodCenlin(t, c.mode, c.s, 1), 0) << c.what;
    for (int s = 9; s <= t.l_st; ++s) EXPECT_EQ(t.stid[s], 0) << c.what << ": segment " << s;
    EXPECT_EQ(t.stn1[0], c.chainEnd) << c.what;
  }
  // A chain ending at end 2 follows the piece that takes end 2.
  t = start;
  t.stn1[0] = -3;
  ASSERT_EQ(ZNmodCenlin(t, 0, stretch(3, 1, 450, 0, 3, 2, 550, 0), 1), 0);
  EXPECT_EQ(t.stn1[0], -10);
}

TEST_F(CentreLines, TheLineShownAloneOrHeld) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  // With 1 as the second argument the line is only returned, not hung under the root, so the
  // ref_ptr here is what keeps it alive. With 0 it is attached as well as returned.
  osg::ref_ptr<osg::MatrixTransform> held = ZNshowLine(root.get(), 1, 3, 0.5, 0, 0, 10, 0);
  EXPECT_EQ(root->getNumChildren(), 0u);
  EXPECT_EQ(held->getName(), "tmp_show_line");
  ASSERT_EQ(held->getNumChildren(), 1u);
  EXPECT_EQ(held->getChild(0)->getName(), "3^");
  osg::ref_ptr<osg::MatrixTransform> shown = ZNshowLine(root.get(), 0, 3, 0.5, 0, 0, 10, 0);
  ASSERT_EQ(root->getNumChildren(), 1u);
  EXPECT_EQ(root->getChild(0), shown.get());
}

// The cut network saved by the plan editor and read by the scene model.
TEST_F(CentreLines, TheSceneModelReadsTheCutNetwork) {
  ASSERT_TRUE(znAddStreetCode(t, 1, 1101));
  ASSERT_EQ(ZNmodCenlin(t, 0, stretch(1, 2, 100, 0, 3, 1, 500, 0), kMark999), 0);
  ASSERT_EQ(ZNmodCenlin(t, 0, stretch(4, 1, 650, 0, 4, 2, 750, 0), 2), 0);
  ASSERT_EQ(ZNmodCenlin(t, 3, stretch(7, 2, 0, -100, 7, 1, 0, 0), 0), 0);
  // 8 segments, plus 9 and 10 from the stretch over 1 to 3, 11 and 12 from cutting the middle out
  // of 4, and 13 from splitting 7.
  ASSERT_EQ(t.l_st, 13);

  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  ASSERT_EQ(model.l_st, t.l_st);
  for (int i = 1; i <= t.l_st; ++i) {
    EXPECT_EQ((std::vector<float>{model.x1st[i], model.y1st[i], model.x2st[i], model.y2st[i]}), ends(i)) << i;
    EXPECT_EQ(model.t2st[i], t.t2st[i]) << i;
    EXPECT_EQ(model.c1st[i], t.c1st[i]) << i;
    EXPECT_EQ(model.c2st[i], t.c2st[i]) << i;
    // Both searches get the same arguments, so they must agree on segments without the code as
    // well as on those that have it.
    EXPECT_EQ(model.KVOchkW4(i, 999, -1), znFindStreetCode(t, i, 999, -1)) << i;
    EXPECT_EQ(model.KVOchkW4(i, 1101, -1), znFindStreetCode(t, i, 1101, -1)) << i;
  }
  ASSERT_EQ(model.l_uzel, t.l_uzel);
  for (int k = 1; k <= t.l_uzel; ++k) EXPECT_EQ(model.uzel[k], t.uzel[k]) << k;
  // The loop shows only that the two sides agree; these fixed values also rule out that both lost
  // the codes or the kind. Segment 11 is the middle of segment 4, from 650 to 750.
  EXPECT_EQ(model.KVOchkW4(9, 999, -1), 999);
  EXPECT_EQ(model.KVOchkW4(9, 1101, -1), 1101);
  EXPECT_EQ(model.t2st[11], 2);
}

}  // namespace
