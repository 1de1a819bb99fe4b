/*
 * Tests how traffic light states become lamps on signal heads, and how they travel through the
 * cluster stream and the recorder. The head tests follow two steps: a state and a time give a set
 * of lamps, and that set is then applied to the switches of a head. The stream tests write the
 * states of a list of junctions and read them into other lights; a null entry is a junction
 * without lights and still takes its place in the stream. The recording tests call startFrame()
 * around their advances, which parts the recorded frames.
 */
#include <roadnet/TrafficLight.h>
#include <roadnet/TrafficLightHeads.h>

#include <cluster/DataConverter.h>
#include <osg/Geode>

#include <vector>

#include "recorder_fixture.h"

using zelvutils::TrafficLight;
using zelvutils::TrafficLightSettings;

namespace {

osg::Switch* colourSwitch() {
  osg::Switch* s = new osg::Switch;
  s->addChild(new osg::Geode, false);  // lit
  s->addChild(new osg::Geode, false);  // dark
  return s;
}
osg::Switch* arrowSwitch() {
  osg::Switch* s = new osg::Switch;
  s->addChild(new osg::Geode, false);
  return s;
}
// Looks at both children, so a switch with both on or both off is neither lit nor dark.
bool lit(osg::Switch* s) { return s->getValue(0) && !s->getValue(1); }
bool dark(osg::Switch* s) { return !s->getValue(0) && s->getValue(1); }

std::vector<std::int32_t> frameInts(const FrameState* f) {
  const std::vector<std::uint8_t> bytes = f->bytes();
  return recordedInts(std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TEST(CarHeadLamps, FollowTheStateTable) {
  HeadArrows all;
  all.rightGreen = all.rightRed = all.leftGreen = all.leftRed = true;
  HeadArrows none;
  // The first five members go into carHeadLamps() in that order, the last five are the lamps
  // expected. In states 0, 1 and 3 a second column of 1 lights the left arrow and 2 the right one,
  // provided the head has such an arrow.
  const struct {
    int s, a;
    HeadArrows arrows;
    bool L;
    double t;
    bool g, y, r, right, left;
  } cases[] = {
      {0, 0, all, false, 0, true, false, false, false, false},
      {0, 2, all, false, 0, true, false, false, true, false},
      {0, 1, all, false, 0, true, false, false, false, true},
      {0, 1, none, false, 0, true, false, false, false, false},
      {1, 1, all, false, 10.3, false, false, false, false, true},  // blinking: dark in the first half second
      {1, 1, all, false, 10.7, true, false, false, false, true},
      {2, 1, all, false, 0, false, true, false, false, false},
      {2, 1, all, true, 0, false, false, true, false, false},  // left red arrow at this end: red, not yellow
      {3, 2, all, false, 0, false, false, true, true, false},
      {3, 1, all, false, 0, false, false, true, false, true},
      {3, 1, none, false, 0, false, false, true, false, false},
      {4, 0, all, false, 0, false, true, true, false, false},
  };
  for (const auto& c : cases) {
    CarHeadLamps l;
    ASSERT_TRUE(carHeadLamps(c.s, c.a, c.arrows, c.L, c.t, l));
    EXPECT_EQ(c.g, l.green) << c.s << " " << c.t;
    EXPECT_EQ(c.y, l.yellow) << c.s;
    EXPECT_EQ(c.r, l.red) << c.s;
    EXPECT_EQ(c.right, l.rightArrow) << c.s << " " << c.a;
    EXPECT_EQ(c.left, l.leftArrow) << c.s << " " << c.a;
  }
  CarHeadLamps untouched;
  EXPECT_FALSE(carHeadLamps(7, 0, all, false, 0, untouched));
}

TEST(CarHeadLamps, ApplyToTheSwitchesOfAHead) {
  osg::ref_ptr<TrafficLightPAT> head = new TrafficLightPAT;
  head->setGreen(colourSwitch());
  head->setYellow(colourSwitch());
  head->setRed(colourSwitch());
  head->setLeftArrow(arrowSwitch());
  EXPECT_EQ(4u, head->getNumChildren());
  head->setLampsVisible(false);
  EXPECT_EQ(0u, head->getRed()->getNodeMask());
  head->setLampsVisible(true);
  EXPECT_EQ(~0u, head->getRed()->getNodeMask());

  CarHeadLamps l;
  l.red = l.yellow = true;
  l.leftArrow = true;
  l.rightArrow = true;  // no right arrow switch on this head: ignored
  applyCarHeadLamps(head.get(), l);
  EXPECT_TRUE(dark(head->getGreen()));
  EXPECT_TRUE(lit(head->getYellow()));
  EXPECT_TRUE(lit(head->getRed()));
  EXPECT_TRUE(head->getLeftArrow()->getValue(0));
  // Starts from a fresh set, so applying it must also switch off the red lamp and the arrow lit
  // before.
  l = CarHeadLamps();
  l.green = true;
  applyCarHeadLamps(head.get(), l);
  EXPECT_TRUE(lit(head->getGreen()));
  EXPECT_TRUE(dark(head->getRed()));
  EXPECT_FALSE(head->getLeftArrow()->getValue(0));
}

TEST(BipedHeadLamps, FollowThePedestrianLight) {
  struct Case {
    int state;
    double time;
    bool green, red;
  };
  // State 1 blinks within the second: dark at 3.2, lit at 3.6.
  const Case cases[] = {{0, 0.2, true, false}, {1, 3.2, false, false}, {1, 3.6, true, false}, {2, 0, false, true}};
  bool g = false, r = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " at " << c.time);
    ASSERT_TRUE(bipedHeadLamps(c.state, c.time, g, r));
    EXPECT_EQ(g, c.green);
    EXPECT_EQ(r, c.red);
  }
  EXPECT_FALSE(bipedHeadLamps(3, 0, g, r));

  osg::ref_ptr<osg::Group> head = new osg::Group;
  head->addChild(new osg::Geode);
  head->addChild(colourSwitch());
  head->addChild(colourSwitch());
  // The lamps are found by their place in the group: child 1 is green and child 2 is red, behind
  // the model at 0.
  applyBipedHeadLamps(head.get(), false, true);
  EXPECT_TRUE(dark(static_cast<osg::Switch*>(head->getChild(1))));
  EXPECT_TRUE(lit(static_cast<osg::Switch*>(head->getChild(2))));
}

TEST(TrafficLightStreams, ClusterStreamOfTwoJunctions) {
  TrafficLight light;
  light.initWithFlags(TrafficLight::ArrowFlags());
  light.update(0);
  JunctionLights lights{&light, nullptr};
  DataConverter out;
  writeTrafficLights(&out, lights);
  // The count of 2 comes first, then six values for the light, then a pair of zeros for the
  // junction without one.
  EXPECT_EQ((std::vector<std::int32_t>{2, 0, 3, 2, 2, 0, 0, 0, 0}), recordedInts(out.bytes()));

  // A slave with the same junctions takes the states.
  TrafficLight slave;
  // The slave is updated with 30 and the sender with 0, yet after reading the slave holds the
  // sender's states 0 and 3.
  slave.update(30);
  DataConverter in;
  in.load(out.bytes());
  readTrafficLights(&in, JunctionLights{&slave, nullptr});
  EXPECT_EQ(0, slave.getState()[0]);
  EXPECT_EQ(3, slave.getState()[1]);
  EXPECT_EQ(0u, in.remaining());
  EXPECT_FALSE(in.overrun());

  // A slave with fewer junctions reads the surplus as pairs.
  TrafficLight a, b;
  DataConverter three;
  // The stream is 3, then 0 0, then 0 3 2 2 0 0, then 0 0. Since a takes six values from the
  // front, it gets the first junction's pair and four values of the second, which puts the 3 at
  // index 3. Four zeros are left for two pairs.
  writeTrafficLights(&three, JunctionLights{nullptr, &light, nullptr});
  DataConverter in3;
  in3.load(three.bytes());
  readTrafficLights(&in3, JunctionLights{&a});
  // a has a light, so it takes six values (0, 0, 0, 3, 2, 2) from the stream.
  EXPECT_EQ(0, a.getState()[0]);
  EXPECT_EQ(3, a.getState()[3]);
  // ... and the two junctions beyond its own as pairs: the stream is used up.
  EXPECT_EQ(4u + 8 + 24 + 8, three.size());
  EXPECT_EQ(0u, in3.remaining());
  EXPECT_FALSE(in3.overrun());
  (void)b;
}

TEST(TrafficLightStreams, AHostileCountEndsWithTheStream) {
  DataConverter out;
  // The count announces 2147483647 junctions but a single value follows, so reading has to end
  // with the data and not with the count.
  out.write4(std::int32_t(0x7fffffff));
  out.write4(std::int32_t(1));
  DataConverter in;
  in.load(out.bytes());
  TrafficLight l;
  readTrafficLights(&in, JunctionLights{&l});
  EXPECT_EQ(0u, in.remaining());
}

TEST_F(RecorderTest, RecordStreamOfTwoJunctionsAndItsReplay) {
  TrafficLight light;
  light.initWithFlags(TrafficLight::ArrowFlags());
  JunctionLights lights{&light, nullptr};
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(100.0);
  r->startManualRecord();
  advanceTrafficLights(lights, 0.0);
  r->startFrame(101.0);
  advanceTrafficLights(lights, 37.0);
  r->startFrame(102.0);
  r->stopManualRecord();
  ASSERT_EQ(2u, r->getManualFrames().size());
  // After the leading word and the count of 2, a junction with a light gives 1 and its six values.
  // One without gives a single 0, not the pair of zeros of the cluster stream.
  EXPECT_EQ((std::vector<std::int32_t>{0x12121212, 2, 1, 0, 3, 2, 2, 0, 0, 0}),
            frameInts(r->getManualFrames().front().get()));

  // Replay: the states come from the record, not from the time.
  TrafficLight replayed;
  replayed.initWithFlags(TrafficLight::ArrowFlags());
  JunctionLights replayLights{&replayed, nullptr};
  r->startManualReplay();
  r->startFrame(102.5);
  testing::internal::CaptureStderr();
  // Outside a replay 20.5 leads to state 2, as the last test shows; the 0 expected here is the one
  // recorded in the first frame.
  advanceTrafficLights(replayLights, 20.5);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, replayed.getState()[0]);
  r->startFrame(103.0);
  advanceTrafficLights(replayLights, 0.0);
  EXPECT_EQ(3, replayed.getState()[0]);
  EXPECT_EQ(1, replayed.getState()[1]);
}

TEST_F(RecorderTest, RecordStreamMismatchesAreReportedAndReplayGoesOn) {
  TrafficLight light;
  StateRecorder* r = rec();
  r->setStarted(true);
  r->startFrame(0.0);
  r->startManualRecord();
  advanceTrafficLights(JunctionLights{nullptr}, 0.0);  // 0x12121212, 1, 0
  r->startFrame(1.0);
  r->stopManualRecord();
  r->startManualReplay();
  testing::internal::CaptureStderr();
  // The record holds one junction and the replay has two, which gives the first message. It also
  // holds 0, no light, where the replay has a light, which gives the second.
  advanceTrafficLights(JunctionLights{&light, nullptr}, 0.0);
  EXPECT_EQ("ERROR: Wrong intersections size\nERROR: wrong traffic state\n", testing::internal::GetCapturedStderr());
}

TEST_F(RecorderTest, LightsAdvanceWithTimeWhenNotReplaying) {
  TrafficLight light;
  advanceTrafficLights(JunctionLights{&light}, 20.5);
  EXPECT_TRUE(light.isInitialized());
  EXPECT_EQ(2, light.getState()[0]);
  EXPECT_EQ(4, light.getState()[1]);
}
