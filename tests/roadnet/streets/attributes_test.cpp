// The attribute steps on generated layouts: every decoded code, stops and
// exits, signs and arrows, one-way and roundabout directions, speed zones,
// crossings, bumps, solid lines, routes, names and buildings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <scene/Kvo1MakeClass.h>
#include "streets_fixture.h"

using namespace zelvutils;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class AttributesTest : public RoadnetTest {};

// One row of the table: codes given to segment 1 and the answers expected from it. The endings T
// and F are the direction, true or false, passed to the getters.
struct LaneCase {
  // Applied in this order. In the row with two codes the result is that of the last one, two extra
  // lanes with an entry, not a sum of both.
  std::vector<std::int16_t> codes;
  int extraT, extraF;
  bool entryT, exitT, entryF, exitF;
  bool leftT, leftEntryT, leftExitT, leftF, leftEntryF, leftExitF;
  bool squareT, squareF;
  // The code is refused with a printed line, and the segment keeps no lane or square from it.
  bool rejected;
};

// In these rows a negative code acts on direction true and a positive one on direction false, so
// -950 and 950 give the same square on opposite sides.
TEST_F(AttributesTest, ExtraLeftAndSquareCodes) {
  const LaneCase cases[] = {
      // codes            xT xF  enT   exT    enF    exF    lT     lenT   lexT   lF     lenF   lexF   sqT    sqF   rej
      {{-914}, 1, 0, false, true, false, false, false, false, false, false, false, false, false, false, false},
      {{913}, 0, 1, false, false, false, true, false, false, false, false, false, false, false, false, false},
      {{-912}, 0, 0, false, false, false, false, false, false, false, false, false, false, false, false, true},
      {{-935, -921}, 2, 0, true, false, false, false, false, false, false, false, false, false, false, false, false},
      {{-930}, 3, 0, false, false, false, false, false, false, false, false, false, false, false, false, false},
      {{926}, 0, 2, false, false, true, true, false, false, false, false, false, false, false, false, false},
      {{922}, 0, 2, false, false, true, false, false, false, false, false, false, false, false, false, false},
      {{-945}, 0, 0, false, false, false, false, true, true, true, false, false, false, false, false, false},
      {{-941}, 0, 0, false, false, false, false, true, true, false, false, false, false, false, false, false},
      {{943}, 0, 0, false, false, false, false, false, false, false, true, false, true, false, false, false},
      {{940}, 0, 0, false, false, false, false, false, false, false, true, false, false, false, false, false},
      {{947}, 0, 0, false, false, false, false, false, false, false, false, false, false, false, false, true},
      {{-950}, 0, 0, false, false, false, false, false, false, false, false, false, false, true, false, false},
      {{950}, 0, 0, false, false, false, false, false, false, false, false, false, false, false, true, false},
  };
  for (const LaneCase& k : cases) {
    // A new network for each row, so that codes of an earlier row can't linger on segment 1.
    scenegen::Network net = scenegen::fourArms();
    for (std::int16_t c : k.codes) net.code(1, c);
    build(net);
    // Opened after the build, so the captured text is that of initExtraLanes alone and can be
    // compared whole.
    CaptureStdout();
    m().initExtraLanes(&model_);
    const std::string out = GetCapturedStdout();
    const VornStreetSegment* s = seg(1);
    const std::string what = "code " + std::to_string(k.codes.back());
    EXPECT_EQ(s->getExtraLanesNum(true), k.extraT) << what;
    EXPECT_EQ(s->getExtraLanesNum(false), k.extraF) << what;
    EXPECT_EQ(s->hasExtraLaneEntry(true), k.entryT) << what;
    EXPECT_EQ(s->hasExtraLaneExit(true), k.exitT) << what;
    EXPECT_EQ(s->hasExtraLaneEntry(false), k.entryF) << what;
    EXPECT_EQ(s->hasExtraLaneExit(false), k.exitF) << what;
    EXPECT_EQ(s->hasLeftLane(true), k.leftT) << what;
    EXPECT_EQ(s->hasLeftLaneEntry(true), k.leftEntryT) << what;
    EXPECT_EQ(s->hasLeftLaneExit(true), k.leftExitT) << what;
    EXPECT_EQ(s->hasLeftLane(false), k.leftF) << what;
    EXPECT_EQ(s->hasLeftLaneEntry(false), k.leftEntryF) << what;
    EXPECT_EQ(s->hasLeftLaneExit(false), k.leftExitF) << what;
    EXPECT_EQ(s->hasSquare(true), k.squareT) << what;
    EXPECT_EQ(s->hasSquare(false), k.squareF) << what;
    if (k.rejected)
      EXPECT_EQ(out, "initExtraLanes: wrong flag. Seg num 1, flag num " + std::to_string(k.codes.back()) + "\n");
    else
      EXPECT_EQ(out, "") << what;
  }
}

TEST_F(AttributesTest, ExtraLanesWidenTheStreetAndItsKerbs) {
  scenegen::Network net = scenegen::fourArms();
  net.code(1, -921);
  build(net);
  m().initExtraLanes(&model_);
  // 4 for the ordinary lane plus two extra lanes of 4 each. The other direction keeps its 4, so
  // the street is no longer symmetric about its axis.
  EXPECT_DOUBLE_EQ(seg(1)->segHalfWidth(true), 12);
  EXPECT_DOUBLE_EQ(seg(1)->segHalfWidth(false), 4);
  EXPECT_EQ(m().getCorners()[0]->getBorders().size(), 4u);
  // Lanes are numbered from 0, so the rightmost of one ordinary and two extra lanes is 2.
  EXPECT_EQ(seg(1)->getRightLaneNumber(true), 2);
}

TEST_F(AttributesTest, LightArrowAndFlagCodes) {
  struct Case {
    std::int16_t code;
    // A pointer to the getter lets one loop check all the flags. In the table the even codes set
    // direction true and the odd ones direction false.
    bool (VornStreetSegment::*flag)(bool) const;
    bool dir;
  } cases[] = {
      {902, &VornStreetSegment::hasLeftRedArrow, true},   {903, &VornStreetSegment::hasLeftRedArrow, false},
      {904, &VornStreetSegment::hasRightRedArrow, true},  {905, &VornStreetSegment::hasRightRedArrow, false},
      {906, &VornStreetSegment::hasRightGreenArrow, true}, {907, &VornStreetSegment::hasRightGreenArrow, false},
      {908, &VornStreetSegment::hasLeftGreenArrow, true}, {909, &VornStreetSegment::hasLeftGreenArrow, false},
  };
  for (const Case& k : cases) {
    scenegen::Network net = scenegen::fourArms();
    net.code(2, k.code);
    build(net);
    m().initTrafficLights(&model_);
    // Three checks for each code: the flag is set in its own direction, not in the opposite one,
    // and not on a segment without the code.
    EXPECT_TRUE((seg(2)->*k.flag)(k.dir)) << k.code;
    EXPECT_FALSE((seg(2)->*k.flag)(!k.dir)) << k.code;
    EXPECT_FALSE((seg(1)->*k.flag)(k.dir)) << k.code;
  }
}

TEST_F(AttributesTest, BadSegmentsSolidLinesBusLanesTramAndBusRoutes) {
  // Codes of several ranges are mixed on the same segments, since each init step has to pick out
  // its own and pass over the rest: segment 4 carries both tram and bus route codes.
  scenegen::Network net = scenegen::fourArms();
  net.code(1, 895);
  net.code(2, 999);
  net.code(3, 1101);
  net.code(1, 2001);
  net.code(2, 2001);
  net.code(3, 2005);
  net.code(4, 2100);
  net.code(4, 1001);
  net.code(4, 1099);
  build(net);
  m().initBadSegments(&model_);
  m().initBusLanes(&model_);
  m().initTramRoutes(&model_);
  m().initStreetNames(&model_);
  EXPECT_TRUE(seg(1)->isBadSegment());
  EXPECT_FALSE(seg(2)->isBadSegment());
  EXPECT_TRUE(seg(2)->hasFullLengthSolidLines());  // decided inside init
  EXPECT_FALSE(seg(1)->hasFullLengthSolidLines());
  EXPECT_FALSE(seg(3)->hasBusLane());  // no "Scene000.ld2"
  // Tram routes count from 0: code 2001 is route 0, 2005 is route 4 and 2100 is route 99.
  EXPECT_EQ(seg(1)->getTramRoutes(), std::vector<int>{0});
  EXPECT_EQ(seg(3)->getTramRoutes(), std::vector<int>{4});
  EXPECT_EQ(seg(4)->getTramRoutes(), std::vector<int>{99});
  EXPECT_TRUE(seg(4)->hasTramRoute(99));
  // Equals the number of different routes, 0, 4 and 99, and not the highest index; route 0 on two
  // segments counts once.
  EXPECT_EQ(m().getMaxTramRoutes(), 3u);
  // Bus routes are numbered from 1, unlike the tram routes: 1001 gives 1 and 1099 gives 99.
  EXPECT_EQ(seg(4)->getRoutes(), (std::vector<int>{1, 99}));
  EXPECT_TRUE(seg(4)->hasRoute(99));
  put("Scene000.ld2", "lines");
  // With the file present the same step now sets the lane, but only where the code is: segment 2
  // stays without one.
  m().initBusLanes(&model_);
  EXPECT_TRUE(seg(3)->hasBusLane());
  EXPECT_FALSE(seg(2)->hasBusLane());
}

TEST_F(AttributesTest, TramStreetRouteCount) {
  scenegen::Network net = scenegen::straightRoad(3, 50);
  net.code(1, 2001);
  net.code(2, 2001);
  net.code(3, 2005);
  build(net);
  m().initTramRoutes(&model_);
  // Codes 2001, 2001 and 2005 make two different routes, although three segments carry one.
  EXPECT_EQ(m().getMaxTramRoutes(), 2u);
  EXPECT_EQ(seg(2)->getNumTramRoutes(), 1);
}

TEST_F(AttributesTest, BusLaneWithStopAndExits) {
  scenegen::Network net = scenegen::straightRoad(3, 100);
  net.code(1, 1101);
  net.code(2, 898);
  build(net);
  // Each row holds the kind, the stop type, the segment number and then up to two points. The
  // segments lie end to end along x, 100 long each, so x = 140 is 40 into segment 2. Rows are
  // counted from 0, which makes the last one entry 4.
  setStops({{1, 1, 1, 30, -6, 60, 6},     // stop on the right of direction true, both sides
            {3, 0, 2, 140, 6, 0, 0},      // bus pocket stop, direction false
            {20, 0, 3, 250, -6, 0, 0},    // courtyard exit, direction true
            {7, 0, 3, 250, -6, 0, 0},     // unknown kind
            {1, 0, 0, 0, 0, 0, 0}});      // no such segment
  CaptureStdout();
  m().initStopStationsAndExits(&model_);
  const std::string out = GetCapturedStdout();
  // The row of unknown kind is reported and skipped; the loader goes on, as the line about entry 4
  // shows.
  EXPECT_NE(out.find("Wrong tas\n"), std::string::npos);
  EXPECT_NE(out.find("entry 4 names segment 0"), std::string::npos) << out;
  EXPECT_TRUE(seg(1)->hasStopStation(true));
  EXPECT_DOUBLE_EQ(seg(1)->getStopStationT(true), 30);
  EXPECT_TRUE(seg(1)->hasStopStation(false));
  // Distances run from the end where the given direction starts. The point at x = 60 is therefore
  // 40 along direction false, and x = 140 on segment 2 is 60 along it.
  EXPECT_DOUBLE_EQ(seg(1)->getStopStationT(false), 100 - 60);
  EXPECT_EQ(static_cast<int>(seg(1)->getStopStationType()), 1);
  EXPECT_FALSE(seg(1)->isBusPocket());
  EXPECT_TRUE(seg(2)->hasStopStation(false));
  EXPECT_FALSE(seg(2)->hasStopStation(true));
  EXPECT_DOUBLE_EQ(seg(2)->getStopStationT(false), 200 - 140);
  EXPECT_EQ(static_cast<int>(seg(2)->getStopStationType()), 0);
  EXPECT_TRUE(seg(2)->isBusPocket());
  EXPECT_TRUE(seg(3)->hasExit(true));
  EXPECT_DOUBLE_EQ(seg(3)->getExitT(true), 50);
  EXPECT_FALSE(seg(3)->hasStopStation(true));
  // A courtyard exit is not a stop, so the stop type keeps the value that means none.
  EXPECT_EQ(static_cast<int>(seg(3)->getStopStationType()), -1);
  // An empty file is enough: its presence counts here, not its content.
  put("Scene000.ld2", "");
  m().initBusLanes(&model_);
  EXPECT_TRUE(seg(1)->hasBusLane());
  osg::ref_ptr<osg::Node> debug = m().makeDebugNode();
  EXPECT_TRUE(debug.valid());
}

TEST_F(AttributesTest, SignsLanesAndTemporarySigns) {
  scenegen::Network net = scenegen::fourArms(2);
  net.code(1, -911);  // one extra lane of direction true
  build(net);
  // Runs before initSigns, because the lane index of a sign counts the extra lane too: 2 ordinary
  // + 1 extra - position 3 = 0. Without this step the sum would be one less.
  m().initExtraLanes(&model_);
  setSigns({{1, 50, -10, 5, 15, 0, 0, 0, 0, 3},   // lane sign, position 3
            {1, 60, -10, 1, 1, 0, 0, 0, 0, -1},   // temporary
            {1, 70, -10, 2, 4},                   // ordinary
            {1, 80, -10, 2, 5, 0, 0, 0, 0, 0, 13},  // skipped: state 13
            {1, 85, -10, 2, 5, 0, 0, 0, 0, 101},    // skipped: lane above 100
            {2, -3, 50, 20, 3, 0, 0, 0, 0, 2},      // suspended
            {77, 0, 0, 1, 1}});                     // no such segment: ignored
  m().initSigns(&model_);
  const std::vector<VornStreetSign*>& signs = seg(1)->getSigns();
  // Five rows name segment 1 and two of them are skipped. The list keeps the order of the rows,
  // which the indices below rely on.
  ASSERT_EQ(signs.size(), 3u);
  // At y = -10 the sign stands to the right of travel along +x, so it belongs to direction true.
  EXPECT_TRUE(signs[0]->order);
  EXPECT_EQ(signs[0]->lane, 2 + 1 - 3);
  EXPECT_EQ(signs[1]->lane, VornStreetSign::nolane);
  EXPECT_TRUE(signs[1]->temporary);
  // The lane sign at 50 and the temporary one at 60 are nearer, yet the ordinary sign at 70 is
  // returned. Temporary signs have a search of their own.
  EXPECT_EQ(seg(1)->getNearestSign(osg::Vec2f(10, -2), true), signs[2]);
  EXPECT_EQ(seg(1)->getNearestTempSign(osg::Vec2f(10, -2), true), signs[1]);
  // From 75 all three signs lie behind, and only signs ahead are found.
  EXPECT_EQ(seg(1)->getNearestSign(osg::Vec2f(75, -2), true), nullptr);
  EXPECT_EQ(seg(1)->findSign(true, 2, 4), signs[2]);
  EXPECT_EQ(signs[2]->hasSign(2, 4), 1);
  EXPECT_EQ(signs[2]->hasSign(2, 5), 0);
  EXPECT_TRUE(seg(2)->hasSuspendedSigns());
  EXPECT_FALSE(seg(2)->getSigns()[0]->order);  // left of northward travel
  // Segment 2 has no extra lane, so position 2 becomes lane 2 - 2 = 0.
  EXPECT_TRUE(seg(2)->hasSuspendedSigns(false, 0));
}

TEST_F(AttributesTest, YieldSignsMakeJunctionsUnequal) {
  build(scenegen::fourArms());
  setSigns({{2, -3, 90, 2, 6}});  // yield sign on the north arm, right of southward travel
  m().initSigns(&model_);
  const VornStreetCorner* c = m().getCorners()[0];
  // Direction false leads towards the junction on these arms. The yield sign takes main status
  // from the north arm only, and one such arm is enough to make the junction unequal.
  EXPECT_FALSE(seg(2)->isMainSegment(false));
  EXPECT_TRUE(seg(1)->isMainSegment(false));
  EXPECT_FALSE(c->hasEquivalentSegments());
  // A new build without signs, to show that the arms are equal by default.
  build(scenegen::fourArms());
  setSigns({});
  m().initSigns(&model_);
  EXPECT_TRUE(m().getCorners()[0]->hasEquivalentSegments());
}

TEST_F(AttributesTest, LaneArrows) {
  scenegen::Network net = scenegen::fourArms(2);
  build(net);
  // The second number is the lane counted from 1 and is stored counted from 0. The side of the
  // axis gives the direction: y = -2 is direction true and y = 2 direction false.
  setArrows({{1, 2, 50, -2, 3, 1}, {1, 1, 50, 2, 4, 2}, {1, 5, 50, 2, 4, 2}});
  CaptureStdout();
  m().initSigns(&model_);
  // The refused row is named by its place in the list, counted from 0; the two rows before it are
  // still taken.
  EXPECT_EQ(GetCapturedStdout(), "Wrong mac_k number 5 with index 2\n");
  ASSERT_EQ(seg(1)->getArrows(true).size(), 1u);
  ASSERT_EQ(seg(1)->getArrows(false).size(), 1u);
  EXPECT_EQ(seg(1)->getArrows(true)[0]->lane, 1);
  EXPECT_EQ(seg(1)->getArrows(false)[0]->lane, 0);
  EXPECT_TRUE(seg(1)->hasArrows(true, 3));
  EXPECT_FALSE(seg(1)->hasArrows(true, 4));
  EXPECT_FALSE(seg(2)->hasArrows());
}

TEST_F(AttributesTest, RebuiltSignsReplaceTheLists) {
  build(scenegen::fourArms(2));
  setSigns({{1, 50, -10, 2, 4}, {2, -3, 50, 20, 3}});
  setArrows({{1, 2, 50, -2, 3, 1}});
  m().initSigns(&model_);
  // Run twice on purpose: the counts below would be 2 if the step appended to the lists instead of
  // refilling them.
  m().initSigns(&model_);
  EXPECT_EQ(seg(1)->getSigns().size(), 1u);
  EXPECT_EQ(seg(1)->getArrows(true).size(), 1u);
  EXPECT_TRUE(seg(2)->hasSuspendedSigns());
  // The signs group rebuilt from a file without signs and arrows.
  setSigns({});
  // Signs and arrows are both emptied, so whatever the segments still held after the next run
  // would be left from the earlier one.
  setArrows({});
  m().initSigns(&model_);
  EXPECT_TRUE(seg(1)->getSigns().empty());
  EXPECT_FALSE(seg(1)->hasArrows());
  EXPECT_FALSE(seg(2)->hasSuspendedSigns());
}

// A one-way street of two joined segments leaving a junction northwards.
scenegen::Network oneWayChain() {
  // The first two segments are two-way arms which, with the third, make the junction at the
  // origin. Segment 4 touches only segment 3, so it can learn its direction only through that one.
  return scenegen::linked({{0, 0, 100, 0}, {0, 0, -100, 0}, {0, 0, 0, 50, 1, 0, 100}, {0, 50, 0, 100, 1, 0, 100}});
}

TEST_F(AttributesTest, OneWayDirectionsFromTheJunctionSign) {
  struct Case {
    int group, number;
    bool order;
  } cases[] = {{5, 2, true}, {3, 1, false}};
  for (const Case& k : cases) {
    build(oneWayChain());
    // The sign that decides the direction stands on segment 3. Segment 4 has just a lane sign,
    // which says nothing about the direction of the street.
    setSigns({{3, 3, 20, k.group, k.number}, {4, 3, 80, 1, 1, 0, 0, 0, 0, 1}});
    m().initSigns(&model_);
    EXPECT_TRUE(seg(3)->isOneWayInit()) << k.group;
    EXPECT_EQ(seg(3)->getOneWayOrder(), k.order) << k.group;
    // The direction has been passed on from segment 3. Both pieces are drawn northwards, so the
    // order is the same for both.
    EXPECT_TRUE(seg(4)->isOneWayInit()) << k.group;
    EXPECT_EQ(seg(4)->getOneWayOrder(), k.order) << k.group;
    // Lane signs follow the street's direction.
    const VornStreetSign* lane = seg(4)->getSigns()[0];
    EXPECT_EQ(lane->order, k.order);
    EXPECT_EQ(seg(4)->getLeftLaneNumber(k.order), -1);
    EXPECT_EQ(seg(4)->getLeftLaneNumber(!k.order), 0);
  }
}

TEST_F(AttributesTest, OneWayWithoutSignsFails) {
  build(oneWayChain());
  setSigns({});
  CaptureStdout();
  m().initSigns(&model_);
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("Failed to init one way street 3: no signs\n"), std::string::npos) << out;
  // Both pieces are tried and each prints its own line: a failure on one does not silence the
  // other.
  EXPECT_NE(out.find("Failed to init one way street 4: no signs\n"), std::string::npos) << out;
  EXPECT_FALSE(seg(4)->isOneWayInit());
}

TEST_F(AttributesTest, OneWayBesideATwoWayStreetFails) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 0, 100}, {100, 0, 200, 0}});
  build(net);
  setSigns({});
  CaptureStdout();
  m().initSigns(&model_);
  // Two segments meeting end to end make no junction, so the search looks at the neighbour. A
  // two-way street gives no direction to take over, and the whole output is this one line.
  EXPECT_EQ(GetCapturedStdout(), "Failed to init one way street 1: adjacent street is two ways\n");
}

TEST_F(AttributesTest, OneWayRingEndsWithoutEndlessRecursion) {
  scenegen::Network net = scenegen::roundabout(false);
  for (auto& s : net.segs) s.t3 = 100;  // plain one-way pieces, no junction
  // The ends are linked again after the pieces were changed, before the network is built.
  net.link();
  build(net);
  setSigns({});
  CaptureStdout();
  // Each piece has a one-way neighbour at both ends, so a search passed from neighbour to
  // neighbour comes back to where it began. It has to stop there and report the failure.
  m().initSigns(&model_);
  const std::string out = GetCapturedStdout();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(seg(i)->isOneWayInit());
    EXPECT_NE(out.find("Failed to init one way street " + std::to_string(i) + ": no signs"), std::string::npos) << out;
  }
}

TEST_F(AttributesTest, OneWayPairOfParallelStreets) {
  scenegen::Network net;
  net.add(-100, 0, 0, 0);
  net.add(0, 0, 100, 0);
  net.add(0, 0, 0, -60);
  net.add(0, -60, 0, -100);
  net.add(-100, 40, 0, 40);  // a second junction to the north
  net.add(0, 40, 100, 40);
  net.add(0, 40, 0, 0.0f);
  // Returns the number of the first street of the pair; the second has the next number.
  const int pair = net.addOneWayPair(200, 0, 200, 100, 20);
  net.link();
  build(net);
  // Each of the pair is a dead-ended chain of one piece: no junction, no neighbour.
  setSigns({});
  CaptureStdout();
  m().initSigns(&model_);
  // Takes the captured text without checking it; this test looks only at the state of the
  // segments.
  GetCapturedStdout();
  EXPECT_TRUE(seg(pair)->isOneWay());
  EXPECT_FALSE(seg(pair)->isOneWayInit());
  EXPECT_TRUE(seg(pair + 1)->isOneWay());
}

TEST_F(AttributesTest, RoundaboutDirections) {
  build(scenegen::roundabout(true));
  setSigns({});
  CaptureStdout();
  m().initSigns(&model_);
  // No signs and no complaint: a roundabout takes its direction from its shape and exits, not from
  // signs.
  EXPECT_EQ(GetCapturedStdout(), "");
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(seg(i)->isCircus());
    EXPECT_TRUE(seg(i)->isOneWay());
    EXPECT_TRUE(seg(i)->isCircusInit()) << i;
    EXPECT_TRUE(seg(i)->getOneWayOrder()) << i;  // counter-clockwise round
    EXPECT_TRUE(seg(i)->doNotSpawnStaticCarsHere());
  }
  // The exits are the right turns of the pieces.
  const VornStreetCorner* c = seg(1)->getEndCorner(true);
  // Traffic leaving piece 1 finds the exit, segment 5, on its right and the next piece of the ring
  // on its left.
  EXPECT_EQ(c->getSegment(seg(1), TurnRight), seg(5));
  EXPECT_EQ(c->getSegment(seg(1), TurnLeft), seg(2));
}

TEST_F(AttributesTest, RoundaboutDrawnTheOtherWayRound) {
  scenegen::Network net = scenegen::roundabout(true);
  for (int i = 0; i < 4; ++i) {  // reverse every piece
    std::swap(net.segs[i].x1, net.segs[i].x2);
    std::swap(net.segs[i].y1, net.segs[i].y2);
  }
  // Swapping the ends changes which end of a piece meets which neighbour, so the links must be
  // made anew.
  net.link();
  build(net);
  setSigns({});
  m().initSigns(&model_);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(seg(i)->isCircusInit()) << i;
    // Traffic still goes round the same way. Since the pieces are now drawn against it, that way
    // is direction false.
    EXPECT_FALSE(seg(i)->getOneWayOrder()) << i;
  }
}

TEST_F(AttributesTest, RoundaboutWithoutExitsEnds) {
  build(scenegen::roundabout(false));
  setSigns({});
  CaptureStdout();
  m().initSigns(&model_);
  const std::string out = GetCapturedStdout();
  // Without exits there is nothing to tell the direction by. The step prints its line and returns,
  // leaving each piece without a direction.
  EXPECT_NE(out.find("ONE WAY CIRCUS STREET ERROR\n"), std::string::npos);
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(seg(i)->isCircusInit());
}

TEST_F(AttributesTest, SpeedZones) {
  build(scenegen::fourArms());
  // A row may carry two signs on one post, as the one at x = 70 does. Signs at y = 6 belong to
  // direction false, whose distances are 100 - x: 70 becomes 30 and 40 becomes 60.
  setSigns({{1, 20, -6, 3, 5}, {1, 60, -6, 3, 9}, {1, 80, -6, 3, 3},   // 30 from 20 to the end sign
            {1, 70, 6, 3, 4, 3, 7},                                     // direction false: 20 and 50
            {1, 40, 6, 3, 11}});
  m().initSigns(&model_);
  const VornStreetSegment* s = seg(1);
  // Three signs but a single zone: the one at 60 closes the zone opened at 20, and the one at 80
  // opens no other.
  ASSERT_EQ(s->getSpeedLimits(true).size(), 1u);
  EXPECT_DOUBLE_EQ(s->getSpeedLimits(true)[0].from, 20);
  EXPECT_DOUBLE_EQ(s->getSpeedLimits(true)[0].to, 60);
  EXPECT_EQ(s->getSpeedLimit(40, true), 30);
  EXPECT_EQ(s->getSpeedLimit(20, true), 60);  // bounds are not inside
  EXPECT_EQ(s->getSpeedLimit(60, true), 60);
  ASSERT_EQ(s->getSpeedLimits(false).size(), 2u);
  EXPECT_DOUBLE_EQ(s->getSpeedLimits(false)[0].from, 30);
  EXPECT_DOUBLE_EQ(s->getSpeedLimits(false)[1].to, 60);  // (3, 11) at 40: 60 from the far end
  // The 20 zone starts at 30 and ends at 0, so no point lies inside it. The 50 zone ends at 60 and
  // still holds 45.
  EXPECT_EQ(s->getSpeedLimit(45, false), 50);  // the first zone is empty
  // Without an end sign the zone ends at the street end (0 before the
  // crossing loader ran).
  EXPECT_DOUBLE_EQ(s->getSpeedLimits(false)[0].to, 0);
}

TEST_F(AttributesTest, MainStreetDefaultLimit) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, 0, 60}, {100, 0, 200, 0, 1, 0, 0}});
  build(net);
  // There are no signs here, so these are the defaults: 90 on a main street and 60 on the other.
  EXPECT_EQ(seg(1)->getSpeedLimit(50, true), 90);
  EXPECT_EQ(seg(2)->getSpeedLimit(50, true), 60);
  EXPECT_TRUE(seg(1)->isMagistralStreet());
  EXPECT_TRUE(seg(1)->doNotSpawnStaticCarsHere());
  EXPECT_TRUE(seg(2)->doNotSpawnStaticCarsHere());  // one lane, no 952..959
}

TEST_F(AttributesTest, CrossingsAndBumps) {
  build(scenegen::fourArms());
  // A crossing record of the crossing file: points at byte offsets 28 and 44.
  std::vector<unsigned char> rec(260, 0);
  const float pts[4] = {8, -4, 12, 4};
  // Eight bytes are the x and y of one point. The two points (8, -4) and (12, 4) have their middle
  // at x = 10, the distance expected below.
  std::memcpy(rec.data() + 28, &pts[0], 8);
  std::memcpy(rec.data() + 44, &pts[2], 8);
  // The segment holds a bare pointer into rec, so rec must outlive each use of it.
  seg(1)->info().beginZebout = reinterpret_cast<zebout*>(rec.data());
  // The second row names segment 9, which four arms don't have, and adds nothing: segment 1 ends
  // with the crossing of its record and the one at 70.
  setCrossings({{1, 70, -4, 70, 4}, {9, 0, 0, 0, 0}});
  setBumps({{1, 30, -4, 30, -1}, {1, 40, 1, 40, 4}});
  m().initZebras(&model_);
  m().initIDN(&model_);
  const std::vector<StreetZebra*>& z = seg(1)->getZebras();
  ASSERT_EQ(z.size(), 2u);
  EXPECT_DOUBLE_EQ(z[0]->t(true), 10);
  EXPECT_FALSE(z[0]->isMiddle());
  EXPECT_DOUBLE_EQ(z[1]->t(true), 70);
  EXPECT_DOUBLE_EQ(z[1]->t(false), 30);
  EXPECT_TRUE(z[1]->isMiddle());
  // The same crossing is the first for direction true and the last for direction false. The far
  // end has none, so direction false has no crossing at its start.
  EXPECT_EQ(seg(1)->getBeginZebra(true), z[0]);
  EXPECT_EQ(seg(1)->getEndZebra(false), z[0]);
  EXPECT_EQ(seg(1)->getBeginZebra(false), nullptr);
  // A bump counts for the side of the axis it lies on: y from -4 to -1 is direction true at 30,
  // and y from 1 to 4 is direction false at 100 - 40 = 60.
  EXPECT_EQ(seg(1)->getIDN(true), std::vector<double>{30});
  EXPECT_EQ(seg(1)->getIDN(false), std::vector<double>{60});
  // The segment outlives rec, which goes at the end of this test, so the pointer is taken back
  // first.
  seg(1)->info().beginZebout = nullptr;
}

TEST_F(AttributesTest, SolidLinesInStreetCoordinates) {
  build(scenegen::fourArms());
  setSolids({{1, 80, 0.1f, 20, 0.1f}, {3, -10, 0, -30, 0}});
  m().init(&model_);
  ASSERT_EQ(seg(1)->getLineStartInStreetCoord().size(), 1u);
  // The line was given from 80 to 20. Its ends are swapped so that the start has the smaller
  // distance along the street, in world coordinates as well.
  EXPECT_FLOAT_EQ(seg(1)->getLineStartInStreetCoord()[0].x(), 20);
  EXPECT_FLOAT_EQ(seg(1)->getLineEndInStreetCoord()[0].x(), 80);
  EXPECT_EQ(seg(1)->getLineStarts()[0], osg::Vec2f(20, 0.1f));
  // Segment 3 runs from the junction towards negative x, so x = -10 is 10 along it.
  EXPECT_FLOAT_EQ(seg(3)->getLineStartInStreetCoord()[0].x(), 10);
}

TEST_F(AttributesTest, StreetNamesFromTheNameFile) {
  scenegen::Network net = scenegen::fourArms();
  net.code(2, 1012);
  build(net);
  CaptureStdout();
  m().initStreetNames(&model_);
  EXPECT_EQ(GetCapturedStdout(), "Failed to open Scene000.kvo5\n");
  // Routes come from the segment codes, so a missing name file must not stop them.
  EXPECT_EQ(seg(2)->getRoutes(), std::vector<int>{12});  // routes still set
  scenegen::StreetNames names;
  names.names = {"Lenina", "Mira"};
  // One entry for each segment, an index into the names, with -1 for no name: segment 1 gets
  // names[1], "Mira", and segment 3 gets names[0], "Lenina".
  names.stid = {1, -1, 0, 1};
  put("Scene000.kvo5", scenegen::snameFile(names, 4));
  m().initStreetNames(&model_);
  EXPECT_EQ(seg(1)->getName(), "Mira");
  EXPECT_EQ(seg(2)->getName(), "");
  EXPECT_EQ(seg(3)->getName(), "Lenina");
}

TEST_F(AttributesTest, BuildingsFromTheBuildingFile) {
  build(scenegen::fourArms());
  m().initBuildings(&model_);
  // Counted without the building file, so that the check below measures only what the file adds.
  const std::size_t before = m().getBuildings().size();
  scenegen::Building b;
  b.x1 = 20;
  b.y1 = 20;
  b.x2 = 60;
  b.y2 = 20;
  scenegen::Building gone = b;
  // A building with state 13 is skipped, so three records add two buildings.
  gone.state = 13;
  put("Scene000.kvo2", scenegen::bldFile(5, 3, {b, gone, b}));
  m().initBuildings(&model_);
  ASSERT_EQ(m().getBuildings().size(), before + 2);
  const BuildingRect& r = m().getBuildings()[before];
  // Kind 1 is 24 x 12 by default: the axis shortened by 5 at each end,
  // 6 to either side.
  EXPECT_FLOAT_EQ(r.corners[0].x(), 25);
  EXPECT_FLOAT_EQ(r.corners[0].y(), 14);
  EXPECT_FLOAT_EQ(r.corners[2].x(), 55);
  EXPECT_FLOAT_EQ(r.corners[2].y(), 26);
  EXPECT_FLOAT_EQ(r.center.x(), 40);
  // The radius reaches from the centre to a corner: half of the length 30 is 15 and half of the
  // width 12 is 6, which gives about 16.16.
  EXPECT_NEAR(r.radius, std::sqrt(15.0 * 15 + 6 * 6), 1e-4);
}

}  // namespace
