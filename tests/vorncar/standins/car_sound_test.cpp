#include <VornSound.h>
#include <gtest/gtest.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornDriver.h>

#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

// A cabin driver that keeps the jolts it was sent.
class JoltDriver : public VornUserDriver {
 public:
  void bump(int side, double from, double to) override { jolts.push_back({side, from, to}); }
  struct Jolt {
    int side;
    double from, to;
  };
  std::vector<Jolt> jolts;
};

}  // namespace

TEST(CarSound, NamedStatesAndEvents) {
  osg::ref_ptr<VornCarSound> s = new VornCarSound(3, 2.f);
  EXPECT_EQ(3, s->getModelNumber());
  s->addSoundState("brake", "missing/brake.wav");
  s->addSoundEvent("horn", "missing/horn.wav", 0.5);
  EXPECT_NE(nullptr, s->getSoundState("brake"));
  EXPECT_EQ(nullptr, s->getSoundState("horn"));  // an event, not a state
  ASSERT_NE(nullptr, s->getSoundEvent("horn"));
  EXPECT_EQ(0.5f, s->getSoundEvent("horn")->getPeriod());
  EXPECT_EQ(nullptr, s->getSoundEvent("Horn"));

  EXPECT_FALSE(s->isSoundStatePlaying("brake"));
  s->playSoundState("brake", true);
  EXPECT_TRUE(s->isSoundStatePlaying("brake"));
  s->stopSoundState("brake");
  EXPECT_FALSE(s->isSoundStatePlaying("brake"));
  // Names without a state are asked for all the same and play nothing.
  s->playSoundState("turn", 0.5, true);
  s->playSoundEvent("pff");
  s->playPeriodSoundEvent("horn");
  s->playPkr(13);
  s->playKmz(16);
  s->playUdar(VornCarSound::UDAR_MID);
  s->playStarter();
  s->playCrash(osg::Vec3f(), 2);
  EXPECT_EQ((std::vector<std::string>{"state brake", "stop brake", "state turn", "event pff", "event horn", "pkr 13",
                                      "kmz 16", "udar 1", "starter", "crash 2"}),
            s->getRequests());
}

TEST(CarSound, RequestListKeepsTheLatest) {
  osg::ref_ptr<VornCarSound> s = new VornCarSound(0, 2.f);
  for (size_t i = 0; i < VornCarSound::kMaxRequests + 10; ++i) s->playPkr(static_cast<int>(i % 39));
  EXPECT_LE(s->getRequests().size(), VornCarSound::kMaxRequests);
  EXPECT_EQ("pkr " + std::to_string((VornCarSound::kMaxRequests + 9) % 39), s->getRequests().back());
}

TEST(UserDriver, BaseAnswersAndJolts) {
  osg::ref_ptr<VornUserDriver> base = new VornUserDriver;
  EXPECT_TRUE(base->isEnabled());
  EXPECT_EQ(nullptr, base->getCurrentSegment());
  EXPECT_EQ(nullptr, base->getNextSegment());
  EXPECT_TRUE(base->getCurrentOrder());
  EXPECT_EQ(0, base->getCurrentLane());
  EXPECT_TRUE(base->isTurning());
  base->bump(1, 0.0, 0.1);
  base->setEnabled(false);
  EXPECT_FALSE(base->isEnabled());

  osg::ref_ptr<JoltDriver> cabin = new JoltDriver;
  VornUserDriver* asUser = cabin.get();
  asUser->bump(0, 0.0, 0.1);
  ASSERT_EQ(1u, cabin->jolts.size());
  EXPECT_EQ(0, cabin->jolts[0].side);
  EXPECT_EQ(0.1, cabin->jolts[0].to);
}

TEST(ExamJudging, StepsTakeTheCarsPose) {
  osg::ref_ptr<vorn::ExamGroundState> state = new vorn::ExamGroundState;
  vorn::ExamGroundState::setInstanceForTest(state.get());
  osg::ref_ptr<TestCarModel> car = new TestCarModel;
  car->setPosition(osg::Vec3f(1, 2, 3));
  car->setRotation(osg::Quat(0.5, osg::Vec3d(0, 0, 1)));
  TUK_update_pkr0(car.get());
  EXPECT_EQ(osg::Vec3f(1, 2, 3), state->examCarPose.position);
  EXPECT_EQ(car->getRotation(), state->examCarPose.rotation);
  EXPECT_EQ(osg::Vec3f(), state->truckCarPose.position);
  car->setPosition(osg::Vec3f(4, 5, 6));
  TUK_update_kmz0(car.get());
  EXPECT_EQ(osg::Vec3f(4, 5, 6), state->truckCarPose.position);
  EXPECT_EQ(osg::Vec3f(1, 2, 3), state->examCarPose.position);
  TUK_update_pkr0(nullptr);  // no car: only counted
  EXPECT_EQ(2, state->judgeSteps);
  EXPECT_EQ(1, state->truckSteps);
  vorn::ExamGroundState::setInstanceForTest(nullptr);
}
