// Street lamps in the sign editor: the lamp file read into the arrays,
// one lamp moved in it (every other byte kept, as the road network reads
// it back), the lamp markers and the coloured cylinder.
#include <manipulators/SignLamps.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <osg/Geode>
#include <osg/Shape>
#include <osg/ShapeDrawable>

#include <kvo/bytes.h>
#include <roadnet/StreetLamps.h>
#include <scene/LampRecord.h>

#include "planedit_fixture.h"

namespace {

using namespace signedit;
using plantest::PlanTest;

// The message's added text stands after its number's text.
bool endsWith(const std::string& text, const std::string& end) {
  // The length test comes first because both sizes are unsigned: for a shorter text the
  // subtraction would wrap to a huge start, and compare throws when its start lies past the end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Tag and count are four bytes each, so the first lamp stands at offset 8, the base of the offsets
// worked out in the tests.
std::string header(std::int32_t tag, std::int32_t count) {
  std::string out;
  kvo::ByteWriter w(out);
  w.i32(tag);
  w.i32(count);
  return out;
}

// Lamp k stands at (10 k, 5 k + 1) on segment k + 1, turned k / 10, of
// kind k % 3.
kvo1make::LampRecord lamp(int k) {
  kvo1make::LampRecord r;
  r.x = 10.0f * k;
  r.y = 5.0f * k + 1;
  r.angle = k / 10.0f;
  r.segment = static_cast<std::int16_t>(k + 1);
  r.kind = static_cast<std::int8_t>(k % 3);
  return r;
}

// The count in the head and the number of records that follow are set apart, so that a head can
// disagree with its file: lampFile(4, 3) promises four lamps and holds three, lampFile(2, 3) holds
// one more than it counts, and lampFile(3, 0) is a bare head.
std::string lampFile(std::int32_t count, int records, std::int32_t tag = kvo1make::kSceneFileTag) {
  std::string out = header(tag, count);
  std::vector<kvo1make::LampRecord> lamps;
  for (int k = 0; k < records; ++k) lamps.push_back(lamp(k));
  // encodeLamps writes a head of its own. It is cut off here, as the head made above may carry a
  // wrong tag or count on purpose.
  out += kvo1make::encodeLamps(lamps).substr(kvo1make::LampRecord::kHead);
  return out;
}

class SignLamps : public PlanTest {
 protected:
  void put(const std::string& bytes) { kvotest::writeText("Scene000.fnr", bytes); }
  std::string file() const { return kvotest::readText("Scene000.fnr"); }
  // The scene's files in the folder (a temporary file would be among them).
  static std::vector<std::string> folderFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      // rfind with start 0 can match only at the front, so this is a prefix test. The iterator
      // gives names in no fixed order, so compare the result with a list of at most one name.
      if (name.rfind("Scene000", 0) == 0) names.push_back(name);
    }
    return names;
  }
  // s holds the three lamps of a good file.
  void readThree(LampState& s) {
    // A failed ASSERT here leaves this helper alone, not the test that called it; the caller then
    // goes on with whatever s holds.
    put(lampFile(3, 3));
    ASSERT_TRUE(readFinari(s));
    ASSERT_TRUE(takeBoxes().empty());
  }
  static void expectThree(const LampState& s, const std::string& what) {
    // The lists are lamp(0) to lamp(2) written out: for k = 2, x is 20, y is 5 * 2 + 1 = 11 and
    // the segment is 3. A change to lamp() must be carried over here.
    EXPECT_EQ(s.l_fnr, 3) << what;
    EXPECT_EQ(s.xfnr, (std::vector<float>{0, 10, 20})) << what;
    EXPECT_EQ(s.yfnr, (std::vector<float>{1, 6, 11})) << what;
    EXPECT_EQ(s.nfnr, (std::vector<std::int16_t>{1, 2, 3})) << what;
  }
};

TEST_F(SignLamps, ReadingTakesPositionsAndSegments) {
  const struct Case {
    const char* what;
    std::string bytes;
    int lamps;
  } cases[] = {
      {"three", lampFile(3, 3), 3},
      {"bytes after the counted records", lampFile(2, 3) + "xyz", 2},
      {"the most the file may hold", lampFile(kMaxLamps, kMaxLamps), kMaxLamps},
  };
  for (const Case& c : cases) {
    put(c.bytes);
    LampState s;
    ASSERT_TRUE(readFinari(s)) << c.what;
    EXPECT_TRUE(takeBoxes().empty()) << c.what;
    ASSERT_EQ(s.l_fnr, c.lamps) << c.what;
    ASSERT_EQ(s.xfnr.size(), static_cast<std::size_t>(c.lamps)) << c.what;
    EXPECT_TRUE(s.lampsRead);
    // The first and the last lamp are enough to catch a wrong record length, since such an error
    // grows with k, and they spare the largest file a comparison for each lamp.
    for (int k : {0, c.lamps - 1}) {
      EXPECT_EQ(s.xfnr[k], lamp(k).x) << c.what << " lamp " << k;
      EXPECT_EQ(s.yfnr[k], lamp(k).y) << c.what << " lamp " << k;
      EXPECT_EQ(s.nfnr[k], lamp(k).segment) << c.what << " lamp " << k;
    }
  }
  // A second read replaces the first arrays whole.
  LampState s;
  // The longer file is read first, so that a reader which overwrote the front of the arrays would
  // leave five entries and fail the comparison with three.
  put(lampFile(5, 5));
  ASSERT_TRUE(readFinari(s));
  readThree(s);
  expectThree(s, "read again");
}

// Each case starts from a good read, so that unchanged arrays mean something. The huge count
// stands over just three records and still gives box 7, where a file that runs out ends the
// process; the count therefore has to be judged before any lamp is read.
TEST_F(SignLamps, ABadFileIsRefusedAndTheArraysStay) {
  const struct Case {
    const char* what;
    std::string bytes;  // "-": no file
    int box;
    const char* text;
  } cases[] = {
      {"no file", "-", 1, "Scene000.fnr"},
      {"wrong tag", lampFile(3, 3, 3516035), 7, "Scene000.fnr"},
      {"no lamps", lampFile(0, 0), 7, "Scene000.fnr (l_fnr<=0)"},
      {"negative count", lampFile(-4, 3), 7, "Scene000.fnr (l_fnr<=0)"},
      {"one past the most", lampFile(kMaxLamps + 1, kMaxLamps + 1), 7, "Scene000.fnr (l_fnr>=16000)"},
      {"a huge count", lampFile(0x7fffffff, 3), 7, "Scene000.fnr (l_fnr>=16000)"},
  };
  for (const Case& c : cases) {
    LampState s;
    readThree(s);
    if (std::string(c.bytes) == "-")
      std::filesystem::remove("Scene000.fnr");
    else
      put(c.bytes);
    EXPECT_FALSE(readFinari(s)) << c.what;
    EXPECT_EQ(takeBoxes(), std::vector<int>{c.box}) << c.what;
    EXPECT_TRUE(endsWith(lastBoxText(), c.text)) << c.what << ": " << lastBoxText();
    expectThree(s, c.what);
  }
}

// A file cut short, in its tag, its count or its lamps, ends the process
// with message 5, whether it is read for the marks or for a move.
TEST_F(SignLamps, ACutFileEndsTheProcess) {
  // The digit after the file name tells what ran out: 1 the tag, 2 the count, 3 the lamps. Three
  // lamps take 8 + 3 * 20 = 68 bytes, so the last case keeps 67, and substr(0, 6) keeps the tag
  // and half of the count.
  const struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"empty", "", "Scene000\\.fnr-1"},
      {"tag cut short", std::string("\x82\xa6", 2), "Scene000\\.fnr-1"},
      {"count cut short", header(kvo1make::kSceneFileTag, 3).substr(0, 6), "Scene000\\.fnr-2"},
      {"cut before the first lamp", lampFile(3, 0) + "abc", "Scene000\\.fnr-3"},
      {"count beyond the records", lampFile(4, 3), "Scene000\\.fnr-3"},
      {"last lamp cut short", lampFile(3, 3).substr(0, 8 + 3 * 20 - 1), "Scene000\\.fnr-3"},
  };
  for (const Case& c : cases) {
    LampState s;
    readThree(s);
    put(c.bytes);
    // This is a regular expression, hence the escaped dots in the texts; [^\n]* keeps the match
    // within one line of the error output.
    const std::string message = std::string("message 5:[^\n]*") + c.text + "\n";
    // EXPECT_EXIT runs its statement in a child process, so s and the file are the same for the
    // two checks that follow.
    EXPECT_EXIT(readFinari(s), testing::ExitedWithCode(2), message) << c.what;
    EXPECT_EXIT(reWriteFonari(s, 0, 500, 500), testing::ExitedWithCode(2), message) << c.what;
    EXPECT_EXIT(znShowFnrMarks(s), testing::ExitedWithCode(2), message) << c.what;
  }
}

TEST_F(SignLamps, MovingALampRewritesOnlyItsPlace) {
  // Bytes after the records stay too.
  const std::string before = lampFile(4, 4) + "tail";
  // The first and the last of the four lamps, whose records start at 8 and at 68, have the head
  // and the tail as neighbours, where a wrong offset would do damage.
  for (int moved : {0, 3}) {
    put(before);
    LampState s;
    ASSERT_TRUE(readFinari(s));
    ASSERT_TRUE(reWriteFonari(s, moved, 123.5f, -7.25f));
    EXPECT_TRUE(takeBoxes().empty());
    const std::string after = file();
    ASSERT_EQ(after.size(), before.size());
    // Past the 8-byte head each record takes 20 bytes and starts with x and y, four bytes each.
    // The eight bytes from here may change; what lies before them and from at + 8 on must match
    // the old file.
    const std::size_t at = 8 + 20 * static_cast<std::size_t>(moved);
    EXPECT_EQ(after.substr(0, at), before.substr(0, at)) << moved;
    EXPECT_EQ(after.substr(at + 8), before.substr(at + 8)) << moved;
    kvo::ByteReader r(after);
    EXPECT_EQ(r.f32At(at), 123.5f);
    EXPECT_EQ(r.f32At(at + 4), -7.25f);
    EXPECT_EQ(s.xfnr[moved], 123.5f);
    EXPECT_EQ(s.yfnr[moved], -7.25f);
    // Written whole in place: no temporary file is left beside it.
    EXPECT_EQ(folderFiles(), std::vector<std::string>{"Scene000.fnr"});

    // The road network finds the lamp at its new place, the others as
    // they were.
    osg::ref_ptr<zelvutils::StreetLamps> lamps = new zelvutils::StreetLamps;
    lamps->addLampsPositionsFromSceneFile("Scene000.fnr");
    const auto& got = lamps->positions();
    ASSERT_EQ(got.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      const kvo1make::LampRecord want = lamp(k);
      EXPECT_EQ(got[k].x, k == moved ? 123.5f : want.x) << k;
      EXPECT_EQ(got[k].y, k == moved ? -7.25f : want.y) << k;
      EXPECT_FLOAT_EQ(static_cast<float>(got[k].angle), want.angle) << k;
      EXPECT_EQ(got[k].segmentId, want.segment) << k;
      EXPECT_EQ(got[k].kind, want.kind) << k;
    }
  }
}

// Valid lamps run from 0 to count - 1, so with three lamps both 3 and -1 give box 55. The tag and
// the count are checked again at the move, because the file may have changed since s was read.
TEST_F(SignLamps, ARefusedMoveKeepsTheLampWhereItWas) {
  const struct Case {
    const char* what;
    std::string bytes;  // "-": no file
    int lamp;
    std::vector<int> boxes;
  } cases[] = {
      {"lamp past the count", lampFile(3, 3), 3, {55}},
      {"lamp before the first", lampFile(3, 3), -1, {55}},
      {"wrong tag", lampFile(3, 3, 1), 0, {7}},
      {"count beyond the most", lampFile(kMaxLamps + 1, 3), 0, {7}},
      {"no file", "-", 0, {1}},
  };
  for (const Case& c : cases) {
    LampState s;
    readThree(s);
    if (c.bytes == "-")
      std::filesystem::remove("Scene000.fnr");
    else
      put(c.bytes);
    EXPECT_FALSE(reWriteFonari(s, c.lamp, 500, 500)) << c.what;
    EXPECT_EQ(takeBoxes(), c.boxes) << c.what;
    expectThree(s, c.what);
    // Without a file the move must not create one, not even a file holding the single lamp.
    if (c.bytes == "-")
      EXPECT_TRUE(folderFiles().empty()) << c.what;
    else
      EXPECT_EQ(file(), c.bytes) << c.what;
  }
}

TEST_F(SignLamps, AFailedWriteKeepsTheOldFileAndPlace) {
  const std::string before = lampFile(10, 10);
  put(before);
  LampState s;
  ASSERT_TRUE(readFinari(s));
  // Files may grow to less than the lamp file's size while it is written.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ kills a process that writes past its size limit. Ignored, it lets the write
  // fail with an error that reWriteFonari can report.
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  // Ten lamps make 8 + 10 * 20 = 208 bytes, so a limit of 64 stops the write part way. Just the
  // soft limit is lowered, since an ordinary process may raise that again up to the hard one.
  struct rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = reWriteFonari(s, 2, 1, 1);
  // The limit is lifted before the first expectation, as it holds for the whole process and would
  // also cut the test's own output to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(takeBoxes(), std::vector<int>{4});
  EXPECT_EQ(file(), before);
  EXPECT_EQ(s.xfnr[2], lamp(2).x);
  EXPECT_EQ(s.yfnr[2], lamp(2).y);
  EXPECT_EQ(folderFiles(), std::vector<std::string>{"Scene000.fnr"});
}

// The cylinder's centre, radius, height and colour.
struct Cylinder {
  osg::Vec3 centre;
  float radius = 0, height = 0;
  osg::Vec4 colour;
};

// Follows one fixed shape: a group with one geode, with one drawable, with a cylinder. Anything
// else, a null node included, gives the default, whose zero colour fails the callers' checks.
// Matrices on the way are not applied, so the centre is in the cylinder's own coordinates.
Cylinder cylinderIn(const osg::Node* node) {
  Cylinder out;
  const auto* group = node ? node->asGroup() : nullptr;
  const auto* geode = group && group->getNumChildren() == 1 ? group->getChild(0)->asGeode() : nullptr;
  const auto* drawable =
      geode && geode->getNumDrawables() == 1 ? dynamic_cast<const osg::ShapeDrawable*>(geode->getDrawable(0)) : nullptr;
  const auto* shape = drawable ? dynamic_cast<const osg::Cylinder*>(drawable->getShape()) : nullptr;
  if (!shape) return out;
  out.centre = shape->getCenter();
  out.radius = shape->getRadius();
  out.height = shape->getHeight();
  out.colour = drawable->getColor();
  return out;
}

TEST_F(SignLamps, LampMarksStandAtTheLamps) {
  put(lampFile(3, 3));
  LampState s;
  // s is still empty here, so three marks show that the call reads the file itself.
  osg::ref_ptr<osg::MatrixTransform> marks = znShowFnrMarks(s);
  ASSERT_TRUE(marks.valid());
  EXPECT_EQ(marks->getName(), "^fnr");
  EXPECT_TRUE(s.lampMarksShown);
  ASSERT_EQ(marks->getNumChildren(), 3u);
  for (unsigned k = 0; k < 3; ++k) {
    const Cylinder c = cylinderIn(marks->getChild(k));
    EXPECT_EQ(c.centre, osg::Vec3(lamp(k).x, lamp(k).y, 0)) << k;
    EXPECT_EQ(c.colour, osg::Vec4(1, 1, 1, 1)) << k;
  }
  // A refused file leaves the lamps read before.
  put(lampFile(2, 2));
  s.lampMarksShown = false;
  marks = znShowFnrMarks(s);
  EXPECT_EQ(marks->getNumChildren(), 2u);
  EXPECT_TRUE(s.lampMarksShown);
  // The refusal gives its box, yet marks are still returned, built from the two lamps of the read
  // before.
  put(lampFile(0, 0));
  marks = znShowFnrMarks(s);
  EXPECT_EQ(takeBoxes(), std::vector<int>{7});
  EXPECT_EQ(marks->getNumChildren(), 2u);
}

TEST(SignLampMarker, SevenColours) {
  const osg::Vec4 colours[] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 1, 1},
                               {0, 0, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
  // Marker types count from 1 and the array from 0, hence k - 1 in the colour check.
  for (int k = 1; k <= 7; ++k) {
    osg::ref_ptr<osg::MatrixTransform> marker = ZNcylMarker(k);
    ASSERT_TRUE(marker.valid()) << k;
    EXPECT_TRUE(marker->getMatrix().isIdentity()) << k;
    const Cylinder c = cylinderIn(marker.get());
    EXPECT_EQ(c.centre, osg::Vec3(0, 0, 0)) << k;
    EXPECT_EQ(c.radius, 0.5f) << k;
    EXPECT_EQ(c.height, 1.0f) << k;
    EXPECT_EQ(c.colour, colours[k - 1]) << k;
  }
}

}  // namespace
