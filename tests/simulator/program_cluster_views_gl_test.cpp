// What the screens of a cluster show: a primary master with a left and a
// right slave and the instrument panel on loopback, the master driven by
// keys from the free view into the cabin and on to the chase view. Each
// process notes what it drew in every frame ($KVO_TEST_VIEW_LOG): in each
// frame a slave draws it must show the master's view of that frame turned
// by its screen angle, and the panel's needles must follow the car's
// engine and speed. The master's keys wait until the other screens have
// drawn what it had sent ($KVO_TEST_KEYS_WAIT_FOR), so each of them, however
// slow, draws every step of the drive.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <osg/Math>
#include <osg/Matrixd>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <params/Kwb09Record.h>
#include "program_util.h"

namespace {

// Frames of the master's key schedule (which stands still while the other
// screens catch up; "views.txt.keys" says in which cluster frame each step
// went in).
constexpr int kCabinKey = 20;     // '2': the cabin
constexpr int kIgnitionKey = 24;  // '`'
constexpr int kStarterOff = 35;   // the starter let go
constexpr int kUpKey = 41;        // the accelerator held
constexpr int kChaseKey = 70;     // 'x': the chase view
constexpr int kEscAfter = 90;

// The cabin keys of the keyboard car: ignition, the starter held a while,
// first gear, then the accelerator held.
const char* const kKeys = "20:2 24:` 27:+` 35:-` 38:> 41:+Up 70:x";

std::string clusterFile(const std::string& role, int port, int id, int angle) {
  std::string text = simtest::loopCluster(role, port, id, 2, 1);
  // Line 6: the screen angle.
  std::istringstream in(text);
  std::string out, line;
  for (int n = 1; std::getline(in, line); ++n) out += (n == 6 ? std::to_string(angle) : line) + "\n";
  return out;
}

// Frame number -> the values noted for it.
std::map<long, std::vector<double>> readLog(const std::string& path) {
  std::map<long, std::vector<double>> frames;
  std::istringstream in(kvotest::readText(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long frame = 0;
    if (!(words >> frame)) continue;
    std::vector<double> v;
    for (double x; words >> x;) v.push_back(x);
    frames[frame] = v;
  }
  return frames;
}

osg::Matrixd matrixOf(const std::vector<double>& v) {
  osg::Matrixd m;
  if (v.size() == 16) m.set(v.data());
  return m;
}

double maxDifference(const osg::Matrixd& a, const osg::Matrixd& b) {
  double d = 0;
  for (int i = 0; i < 16; ++i) d = std::max(d, std::fabs(a.ptr()[i] - b.ptr()[i]));
  return d;
}

// A process drew a frame from each step of the keys up to the next step.
testing::AssertionResult drewEveryStep(const std::map<long, std::vector<double>>& drawn,
                                       const std::map<long, long>& wentIn) {
  for (auto it = wentIn.begin(); std::next(it) != wentIn.end(); ++it) {
    const long from = it->second, to = std::next(it)->second;
    const auto first = drawn.lower_bound(from);
    if (first == drawn.end() || first->first >= to)
      return testing::AssertionFailure() << "no frame drawn from " << from << " to " << to;
  }
  return testing::AssertionSuccess();
}

double speedAngle(double kmh) { return (kmh - 110) * 0.011836; }
double rpmAngle(double rpm) { return (rpm - 5000) * 0.000216; }

class ClusterViews : public simtest::DemoInstall {};

TEST_F(ClusterViews, SlavesShowTheMastersViewTurnedAndThePanelFollowsTheCar) {
  // The slaves and the panel are the master's children; once it has ended
  // they are ours.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::remove(file("_____bat.txt").c_str());
  // An empty town: the demo's car, with no moving or parked cars and no
  // pedestrians. The four programs can take minutes to start on a loaded
  // machine, and at a second of physics per frame the demo's 45 computer
  // cars meet the user car before or during the drive: it stands blocked,
  // or a crash ends the drive, and the needles never rise.
  const std::int32_t emptyTown[5] = {0, 1, 1, 1, kvo2parm::kKwb09Tag};
  kvotest::writeText(file("kwb09.out"), kvo2parm::kwb09Bytes(emptyTown));
  const std::string left = demo() + "/drive_d/PEMO/slave_l";
  const std::string right = demo() + "/drive_d/PEMO/slave_r";
  const std::string panel = demo() + "/drive_d/PEMO/panel";
  ::setenv("KVO_TEST_ESC_AFTER_FRAMES", std::to_string(kEscAfter).c_str(), 1);
  ::setenv("KVO_TEST_KEYS", kKeys, 1);
  ::setenv("KVO_TEST_VIEW_LOG", "views.txt", 1);
  ::setenv("KVO_TEST_KEYS_WAIT_FOR",
           (left + "/views.txt.frame," + right + "/views.txt.frame," + panel + "/views.txt.frame").c_str(), 1);
  int rc = -1;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = simtest::candidatePort();
    ASSERT_GT(port, 0);
    kvotest::writeText(file("pcluster.txt"), clusterFile("primary", port, 0, 0));
    if (attempt == 0) {
      roleFolder(left, "");
      roleFolder(right, "");
      roleFolder(panel, "");
    }
    kvotest::writeText(left + "/pcluster.txt", clusterFile("slave", port, 1, -45));
    kvotest::writeText(right + "/pcluster.txt", clusterFile("slave", port, 2, 45));
    kvotest::writeText(panel + "/pcluster.txt", clusterFile("panel", port, 3, 0));
    std::remove(log().c_str());
    for (const std::string& dir : {left, right, panel}) std::remove((dir + "/views.txt.frame").c_str());
    // Four programs draw the town: a longer overall bound than one run's.
    rc = run(demo(), {}, "_kvo01con", kvotest::Limits{90, 900});
    if (!(rc == 2 && logText().find("Address already in use") != std::string::npos)) break;
  }
  ::unsetenv("KVO_TEST_KEYS");
  ::unsetenv("KVO_TEST_VIEW_LOG");
  ::unsetenv("KVO_TEST_KEYS_WAIT_FOR");
  EXPECT_EQ(rc, 0) << logText();
  for (int ended = 0; ended < 3; ++ended) {
    int status = -1;
    pid_t pid = 0;
    kvotest::waitUntil([&] { return (pid = ::waitpid(-1, &status, WNOHANG)) != 0; }, evidence());
    ASSERT_GT(pid, 0) << "a started process did not end\n" << logText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << logText();
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);

  const auto master = readLog(demo() + "/views.txt");
  ASSERT_GE(master.size(), static_cast<size_t>(kEscAfter)) << "the master drew too few frames";
  // Schedule frame -> the cluster frame in which its keys went in.
  std::map<long, long> wentIn;
  for (const auto& [step, frame] : readLog(demo() + "/views.txt.keys"))
    if (frame.size() == 1) wentIn[step] = static_cast<long>(frame[0]);
  for (int step : {kCabinKey, kIgnitionKey, kStarterOff, kUpKey, kChaseKey, kEscAfter})
    ASSERT_TRUE(wentIn.count(step)) << "no keys went in at step " << step;
  // The second Esc goes in with no wait (the exit wants both Esc presses
  // within seconds).
  wentIn.erase(kEscAfter + 1);
  const long cabinFrame = wentIn[kCabinKey], chaseFrame = wentIn[kChaseKey];
  ASSERT_TRUE(master.count(cabinFrame - 1) && master.count(cabinFrame + 4) && master.count(chaseFrame + 4));
  // The keys changed the master's view: free view, cabin, chase.
  const osg::Matrixd freeView = matrixOf(master.at(cabinFrame - 1));
  const osg::Matrixd cabin = matrixOf(master.at(cabinFrame + 4));
  const osg::Matrixd chase = matrixOf(master.at(chaseFrame + 4));
  EXPECT_GT(maxDifference(freeView, cabin), 0.1);
  EXPECT_GT(maxDifference(cabin, chase), 0.1);

  struct Screen {
    const char* name;
    std::string folder;
    double angle;
  };
  for (const Screen& screen : {Screen{"left", left, -45}, Screen{"right", right, 45}}) {
    SCOPED_TRACE(screen.name);
    const auto slave = readLog(screen.folder + "/views.txt");
    const osg::Matrixd turn = osg::Matrixd::rotate(osg::DegreesToRadians(screen.angle), 0, 1, 0);
    int compared = 0, inFree = 0, inCabin = 0, inChase = 0;
    long last = -1;
    for (const auto& [frame, values] : slave) {
      const auto it = master.find(frame);
      if (it == master.end()) continue;
      last = frame;
      const osg::Matrixd expected = matrixOf(it->second) * turn;
      ASSERT_LT(maxDifference(matrixOf(values), expected), 1e-9) << "frame " << frame;
      ++compared;
      if (frame < cabinFrame) ++inFree;
      else if (frame < chaseFrame) ++inCabin;
      else ++inChase;
    }
    // A slave slower than its master skips drawing frames, never the
    // newest: it draws the master's last frame too, and a frame between
    // any two steps of the keys.
    EXPECT_TRUE(drewEveryStep(slave, wentIn));
    EXPECT_GE(slave.rbegin()->first, master.rbegin()->first) << "the slave fell behind";
    EXPECT_GT(inFree, 0);
    EXPECT_GT(inCabin, 0);
    EXPECT_GT(inChase, 0);
    // The screen looks the way its angle says: a left screen shows what
    // lies left of the master's view.
    ASSERT_GT(last, 0);
    const osg::Matrixd shown = matrixOf(slave.at(last));
    const osg::Matrixd mastersLast = matrixOf(master.at(last));
    const osg::Vec3d look = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, -1), osg::Matrixd::inverse(shown));
    const osg::Vec3d mastersRight =
        osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), osg::Matrixd::inverse(mastersLast));
    EXPECT_NEAR(look * mastersRight, std::sin(osg::DegreesToRadians(screen.angle)), 1e-6);
  }

  // The panel: both needles at their zeros while the engine is off, the
  // engine speed's up once it runs, the speed's once the car moves.
  const auto needles = readLog(panel + "/views.txt");
  ASSERT_FALSE(needles.empty());
  bool rested = false, engine = false, moving = false;
  const long ignitionFrame = wentIn[kIgnitionKey], runningFrame = wentIn[kStarterOff] + 1,
             upFrame = wentIn[kUpKey];
  for (const auto& [frame, v] : needles) {
    ASSERT_EQ(v.size(), 2u) << "frame " << frame;
    // The user car and the master's stream come with the world's first
    // frames; the engine is off until the ignition.
    if (frame > 6 && frame < ignitionFrame) {
      EXPECT_NEAR(v[0], speedAngle(0), 1e-4) << "frame " << frame;
      EXPECT_NEAR(v[1], rpmAngle(0), 1e-4) << "frame " << frame;
      rested = true;
    }
    if (frame > runningFrame && v[1] > rpmAngle(500)) engine = true;
    if (frame > upFrame && v[0] > speedAngle(3)) moving = true;
  }
  EXPECT_TRUE(drewEveryStep(needles, wentIn));
  EXPECT_TRUE(rested);
  EXPECT_TRUE(engine) << "the engine-speed needle never rose";
  EXPECT_TRUE(moving) << "the speed needle never rose";
}

}  // namespace
