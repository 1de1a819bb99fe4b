// The apparatus checks of the figure ground and the flag checks of the
// grounds outside the city, with the replay of recorded flag events.
#include <osg/MatrixTransform>
#include <osgAudio/SoundState.h>

#include <cmath>
#include <cstdio>

#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetManager.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include "area_fixture.h"
#include "collisions_fixture.h"

using zelvutils::TrainingArea;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Puts a training area with cones, arcs and gates under the collision checks of the base fixture.
// A test places a car with car(), calls a check on cb_ and reads the outcome from area_ and from
// the scene record in ground_. The checks are handed only the car, so the area has to be
// registered with the street manager before they run.
class AreaCheckTest : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    // Has to exist before init(), which finds the figure ground through it: a test below removes
    // _figdrxy.txt, calls init() again and gets isFigurPlaneExist() false.
    areatest::writePositionFile();
    areatest::writeAreaSounds(true);
    area_ = new TrainingArea;
    area_->init(ground_.make.get());
    zelvutils::VornStreetManager::instance()->setTrainingArea(area_.get());
    vorn::ExamGroundState::setInstanceForTest(new vorn::ExamGroundState);
  }
  void TearDown() override {
    // The singletons outlive the test, so they let go of its area and exam state before area_ is
    // dropped.
    zelvutils::VornStreetManager::instance()->setTrainingArea(nullptr);
    vorn::ExamGroundState::setInstanceForTest(nullptr);
    area_ = nullptr;
    CollisionTest::TearDown();
  }

  // A user car of the given size heading along x.
  void car(osg::Vec3f at, double speed = 5.0, double length = 4.0, double width = 2.0) {
    // Heading 0 puts the length along x and the width along y: the default car covers at.x - 2 to
    // at.x + 2 and at.y - 1 to at.y + 1. The touch points in the tests are reckoned from this.
    user_ = makeCar(at, 0.0, VornCarState::USER_CAR, length, width);
    user_->setSpeed(speed);
  }
  bool playing(const char* name) const { return area_->getSound(name)->isPlaying(); }
  void stopSounds() {
    for (const char* n : {"zmeika", "skrip", "penaltySound", "flagDown1", "flagDown2"})
      area_->getSound(n)->setPlay(false);
  }
  // The figure exercise afresh: every element standing, 100 points.
  void standAll() {
    // The marks are cleared straight in the record the area was given at init(): 4 cones, 4 leaves
    // per gate, 20 arcs per course. An angle of 0 means a closed leaf.
    Kvo1MakeClass& m = *ground_.make;
    for (int i = 0; i < 4; ++i) {
      m.zmei_f[i] = 0;
      m.fgat_a[i] = m.bgat_a[i] = 0;
    }
    for (int i = 0; i < 20; ++i) m.duga1_f[i] = m.duga2_f[i] = 0;
    area_->reInit();
    stopSounds();
  }

  // The area keeps working on this record, so a test can change l_zmei or l_fgat here and the next
  // check follows it.
  areatest::FigureGround ground_;
  osg::ref_ptr<TrainingArea> area_;
};

// T(-c) R(angle about axis) T(c + lift).
osg::Matrixd turned(osg::Vec2f c, double angle, osg::Vec3d axis, double lift) {
  // OSG multiplies row vectors, so the leftmost matrix acts first: c moves to the origin, the turn
  // happens there, and the result moves back raised by lift. In another order the object would
  // swing around the origin instead of around c.
  return osg::Matrixd::translate(-c.x(), -c.y(), 0) * osg::Matrixd::rotate(angle, axis) *
         osg::Matrixd::translate(c.x(), c.y(), lift);
}

void expectMatrixNear(const osg::Matrixd& a, const osg::Matrixd& b) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.ptr()[i], b.ptr()[i], 1e-5) << i;
}

TEST_F(AreaCheckTest, ATouchedConeFallsAwayAndCostsThreePointsOnce) {
  // Cone 1 lies at (92, 50); the car's left side touches it.
  car(osg::Vec3f(92, 49.5f, 0));
  // The car covers y 48.5 to 50.5, so the cone at y 50 is half a unit inside its left side.
  cb_->testZmeika(user_.get(), 0.0);
  EXPECT_EQ(area_->isZmeikaFallen(1), 1);
  EXPECT_EQ(area_->getFigurBalls(), 97);
  EXPECT_EQ(area_->getLastFigurError(), "Змейка");
  EXPECT_NE(area_->getLastFigurErrorTime(), 0);
  EXPECT_TRUE(playing("zmeika"));
  // The sound sits at the touched side of the car, 49.5 + 1 = 50.5, not at the cone's own y of 50.
  EXPECT_EQ(area_->getSound("zmeika")->getPosition(), osg::Vec3(92, 50.5f, 0));
  // It falls to the left, away from the car: about -x.
  expectMatrixNear(area_->getZmeikaMT(1)->getMatrix(), turned(osg::Vec2f(-8, 0), kPi / 2, osg::Vec3d(-1, 0, 0), 0.05));
  // Alongside on its wrong side now: already down, no second cost.
  car(osg::Vec3f(92, 48.0f, 0));
  cb_->testZmeika(user_.get(), 0.0);
  EXPECT_EQ(area_->getFigurBalls(), 97);
  EXPECT_FALSE(playing("penaltySound"));
}

TEST_F(AreaCheckTest, TheFrameChecksTheApparatusOnlyWhileTheFigureIsRecorded) {
  // The cone is knocked only when all three conditions hold: the figure is recorded, its ground
  // exists and the car is in the city. Each row after the first breaks exactly one of them.
  struct Case {
    bool recording, plane, outside;
    bool knocked;
  };
  const Case cases[] = {
      {true, true, false, true},
      {false, true, false, false},
      {true, false, false, false},  // no figure ground in this scene
      {true, true, true, false},    // outside the city only the flags are checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.recording << c.plane << c.outside);
    standAll();
    // The first case leaves cone 1 lying, while the later ones expect its matrix to be identity,
    // so the apparatus must be upright again before each case.
    area_->standUpApparatus();
    if (c.plane)
      areatest::writePositionFile();
    else
      std::remove("_figdrxy.txt");
    area_->init(ground_.make.get());
    ASSERT_EQ(c.plane, area_->isFigurPlaneExist());
    area_->setFigurRecording(c.recording);
    GlobalCarSimState::instance()->setOutsideCityMode(c.outside);
    car(osg::Vec3f(92, 49.5f, 0));  // touches cone 1
    testing::internal::CaptureStdout();
    (*cb_)(user_.get(), 0.02);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.knocked ? 1 : 0, area_->isZmeikaFallen(1));
    EXPECT_EQ(c.knocked ? 97 : 100, area_->getFigurBalls());
    EXPECT_EQ(c.knocked, !areatest::isIdentity(area_->getZmeikaMT(1)));
  }
}

TEST_F(AreaCheckTest, ConesPassedOnTheWrongSideCostThreePoints) {
  // Even cones are wrong on the car's left (dy > 0), odd ones on its right. The offset of 1.5 is
  // more than the half width 1, so nothing is touched. Along the car the cone must be within the
  // half length 2: -1.9 counts, 2.5 does not.
  struct Case {
    int cone;
    float dx, dy;  // cone relative to the car
    bool wrong;
  };
  const Case cases[] = {
      {0, 0.0f, 1.5f, true},   {0, 0.0f, -1.5f, false}, {1, 1.5f, -1.5f, true},
      {1, 0.0f, 1.5f, false},  {2, -1.9f, 1.5f, true},  {2, 2.5f, 1.5f, false},
      {3, 0.0f, -1.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cone " << c.cone << " at " << c.dx << "," << c.dy);
    standAll();
    const osg::Vec3f cone(100.0f - 8 * c.cone, 50, 0);
    // Subtracting the offset leaves the cone at (dx, dy) from the car: for cone 2 at (84, 50) with
    // (-1.9, 1.5) the car stands at (85.9, 48.5).
    car(cone - osg::Vec3f(c.dx, c.dy, 0));
    cb_->testZmeika(user_.get(), 0.0);
    // The fallen mark also records a cone passed wrongly, although its transform stays as it was.
    EXPECT_EQ(area_->isZmeikaFallen(c.cone), c.wrong ? 1 : 0);
    EXPECT_EQ(area_->getFigurBalls(), c.wrong ? 97 : 100);
    EXPECT_EQ(playing("penaltySound"), c.wrong);
    if (c.wrong) { EXPECT_EQ(area_->getSound("penaltySound")->getPosition(), cone); }
    EXPECT_TRUE(areatest::isIdentity(area_->getZmeikaMT(c.cone)));  // a penalty, not a fall
  }
}

TEST_F(AreaCheckTest, TheSlalomEndsPastTheLastConeAndNeedsCones) {
  // The last cone is at x = 100 - 8 * 3 = 76 and the car reaches up to 75.9, so it is wholly past.
  // Being 10 off to the side does not matter.
  car(osg::Vec3f(73.9f, 40, 0));
  cb_->testZmeika(user_.get(), 0.0);
  EXPECT_TRUE(area_->isZmeikaComplete());
  // Complete: a touch no longer counts.
  car(osg::Vec3f(100, 50, 0));
  cb_->testZmeika(user_.get(), 0.0);
  EXPECT_EQ(area_->isZmeikaFallen(0), 0);

  standAll();
  // With no cones the exercise cannot complete, even for a car far beyond x 76.
  ground_.make->l_zmei = 0;
  car(osg::Vec3f(0, 0, 0));
  cb_->testZmeika(user_.get(), 0.0);
  EXPECT_FALSE(area_->isZmeikaComplete());
}

TEST_F(AreaCheckTest, ArcsFallFromTheCourseTheirSourceGives) {
  // Scene arcs: course 1 arc 0 at (60, 34), course 2 arc 0 at (60, 30).
  car(osg::Vec3f(61, 34, 0));
  // The car covers y 33 to 35, which leaves out the course 2 arc at y 30. The second car covers 29
  // to 31, so each call costs a single point.
  cb_->testDuga(user_.get(), 0.0);
  EXPECT_EQ(ground_.make->duga1_f[0], 1);
  EXPECT_EQ(ground_.make->duga1_f[1], 0);
  EXPECT_EQ(area_->getFigurBalls(), 99);
  EXPECT_EQ(area_->getLastFigurError(), "Дуга");
  EXPECT_TRUE(playing("zmeika"));
  EXPECT_FALSE(areatest::isIdentity(ground_.make->duga1_t[0]));
  car(osg::Vec3f(61, 30, 0));
  cb_->testDuga(user_.get(), 0.0);
  EXPECT_EQ(ground_.make->duga2_f[0], 1);
  EXPECT_EQ(area_->getFigurBalls(), 98);

  // Loaded arcs replace both courses: the scene's course 2 arc 5 at
  // (50, 30) stays, the loaded arc at the same place falls.
  standAll();
  // Model places are relative to the ground's origin at (100, 50), so this arc stands at (50, 30)
  // in the world.
  areatest::writeModel("duga/a.ive", -50, -20);
  testing::internal::CaptureStdout();
  ASSERT_NE(area_->loadDugaFromPath("duga/"), nullptr);
  testing::internal::GetCapturedStdout();
  car(osg::Vec3f(50, 30, 0));
  cb_->testDuga(user_.get(), 0.0);
  EXPECT_EQ(area_->isDuga1Fallen(0), 1);
  EXPECT_EQ(ground_.make->duga2_f[5], 0);
  EXPECT_EQ(area_->getFigurBalls(), 99);
  EXPECT_FALSE(areatest::isIdentity(area_->getDuga1MT(0)));
}

TEST_F(AreaCheckTest, GateLeavesSwingOpenOnce) {
  struct Case {
    bool front;
    int leaf;
    osg::Vec3f tip;  // world tip of the closed leaf
    const char* error;
  };
  const Case cases[] = {
      {true, 0, {32.568f, 50.466f, 0}, "Передние ворота"},
      {true, 3, {31.172f, 52.296f, 0}, "Передние ворота"},
      {false, 1, {51.172f, 60.466f, 0}, "Задние ворота"},
      {false, 2, {52.568f, 62.296f, 0}, "Задние ворота"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    standAll();
    // A car of 1 by 1 centred on the tip reaches this leaf without touching the others, so exactly
    // 5 points are lost.
    car(c.tip, 5.0, 1.0, 1.0);
    cb_->testGate(user_.get(), 0.0);
    // Leaves 0 and 1 turn by +45 degrees, leaves 2 and 3 by -45 degrees, in both gates.
    const double beta = c.leaf < 2 ? kPi / 4 : -kPi / 4;
    const float angle = c.front ? area_->getFGateAngle(c.leaf) : area_->getBGateAngle(c.leaf);
    EXPECT_FLOAT_EQ(angle, static_cast<float>(beta));
    EXPECT_EQ(area_->getFigurBalls(), 95);
    EXPECT_EQ(area_->getLastFigurError(), c.error);
    EXPECT_TRUE(playing("skrip"));
    const osg::Vec2f h = c.front ? area_->getFGate(c.leaf) : area_->getBGate(c.leaf);
    expectMatrixNear((c.front ? area_->getFGateMT(c.leaf) : area_->getBGateMT(c.leaf))->getMatrix(),
                     turned(h, beta, osg::Vec3d(0, 0, 1), 0.05));
    // Open leaves are left alone.
    cb_->testGate(user_.get(), 0.0);
    EXPECT_EQ(area_->getFigurBalls(), 95);
  }
}

TEST_F(AreaCheckTest, AGateWithFewerPointsHasOnlyThoseLeaves) {
  // With four points leaf 2's tip lies beside its hinge at (32.568, 52.762).
  car(osg::Vec3f(32.568f, 52.762f, 0), 5.0, 1.0, 1.0);
  // This first call proves that the place does touch leaf 2, so the unchanged score after l_fgat
  // is cut to 2 comes from the missing points.
  cb_->testGate(user_.get(), 0.0);
  EXPECT_EQ(area_->getFigurBalls(), 95);
  standAll();
  ground_.make->l_fgat = 2;
  cb_->testGate(user_.get(), 0.0);
  EXPECT_EQ(area_->getFigurBalls(), 100);
  EXPECT_FLOAT_EQ(ground_.make->fgat_a[2], 0.0f);
  // Without point 2 there is no direction: the tip is the hinge.
  car(osg::Vec3f(32.568f, 50, 0), 5.0, 1.0, 1.0);
  cb_->testGate(user_.get(), 0.0);
  EXPECT_EQ(area_->getFigurBalls(), 95);
}

// ---- flags ----

class FlagCheckTest : public AreaCheckTest {
 protected:
  // The base must run first, because createFlags() below needs the area it makes.
  void SetUp() override {
    AreaCheckTest::SetUp();
    models_ = areatest::boxes(3);  // flag i at (200 + i, 2i)
    area_->createFlags(models_.get(), osg::Matrixd::translate(200, 0, 0));
  }
  void check(bool exam, bool recording = false) {
    if (exam)
      cb_->testGroundTrainingFlagsPerak0(user_.get(), 0.0, recording);
    else
      cb_->testGroundTrainingFlags(user_.get(), 0.0, recording);
  }
  osg::ref_ptr<osg::Group> models_;
};

TEST_F(FlagCheckTest, FlagsTiltOrFallByWhereAndHowFarTheCarTouches) {
  struct Case {
    const char* what;
    bool exam;
    osg::Vec3f at;
    double speed;
    // 0 is standing, 1 fallen and 2 tilted.
    int state;
    double angle;
  };
  // A fallen flag turns a little past 90 degrees, about 95.2 in the city and 94.6 on the exam
  // ground. The numerators 0.11 and 0.2 are also the heights expected of the transform below.
  const double cityFall = std::atan2(0.11, 1.2) + kPi / 2, examFall = std::atan2(0.2, 2.5) + kPi / 2;
  // At x 198.1 the front bumper is at 200.1, just over flag 0. At y -0.97 the left side is 0.03
  // past it, which gives a tilt of atan2(0.03, 0.2), about 8.5 degrees; 0.05 gives about 14, too
  // much for the exam ground only.
  const Case cases[] = {
      {"front bumper forwards", false, {198.1f, 0, 0}, 5.0, 1, cityFall},
      {"rear bumper backwards", false, {201.9f, 0, 0}, -5.0, 1, cityFall},
      {"front bumper forwards, exam", true, {198.1f, 0, 0}, 5.0, 1, examFall},
      {"side, small overlap", false, {200, -0.97f, 0}, 5.0, 2, std::atan2(0.03, 0.2)},
      {"side, small overlap, exam", true, {200, -0.97f, 0}, 5.0, 2, std::atan2(0.03, 0.2)},
      // atan2(0.05, 0.2) lies between the two grounds' limits.
      {"side, wider overlap", false, {200, -0.95f, 0}, 5.0, 2, std::atan2(0.05, 0.2)},
      {"side, wider overlap, exam", true, {200, -0.95f, 0}, 5.0, 1, examFall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area_->resetFlags();
    area_->reInit();
    stopSounds();
    vorn::ExamGroundState::setInstanceForTest(new vorn::ExamGroundState);
    // Set beforehand so that the test can see a fallen flag on the exam ground clear it.
    vorn::ExamGroundState::instance()->hillZoneReached[2] = true;
    car(c.at, c.speed);
    check(c.exam);
    EXPECT_EQ(area_->getFlagState(0), c.state);
    EXPECT_EQ(area_->getFlagState(1), 0);
    const osg::Matrixd m = area_->getFlagTransform(0)->getMatrix();
    double angle = 0;
    osg::Vec3d axis;
    m.getRotate().getRotate(angle, axis);
    // A quaternion may give the same turn as 2 pi minus the angle about the opposite axis, so the
    // smaller of the two is compared.
    EXPECT_NEAR(std::min(angle, 2 * kPi - angle), c.angle, 1e-5);
    EXPECT_NEAR(m.getTrans().z(), c.exam ? 0.2 : 0.11, 1e-6);
    vorn::ExamGroundState* exam = vorn::ExamGroundState::instance();
    const bool examEnds = c.exam && c.state == 1;
    EXPECT_EQ(exam->examOver, examEnds);
    EXPECT_EQ(exam->pendingPrompt, examEnds ? 10 : 0);
    EXPECT_EQ(exam->hillZoneReached[2], !examEnds);
    // Only a fall in the city costs a point; on the exam ground a fall ends the exam and leaves
    // this score alone.
    EXPECT_EQ(area_->getFigurBalls(), !c.exam && c.state == 1 ? 99 : 100);
    if (examEnds) { EXPECT_TRUE(playing("flagDown1")); }
    if (c.state == 1) { EXPECT_TRUE(playing("flagDown1") || playing("flagDown2")); }
    EXPECT_EQ(playing("skrip"), c.state == 2);
  }
}

TEST_F(FlagCheckTest, ATiltedFlagCreaksOnceAndStandsOnlyOnTheExamGround) {
  for (bool exam : {false, true}) {
    SCOPED_TRACE(exam);
    area_->resetFlags();
    stopSounds();
    car(osg::Vec3f(200, -0.97f, 0));
    check(exam);
    EXPECT_TRUE(playing("skrip"));
    stopSounds();
    check(exam);
    EXPECT_FALSE(playing("skrip"));  // already tilted
    EXPECT_EQ(area_->getFlagState(0), 2);
    car(osg::Vec3f(0, 0, 0));
    check(exam);
    EXPECT_EQ(area_->getFlagState(0), 2);
    // Once the car is gone the exam ground puts the transform back upright but keeps state 2,
    // while in the city the flag stays tilted.
    EXPECT_EQ(areatest::isIdentity(area_->getFlagTransform(0)), exam);
  }
  // Slowly: no creak.
  area_->resetFlags();
  stopSounds();
  car(osg::Vec3f(200, -0.97f, 0), 0.05);
  check(false);
  EXPECT_EQ(area_->getFlagState(0), 2);
  EXPECT_FALSE(playing("skrip"));
}

TEST_F(FlagCheckTest, RecordedFlagEventsReplayOnceEach) {
  StateRecorder* rec = StateRecorder::instance();
  rec->setStarted(true);
  rec->startFrame(0.0);
  // Recording starts at frame time 0, so the event times below equal the frame numbers.
  rec->startManualRecord();
  // Frame times 0..5; the car touches flag 0 at 1 (side) and 4 (front).
  const osg::Vec3f far(0, 0, 0), side(200, -0.97f, 0), front(198.1f, 0, 0);
  const osg::Vec3f at[6] = {far, side, far, far, front, far};
  for (int f = 0; f < 6; ++f) {
    if (f > 0) rec->startFrame(f);
    car(at[f]);
    check(false, rec->isManualRecording());
  }
  const auto& events = cb_->getRecordedFlags();
  // Only changes are stored: the tilt at 1, the release at 2 and the fall at 4. Frame 3 changes
  // nothing, and a fallen flag gives no event when the car leaves at 5.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_DOUBLE_EQ(events[0]->time, 1.0);
  EXPECT_EQ(events[0]->state, 2);
  EXPECT_DOUBLE_EQ(events[1]->time, 2.0);
  EXPECT_EQ(events[1]->state, 0);
  EXPECT_EQ(events[1]->axis, osg::Vec3f(1, 0, 0));
  EXPECT_DOUBLE_EQ(events[2]->time, 4.0);
  EXPECT_EQ(events[2]->state, 1);
  EXPECT_EQ(events[2]->point, osg::Vec3f(200.1f, 0, 0));

  rec->startFrame(6.0);
  rec->stopManualRecord();
  // The second round shows that starting a replay makes the events applicable again after the
  // first round has used them up.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    stopSounds();
    rec->startFrame(10.0 + 20 * round);
    rec->startManualReplay();
    ASSERT_TRUE(rec->isJustStartReplay());
    car(far, 5.0);
    cb_->playRec(user_.get(), rec->getCurrentManualReplayTime());
    EXPECT_EQ(area_->getFlagState(0), 0);  // all put back first
    EXPECT_TRUE(areatest::isIdentity(area_->getFlagTransform(0)));
    rec->startFrame(10.5 + 20 * round);
    cb_->playRec(user_.get(), 1.5);
    EXPECT_EQ(area_->getFlagState(0), 2);
    EXPECT_TRUE(playing("skrip"));
    EXPECT_NEAR(area_->getFlagTransform(0)->getMatrix().getTrans().z(), 0.11, 1e-6);
    // Applied once: a flag changed since is not changed back.
    area_->setFlagState(0, 0);
    // 1.9 is still before the release at 2, so only a repeated tilt could change the state set by
    // hand.
    cb_->playRec(user_.get(), 1.9);
    EXPECT_EQ(area_->getFlagState(0), 0);
    // This step passes the events at 2 and 4 in one call, and the flag ends in the state of the
    // later one.
    cb_->playRec(user_.get(), 4.5);
    EXPECT_EQ(area_->getFlagState(0), 1);
    EXPECT_TRUE(playing("flagDown1") || playing("flagDown2"));
    EXPECT_DOUBLE_EQ(cb_->getLastReplayTime(), 4.5);
    rec->startFrame(11.0 + 20 * round);
    rec->stopManualReplay();
  }
  // A new recording empties the list.
  rec->startFrame(50.0);
  rec->startManualRecord();
  car(far);
  check(false, true);
  EXPECT_TRUE(cb_->getRecordedFlags().empty());
}

}  // namespace
