// Stops in the sign editor: placing and deleting them with their markers,
// picking one, the placement checks, the dump, and the stop file with its
// codes as the scene model reads it back.
#include <manipulators/SignStops.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/MatrixTransform>

#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanGraph.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <scene/Kvo1MakeClass.h>

#include "planedit_fixture.h"
#include "scene_network.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// The marker models, each a small geode carrying its own name.
void writeMarkerModels() {
  // The path is relative, so the models land in the working directory of the test run, and later
  // lines can delete one of them to provoke a missing-model refusal.
  std::filesystem::create_directory("_kvo_data");
  for (const char* name : {"tastop_t", "tastop_a", "tadvor", "tastop_d"}) {
    plantest::writeMarkModel(name);
  }
}

// Positions are compared exactly, without a tolerance, so the cases use coordinates whose mirrored
// values are exact as well.
struct Marker {
  osg::Vec3d at;
  std::string model;
  bool operator==(const Marker& o) const { return at == o.at && model == o.model; }
};

// Lets GoogleTest print a marker readably when a list comparison fails.
std::ostream& operator<<(std::ostream& os, const Marker& m) {
  return os << m.model << "@(" << m.at.x() << "," << m.at.y() << "," << m.at.z() << ")";
}

// Flattens a group into position and model pairs in child order, so a comparison also fixes the
// order in which the markers were added.
std::vector<Marker> markers(const osg::Group* group) {
  std::vector<Marker> out;
  for (unsigned k = 0; k < group->getNumChildren(); ++k) {
    const auto* at = dynamic_cast<const osg::MatrixTransform*>(group->getChild(k));
    // One child of the wrong shape empties the whole list, which then fails against the non-empty
    // lists the tests expect instead of passing with a marker left out.
    if (!at || at->getNumChildren() != 1) return {};
    out.push_back({at->getMatrix().getTrans(), at->getChild(0)->getName()});
  }
  return out;
}

// Streets are numbered from 1: streets 1 to 4 lie at y = 0, 100, 200 and 300 with x from 0 to 200,
// and street 5 stands at x = 500 with y from 0 to 300. Numbers 0 and 6 are therefore the nearest
// invalid ones.
class SignStops : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    // Four parallel streets 100 m apart, 200 m long, and a vertical one.
    for (int i = 0; i < 4; ++i) addSegment(0, 100.0 * i, 200, 100.0 * i);
    addSegment(500, 0, 500, 300);
  }
  // Appends an entry directly, without any placement check. l_tas is the index of the last entry,
  // -1 when the table is empty, so it is raised before the write. The argument order differs from
  // StopEntry, where dbl comes before the street.
  void stop(std::int8_t tip, int street, float x1, float y1, std::uint8_t dbl = 0, float x2 = 0, float y2 = 0) {
    t.tas[++t.l_tas] = StopEntry{tip, dbl, static_cast<std::int16_t>(street), x1, y1, x2, y2};
  }
};

TEST_F(SignStops, PlacingAppendsTheStopAndAnswersItsMarkers) {
  writeMarkerModels();
  const struct Case {
    const char* what;
    // Kind, pair flag, street, the clicked point, then a point on the axis. For a pair the second
    // place is twice the axis point minus the first: 2 * 62 - 60 = 64 and 2 * 200 - 193 = 207. A
    // single stop drops the axis point and stores 0, 0.
    TasPlacing p;
    std::vector<Marker> expected;  // empty: refused
    StopEntry entry;
  } cases[] = {
      {"single", {1, 0, 2, 50, 95, 50, 100}, {{{50, 95, 0}, "tastop_t"}}, {1, 0, 2, 50, 95, 0, 0}},
      {"pair mirrored through the axis",
       {4, 1, 3, 60, 193, 62, 200},
       {{{60, 193, 0}, "tastop_a"}, {{64, 207, 0}, "tastop_a"}},
       {4, 1, 3, 60, 193, 64, 207}},
      {"courtyard entrance", {20, 0, 5, 505, 10, 500, 10}, {{{505, 10, 0}, "tadvor"}}, {20, 0, 5, 505, 10, 0, 0}},
      {"kind without a model", {7, 0, 1, 1, 1, 0, 0}, {}, {}},
      {"street off the network", {1, 0, 6, 1, 1, 0, 0}, {}, {}},
      {"no street", {1, 0, 0, 1, 1, 0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    const int before = t.l_tas;
    osg::ref_ptr<osg::Group> group = znPutTASmark(t, c.p);
    if (c.expected.empty()) {
      EXPECT_FALSE(group.valid()) << c.what;
      // Reading the boxes also empties the list, so each refusal must raise exactly one. A box
      // wrongly raised by the successful cases would show up here too, at the first refused case.
      EXPECT_EQ(takeBoxes(), std::vector<int>{55}) << c.what;
      EXPECT_EQ(t.l_tas, before) << c.what;
      continue;
    }
    ASSERT_TRUE(group.valid()) << c.what;
    EXPECT_EQ(group->getName(), "tastop_n");
    EXPECT_EQ(markers(group), c.expected) << c.what;
    ASSERT_EQ(t.l_tas, before + 1) << c.what;
    const StopEntry& s = t.tas[t.l_tas];
    // All seven fields go into one list so that a failure shows the whole entry; the casts bring
    // the integer fields to the common type.
    EXPECT_EQ(std::vector<float>({float(s.tip), float(s.dbl), float(s.nst), s.x1, s.y1, s.x2, s.y2}),
              std::vector<float>({float(c.entry.tip), float(c.entry.dbl), float(c.entry.nst), c.entry.x1,
                                  c.entry.y1, c.entry.x2, c.entry.y2}))
        << c.what;
  }
  EXPECT_TRUE(takeBoxes().empty());

  // A deleted kind places nothing and answers an empty group.
  osg::ref_ptr<osg::Group> none = znPutTASmark(t, {13, 0, 1, 5, 5, 0, 0});
  // An empty group and a null one mean different things: null is a refusal with a box, while this
  // call succeeds and raises none, as the exact box list after the next refusal confirms.
  ASSERT_TRUE(none.valid());
  EXPECT_EQ(none->getNumChildren(), 0u);
  // Three of the cases above were accepted, so the last index is 2.
  EXPECT_EQ(t.l_tas, 2);

  // A missing model leaves the table as it was and the editor running.
  std::filesystem::remove("_kvo_data/tastop_t.ive");
  // Kind 2 uses the same tastop_t model as kind 1, so removing that file stops it as well.
  EXPECT_FALSE(znPutTASmark(t, {2, 0, 1, 5, 5, 0, 0}).valid());
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  // Several refusals share box 55, so only the text tells which one was raised.
  EXPECT_NE(lastBoxText().find("tastop mark ive-file not found"), std::string::npos);
  EXPECT_EQ(t.l_tas, 2);
}

TEST_F(SignStops, TheTableTakesNinetyNineStops) {
  writeMarkerModels();
  // Index 97 stands for 98 stops. One more placing fills index 98, the ninety-ninth stop, and the
  // next must be refused with the count unchanged.
  t.l_tas = 97;
  const TasPlacing p{1, 0, 1, 10, 5, 10, 0};
  ASSERT_TRUE(znPutTASmark(t, p).valid());
  EXPECT_EQ(t.l_tas, 98);
  EXPECT_EQ(t.tas[98].x1, 10.0f);
  EXPECT_TRUE(takeBoxes().empty());
  EXPECT_FALSE(znPutTASmark(t, p).valid());
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("no more stops"), std::string::npos);
  EXPECT_EQ(t.l_tas, 98);
}

TEST_F(SignStops, FindingTheNearestStop) {
  stop(1, 1, 20, 5);                 // 0
  stop(3, 2, 20, 95, 1, 20, 105);    // 1: a pair
  stop(1, 3, 20, 195);               // 2
  stop(2, 3, 20, 205);               // 3: as near to (20, 200) as entry 2
  stop(20, 4, 150, 295);             // 4: deleted below
  stop(20, 4, 150, 305);             // 5
  // Deleted only after entry 5 is appended, so both exist: from (150, 299) entry 4 is 4 m away and
  // entry 5 is 6 m away, yet 5 must be found.
  t.tas[4].tip = kDeleted;
  // The reach is strictly under 10 m: from the stop at (20, 5), x = 30 misses and x = 29.9 hits.
  // At (0, 0) the zeros stored as a single stop's second place would match at distance 0 if the
  // pair flag were ignored.
  const struct {
    double x, y;
    int found;
  } cases[] = {
      {21, 6, 0},
      {20, 104, 1},   // the pair's second marker
      {20, 200, 3},   // equally near: the later entry
      {150, 299, 5},  // the deleted entry is nearer but never found
      {0, 0, -1},     // a single stop's unused second place
      {30, 5, -1},    // 10 m away is too far
      {29.9, 5, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(znFindNearestTAS(t, c.x, c.y), c.found) << c.x << "," << c.y;
  // The old entries still lie in the array, and (20, 5) is exactly where entry 0 stands, so the
  // search has to be bounded by the count.
  t.l_tas = -1;
  EXPECT_EQ(znFindNearestTAS(t, 20, 5), -1);
}

// Deleting takes two calls: znMakeTASblockMark only builds the marks and leaves the entry alone,
// and znBlockTAS then changes its kind to kDeleted.
TEST_F(SignStops, BlockingAStopMarksItThenDeletesIt) {
  writeMarkerModels();
  stop(1, 1, 20, 5);
  stop(3, 2, 20, 95, 1, 20, 105);
  EXPECT_FALSE(znMakeTASblockMark(t, -1).valid()) << "nothing selected";
  EXPECT_FALSE(znMakeTASblockMark(t, 2).valid()) << "beyond the table";
  const std::vector<Marker> single{{{20, 5, 0}, "tastop_d"}},
      pair{{{20, 95, 0}, "tastop_d"}, {{20, 105, 0}, "tastop_d"}};
  osg::ref_ptr<osg::Group> mark = znMakeTASblockMark(t, 0);
  ASSERT_TRUE(mark.valid());
  EXPECT_EQ(mark->getName(), "tastop_d");
  EXPECT_EQ(markers(mark), single);
  mark = znMakeTASblockMark(t, 1);
  ASSERT_TRUE(mark.valid());
  EXPECT_EQ(markers(mark), pair);

  // With two stops the valid indexes are 0 and 1. The exact box list also shows that the two null
  // answers from znMakeTASblockMark above came without a box.
  for (int wrong : {-1, 2}) {
    EXPECT_FALSE(znBlockTAS(t, wrong)) << wrong;
    EXPECT_EQ(takeBoxes(), std::vector<int>{55}) << wrong;
  }
  EXPECT_TRUE(znBlockTAS(t, 1));
  EXPECT_EQ(t.tas[1].tip, kDeleted);
  EXPECT_EQ(t.l_tas, 1) << "the entry keeps its place";
  // The point is 5 m from both markers of the pair, well within reach, so only the deletion can
  // hide it.
  EXPECT_EQ(znFindNearestTAS(t, 20, 100), -1);
  osg::ref_ptr<osg::Node> all = znPutAllTASmarks(t);
  ASSERT_TRUE(all.valid());
  EXPECT_EQ(markers(all->asGroup()), (std::vector<Marker>{{{20, 5, 0}, "tastop_t"}}));

  std::filesystem::remove("_kvo_data/tastop_d.ive");
  // The same mark was built from this file earlier in the test, so the expected refusal also
  // requires the file to be read again on each call.
  EXPECT_FALSE(znMakeTASblockMark(t, 0).valid());
  EXPECT_EQ(takeBoxes(), std::vector<int>{55});
  EXPECT_NE(lastBoxText().find("tas[] mark_d ive-file not found"), std::string::npos);
}

TEST_F(SignStops, WhereAStopMayGo) {
  // Street 1 extra lanes, 2 a stop bay on the left, 3 a crossing line,
  // 4 a crossing line with room for a stop, 5 a stop already.
  ASSERT_TRUE(znAddStreetCode(t, 1, 921));
  ASSERT_TRUE(znAddStreetCode(t, 2, -916));
  ASSERT_TRUE(znAddStreetCode(t, 4, 955));
  for (int s : {3, 4}) {
    // The crossing-line table is filled like the stop table, with its last index raised first:
    // entry 0 belongs to street 3 and entry 1 to street 4.
    CmsEntry& c = t.cms[++t.l_cms];
    c.s = static_cast<std::int16_t>(s);
    c.b = 1;
  }
  stop(1, 5, 505, 50);
  const struct {
    // Box 246 covers a mismatch of kind and bay in both directions: kind 3 on street 1, which has
    // no bay, and kind 1 on street 2, which has one. Box 240 reports a crossing line and 239 a
    // stop already there.
    int street, tip, box;  // box 0: allowed
  } cases[] = {
      {1, 3, 246}, {2, 3, 0}, {2, 4, 0}, {2, 1, 246}, {3, 1, 240}, {4, 1, 0}, {5, 20, 239},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(znCheckTASstreet(t, c.street, c.tip), c.box == 0) << c.street << " kind " << c.tip;
    EXPECT_EQ(takeBoxes(), c.box ? std::vector<int>{c.box} : std::vector<int>{}) << c.street << " kind " << c.tip;
  }

  // Without its lanes (t3st 0) a street takes a stop beside a crossing
  // line; a deleted crossing line or stop is no longer in the way.
  t.t3st[3] = 0;
  EXPECT_TRUE(znCheckTASstreet(t, 3, 1));
  // The lanes are put back so that the next acceptance can come only from the deleted crossing
  // line.
  t.t3st[3] = 1;
  t.cms[0].b = kDeleted;
  EXPECT_TRUE(znCheckTASstreet(t, 3, 1));
  t.tas[0].tip = kDeleted;
  EXPECT_TRUE(znCheckTASstreet(t, 5, 20));
  EXPECT_TRUE(takeBoxes().empty());

  for (int wrong : {0, 6}) {
    EXPECT_FALSE(znCheckTASstreet(t, wrong, 1));
    EXPECT_FALSE(znCheckTASstreet2(t, wrong));
    EXPECT_FALSE(znCheckTASposition(t, wrong, 0, 0, 0, 0));
    EXPECT_EQ(takeBoxes(), (std::vector<int>{55, 55, 55})) << wrong;
  }
}

TEST_F(SignStops, WhereACrossingLineMayGo) {
  ASSERT_TRUE(znAddStreetCode(t, 1, -939));
  stop(1, 2, 20, 95);
  stop(1, 3, 20, 195);
  ASSERT_TRUE(znAddStreetCode(t, 3, 952));
  stop(1, 4, 20, 295);
  t.t3st[4] = 0;
  stop(1, 5, 505, 50);
  // Index 3 is the fourth stop added, the one on street 5.
  t.tas[3].tip = kDeleted;
  const struct {
    // Streets 2 to 5 all have a stop entry, but only street 2 is refused for it: street 3 is
    // excused by code 952, street 4 by its t3st of 0 and street 5 by the deletion.
    int street, box;
  } cases[] = {{1, 244}, {2, 241}, {3, 0}, {4, 0}, {5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(znCheckTASstreet2(t, c.street), c.box == 0) << c.street;
    EXPECT_EQ(takeBoxes(), c.box ? std::vector<int>{c.box} : std::vector<int>{}) << c.street;
  }
}

TEST_F(SignStops, WhereAPairMayGo) {
  ASSERT_TRUE(znAddStreetCode(t, 2, 911));
  ASSERT_TRUE(znAddStreetCode(t, 3, 911));
  ASSERT_TRUE(znAddStreetCode(t, 3, 915));
  const struct {
    const char* what;
    int street;
    // Both points are measured along the street's main direction, and the end itself counts as
    // outside: x = 200 on street 1 and y = 300 on street 5 are refused. On the vertical street x =
    // 495 and 505 fall outside its x range, so the check must use y there.
    double px, py, qx, qy;
    int box;
  } cases[] = {
      {"across the street", 1, 50, -8, 52, 8, 0},
      {"extra lanes", 2, 50, 92, 52, 108, 237},
      {"extra lanes with a stop bay", 3, 50, 192, 52, 208, 0},
      {"P beyond the end", 1, 200, -8, 150, 8, 238},
      {"Q beyond the start", 1, 10, -8, -1, 8, 238},
      {"vertical street: inside by y", 5, 495, 10, 505, 290, 0},
      {"vertical street: Q at the end", 5, 495, 10, 505, 300, 238},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(znCheckTASposition(t, c.street, c.px, c.py, c.qx, c.qy), c.box == 0) << c.what;
    EXPECT_EQ(takeBoxes(), c.box ? std::vector<int>{c.box} : std::vector<int>{}) << c.what;
  }
}

TEST_F(SignStops, TheDumpIsWrittenOnlyWhenAsked) {
  stop(1, 1, 20, 5);
  stop(3, 2, 20, 95, 1, 20, 105);
  t.tas[0].tip = kDeleted;
  znPrintTAS(t, 0);
  // Asking for a dump means that its file already exists; without it the call must not create one.
  EXPECT_FALSE(folder.has("_-_TAS0.txt"));
  // Deleted entries are listed too, under kind 13, so the line numbers stay equal to the table
  // indexes.
  const std::string body =
      " 0) tip=13 dbl=0 nst=    1 x1=    20.0 y1=     5.0 x2=     0.0 y2=     0.0\n"
      " 1) tip= 3 dbl=1 nst=    2 x1=    20.0 y1=    95.0 x2=    20.0 y2=   105.0\n";
  const struct {
    // Occasions 0 to 2 pick their own file and heading; an unknown one such as 7 falls to file 3.
    int occasion;
    const char* file;
    const char* first;
  } cases[] = {
      {0, "_-_TAS0.txt", "(add mode)"},
      {1, "_-_TAS1.txt", "(write mode)"},
      {2, "_-_TAS2.txt", "(read mode)"},
      {7, "_-_TAS3.txt", "(UNDEFINED mode)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(folder.write(c.file, ""));
    znPrintTAS(t, c.occasion);
    // The heading prints the last index, so l_tas=1 stands above two entries.
    EXPECT_EQ(folder.read(c.file), std::string(c.first) + " Print TAS arrays (l_tas=1)\n\n" + body) << c.occasion;
  }
}

// Stops placed and blocked in the editor, saved, read back by the scene
// model: the file's entries and the streets' stop codes.
class SignStopsRoundTrip : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    plantest::generatedScene(t);
    ASSERT_TRUE(plFillZref(t));
    // Empties the table so that the indexes and counts below depend only on the stops the test
    // places.
    t.l_tas = -1;
    writeMarkerModels();
  }
};

TEST_F(SignStopsRoundTrip, TheSceneModelReadsPlacedAndBlockedStops) {
  ASSERT_GE(t.l_st, 6);
  // Gives street 3 the stop bay without which kind 3 would be refused there.
  ASSERT_TRUE(znAddStreetCode(t, 3, 915));
  const TasPlacing placed[] = {
      {1, 0, 1, 40, -8, 40, 0},      // a single stop
      {3, 1, 3, 238, 40, 240, 40},   // a pair at a stop bay
      {4, 0, 5, 10, 10, 0, 0},       // a bus stop without a bay
      {20, 0, 4, 125, 200, 0, 0},    // blocked below
      {2, 0, 6, 60, 122, 0, 0},
  };
  for (const TasPlacing& p : placed) {
    // Each stop has a street of its own, since a second live stop on the same street would be
    // refused.
    ASSERT_TRUE(znCheckTASstreet(t, p.tasPlaceStreet, p.tasPlaceTip)) << p.tasPlaceStreet;
    ASSERT_TRUE(znPutTASmark(t, p).valid()) << p.tasPlaceStreet;
  }
  // A save before the entrance is blocked gives its street the code; the
  // save after takes it away.
  ASSERT_TRUE(znWriteTAS(t));
  EXPECT_EQ(znFindStreetCode(t, 4, 896, -1), 896);
  const int blocked = znFindNearestTAS(t, 126, 201);
  ASSERT_EQ(blocked, 3);
  ASSERT_TRUE(znBlockTAS(t, blocked));
  ASSERT_TRUE(znWriteTAS(t));
  // Saving the stops also updates the street codes held in the tables, so the street file has to
  // be written after the last znWriteTAS; written earlier, it would still carry 896 on street 4.
  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  EXPECT_TRUE(takeBoxes().empty());

  Kvo1MakeClass model;
  model.KVOreadTAS();
  // Five were placed and one blocked, leaving four, with 3 as the last index. The blocked entry is
  // dropped from the file, so editor entry 4 becomes entry 3 in the model.
  ASSERT_EQ(model.l_tas, 3);
  const int live[] = {0, 1, 2, 4};
  for (int k = 0; k < 4; ++k) {
    const StopEntry& s = t.tas[live[k]];
    EXPECT_EQ(model.tas_tip[k], static_cast<std::uint8_t>(s.tip)) << k;
    EXPECT_EQ(model.tas_dbl[k], s.dbl) << k;
    EXPECT_EQ(model.tas_nst[k], s.nst) << k;
    EXPECT_EQ(model.tas_x1[k], s.x1) << k;
    EXPECT_EQ(model.tas_y1[k], s.y1) << k;
    EXPECT_EQ(model.tas_x2[k], s.x2) << k;
    EXPECT_EQ(model.tas_y2[k], s.y2) << k;
  }
  // Fixed values back up the loop, which only compares the model with the editor's table: 2 * 240
  // - 238 = 242 for the pair, and 0 for the single stop although it was placed with an axis point
  // at x = 40.
  EXPECT_EQ(model.tas_x2[1], 242.0f);
  EXPECT_EQ(model.tas_x2[0], 0.0f);

  // The network has to be read before the lookups below, which search the street codes it brings
  // in.
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  const struct {
    int street;
    // The code follows the kind of stop: kinds 1 and 2 give 899, kind 3 gives 898 and kind 4 gives
    // 897. Kind 20 gave street 4 its 896 until the stop was blocked.
    std::int16_t code;  // -1: none of 896..899
  } codes[] = {{1, 899}, {3, 898}, {4, -1}, {5, 897}, {6, 899}};
  for (const auto& c : codes) EXPECT_EQ(model.KVOchkW4(c.street, 896, 899), c.code) << c.street;
}

}  // namespace
