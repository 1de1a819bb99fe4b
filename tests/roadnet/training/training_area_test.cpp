// The training area: the figure ground read from the scene model, the
// loaded arcs, the flags, the sounds and the slaves' stream.
#include <unistd.h>

#include <osg/MatrixTransform>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <cluster/DataConverter.h>
#include "area_fixture.h"
#include "hostile_files.h"
#include "test_util.h"

using zelvutils::TrainingArea;

namespace {

// Gives a test a working folder of its own, a silent sound manager with a fixed clock, and one
// initialised area over ground_. The area keeps pointing into the ground's model, so a test can
// change a count or read a mark there directly and see what the area makes of it.
class TrainingAreaTest : public ::testing::Test {
 protected:
  // The order matters: the folder is entered before the relative files are written, and the sound
  // manager, the sounds and the position file are ready before the area is built, because its
  // constructor loads the sounds and init reads the position.
  void SetUp() override {
    ::setenv("KVO_NO_AUDIO", "1", 1);
    // A fatal failure here returns before the writers run, so no fixture files land in the folder
    // the test run was started from.
    ASSERT_TRUE(dir_.enter());
    // The clock stands at 100 s, so time does not pass for the sound manager while a test runs.
    osgAudio::SoundManager::instance()->setClockForTest([] { return 100.0; });
    osgAudio::SoundManager::instance()->init(64, 343.0f, false);
    areatest::writeAreaSounds();
    areatest::writePositionFile();
    area_ = newArea(ground_);
  }
  // The area is released while the sound manager is still up, since its sounds are registered
  // there; the folder is left last.
  void TearDown() override {
    area_ = nullptr;
    osgAudio::SoundManager::instance()->shutdown();
    osgAudio::SoundManager::instance()->setClockForTest(nullptr);
    dir_.leave();
  }

  // Only the constructor's stderr is swallowed: it reports the optional sample that SetUp did not
  // write. What init prints still shows. The area uses the model in g afterwards, so g has to
  // outlive it.
  static osg::ref_ptr<TrainingArea> newArea(areatest::FigureGround& g) {
    testing::internal::CaptureStderr();
    osg::ref_ptr<TrainingArea> a = new TrainingArea;
    testing::internal::GetCapturedStderr();
    a->init(g.make.get());
    return a;
  }

  // Leaves out sbit_flag, for which getSound gives null when its sample was not there at
  // construction.
  static void stopAll(TrainingArea& a) {
    for (const char* n : {"zmeika", "skrip", "penaltySound", "flagDown1", "flagDown2"}) a.getSound(n)->setPlay(false);
  }

  kvotest::WorkFolder dir_;
  areatest::FigureGround ground_;
  osg::ref_ptr<TrainingArea> area_;
};

// The inside values match the distance to edge da divided by the sum of the distances to ab and
// da: at (0.25, 0.75) that is 0.75 / (0.75 + 0.25) = 0.75, and at (0.5, 0.001) it is 0.001 /
// 0.501. A point on an edge or a corner, such as (0, 0.5) or (0, 0), counts as outside and gives
// -1.
TEST_F(TrainingAreaTest, QuadrangleAnswersWhereAPointLiesInside) {
  const osg::Vec2f a(0, 0), b(0, 1), c(1, 1), d(1, 0);
  struct Case {
    float x, y;
    double expected;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.5},   {0.25f, 0.75f, 0.75}, {0.5f, 0.001f, 0.001 / 0.501},
      {0.0f, 0.5f, -1},    {0.5f, 1.0f, -1},     {2.0f, 0.5f, -1},
      {0.0f, 0.0f, -1},    {-0.1f, 0.5f, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
    EXPECT_NEAR(TrainingArea::checkQuadrangle(a, b, c, d, osg::Vec2f(k.x, k.y)), k.expected, 1e-5);
  }
  // Wound the other way every point is outside.
  EXPECT_EQ(TrainingArea::checkQuadrangle(a, d, c, b, osg::Vec2f(0.5f, 0.5f)), -1.0);
}

TEST_F(TrainingAreaTest, ConstructionInitAndResets) {
  EXPECT_EQ(area_->getFigurBalls(), 100);
  EXPECT_TRUE(area_->isFigurPlaneExist());
  EXPECT_EQ(area_->getFigurPlanePos(), osg::Vec2f(100, 50));
  struct Sound {
    const char* name;
    float gain;
  };
  for (const Sound& s : {Sound{"zmeika", 1.0f}, Sound{"skrip", 0.3f}, Sound{"penaltySound", 1.0f},
                         Sound{"flagDown1", 1.0f}, Sound{"flagDown2", 1.0f}}) {
    osgAudio::SoundState* st = area_->getSound(s.name);
    ASSERT_NE(st, nullptr) << s.name;
    EXPECT_FLOAT_EQ(st->getGain(), s.gain);
    EXPECT_FLOAT_EQ(st->getRolloffFactor(), 2.0f);
    EXPECT_FLOAT_EQ(st->getReferenceDistance(), 10.0f);
    EXPECT_FALSE(st->getPlay());
  }
  // Without its sample the optional sound is not made, and says so.
  const std::size_t registered = osgAudio::SoundManager::instance()->numSoundStates();
  testing::internal::CaptureStderr();
  osg::ref_ptr<TrainingArea> other = new TrainingArea;
  // The new area registers five states of its own beside those of area_, hence a difference and
  // not a total.
  EXPECT_EQ(osgAudio::SoundManager::instance()->numSoundStates(), registered + 5);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to find file vornData/carSounds/sbit_flag.wav"),
            std::string::npos);
  EXPECT_EQ(other->getSound("sbit_flag"), nullptr);
  areatest::writeAreaSounds(true);
  // Samples are looked for in the constructor, so the file just written helps only an area made
  // after it.
  other = new TrainingArea;
  EXPECT_NE(other->getSound("sbit_flag"), nullptr);

  // reInit: the exercise state afresh, the apparatus as it lies.
  osg::ref_ptr<osg::Group> flags = areatest::boxes(3);
  area_->createFlags(flags.get(), osg::Matrixd::identity());
  // From here to reInit, state of both sorts is moved off its starting value, so that the checks
  // below can tell what was cleared from what was left alone.
  area_->setFlagState(1, 1);
  area_->getFlagTransform(1)->setMatrix(osg::Matrixd::translate(1, 0, 0));
  area_->setZmeikaFallen(2, 1);
  area_->setDuga1Fallen(3, 1);
  area_->setFGateAngle(0, 0.7f);
  area_->addFigurBalls(-8);
  area_->setFigurRecording(true);
  area_->setZmeikaComplete(true);
  area_->setDoskaComplete(true);
  area_->setDoskaFail(true);
  area_->setDoskaProgress(4);
  area_->setLastFigurError("x");
  area_->reInit();
  EXPECT_EQ(area_->getFigurBalls(), 100);
  EXPECT_FALSE(area_->isFigurRecording() || area_->isZmeikaComplete() || area_->isDoskaComplete() ||
               area_->isDoskaFail());
  EXPECT_EQ(area_->getDoskaProgress(), 0);
  EXPECT_EQ(area_->getLastFigurError(), "");
  // Flag states, fallen marks and gate angles survive reInit; they have reset calls of their own.
  EXPECT_EQ(area_->getFlagState(1), 1);
  EXPECT_EQ(area_->isZmeikaFallen(2), 1);
  EXPECT_EQ(area_->isDuga1Fallen(3), 1);
  EXPECT_FLOAT_EQ(area_->getFGateAngle(0), 0.7f);
  // Clears the state and the matrix together, so a flag that was knocked over also stands upright
  // again.
  area_->resetFlags();
  EXPECT_EQ(area_->getFlagState(1), 0);
  EXPECT_TRUE(areatest::isIdentity(area_->getFlagTransform(1)));

  // Without the position file there is no figure plane.
  std::filesystem::remove("_figdrxy.txt");
  // The position file is read anew by init, so removing it beforehand is enough to lose the plane.
  other->init(ground_.make.get());
  EXPECT_FALSE(other->isFigurPlaneExist());
}

TEST_F(TrainingAreaTest, CountsBeyondTheirArraysAndIndexesBeyondACountAreRefused) {
  Kvo1MakeClass& m = *ground_.make;
  EXPECT_EQ(area_->getNumZmeika(), 4);
  EXPECT_EQ(area_->getNumDug1(), 20);
  EXPECT_EQ(area_->getNumDug2(), 20);
  EXPECT_EQ(area_->getNumFGate(), 4);
  EXPECT_EQ(area_->getZmeika(1), osg::Vec2f(-8, 0));
  // Board points start at x -39 and step by -1, so point 3 is at -42.
  EXPECT_EQ(area_->getDoskaPoint(3), osg::Vec2f(-42, 5));
  EXPECT_FLOAT_EQ(area_->getDoskaHeight(), 0.15f);
  EXPECT_EQ(area_->getFGateMT(2), m.fgat_t[2]);

  // An index beyond the count: zero, null, and no write.
  m.l_zmei = 2;
  EXPECT_EQ(area_->getZmeika(2), osg::Vec2f());
  EXPECT_EQ(area_->getZmeikaMT(2), nullptr);
  area_->setZmeikaFallen(2, 1);
  area_->setZmeikaFallen(-1, 1);
  EXPECT_EQ(m.zmei_f[2], 0);
  m.l_fgat = 3;
  area_->setFGateAngle(3, 1.0f);
  EXPECT_FLOAT_EQ(m.fgat_a[3], 0.0f);
  EXPECT_EQ(area_->getFGateAngle(3), 0.0f);
  // No flags have been created yet, so even index 0 is beyond the count.
  EXPECT_EQ(area_->getFlagState(0), 0);
  EXPECT_EQ(area_->getFlagTransform(0), nullptr);

  // Counts beyond the arrays: none used, reported once; -1 (not built) is
  // no fault.
  struct Case {
    std::int32_t* count;
    std::int32_t value;
    int (TrainingArea::*num)() const;
  };
  const Case cases[] = {{&m.l_zmei, 5, &TrainingArea::getNumZmeika},
                        {&m.l_duga, 21, &TrainingArea::getNumDug1},
                        {&m.l_duga, 21, &TrainingArea::getNumDug2},
                        {&m.l_fgat, 5, &TrainingArea::getNumFGate},
                        {&m.l_bgat, 1 << 30, &TrainingArea::getNumBGate},
                        {&m.l_bgat, -1, &TrainingArea::getNumBGate}};
  testing::internal::CaptureStderr();
  // The bad values stay in the model after the loop, and the cone count of 5 is what the fresh
  // area reports further down.
  for (const Case& c : cases) {
    *c.count = c.value;
    // The ref_ptr is dereferenced first because it has no operator for calling through a member
    // pointer.
    EXPECT_EQ(((*area_).*c.num)(), 0) << c.value;
  }
  m.l_rdos = 9;
  EXPECT_EQ(area_->getDoskaPoint(0), osg::Vec2f());
  EXPECT_FLOAT_EQ(area_->getDoskaHeight(), 0.0f);
  testing::internal::GetCapturedStderr();
  // The loop has already used up the single cone report of area_, so a new area is needed to see
  // the message.
  osg::ref_ptr<TrainingArea> fresh = newArea(ground_);
  testing::internal::CaptureStderr();
  fresh->getNumZmeika();
  fresh->getNumZmeika();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error 1: cone count 5"), std::string::npos) << err;
  // The search resumes just behind the first "cone"; a second hit would mean that the repeated
  // call reported again.
  EXPECT_EQ(err.find("cone", err.find("cone") + 4), std::string::npos) << err;
}

TEST_F(TrainingAreaTest, FlagsAreCappedAtTwoHundredAndPlacedByTheMatrix) {
  for (int n : {150, 250}) {
    osg::ref_ptr<osg::Group> models = areatest::boxes(n);
    osg::Group* g = area_->createFlags(models.get(), osg::Matrixd::translate(10, 20, 0));
    EXPECT_EQ(area_->getNumFlags(), std::min(n, 200));
    EXPECT_EQ(g->getNumChildren(), static_cast<unsigned>(std::min(n, 200)));
  }
  // Box 3 is centred at (3, 6, 0.5); the matrix adds (10, 20, 0), which gives the absolute
  // position (13, 26, 0.5).
  EXPECT_EQ(area_->getFlagRelPos(3), osg::Vec3f(3, 6, 0.5f));
  EXPECT_EQ(area_->getFlagAbsPos(3), osg::Vec3f(13, 26, 0.5f));
  // With 200 flags, 199 is the last index and 200 the first one refused: zero for a position or
  // state, null for a transform.
  EXPECT_EQ(area_->getFlagAbsPos(200), osg::Vec3f());
  EXPECT_NE(area_->getFlagTransform(199), nullptr);
  EXPECT_EQ(area_->getFlagTransform(200), nullptr);
  area_->setFlagState(5, 2);
  area_->setFlagState(200, 2);
  EXPECT_EQ(area_->getFlagState(5), 2);
  EXPECT_EQ(area_->getFlagState(200), 0);
}

// An arc file that is no regular file is passed over unread, at once.
TEST_F(TrainingAreaTest, ArcFilesThatAreNoFilesArePassedOver) {
  areatest::writeModel("arcs/a.ive", 1, 0);
  int n = 0;
  for (kvotest::NotAFile k : kvotest::kNotFiles)
    ASSERT_TRUE(kvotest::plant("arcs/z" + std::to_string(n++) + ".ive", k));
  testing::internal::CaptureStdout();
  osg::MatrixTransform* arcs = area_->loadDugaFromPath("arcs/");
  testing::internal::GetCapturedStdout();
  ASSERT_NE(arcs, nullptr);
  // Only a.ive became an arc; the planted z entries did not count.
  EXPECT_EQ(area_->getNumDug1(), 1);
}

TEST_F(TrainingAreaTest, ArcsLoadFromAFolderInNameOrder) {
  // An empty folder changes nothing.
  std::filesystem::create_directories("duga_empty");
  testing::internal::CaptureStdout();
  EXPECT_EQ(area_->loadDugaFromPath("duga_empty/"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("loadDugaFromPath: dir duga_empty/ is empty"),
            std::string::npos);
  EXPECT_FALSE(area_->isDugaLoaded());
  EXPECT_EQ(area_->getNumDug2(), 20);

  // Written out of name order, so that the order found below comes from sorting and not from
  // creation.
  areatest::writeModel("duga/b.ive", 2, 0);
  areatest::writeModel("duga/a.ive", 1, 0);
  areatest::writeModel("duga/C.ive", 3, 0);
  kvotest::writeText("duga/broken.ive", "not a model");
  kvotest::writeText("duga/notes.txt", "x");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  osg::MatrixTransform* arcs = area_->loadDugaFromPath("duga/");
  testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(arcs, nullptr);
  EXPECT_LT(out.find("a.ive"), out.find("b.ive"));
  EXPECT_LT(out.find("b.ive"), out.find("broken.ive"));
  // C comes last, so case is ignored: by byte values it would sort before a.
  EXPECT_LT(out.find("broken.ive"), out.find("C.ive"));
  // The arc source rule: course 1 from the models, course 2 empty.
  ASSERT_EQ(area_->getNumDug1(), 3);
  // The models a, b and C were centred at x 1, 2 and 3, so arc i lies at i + 1. The broken model
  // and the text file left no gap in the numbering.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(area_->getDuga1(i).x(), i + 1.0f, 1e-4);
  // Arc transforms are the children of the returned node, in arc order.
  EXPECT_EQ(area_->getDuga1MT(1), arcs->getChild(1));
  EXPECT_EQ(area_->getDuga1MT(3), nullptr);
  area_->setDuga1Fallen(1, 1);
  EXPECT_EQ(area_->isDuga1Fallen(1), 1);
  // Loaded arcs keep their fallen marks in the area, and the scene model's mark for the same index
  // stays untouched.
  EXPECT_EQ(ground_.make->duga1_f[1], 0);
  EXPECT_EQ(area_->getNumDug2(), 0);
  EXPECT_EQ(area_->getDuga2(0), osg::Vec2f());
  EXPECT_EQ(area_->getDuga2MT(0), nullptr);
  area_->setDuga2Fallen(0, 1);
  EXPECT_EQ(area_->isDuga2Fallen(0), 0);
  EXPECT_EQ(ground_.make->duga2_f[0], 0);

  // A second load starts from the first entry; at most 100 arcs.
  for (int i = 0; i < 105; ++i) areatest::writeModel("many/m" + std::to_string(1000 + i) + ".ive", i, 0);
  testing::internal::CaptureStdout();
  arcs = area_->loadDugaFromPath("many/");
  testing::internal::GetCapturedStdout();
  // The names run from m1000 to m1104, four digits throughout, so name order is number order and
  // the last five files are the ones dropped.
  EXPECT_EQ(area_->getNumDug1(), 100);
  EXPECT_EQ(arcs->getNumChildren(), 100u);
  EXPECT_NEAR(area_->getDuga1(0).x(), 0.0f, 1e-4);
  // Arc 1 was marked as fallen under the previous set; a new load starts with clear marks.
  EXPECT_EQ(area_->isDuga1Fallen(1), 0);

  // From a group: the same entries, no folder.
  osg::ref_ptr<osg::Group> g = areatest::boxes(2);
  testing::internal::CaptureStdout();
  area_->loadDugaFromGroup(g.get());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(area_->getNumDug1(), 2);
  // Box 1 of the group is centred at (1, 2), so a load from a group takes positions from the
  // models in the same way.
  EXPECT_NEAR(area_->getDuga1(1).y(), 2.0f, 1e-4);
}

TEST_F(TrainingAreaTest, StandingUpRightsEveryElementOfTheFigureGroundAndLeavesTheFlags) {
  // Tips an element by 1.5 radians about x and then lifts it by 0.05; in OSG the left factor is
  // applied first.
  const osg::Matrixd fallen = osg::Matrixd::rotate(1.5, 1, 0, 0) * osg::Matrixd::translate(0, 0, 0.05);
  osg::ref_ptr<osg::Group> flags = areatest::boxes(2);
  area_->createFlags(flags.get(), osg::Matrixd::identity());
  area_->setFlagState(0, 1);
  area_->getFlagTransform(0)->setMatrix(fallen);
  // Counts are asked for when the lambda runs, so the same code works on the scene model's arcs
  // and later on the loaded ones.
  auto knockAll = [&] {
    for (int i = 0; i < area_->getNumZmeika(); ++i) {
      area_->setZmeikaFallen(i, 1);
      area_->getZmeikaMT(i)->setMatrix(fallen);
    }
    for (int i = 0; i < area_->getNumDug1(); ++i) {
      area_->setDuga1Fallen(i, 1);
      area_->getDuga1MT(i)->setMatrix(fallen);
    }
    for (int i = 0; i < area_->getNumDug2(); ++i) {
      area_->setDuga2Fallen(i, 1);
      area_->getDuga2MT(i)->setMatrix(fallen);
    }
    for (int i = 0; i < 4; ++i) {
      area_->setFGateAngle(i, 0.785f);
      area_->getFGateMT(i)->setMatrix(fallen);
      area_->setBGateAngle(i, -0.785f);
      area_->getBGateMT(i)->setMatrix(fallen);
    }
  };
  // Checks mark and matrix together, since an element with a cleared mark but a tilted matrix
  // would still look fallen.
  auto expectStanding = [&] {
    for (int i = 0; i < area_->getNumZmeika(); ++i) {
      EXPECT_EQ(area_->isZmeikaFallen(i), 0) << "cone " << i;
      EXPECT_TRUE(areatest::isIdentity(area_->getZmeikaMT(i))) << "cone " << i;
    }
    for (int i = 0; i < area_->getNumDug1(); ++i) {
      EXPECT_EQ(area_->isDuga1Fallen(i), 0) << "arc " << i;
      EXPECT_TRUE(areatest::isIdentity(area_->getDuga1MT(i))) << "arc " << i;
    }
    for (int i = 0; i < area_->getNumDug2(); ++i) {
      EXPECT_EQ(area_->isDuga2Fallen(i), 0) << "arc 2 " << i;
      EXPECT_TRUE(areatest::isIdentity(area_->getDuga2MT(i))) << "arc 2 " << i;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(area_->getFGateAngle(i), 0.0f) << "front leaf " << i;
      EXPECT_TRUE(areatest::isIdentity(area_->getFGateMT(i))) << "front leaf " << i;
      EXPECT_EQ(area_->getBGateAngle(i), 0.0f) << "back leaf " << i;
      EXPECT_TRUE(areatest::isIdentity(area_->getBGateMT(i))) << "back leaf " << i;
    }
  };

  // The scene model's arcs, both courses.
  knockAll();
  area_->standUpApparatus();
  expectStanding();
  // The flags belong to the grounds outside the city and keep their state.
  EXPECT_EQ(area_->getFlagState(0), 1);
  EXPECT_EQ(area_->getFlagTransform(0)->getMatrix(), fallen);

  // Arcs loaded from models replace the scene model's.
  for (int i = 0; i < 3; ++i) areatest::writeModel("duga/d" + std::to_string(i) + ".ive", i, 0);
  testing::internal::CaptureStdout();
  area_->loadDugaFromPath("duga/");
  testing::internal::GetCapturedStdout();
  // With wrong counts the loops below would run over the wrong arcs or none and pass without
  // proof, so the test stops here instead.
  ASSERT_EQ(area_->getNumDug1(), 3);
  ASSERT_EQ(area_->getNumDug2(), 0);
  knockAll();
  area_->standUpApparatus();
  expectStanding();
}

TEST_F(TrainingAreaTest, SoundsPlayAtTheirPositions) {
  struct Case {
    void (TrainingArea::*play)(const osg::Vec3f&);
    const char* name;
  };
  for (const Case& c : {Case{&TrainingArea::playZmeikaSound, "zmeika"}, Case{&TrainingArea::playGateSound, "skrip"},
                        Case{&TrainingArea::playPenaltySound, "penaltySound"}}) {
    ((*area_).*c.play)(osg::Vec3f(1, 2, 3));
    osgAudio::SoundState* s = area_->getSound(c.name);
    EXPECT_TRUE(s->isPlaying()) << c.name;
    // Each of these calls plays its sound once and does not loop it.
    EXPECT_FALSE(s->getLooping());
    EXPECT_EQ(s->getPosition(), osg::Vec3(1, 2, 3));
  }
  stopAll(*area_);
  // Number 1 picks the first sound; 2 and 7 stand for the other nonzero numbers, which pick the
  // second.
  for (int n : {1, 2, 7}) {
    area_->playFlagSound(osg::Vec3f(), n);
    EXPECT_EQ(area_->getSound("flagDown1")->isPlaying(), n == 1) << n;
    EXPECT_EQ(area_->getSound("flagDown2")->isPlaying(), n != 1) << n;
    stopAll(*area_);
  }
  // Number 0 leaves the choice to chance, and the seed makes the run repeatable. An even choice
  // gives about 200 of 400 with a standard deviation of 10, so the limits of 150 and 250 lie five
  // deviations away.
  std::srand(3);
  int first = 0;
  for (int i = 0; i < 400; ++i) {
    area_->playFlagSound(osg::Vec3f(), 0);
    first += area_->getSound("flagDown1")->isPlaying() ? 1 : 0;
    // Without this, a first sound left playing from an earlier turn would be counted again.
    stopAll(*area_);
  }
  EXPECT_GT(first, 150);
  EXPECT_LT(first, 250);
}

// ---- the slaves' stream ----

class AreaStreamTest : public TrainingAreaTest {
 protected:
  // The base runs first because the slave's area needs the folder, the sounds and the position
  // file too. Master and slave have separate grounds and flags, so a value can reach the slave
  // only through the stream.
  void SetUp() override {
    TrainingAreaTest::SetUp();
    flags_ = areatest::boxes(3);
    area_->createFlags(flags_.get(), osg::Matrixd::identity());
    slave_ = newArea(slaveGround_);
    slaveFlags_ = areatest::boxes(3);
    slave_->createFlags(slaveFlags_.get(), osg::Matrixd::identity());
  }
  std::string stream(TrainingArea& a) {
    DataConverter c;
    a.write(&c);
    return c.bytes();
  }
  // Feeds raw bytes to the slave and returns whether it took them. Its stderr goes to lastErr_, so
  // that a failed assertion can print the reason.
  bool receive(const std::string& bytes) {
    DataConverter c;
    c.load(bytes);
    testing::internal::CaptureStderr();
    const bool ok = slave_->readChecked(&c);
    lastErr_ = testing::internal::GetCapturedStderr();
    return ok;
  }

  osg::ref_ptr<osg::Group> flags_, slaveFlags_;
  // Declared before slave_, so the area is destroyed before the ground it points into.
  areatest::FigureGround slaveGround_;
  osg::ref_ptr<TrainingArea> slave_;
  std::string lastErr_;
};

TEST_F(AreaStreamTest, SlavesFollowTheMaster) {
  const osg::Matrixd m1 = osg::Matrixd::translate(1, 2, 3), m2 = osg::Matrixd::rotate(0.5, 0, 0, 1);
  area_->setZmeikaFallen(1, 1);
  area_->getZmeikaMT(1)->setMatrix(m1);
  // The last arc, the last back post and the last flag are used because an element skipped earlier
  // in the stream would shift them.
  area_->setDuga2Fallen(19, 1);
  area_->getDuga2MT(19)->setMatrix(m2);
  area_->setBGateAngle(3, 0.785f);
  area_->getBGateMT(3)->setMatrix(m1);
  area_->getFlagTransform(2)->setMatrix(m2);
  area_->setFlagState(2, 1);
  const std::string bytes = stream(*area_);
  // The plane mark takes 4 bytes and the five counts 20. Each of the 52 elements has a 4-byte mark
  // or angle and a matrix of 16 doubles, 132 bytes together. The flag count and three bare
  // matrices follow, 7276 bytes in total.
  EXPECT_EQ(bytes.size(), 4 + 5 * 4 + (4 + 20 + 20 + 4 + 4) * 132 + 4 + 3 * 128u);
  ASSERT_TRUE(receive(bytes)) << lastErr_;
  EXPECT_EQ(slave_->isZmeikaFallen(1), 1);
  EXPECT_EQ(slave_->getZmeikaMT(1)->getMatrix(), m1);
  EXPECT_EQ(slave_->isDuga2Fallen(19), 1);
  EXPECT_EQ(slave_->getDuga2MT(19)->getMatrix(), m2);
  EXPECT_FLOAT_EQ(slave_->getBGateAngle(3), 0.785f);
  EXPECT_EQ(slave_->getBGateMT(3)->getMatrix(), m1);
  EXPECT_EQ(slave_->getFlagTransform(2)->getMatrix(), m2);
  EXPECT_EQ(slave_->getFlagState(2), 0);  // states are not sent
  // The slave writes the same bytes back, so the values in the stream arrived unchanged, also
  // those not checked singly.
  EXPECT_EQ(stream(*slave_), bytes);

  // A slave with fewer cones and flags reads the surplus and drops it.
  slaveGround_.make->l_zmei = 1;
  osg::ref_ptr<osg::Group> one = areatest::boxes(1);
  slave_->createFlags(one.get(), osg::Matrixd::identity());
  area_->getFlagTransform(0)->setMatrix(m1);
  area_->setZmeikaFallen(2, 1);
  ASSERT_TRUE(receive(stream(*area_))) << lastErr_;
  // Flags come last in the stream, so a correct matrix here shows that the surplus cones and arcs
  // before it were consumed in full.
  EXPECT_EQ(slave_->getFlagTransform(0)->getMatrix(), m1);
  EXPECT_EQ(slaveGround_.make->zmei_f[2], 0);
  EXPECT_EQ(slave_->isDuga2Fallen(19), 1);
}

TEST_F(AreaStreamTest, LoadedArcsAndAMissingPlaneShortenTheStream) {
  testing::internal::CaptureStdout();
  areatest::writeModel("duga/a.ive", 1, 0);
  area_->loadDugaFromPath("duga/");
  testing::internal::GetCapturedStdout();
  DataConverter c;
  area_->write(&c);
  // The explicit copy keeps the source of the load apart from the converter that is being
  // refilled.
  c.load(std::string(c.bytes()));
  // The stream opens with 1 for an existing figure plane; the cone count follows.
  EXPECT_EQ(c.read4(), 1);
  EXPECT_EQ(c.read4(), 4);
  for (int i = 0; i < 4; ++i) {
    c.read4();
    c.readMatrix();
  }
  EXPECT_EQ(c.read4(), 1);  // course 1: the loaded arc
  c.read4();
  c.readMatrix();
  EXPECT_EQ(c.read4(), 0);  // course 2

  std::filesystem::remove("_figdrxy.txt");
  area_->init(ground_.make.get());
  const std::string bytes = stream(*area_);
  // Without a plane only its mark, the flag count and three matrices remain: 4 + 4 + 384 = 392
  // bytes. The loaded arc is left out as well.
  ASSERT_EQ(bytes.size(), 4 + 4 + 3 * 128u);
  DataConverter d;
  d.load(bytes);
  EXPECT_EQ(d.read4(), 0);
  EXPECT_EQ(d.read4(), 3);
}

TEST_F(AreaStreamTest, CountsBeyondTheTablesOrThePayloadAreRefused) {
  // Writes bare integers, enough to form a stream that ends right after a count.
  auto header = [](std::initializer_list<std::int32_t> ints) {
    DataConverter c;
    for (std::int32_t v : ints) c.write4(v);
    return c.bytes();
  };
  const std::string good = stream(*area_);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A count is held against its table and against the bytes left. Three cones need 396 bytes where
  // 4 follow, and two flags need 256 where 128 follow. One byte missing at the end is enough to
  // refuse an otherwise good stream.
  const Case cases[] = {
      {"cones beyond 4", header({1, 5})},
      {"negative cones", header({1, -1})},
      {"cones beyond the payload", header({1, 3, 0})},
      {"flags beyond 200", header({0, 201})},
      {"flags beyond the payload", header({0, 2}) + std::string(128, '\0')},
      {"cut short", good.substr(0, good.size() - 1)},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(receive(c.bytes));
  }
  // The smallest stream taken is no plane and no flags, although the slave has both.
  EXPECT_TRUE(receive(header({0, 0})));
  // The whole stream is still taken after the refusals, so they did not leave the slave unable to
  // read.
  EXPECT_TRUE(receive(good));
}

}  // namespace
