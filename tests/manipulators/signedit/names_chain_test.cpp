// Street-name chains: how far a new name runs through junctions, the joints
// where a street would run into itself, the label settings the label
// dialog answers with and the name label of a segment.
#include <manipulators/SignNameChains.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osgText/Text>

#include <kvo/bytes.h>
#include <kvo/cp1251.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanRoadside.h>

#include "planedit_fixture.h"

namespace {

using namespace planedit;
using namespace signedit;

constexpr double kChainTestPi = 3.141592653589793;

class NameChainTest : public plantest::PlanTest {
 protected:
  // Starts a new name and searches its chain from seg.
  bool search(int seg) {
    ++t.l_stn;
    return ZNselfCross(t, chains, seg);
  }

  std::vector<int> marked() const {
    std::vector<int> out;
    for (int s = 1; s <= t.l_st; ++s)
      if (t.stid[s] == -2) out.push_back(s);
    return out;
  }

  // A segment leaving (x, y) in direction deg for len metres; reversed
  // runs towards (x, y) instead.
  int arm(double x, double y, double deg, double len, bool reversed = false) {
    const double ex = x + len * std::cos(deg * kChainTestPi / 180), ey = y + len * std::sin(deg * kChainTestPi / 180);
    return reversed ? addSegment(ex, ey, x, y) : addSegment(x, y, ex, ey);
  }

  NameChainState chains;
};

TEST_F(NameChainTest, AStreetGoesOnThroughAJunctionOnlyNearlyStraight) {
  struct Case {
    const char* what;
    bool fourWay;
    double bend;    // degrees off straight of the continuing segment
    bool reversed;  // the start segment runs towards the junction from its end 1
    bool goesOn;
    bool oppositeNamed = false;  // four-way: the straight-on segment has a name
  } cases[] = {
      {"three-way, 15 degrees", false, 15, false, true},
      {"three-way, 25 degrees", false, 25, false, false},
      {"three-way, 15 degrees, met at end 1", false, 15, true, true},
      {"four-way, 3 degrees", true, 3, false, true},
      {"four-way, 8 degrees", true, 8, false, false},
      {"four-way, 3 degrees, met at end 1", true, 3, true, true},
      {"four-way, 8 degrees, met at end 1", true, 8, true, false},
      {"four-way, straight on already named: into the right-hand side street", true, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.clearNetwork();
    t.clearNames();
    // Start segment 1 from the west into the junction at (100, 0); the
    // street's far end at segment 2 runs on into segment 3.
    const int start = c.reversed ? addSegment(100, 0, 0, 0) : addSegment(0, 0, 100, 0);
    const int on = arm(100, 0, c.bend, 100);
    const double ox = 100 + 100 * std::cos(c.bend * kChainTestPi / 180), oy = 100 * std::sin(c.bend * kChainTestPi / 180);
    const int further = arm(ox, oy, c.bend, 100);
    const int down = arm(100, 0, -90, 100);
    if (c.fourWay) arm(100, 0, 90, 100);
    ASSERT_TRUE(plMakeUref(t));
    if (c.oppositeNamed) t.stid[on] = 0;
    EXPECT_FALSE(search(start));
    const std::vector<int> expected = c.goesOn          ? std::vector<int>{start, on, further}
                                      : c.oppositeNamed ? std::vector<int>{start, down}
                                                        : std::vector<int>{start};
    EXPECT_EQ(marked(), expected);
    if (!c.oppositeNamed) {
      EXPECT_EQ(t.stid[down], -1);
    }
    // The chain's end is where the first direction ended: the start's free
    // end 1, or when the start meets the junction with its end 1, the far
    // segment's free end 2 (the start itself when the street stops there).
    EXPECT_EQ(t.stn1[0], c.reversed && c.goesOn ? -further : start);
    EXPECT_TRUE(chains.joints.empty());
    EXPECT_TRUE(takeBoxes().empty());
  }
}

TEST_F(NameChainTest, ARingIsNamedWholeAndANamedSegmentIsLeftAlone) {
  const int a = addSegment(0, 0, 100, 0), b = addSegment(100, 0, 100, 100), c = addSegment(100, 100, 0, 100),
            d = addSegment(0, 100, 0, 0);
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_FALSE(search(a));
  EXPECT_EQ(marked(), (std::vector<int>{a, b, c, d}));
  // Round from end 1: d, c, b, and then a again out of b's end 1.
  EXPECT_EQ(t.stn1[0], b);
  EXPECT_TRUE(chains.joints.empty());

  // The same ring closing at a junction on its side: the whole search
  // stops where the street meets its own start, the side street stays out.
  t.clearNetwork();
  t.clearNames();
  const int r1 = addSegment(0, 0, 50, 0), r2 = addSegment(50, 0, 100, 0), r3 = addSegment(100, 0, 100, 100),
            r4 = addSegment(100, 100, 0, 100), r5 = addSegment(0, 100, 0, 0), side = addSegment(50, 0, 50, -100);
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_FALSE(search(r1));
  EXPECT_EQ(marked(), (std::vector<int>{r1, r2, r3, r4, r5}));
  EXPECT_EQ(t.stid[side], -1);
  EXPECT_EQ(t.stn1[0], r2);
  EXPECT_TRUE(chains.joints.empty());

  for (int s = 1; s <= t.l_st; ++s) t.stid[s] = 0;
  t.stid[c] = -1;
  t.stn1[1] = 77;
  EXPECT_FALSE(search(a));
  EXPECT_EQ(marked(), std::vector<int>{});
  EXPECT_EQ(t.stid[a], 0);
  EXPECT_EQ(t.stn1[1], 77) << "a named start records no chain";
}

TEST_F(NameChainTest, AStreetComingBackToItsJunctionStopsBeforeIt) {
  // West arm 1 into the crossing at (100, 0), straight on east (2), round
  // a block (3, 4) and back into the crossing from the north (5); 6 south.
  const int west = addSegment(0, 0, 100, 0), east = addSegment(100, 0, 200, 0),
            up = addSegment(200, 0, 200, 100), back = addSegment(200, 100, 100, 100),
            north = addSegment(100, 100, 100, 0), south = addSegment(100, 0, 100, -100);
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_TRUE(search(west));
  EXPECT_EQ(marked(), (std::vector<int>{west, east, up, back}));
  EXPECT_EQ(t.stid[north], -1);
  EXPECT_EQ(t.stid[south], -1);
  ASSERT_EQ(chains.joints.size(), 1u);
  const StreetJoint& j = chains.joints[0];
  EXPECT_EQ(j.stcSeg1, north);
  EXPECT_EQ(j.stcEnd1, 1);
  EXPECT_EQ(j.stcSeg2, back);
  EXPECT_EQ(j.stcEnd2, 2);
  EXPECT_EQ(t.stn1[0], west);

  // A full continuation list keeps the joint out but still stops there.
  t.clearNames();
  chains.joints.assign(NameChainState::kJointCapacity - 2, StreetJoint{});
  EXPECT_TRUE(search(west));
  EXPECT_EQ(chains.stcLast(), NameChainState::kJointCapacity - 3);
  EXPECT_EQ(t.stid[north], -1);
}

TEST_F(NameChainTest, A950StreetKeepsTo950AndAnotherStopsWhereOneBegins) {
  // Crossing at (100, 0): west 1, east 2, north 3, south 4; segment 5
  // runs on from the west arm's far end.
  const int west = addSegment(0, 0, 100, 0), east = addSegment(100, 0, 200, 0),
            north = addSegment(100, 0, 100, 100), south = addSegment(100, 0, 100, -100),
            beyond = addSegment(-100, 0, 0, 0);
  ASSERT_TRUE(plMakeUref(t));
  ASSERT_TRUE(znAddStreetCode(t, west, 950));
  ASSERT_TRUE(znAddStreetCode(t, north, -950));
  ASSERT_TRUE(znAddStreetCode(t, beyond, 950));
  EXPECT_FALSE(search(west));
  EXPECT_EQ(marked(), (std::vector<int>{west, north, beyond})) << "the turn into the 950 street, not straight on";

  // The east street meets the 950 mark at the crossing: the whole search
  // ends there, its segment beyond the crossing is not reached either.
  for (int s = 1; s <= t.l_st; ++s) t.stid[s] = -1;
  const int further = addSegment(200, 0, 300, 0);
  ASSERT_TRUE(plMakeUref(t));
  EXPECT_FALSE(search(east));
  EXPECT_EQ(marked(), std::vector<int>{east});
  EXPECT_EQ(t.stid[further], -1);
  EXPECT_EQ(t.stn1[1], east);
  (void)south;
}

TEST_F(NameChainTest, AContradictoryNodeListEndsOnlyThatDirection) {
  // Three-way at (100, 0): 1 from the west, 2 straight on, 3 south; 4
  // runs on from 1's far end.
  const int west = addSegment(0, 0, 100, 0), on = addSegment(100, 0, 200, 0), south = addSegment(100, 0, 100, -100),
            beyond = addSegment(-100, 0, 0, 0);
  ASSERT_TRUE(plMakeUref(t));
  // Both ends of the straight-on segment list the start: no end to leave by.
  t.c2st[on] = t.c1st[on];
  EXPECT_FALSE(search(west));
  EXPECT_EQ(marked(), (std::vector<int>{west, beyond}));
  ASSERT_EQ(boxTexts.size(), 1u);
  EXPECT_EQ(boxTexts[0], "ZNman(F6_cross): not found kon for normal 4-usel (kon=2)");
  (void)south;

  // Four-way whose list names one segment twice: no opposite street.
  boxTexts.clear();
  t.clearNetwork();
  for (int s = 1; s <= 5; ++s) t.stid[s] = -1;
  const int w2 = addSegment(0, 0, 100, 0);
  addSegment(100, 0, 200, 0);
  addSegment(100, 0, 100, 100);
  addSegment(100, 0, 100, -100);
  const int b2 = addSegment(-100, 0, 0, 0);
  ASSERT_TRUE(plMakeUref(t));
  // The node's pair stays; its third member repeats one of them.
  const int k = t.c2st[w2];
  int d = 0, e = 0;
  ASSERT_TRUE(plFindUzelPair(t, 2, w2, &d, &e));
  for (int p = t.ubeg[k]; p <= t.uend[k]; ++p)
    if (t.uzel[p] != d && t.uzel[p] != e) t.uzel[p] = static_cast<std::int16_t>(d);
  EXPECT_FALSE(search(w2));
  EXPECT_EQ(marked(), (std::vector<int>{w2, b2}));
  ASSERT_EQ(boxTexts.size(), 1u);
  EXPECT_EQ(boxTexts[0], "ZNman(F6_cross): not found sosed for normal 4-usel (kon=2)");
}

TEST_F(NameChainTest, TheLabelDialogsAnswerSetsTheLabelSettings) {
  const auto answer = [](std::vector<std::int32_t> v) {
    std::string out;
    kvo::ByteWriter w(out);
    for (std::int32_t x : v) w.i32(x);
    return out;
  };
  struct Case {
    const char* what;
    bool write;
    std::string bytes;
    bool applied, kept;
    float minSize, maxSize;
    int every, alternate, fit, scheme;
  } cases[] = {
      {"missing", false, "", false, false, 5, 30, 1, 0, 1, 2},
      {"short", true, answer({8, 20, 0, 1, 0}).substr(0, 23), false, false, 5, 30, 1, 0, 1, 2},
      {"every second segment, no width limit", true, answer({8, 20, 0, 1, 0, 6}), true, true, 8, 20, 0, 1, 0, 7},
      {"both switches: the second wins", true, answer({3, 40, 1, 1, 1, 0}), true, true, 3, 40, 0, 1, 1, 1},
      {"neither switch, fit only when 1", true, answer({5, 30, 0, 0, 2, -1}), true, true, 5, 30, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignEditorState s;
    std::remove("kwb07.out");
    if (c.write) {
      ASSERT_TRUE(kvo::writeFileAtomic("kwb07.out", c.bytes));
    }
    znReadKwb07Result(s);
    EXPECT_EQ(s.znLabelMinSize, c.minSize);
    EXPECT_EQ(s.znLabelMaxSize, c.maxSize);
    EXPECT_EQ(s.znLabelEverySegment, c.every);
    EXPECT_EQ(s.znLabelAlternate, c.alternate);
    EXPECT_EQ(s.znLabelLimitByWidth, c.fit);
    EXPECT_EQ(s.znLabelColourScheme, c.scheme);
    EXPECT_EQ(kvo::fileExists("kwb07.out"), c.kept);
  }
}

class NameLabelTest : public NameChainTest {
 protected:
  void SetUp() override {
    NameChainTest::SetUp();
    parm.w_lane = 3.0f;
    parm.edgeWidth = 1.0;
    s.znLabelLimitByWidth = 0;
    names.stnmColourR = 1.0f;
    names.stnmColourG = 0.5f;
    // Name 0 is ten Cyrillic letters in the pool's own code page.
    addName(kvo::utf8ToCp1251("Фрунзенска"));
  }

  void addName(const std::string& bytes) {
    const int n = ++t.l_stn;
    for (char ch : bytes) t.stnm[++t.max_stnm] = ch;
    t.stn2[n] = static_cast<std::int16_t>(t.max_stnm);
  }

  // The one label under the root: its transform and its text.
  osg::MatrixTransform* label() const {
    return root->getNumChildren() == 1 ? dynamic_cast<osg::MatrixTransform*>(root->getChild(0)) : nullptr;
  }
  static const osgText::Text* textOf(osg::MatrixTransform* m) {
    const osg::Geode* g = m->getChild(0)->asGeode();
    return dynamic_cast<const osgText::Text*>(g->getDrawable(0));
  }

  Kvo1ParmClass parm;
  SignEditorState s;
  NameChainState names;
  osg::ref_ptr<osg::Group> root = new osg::Group;
  NameLabelContext ctx{t, parm, s, names, root.get()};
};

TEST_F(NameLabelTest, ALabelIsSizedToItsSegmentAndName) {
  struct Case {
    const char* what;
    double x1, x2;  // along y = 50
    int lanes;
    bool fit;
    float size, angle;
  } cases[] = {
      {"94 m, ten characters", 0, 94, 2, false, 10, 0},
      {"20 m: never below 5", 0, 20, 2, false, 5, 0},
      {"long: at most the largest size", 0, 1000, 2, false, 30, 0},
      {"limited to the road, 2 x 1 lane x 3 + 2 x 1", 0, 200, 1, true, 8, 0},
      {"a wide road does not limit", 0, 200, 5, true, 26.5625f, 0},
      {"drawn from east to west: turned to read", 94, 0, 2, false, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.clearNetwork();
    const int seg = addSegment(c.x1, 50, c.x2, 50, c.lanes);
    t.stid[seg] = 0;
    s.znLabelLimitByWidth = c.fit ? 1 : 0;
    root->removeChildren(0, root->getNumChildren());
    names.stnmChanged = 0;
    ASSERT_TRUE(ZNmodDrawText(ctx, seg, 0, 0, 0, 0));
    EXPECT_FLOAT_EQ(t.mn[seg].f, c.size);
    EXPECT_NEAR(std::fmod(t.mn[seg].a + 360.0, 360.0), c.angle, 1e-3);
    EXPECT_FLOAT_EQ(t.mn[seg].x, static_cast<float>((c.x1 + c.x2) / 2));
    EXPECT_FLOAT_EQ(t.mn[seg].y, 50);
    EXPECT_EQ(names.stnmChanged, 1);
    ASSERT_NE(label(), nullptr);
    EXPECT_EQ(label()->getName(), "_st_name");
    EXPECT_FLOAT_EQ(textOf(label())->getCharacterHeight(), c.size);
  }
}

TEST_F(NameLabelTest, CorrectionsGoIntoTheChosenSetAndTheTextIsTheNameInUtf8) {
  const int seg = addSegment(0, 0, 0, 94);  // northwards: a quarter turn
  t.stid[seg] = 0;
  names.stnmLabelSet = 1;
  ASSERT_TRUE(ZNmodDrawText(ctx, seg, 2, 3, -4, 10));
  EXPECT_EQ(t.mn[seg].f, -1.0f) << "the other set is kept";
  const LabelPlace& p = t.mw[seg];
  EXPECT_FLOAT_EQ(p.f, 12);
  EXPECT_NEAR(p.a, 100, 1e-4);
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_FLOAT_EQ(p.y, 43);

  ASSERT_NE(label(), nullptr);
  const osg::Matrix m = label()->getMatrix();
  EXPECT_NEAR(m.getTrans().x(), 3, 1e-4);
  EXPECT_NEAR(m.getTrans().y(), 43, 1e-4);
  EXPECT_NEAR(m.getTrans().z(), 100, 1e-4);
  // The text's x axis turned by 100 degrees.
  const osg::Vec3d xAxis = osg::Matrix::transform3x3(osg::Vec3d(1, 0, 0), m);
  EXPECT_NEAR(std::atan2(xAxis.y(), xAxis.x()) * 180 / kChainTestPi, 100, 1e-3);
  const osgText::Text* text = textOf(label());
  EXPECT_EQ(text->getText().createUTF8EncodedString(), "Фрунзенска");
  EXPECT_EQ(text->getColor(), osg::Vec4(1, 0.5f, 0, 1));
  EXPECT_EQ(text->getAlignment(), osgText::Text::CENTER_CENTER);
}

TEST_F(NameLabelTest, AnUnnamedSegmentOrAnEmptyNameGetsNoLabel) {
  const int seg = addSegment(0, 0, 94, 0);
  addName("");  // name 1 ends where name 0 ends: no characters
  struct Case {
    const char* what;
    int seg;
    std::int16_t name;
  } cases[] = {
      {"unnamed", seg, -1},
      {"marked by a search", seg, -2},
      {"empty name", seg, 1},
      {"name beyond the last", seg, 5},
      {"segment 0", 0, 0},
      {"beyond the last segment", seg + 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.stid[seg] = c.name;
    t.stid[seg + 1] = c.name;
    EXPECT_FALSE(ZNmodDrawText(ctx, c.seg, 0, 0, 0, 0));
    EXPECT_EQ(root->getNumChildren(), 0u);
    EXPECT_EQ(t.mn[seg].f, -1.0f);
    EXPECT_EQ(names.stnmChanged, 0);
  }
}

TEST_F(NameLabelTest, LabelsUseTheEditorsFontWhenItIsThere) {
  ASSERT_TRUE(kvo::makeDirs("_kvo_font"));
  if (!kvo::copyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "_kvo_font/arialcyr.ttf"))
    GTEST_SKIP() << "no system font to stand in";
  osg::ref_ptr<osg::MatrixTransform> m = znMakeTextLabel(1, 1, 1, 4, 0, 5, 6, 7, "x", "~lbl");
  const osgText::Font* font = textOf(m.get())->getFont();
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font, osgText::Font::getDefaultFont().get());
  EXPECT_EQ(m->getName(), "~lbl");
  EXPECT_NEAR(m->getMatrix().getTrans().z(), 7, 1e-6);
}

}  // namespace
