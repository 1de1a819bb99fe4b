// Light heads and phases over hand-made street segments at one junction.
#include <roadnet/TrafficLight.h>
#include <roadnet/VornMakeClass.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>

#include <osg/FrameStamp>
#include <osg/Geode>
#include <osg/NodeVisitor>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using zelvutils::TrafficLight;
using zelvutils::VornStreetCorner;
using zelvutils::VornStreetSegment;

namespace {

// A four-way junction at the origin: 1 from the west and 3 from the south
// end there, 2 to the east and 4 to the north begin there.
struct Junction {
  // Segments must be added in the order 1, 2, 3, 4, because seg() finds one by its position in
  // segs. corner is declared before segs, so its address is valid when add() stores it, and the
  // segments are destroyed before it.
  Junction() : corner(1, osg::Vec2f(0, 0)) {
    add(1, -100, 0, 0, 0, false);
    add(2, 0, 0, 100, 0, true);
    add(3, 0, -100, 0, 0, false);
    add(4, 0, 0, 0, 100, true);
    corner.setSegments({seg(1), seg(2), seg(3), seg(4)});
    corner.initTurns();
  }
  void add(int id, float x1, float y1, float x2, float y2, bool beginsHere) {
    zelvutils::SegmentInfo info(id, 1, 0, 0.0, 0, x1, y1, x2, y2, 3.0, false, false, false, false, false);
    segs.emplace_back(new VornStreetSegment(info));
    if (beginsHere)
      segs.back()->info().beginCorner = &corner;
    else
      segs.back()->info().endCorner = &corner;
  }
  VornStreetSegment* seg(int id) { return segs[id - 1].get(); }
  // The order in which a segment enters the junction.
  bool in(int id) { return !corner.getOutOrder(seg(id)); }
  // Puts 1 and 2 in the light's first direction, 3 and 4 in its second,
  // gives 1 a green left arrow and starts the light.
  void equipWithLeftArrow(TrafficLight& light) {
    for (int id : {1, 2}) light.addSegmentToDir(0, seg(id), in(id));
    for (int id : {3, 4}) light.addSegmentToDir(1, seg(id), in(id));
    // The arrow flags have one place per order, 0 for order true and 1 for false, so this marks
    // the order in which 1 enters. It has to be set before init(), which chooses the phase table
    // from the flags.
    seg(1)->info().leftGreenArrow[in(1) ? 0 : 1] = true;
    light.init();
  }

  VornStreetCorner corner;
  std::vector<std::unique_ptr<VornStreetSegment>> segs;
};

// Child 0 starts off and child 1 on, so lit() is false for a new lamp until a callback has
// switched both children.
osg::Switch* colourSwitch() {
  osg::Switch* s = new osg::Switch;
  s->addChild(new osg::Geode, false);
  s->addChild(new osg::Geode, true);
  return s;
}

osg::ref_ptr<TrafficLightPAT> carHead() {
  osg::ref_ptr<TrafficLightPAT> h = new TrafficLightPAT;
  h->setGreen(colourSwitch());
  h->setYellow(colourSwitch());
  h->setRed(colourSwitch());
  osg::Switch* left = new osg::Switch;
  // The arrow switch has a single child, so the tests read getValue(0) directly instead of calling
  // lit().
  left->addChild(new osg::Geode, false);
  h->setLeftArrow(left);
  return h;
}

bool lit(osg::Switch* s) { return s->getValue(0) && !s->getValue(1); }

// A visitor with its own frame number, which is what lets a callback act again. stamp has a
// default initialiser, so it exists before the constructor body fills it.
struct Frame {
  Frame(unsigned n, double t) {
    stamp->setFrameNumber(n);
    stamp->setReferenceTime(t);
    nv.setFrameStamp(stamp.get());
  }
  osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
  osg::NodeVisitor nv;
};

}  // namespace

TEST(LightsAtAJunction, ArrowCodesOfTheSegmentsChooseTheTable) {
  Junction j;
  TrafficLight light;
  j.equipWithLeftArrow(light);
  // The 57 s default cycle plus a 15 s row for the left arrow.
  EXPECT_EQ(72.0, light.getCycle());
  EXPECT_EQ(0, light.getDirNumber(j.seg(2)));
  EXPECT_EQ(1, light.getDirNumber(j.seg(4)));
  // The rows start with green at 0-15 and green with arrow at 15-30, so 16 falls in the second.
  light.update(16);  // left-arrow row of direction 0
  EXPECT_EQ(0, light.getTrafficState(j.seg(1)));
  EXPECT_EQ(3, light.getTrafficState(j.seg(2)));  // the opposite approach is held
  // The arrow state belongs to the direction: segment 2 has no arrow flag and is held at red, yet
  // reads the same 1 as segment 1 would.
  EXPECT_EQ(1, light.getArrowState(j.seg(2)));
  EXPECT_EQ(3, light.getTrafficState(j.seg(3)));

  TrafficLight right;
  right.addSegmentToDir(0, j.seg(1), j.in(1));
  right.addSegmentToDir(1, j.seg(3), j.in(3));
  // Segment 1 still carries its left arrow from the first light, so the 36 s below also show that
  // a red right arrow in direction 1 takes precedence over a green left one in direction 0.
  j.seg(3)->info().rightRedArrow[j.in(3) ? 0 : 1] = true;
  right.init();
  EXPECT_EQ(36.0, right.getCycle());
  right.update(1);
  EXPECT_EQ(2, right.getArrowState(j.seg(3)));
}

TEST(LightsAtAJunction, CarHeadsFollowTheirSegmentsLight) {
  Junction j;
  TrafficLight light;
  j.equipWithLeftArrow(light);
  j.corner.setTrafficLight(&light);

  osg::ref_ptr<TrafficLightPAT> west = carHead(), east = carHead(), south = carHead();
  osg::ref_ptr<TrafficLightUpdateCallbackForType3> cbWest = new TrafficLightUpdateCallbackForType3(&j.corner, j.seg(1));
  osg::ref_ptr<TrafficLightUpdateCallbackForType3> cbEast = new TrafficLightUpdateCallbackForType3(&j.corner, j.seg(2));
  osg::ref_ptr<TrafficLightUpdateCallbackForType3> cbSouth =
      new TrafficLightUpdateCallbackForType3(&j.corner, j.seg(3));
  light.update(16);
  Frame f1(1, 16.0);
  // Hidden first, so that the node mask checked below can only come from the callback showing the
  // lamps again.
  west->setLampsVisible(false);
  (*cbWest)(west.get(), &f1.nv);
  (*cbEast)(east.get(), &f1.nv);
  (*cbSouth)(south.get(), &f1.nv);
  EXPECT_EQ(~0u, west->getGreen()->getNodeMask());
  EXPECT_TRUE(lit(west->getGreen()));
  EXPECT_TRUE(west->getLeftArrow()->getValue(0));
  // East shares west's direction but has no left arrow, so it shows red while west is green.
  EXPECT_TRUE(lit(east->getRed()));
  EXPECT_FALSE(lit(east->getGreen()));
  EXPECT_TRUE(lit(south->getRed()));

  // Once per frame: a second call in the same frame changes nothing.
  light.update(40);
  (*cbWest)(west.get(), &f1.nv);
  // The light has moved on to 40 s, where direction 0 is red, but the frame number is still 1 and
  // the head keeps its old lamps.
  EXPECT_TRUE(lit(west->getGreen()));
  Frame f2(2, 40.0);
  (*cbWest)(west.get(), &f2.nv);
  EXPECT_TRUE(lit(west->getRed()));
  EXPECT_FALSE(west->getLeftArrow()->getValue(0));

  // A node that is no car head is reported and not traversed.
  osg::ref_ptr<osg::Group> notAHead = new osg::Group;
  // The new frame number keeps the once-per-frame rule from hiding the failed cast.
  Frame f3(3, 0.0);
  testing::internal::CaptureStdout();
  (*cbWest)(notAHead.get(), &f3.nv);
  EXPECT_EQ("Failed to cast traffic light\n", testing::internal::GetCapturedStdout());
}

TEST(LightsAtAJunction, PedestrianHeadsFollowTheirDirection) {
  Junction j;
  TrafficLight light;
  light.addSegmentToDir(0, j.seg(1), j.in(1));
  light.addSegmentToDir(1, j.seg(3), j.in(3));
  light.init();
  osg::ref_ptr<osg::Group> head = new osg::Group;
  // The callback finds the lamps by child index: 1 is lit while pedestrians may walk, 2 while they
  // must wait. Child 0 is only a placeholder here.
  head->addChild(new osg::Geode);
  head->addChild(colourSwitch());
  head->addChild(colourSwitch());
  osg::ref_ptr<TrafficLightUpdateCallbackForPSvet> cb = new TrafficLightUpdateCallbackForPSvet(&j.corner, 1);
  Frame f1(1, 45.0);
  (*cb)(head.get(), &f1.nv);  // no light yet: lamps as built
  EXPECT_FALSE(lit(static_cast<osg::Switch*>(head->getChild(1))));
  j.corner.setTrafficLight(&light);
  // Without arrows the 57 s table applies, and its pedestrian row runs from 42 to 55.
  light.update(45.0);
  Frame f2(2, 45.0);
  (*cb)(head.get(), &f2.nv);
  EXPECT_TRUE(lit(static_cast<osg::Switch*>(head->getChild(1))));
  EXPECT_FALSE(lit(static_cast<osg::Switch*>(head->getChild(2))));
  // update() takes a point in time and not a step, so going back from 45 to 1 is fine and gives
  // the first row, where pedestrians wait.
  light.update(1.0);
  Frame f3(3, 1.0);
  (*cb)(head.get(), &f3.nv);
  EXPECT_TRUE(lit(static_cast<osg::Switch*>(head->getChild(2))));
}

// The code tells which of the two points lies nearer the junction, given first: 1 for the begin, 2
// for the end. In the first case the distances are about 1.4 and 50, so the answer is 1.
TEST(LightsAtAJunction, EndCodeOfTheLeftRedArrow) {
  EXPECT_EQ(1, junctionEndCode(osg::Vec2f(0, 0), osg::Vec2f(1, 1), osg::Vec2f(50, 0)));
  EXPECT_EQ(2, junctionEndCode(osg::Vec2f(0, 0), osg::Vec2f(-100, 0), osg::Vec2f(0, 0)));
  EXPECT_EQ(2, junctionEndCode(osg::Vec2f(0, 0), osg::Vec2f(5, 0), osg::Vec2f(0, 5)));  // a tie: the end
}
