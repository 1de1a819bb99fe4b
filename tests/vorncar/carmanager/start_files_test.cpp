// Start positions from the city's record file, the exam ground's and the
// truck's text files and the island's built-in places.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <scene/StartCodec.h>

#include "hostile_files.h"
#include "manager_fixture.h"

namespace {

// The island's truck, with the ending of the process recorded.
class TruckManager : public VornCarManager {
 public:
  bool truck = true;
  std::vector<int> endings;

  TruckManager() {
    // With this hook in place a fatal setting is only noted and readCarPosition returns to its
    // caller, so a test can check the code, the message and the positions. The last test takes the
    // hook out again.
    setProcessEnd([this](int code) { endings.push_back(code); });
  }

 protected:
  ~TruckManager() override = default;
  bool isTruck() const override { return truck; }
};

// Builds one entry as the city file holds it: x in bytes 0 to 3, y in 4 to 7 and the heading as a
// double in 8 to 15, all in the machine's own byte order. There is no height; the reader sets it
// to 0.
std::string record(float x, float y, double heading) {
  std::string r(16, '\0');
  std::memcpy(&r[0], &x, 4);
  std::memcpy(&r[4], &y, 4);
  std::memcpy(&r[8], &heading, 8);
  return r;
}

// Turns the x axis by q and measures where it points, in radians from -pi to pi. It suits turns
// about z; a tilt would be lost.
double headingOf(const osg::Quat& q) {
  const osg::Vec3f h = q * osg::Vec3f(1, 0, 0);
  return std::atan2(h.y(), h.x());
}

class StartFilesTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // truck_ and manager_ hold the same object, one of them to reach the members that only
    // TruckManager has. A test that makes a new truck must set both, or it would read with one
    // manager and check the other.
    truck_ = new TruckManager();
    manager_ = truck_;
    VornCarManager::setInstanceForTest(manager_.get());
  }

  // Picks the source that readCarPosition uses: 0 is the exam ground's text file, 1 is the edition
  // without a file, and -1 leads to the island or its truck. Outside mode is on in all three, and
  // the file name passed in then plays no part, so the tests pass "unused".
  void marker(int m) {
    std::remove("_perak0.txt");
    std::remove("_perak1.txt");
    if (m >= 0) kvo::writeFileAtomic("_perak" + std::to_string(m) + ".txt", "");
    global_->setOutsideCityMode(true);
  }

  void expectPlace(size_t i, const osg::Vec3f& p, const osg::Quat& q) {
    SCOPED_TRACE(i);
    ASSERT_LT(i, manager_->getNumHomePositions());
    // The built-in places are floats multiplied by 1.4. Near 7961 neighbouring floats lie about
    // 0.0005 apart, so the check allows for rounding.
    EXPECT_LT((manager_->getHomePositions()[i] - p).length(), 1e-3f);
    const osg::Quat r = manager_->getHomeRotations()[i];
    // The same rotation, whichever sign.
    EXPECT_NEAR(std::fabs(r.x() * q.x() + r.y() * q.y() + r.z() * q.z() + r.w() * q.w()), 1.0, 1e-5);
  }

  osg::ref_ptr<TruckManager> truck_;
};

TEST_F(StartFilesTest, CityFileOfSixteenByteRecords) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += record(static_cast<float>(i), 1, 0.1);
  // The result says whether the file could be read, not whether it held places: an empty file
  // gives true, a missing one false. 40 bytes are two records of 16 with 8 left over, so two are
  // read. A NaN in x or in the heading drops that record only, which leaves x = 5 in the last
  // case.
  const struct {
    const char* name;
    std::string bytes;
    bool exists, read;
    std::vector<float> xs;  // the x of each position read
  } cases[] = {
      {"32 bytes", record(1, 2, 0.5) + record(3, 4, -1), true, true, {1, 3}},
      // Every record, more than the nine the plan editor places.
      {"eleven records", eleven, true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"40 bytes: a record cut short, dropped", record(1, 2, 0.5) + record(3, 4, -1) + std::string(8, '\x01'), true,
       true, {1, 3}},
      {"empty", "", true, true, {}},
      {"missing", "", false, false, {}},
      {"not a number", record(1, 2, nan) + record(std::nanf(""), 0, 0) + record(5, 6, 1), true, true, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager_ = new VornCarManager();
    std::remove("start.kvo0");
    if (c.exists) kvo::writeFileAtomic("start.kvo0", c.bytes);
    EXPECT_EQ(manager_->readCarPosition("start.kvo0"), c.read);
    ASSERT_EQ(manager_->getNumHomePositions(), c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ(manager_->getHomePositions()[i].x(), c.xs[i]);
  }
  // Entries are appended, and each record's heading turns about +z.
  manager_ = new VornCarManager();
  kvo::writeFileAtomic("start.kvo0", record(1, 2, 0.5) + record(3, 4, -1));
  // The place set here must stay at index 0 with the file's two behind it, so the count is 1 + 2 =
  // 3.
  manager_->setHomePositions({{osg::Vec3f(9, 9, 9), osg::Quat()}});
  ASSERT_TRUE(manager_->readCarPosition("start.kvo0"));
  ASSERT_EQ(manager_->getNumHomePositions(), 3u);
  EXPECT_EQ(manager_->getHomePositions()[1], osg::Vec3f(1, 2, 0));
  EXPECT_NEAR(headingOf(manager_->getHomeRotations()[1]), 0.5, 1e-6);
  EXPECT_NEAR(headingOf(manager_->getHomeRotations()[2]), -1.0, 1e-6);
}

// A city file that is no regular file or holds more than the readers'
// bound of records is refused whole: the caller ends the run with its
// message. A short last record is dropped without a message. Records whose
// numbers are no place in the town are left out with message 7.
TEST_F(StartFilesTest, HostileCityFiles) {
  constexpr std::size_t kMax = kvo1make::StartFile::kMaxRecords;
  auto records = [](std::size_t n) {
    std::string b;
    for (std::size_t i = 0; i < n; ++i) b += record(static_cast<float>(i), 1, 0.1);
    return b;
  };
  const std::string kvo0 = "start.kvo0";
  struct Case {
    const char* what;
    std::function<bool()> plant;
    bool read;
    size_t positions;
    int message;  // 0: none
  };
  // bytes and odd only build the action that plants a file; the loop runs it when its case comes
  // up. The inner closures copy what they need, because the helpers' arguments are gone by then.
  auto bytes = [&](std::string b) { return [b, kvo0] { return kvo::writeFileAtomic(kvo0, b); }; };
  auto odd = [&](kvotest::NotAFile k) { return [k, kvo0] { return kvotest::plant(kvo0, k); }; };
  // The bound counts whole records. kMax records with 15 spare bytes are read, while one record
  // more refuses the file and leaves no positions at all, not the first kMax. Fifteen bytes alone
  // hold no record, yet the read succeeds.
  const std::vector<Case> cases = {
      {"empty", bytes(""), true, 0, 0},
      {"one byte short", bytes(record(1, 2, 0).substr(0, 15)), true, 0, 0},
      {"nine positions and a tail", bytes(records(9) + std::string(15, '\x7f')), true, 9, 0},
      {"the bound and a tail", bytes(records(kMax) + std::string(15, '\x7f')), true, kMax, 0},
      {"one record too many", bytes(records(kMax + 1)), false, 0, 0},
      {"twice the bound", bytes(records(2 * kMax)), false, 0, 0},
      {"a link to /dev/zero", odd(kvotest::NotAFile::DevZero), false, 0, 0},
      {"a FIFO", odd(kvotest::NotAFile::Fifo), false, 0, 0},
      {"a folder", odd(kvotest::NotAFile::Folder), false, 0, 0},
      {"negative", bytes(record(-100, -200, -3)), true, 1, 0},
      {"not a number", bytes(record(std::nanf(""), 2, 0) + record(1, 2, 0)), true, 1, 7},
      {"huge", bytes(record(1e30f, 2, 0) + record(1, 2, 1e300)), true, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager_ = new VornCarManager();
    // A missing file also makes the read return false, so without this check a refused case could
    // pass with nothing planted.
    ASSERT_TRUE(c.plant());
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager_->readCarPosition(kvo0.c_str()), c.read);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager_->getNumHomePositions(), c.positions);
    if (c.message) {
      EXPECT_TRUE(kvotest::saysMessage(err, c.message, kvo0)) << err;
    }
    for (size_t i = 0; i < manager_->getNumHomePositions(); ++i) EXPECT_TRUE(manager_->getHomePositions()[i].valid());
    kvotest::removeAny(kvo0);
  }
}

// The exam ground's file: one that is no regular file or too large is said
// with message 5 and read as missing (the origin, a quarter turn); numbers
// that are no place are said with message 7 and taken as 0.
TEST_F(StartFilesTest, HostileExamGroundFiles) {
  const osg::Quat quarter(osg::PI_2, osg::Vec3d(0, 0, 1));
  struct Case {
    const char* what;
    std::function<bool()> plant;
    osg::Vec3f position;
    int message;
  };
  auto bytes = [](std::string b) { return [b] { return kvo::writeFileAtomic("perakpos.txt", b); }; };
  auto odd = [](kvotest::NotAFile k) { return [k] { return kvotest::plant("perakpos.txt", k); }; };
  // The 700 spaces stand before valid numbers, so a reader without the size check would give (1,
  // 2, 3) and not the origin. 1e30 fits in a float while 1e39 is beyond its largest value, about
  // 3.4e38; both become 0, and the 5 between them is kept.
  const std::vector<Case> cases = {
      {"empty", bytes(""), osg::Vec3f(), 0},
      {"a link to /dev/zero", odd(kvotest::NotAFile::DevZero), osg::Vec3f(), 5},
      {"a FIFO", odd(kvotest::NotAFile::Fifo), osg::Vec3f(), 5},
      {"a folder", odd(kvotest::NotAFile::Folder), osg::Vec3f(), 5},
      {"twice the limit", bytes(std::string(700, ' ') + "1\n2\n3\n"), osg::Vec3f(), 5},
      {"negative", bytes("-10\n-20\n-1\n"), osg::Vec3f(-10, -20, -1), 0},
      {"not a number", bytes("nan\n5\n0\n"), osg::Vec3f(0, 5, 0), 7},
      {"huge", bytes("1e30\n5\n1e39\n"), osg::Vec3f(0, 5, 0), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    marker(0);
    truck_ = new TruckManager();
    manager_ = truck_;
    ASSERT_TRUE(c.plant());
    testing::internal::CaptureStderr();
    // A bad file is still a success here: each case ends with one position, made of defaults where
    // the file gives nothing usable.
    EXPECT_TRUE(manager_->readCarPosition("unused"));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(manager_->getNumHomePositions(), 1u);
    expectPlace(0, c.position, quarter);
    if (c.message) {
      EXPECT_TRUE(kvotest::saysMessage(err, c.message, "perakpos.txt")) << err;
    }
    kvotest::removeAny("perakpos.txt");
  }
  // The truck's exercise settings as a FIFO: said, then read as missing.
  marker(-1);
  truck_ = new TruckManager();
  manager_ = truck_;
  ASSERT_TRUE(kvotest::plant("tkrmode1.out", kvotest::NotAFile::Fifo));
  testing::internal::CaptureStderr();
  // Unlike the exam ground's file, this one has no defaults to fall back on, so the read fails.
  EXPECT_FALSE(manager_->readCarPosition("unused"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(kvotest::saysMessage(err, 5, "tkrmode1.out")) << err;
  EXPECT_NE(err.find("CAR_MNGR: wrong ntuksp"), std::string::npos) << err;
  kvotest::removeAny("tkrmode1.out");
}

TEST_F(StartFilesTest, ExamGroundTextFile) {
  const osg::Quat quarter(osg::PI_2, osg::Vec3d(0, 0, 1));
  const osg::Quat given(0.4, osg::Vec3d(0, 0, 1));
  auto text = [](std::vector<double> v) {
    std::string s;
    char line[64];
    for (double x : v) {
      std::snprintf(line, sizeof line, "%f\n", x);
      s += line;
    }
    return s;
  };
  // Missing position numbers are taken as 0 one by one, but the rotation is used whole or not at
  // all: a NaN in it or a zero length gives the quarter turn. The long rotation has length 2,
  // about (0, 0, 0.397, 1.960), and must be scaled to (0, 0, 0.199, 0.980).
  const struct {
    const char* name;
    bool exists;
    std::string body;
    osg::Vec3f position;
    osg::Quat rotation;
  } cases[] = {
      {"missing", false, "", osg::Vec3f(0, 0, 0), quarter},
      {"whole", true, text({10, 20, 1, given.x(), given.y(), given.z(), given.w()}), osg::Vec3f(10, 20, 1), given},
      {"position only", true, text({10, 20, 1}), osg::Vec3f(10, 20, 1), quarter},
      {"two numbers", true, text({10, 20}), osg::Vec3f(10, 20, 0), quarter},
      {"empty", true, "", osg::Vec3f(0, 0, 0), quarter},
      {"zero rotation", true, text({1, 2, 3, 0, 0, 0, 0}), osg::Vec3f(1, 2, 3), quarter},
      {"tiny rotation", true, text({1, 2, 3, 0, 0, 1e-9, 0}), osg::Vec3f(1, 2, 3), quarter},
      {"long rotation", true, text({1, 2, 3, 0, 0, 2 * given.z(), 2 * given.w()}), osg::Vec3f(1, 2, 3), given},
      {"not a number", true, "nan\n2\ninf\n0\n0\nnan\n1\n", osg::Vec3f(0, 2, 0), quarter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    marker(0);
    truck_ = new TruckManager();
    manager_ = truck_;
    std::remove("perakpos.txt");
    if (c.exists) kvo::writeFileAtomic("perakpos.txt", c.body);
    EXPECT_TRUE(manager_->readCarPosition("unused"));
    ASSERT_EQ(manager_->getNumHomePositions(), 1u);
    expectPlace(0, c.position, c.rotation);
    EXPECT_NEAR(manager_->getHomeRotations()[0].length(), 1.0, 1e-6);
  }
  // The other exam-ground edition has no start file.
  marker(1);
  manager_ = new VornCarManager();
  // The read succeeds with an empty list, so a caller cannot take true to mean that there is a
  // place.
  EXPECT_TRUE(manager_->readCarPosition("unused"));
  EXPECT_EQ(manager_->getNumHomePositions(), 0u);
}

TEST_F(StartFilesTest, IslandPlaces) {
  marker(-1);
  truck_->truck = false;
  ASSERT_TRUE(manager_->readCarPosition("unused"));
  // Three of the five places are compared. The factor 1.4 applies to the height as well, so the
  // first is about (-5133.6, -857.9, 39.2).
  ASSERT_EQ(manager_->getNumHomePositions(), 5u);
  expectPlace(0, osg::Vec3f(-3666.88f, -612.79f, 28) * 1.4f, osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)));
  expectPlace(2, osg::Vec3f(-5590.4f, 2549.6f, 50) * 1.4f, osg::Quat(2.993239667170275, osg::Vec3d(0, 0, 1)));
  expectPlace(4, osg::Vec3f(-5662, 2518, 50) * 1.4f, osg::Quat());
  EXPECT_EQ(manager_->getTruckExercise(), 0);
}

TEST_F(StartFilesTest, TruckExerciseFiles) {
  const osg::Quat fromFile(0.7, osg::Vec3d(0, 0, 1));
  char body[256];
  std::snprintf(body, sizeof body, "%f\n%f\n%f\n%f\n%f\n%f\n%f\n", 5.0, 6.0, 7.0, fromFile.x(), fromFile.y(),
                fromFile.z(), fromFile.w());
  const struct {
    const char* name;
    const char* mode;  // "" no tkrmode1.out
    const char* exerciseFile;  // written, "" none
    short exercise;
    size_t positions;
    const char* message;  // "" when the process goes on
  } cases[] = {
      {"exercise 3 with its file", "1\n3\n", "kmzspec3.txt", 3, 2, ""},
      {"exercise 3 without", "1\n3\n", "", 3, 1, ""},
      {"exercise 5, another file", "1\n5\n", "kmzspec3.txt", 5, 1, ""},
      {"line 2 is 6", "1\n6\n", "", 6, 0, "car_mngr: tkrmode.out line 2 value < 1 or > 5"},
      {"line 2 is 0", "1\n0\n", "", 0, 0, "car_mngr: tkrmode.out line 2 value < 1 or > 5"},
      {"not an exam", "2\n3\n", "", 0, 0, "car_mngr: tkrmode.out line 1 value NE 1"},
      {"no line 2", "1\n", "", 0, 0, "CAR_MNGR: wrong ntuksp"},
      {"no file", "", "", 0, 0, "CAR_MNGR: wrong ntuksp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    marker(-1);
    truck_ = new TruckManager();
    manager_ = truck_;
    // A file left by the last case would change this one: exercise 3 without its file would find
    // two places.
    for (const char* f : {"tkrmode1.out", "kmzspec3.txt"}) std::remove(f);
    if (*c.mode) kvo::writeFileAtomic("tkrmode1.out", c.mode);
    if (*c.exerciseFile) kvo::writeFileAtomic(c.exerciseFile, body);
    testing::internal::CaptureStderr();
    const bool ok = manager_->readCarPosition("unused");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, !*c.message);
    EXPECT_EQ(manager_->getNumHomePositions(), c.positions);
    if (*c.message) {
      EXPECT_EQ(truck_->endings, std::vector<int>{2});
      EXPECT_NE(err.find("55"), std::string::npos) << err;
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      // A failed read has no places, and c.positions - 1 below would wrap round from 0.
      continue;
    }
    EXPECT_TRUE(truck_->endings.empty());
    EXPECT_EQ(manager_->getTruckExercise(), c.exercise);
    if (c.positions == 2) expectPlace(0, osg::Vec3f(5, 6, 7), fromFile);
    const osg::Vec3f builtIn =
        c.exercise == 3 ? osg::Vec3f(-5686.5f, 2480.8f, 50) * 1.4f : osg::Vec3f(-4959, 798, 29.25f) * 1.4f;
    // The built-in place comes last, at index 1 behind a place from a file and at index 0 when
    // alone.
    expectPlace(c.positions - 1, builtIn,
                c.exercise == 3 ? osg::Quat() : osg::Quat(osg::PI_2, osg::Vec3d(0, 0, 1)));
  }
}

}  // namespace

namespace {

TEST_F(StartFilesTest, AWrongTruckExerciseEndsTheProcess) {
  // In this style the child process starts the test program again and runs this test from its
  // beginning, so the fixture and the settings file are set up there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  marker(-1);
  kvo::writeFileAtomic("tkrmode1.out", "1\n9\n");
  // A new TruckManager carries the recording hook, and setting it to null brings the real ending
  // back. 9 is above the highest exercise, 5, so the child must exit with 2, the same code that
  // the hook records in the test above. The empty pattern accepts any message.
  EXPECT_EXIT(
      {
        osg::ref_ptr<TruckManager> m = new TruckManager();
        m->setProcessEnd(nullptr);
        m->readCarPosition("unused");
      },
      testing::ExitedWithCode(2), "");
}

}  // namespace
