// The one-way answer of a segment end from its class and the end checks
// of "Scene000.x05".
#include <scene/Kvo1MakeModule.h>
#include "X05File.h"
#include "road_fixture.h"

using namespace kvo1make;

namespace {

// Segments 1..6 two-way (class 100..119), 7 one-way (95), 8 ordinary (4).
scenegen::Network classes() {
  scenegen::Network net;
  // Each segment lies on its own y, 100 apart, so no two ends meet.
  for (int i = 0; i < 6; ++i) net.add(0, 100.0f * i, 50, 100.0f * i, 1, 0, 100 + i);
  net.add(0, 700, 50, 700, 1, 0, 95);
  net.add(0, 800, 50, 800, 1, 0, 4);
  net.link();
  return net;
}

}  // namespace

class OneWay : public RoadTest {
 protected:
  void TearDown() override {
    model_.freeX05();
    RoadTest::TearDown();
  }
};

// With no records loaded the class alone decides: 100 to 105 and 95 answer 1, class 4 answers 0.
TEST_F(OneWay, WithoutFileTwoWayAndOneWayAnswerOne) {
  load(classes());
  model_.readX05();
  EXPECT_EQ(rb_.n_x05, 0);
  for (int end : {1, 2}) {
    for (int s = 1; s <= 6; ++s) EXPECT_EQ(model_.KVOoneWayST(s, end), 1) << s;
    EXPECT_EQ(model_.KVOoneWayST(7, end), 1);
    EXPECT_EQ(model_.KVOoneWayST(8, end), 0);
  }
}

TEST_F(OneWay, EndChecksOfTheFile) {
  load(classes());
  using scenegen::X05Record;
  // An end value of 2 or 22 answers 2, any other positive value 1, and zero or a negative value 0.
  // Segment 3 with 13 and 32000 thus answers 1 at both ends, segment 4 with 0 and -5 answers 0.
  // The second record of segment 5 must not replace its first.
  put("Scene000.x05",
      scenegen::x05File({X05Record{1, 22, 2}, X05Record{2, 21, 1}, X05Record{3, 13, 32000},
                         X05Record{4, 0, -5}, X05Record{5, 2, 22}, X05Record{5, 0, 0}}));
  model_.readX05();
  ASSERT_EQ(rb_.n_x05, 6);
  struct {
    int seg, end, want;
  } const table[] = {{1, 1, 2}, {1, 2, 2}, {2, 1, 1}, {2, 2, 1}, {3, 1, 1}, {3, 2, 1},
                     {4, 1, 0}, {4, 2, 0}, {5, 1, 2}, {5, 2, 2},  // the first record counts
                     {6, 1, 0}, {6, 2, 0},                          // no record: 0
                     {7, 1, 1}, {8, 2, 0}};
  // Segment 6 answers 0 here but 1 without a file: once records are loaded, a two-way segment
  // lacking one no longer falls back on its class. Segments 7 and 8 still answer by class.
  for (const auto& t : table)
    EXPECT_EQ(model_.KVOoneWayST(t.seg, t.end), t.want) << t.seg << "/" << t.end;
}

TEST_F(OneWay, GeneratedFromTheJunctionChecks) {
  // A T of two-way streets: the file says what the sign builder would
  // write for it (32000 at ends without a junction).
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 1, 3, 100}, {100, 0, 200, 0, 1, 3, 100},
                                            {100, 0, 100, 100, 1, 3, 100}});
  load(net);
  std::vector<scenegen::X05Record> recs;
  for (int s = 1; s <= model_.l_st; ++s) {
    // An end with a junction number of at least 1 takes the computed check; the others take the
    // fixed no-junction value, which is positive and so answers 1.
    auto check = [&](int end) {
      const int c = end == 1 ? model_.c1st[s] : model_.c2st[s];
      return c >= 1 ? model_.KVOchk90otr(s, end) : scenegen::kNoJunctionCheck;
    };
    recs.push_back({s, check(1), check(2)});
  }
  put("Scene000.x05", scenegen::x05File(recs));
  model_.readX05();
  ASSERT_EQ(rb_.n_x05, 3);
  for (int s = 1; s <= 3; ++s)
    for (int end : {1, 2}) {
      const int v = end == 1 ? recs[s - 1].end1 : recs[s - 1].end2;
      // Restates the expected mapping apart from the model's own code; recs starts at 0 while
      // segments start at 1, hence s - 1.
      const int want = v <= 0 ? 0 : (v == 2 || v == 22) ? 2 : 1;
      EXPECT_EQ(model_.KVOoneWayST(s, end), want) << s << "/" << end << " check " << v;
    }
  // Free ends answer 1.
  EXPECT_EQ(model_.KVOoneWayST(1, 1), 1);
}

TEST_F(OneWay, CountBeyondTheRecordsIsBoundByTheFile) {
  load(classes());
  // The header claims two billion records but one follows, so the loaded count must come from the
  // data present. Segment 1 answering 0 shows that the file is in force.
  put("Scene000.x05", scenegen::x05File({{2, 22, 22}}, 2000000000));
  model_.readX05();
  EXPECT_EQ(rb_.n_x05, 1);
  EXPECT_EQ(model_.KVOoneWayST(2, 1), 2);
  EXPECT_EQ(model_.KVOoneWayST(1, 1), 0);
}

// Unlike an overstated count with at least one record behind it, a count with no record at all is
// fatal. The exit happens in the death test's child process, so the fixture lives on.
TEST_F(OneWay, CountOnlyFileEndsTheProcess) {
  load(classes());
  put("Scene000.x05", scenegen::x05File({}, 3));
  EXPECT_EXIT(model_.readX05(), ::testing::ExitedWithCode(2), "Scene000.x05 \\(2\\)");
}

TEST_F(OneWay, ShortCountFieldEndsTheProcess) {
  load(classes());
  // The explicit length keeps the zero byte, at which a plain literal would end.
  put("Scene000.x05", std::string("\x01\x00", 2));
  EXPECT_EXIT(model_.readX05(), ::testing::ExitedWithCode(2), "Scene000.x05 \\(1\\)");
}

TEST_F(OneWay, ZeroCountLoadsNothing) {
  load(classes());
  put("Scene000.x05", scenegen::x05File({}, 0));
  model_.readX05();
  EXPECT_EQ(rb_.n_x05, 0);
  // A zero count acts like a missing file: segment 1 answers 1 by class, not 0 for a missing
  // record.
  EXPECT_EQ(model_.KVOoneWayST(1, 1), 1);
}

// Each answer is one look-up in an index of the segments' first records;
// records naming no segment of the network are left out of it.
TEST_F(OneWay, RecordsOutsideTheNetworkAreNotIndexed) {
  load(classes());
  put("Scene000.x05", scenegen::x05File({{0, 2, 2}, {-3, 2, 2}, {99999, 2, 2}, {1, 22, 0},
                                         {2, 1, 21}, {1, 1, 1}}));
  model_.readX05();
  ASSERT_EQ(rb_.n_x05, 6);
  // One slot per segment number plus slot 0, so nine for eight segments. Slots hold record
  // positions from 0: the three outside records still take positions 0 to 2, which puts segment 1
  // at 3 and segment 2 at 4. The later record at 5 is ignored, and -1 marks a segment without a
  // record.
  ASSERT_EQ(rb_.x05First.size(), static_cast<std::size_t>(model_.l_st) + 1);
  EXPECT_EQ(rb_.x05First[1], 3);
  EXPECT_EQ(rb_.x05First[2], 4);
  EXPECT_EQ(rb_.x05First[3], -1);
  EXPECT_EQ(model_.KVOoneWayST(1, 1), 2);
  EXPECT_EQ(model_.KVOoneWayST(1, 2), 0);
  EXPECT_EQ(model_.KVOoneWayST(2, 2), 1);
  EXPECT_EQ(model_.KVOoneWayST(3, 1), 0);
  model_.freeX05();
  EXPECT_TRUE(rb_.x05First.empty());
  // Freeing drops the index too, so segment 3 goes from 0 back to its class answer of 1.
  EXPECT_EQ(model_.KVOoneWayST(3, 1), 1);
}
