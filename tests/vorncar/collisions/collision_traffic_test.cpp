// The traffic checks of the user car: other cars, parked cars, pedestrians
// and island posts, with their sounds as play states on the silent sound
// layer, the wheel jolt and the step order of one frame.
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>

#include <sound/VornSound.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <roadnet/BipedManager.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetCorner.h>
#include <roadnet/VornStreetSegment.h>
#include <vorncar/GlobalCarSimState.h>
#include "collisions_fixture.h"
#include "recorder_fixture.h"

namespace {

// The user car stands here, away from the origin where the last wheel jolt
// is taken to have been.
const osg::Vec3f O(50, 20, 0);

// Asks for the instance on each call, because reset() installs a new one and a kept pointer would
// go stale.
GlobalCarSimState* global() { return GlobalCarSimState::instance(); }

int playing(const std::vector<osgAudio::SoundState*>& states) {
  int n = 0;
  for (const osgAudio::SoundState* s : states) n += s->isPlaying() ? 1 : 0;
  return n;
}

// A pedestrian manager with one pedestrian standing at a point.
class StandingBiped : public zelvutils::BipedManager {
 public:
  bool isInit() const override { return init; }
  bool checkImpact(osg::Vec3f f, osg::Vec3f t, double w, osg::Vec3f& h) override {
    // The corridor is recorded before the hit is decided, so a test can read it after a miss too;
    // h is left untouched then.
    from = f;
    to = t;
    width = w;
    if (!hit) return false;
    h = at;
    return true;
  }
  bool init = true;
  bool hit = true;
  osg::Vec3f at, from, to;
  double width = 0.0;
};

}  // namespace

class CollisionTrafficTest : public CollisionTest {
 protected:
  // The alarm sounds, then the screams, as the check holds them.
  std::vector<osgAudio::SoundState*> alarms() const {
    std::vector<osgAudio::SoundState*> out;
    for (const auto& a : cb_->getAlarms()) out.push_back(a.get());
    return out;
  }
  std::vector<osgAudio::SoundState*> screams() const {
    std::vector<osgAudio::SoundState*> out;
    for (int i = 0; i < CheckCollisionCallback::kNumScreams; ++i) out.push_back(cb_->getScream(i));
    return out;
  }
  bool scraping() const { return cb_->getScrape()->getSoundState()->isPlaying(); }
  // The crash sound asked for: "n", or "2-3" for either of the glancing
  // ones.
  static bool crashMatches(const std::string& request, const std::string& expected) {
    if (expected == "2-3") return request == "crash 2" || request == "crash 3";
    return request == "crash " + expected;
  }
};

TEST_F(CollisionTrafficTest, SoundsAreLoadedSilentAndRegistered) {
  const char* names[] = {"screamWoman", "screamWoman2", "screamWoman3", "screamMan", "screamMan2"};
  osgAudio::SoundManager* m = osgAudio::SoundManager::instance();
  // Fixes the order the indices below rely on: screams at 0 to 4, the impact at 5, the alarms at 6
  // and 7. The scrape is left out because its gain and distances differ, and is checked by itself.
  std::vector<osgAudio::SoundState*> loaded = screams();
  loaded.push_back(cb_->getImpact());
  for (osgAudio::SoundState* a : alarms()) loaded.push_back(a);
  ASSERT_EQ(8u, loaded.size());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(names[i], loaded[i]->getName());
  }
  EXPECT_EQ("impactBiped", loaded[5]->getName());
  EXPECT_EQ("signalAlarm", loaded[6]->getName());
  EXPECT_EQ("signalAlarm2", loaded[7]->getName());
  for (osgAudio::SoundState* s : loaded) {
    SCOPED_TRACE(s->getName());
    EXPECT_NE(nullptr, s->getSample());
    EXPECT_FLOAT_EQ(1.f, s->getGain());
    EXPECT_FLOAT_EQ(1.f, s->getPitch());
    EXPECT_FLOAT_EQ(2.f, s->getRolloffFactor());
    EXPECT_FLOAT_EQ(10.f, s->getReferenceDistance());
    EXPECT_FALSE(s->getPlay());
    EXPECT_FALSE(s->getLooping());
  }
  osgAudio::SoundState* skrip = cb_->getScrape()->getSoundState();
  EXPECT_EQ("skrip", skrip->getName());
  EXPECT_FLOAT_EQ(2.f, skrip->getGain());
  EXPECT_FLOAT_EQ(1.f, skrip->getReferenceDistance());
  EXPECT_FLOAT_EQ(1.f, skrip->getRolloffFactor());
  EXPECT_FLOAT_EQ(2.447f, cb_->getScrape()->getPeriod());
  // Each check registers its nine sounds with the sound manager.
  const size_t before = m->numSoundStates();
  osg::ref_ptr<CheckCollisionCallback> another = new CheckCollisionCallback;
  // Nine is five screams, the impact, two alarms and the scrape. The count is compared with the
  // earlier one because cb_ has already registered its own.
  EXPECT_EQ(before + 9, m->numSoundStates());

  // A copy shares the sounds and keeps its own alarmed cars.
  placeUser(1.0, O);
  // Both cars are 2 wide, so centres 1.9 apart sideways overlap by 0.1 and make a glancing
  // contact. That puts one car in the alarmed list before the copy is taken.
  cb_->testStaticCars(user_.get(), 0.0, {parked(O + osg::Vec3f(0.3f, 1.9f, 0), 0)});
  osg::ref_ptr<CheckCollisionCallback> copy = new CheckCollisionCallback(*cb_);
  EXPECT_EQ(cb_->getScream(3), copy->getScream(3));
  EXPECT_EQ(cb_->getScrape(), copy->getScrape());
  EXPECT_EQ(1u, copy->getAlarmedCars().size());
  // The same contact on the right side is a different place, so cb_ gains a second entry while the
  // copy stays at one.
  cb_->testStaticCars(user_.get(), 0.0, {parked(O + osg::Vec3f(0.3f, -1.9f, 0), 0)});
  EXPECT_EQ(2u, cb_->getAlarmedCars().size());
  EXPECT_EQ(1u, copy->getAlarmedCars().size());
}

TEST_F(CollisionTrafficTest, OtherCars) {
  struct Case {
    const char* name;
    osg::Vec3f at;  // from the user car
    double degrees, length, speed;
    bool hasDriver, placed;
    int type;              // 0: no contact handled
    const char* crash;     // "2-3" for either
  };
  // Half of 4 plus half of 4 is 4, so centres 3.9 apart overlap by 0.1. A car 30 long reaches 15
  // from its centre and would overlap at 10 as well, so its two rows pin the distance limit: 10 is
  // skipped, 9.9 is checked. Speed picks the collision sound, 0 at speed 10 and 1 at speed 25.
  const Case cases[] = {
      {"head on, fast", {3.9f, 0, 0}, 180, 4, 25, true, true, 2, "1"},
      {"head on, slow", {3.9f, 0, 0}, 180, 4, 10, true, true, 2, "0"},
      {"glancing along the left side", {0.3f, 1.9f, 0}, 0, 4, 10, true, true, 1, "2-3"},
      {"glancing, a car without a driver", {0.3f, 1.9f, 0}, 0, 4, 10, false, false, 1, "2-3"},
      {"a computer car not yet placed", {3.9f, 0, 0}, 180, 4, 25, true, false, 0, ""},
      {"a long car whose centre is 10 away", {10.f, 0, 0}, 0, 30, 10, true, true, 0, ""},
      {"a long car whose centre is nearer than 10", {9.9f, 0, 0}, 0, 30, 10, true, true, 2, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own callback: a jolt remembered from the last case at the same place
    // would suppress the next one.
    reset();
    placeUser(c.speed, O);
    osg::ref_ptr<CrashCarModel> other = makeCar(O + c.at, c.degrees, VornCarState::COMP_CAR, c.length);
    // A marker value: finding it unchanged afterwards shows that the check did not write the
    // force.
    other->setCrashForce(osg::Vec3f(7, 7, 7), osg::Vec3f(7, 7, 7));
    osg::ref_ptr<CrashCompDriver> driver = c.hasDriver ? new CrashCompDriver(c.placed) : nullptr;
    // The user car itself is in the manager's list too.
    cb_->testOtherCars(user_.get(), 0.0, {entity(user_.get(), jolt_.get()), entity(other.get(), driver.get())});

    EXPECT_EQ(c.type, global()->getCrashType());
    const bool collision = c.type == CheckCollisionCallback::CRASH_COLLISION;
    // Stopped on any contact, and again with the engine after a collision.
    EXPECT_EQ(collision ? 2 : c.type != 0 ? 1 : 0, other->stops);
    EXPECT_EQ(collision ? 1 : 0, user_->stops);
    for (CrashCarModel* m : {user_.get(), other.get()}) {
      EXPECT_EQ(collision, m->isBlocked());
      EXPECT_EQ(collision ? std::vector<std::string>{"00 0 4"} : std::vector<std::string>{}, m->ignition);
    }
    if (driver.valid()) {
      // A computer driver is told of a glancing contact only; in a collision its car is stopped
      // and blocked instead.
      EXPECT_EQ(c.type == CheckCollisionCallback::CRASH_GLANCING, driver->crashed);
    }
    const std::vector<std::string> sounds = crashes();
    if (c.type == 0) {
      EXPECT_TRUE(sounds.empty());
      EXPECT_EQ(osg::Vec3f(7, 7, 7), other->getCrashForce());
      EXPECT_TRUE(jolt_->jolts.empty());
    } else {
      ASSERT_EQ(1u, sounds.size());
      EXPECT_TRUE(crashMatches(sounds[0], c.crash)) << sounds[0];
      // Equal and opposite pushes at the same world point.
      const osg::Quat ur = user_->getRotation(), orr = other->getRotation();
      // Force and point are stored in each car's own frame, so they are turned into world axes
      // before comparing. With the other car at 180 degrees, a world push of (1, 0, 0) on it is
      // stored as (-1, 0, 0), and adding up the stored values directly would not give zero.
      const osg::Vec3f worldForce = ur * user_->getCrashForce();
      const osg::Vec3f otherWorldForce = orr * other->getCrashForce();
      EXPECT_GT(worldForce.length(), 0.f);
      EXPECT_NEAR(0.f, (worldForce + otherWorldForce).length(), 1.0);
      const osg::Vec3f worldPoint = ur * user_->getCrashPoint() + user_->getPosition();
      EXPECT_NEAR(0.f, (worldPoint - (orr * other->getCrashPoint() + other->getPosition())).length(), 1e-4);
      EXPECT_NEAR(0.f, (worldPoint - global()->getCrashPos()).length(), 1e-4);
      EXPECT_EQ(1u, jolt_->jolts.size());
    }
  }
}

// Handling follows list order and ends at the first contact. The car beside would be a glancing
// contact by itself, as in OtherCars, so its zero stops come from the early end and not from a
// miss.
TEST_F(CollisionTrafficTest, OnlyTheFirstCarInContactIsHandled) {
  placeUser(10, O);
  osg::ref_ptr<CrashCarModel> ahead = makeCar(O + osg::Vec3f(3.9f, 0, 0), 180);
  osg::ref_ptr<CrashCarModel> beside = makeCar(O + osg::Vec3f(0.3f, 1.9f, 0), 0);
  osg::ref_ptr<CrashCompDriver> d1 = new CrashCompDriver(true), d2 = new CrashCompDriver(true);
  cb_->testOtherCars(user_.get(), 0.0, {entity(ahead.get(), d1.get()), entity(beside.get(), d2.get())});
  EXPECT_EQ(2, ahead->stops);
  EXPECT_EQ(0, beside->stops);
  EXPECT_FALSE(d2->crashed);
  EXPECT_EQ(std::vector<std::string>{"crash 0"}, crashes());
}

TEST_F(CollisionTrafficTest, ParkedCars) {
  struct Case {
    const char* name;
    osg::Vec3f at;
    double degrees, speed;
    int type;
    bool scrape, alarm;
    const char* crash;
  };
  // The first two rows bracket the scrape limit: at 2.9 the scrape plays, at 3.0 it does not,
  // while the crash sound and the alarm come either way. The last two rows are collisions, which
  // set off neither alarm nor scrape, even at speed 2.
  const Case cases[] = {
      {"scraped slowly", {0.3f, 1.9f, 0}, 0, 2.9, 1, true, true, "2-3"},
      {"scraped at speed 3", {0.3f, -1.9f, 0}, 180, 3.0, 1, false, true, "2-3"},
      {"hit head on, fast", {3.9f, 0, 0}, 180, 25, 2, false, false, "1"},
      {"hit from behind, slowly", {-3.9f, 0.2f, 0}, 0, 2, 2, false, false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    placeUser(c.speed, O);
    const StaticCarDescription car = parked(O + c.at, c.degrees);
    cb_->testStaticCars(user_.get(), 0.0, {car});
    EXPECT_EQ(c.type, global()->getCrashType());
    const bool collision = c.type == CheckCollisionCallback::CRASH_COLLISION;
    EXPECT_EQ(collision ? 1 : 0, user_->stops);
    EXPECT_EQ(collision, user_->isBlocked());
    EXPECT_EQ(collision ? std::vector<std::string>{"00 0 4"} : std::vector<std::string>{}, user_->ignition);
    EXPECT_EQ(c.scrape, scraping());
    EXPECT_EQ(c.alarm ? 1 : 0, playing(alarms()));
    EXPECT_EQ(c.alarm ? 1u : 0u, cb_->getAlarmedCars().size());
    for (osgAudio::SoundState* a : alarms()) {
      if (!a->isPlaying()) continue;
      // The alarm is loaded with gain 1 and raised to 3 when set off. It sounds from the contact
      // point, not from the parked car's centre.
      EXPECT_FLOAT_EQ(3.f, a->getGain());
      EXPECT_NEAR(0.f, (osg::Vec3f(a->getPosition()) - global()->getCrashPos()).length(), 1e-4);
    }
    if (c.scrape) {
      const osg::Vec3f at = cb_->getScrape()->getSoundState()->getPosition();
      EXPECT_NEAR(0.f, (at - global()->getCrashPos()).length(), 1e-4);
    }
    const std::vector<std::string> sounds = crashes();
    ASSERT_EQ(1u, sounds.size());
    EXPECT_TRUE(crashMatches(sounds[0], c.crash)) << sounds[0];
    // A new user car starts with a zero force, so anything else shows that the push was written.
    EXPECT_NE(osg::Vec3f(), user_->getCrashForce());
  }
}

TEST_F(CollisionTrafficTest, AParkedCarAlarmsOnceAndEveryParkedCarIsChecked) {
  placeUser(1.0, O);
  // The first two cars overlap the user car by 0.1 on its left and right; the third, 20 ahead, is
  // out of reach. Two alarmed cars and two crash sounds therefore show that the parked check goes
  // on after a contact, unlike the check of other cars.
  const std::vector<StaticCarDescription> cars = {parked(O + osg::Vec3f(0.3f, 1.9f, 0), 0),
                                                  parked(O + osg::Vec3f(-0.3f, -1.9f, 0), 180),
                                                  parked(O + osg::Vec3f(20, 0, 0), 0)};
  cb_->testStaticCars(user_.get(), 0.0, cars);
  EXPECT_EQ(2u, cb_->getAlarmedCars().size());
  EXPECT_EQ(2u, crashes().size());
  // Both alarms were asked for; the later may have taken the same sound.
  EXPECT_GE(playing(alarms()), 1);

  // Silenced by hand so that an alarm set off again would show up as playing.
  for (osgAudio::SoundState* a : alarms()) a->setPlay(false);
  // Moves the clock on by 5.0, past two scrape periods of 2.447 (4.894 together), so the period
  // does not hold the scrape back.
  advance(5.0);
  cb_->testStaticCars(user_.get(), 0.0, cars);
  EXPECT_EQ(0, playing(alarms()));
  EXPECT_EQ(2u, cb_->getAlarmedCars().size());
  // The scrape goes on, no sooner than its period allows.
  EXPECT_TRUE(scraping());

  // The alarmed list knows a car by its place: one moved by less than 0.1
  // is the same car.
  cb_->testStaticCars(user_.get(), 0.0, {parked(O + osg::Vec3f(0.35f, 1.9f, 0), 0)});
  EXPECT_EQ(0, playing(alarms()));
  // The distance is taken from the recorded 0.3, as the car at 0.35 was not entered: 0.45 - 0.3 =
  // 0.15 is over 0.1, so this counts as a third car and sounds its own alarm.
  cb_->testStaticCars(user_.get(), 0.0, {parked(O + osg::Vec3f(0.45f, 1.9f, 0), 0)});
  EXPECT_EQ(1, playing(alarms()));
  EXPECT_EQ(3u, cb_->getAlarmedCars().size());
}

TEST_F(CollisionTrafficTest, ABrokenContactLeavesTheCrashForces) {
  // A car type of infinite length puts the contact point at infinity.
  struct Case {
    const char* name;
    bool parkedCar;
    const char* message;
  };
  const Case cases[] = {{"parked car", true, "Model crash infinity\n"},
                        {"computer car", false, "Model crash infinity\nCrash infinity 2\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    placeUser(10, O);
    // The overlap test still finds and types the contact with this length, but no finite contact
    // point comes out of it.
    user_->setLength(std::numeric_limits<double>::infinity());
    user_->setCrashForce(osg::Vec3f(7, 7, 7), osg::Vec3f(7, 7, 7));
    osg::ref_ptr<CrashCarModel> other = makeCar(O + osg::Vec3f(3.9f, 0, 0), 180);
    other->setCrashForce(osg::Vec3f(7, 7, 7), osg::Vec3f(7, 7, 7));
    testing::internal::CaptureStdout();
    if (c.parkedCar) {
      cb_->testStaticCars(user_.get(), 0.0, {parked(O + osg::Vec3f(3.9f, 0, 0), 180)});
    } else {
      cb_->testOtherCars(user_.get(), 0.0, {entity(other.get(), nullptr)});
    }
    EXPECT_EQ(c.message, testing::internal::GetCapturedStdout());
    EXPECT_EQ(osg::Vec3f(7, 7, 7), user_->getCrashForce());
    EXPECT_EQ(osg::Vec3f(7, 7, 7), other->getCrashForce());
    // The type is set although the forces are not, so a non-zero crash type is no proof of a fresh
    // force.
    EXPECT_NE(0, global()->getCrashType());
  }
}

TEST_F(CollisionTrafficTest, Pedestrians) {
  placeUser(10, O);
  // Turned by 90 degrees the car points along +y, so its front centre lies at O + (0, 2, 0), half
  // its length of 4 away. A corridor that ignored the rotation would end at O + (2, 0, 0).
  user_->setRotation(heading(90));
  osg::ref_ptr<StandingBiped> bipeds = new StandingBiped;
  bipeds->at = O + osg::Vec3f(0.2f, 1.5f, 0);
  zelvutils::BipedManager::setInstanceForTest(bipeds.get());

  testing::internal::CaptureStdout();
  cb_->testBipeds(user_.get(), 0.0);
  // 50.2 has no exact float value; with six decimals it prints as 50.200001.
  EXPECT_EQ("You've killed biped!!!!!!! 50.200001 21.500000\n", testing::internal::GetCapturedStdout());
  // The corridor from the car to its front centre, the car's width wide.
  EXPECT_EQ(O, bipeds->from);
  EXPECT_NEAR(0.f, (bipeds->to - (O + osg::Vec3f(0, 2, 0))).length(), 1e-5);
  EXPECT_DOUBLE_EQ(2.0, bipeds->width);
  EXPECT_EQ(1, global()->getKnockedBipeds());
  EXPECT_TRUE(cb_->getImpact()->isPlaying());
  EXPECT_EQ(osg::Vec3(bipeds->at), cb_->getImpact()->getPosition());
  EXPECT_EQ(1, playing(screams()));
  EXPECT_EQ(1u, jolt_->jolts.size());

  // No hit, or a manager not yet initialised: nothing more.
  cb_->getImpact()->setPlay(false);
  // The impact sound is off by now, so a second hit would show as playing. The miss is tried with
  // an initialised manager, and the uninitialised manager with a hit waiting, so each condition
  // has to stop the check by itself.
  bipeds->hit = false;
  cb_->testBipeds(user_.get(), 0.0);
  bipeds->hit = true;
  bipeds->init = false;
  cb_->testBipeds(user_.get(), 0.0);
  EXPECT_EQ(1, global()->getKnockedBipeds());
  EXPECT_FALSE(cb_->getImpact()->isPlaying());
}

TEST_F(CollisionTrafficTest, WheelJolt) {
  placeUser(1.0, O);
  const StaticCarDescription car = parked(O + osg::Vec3f(0.3f, 1.9f, 0), 0);
  cb_->testStaticCars(user_.get(), 0.0, {car});
  ASSERT_EQ(1u, jolt_->jolts.size());
  EXPECT_EQ(cb_->getLastJoltKind(), jolt_->jolts[0].kind);
  EXPECT_TRUE(jolt_->jolts[0].kind == 0 || jolt_->jolts[0].kind == 1);
  EXPECT_EQ(0.0, jolt_->jolts[0].from);
  EXPECT_EQ(0.1, jolt_->jolts[0].to);
  EXPECT_EQ(osg::Vec3d(O), cb_->getLastJoltPosition());

  // Within 1 of the last jolt: none; beyond it: the next.
  const osg::Vec3f steps[] = {{0.9f, 0, 0}, {0.7f, 0.7f, 0}, {1.01f, 0, 0}};
  // The straight-line distance counts: (0.7, 0.7) is about 0.99 from O and gives no jolt, though
  // its parts add up to 1.4; 1.01 gives the second. All three steps are measured from O, as no
  // earlier step moved the last jolt.
  const size_t expected[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    const osg::Vec3f at = O + steps[i];
    user_->setPosition(at);
    cb_->testStaticCars(user_.get(), 0.0, {parked(at + osg::Vec3f(0.3f, 1.9f, 0), 0)});
    EXPECT_EQ(expected[i], jolt_->jolts.size()) << i;
  }
  // Only the user's own driver is jolted.
  user_->setCarDriver(nullptr);
  // Well beyond 1 from the last jolt, so the distance cannot be what holds this one back.
  user_->setPosition(O + osg::Vec3f(10, 0, 0));
  cb_->testStaticCars(user_.get(), 0.0, {parked(O + osg::Vec3f(10.3f, 1.9f, 0), 0)});
  EXPECT_EQ(2u, jolt_->jolts.size());
}

// ---- island posts ----------------------------------------------------------------------

namespace {

// A street from a corner at (0, 0) to (20, 0), its other end a corner or
// free; the posts of its islands stand where the test puts them.
struct IslandStreet {
  // The segment is given the addresses of the member corners, and the corners get the segment's
  // address in turn, so the struct has to stay where it was built.
  explicit IslandStreet(bool freeEnd) : begin(1, osg::Vec2f(0, 0)), end(2, osg::Vec2f(20, 0)) {
    zelvutils::SegmentInfo info(1, 1, 0, 0.0, 0, 0.f, 0.f, freeEnd ? 12.f : 20.f, 0.f, 3.5, false, false, false,
                                false, false);
    info.beginCorner = &begin;
    info.endCorner = freeEnd ? nullptr : &end;
    segment = std::make_unique<zelvutils::VornStreetSegment>(info);
    begin.setSegments({segment.get()});
    if (!freeEnd) end.setSegments({segment.get()});
  }
  // The post of the island where one arrives at the begin or end corner.
  void post(bool atBegin, osg::Vec2f at) {
    // The index runs against the street: 1 is the begin corner, 0 the end corner.
    const int side = atBegin ? 1 : 0;
    segment->info().island[side] = true;
    segment->info().islandSignCoords[side] = at;
  }
  zelvutils::VornStreetCorner begin, end;
  // Declared last so that it is destroyed first, while the corners it was given still exist.
  std::unique_ptr<zelvutils::VornStreetSegment> segment;
};

}  // namespace

TEST_F(CollisionTrafficTest, IslandPosts) {
  struct Case {
    const char* name;
    bool freeEnd, started, onStreet;
    osg::Vec2f car;
    bool postAtBegin;
    osg::Vec2f post;
    bool hit;
  };
  // The car is 4 by 2 and unrotated: at (3, 0) it covers x 1 to 5 and y -1 to 1, so a post at
  // (4.5, 0.5) is inside and one at (4.5, 1.5) is not. The nearer corner's post counts, here 3
  // against 17 away; at x = 10 both are 10 away and the tie goes to the end corner. The last row's
  // post, at x = 1.5, is behind the car's centre, so the rear half counts too.
  const Case cases[] = {
      {"post in the car at the nearer corner", false, true, true, {3, 0}, true, {4.5f, 0.5f}, true},
      {"post beside the car", false, true, true, {3, 0}, true, {4.5f, 1.5f}, false},
      {"post in the car but at the farther corner", false, true, true, {3, 0}, false, {4.5f, 0.5f}, false},
      {"halfway: the end corner", false, true, true, {10, 0}, false, {11, 0}, true},
      {"halfway: not the begin corner", false, true, true, {10, 0}, true, {11, 0}, false},
      {"engine off", false, false, true, {3, 0}, true, {4.5f, 0.5f}, false},
      {"off the street network", false, true, false, {3, 0}, true, {4.5f, 0.5f}, false},
      // A missing corner is far away: the post beside the free end's
      // street, at its one corner, is checked.
      {"free end nearer than the corner", true, true, true, {9, 0}, true, {10.5f, -0.5f}, true},
      {"free end farther than the corner", true, true, true, {3, 0}, true, {1.5f, 0.5f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    placeUser(25, osg::Vec3f(c.car.x(), c.car.y(), 0.5f));
    user_->getCarState()->setStarted(c.started);
    IslandStreet street(c.freeEnd);
    street.post(c.postAtBegin, c.post);
    if (c.onStreet) global()->getUserCarStreetPosition().segment = street.segment.get();
    // Set beforehand, so a false at the end proves that the check cleared it, even with the engine
    // off or no street.
    global()->setObstacleCollision(true);
    cb_->testObstacles(user_.get(), 0.0);
    EXPECT_EQ(c.hit, global()->getObstacleCollision());
    EXPECT_EQ(c.hit ? std::vector<std::string>{"crash 1"} : std::vector<std::string>{}, crashes());
    // No push and no jolt from a post.
    EXPECT_EQ(osg::Vec3f(), user_->getCrashForce());
    EXPECT_TRUE(jolt_->jolts.empty());
    // The street ends with this pass of the loop, and the run state must not keep a pointer to it.
    global()->getUserCarStreetPosition().segment = nullptr;
  }
}

// ---- one frame -------------------------------------------------------------------------

TEST_F(CollisionTrafficTest, FrameRunsTheTrafficChecksInTheCityOnly) {
  struct Case {
    const char* name;
    bool outside, replaying;
    bool checked;
  };
  const Case cases[] = {
      {"in the city", false, false, true},
      {"outside the city", true, false, false},
      {"during a manual replay", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    placeUser(10, O);
    osg::ref_ptr<CrashCarModel> ahead = makeCar(O + osg::Vec3f(3.9f, 0, 0), 180);
    // The frame takes the cars from the manager, so both are entered. The user car is among them
    // and must not be taken for a car in its own way.
    VornCarManager::instance()->addCar(entity(user_.get(), jolt_.get()));
    VornCarManager::instance()->addCar(entity(ahead.get(), new CrashCompDriver(true)));
    osg::ref_ptr<StandingBiped> bipeds = new StandingBiped;
    // StandingBiped reports its hit whatever corridor it is asked about, so the knocked count
    // shows whether the pedestrian check ran at all.
    bipeds->at = O;
    zelvutils::BipedManager::setInstanceForTest(bipeds.get());
    global()->setOutsideCityMode(c.outside);
    global()->setObstacleCollision(true);
    if (c.replaying) {
      StateRecorder* r = StateRecorder::instance();
      replayEmptyRecording(r);
      ASSERT_TRUE(r->isManualReplaying());
    }
    testing::internal::CaptureStdout();
    (*cb_)(user_.get(), 0.02);
    testing::internal::GetCapturedStdout();
    // The car ahead is a head-on collision, type 2, and the pedestrian one knock. Zeros in the
    // other two cases show that neither check took effect, though both obstacles stand in the same
    // places.
    EXPECT_EQ(c.checked ? 2 : 0, global()->getCrashType());
    EXPECT_EQ(c.checked ? 1 : 0, global()->getKnockedBipeds());
    // The island-post flag is cleared by every city frame.
    EXPECT_EQ(!c.checked, global()->getObstacleCollision());
  }
}
