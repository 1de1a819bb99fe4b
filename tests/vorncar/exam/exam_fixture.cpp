/*
 * Builds a marker ground and moves a test car over it in small timed steps, so that the exam judge
 * can be run without a renderer or a real clock. Building a drive enters a working folder,
 * replaces the shared states and clocks, and hangs the marker scene on the car. After that, the
 * driving methods set the pose and speed, and the step function advances the time and calls the
 * judge once. Results come back by two paths: the sound object's request list and the bytes of the
 * log in the folder. Because the exam state is shared through static instances, one drive has to
 * end before the next begins.
 */
#include "exam_fixture.h"

#include <kvo/clock.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarSound.h>
#include <vorncar/VornCarState.h>
#include "Kvo2ParmTesting.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "test_util.h"

namespace examtest {

namespace {

// One row of the ground table, with r used as half the distance between the two points that give
// the node its bounds.
struct Marker {
  const char* name;
  double x, y, r;
};

// Line ends and side markers of the test ground (r is the zone radius for
// the hill zones, a small dot elsewhere).
const Marker kMarkers[] = {
    // hill start: the ramp climbs along +y from zone 1 to zone 2
    {"mr_1s01a", -2, 27.5, 0.1}, {"mr_1s01b", 2, 27.5, 0.1}, {"mr_1s01c", 0, 22, 0.1},
    {"mr_1s02a", -2, 49, 0.1}, {"mr_1s02b", 2, 49, 0.1}, {"mr_1s02c", 0, 40, 0.1},
    {"perak_est0", 0, 30, 2}, {"perak_est1", 0, 26, 3}, {"perak_est2", 0, 34, 3}, {"perak_est3", 0, 21, 3},
    {"perak_est4", 0, 39, 3}, {"perak_est5", 0, 16, 3}, {"perak_est6", 0, 44, 3},
    // U-turn: in along +x over the start line at 100, back along -x at y 36
    {"pkr_rzv_base", 100, 30, 0.5},
    {"mr_2n01a", 100, 26, 0.1}, {"mr_2n01b", 100, 33, 0.1}, {"mr_2n01c", 95, 30, 0.1},
    {"mr_2n02a", 96, 31, 0.1}, {"mr_2n02b", 96, 38, 0.1}, {"mr_2n02c", 101, 34, 0.1},
    {"mr_2s01a", 90, 31, 0.1}, {"mr_2s01b", 90, 37, 0.1}, {"mr_2s01c", 95, 34, 0.1},
    {"mr_2f01a", 85, 22, 0.1}, {"mr_2f01b", 115, 22, 0.1}, {"mr_2f02a", 85, 40, 0.1}, {"mr_2f02b", 115, 40, 0.1},
    {"mr_2f03a", 85, 22, 0.1}, {"mr_2f03b", 85, 40, 0.1}, {"mr_2f04a", 115, 22, 0.1}, {"mr_2f04b", 115, 40, 0.1},
    // parallel parking: along +x, start at 200, finish across 204 and 206
    {"pkr_par_base", 200, 30, 0.5},
    {"mr_3n01a", 200, 26, 0.1}, {"mr_3n01b", 200, 33, 0.1}, {"mr_3n01c", 195, 30, 0.1},
    {"mr_3n02a", 204, 26, 0.1}, {"mr_3n02b", 204, 34, 0.1}, {"mr_3n02c", 199, 30, 0.1},
    {"mr_3n03a", 206, 26, 0.1}, {"mr_3n03b", 206, 34, 0.1}, {"mr_3n03c", 201, 30, 0.1},
    {"mr_3s01a", 212, 26, 0.1}, {"mr_3s01b", 212, 34, 0.1}, {"mr_3s01c", 205, 30, 0.1},
    {"mr_3f01a", 185, 22, 0.1}, {"mr_3f01b", 215, 22, 0.1}, {"mr_3f02a", 185, 40, 0.1}, {"mr_3f02b", 215, 40, 0.1},
    {"mr_3f03a", 184, 22, 0.1}, {"mr_3f03b", 184, 40, 0.1}, {"mr_3f04a", 216, 22, 0.1}, {"mr_3f04b", 216, 40, 0.1},
    {"mr_3f05a", 186, 24, 0.1}, {"mr_3f05b", 187, 24, 0.1}, {"mr_3f06a", 213, 24, 0.1}, {"mr_3f06b", 214, 24, 0.1},
    // box entry: in along +x over 300, then nose first along -y into the box
    {"pkr_box_base", 300, 30, 0.5},
    {"mr_4n01a", 300, 26, 0.1}, {"mr_4n01b", 300, 33, 0.1}, {"mr_4n01c", 295, 30, 0.1},
    {"mr_4n02a", 290, 10, 0.1}, {"mr_4n02b", 290, 11, 0.1}, {"mr_4n02c", 285, 10, 0.1},
    {"mr_4n03a", 297, 24, 0.1}, {"mr_4n03b", 303, 24, 0.1}, {"mr_4n03c", 300, 30, 0.1},
    {"mr_4s01a", 297, 18, 0.1}, {"mr_4s01b", 303, 18, 0.1}, {"mr_4s01c", 300, 24, 0.1},
    {"mr_4f01a", 285, 8, 0.1}, {"mr_4f01b", 315, 8, 0.1}, {"mr_4f02a", 285, 48, 0.1}, {"mr_4f02b", 315, 48, 0.1},
    {"mr_4f03a", 282, 8, 0.1}, {"mr_4f03b", 282, 48, 0.1}, {"mr_4f04a", 318, 8, 0.1}, {"mr_4f04b", 318, 48, 0.1},
    {"mr_4f05a", 285, 9, 0.1}, {"mr_4f05b", 286, 9, 0.1}, {"mr_4f06a", 314, 9, 0.1}, {"mr_4f06b", 315, 9, 0.1},
    // snake: along +x, start 400, lines 404, 408, 412, finish 416
    {"pkr_zme_base", 408, 30, 0.5},
    {"mr_5n01a", 400, 26, 0.1}, {"mr_5n01b", 400, 34, 0.1}, {"mr_5n01c", 395, 30, 0.1},
    {"mr_5n02a", 416, 26, 0.1}, {"mr_5n02b", 416, 34, 0.1}, {"mr_5n02c", 411, 30, 0.1},
    {"mr_5n03a", 404, 26, 0.1}, {"mr_5n03b", 404, 34, 0.1}, {"mr_5n03c", 399, 30, 0.1},
    {"mr_5n04a", 408, 26, 0.1}, {"mr_5n04b", 408, 34, 0.1}, {"mr_5n04c", 403, 30, 0.1},
    {"mr_5n05a", 412, 26, 0.1}, {"mr_5n05b", 412, 34, 0.1}, {"mr_5n05c", 407, 30, 0.1},
    {"mr_5s01a", 424, 26, 0.1}, {"mr_5s01b", 424, 34, 0.1}, {"mr_5s01c", 417, 30, 0.1},
    {"mr_5f01a", 390, 22, 0.1}, {"mr_5f01b", 426, 22, 0.1}, {"mr_5f02a", 390, 38, 0.1}, {"mr_5f02b", 426, 38, 0.1},
    {"mr_5f03a", 390, 22, 0.1}, {"mr_5f03b", 390, 38, 0.1}, {"mr_5f04a", 427, 22, 0.1}, {"mr_5f04b", 427, 38, 0.1},
};
// Adding or dropping a row has to go with a change of this number, otherwise the build stops here.
static_assert(sizeof kMarkers / sizeof *kMarkers == 108, "the judge reads 108 markers");

// A geode whose bounds are the circle of radius r around (x, y).
osg::Node* marker(const Marker& m, bool bounded) {
  // The ref_ptr owns the geode while it is filled. The release at the end hands it out with no
  // reference held, and addChild then takes the first one.
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName(m.name);
  // Without a drawable the node can still be found by name but has no valid bounding sphere.
  if (bounded) {
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // Two points are enough for the bounds: perak_est1 at (0, 26) with r 3 gets x -3 and 3, so the
    // centre is (0, 26) and the radius 3.
    v->push_back(osg::Vec3(m.x - m.r, m.y, 0));
    v->push_back(osg::Vec3(m.x + m.r, m.y, 0));
    g->setVertexArray(v.get());
    g->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, 2));
    geode->addDrawable(g.get());
  }
  return geode.release();
}

}  // namespace

// Both names are compared exactly with the table, so a misspelt one changes nothing. The returned
// group has no reference yet, and the caller must put it into a ref_ptr or a holder of its own.
osg::Group* makeMarkerScene(const std::string& omit, const std::string& boundless) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  for (const Marker& m : kMarkers)
    if (omit != m.name) root->addChild(marker(m, boundless != m.name));
  return root.release();
}

struct Drive::Impl {
  // The drive's exam-ground and run state, made in its folder.
  kvo::World world;
  kvotest::WorkFolder dir;
  osg::ref_ptr<vorn::ExamGroundState> exam;
  osg::ref_ptr<GlobalCarSimState> sim = new GlobalCarSimState;
};

// The order matters: the folder comes first because the files below are written by relative name,
// and each file is in place before the call that follows it.
Drive::Drive() : impl_(new Impl) {
  // A constructor can't use the fatal assertions, so the failure is recorded and the setup goes
  // on.
  if (!impl_->dir.enter()) ADD_FAILURE() << "no working folder";
  kvo::resetPathRoots();
  kvo2parm::resetSharedStateForTest();
  // The same fixed time that record() puts into the expected log bytes.
  kvo::setClockForTest(1700000000);
  impl_->exam = vorn::ExamGroundState::instance();
  GlobalCarSimState::setInstanceForTest(impl_->sim.get());
  // The lambda reads the drive's current time at each call, so advancing `now` is all that moves
  // the judge's clock.
  impl_->exam->clockForTest = [this] { return now; };
  kvotest::writeText("tkrmode1.out", "1\n11111\n");
  impl_->exam->constructionReset(false, ".");
  kvotest::writeText("db2.out", "");
  Kvo2ParmClass().KVO2_opn_fdba();

  scene = makeMarkerScene();
  car = new TestCarModel(VornCarState::USER_CAR, true);
  // The position is the car's middle, so the nose lies 2.2 ahead of it and the sides 0.9 away. The
  // distances in the tests follow from these halves.
  car->setLength(4.4);
  car->setWidth(1.8);
  car->setLandscape(scene.get());
  // Belt on and engine running are the plain case; a test that wants the belt failure takes the
  // belt off before its first step.
  car->getCarState()->setSafetyBeltState(true);
  car->getCarState()->setStarted(true);
}

// The shared state goes back while the folder is still current, and impl_ is deleted last because
// leaving needs its folder object.
Drive::~Drive() {
  kvo2parm::resetSharedStateForTest();
  kvo::setClockForTest(std::nullopt);
  if (!impl_->dir.leave()) ADD_FAILURE() << "no way back";
  kvo::resetPathRoots();
  delete impl_;
}

// Sets the pose without a step, so the judge sees it at the next step or direct check. The height
// is kept as z, which is the end height of later legs.
void Drive::place(double x, double y, double h, double height) {
  heading = h;
  z = height;
  car->setPosition(osg::Vec3f(x, y, height));
  car->setRotation(osg::Quat(osg::DegreesToRadians(h), osg::Vec3d(0, 0, 1)));
  car->setSpeed(0);
}

void Drive::turnTo(double h) {
  heading = h;
  car->setRotation(osg::Quat(osg::DegreesToRadians(h), osg::Vec3d(0, 0, 1)));
}

// Time moves before the judge runs, so the first step of a new drive is judged at 100.1.
void Drive::step() {
  now += kStep;
  ::TUK_update_pkr0(car.get());
}

// The speed must not be zero, as it divides the length. From x 92 to 100 at speed 2 the length 8
// is cut into pieces of 0.2, which makes 40 steps. The rotation stays as it is, so a leg can also
// go sideways.
void Drive::to(double x, double y, double speed) {
  const osg::Vec3f from = car->getPosition();
  const osg::Vec3f target(x, y, z);
  const double length = (target - from).length();
  // Rounding up keeps a piece no longer than speed times kStep, and the minimum of one gives a leg
  // of no length a judged frame.
  const int steps = std::max(1, static_cast<int>(std::ceil(length / (std::fabs(speed) * kStep))));
  car->setBackMove(speed < 0);
  car->setSpeed(speed);
  for (int i = 1; i <= steps; ++i) {
    // Measured from the start of the leg, not added up, so rounding doesn't pile up and the last
    // step ends at the target.
    car->setPosition(from + (target - from) * (static_cast<float>(i) / steps));
    step();
  }
  // The last frame of the leg was still judged as moving; standing begins with the next step.
  car->setSpeed(0);
  car->setBackMove(false);
}

void Drive::stand(double seconds) {
  car->setSpeed(0);
  // Rounds to the nearest count, since 0.3 / 0.1 comes out just below 3 in doubles and would be
  // cut to 2.
  const int steps = static_cast<int>(std::lround(seconds / kStep));
  for (int i = 0; i < steps; ++i) step();
}

std::vector<int> Drive::prompts() const {
  std::vector<int> out;
  // Requests with another prefix are passed over, and the number starts after the four characters
  // of the prefix.
  for (const std::string& r : car->sound()->getRequests())
    if (r.rfind("pkr ", 0) == 0) out.push_back(std::atoi(r.c_str() + 4));
  return out;
}

std::string Drive::log() const { return kvotest::readText(impl_->dir / "db3a.out"); }

std::string Drive::record(int message, int exercise, int restarts) {
  // Zero filled, so bytes 10 and 11 between the restart count and the time stay zero.
  std::string r(24, '\0');
  const std::int32_t m = message, e = exercise, d = 0;
  const std::int16_t s = static_cast<std::int16_t>(restarts);
  const std::int64_t t = 1700000000;
  std::memcpy(&r[0], &m, 4);
  std::memcpy(&r[4], &e, 4);
  std::memcpy(&r[8], &s, 2);
  // The time starts at byte 12, off its natural 8-byte alignment, which is why the fields are
  // copied one by one and not taken from a plain struct.
  std::memcpy(&r[12], &t, 8);
  std::memcpy(&r[20], &d, 4);
  return r;
}

}  // namespace examtest
