// The street-network file: written whole from the tables, refused steps
// that leave the editor running, and the reader's bounds and refusals.
#include <manipulators/PlanCodes.h>
#include <manipulators/PlanNetwork.h>

#include <kvo/bytes.h>

#include "planedit/PlanIo.h"
#include "planedit_fixture.h"
#include "world/ClusterActions.h"

namespace {

using namespace planedit;

// The editor queues the simulator's own actions.
constexpr bool same(PlanAction editor, ClusterActionId simulator) {
  return static_cast<int>(editor) == static_cast<int>(simulator);
}
// The enums are matched by number: a value changed on one side alone stops the build here instead
// of queueing a different action at run time.
static_assert(same(kReloadDynamicGroup, ReloadDynamicGroup) && same(kReloadBuildings, ReloadBuildings) &&
              same(kSaveCarPositions, SaveCarPositions) && same(kReloadSigns, ReloadSigns) &&
              same(kReloadStreetNames, ReloadStreetNames) && same(kReloadNobGroup, ReloadNobGroup) &&
              same(kReloadTrafficLights, ReloadTrafficLights) && same(kMakeTerrain, MakeTerrain) &&
              same(kFinishSceneGrid, FinishSceneGrid));
using plantest::PlanTest;

class PlanStreetFile : public PlanTest {
 protected:
  // Two joined segments with codes on the first.
  void smallNetwork() {
    // Called again for each refused file below, so the tables are emptied first and the segments
    // are numbers 1 and 2 every time.
    t.clearNetwork();
    addSegment(0, 0, 100, 0);
    addSegment(100, 0, 100, 80, 3);
    // addSegment sets this field to 0, so the negative value has to come after it.
    t.t2st[2] = -2;
    // The segments share the point (100, 0), which this call turns into references. A failed
    // ASSERT leaves only this helper, not the test.
    ASSERT_TRUE(plMakeUref(t));
    ASSERT_TRUE(znAddStreetCode(t, 1, 951));
    ASSERT_TRUE(znAddStreetCode(t, 1, -912));
  }
  std::string write() {
    EXPECT_TRUE(PLwriteST(t, "Scene000.kvo1"));
    return folder.read("Scene000.kvo1");
  }
};

TEST_F(PlanStreetFile, WriterReaderWriterIsByteExactAndTheReloadFollowsTheFile) {
  smallNetwork();
  t.sceneSizeX = 900;
  t.hdr5 = 0.2f;
  const std::string first = write();
  // The header takes 36, two segments 23 each, a count 4, a chain start 2 per segment and two
  // codes 4 each: 98 bytes. The node list adds nothing, as two joined ends refer to each other
  // directly.
  ASSERT_EQ(first.size(), 36u + 2 * 23 + 4 + 2 * 2 + 2 * 4);
  EXPECT_EQ(takeActionIds(), std::vector<int>{8});
  t.clearNetwork();
  ASSERT_EQ(PLreadST(t, 1, "Scene000.kvo1"), 0);
  EXPECT_EQ(t.l_st, 2);
  EXPECT_EQ(t.sceneSizeX, 900.0f);
  EXPECT_EQ(t.t2st[2], -2);
  EXPECT_EQ(t.c2st[1], -2);
  EXPECT_EQ(znFindStreetCode(t, 1, -939, -910), -912);
  // The first file has to go, or a save that wrote nothing would still compare equal. hdr5 is
  // checked only through this comparison.
  folder.clear();
  EXPECT_EQ(write(), first);
  // Each of the two saves asks once, although the network has two free ends, (0, 0) and (100, 80).
  EXPECT_EQ(takeBoxes(), (std::vector<int>{0, 0})) << "the free ends were asked about";
}

TEST_F(PlanStreetFile, ShortSegmentsAreRefusedWithTheirMessageAndNothingWritten) {
  struct Case {
    double length;
    bool written;
  } cases[] = {{25.0, true}, {24.9, false}};
  for (const Case& c : cases) {
    t.clearNetwork();
    folder.clear();
    addSegment(0, 0, 100, 0);
    addSegment(100, 0, 100, c.length);
    ASSERT_TRUE(plMakeUref(t));
    EXPECT_EQ(PLwriteST(t, "Scene000.kvo1"), c.written) << c.length;
    EXPECT_EQ(folder.has("Scene000.kvo1"), c.written);
    // Number 0 is the question about free ends, answered yes by default; 55 is the refusal for
    // length, which comes before that question.
    const std::vector<int> expectBoxes = c.written ? std::vector<int>{0} : std::vector<int>{55};
    EXPECT_EQ(takeBoxes(), expectBoxes) << "free ends asked about only when the lengths pass";
    EXPECT_EQ(takeActionIds().size(), c.written ? 1u : 0u);
    EXPECT_EQ(t.l_st, 2) << "the network stays for the user to mend";
  }
}

TEST_F(PlanStreetFile, FreeEndsAskAndANoRefusesTheSave) {
  // Segments joined by hand, except the ends of segment 115.
  const auto network = [&](int count) {
    t.clearNetwork();
    for (int i = 0; i < count; ++i) addSegment(0, 40.0 * i, 30, 40.0 * i);
    // Zero means a free end, so each end gets some neighbour: segment 1 names 2 and the others
    // name 1, never themselves.
    for (int i = 1; i <= count; ++i) t.c1st[i] = t.c2st[i] = static_cast<std::int16_t>(i == 1 ? -2 : -1);
    t.c1st[115] = t.c2st[115] = 0;
  };
  network(201);
  // The answer is no, so the save of 201 segments can succeed only if nothing is asked.
  answer = 0;
  EXPECT_TRUE(PLwriteST(t, "a.kvo1")) << "above 200 segments 115 does not count";
  EXPECT_TRUE(takeBoxes().empty());
  network(200);
  EXPECT_FALSE(PLwriteST(t, "b.kvo1"));
  EXPECT_EQ(takeBoxes(), std::vector<int>{0});
  EXPECT_FALSE(folder.has("b.kvo1"));
  EXPECT_EQ(takeActionIds(), std::vector<int>{8}) << "only the first save";
  answer = 1;
  EXPECT_TRUE(PLwriteST(t, "b.kvo1"));
}

// No drive loads a network without a segment: the reader refuses it as
// the scene model does (the save command never writes one).
TEST_F(PlanStreetFile, AnEmptyNetworkIsWrittenButRefusedOnReading) {
  EXPECT_TRUE(PLwriteST(t, "Scene000.kvo1"));
  takeBoxes();
  // A stale count, to show that the refused read sets it back to 0.
  t.l_st = 3;
  EXPECT_EQ(PLreadST(t, 1, "Scene000.kvo1"), 1);
  EXPECT_EQ(takeBoxes(), std::vector<int>{7});
  EXPECT_EQ(t.l_st, 0);
}

TEST_F(PlanStreetFile, AFileEndingAfterTheNodeListHasNoCodes) {
  smallNetwork();
  std::string bytes = write();
  // At 82 bytes the file stops just before the code count. That is accepted as a network without
  // codes, whereas a cut inside the codes gives message 5 and result 1.
  bytes.resize(36 + 2 * 23);
  ASSERT_TRUE(folder.write("cut.kvo1", bytes));
  ASSERT_EQ(PLreadST(t, 1, "cut.kvo1"), 0);
  EXPECT_EQ(t.l_stip, -1);
  EXPECT_EQ(t.t4st[1], -1);
  EXPECT_EQ(znFindStreetCode(t, 1, 951, -1), -1);
}

TEST_F(PlanStreetFile, RefusedFilesLeaveAnEmptyNetwork) {
  smallNetwork();
  const std::string good = write();
  const auto patched = [&](std::size_t at, std::int32_t v) {
    std::string b = good;
    kvo::ByteWriter w(&b[0], b.size());
    w.seek(at);
    w.i32(v);
    return b;
  };
  const auto patched16 = [&](std::size_t at, std::int16_t v) {
    std::string b = good;
    kvo::ByteWriter w(&b[0], b.size());
    w.seek(at);
    w.i16(v);
    return b;
  };
  // The tag is at 0, counts at 24, 28 and 32, segment records from 36 and the code count at 82.
  // Byte 19 of a record starts an end reference, and 9 is too large for two segments. The last
  // code entry starts four bytes before the end; 1 there makes entry 1 follow itself.
  struct Case {
    const char* what;
    std::string bytes;
    int box;
    int segments = 0;  // taken: a network cut only in its codes
  } cases[] = {
      {"no tag", "abc", 5},
      {"tag of the family, other kind", patched(0, 3516035), 112},
      {"no scene file", patched(0, 123), 7},
      {"segments beyond the tables", patched(24, 5000), 7},
      {"negative segment count", patched(24, -1), 7},
      {"references beyond the tables", patched(28, 15000), 7},
      {"node list beyond the tables", patched(32, 30000), 7},
      {"segments short", good.substr(0, 36 + 30), 5},
      {"codes beyond the pool", patched(36 + 46, 30000), 7},
      {"codes short: the network without its codes", good.substr(0, good.size() - 2), 5, 2},
      {"end reference out of range", patched16(36 + 19, 9), 7},
      {"code chain cycle", patched16(good.size() - 4, 1), 7},
  };
  for (const Case& c : cases) {
    // The network is filled before each read, so that an empty one afterwards is the reader's
    // doing.
    smallNetwork();
    ASSERT_TRUE(folder.write("bad.kvo1", c.bytes));
    takeBoxes();
    EXPECT_EQ(PLreadST(t, 1, "bad.kvo1"), 1) << c.what;
    EXPECT_EQ(takeBoxes(), std::vector<int>{c.box}) << c.what;
    EXPECT_EQ(t.l_st, c.segments) << c.what;
    EXPECT_EQ(t.l_stip, -1) << c.what;
    t.clearNetwork();
  }
  EXPECT_EQ(PLreadST(t, 1, "missing.kvo1"), 1);
  EXPECT_TRUE(takeBoxes().empty()) << "a missing file is silent";
}

TEST_F(PlanStreetFile, ANewSceneTakesItsSizeFromTheParameterFile) {
  // The file counts only as a whole: with four bytes the first size is there, yet both defaults,
  // 2000 and 1000, are taken.
  struct Case {
    std::string bytes;
    float x, y;
    std::vector<int> boxes;
  } cases[] = {
      {"", 2000, 1000, {}},
      {std::string("\0\0\x7a\x44\0\0\x48\x44", 8), 1000, 800, {}},
      {std::string("\0\0\x7a\x44", 4), 2000, 1000, {5}},
      {std::string(8, '\0'), 2000, 1000, {7}},
      // Beyond 100 km: no town, as the street network's reader says too.
      {std::string("\0\0\x7a\x44\x80\x96\x18\x4b", 8), 2000, 1000, {7}},
  };
  for (const Case& c : cases) {
    if (c.bytes.empty())
      folder.clear();
    else
      ASSERT_TRUE(folder.write("kvo02parm.bin", c.bytes));
    // No case expects 1, so a size left untouched would show.
    t.sceneSizeX = t.sceneSizeY = 1;
    readSceneSize(t);
    EXPECT_EQ(t.sceneSizeX, c.x);
    EXPECT_EQ(t.sceneSizeY, c.y);
    EXPECT_EQ(takeBoxes(), c.boxes);
  }
}

TEST_F(PlanStreetFile, AFlagOtherThanOneReadsNothing) {
  smallNetwork();
  write();
  t.clearNetwork();
  EXPECT_EQ(PLreadST(t, 0, "Scene000.kvo1"), 0);
  EXPECT_EQ(t.l_st, 0);
}

}  // namespace
