// The street-naming steps: F6 starting the naming (bars, the next chain,
// the full chain table), F6 wiping every name behind its question, and
// F10 writing the names along their chains by the label rule, with the
// walk through joints and junctions and the tables as they were after it.
#include <manipulators/SignStreetLabels.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>

#include "planedit_fixture.h"
#include "sign_context_fixture.h"

namespace {

using namespace planedit;
using namespace signedit;

struct StLabelsDrawn {
  float size, x, y, angle;
  osg::Vec4 colour;
};

class StreetLabels : public signtest::SignContextTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    parm.w_lane = 3.0f;
    parm.edgeWidth = 1.0;
    s.znLabelLimitByWidth = 0;
    m.parm = &parm;
    root->addChild(models.get());
    writeOriginModel();
  }

  // A new name; its number.
  int addName(const std::string& text) {
    const int n = ++t.l_stn;
    for (char ch : text) t.stnm[++t.max_stnm] = ch;
    t.stn2[n] = static_cast<std::int16_t>(t.max_stnm);
    return n;
  }

  // A straight street along y = 0 of segments of the given lengths, each
  // joined to the next; its segments.
  std::vector<int> street(const std::vector<double>& lengths, double x0 = 0) {
    std::vector<int> out;
    double x = x0;
    for (double len : lengths) {
      out.push_back(addSegment(x, 0, x + len, 0));
      x += len;
    }
    return out;
  }

  // Names segs with name n, the chain starting at the first and leaving
  // it through its end 2.
  void nameChain(int n, const std::vector<int>& segs) {
    for (int seg : segs) t.stid[seg] = static_cast<std::int16_t>(n);
    t.stn1[n] = static_cast<std::int16_t>(segs.front());
  }

  int countNamed(osg::Group* g, const std::string& name) const {
    int n = 0;
    for (unsigned i = 0; i < g->getNumChildren(); ++i) n += g->getChild(i)->getName() == name;
    return n;
  }

  // The street-name labels under the root, west to east.
  std::vector<StLabelsDrawn> labels() const {
    std::vector<StLabelsDrawn> out;
    for (unsigned i = 0; i < root->getNumChildren(); ++i) {
      auto* mt = dynamic_cast<osg::MatrixTransform*>(root->getChild(i));
      if (!mt || mt->getName() != "_st_name") continue;
      const auto* text = dynamic_cast<const osgText::Text*>(mt->getChild(0)->asGeode()->getDrawable(0));
      const osg::Vec3d x = osg::Matrix::transform3x3(osg::Vec3d(1, 0, 0), mt->getMatrix());
      out.push_back({text->getCharacterHeight(), static_cast<float>(mt->getMatrix().getTrans().x()),
                     static_cast<float>(mt->getMatrix().getTrans().y()),
                     static_cast<float>(std::atan2(x.y(), x.x()) * 180 / 3.141592653589793), text->getColor()});
    }
    std::sort(out.begin(), out.end(), [](const StLabelsDrawn& a, const StLabelsDrawn& b) { return a.x < b.x; });
    return out;
  }
  // The label centres' x, west to east.
  std::vector<float> labelXs() const {
    std::vector<float> out;
    for (const StLabelsDrawn& l : labels()) out.push_back(l.x);
    return out;
  }

  static void writeOriginModel() {
    ASSERT_TRUE(kvo::makeDirs("_kvo_data"));
    osg::ref_ptr<osg::Geode> g = new osg::Geode;
    g->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1.0f)));
    ASSERT_TRUE(osgDB::writeNodeFile(*g, "_kvo_data/X-zero.ive"));
  }

  Kvo1ParmClass parm;
};

// The label size on a 100 m segment: "Lenina" is six characters, 3.84 m of
// street a metre of size, after the 30 m margin.
constexpr float kStL100 = (100.0f - 30.0f) / 3.84f;

TEST_F(StreetLabels, F6StartsNamingFromTheFirstUnnamedSegment) {
  struct Case {
    const char* what;
    bool allNamed;
    int chainsBefore;
    int mode, chainsAfter, redBars;
    std::vector<int> boxes;
  } cases[] = {
      {"every segment named: straight to the labels", true, 0, 9, 1, 0, {}},
      {"an unnamed street: its chain is searched", false, 0, 8, 1, 2, {}},
      {"the chain table is full", false, 1000, 0, 1000, 0, {29}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    t.clearNames();
    models->removeChildren(0, models->getNumChildren());
    const int named = addSegment(0, 100, 100, 100);
    const std::vector<int> a = street({100, 100});
    ASSERT_TRUE(plMakeUref(t));
    nameChain(addName("Lenina"), {named});
    if (k.allNamed) nameChain(addName("Mira"), a);
    // A full table is one of names: each number has its end.
    for (; t.l_stn < k.chainsBefore; ++t.l_stn) t.stn2[t.l_stn + 1] = static_cast<std::int16_t>(t.max_stnm);
    w.names.joints.assign(3, StreetJoint{});
    s.znMode = 0;
    znNamingStart(c);
    EXPECT_EQ(s.znMode, k.mode);
    EXPECT_EQ(s.znStreetNameSel, k.allNamed ? 1 : 0);
    EXPECT_EQ(t.l_stn, k.chainsAfter);
    EXPECT_EQ(countNamed(models.get(), "2^"), k.allNamed ? 3 : 1) << "a yellow bar over every named segment";
    EXPECT_EQ(countNamed(models.get(), "1^"), k.redBars);
    const bool searched = k.mode == 8;
    EXPECT_EQ(t.stid[a[0]], k.allNamed ? 1 : searched ? -2 : -1);
    EXPECT_EQ(t.stid[a[1]], k.allNamed ? 1 : searched ? -2 : -1);
    EXPECT_EQ(w.names.joints.size(), k.allNamed ? 3u : 0u);
    EXPECT_EQ(takeBoxes(), k.boxes);
    if (!k.boxes.empty()) {
      EXPECT_NE(lastBoxText().find(" (kvo_znman)"), std::string::npos);
    }
    boxTexts.clear();
  }
}

// A naming left before its name was typed (F6, then F6 answered no): the
// street-name file saved is the one saved before it began, and the next
// naming takes the same number again, so no number without a name stands
// between two names.
TEST_F(StreetLabels, ANamingLeftUnfinishedIsNotSavedAndItsNumberIsTakenAgain) {
  const int named = addSegment(0, 100, 100, 100);
  const std::vector<int> a = street({100, 100});
  ASSERT_TRUE(plMakeUref(t));
  nameChain(addName("Lenina"), {named});
  const std::string before = makeStnmFile(t);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    s.znMode = 0;
    znNamingStart(c);
    ASSERT_EQ(s.znMode, 8);
    EXPECT_EQ(t.l_stn, 1) << "the next number, the same each time";
    EXPECT_EQ(t.stid[a[0]], kNamingMark);
    EXPECT_EQ(makeStnmFile(t), before);
    answer = 0;
    znNamingReset(c);
    EXPECT_EQ(takeBoxes(), std::vector<int>{39});
    EXPECT_EQ(makeStnmFile(t), before);
  }
}

TEST_F(StreetLabels, F6InMode8WipesEveryNameOnlyOnYes) {
  for (int yes = 0; yes <= 1; ++yes) {
    SCOPED_TRACE(yes ? "yes" : "no");
    t.clearNetwork();
    t.clearNames();
    root->removeChildren(1, root->getNumChildren() - 1);
    models->removeChildren(0, models->getNumChildren());
    const std::vector<int> a = street({100, 100});
    const int other = addSegment(0, 100, 100, 100);
    ASSERT_TRUE(plMakeUref(t));
    nameChain(addName("Lenina"), a);
    t.stid[other] = -2;
    w.names.joints.assign(1, StreetJoint{});
    s.znStreetNameSel = 1;
    models->addChild(znMakeLineGeode(1, 1.5, 0, 0, 1, 1).get());
    models->addChild(znMakeLineGeode(2, 1.5, 0, 0, 1, 1).get());
    root->addChild(ZNdrawText(nullptr, 1, 1, 0, 5, 0, 0, 0, "x", "_st_name").get());
    answer = yes;
    s.znMode = 8;
    znNamingReset(c);
    EXPECT_EQ(takeBoxes(), std::vector<int>{39});
    EXPECT_EQ(s.znMode, 0);
    EXPECT_EQ(models->getNumChildren(), 0u) << "the bars go in either case";
    EXPECT_EQ(countNamed(root.get(), "_st_name"), yes ? 0 : 1);
    EXPECT_EQ(t.l_stn, yes ? -1 : 0);
    EXPECT_EQ(t.max_stnm, yes ? -1 : 5);
    EXPECT_EQ(t.stn1[0], yes ? -1 : a[0]);
    EXPECT_EQ(t.stn2[0], yes ? -1 : 5);
    EXPECT_EQ(t.stnm[0], yes ? '\0' : 'L');
    EXPECT_EQ(t.stid[a[1]], yes ? -1 : 0);
    EXPECT_EQ(t.stid[other], yes ? -1 : -2);
    EXPECT_EQ(w.names.joints.size(), yes ? 0u : 1u);
    EXPECT_EQ(s.znStreetNameSel, yes ? 0 : 1);
  }

  // No segments at all: nothing to ask about.
  t.clearNetwork();
  s.znMode = 8;
  znNamingReset(c);
  EXPECT_TRUE(takeBoxes().empty());
  EXPECT_EQ(s.znMode, 0);
}

TEST_F(StreetLabels, F10WithoutNamesPutsTheOriginMarkerAndClearsTheMarks) {
  for (const bool model : {true, false}) {
    SCOPED_TRACE(model ? "origin model there" : "origin model missing");
    std::remove("_kvo_data/X-zero.ive");
    if (model) writeOriginModel();
    root->removeChildren(1, root->getNumChildren() - 1);
    for (const char* mark : {"^~", "<~", "^~"}) {
      osg::ref_ptr<osg::MatrixTransform> n = new osg::MatrixTransform;
      n->setName(mark);
      root->addChild(n.get());
    }
    models->addChild(znMakeLineGeode(2, 1.5, 0, 0, 1, 1).get());
    // The label dialog answered: alternate segments, colour scheme 4.
    std::string answerBytes;
    kvo::ByteWriter bw(answerBytes);
    for (std::int32_t v : {6, 25, 0, 1, 0, 3}) bw.i32(v);
    ASSERT_TRUE(kvo::writeFileAtomic("kwb07.out", answerBytes));
    s.znMode = 9;
    znMapLabels(c);
    EXPECT_EQ(s.znMode, 10);
    EXPECT_EQ(s.znLastMode, 9);
    EXPECT_EQ(countNamed(root.get(), "^~") + countNamed(root.get(), "<~"), 0);
    EXPECT_EQ(countNamed(models.get(), "2^"), 0);
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(s.znLabelAlternate, 1);
    EXPECT_EQ(s.znLabelColourScheme, 4);
    EXPECT_EQ(countNamed(root.get(), "xzero^"), model ? 1 : 0);
    if (model) {
      for (unsigned i = 0; i < root->getNumChildren(); ++i)
        if (root->getChild(i)->getName() == "xzero^") {
          EXPECT_NEAR(static_cast<osg::MatrixTransform*>(root->getChild(i))->getMatrix().getTrans().z(), 100, 1e-9);
          root->removeChild(i);
        }
      EXPECT_TRUE(boxTexts.empty());
    } else {
      ASSERT_EQ(boxTexts.size(), 1u);
      EXPECT_EQ(boxTexts[0], "Cannot attach X-zero.ive");
    }
    takeBoxes();
    boxTexts.clear();
  }
}

TEST_F(StreetLabels, TheLabelRuleAlongOneStreet) {
  struct Case {
    const char* what;
    std::vector<double> lengths;
    bool every, alternate;
    std::vector<int> labelled;     // segments (1-based along the street)
    std::vector<float> sizes;
    int redBars = 0;
    int suppressed = 0;            // segment whose slot 1 holds -2
    int inList = 0;                // segment in the continuation list
    int keptSlot1 = 0;             // segment whose slot 1 holds a hand-moved label
    bool limitToWidth = false;
  } cases[] = {
      {"every segment", {100, 100, 100}, true, false, {1, 2, 3}, {kStL100, kStL100, kStL100}},
      {"alternate segments: every second one", {100, 100, 100, 100}, false, true, {1, 3}, {kStL100, kStL100}},
      {"alternate, odd count: the last one too", {100, 100, 100}, false, true, {1, 3}, {kStL100, kStL100}},
      {"neither: the chain's first and last segments", {100, 100, 100}, false, false, {1, 3}, {kStL100, kStL100}},
      {"one segment too short for its name: the minimum and a red bar", {40}, true, false, {1}, {5}, 1},
      {"a short segment inside the street is passed over", {100, 40, 100}, true, false, {1, 3}, {kStL100, kStL100}},
      {"a short segment at a joint: sized without the margin",
       {100, 40, 100}, true, false, {1, 2, 3}, {kStL100, 40 / 3.84f, kStL100}, 0, 0, 2},
      {"slot 1 at -2 suppresses that label", {100, 100, 100}, true, false, {1, 3}, {kStL100, kStL100}, 0, 2},
      {"a hand-moved slot-1 label is drawn where it was", {100, 100, 100}, true, false, {1, 2, 3},
       {kStL100, 12, kStL100}, 0, 0, 0, 2},
      {"limited to the street's width, 2 x 2 x 3 + 2", {100}, true, false, {1}, {14}, 0, 0, 0, 0, true},
      {"long segments: at most the largest size", {300, 300}, true, false, {1, 2}, {30, 30}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.clearNetwork();
    t.clearNames();
    root->removeChildren(1, root->getNumChildren() - 1);
    models->removeChildren(0, models->getNumChildren());
    w.names.joints.clear();
    const std::vector<int> segs = street(k.lengths);
    ASSERT_TRUE(plMakeUref(t));
    nameChain(addName("Lenina"), segs);
    s.znLabelEverySegment = k.every;
    s.znLabelAlternate = k.alternate;
    s.znLabelLimitByWidth = k.limitToWidth;
    if (k.suppressed) t.mn[segs[k.suppressed - 1]].f = -2;
    if (k.inList) w.names.joints.push_back({static_cast<std::int16_t>(segs[k.inList - 1]), 1, 0, 0});
    if (k.keptSlot1) t.mn[segs[k.keptSlot1 - 1]] = {12, 0, 150, 7};
    s.znMode = 9;
    znMapLabels(c);
    std::vector<float> xs, expectedXs;
    for (std::size_t i = 0; i < k.labelled.size(); ++i) {
      const int seg = segs[k.labelled[i] - 1];
      expectedXs.push_back((t.x1st[seg] + t.x2st[seg]) / 2);
    }
    EXPECT_EQ(labelXs(), expectedXs);
    const std::vector<StLabelsDrawn> drawn = labels();
    for (std::size_t i = 0; i < drawn.size() && i < k.sizes.size(); ++i) {
      EXPECT_FLOAT_EQ(drawn[i].size, k.sizes[i]) << "label " << i;
      EXPECT_NEAR(drawn[i].angle, 0, 1e-3);
      EXPECT_EQ(drawn[i].colour, osg::Vec4(1, 1, 0, 1)) << "scheme 2, yellow";
      const int seg = segs[k.labelled[i] - 1];
      EXPECT_FLOAT_EQ(t.mn[seg].f, k.sizes[i]) << "slot 1 keeps what was drawn";
      EXPECT_FLOAT_EQ(t.mn[seg].x, drawn[i].x);
    }
    EXPECT_EQ(countNamed(models.get(), "1^"), k.redBars);
    if (k.suppressed) {
      EXPECT_EQ(t.mn[segs[k.suppressed - 1]].f, -2);
    }
    for (const StLabelsDrawn& l : drawn) EXPECT_EQ(l.y, k.keptSlot1 && l.x == 150 ? 7 : 0);
    EXPECT_TRUE(takeBoxes().empty());
  }
}

TEST_F(StreetLabels, TheWalkGoesThroughCrossingsAndStopsWhereFiveMeet) {
  for (const bool fiveWay : {false, true}) {
    SCOPED_TRACE(fiveWay ? "five segments meet" : "a four-way crossing");
    t.clearNetwork();
    t.clearNames();
    root->removeChildren(1, root->getNumChildren() - 1);
    // West and east named, met at (100, 0) by unnamed north and south
    // arms (and a fifth, north-east).
    const int west = addSegment(0, 0, 100, 0), east = addSegment(100, 0, 200, 0);
    addSegment(100, 0, 100, 100);
    addSegment(100, -100, 100, 0);
    if (fiveWay) addSegment(100, 0, 200, 100);
    ASSERT_TRUE(plMakeUref(t));
    nameChain(addName("Lenina"), {west, east});
    znMapLabels(c);
    EXPECT_EQ(labelXs(), (fiveWay ? std::vector<float>{50} : std::vector<float>{50, 150}));
    EXPECT_EQ(countNamed(models.get(), "1^"), 0);
  }

  // Drawn the other way round: the walk leaves west through its end 1 and
  // leaves east through its free end 1; the labels turn to read from the
  // west.
  t.clearNetwork();
  t.clearNames();
  root->removeChildren(1, root->getNumChildren() - 1);
  const int east = addSegment(200, 0, 100, 0), west = addSegment(100, 0, 0, 0);
  addSegment(100, 0, 100, 100);
  ASSERT_TRUE(plMakeUref(t));
  nameChain(addName("Lenina"), {west, east});
  t.stn1[0] = static_cast<std::int16_t>(-west);
  znMapLabels(c);
  const std::vector<StLabelsDrawn> drawn = labels();
  ASSERT_EQ(drawn.size(), 2u);
  for (const StLabelsDrawn& l : drawn) EXPECT_NEAR(std::remainder(l.angle, 360.0), 0, 1e-3);
}

TEST_F(StreetLabels, AContradictoryNodeEndsOnlyItsChain) {
  // West into a three-way at (100, 0), on eastwards into a second at
  // (200, 0); both ends of "on" then name the second junction only.
  const int west = addSegment(0, 0, 100, 0), on = addSegment(100, 0, 200, 0);
  addSegment(100, 0, 100, -100);
  addSegment(200, 0, 200, 100);
  const int beyond = addSegment(200, 0, 300, 0);
  const int apart = addSegment(0, 500, 100, 500);
  ASSERT_TRUE(plMakeUref(t));
  t.c1st[on] = t.c2st[on];
  nameChain(addName("Lenina"), {west, on});
  nameChain(addName("Mira"), {apart});
  znMapLabels(c);
  ASSERT_EQ(boxTexts.size(), 1u);
  EXPECT_EQ(boxTexts[0], "ZNman: Error prosleg. uzel(kon=2) for map-text");
  // West labelled before the fault, "on" never reached; the next chain
  // is labelled all the same.
  EXPECT_EQ(labelXs(), (std::vector<float>{50, 50}));
  EXPECT_EQ(s.znMode, 10);
  (void)beyond;
}

TEST_F(StreetLabels, TheTablesComeOutOfTheWalkAsTheyWentIn) {
  // A street of three, a side street left unnamed at its joint and a
  // segment whose class byte is above 127.
  const std::vector<int> segs = street({100, 100, 100});
  const int side = addSegment(100, 0, 100, 100);
  const int lone = addSegment(0, 300, 100, 300);
  ASSERT_TRUE(plMakeUref(t));
  nameChain(addName("Lenina"), segs);
  nameChain(addName("Mira"), {lone});
  t.t3st[segs[1]] = 200;
  t.stid[side] = -1;
  const std::vector<std::int16_t> stid = t.stid;
  const std::vector<std::uint8_t> t3st = t.t3st;
  znMapLabels(c);
  EXPECT_EQ(t.stid, stid);
  EXPECT_EQ(t.t3st, t3st);
  EXPECT_EQ(labelXs(), (std::vector<float>{50, 50, 150, 250}));
  // Once more: the same labels again, from what slot 1 now holds.
  root->removeChildren(1, root->getNumChildren() - 1);
  s.znMode = 9;
  znMapLabels(c);
  EXPECT_EQ(labelXs(), (std::vector<float>{50, 50, 150, 250}));
  EXPECT_EQ(t.stid, stid);
}

}  // namespace
