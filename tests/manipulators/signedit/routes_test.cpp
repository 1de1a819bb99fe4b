// Routes: the nearest-segment pick, route numbers, codes put into and
// cleared from the chains, chains walked along direct continuations, the
// route lines drawn, and the route display file as the road builder reads
// it, with the codes as the plan editor saves them.
#include <manipulators/SignRoutes.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <osg/Group>

#include <kvo/files.h>
#include <manipulators/PlanBuildings.h>
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>
#include <manipulators/PlanSceneFiles.h>
#include <scene/Kvo1MakeClass.h>
#include "roadbuild/RoadBuildState.h"

#include "planedit_fixture.h"
#include "scene_network.h"

namespace {

using namespace planedit;
using namespace signedit;
using plantest::PlanTest;

// Line geodes under a group by their names "0^".."9^": name -> count.
std::map<std::string, int> routeLineCounts(const osg::Group* g) {
  std::map<std::string, int> out;
  for (unsigned k = 0; k < g->getNumChildren(); ++k) ++out[g->getChild(k)->getName()];
  return out;
}

// Two streets. Segments 1-2 and 3-6 run along y = 0 and continue each
// other; at (200, 0) segments 2, 3, 4, 5 meet in a four-way node; 4-7
// runs north from it.
//
//   1 --- 2 ---+--- 3 --- 6
//              4
//              7
class Routes : public PlanTest {
 protected:
  void SetUp() override {
    PlanTest::SetUp();
    addSegment(0, 0, 100, 0);      // 1
    addSegment(100, 0, 200, 0);    // 2
    addSegment(200, 0, 300, 0);    // 3
    addSegment(200, 0, 200, 100);  // 4
    addSegment(200, -100, 200, 0); // 5
    addSegment(300, 0, 400, 0);    // 6
    addSegment(200, 100, 200, 200); // 7
    ASSERT_TRUE(plMakeUref(t));
    ASSERT_EQ(t.c2st[1], -2);
    ASSERT_EQ(t.c1st[2], -1);
    ASSERT_GT(t.c2st[2], 0);
    ASSERT_EQ(t.c2st[3], -6);
    ASSERT_EQ(t.c2st[4], -7);
    models = new osg::Group;
  }
  void code(int seg, int c) { ASSERT_TRUE(znAddStreetCode(t, seg, static_cast<std::int16_t>(c))); }
  std::vector<std::int16_t> codes(int seg) {
    std::vector<std::int16_t> out;
    znCollectStreetCodes(t, seg, -32768, 32767, 100, out);
    return out;
  }
  osg::ref_ptr<osg::Group> models;
};

TEST_F(Routes, NearestSegment) {
  const struct {
    double x, y;
    int expected;
  } cases[] = {
      {50, 3, 1},      // beside segment 1
      {150, -20, 2},
      {203, 150, 7},   // beside the northern street
      {250, 299, 3},   // far, but within 300
      {250, 301, 0},   // farther than 300 from every segment
      {-10, -150, -1}, // outside every segment's extent along its main axis
      {450, 250, -1},
      {100, 0, 1},     // a shared end: the earlier segment wins the tie
  };
  for (const auto& c : cases) EXPECT_EQ(znFindNearestSegment(t, c.x, c.y), c.expected) << c.x << "," << c.y;
  PlanTables empty;
  EXPECT_EQ(znFindNearestSegment(empty, 50, 0), -1);
}

TEST_F(Routes, FirstFreeNumberAndNewRoutes) {
  const struct {
    const char* what;
    std::vector<int> used;  // codes in the pool
    int busUpTo;            // and bus routes 1..busUpTo
    bool tram;
    int expected;           // znFirstFreeRouteNumber
    bool started;           // a new route may be made
  } cases[] = {
      {"empty pool", {}, 0, false, 0, true},
      {"routes 1, 2, 4", {1001, 1002, 1004}, 0, false, 2, true},
      {"the other family", {2001, 2002, 1003}, 0, false, 0, true},
      {"trams 1, 2, 4", {2001, 2002, 2004, 1003}, 0, true, 2, true},
      {"other codes only", {910, 999, 0}, 0, false, 0, true},
      {"1..94 used", {}, 94, false, 94, true},
      {"1..95 used", {}, 95, false, 95, false},
      {"1..99 used", {}, 99, false, 99, false},
  };
  for (const auto& c : cases) {
    t.l_stip = -1;
    for (int s = 1; s <= t.l_st; ++s) t.t4st[s] = -1;
    std::vector<int> used = c.used;
    for (int n = 1; n <= c.busUpTo; ++n) used.push_back(1000 + n);
    for (std::size_t k = 0; k < used.size(); ++k) code(1 + static_cast<int>(k % 7), used[k]);
    EXPECT_EQ(znFirstFreeRouteNumber(t, c.tram), c.expected) << c.what;
    RouteState rs;
    rs.tram = c.tram;
    rs.current = 7;
    takeBoxes();
    EXPECT_EQ(znStartNewRoute(t, rs), c.started) << c.what;
    if (c.started) {
      EXPECT_EQ(rs.current, c.expected + 1) << c.what;
      EXPECT_EQ(rs.message, std::string(TukSysClass::prompt(128)) + std::to_string(c.expected + 1));
      EXPECT_TRUE(takeBoxes().empty()) << c.what;
    } else {
      EXPECT_EQ(rs.current, 7) << c.what;  // none free: no route is joined
      EXPECT_EQ(takeBoxes(), std::vector<int>{140}) << c.what;
    }
  }
}

TEST_F(Routes, FillTakesAClearedEntryFirst) {
  code(1, 910);
  code(1, 1003);
  code(1, 999);
  code(2, 1005);
  ASSERT_TRUE(znRemoveStreetCode(t, 1, 1003));
  const int pool = t.l_stip;

  EXPECT_TRUE(v_fill_qw5s(t, 1, 1007));
  EXPECT_EQ(codes(1), (std::vector<std::int16_t>{910, 1007, 999}));
  EXPECT_EQ(t.l_stip, pool);
  EXPECT_TRUE(v_fill_qw5s(t, 1, 999));  // held already
  EXPECT_EQ(codes(1), (std::vector<std::int16_t>{910, 1007, 999}));
  EXPECT_TRUE(v_fill_qw5s(t, 1, 1008));  // appended behind the last
  EXPECT_EQ(codes(1), (std::vector<std::int16_t>{910, 1007, 999, 1008}));
  EXPECT_EQ(t.l_stip, pool + 1);
  EXPECT_TRUE(v_fill_qw5s(t, 3, 1001));  // an empty chain gets its head
  EXPECT_EQ(codes(3), std::vector<std::int16_t>{1001});
  EXPECT_EQ(codes(2), std::vector<std::int16_t>{1005});
  EXPECT_TRUE(takeBoxes().empty());

  // Refusals leave the pool as it was: a chain not ending on its segment,
  // and a full pool.
  const std::vector<std::int16_t> wtip = t.wtip, heads = t.t4st;
  t.wtip[t.t4st[2]] = -5;
  const std::vector<std::int16_t> wtipBad = t.wtip;
  EXPECT_FALSE(v_fill_qw5s(t, 2, 1006));
  EXPECT_EQ(lastBoxText(), "znman01 (v_fill_qw5s) ERROR: Array qw5[] last index is not -nom");
  EXPECT_EQ(t.wtip, wtipBad);
  t.wtip = wtip;
  t.l_stip = kCodeEntries - 2;
  EXPECT_FALSE(v_fill_qw5s(t, 4, 1006));
  EXPECT_EQ(lastBoxText(), "znman01 (v_fill_qw5s) ERROR: l_qws exceeds LUZEL");
  EXPECT_EQ(t.t4st, heads);
  EXPECT_EQ(t.l_stip, kCodeEntries - 2);
  t.l_stip = kCodeEntries - 3;
  EXPECT_TRUE(v_fill_qw5s(t, 4, 1006));  // the last entry an append may take
  EXPECT_EQ(t.l_stip, kMaxCodeIndex);
}

TEST_F(Routes, AddingPutsTheCodeOnTheWholeChain) {
  RouteState rs;
  rs.current = 3;
  ASSERT_TRUE(ZN_add_route_segment(t, rs, models.get(), 2));
  ASSERT_TRUE(ZN_add_route_segment(t, rs, models.get(), 2));  // again: nothing new
  EXPECT_EQ(routeLineCounts(models.get()), (std::map<std::string, int>{{"8^", 4}}));
  for (int s = 1; s <= t.l_st; ++s)
    EXPECT_EQ(codes(s), s <= 2 ? std::vector<std::int16_t>{1003} : std::vector<std::int16_t>{}) << s;
  EXPECT_EQ(t.l_stip, 1);

  rs.tram = true;
  rs.current = 2;
  ASSERT_TRUE(ZN_add_route_segment(t, rs, models.get(), 7));
  EXPECT_EQ(codes(4), std::vector<std::int16_t>{2002});
  EXPECT_EQ(codes(7), std::vector<std::int16_t>{2002});
  EXPECT_EQ(znGetSegmentRoutes(t, true, 4), 2);
  EXPECT_EQ(znGetSegmentRoutes(t, false, 4), 0);
  EXPECT_EQ(znGetSegmentRoutes(t, false, 1), 3);
}

// End references that do not agree: from segment 1 the continuations run
// 2, 3, 4 and back to 2 for ever, never to 1. The walk ends after as many
// steps as the network has segments, says on which segment it stopped, and
// every segment gets the code once.
TEST_F(Routes, ChainWalkOnInconsistentLinksEnds) {
  // While the references agree the walk says nothing.
  takeBoxes();
  EXPECT_EQ(znRouteChain(t, 1), std::vector<int>{2});
  EXPECT_EQ(takeBoxes(), std::vector<int>{});
  const int links[][2] = {{-2, 0}, {-3, -1}, {-4, -2}, {-2, -3}};
  for (int s = 1; s <= 4; ++s) {
    t.c1st[s] = static_cast<std::int16_t>(links[s - 1][0]);
    t.c2st[s] = static_cast<std::int16_t>(links[s - 1][1]);
  }
  const std::vector<int> chain = znRouteChain(t, 1);
  ASSERT_EQ(chain.size(), static_cast<std::size_t>(t.l_st));
  EXPECT_EQ(chain, (std::vector<int>{2, 3, 4, 2, 3, 4, 2}));
  EXPECT_EQ(takeBoxes(), std::vector<int>{142});
  const std::string said = lastBoxText(), stop = "на отрезке 2";
  ASSERT_GE(said.size(), stop.size());
  EXPECT_EQ(said.substr(said.size() - stop.size()), stop) << "the segment the walk stopped on";
  RouteState rs;
  rs.current = 1;
  EXPECT_TRUE(ZN_add_route_segment(t, rs, models.get(), 1));
  EXPECT_EQ(takeBoxes(), std::vector<int>{142});
  for (int s = 1; s <= t.l_st; ++s)
    EXPECT_EQ(codes(s), s <= 4 ? std::vector<std::int16_t>{1001} : std::vector<std::int16_t>{}) << s;
}

// A street of many short segments, longer than any fixed step limit: a
// route put on any of them runs its whole length.
TEST_F(Routes, ALongStreetGetsTheRouteOverItsWholeLength) {
  constexpr int kPieces = 150;
  const int first = t.l_st + 1;
  for (int k = 0; k < kPieces; ++k) addSegment(10.0 * k, 1000, 10.0 * (k + 1), 1000);
  ASSERT_TRUE(plMakeUref(t));
  const int last = t.l_st;
  ASSERT_EQ(last - first + 1, kPieces);
  for (const int from : {first, first + 70, last}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(znRouteChain(t, from).size(), static_cast<std::size_t>(kPieces - 1));
  }
  RouteState rs;
  rs.current = 4;
  ASSERT_TRUE(ZN_add_route_segment(t, rs, models.get(), first + 70));
  for (int s = first; s <= last; ++s) EXPECT_TRUE(znSegmentHasRoute(t, false, s, 4)) << s;
  EXPECT_FALSE(znSegmentHasRoute(t, false, 1, 4));
}

TEST_F(Routes, SharedSegmentsAndTheOverview) {
  code(1, 1002);
  code(2, 1002);
  code(2, 1005);
  code(3, 1005);
  code(4, 1009);
  code(6, 2001);
  models->addChild(new osg::Group);  // a stranger stays
  models->getChild(0)->setName("keep");
  ZN_highlight_st(t, models.get(), 5, 7);

  ZN_show_all_routes(t, false, models.get());
  EXPECT_EQ(routeLineCounts(models.get()), (std::map<std::string, int>{{"keep", 1}, {"2^", 1}, {"0^", 2}, {"5^", 1}, {"9^", 1}}));

  takeBoxes();
  EXPECT_EQ(znGetSegmentRoutes(t, false, 2), -1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{133});
  EXPECT_TRUE(znSegmentHasTwoRoutes(t, false, 2));
  EXPECT_FALSE(znSegmentHasTwoRoutes(t, false, 3));

  ZN_show_all_routes(t, true, models.get());
  EXPECT_EQ(routeLineCounts(models.get()), (std::map<std::string, int>{{"keep", 1}, {"1^", 1}}));
  znRemoveRouteLines(models.get());
  ZN_show_one_route(t, false, models.get(), 5, 5);
  ZN_show_one_route(t, false, models.get(), 9, 9);
  ZN_show_one_route(t, false, models.get(), 2, -8);
  EXPECT_EQ(routeLineCounts(models.get()), (std::map<std::string, int>{{"keep", 1}, {"5^", 2}, {"9^", 1}, {"8^", 2}}));
}

TEST_F(Routes, RemovingAndFinishing) {
  code(1, 1002);
  code(2, 1002);
  code(2, 1004);
  code(3, 1004);
  takeBoxes();
  EXPECT_TRUE(znRemoveSegmentRoute(t, false, 3, 4));
  EXPECT_FALSE(znRemoveSegmentRoute(t, false, 3, 4));
  EXPECT_EQ(takeBoxes(), std::vector<int>{138});

  // Route 4 now lies only on segment 2, shared with route 2: refused and
  // cleared when it is finished; route 2 keeps segment 1 of its own.
  RouteState rs;
  rs.current = 4;
  rs.message = "Route 4";
  EXPECT_FALSE(znCheckRouteSegments(t, false, 4));
  EXPECT_FALSE(znFinishRoute(t, rs, models.get()));
  EXPECT_EQ(takeBoxes(), std::vector<int>{141});
  EXPECT_NE(lastBoxText().find("Route 4)"), std::string::npos) << lastBoxText();
  for (int s = 1; s <= t.l_st; ++s) EXPECT_FALSE(znSegmentHasRoute(t, false, s, 4)) << s;
  rs.current = 2;
  ZN_highlight_st(t, models.get(), 1, 8);
  EXPECT_TRUE(znFinishRoute(t, rs, models.get()));
  EXPECT_EQ(routeLineCounts(models.get()), (std::map<std::string, int>{{"2^", 2}}));
  znClearRoute(t, false, 2);
  EXPECT_EQ(codes(1), std::vector<std::int16_t>{0});
  EXPECT_EQ(codes(2), (std::vector<std::int16_t>{0, 0}));
}

// A tram route may not branch: at a node where two other segments carry
// the route, no further segment joins it, nor a chain whose far end lies
// at such a node. Running on along the route's own segments is no branch;
// bus routes may branch.
TEST_F(Routes, TramRoutesDoNotBranch) {
  code(2, 2003);
  code(4, 2003);
  const struct {
    bool tram;
    int route, seg;
    bool blocked;
  } cases[] = {
      {true, 3, 3, true},    // its node holds 2 and 4 with route 3
      {true, 3, 6, true},    // the chain 6-3 ends there
      {true, 3, 7, false},   // the chain 7-4: only 2 besides 4 has it
      {true, 3, 1, false},   // the chain 1-2: only 4 besides 2
      {true, 4, 3, false},   // another tram route
      {false, 3, 3, false},  // buses
  };
  for (const auto& c : cases) {
    RouteState rs;
    rs.tram = c.tram;
    rs.current = c.route;
    osg::ref_ptr<osg::Group> g = new osg::Group;
    ZN_prep_route_segment(t, rs, g.get(), c.seg);
    EXPECT_EQ(rs.blocked, c.blocked) << c.seg;
    EXPECT_EQ(g->getNumChildren(), c.blocked ? 0u : 2u) << c.seg;
  }
  code(5, 2003);
  EXPECT_EQ(znTramJunctionBusy(t, true, 3, 5), 1);
  EXPECT_EQ(znTramJunctionBusy(t, true, 3, 1), 0);  // its far node only
  EXPECT_EQ(znTramJunctionBusy(t, false, 3, 3), 0);
}

// The route display file written by the editor, read by the road builder:
// the segments it marks are those the plan editor saved with the code.
TEST_F(Routes, TheRoadBuilderShowsTheWrittenRoute) {
  for (int s = 1; s <= t.l_st; ++s) t.t1st[s] = 1;
  RouteState rs;
  rs.current = 12;
  ASSERT_TRUE(ZN_add_route_segment(t, rs, nullptr, 3));
  rs.current = 4;
  ASSERT_TRUE(ZN_add_route_segment(t, rs, nullptr, 7));
  ASSERT_TRUE(znWriteRouteShow(12));
  std::string text;
  ASSERT_TRUE(kvo::readFile("routshow.txt", text));
  EXPECT_EQ(text, "12\n");
  ASSERT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  ASSERT_TRUE(PLwriteCMS(t));
  ASSERT_TRUE(znWriteTAS(t));
  EXPECT_EQ(takeBoxes(), std::vector<int>{0});  // free ends accepted

  Kvo1MakeClass model;
  ASSERT_EQ(kvotest::readNetwork(model), 0);
  for (int s = 1; s <= 7; ++s) {
    const bool on12 = s == 3 || s == 6, on4 = s == 4 || s == 7;
    EXPECT_EQ(model.KVOchkW4(s, 1012, -1), on12 ? 1012 : -1) << s;
    EXPECT_EQ(model.KVOchkW4(s, 1004, -1), on4 ? 1004 : -1) << s;
  }
  bool done = false;
  osg::ref_ptr<osg::Group> marking = new osg::Group, lawn = new osg::Group;
  osg::ref_ptr<osg::Node> roads = model.KVOmakeGr002(&done, marking.get(), lawn.get());
  EXPECT_EQ(model.roadBuild().shownRoute, 12);
  for (int s = 1; s <= 7; ++s) {
    model.KVOsegmentSetup(s);
    EXPECT_EQ(model.roadBuild().onShownRoute, s == 3 || s == 6) << s;
  }

  znRemoveRouteShow();
  EXPECT_FALSE(kvo::fileExists("routshow.txt"));
}

}  // namespace
